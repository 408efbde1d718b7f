#pragma once

#include "dates/BankHolidays.h"
#include "leave/LeavePolicy.h"
#include "dates/PeopleDates.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

class OrgConfigStore;
class PeopleDatesStore;

// The leave model: the organisation's leave rules, the leave year they define, and one person's
// leave figures for a leave year. Pure functions over values, apart from the store helpers at the
// end. A "zone" is the calendar days are counted in: the user's own.

//! The leave rules every reader uses: a stored policy only counts when it holds all three values.
struct LeaveRules
{
    int yearStartMonth = 1;
    double allowance = 25;
    bool proRataPartTime = true;

    friend bool operator==(const LeaveRules &, const LeaveRules &) = default;
};

//! Twelve months from the first day of the start month, the end excluded (the next year's start).
struct LeaveYear
{
    QDateTime start;
    QDateTime end;

    friend bool operator==(const LeaveYear &, const LeaveYear &) = default;

    //! The leave year that holds `instant`, for leave years starting in `startMonth`.
    static LeaveYear containing(const QDateTime &instant, int startMonth, const QTimeZone &zone);
    //! That many leave years later (earlier when negative), on this year's start month.
    LeaveYear shifted(int years, const QTimeZone &zone) const;
    //! "2026" for a January year, "2025/26" for one starting in any other month.
    QString label(const QTimeZone &zone) const;
    //! "1 Apr 2025 - 31 Mar 2026": the first and the last day.
    QString rangeText(const QTimeZone &zone, const QLocale &locale = QLocale()) const;
    //! The calendar years it touches: one for a January year, two otherwise.
    std::pair<int, int> calendarYears(const QTimeZone &zone) const;
    //! The key a person's carry-over into this year is kept under: the start's year in digits.
    QString carryOverKey(const QTimeZone &zone) const;
    //! The last day: the day before `end`.
    QDateTime lastDay(const QTimeZone &zone) const;
};

//! One person's leave figures for one leave year. Days left is allowance - taken - booked.
struct LeaveSummary
{
    double base = 0;
    std::optional<double> partTime;
    std::optional<double> employed;
    double carriedOver = 0;
    double allowance = 0;
    double taken = 0;
    double booked = 0;
    double sickDays = 0;
    int sickSpells = 0;

    double left() const { return allowance - taken - booked; }

    friend bool operator==(const LeaveSummary &, const LeaveSummary &) = default;
};

namespace leave {

//! The team-data file the policy travels in.
inline const QString teamFile = QStringLiteral(".dovrin/leave.json");

//! The stored policy when it holds all three values, else the defaults (all three together).
LeaveRules effective(const std::optional<LeavePolicy> &stored);
LeaveRules effective(const OrgConfigStore &configs, const QString &org);
//! Why the stored policy cannot be used, for the settings: none when it can (or none is stored).
std::optional<QString> policyProblem(const std::optional<LeavePolicy> &stored);
//! The policy to store for `rules`: none for the defaults, so an untouched organisation keeps none.
std::optional<LeavePolicy> stored(const LeaveRules &rules, const std::optional<LeavePolicy> &before);
//! Changes the organisation's policy through the settings store (the harness's leave file with it).
void updatePolicy(OrgConfigStore &configs, const QString &org, const std::function<void(LeaveRules &)> &change);

//! The organisation's week, else Monday to Friday, 9 to 17, no region.
WorkWeek orgWeek(const OrgConfigStore &configs, const QString &org);
std::optional<WorkWeek> storedOrgWeek(const OrgConfigStore &configs, const QString &org);

//! The person's working calendar over a leave year: their week, else the organisation's; their
//! region, else the organisation week's (never the one inside their own week).
WorkingCalendar workingCalendar(const BankHolidayStore &holidays, const PersonDates &dates,
                                const std::optional<WorkWeek> &orgWeek, const LeaveYear &year, const QTimeZone &zone);

//! The person's figures for `year` as of `now`.
LeaveSummary compute(const PersonDates &dates, bool proRataPartTime, const WorkWeek &orgWeek,
                     const WorkingCalendar &calendar, const LeaveYear &year, const QDateTime &now,
                     double policyAllowance, const QTimeZone &zone);

//! "25", "12.5", "0.33": at most two fraction digits in the locale's form.
QString formatLeaveDays(double days, const QLocale &locale = QLocale());
//! "25 days a year × 0.6 part time × 50% of the year employed, rounded up to a half day, +3 carried over = 10.5".
QString explanation(const LeaveSummary &summary, const QLocale &locale = QLocale());
//! "15 taken, 7 booked, -2 left".
QString usedText(const LeaveSummary &summary, const QLocale &locale = QLocale());

//! A person's name when set and not empty, else their login.
QString displayName(const Person &person);
//! Sorted by display name in the locale, ignoring case; equal names keep their order.
QList<Person> sortedByName(QList<Person> people, const QLocale &locale = QLocale());

// --- The organisation's leave table ----------------------------------------------------------------

struct ReportRow
{
    Person person;
    PersonDates dates;
    LeaveSummary summary;

