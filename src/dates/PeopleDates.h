#pragma once

#include "dates/BankHolidays.h"
#include "dates/WorkWeek.h"
#include "storage/UserRecords.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

// What a person's dates say about days: the status of one day, the days off in a span, the
// instants an absence covers and the texts every people-dates view shows. A "zone" is the
// calendar days are counted in (the user's own, or a person's). Pure functions over values.

//! What a person's dates say about one day; a day they say nothing about has none.
struct DayStatus
{
    enum class Kind : quint8 { NotStarted, Left, Absence };
    Kind kind = Kind::Absence;
    Absence::Kind absence = Absence::Kind::Holiday;
    //! Only for a one-day absence of half a day.
    std::optional<Absence::HalfDay> half;

    friend bool operator==(const DayStatus &, const DayStatus &) = default;
};

//! Days off by kind; a kind without any has no entry.
using DaysOff = QMap<Absence::Kind, double>;

namespace peopledates {

//! The person's own region and week, stored as the JSON they were written as: none when absent
//! or unreadable.
std::optional<BankHolidayRegion> holidayRegion(const PersonDates &dates);
std::optional<WorkWeek> workWeek(const PersonDates &dates);
void setHolidayRegion(PersonDates &dates, const std::optional<BankHolidayRegion> &region);
void setWorkWeek(PersonDates &dates, const std::optional<WorkWeek> &week);

std::optional<DayStatus> dayStatus(const PersonDates &dates, const QDateTime &day, const QTimeZone &zone);
//! Working days (of `calendar`'s week, not its bank holidays) from the day of `from` while before
//! `to` that an absence covers; half days count 0.5.
DaysOff daysOff(const PersonDates &dates, const QDateTime &from, const QDateTime &to, const WorkingCalendar &calendar,
                const QTimeZone &zone);
//! All kinds added up.
double total(const DaysOff &days);

//! The instants an absence covers, the end excluded: its days, or half of its one day.
std::pair<QDateTime, QDateTime> interval(const Absence &absence, const QTimeZone &zone);
bool isOneDay(const Absence &absence, const QTimeZone &zone);

//! "Holiday", "Sick".
QString kindLabel(Absence::Kind kind);
//! "Morning", "Afternoon".
QString halfDayName(Absence::HalfDay half);
//! "Sick PM".
QString halfDayLabel(Absence::HalfDay half, Absence::Kind kind);
//! "Sick PM (requested): dentist".
QString label(const Absence &absence, const QTimeZone &zone);
//! "5 Jan 2025 (morning)" or "5 Jan - 9 Jan 2025".
QString datesText(const Absence &absence, const QTimeZone &zone, const QLocale &locale = QLocale());
//! "1 day", "0.5 days", "3 days".
QString daysText(double days, const QLocale &locale = QLocale());
//! A count with no or one fraction digit: "2", "1.5".
QString dayCount(double days, const QLocale &locale = QLocale());
//! An abbreviated date without time: "5 Jan 2025".
QString abbreviatedDate(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale = QLocale());
//! "Started 1 Mar 2024 · Mon - Fri, 09:00 - 17:00 · Europe/London · 2 holiday entries".
QString summary(const PersonDates &dates, const QTimeZone &zone, const QLocale &locale = QLocale());

//! The person's working calendar: their own week, else the organisation's, else the default; their
//! own region, else the organisation's week's; over the years given. Its zone is the person's when
//! it names a known one.
WorkingCalendar personCalendar(const BankHolidayStore &holidays, const PersonDates &dates,
                               const std::optional<WorkWeek> &orgWeek, int firstYear, int lastYear);
//! The region a person's holidays come from: their own, else the organisation's week's.
std::optional<BankHolidayRegion> effectiveRegion(const PersonDates &dates, const std::optional<WorkWeek> &orgWeek);

//! The day on which `workingDays` working days from the day of `first` are used up, counting
//! `first` when it counts; at most 730 days are walked (then the day 730 days on).
QDateTime lastDayAfter(const QDateTime &first, int workingDays, const WorkingCalendar &calendar, const QTimeZone &zone);
//! The first working day after `last`, walking at most 60 days.
QDateTime backOn(const QDateTime &last, const WorkingCalendar &calendar, const QTimeZone &zone);
//! The working days an absence covers: its days off over its interval, rounded to a whole number.
int countedWorkingDays(const Absence &absence, const WorkingCalendar &calendar, const QTimeZone &zone);
//! The working days of a stored absence as the absence sheet takes them: countedWorkingDays(), at
//! least 2.
int workingDaysOf(const Absence &absence, const WorkingCalendar &calendar, const QTimeZone &zone);

} // namespace peopledates

namespace workweek {

//! The hours of a weekday: its own when it has them, else the week's.
WorkWeek::Hours hoursOf(const WorkWeek &week, int weekday);
bool isWorking(const WorkWeek &week, int weekday, int hour);
//! Sum over the worked weekdays of end minus start.
int weeklyHours(const WorkWeek &week);
//! "Mon - Fri, 09:00 - 17:00", "Mon 9-17, Fri 9-13", "No working days".
QString summary(const WorkWeek &week, const QLocale &locale = QLocale());
//! "09:00".
QString hourText(int hour);
//! The locale's short name of a weekday number (1 Sunday … 7 Saturday).
QString shortDayName(int weekday, const QLocale &locale = QLocale());
//! Monday first: 2, 3, 4, 5, 6, 7, 1.
inline constexpr int mondayFirst[7] = {2, 3, 4, 5, 6, 7, 1};
//! A person's copy of a week: the same days and hours, every weekday's hours written out, no region.
WorkWeek personalWorkWeek(const WorkWeek &week);

} // namespace workweek
