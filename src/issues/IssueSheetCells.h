#pragma once

#include "issues/IssueRecords.h"
#include "issues/IssueSignals.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace issuesheet {

//! One cell of the sheet's field grid: a caption over a text, or over one row per person.
struct Cell
{
    QString title;
    QString text;
    //! Logins, for a people cell.
    QStringList people;
    bool isPeople = false;

    friend bool operator==(const Cell &, const Cell &) = default;
};

//! The cells of `record` in their order, each only where it applies. Durations are written by
//! `formatDuration`; without it "In progress" is left out and the status stands alone.
QList<Cell> cells(const IssueRecord &record, const std::optional<IssueSignals> &signals, const QLocale &locale,
                  const QTimeZone &zone, const std::function<QString(double seconds)> &formatDuration);

} // namespace issuesheet
