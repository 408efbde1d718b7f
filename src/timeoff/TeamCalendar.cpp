/*
 * Turns stored absences and bank holidays into what a team calendar draws: ranges to show, entries
 * per day, week bars packed into lanes, tints, labels and prefilled new absences. Instants become
 * local dates in a caller-given time zone, arithmetic runs on those dates, and results go back to
 * the start of a day. Ranges from visibleRange are half-open, and visibleYears turns one into the
 * inclusive year pair that the calendar builders take. Those calendars then decide in buildEntries
 * which days of an absence count, while spansOf ignores them and draws unbroken bars. DayPick
 * holds the selection that the menu titles and addTimeOff read.
 */
#include "timeoff/TeamCalendar.h"

#include "dates/PeopleDatesStore.h"
#include "foundation/Dates.h"
#include "leave/LeaveModel.h"
#include "org/OrgConfigStore.h"

#include <QCollator>

#include <algorithm>

namespace {

QDate dayOf(const QDateTime &instant, const QTimeZone &zone)
{
    return dates::localDate(instant, zone);
}

QDateTime startOf(QDate day, const QTimeZone &zone)
{
    return dates::startOfDay(day, zone);
}

// Any kind other than Sick reads as Holiday. The text also goes into TimeOffEntry::id, so
// rewording it changes those ids as well as the labels.
QString kindName(Absence::Kind kind)
{
    return kind == Absence::Kind::Sick ? QStringLiteral("Sick") : QStringLiteral("Holiday");
}

QString halfName(Absence::HalfDay half)
{
    return half == Absence::HalfDay::Morning ? QStringLiteral("Morning") : QStringLiteral("Afternoon");
}

} // namespace

// Without a half day the text ends in a space after the kind. The day is not part of it, so one
// absence yields the same id on each day it covers.
QString TimeOffEntry::id() const
{
    return person.login + u' ' + kindName(kind) + u' ' + (half ? halfName(*half) : QString());
}

QList<TimeOffEntry> TimeOffEntries::entries(const QDateTime &day, const QTimeZone &zone) const
{
    // This is a copy, so sorting it leaves byDay in the order buildEntries appended; a day with no
    // entries gives an empty list.
    QList<TimeOffEntry> list = byDay.value(dates::dayKey(day, zone));
    if (list.size() < 2)
        return list;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so entries whose names compare equal, such as two absences of one person, keep their
    // stored order.
    std::stable_sort(list.begin(), list.end(), [&collator](const TimeOffEntry &a, const TimeOffEntry &b) {
        return collator.compare(leave::displayName(a.person), leave::displayName(b.person)) < 0;
    });
    return list;
}

QString TimeOffSpan::id() const
{
    return person.login + u' ' + absence.id.toString(QUuid::WithoutBraces).toUpper();
}

namespace calendarlayout {

// The row grows with its content but never drops below 104. Holiday lines and lanes share the same
// pitch, so one more of either adds the same height.
int weekRowHeight(int holidayLines, int lanes)
{
    return std::max(104, (holidayLines + lanes) * pitch + monthFirstLine + 8);
}

int personRowHeight(int lanes)
{
    return std::max(44, lanes * pitch + slotHeight);
}

int holidayRowHeight(int holidayLines)
{
    return holidayLines * pitch + 8;
}

// Both first and last are inclusive day columns, hence the + 1 in the width. The box is inset by 2
// on each side: with dayWidth 100 and left 0, days 2 to 4 give x 202 and width 296, ending at 498,
// so neighbouring bars keep a gap of 4.
QRectF slot(int first, int last, int line, double dayWidth, double left, double top)
{
    return QRectF(left + first * dayWidth + 2, top + line * pitch, (last - first + 1) * dayWidth - 4, slotHeight);
}

} // namespace calendarlayout