    friend bool operator==(const ReportRow &, const ReportRow &) = default;
};

struct ReportTotals
{
    int people = 0;
    double allowance = 0;
    double taken = 0;
    double booked = 0;
    double left = 0;
    double sickDays = 0;

    friend bool operator==(const ReportTotals &, const ReportTotals &) = default;
};

//! Whether the person is employed at some time in the year (an end on the year's start counts):
//! false for a year that ends on or before their start, or starts after their end.
bool employedDuring(const PersonDates &dates, const LeaveYear &year);
//! One row per person (in the order given) employed during `year`.
QList<ReportRow> reportRows(const QList<Person> &people, const QString &org, const PeopleDatesStore &store,
                            const OrgConfigStore &configs, const BankHolidayStore &holidays, const LeaveYear &year,
                            const QDateTime &now, const QTimeZone &zone);
ReportTotals totals(const QList<ReportRow> &rows);
//! The regions whose holidays the figures of `people` need: each one's own, else the organisation's.
QList<BankHolidayRegion> holidayRegions(const QList<Person> &people, const QString &org, const PeopleDatesStore &store,
                                        const OrgConfigStore &configs);
//! "leaves 3 Mar 2026", "started 3 Mar 2025" (within the last year, or ahead), or none.
std::optional<QString> employmentNote(const PersonDates &dates, const QDateTime &now, const QTimeZone &zone,
                                      const QLocale &locale = QLocale());
//! Whether the allowance cell carries its info mark: anything but a plain full-year allowance.
bool hasAllowanceNote(const ReportRow &row);

//! The bar of days left: what share of its width each segment takes.
struct AllowanceBarParts
{
    double full = 0.01;
    double takenShare = 0;
    double bookedShare = 0;
    bool overdrawn = false;
    QString help;

    friend bool operator==(const AllowanceBarParts &, const AllowanceBarParts &) = default;
};
AllowanceBarParts allowanceBar(const LeaveSummary &summary, const QLocale &locale = QLocale());

// --- One person's leave page -----------------------------------------------------------------------

struct MonthDaysOff
{
    QDateTime month;
    double holiday = 0;
    double sick = 0;

    friend bool operator==(const MonthDaysOff &, const MonthDaysOff &) = default;
};
//! The twelve months from the year's start, with their working days off.
QList<MonthDaysOff> monthlyDaysOff(const PersonDates &dates, const WorkingCalendar &calendar, const LeaveYear &year,
                                   const QTimeZone &zone);
//! The busiest month's days, at least 1.
double monthScale(const QList<MonthDaysOff> &months);
//! "March 2026: 0 days holiday, 1 day sick".
QString monthHelp(const MonthDaysOff &month, const QTimeZone &zone, const QLocale &locale = QLocale());
//! The absences overlapping the year, latest start first (equal starts in stored order).
QList<Absence> absencesInYear(const PersonDates &dates, const LeaveYear &year, const QTimeZone &zone);
//! The absence's working days inside the year, whatever the person's start and end dates.
double absenceDays(const Absence &absence, const WorkingCalendar &calendar, const LeaveYear &year,
                   const QTimeZone &zone);
//! The year and the three before it, newest first.
QList<LeaveYear> historyYears(const LeaveYear &year, const QTimeZone &zone);
//! The person's region, else the stored organisation week's; none when neither has one.
std::optional<BankHolidayRegion> personRegion(const PersonDates &dates, const std::optional<WorkWeek> &orgWeek);

// --- Writes ----------------------------------------------------------------------------------------

//! Days carried into the year, 0 without an entry.
double carryOver(const PersonDates &dates, const QString &key);
//! Stores `days` under `key` (0 removes it; an empty map becomes none); other years stay.
void setCarryOver(PersonDates &dates, const QString &key, double days);
//! Removes every absence with `id`, keeping the rest in order.
void removeAbsence(PersonDates &dates, const QUuid &id);
//! Approves the first absence with `id`.
void approveAbsence(PersonDates &dates, const QUuid &id);

} // namespace leave
