#pragma once

#include "teamdata/TeamDataStore.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// Pending team-data edits in words, one line per changed setting or person's absence, and the
// commit message built from those lines.
namespace teamchanges {

//! Path → what a change of the file is called ("views", "working week", …; TeamDataStore::fileLabels).
using FileLabels = QHash<QString, QString>;

//! The file's label; any other path as it is.
QString fileLabel(const QString &path, const FileLabels &labels);
//! The lines of every edit, paths in ascending order.
QStringList describe(const PendingTeamFiles &files, const FileLabels &labels, const QTimeZone &zone,
                     const QLocale &locale = QLocale());
//! The lines of one file's edit.
QStringList describeFile(const QString &path, const PendingTeamFile &edit, const FileLabels &labels,
                         const QTimeZone &zone, const QLocale &locale = QLocale());
//! "time off for mara, 5 Mar", "sick removed for mara, 5 to 8 Mar", "dates for mara", …
QStringList describePersonDates(const QString &login, const PersonDates &before, const PersonDates &after,
                                const QTimeZone &zone, const QLocale &locale = QLocale());
//! "5 Mar", "5 to 8 Mar", "28 Feb to 3 Mar".
QString datesText(const Absence &absence, const QTimeZone &zone, const QLocale &locale = QLocale());
//! "Dovrin: views", or a headline of every line (at most 72 characters, else the first line and
//! how many more) and a body listing them.
QString commitMessage(const QStringList &lines);

} // namespace teamchanges