// The two ends may be stored in either order, because a shift pick can land before the first day;
// callers get them sorted. Empty until both are set.
std::optional<std::pair<QDateTime, QDateTime>> DayPick::range() const
{
    if (!start || !end)
        return std::nullopt;
    return std::pair{std::min(*start, *end), std::max(*start, *end)};
}

// Both ends count as selected, so days must be passed as the same start-of-day instants that pick
// received. A pick without a person matches any login, while a pick with one matches only that
// login and never a missing one.
bool DayPick::isSelected(const QDateTime &day, const std::optional<QString> &login) const
{
    const auto picked = range();
    if (!picked || day < picked->first || day > picked->second)
        return false;
    if (!person)
        return true;
    return login && *login == *person;
}

void DayPick::pick(const QDateTime &day, const std::optional<QString> &login, bool shift)
{
    // Extending moves only end and leaves start as the anchor, so repeated shift picks grow or
    // shrink from the same day. A shift pick for a different person falls through and starts
    // afresh.
    if (shift && start && person == login) {
        end = day;
        return;
    }
    // Picking the sole selected day again clears it. Inside a longer run start differs from end,
    // so the same click narrows the selection to that day instead.
    if (isSelected(day, login) && start == end) {
        clear();
        return;
    }
    start = day;
    end = day;
    person = login;
}

