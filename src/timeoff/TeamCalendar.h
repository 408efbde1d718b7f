#pragma once

#include "dates/BankHolidays.h"
#include "dates/PeopleDates.h"
#include "org/OrgRecords.h"

#include <QColor>
#include <QRectF>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>
#include <utility>

class OrgConfigStore;
class PeopleDatesStore;

// The team calendar of time off as values: who is off on which day, the bars of a week packed in
// lanes, the period shown on each scale, the pick of days and what adding time off starts from.
// Weeks begin on Monday; days are counted in the user's zone.

//! The period the calendar shows; its name is its stored and shown text.
enum class CalendarScale : quint8 { Year, Month, Week };

struct TimeOffEntry
{
    Person person;
    Absence::Kind kind = Absence::Kind::Holiday;
    //! Only for a one-day absence of half a day.
    std::optional<Absence::HalfDay> half;
    QString note;

    //! "ann Holiday " or "ann Sick Morning".
    QString id() const;
    friend bool operator==(const TimeOffEntry &, const TimeOffEntry &) = default;
};

struct TimeOffHoliday
{
    QString name;
    //! The names of the regions that keep it on that day, in region order.
    QStringList regions;

    friend bool operator==(const TimeOffHoliday &, const TimeOffHoliday &) = default;
};

//! Who is off on each working day of a range, and each day's bank holidays, by day key.
struct TimeOffEntries
{
    QHash<QString, QList<TimeOffEntry>> byDay;
    QHash<QString, QList<TimeOffHoliday>> holidays;

    //! The day's entries, by display name (locale, ignoring case; stable).
    QList<TimeOffEntry> entries(const QDateTime &day, const QTimeZone &zone) const;
};

//! One absence laid over a week of seven days, numbered 0 to 6.
struct TimeOffSpan
{
    Person person;
    Absence absence;
    int first = 0;
    int last = 6;
    bool continuesBefore = false;
    bool continuesAfter = false;
    int lane = 0;

    QString id() const;
    friend bool operator==(const TimeOffSpan &, const TimeOffSpan &) = default;
};

struct TimeOffSpans
{
    QList<TimeOffSpan> spans;
    int lanes = 0;
};

//! How bars and chips are laid out: 24-point slots, lines 27 points apart.
namespace calendarlayout {
inline constexpr int slotHeight = 24;
inline constexpr int pitch = 27;
inline constexpr int monthFirstLine = 26;
inline constexpr int nameColumn = 170;
//! A month-scale week row: at least 104 points.
int weekRowHeight(int holidayLines, int lanes);
//! A week-scale person row: at least 44 points.
int personRowHeight(int lanes);
//! The week scale's bank-holiday row.
int holidayRowHeight(int holidayLines);
//! The slot of a bar over days first..last on line `line` of a row whose days are `dayWidth` wide
//! and whose first line is `top` below its top, `left` from its leading edge.
QRectF slot(int first, int last, int line, double dayWidth, double left, double top);
} // namespace calendarlayout

//! The pick of days: one day or a run, on one person's row or on none (then it counts for all).
struct DayPick
{
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<QString> person;

    //! The picked days, the earlier first; none unless both ends are set.
    std::optional<std::pair<QDateTime, QDateTime>> range() const;
    bool isSelected(const QDateTime &day, const std::optional<QString> &login) const;
    //! A click (Shift: extends a run on the same row).
    void pick(const QDateTime &day, const std::optional<QString> &login, bool shift);
    void clear() { *this = DayPick{}; }

    friend bool operator==(const DayPick &, const DayPick &) = default;
};

//! The colour a day cell is filled with and how strongly.
struct DayHeat
{
    enum class Tint : quint8 { Holiday, Sick, BankHoliday };
    std::optional<Tint> tint;
    double opacity = 0;

    friend bool operator==(const DayHeat &, const DayHeat &) = default;
};

