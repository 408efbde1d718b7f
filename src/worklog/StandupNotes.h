#pragma once

#include "worklog/Standup.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTimeZone>

//! One stand-up as Markdown notes, and where they go in the harness.
namespace standupnotes {

//! The locale's best pattern for the full weekday, the day and the full month, no year ("Tuesday,
//! December 15" in United States English), from ICU's pattern generator.
QString longDate(QDate day, const QLocale &locale = QLocale());
//! Makes `locale`'s long-date formatter on a worker, for the first longDate() to find it made.
void prepareLongDate(const QLocale &locale = QLocale());

//! Markdown's link, emphasis and heading characters written as themselves, so that a title or a
//! name cannot make a link, a heading or emphasis in the notes.
QString escaped(QStringView text);

//! "name#12": the repository's last part, "#" and the number.
QString shortReference(const QString &repo, qint64 number);

//! The notes: "# Standup, <long date>", a section per person with work (pull requests, reviews,
//! issues), and the people off or with nothing recorded. Outside texts are escaped.
QString markdown(const Standup &standup, const QTimeZone &zone, const QLocale &locale = QLocale());

//! "Standup notes, <long date>".
QString title(QDate day, const QLocale &locale = QLocale());
//! "standups/2026-12-15.md".
QString path(QDate day);
//! "Dovrin: standup notes, 2026-12-15".
QString message(QDate day);
//! What Claude is asked to do with the notes.
QString rewritePrompt();
//! The notes of a page whose work log has not arrived.
QString notLoadedText();

} // namespace standupnotes