namespace teamcalendar {

QString scaleName(CalendarScale scale)
{
    switch (scale) {
    case CalendarScale::Year:
        return QStringLiteral("Year");
    case CalendarScale::Month:
        return QStringLiteral("Month");
    case CalendarScale::Week:
        break;
    }
    return QStringLiteral("Week");
}

// Matches scaleName exactly, including case, so the two round-trip. A new scale has to be added to
// this list and to the switch there, which otherwise names it Week.
std::optional<CalendarScale> readScale(const QString &text)
{
    for (CalendarScale scale : {CalendarScale::Year, CalendarScale::Month, CalendarScale::Week})
        if (scaleName(scale) == text)
            return scale;
    return std::nullopt;
}

QDateTime startOfDay(const QDateTime &instant, const QTimeZone &zone)
{
    return startOf(dayOf(instant, zone), zone);
}

QDateTime weekStart(const QDateTime &instant, const QTimeZone &zone)
{
    return startOf(dates::mondayOf(dayOf(instant, zone)), zone);
}

// Moves by calendar days rather than by 24-hour steps, so the result is a start of day even across
// a clock change. A move outside the valid date range returns the day unchanged.
QDateTime addDays(const QDateTime &day, int days, const QTimeZone &zone)
{
    const QDate moved = dayOf(day, zone).addDays(days);
    return moved.isValid() ? startOf(moved, zone) : day;
}

QDateTime MonthGrid::end() const
{
    return start.isValid() ? start.addDays(qint64(weeks) * 7) : start;
}

// Covers whole weeks from the Monday on or before the 1st to the week holding the last day. June
// 2025 starts on a Sunday and ends on a Monday: the grid runs from 26 May, the last Monday is 30
// June, 35 days later, and 35 / 7 + 1 gives 6 weeks.
MonthGrid monthGrid(const QDateTime &anyDay, const QTimeZone &zone)
{
    const QDate day = dayOf(anyDay, zone);
    const QDate first(day.year(), day.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QDate gridFirst = dates::mondayOf(first);
    const QDate gridLast = dates::mondayOf(last);
    MonthGrid grid;
    grid.start = startOf(gridFirst, zone);
    grid.weeks = int(gridFirst.daysTo(gridLast) / 7) + 1;
    // Day arithmetic in the zone, so a clock change inside the grid keeps its midnight.
    return grid;
}

// The second instant is exclusive: the start of the day after the last one shown. For Month this
// includes the days of neighbouring months that fill the grid.
std::pair<QDateTime, QDateTime> visibleRange(CalendarScale scale, const QDateTime &anchor, const QTimeZone &zone)
{
    const QDate day = dayOf(anchor, zone);
    switch (scale) {
    case CalendarScale::Year:
        return {startOf(QDate(day.year(), 1, 1), zone), startOf(QDate(day.year() + 1, 1, 1), zone)};
    case CalendarScale::Month: {
        const MonthGrid grid = monthGrid(anchor, zone);
        return {grid.start, addDays(grid.start, grid.weeks * 7, zone)};
    }
    case CalendarScale::Week:
        break;
    }
    const QDateTime start = weekStart(anchor, zone);
    return {start, addDays(start, 7, zone)};
}

std::pair<int, int> visibleYears(const QDateTime &from, const QDateTime &to, const QTimeZone &zone)
{
    const int first = dayOf(from, zone).year();
    // The end is exclusive, so one day is taken off first: 1 January 2024 to 1 January 2025 yields
    // 2024 alone, while a week from 30 December 2024 to 6 January 2025 yields both years.
    const QDate last = dayOf(to, zone).addDays(-1);
    // The max keeps the pair ordered for an empty range that starts on 1 January, where the day
    // before falls in the previous year.
    return {first, std::max(first, last.isValid() ? last.year() : dayOf(to, zone).year())};
}

QDateTime step(CalendarScale scale, const QDateTime &anchor, int periods, const QTimeZone &zone)
{
    const QDate day = dayOf(anchor, zone);
    QDate moved;
    switch (scale) {
    case CalendarScale::Year:
        moved = day.addYears(periods);
        break;
    case CalendarScale::Month:
        // Qt clamps to the last day of a shorter month, so 31 January plus one month is the end of
        // February, and stepping back from there does not return to the 31st. addYears treats 29
        // February likewise.
        moved = day.addMonths(periods);
        break;
    case CalendarScale::Week:
        moved = day.addDays(qint64(periods) * 7);
        break;
    }
    if (!moved.isValid())
        return anchor;
    // The local time of day is carried over, so the anchor keeps its clock time rather than
    // jumping to midnight.
    return QDateTime(moved, anchor.toTimeZone(zone).time(), zone);
}

QString rangeTitle(CalendarScale scale, const QDateTime &anchor, const QTimeZone &zone, const QLocale &locale)
{
    const QDate day = dayOf(anchor, zone);
    switch (scale) {
    case CalendarScale::Year:
        return QString::number(day.year());
    case CalendarScale::Month:
        return locale.toString(day, QStringLiteral("MMMM yyyy"));
    case CalendarScale::Week:
        break;
    }
    const auto [from, to] = visibleRange(CalendarScale::Week, anchor, zone);
    // The range end is exclusive, so the title shows the day before it, the seventh day of the
    // week.
    return dates::abbreviatedDayMonth(dayOf(from, zone), locale) + QStringLiteral(" - ")
        + dates::abbreviatedDate(dayOf(to, zone).addDays(-1), locale);
}

// A subdivision stands alone without its country. These keys are joined with commas when stored,
// so a key must not contain one.
QString regionKey(const BankHolidayRegion &region)
{
    return region.subdivision ? *region.subdivision : region.country;
}

QSet<QString> hiddenRegions(const QString &stored)
{
    QSet<QString> keys;
    for (const QString &piece : stored.split(u',', Qt::SkipEmptyParts))
        keys.insert(piece);
    return keys;
}

// Returns the new text to store and leaves the input alone. Sorting makes the text depend only on
// which keys are hidden, not on set order: hiding DE when US is stored gives "DE,US". Hiding a
// hidden region or showing a shown one changes no keys.
QString setRegionShown(const QString &stored, const BankHolidayRegion &region, bool shown)
{
    QSet<QString> keys = hiddenRegions(stored);
    if (shown)
        keys.remove(regionKey(region));
    else
        keys.insert(regionKey(region));
    QStringList sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(u',');
}

QString hideAll(const QList<BankHolidayRegion> &regions)
{
    QStringList keys;
    for (const BankHolidayRegion &region : regions)
        keys.append(regionKey(region));
    return keys.join(u',');
}

// The organisation's own region comes first when its stored week has one, followed by the others
// in the order leave::holidayRegions gives them, each region once.
QList<BankHolidayRegion> holidayRegions(const QList<Person> &people, const QString &org, const PeopleDatesStore &store,
                                        const OrgConfigStore &configs)
{
    QList<BankHolidayRegion> regions;
    const std::optional<WorkWeek> week = leave::storedOrgWeek(configs, org);
    if (week && week->holidays)
        regions.append(*week->holidays);
    for (const BankHolidayRegion &region : leave::holidayRegions(people, org, store, configs))
        if (!regions.contains(region))
            regions.append(region);
    return regions;
}

QList<BankHolidayRegion> sortedRegions(QList<BankHolidayRegion> regions, const BankHolidayStore &holidays,
                                       const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(regions.begin(), regions.end(), [&](const BankHolidayRegion &a, const BankHolidayRegion &b) {
        return collator.compare(holidays.regionName(a), holidays.regionName(b)) < 0;
    });
    return regions;
}

// One calendar per login, all starting from the same stored week, which may be absent and is
// passed on as such. The person's own dates are combined with it in personCalendar. If a login
// occurs twice, the later person wins.
QHash<QString, WorkingCalendar> workingCalendars(const QList<Person> &people, const QString &org,
                                                 std::pair<int, int> years, const PeopleDatesStore &store,
                                                 const OrgConfigStore &configs, const BankHolidayStore &holidays)
{
    const std::optional<WorkWeek> week = leave::storedOrgWeek(configs, org);
    QHash<QString, WorkingCalendar> calendars;
    for (const Person &person : people)
        calendars.insert(person.login, peopledates::personCalendar(holidays, store.personDates(org, person.login), week,
                                                                   years.first, years.second));
    return calendars;
}

WorkingCalendar orgCalendar(const QString &org, std::pair<int, int> years, const OrgConfigStore &configs,
                            const BankHolidayStore &holidays)
{
    const WorkWeek week = leave::orgWeek(configs, org);
    return holidays.workingCalendar(week, week.holidays, years.first, years.second);
}

QHash<QString, QList<TimeOffHoliday>> bankHolidays(const QString &org, const QList<BankHolidayRegion> &regions,
                                                   const QSet<QString> &hidden, std::pair<int, int> years,
                                                   const OrgConfigStore &configs, const BankHolidayStore &holidays,
                                                   const QLocale &locale)
{
    const WorkWeek week = leave::orgWeek(configs, org);
    // Day key -> holiday name -> the names of the regions keeping it, in region order.
    QHash<QString, QMap<QString, QStringList>> byDay;
    for (const BankHolidayRegion &region : sortedRegions(regions, holidays, locale)) {
        if (hidden.contains(regionKey(region)))
            continue;
        const QString name = holidays.regionName(region);
        // The working week is the organisation's for each region; only the holidays differ.
        const WorkingCalendar calendar = holidays.workingCalendar(week, region, years.first, years.second);
        for (auto it = calendar.holidays.cbegin(); it != calendar.holidays.cend(); ++it)
            byDay[it.key()][it.value()].append(name);
    }
    QHash<QString, QList<TimeOffHoliday>> result;
    for (auto day = byDay.cbegin(); day != byDay.cend(); ++day) {
        QList<TimeOffHoliday> list;
        // QMap keeps the names in plain text order.
        for (auto it = day->cbegin(); it != day->cend(); ++it)
            list.append(TimeOffHoliday{it.key(), it.value()});
        result.insert(day.key(), list);
    }
    return result;
}

// Expands each absence into one entry per working day within from (inclusive) to to (exclusive).
// With a Monday to Friday week and no holidays, an absence from Friday to Tuesday gives entries on
// Friday, Monday and Tuesday. Someone missing from calendars gets no entries at all, so that map
// must cover the people passed here.
TimeOffEntries buildEntries(const QList<Person> &people, const QString &org, const QDateTime &from, const QDateTime &to,
                            const PeopleDatesStore &store, const QHash<QString, WorkingCalendar> &calendars,
                            QHash<QString, QList<TimeOffHoliday>> holidays, const QTimeZone &zone)
{
    TimeOffEntries entries;
    entries.holidays = std::move(holidays);
    const QDate rangeFirst = dayOf(from, zone);
    for (const Person &person : people) {
        const auto calendar = calendars.constFind(person.login);
        if (calendar == calendars.constEnd())
            continue;
        const PersonDates dates = store.personDates(org, person.login);
        for (const Absence &absence : dates.absences) {
            const auto [begins, ends] = peopledates::interval(absence, zone);
            // Half-open overlap test: an absence that ends exactly at from, or begins exactly at
            // to, is left out.
            if (!(begins < to && ends > from))
                continue;
            const QDate first = dayOf(absence.start, zone);
            const QDate last = dayOf(absence.end, zone);
            // A half day only has meaning when the absence starts and ends on the same date; on
            // longer ones it is dropped so that no day is shown as half.
            const std::optional<Absence::HalfDay> half = first == last ? absence.half : std::nullopt;
            const QDateTime stop = std::min(to, ends);
            // Starting no earlier than rangeFirst avoids walking the days of a long absence before
            // the range. The loop steps dates and compares their local midnights with stop, so a
            // day of 23 or 25 hours is neither skipped nor repeated.
            for (QDate d = std::max(dayOf(begins, zone), rangeFirst); d.isValid() && startOf(d, zone) < stop;
                 d = d.addDays(1)) {
                const QString key = dates::dayKey(d);
                // Both tests use this person's calendar, so a bank holiday elsewhere does not
                // remove the entry.
                if (!calendar->week.days.contains(bankholidays::weekdayNumber(d)) || calendar->holidays.contains(key))
                    continue;
                entries.byDay[key].append(TimeOffEntry{person, absence.kind, half, absence.note});
            }
        }
    }
    return entries;
}

// Clips each absence to the seven days from weekStart and assigns lanes so that bars in one lane
// never overlap. Weekends and bank holidays are not cut out, so each absence gives at most one
// bar.
TimeOffSpans spansOf(const QList<std::pair<Person, PersonDates>> &people, const QDateTime &weekStart,
                     const QTimeZone &zone)
{
    TimeOffSpans result;
    const QDate first = dayOf(weekStart, zone);
    const QDate afterWeek = first.addDays(7);
    for (const auto &[person, dates] : people) {
        for (const Absence &absence : dates.absences) {
            const QDate a = dayOf(absence.start, zone);
            // An end dated before the start is raised to it, so the bar covers at least one day
            // and last never falls below first.
            const QDate b = std::max(a, dayOf(absence.end, zone));
            if (b < first || a >= afterWeek)
                continue;
            TimeOffSpan span;
            span.person = person;
            span.absence = absence;
            // Columns run from 0 to 6. An absence from two days before the week to its third day
            // has offsets -2 and 2, becoming columns 0 to 2 with continuesBefore set.
            span.first = int(std::max<qint64>(0, first.daysTo(a)));
            span.last = int(std::min<qint64>(6, first.daysTo(b)));
            span.continuesBefore = a < first;
            span.continuesAfter = b >= afterWeek;
            result.spans.append(span);
        }
    }
    // Earlier starts come first, then longer bars, then names. The lane step below depends on the
    // start order: it remembers just the last column of each lane, which is enough only if no
    // later span begins further left.
    std::stable_sort(result.spans.begin(), result.spans.end(), [](const TimeOffSpan &x, const TimeOffSpan &y) {
        if (x.first != y.first)
            return x.first < y.first;
        if (x.last - x.first != y.last - y.first)
            return x.last - x.first > y.last - y.first;
        return leave::displayName(x.person) < leave::displayName(y.person);
    });
    // First fit: the first lane whose latest span ends before this one begins.
    QList<int> laneEnds;
    for (TimeOffSpan &span : result.spans) {
        qsizetype lane = 0;
        // Last columns are inclusive, so a lane ending on the day this span begins is still taken.
        // Spans 0-2, 1-3 and 3-4 get lanes 0, 1 and 0, because the first lane ends on 2, before 3;
        // two lanes result.
        while (lane < laneEnds.size() && laneEnds[lane] >= span.first)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.append(span.last);
        else
            laneEnds[lane] = span.last;
        span.lane = int(lane);
    }
    result.lanes = int(laneEnds.size());
    return result;
}

// Reads the dates of each person from the store and leaves the layout to spansOf, which needs no
// store itself.
TimeOffSpans buildSpans(const QList<Person> &people, const QString &org, const QDateTime &weekStart,
                        const PeopleDatesStore &store, const QTimeZone &zone)
{
    QList<std::pair<Person, PersonDates>> withDates;
    withDates.reserve(people.size());
    for (const Person &person : people)
        withDates.append({person, store.personDates(org, person.login)});
    return spansOf(withDates, weekStart, zone);
}

QString holidaysText(const QList<TimeOffHoliday> &holidays)
{
    QStringList parts;
    for (const TimeOffHoliday &holiday : holidays)
        parts.append(holiday.name + QStringLiteral(" (") + holiday.regions.join(QStringLiteral(", ")) + u')');
    return parts.join(QStringLiteral("; "));
}

// Entries take precedence over a bank holiday. Each further entry adds 0.12 to the opacity: one
// gives 0.3, three give 0.54, and from six on it stays at 0.85.
DayHeat dayHeat(const QList<TimeOffEntry> &entries, const std::optional<QString> &holidayText)
{
    if (!entries.isEmpty()) {
        const qsizetype sick = std::count_if(entries.cbegin(), entries.cend(),
                                             [](const TimeOffEntry &e) { return e.kind == Absence::Kind::Sick; });
        const double opacity = std::min(0.85, 0.3 + 0.12 * double(entries.size() - 1));
        // Sick needs a strict majority: 2 of 3 is sick since 3 < 4, while 1 of 2 is a tie and
        // stays Holiday.
        return DayHeat{entries.size() < 2 * sick ? DayHeat::Tint::Sick : DayHeat::Tint::Holiday, opacity};
    }
    if (holidayText)
        return DayHeat{DayHeat::Tint::BankHoliday, 0.35};
    return {};
}

// One line for the date, then the bank holiday if there is one, then a line per entry in the order
// given. The "Nobody off" line appears only when there is neither an entry nor a holiday.
QString dayHelp(const QDateTime &day, const QList<TimeOffEntry> &entries, const std::optional<QString> &holidayText,
                const QTimeZone &zone, const QLocale &locale)
{
    QStringList lines{locale.toString(dayOf(day, zone), QLocale::LongFormat)};
    if (holidayText)
        lines.append(QStringLiteral("Bank holiday: ") + *holidayText);
    if (entries.isEmpty() && !holidayText)
        lines.append(QStringLiteral("Nobody off"));
    for (const TimeOffEntry &entry : entries) {
        QString line = leave::displayName(entry.person) + QStringLiteral(": ") + kindName(entry.kind).toLower();
        if (entry.half)
            line += QStringLiteral(" (") + halfName(*entry.half).toLower() + u')';
        if (!entry.note.isEmpty())
            line += QStringLiteral(", ") + entry.note;
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString barText(const Absence &absence, const QTimeZone &zone)
{
    QString label = kindName(absence.kind);
    // The half is shown only for a one-day absence, in line with buildEntries.
    if (peopledates::isOneDay(absence, zone) && absence.half)
        label += QStringLiteral(" (") + halfName(*absence.half).toLower() + u')';
    if (!absence.note.isEmpty())
        label += QStringLiteral(" \u00B7 ") + absence.note;
    return label;
}

QString barHelp(const TimeOffSpan &span, const QTimeZone &zone, const QLocale &locale)
{
    return leave::displayName(span.person) + QStringLiteral(": ") + peopledates::label(span.absence, zone) + u'\n'
        + peopledates::datesText(span.absence, zone, locale);
}

// Region names are added only when more than one region is shown; with a single one they would
// tell nothing apart.
QString chipText(const TimeOffHoliday &holiday, int shownRegions)
{
    if (shownRegions > 1)
        return holiday.name + QStringLiteral(" \u00B7 ") + holiday.regions.join(QStringLiteral(", "));
    return holiday.name;
}

QString addTitle(const DayPick &pick, const QTimeZone &zone, const QLocale &locale)
{
    const auto range = pick.range();
    if (!range)
        return QStringLiteral("Add Time Off");
    // Both ends are included, hence the + 1. Counting local dates rather than hours keeps the
    // number right across a clock change.
    const qint64 days = dayOf(range->first, zone).daysTo(dayOf(range->second, zone)) + 1;
    if (days == 1)
        return QStringLiteral("Add Time Off on ") + dates::abbreviatedDayMonth(dayOf(range->first, zone), locale);
    return QStringLiteral("Add Time Off (%1 days)").arg(days);
}

QString dayMenuTitle(const DayPick &pick, const QDateTime &day, const QTimeZone &zone, const QLocale &locale)
{
    // With no login given, only a pick without a person can match, so a selection in someone's row
    // does not affect this title.
    if (pick.isSelected(day, std::nullopt))
        return addTitle(pick, zone, locale);
    return QStringLiteral("Add Time Off on ") + dates::abbreviatedDayMonth(dayOf(day, zone), locale);
}

QString personDayMenuTitle(const DayPick &pick, const QDateTime &day, const Person &person, const QTimeZone &zone,
                           const QLocale &locale)
{
    const QString forWhom = QStringLiteral("Add Time Off for ") + leave::displayName(person);
    // Swaps the leading phrase inside addTitle's result, so "Add Time Off (3 days)" becomes the
    // person's phrase followed by "(3 days)". The literal here must stay the same as the one in
    // addTitle, or the name drops out.
    if (pick.isSelected(day, person.login))
        return addTitle(pick, zone, locale).replace(QStringLiteral("Add Time Off"), forWhom);
    return forWhom;
}

// Prefills a new absence. A given day inside the selection stands for the whole selection and one
// outside it for itself alone; without a day the selection is used, and failing that, today. Empty
// only when there is nobody to choose.
std::optional<NewTimeOff> addTimeOff(const DayPick &pick, const std::optional<QDateTime> &day,
                                     const std::optional<QString> &login, const std::optional<QString> &focus,
                                     const QList<Person> &people, const QList<Person> &shownPeople,
                                     const QDateTime &now, const QTimeZone &zone)
{
    const QDateTime today = startOfDay(now, zone);
    std::pair<QDateTime, QDateTime> run{today, today};
    // isSelected returns true only if range() has a value, so reading it here cannot hit an empty
    // optional.
    if (day)
        run = pick.isSelected(*day, login) ? *pick.range() : std::pair{*day, *day};
    else if (const auto picked = pick.range())
        run = *picked;
    // An explicit login beats the picked person, which beats the focus. The choice is made before
    // the lookup, so a login not found in people does not fall back to the next of these but to
    // the first shown person, then to the first of all people.
    const std::optional<QString> who = login ? login : pick.person ? pick.person : focus;
    std::optional<Person> person;
    if (who)
        for (const Person &candidate : people)
            if (candidate.login == *who) {
                person = candidate;
                break;
            }
    if (!person && !shownPeople.isEmpty())
        person = shownPeople.first();
    if (!person && !people.isEmpty())
        person = people.first();
    if (!person)
        return std::nullopt;
    Absence absence;
    absence.id = QUuid::createUuid();
    absence.start = run.first;
    absence.end = run.second;
    return NewTimeOff{QUuid::createUuid(), *person, absence, true};
}

} // namespace teamcalendar
