#pragma once

#include "dates/PeopleDates.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

//! What a column of a person's row of days says when they were not working: before they joined,
//! after they left, their time off, a bank holiday.
struct TimelineMark
{
    //! The day-off colour a mark takes; none for a neutral mark ("Left", "Not started").
    enum class Tint : quint8 { Holiday, Sick, BankHoliday };

    QString label;
    std::optional<Tint> tint;
    //! The half of a single day a half-day absence covers; none: the whole column.
    std::optional<Absence::HalfDay> half;

    friend bool operator==(const TimelineMark &, const TimelineMark &) = default;
};

namespace peopledates {

//! The tint of a kind of absence.
TimelineMark::Tint tintOf(Absence::Kind kind);

//! The mark of one column: with `single`, of the day that begins at `start`; otherwise of the
//! span from `start` up to `end` (a week column), summing its days off and bank holidays.
std::optional<TimelineMark> timelineMark(const PersonDates &dates, const QDateTime &start, const QDateTime &end,
                                         bool single, const WorkingCalendar &calendar, const QTimeZone &zone,
                                         const QLocale &locale = QLocale());

} // namespace peopledates
