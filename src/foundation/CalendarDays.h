#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

//! Date-only values: calendar days, not instants.
namespace dates {

//! The calendar day a date-only value names (a board's date, an iteration's start, a document's
//! date), stored as that day's midnight in UTC. Its day is read in UTC, never in a user's zone:
//! west of UTC that midnight falls on the evening before.
QDate calendarDayOf(const QDateTime &dateOnly);

//! A day in the locale's date without the weekday and with the month's short name, as a board's
//! dates show: "May 1, 2024" in US English, "1 May 2024" in British English.
QString abbreviatedDayText(QDate day);

} // namespace dates