namespace teamcalendar {

inline const QString scaleKey = QStringLiteral("timeOffScale");
inline const QString hiddenRegionsKey = QStringLiteral("timeOffHiddenHolidayRegions");

QString scaleName(CalendarScale scale);
std::optional<CalendarScale> readScale(const QString &text);

//! The start of `instant`'s day, of its Monday, of its month.
QDateTime startOfDay(const QDateTime &instant, const QTimeZone &zone);
QDateTime weekStart(const QDateTime &instant, const QTimeZone &zone);
QDateTime addDays(const QDateTime &day, int days, const QTimeZone &zone);

//! The first Monday of a month's grid and its number of weeks (4 to 6).
struct MonthGrid
{
    QDateTime start;
    int weeks = 0;
    QDateTime end() const;
    friend bool operator==(const MonthGrid &, const MonthGrid &) = default;
};
MonthGrid monthGrid(const QDateTime &anyDay, const QTimeZone &zone);

//! The days a scale shows around `anchor`, the end excluded: the calendar year, the whole weeks of
//! the month, or the week.
std::pair<QDateTime, QDateTime> visibleRange(CalendarScale scale, const QDateTime &anchor, const QTimeZone &zone);
std::pair<int, int> visibleYears(const QDateTime &from, const QDateTime &to, const QTimeZone &zone);
//! `anchor` moved by `periods` years, months or weeks (the day of the month clamped).
QDateTime step(CalendarScale scale, const QDateTime &anchor, int periods, const QTimeZone &zone);
//! "2026", "January 2026", "29 Dec - 4 Jan 2026".
QString rangeTitle(CalendarScale scale, const QDateTime &anchor, const QTimeZone &zone, const QLocale &locale = QLocale());

//! A region's key: its subdivision, else its country.
QString regionKey(const BankHolidayRegion &region);
//! The non-empty pieces between commas.
QSet<QString> hiddenRegions(const QString &stored);
//! The stored text after showing or hiding one region: the keys sorted, joined by ",".
QString setRegionShown(const QString &stored, const BankHolidayRegion &region, bool shown);
//! "Show None": every region's key in the order given.
QString hideAll(const QList<BankHolidayRegion> &regions);

//! The calendar's people (display names, locale order) and the regions they and the organisation
//! keep bank holidays in: the organisation's, then each person's own or the organisation's.
QList<BankHolidayRegion> holidayRegions(const QList<Person> &people, const QString &org, const PeopleDatesStore &store,
                                        const OrgConfigStore &configs);
//! Sorted by their names (locale, ignoring case).
QList<BankHolidayRegion> sortedRegions(QList<BankHolidayRegion> regions, const BankHolidayStore &holidays,
                                       const QLocale &locale = QLocale());

//! Each person's working calendar over the years: their week, else the organisation's; their
//! region, else the organisation week's; their zone when it names a known one.
QHash<QString, WorkingCalendar> workingCalendars(const QList<Person> &people, const QString &org,
                                                 std::pair<int, int> years, const PeopleDatesStore &store,
                                                 const OrgConfigStore &configs, const BankHolidayStore &holidays);
//! The organisation's working calendar: its week with its own region's holidays.
WorkingCalendar orgCalendar(const QString &org, std::pair<int, int> years, const OrgConfigStore &configs,
                            const BankHolidayStore &holidays);
//! Each day's bank holidays of the regions not hidden, by name; each lists the regions keeping it.
QHash<QString, QList<TimeOffHoliday>> bankHolidays(const QString &org, const QList<BankHolidayRegion> &regions,
                                                   const QSet<QString> &hidden, std::pair<int, int> years,
                                                   const OrgConfigStore &configs, const BankHolidayStore &holidays,
                                                   const QLocale &locale = QLocale());

//! Who is off on each working day of [from, to): people in order, their absences in stored order.
TimeOffEntries buildEntries(const QList<Person> &people, const QString &org, const QDateTime &from, const QDateTime &to,
                            const PeopleDatesStore &store, const QHash<QString, WorkingCalendar> &calendars,
                            QHash<QString, QList<TimeOffHoliday>> holidays, const QTimeZone &zone);
//! The bars of the seven days from `weekStart`, ordered and packed first-fit in lanes.
TimeOffSpans buildSpans(const QList<Person> &people, const QString &org, const QDateTime &weekStart,
                        const PeopleDatesStore &store, const QTimeZone &zone);
//! The same from the people's dates as given.
TimeOffSpans spansOf(const QList<std::pair<Person, PersonDates>> &people, const QDateTime &weekStart,
                     const QTimeZone &zone);

//! "Christmas Day (England, Scotland); Boxing Day (England)".
QString holidaysText(const QList<TimeOffHoliday> &holidays);
DayHeat dayHeat(const QList<TimeOffEntry> &entries, const std::optional<QString> &holidayText);
//! The day in full, its bank holidays, then who is off ("Nobody off" when nobody and no holiday).
QString dayHelp(const QDateTime &day, const QList<TimeOffEntry> &entries, const std::optional<QString> &holidayText,
                const QTimeZone &zone, const QLocale &locale = QLocale());
//! The bar's text: "Holiday", "Sick (morning)", with " · " and the note.
QString barText(const Absence &absence, const QTimeZone &zone);
//! "Ann: Holiday (requested)\n5 Jan - 9 Jan 2026".
QString barHelp(const TimeOffSpan &span, const QTimeZone &zone, const QLocale &locale = QLocale());
//! "Christmas Day · England, Scotland" when more than one region is shown, else the name.
QString chipText(const TimeOffHoliday &holiday, int shownRegions);

//! "Add Time Off", "Add Time Off on 5 Jan", "Add Time Off (4 days)".
QString addTitle(const DayPick &pick, const QTimeZone &zone, const QLocale &locale = QLocale());
//! The title of a day's add item: the pick's when the day is in it, else "Add Time Off on 5 Jan".
QString dayMenuTitle(const DayPick &pick, const QDateTime &day, const QTimeZone &zone, const QLocale &locale = QLocale());
//! A person's day on the week scale: "Add Time Off for Ann", or with the pick's days.
QString personDayMenuTitle(const DayPick &pick, const QDateTime &day, const Person &person, const QTimeZone &zone,
                           const QLocale &locale = QLocale());

//! What new time off starts from: the person and the run of days.
struct NewTimeOff
{
    QUuid id;
    Person person;
    Absence absence;
    //! The sheet offers every person of the calendar.
    bool choosable = true;
};
//! For a day (or none: the header's button) on a row (or none): the picked run when the day is in
//! it, else the day, else today; the row's person, the pick's, the focus, the first shown, the first.
std::optional<NewTimeOff> addTimeOff(const DayPick &pick, const std::optional<QDateTime> &day,
                                     const std::optional<QString> &login, const std::optional<QString> &focus,
                                     const QList<Person> &people, const QList<Person> &shownPeople,
                                     const QDateTime &now, const QTimeZone &zone);

} // namespace teamcalendar
