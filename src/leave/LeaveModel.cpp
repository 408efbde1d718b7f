/*
 * Works out leave years, turns a team's stored leave policy into usable rules, and computes each
 * person's allowance, days taken and booked, and sick days. A leave year is a half-open span of
 * instants, start included and end excluded, and the date arithmetic is done on calendar days in
 * the given time zone. The report path runs from the policy and work week through a per-person
 * calendar to compute(), whose summary feeds the totals, texts and bar shares. Nothing is cached
 * here: results are derived from the arguments and stores at each call, and policy changes go back
 * through OrgConfigStore.
 */
#include "leave/LeaveModel.h"

#include "dates/PeopleDatesStore.h"
#include "foundation/Dates.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QDate dayOf(const QDateTime &instant, const QTimeZone &zone)
{
    return dates::localDate(instant, zone);
}

QDateTime startOf(QDate day, const QTimeZone &zone)
{
    return dates::startOfDay(day, zone);
}

QString threeFieldDate(QDate day, const QLocale &locale)
{
    return dates::abbreviatedDate(day, locale);
}

} // namespace

// A month before the start month belongs to the leave year that began the calendar year before.
// With startMonth 4, 15 February 2025 gives 1 April 2024 up to, but not including, 1 April 2025.
LeaveYear LeaveYear::containing(const QDateTime &instant, int startMonth, const QTimeZone &zone)
{
    const QDate day = dayOf(instant, zone);
    const int year = day.isValid() ? day.year() : 0;
    const int month = day.isValid() ? day.month() : 1;
    // The month must be read in the zone: 23:30 UTC on 31 March 2025 is already 1 April in London,
    // and so in the next April leave year.
    const int y = month < startMonth ? year - 1 : year;
    const QDate first(y, std::clamp(startMonth, 1, 12), 1);
    LeaveYear result;
    result.start = first.isValid() ? startOf(first, zone) : instant;
    const QDate next = first.isValid() ? first.addYears(1) : QDate();
    result.end = next.isValid() ? startOf(next, zone) : instant;
    return result;
}

// Moves the first day and rebuilds the year from it, instead of moving both ends, so the end
// follows from the new start. The start month is read back from this year's own start, so a later
// change of policy does not affect it.
LeaveYear LeaveYear::shifted(int years, const QTimeZone &zone) const
{
    const QDate first = dayOf(start, zone);
    const QDate moved = first.addYears(years);
    const QDateTime d = moved.isValid() ? startOf(moved, zone) : start;
    return containing(d, first.isValid() ? first.month() : 1, zone);
}

// A year starting in January is labelled "2025", any other by both years, such as "2024/25".
QString LeaveYear::label(const QTimeZone &zone) const
{
    const QDate first = dayOf(start, zone);
    if (first.month() == 1)
        return QString::number(first.year());
    // The zero padding matters at a century: 1999 gives "1999/00". Adding 100 before the second
    // remainder keeps the two digits from going negative for years before year 1.
    const int next = ((first.year() + 1) % 100 + 100) % 100;
    return QString::number(first.year()) + u'/' + QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0'));
}

// The end is exclusive, so a year ending at 1 April 2025 has 31 March 2025 as its last day. The
// result is the start of that day, not its final moment.
QDateTime LeaveYear::lastDay(const QTimeZone &zone) const
{
    const QDate last = dayOf(end, zone).addDays(-1);
    return last.isValid() ? startOf(last, zone) : end;
}

QString LeaveYear::rangeText(const QTimeZone &zone, const QLocale &locale) const
{
    return threeFieldDate(dayOf(start, zone), locale) + QStringLiteral(" - ")
        + threeFieldDate(dayOf(lastDay(zone), zone), locale);
}

// The years a calendar must cover: an April 2024 leave year gives {2024, 2025}, a January 2025 one
// {2025, 2025}. The maximum keeps the pair in order even when start and end coincide, where the
// last day would fall before the first.
std::pair<int, int> LeaveYear::calendarYears(const QTimeZone &zone) const
{
    const int first = dayOf(start, zone).year();
    return {first, std::max(first, dayOf(lastDay(zone), zone).year())};
}

// Carry-over is filed under the starting year alone, so "2024/25" uses "2024". Changing this form
// would leave entries already stored under the old keys unread.
QString LeaveYear::carryOverKey(const QTimeZone &zone) const
{
    return QString::number(dayOf(start, zone).year());
}

namespace leave {

void registerSlices(OrgConfigSlices &slices)
{
    // A harness's leave policy starts from a year beginning in January with 25 days, pro rata.
    slices.add<LeaveSettings>({.place = 40,
                               .file = teamFile,
                               .label = QStringLiteral("leave policy"),
                               .seed = [] { return LeaveSettings{LeavePolicy{1, 25.0, true, {}}}; }});
}

// All or nothing: if one of the three fields is missing, the other two are ignored as well and the
// defaults apply. A month outside 1 to 12 is clamped, so LeaveYear::containing() gets a real month
// from here.
LeaveRules effective(const std::optional<LeavePolicy> &stored)
{
    if (!stored || !stored->yearStartMonth || !stored->allowance || !stored->proRataPartTime)
        return {};
    return LeaveRules{std::clamp(*stored->yearStartMonth, 1, 12), *stored->allowance, *stored->proRataPartTime};
}

LeaveRules effective(const OrgConfigStore &configs, const QString &org)
{
    return effective(configs.config(org).get<LeaveSettings>().leave);
}

// Explains a stored policy that effective() cannot use as it stands. No policy at all is not a
// problem. Missing fields are gathered and reported together, and must be ruled out before the
// month is dereferenced below.
std::optional<QString> policyProblem(const std::optional<LeavePolicy> &stored)
{
    if (!stored)
        return std::nullopt;
    QStringList missing;
    if (!stored->yearStartMonth)
        missing.append(QStringLiteral("\"yearStartMonth\""));
    if (!stored->allowance)
        missing.append(QStringLiteral("\"allowance\""));
    if (!stored->proRataPartTime)
        missing.append(QStringLiteral("\"proRataPartTime\""));
    if (!missing.isEmpty())
        return QStringLiteral("The team's leave policy could not be read: it has no ") + missing.join(QStringLiteral(", "))
            + QStringLiteral(". The defaults apply until it is set here.");
    if (*stored->yearStartMonth < 1 || *stored->yearStartMonth > 12)
        return QStringLiteral("The team's leave policy could not be read: \"yearStartMonth\" is %1, not a month.")
            .arg(*stored->yearStartMonth);
    return std::nullopt;
}

// Rules equal to the defaults are stored as no policy, which effective() reads back as the same
// defaults. Otherwise the extra data of the earlier policy is carried into the new one, so an edit
// does not lose it.
std::optional<LeavePolicy> stored(const LeaveRules &rules, const std::optional<LeavePolicy> &before)
{
    if (rules == LeaveRules{})
        return std::nullopt;
    LeavePolicy policy{rules.yearStartMonth, rules.allowance, rules.proRataPartTime, {}};
    if (before)
        policy.extra = before->extra;
    return policy;
}

// The change is applied to the effective rules, so editing one field of an incomplete policy
// writes a complete one, with defaults for the rest.
void updatePolicy(OrgConfigStore &configs, const QString &org, const std::function<void(LeaveRules &)> &change)
{
    configs.updateSlice<LeaveSettings>(org, [&change](LeaveSettings &settings) {
        LeaveRules rules = effective(settings.leave);
        change(rules);
        settings.leave = stored(rules, settings.leave);
    });
}

// Keeps "not set" apart from the default week, a difference that workingCalendar() and
// personRegion() pass on. Use orgWeek() where some week is needed regardless.
std::optional<WorkWeek> storedOrgWeek(const OrgConfigStore &configs, const QString &org)
{
    return configs.config(org).get<WorkWeekSettings>().workWeek;
}

WorkWeek orgWeek(const OrgConfigStore &configs, const QString &org)
{
    return storedOrgWeek(configs, org).value_or(WorkWeek::defaultWeek());
}

WorkingCalendar workingCalendar(const BankHolidayStore &holidays, const PersonDates &dates,
                                const std::optional<WorkWeek> &orgWeek, const LeaveYear &year, const QTimeZone &zone)
{
    const auto [first, last] = year.calendarYears(zone);
    return peopledates::personCalendar(holidays, dates, orgWeek, first, last);
}

// The order matters: both shares must be known before the allowance is rounded. orgWeek is the
// resolved week, used here only to count its days; the calendar decides which days of an absence
// count.
LeaveSummary compute(const PersonDates &dates, bool proRataPartTime, const WorkWeek &orgWeek,
                     const WorkingCalendar &calendar, const LeaveYear &year, const QDateTime &now,
                     double policyAllowance, const QTimeZone &zone)
{
    LeaveSummary s;
    // 1. Base and part-time share: an own allowance is never scaled by the pattern.
    if (dates.allowance) {
        // An own allowance skips the part-time share but is still reduced by the employed share
        // below.
        s.base = *dates.allowance;
    } else {
        s.base = policyAllowance;
        const std::optional<WorkWeek> own = peopledates::workWeek(dates);
        // Only the number of days counts: three days against a week of five gives 0.6, while five
        // different days leave the share unset. The empty check avoids dividing by zero.
        if (proRataPartTime && own && !orgWeek.days.isEmpty() && own->days.size() != orgWeek.days.size())
            s.partTime = double(own->days.size()) / double(orgWeek.days.size());
    }
    // 2. Employed share: the end date is a whole employed day.
    const QDate yearStart = dayOf(year.start, zone);
    const QDate yearEnd = dayOf(year.end, zone);
    QDate from = yearStart;
    if (dates.startDate)
        from = std::max(from, dayOf(*dates.startDate, zone));
    QDate to = yearEnd;
    if (dates.endDate) {
        // The span is half-open, so the day after the end date closes it and the last day worked
        // is counted.
        const QDate after = dayOf(*dates.endDate, zone).addDays(1);
        if (after.isValid())
            to = std::min(to, after);
    }
    const qint64 yearDays = yearStart.isValid() && yearEnd.isValid() ? yearStart.daysTo(yearEnd) : 365;
    // Someone whose start lies beyond the year would give a negative count, which becomes 0.
    const qint64 employedDays = from.isValid() && to.isValid() ? std::max<qint64>(0, from.daysTo(to)) : 0;
    // The share stays unset for a full year, and that keeps the rounding below from applying.
    // Starting on 1 July 2025 in a January year gives 184 of 365 days, about 0.504.
    if (employedDays < yearDays && yearDays > 0)
        s.employed = double(employedDays) / double(yearDays);
    // 3. Carry-over, under the year of the leave year's start.
    s.carriedOver = carryOver(dates, year.carryOverKey(zone));
    // 4. Allowance: the pro-rated part goes up to a whole half day, the carry-over is added as it is.
    if (!s.partTime && !s.employed) {
        // With no share in play the base is not rounded, so an allowance of 25.3 stays 25.3.
        s.allowance = s.base + s.carriedOver;
    } else {
        const double raw = s.partTime.value_or(1) * s.base * s.employed.value_or(1);
        // Doubling, rounding up and halving gives the next half day: 25 × 184 / 365 is about 12.6,
        // doubled 25.2, up to 26, so 13. Rounding the carry-over too would alter days already
        // granted.
        s.allowance = std::ceil(raw * 2) / 2 + s.carriedOver;
    }
    // 5. Taken up to and including today, booked after it.
    const QDate today = dayOf(now, zone);
    const QDate tomorrowDay = today.addDays(1);
    const QDateTime tomorrow = tomorrowDay.isValid() ? startOf(tomorrowDay, zone) : now;
    // For a year already over, the cut is its end, so everything in it is taken and nothing is
    // booked.
    const QDateTime cut = std::min(tomorrow, year.end);
    const DaysOff taken = peopledates::daysOff(dates, year.start, cut, calendar, zone);
    DaysOff booked;
    // For a year not yet begun, counting starts at the year's start rather than tomorrow, so days
    // off before it are left out.
    if (tomorrow < year.end)
        booked = peopledates::daysOff(dates, std::max(year.start, tomorrow), year.end, calendar, zone);
    s.taken = taken.value(Absence::Kind::Holiday);
    s.booked = booked.value(Absence::Kind::Holiday);
    s.sickDays = taken.value(Absence::Kind::Sick) + booked.value(Absence::Kind::Sick);
    // 6. Each sick absence overlapping the year is a spell, also when it crosses into the next.
    for (const Absence &absence : dates.absences) {
        if (absence.kind != Absence::Kind::Sick)
            continue;
        const auto [begins, ends] = peopledates::interval(absence, zone);
        // Strict comparisons, because an absence that merely touches a boundary of the year does
        // not overlap it.
        if (begins < year.end && ends > year.start)
            ++s.sickSpells;
    }
    return s;
}

// Shows at most two decimals without trailing zeros: 12.50 becomes "12.5" and 20.00 becomes "20".
// Trimming stops at the decimal point, so the zero of 20 itself survives.
QString formatLeaveDays(double days, const QLocale &locale)
{
    QString text = locale.toString(days, 'f', 2);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // "-0" after rounding a tiny negative reads as 0.
    if (text == locale.negativeSign() + locale.zeroDigit())
        text = locale.zeroDigit();
    return text;
}

// Spells out the sum made by compute(), for example "25 days a year × 0.6 part time, rounded up to
// a half day, +2 carried over = 17". The shares are rounded for display, so the total comes from
// the summary and is not recalculated from them.
QString explanation(const LeaveSummary &s, const QLocale &locale)
{
    QStringList terms{formatLeaveDays(s.base, locale) + QStringLiteral(" days a year")};
    if (s.partTime)
        terms.append(QStringLiteral("\u00D7 ") + formatLeaveDays(*s.partTime, locale) + QStringLiteral(" part time"));
    if (s.employed)
        terms.append(QStringLiteral("\u00D7 ") + QString::number(qint64(std::round(*s.employed * 100)))
                     + QStringLiteral("% of the year employed"));
    QString text = terms.join(u' ');
    if (s.partTime || s.employed)
        text += QStringLiteral(", rounded up to a half day");
    // A negative carry-over brings its own minus sign, so only a positive one is given a sign
    // here.
    if (s.carriedOver != 0)
        text += QStringLiteral(", ") + (s.carriedOver > 0 ? QStringLiteral("+") : QString())
            + formatLeaveDays(s.carriedOver, locale) + QStringLiteral(" carried over");
    return text + QStringLiteral(" = ") + formatLeaveDays(s.allowance, locale);
}

QString usedText(const LeaveSummary &s, const QLocale &locale)
{
    return formatLeaveDays(s.taken, locale) + QStringLiteral(" taken, ") + formatLeaveDays(s.booked, locale)
        + QStringLiteral(" booked, ") + formatLeaveDays(s.left(), locale) + QStringLiteral(" left");
}

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

// Compares the names as displayed, by the locale's rules and ignoring case. The stable sort keeps
// people with equal names in the order given.
QList<Person> sortedByName(QList<Person> people, const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(people.begin(), people.end(), [&collator](const Person &a, const Person &b) {
        return collator.compare(displayName(a), displayName(b)) < 0;
    });
    return people;
}

// The bounds differ on purpose: a start exactly at the year's end is outside, since that end is
// exclusive, while an end date exactly at the year's start still counts as a day employed.
bool employedDuring(const PersonDates &dates, const LeaveYear &year)
{
    if (dates.startDate && *dates.startDate >= year.end)
        return false;
    if (dates.endDate && *dates.endDate < year.start)
        return false;
    return true;
}

// Policy and week are read once, so all rows rest on the same rules. The calendar gets the stored
// week, which may be none, while compute() gets the week with the default filled in.
QList<ReportRow> reportRows(const QList<Person> &people, const QString &org, const PeopleDatesStore &store,
                            const OrgConfigStore &configs, const BankHolidayStore &holidays, const LeaveYear &year,
                            const QDateTime &now, const QTimeZone &zone)
{
    const LeaveRules rules = effective(configs, org);
    const std::optional<WorkWeek> stored = storedOrgWeek(configs, org);
    const WorkWeek week = stored.value_or(WorkWeek::defaultWeek());
    QList<ReportRow> rows;
    rows.reserve(people.size());
    for (const Person &person : people) {
        PersonDates dates = store.personDates(org, person.login);
        if (!employedDuring(dates, year))
            continue;
        const WorkingCalendar calendar = workingCalendar(holidays, dates, stored, year, zone);
        LeaveSummary summary = compute(dates, rules.proRataPartTime, week, calendar, year, now, rules.allowance, zone);
        rows.append(ReportRow{person, std::move(dates), summary});
    }
    return rows;
}

ReportTotals totals(const QList<ReportRow> &rows)
{
    ReportTotals t;
    t.people = int(rows.size());
    for (const ReportRow &row : rows) {
        t.allowance += row.summary.allowance;
        t.taken += row.summary.taken;
        t.booked += row.summary.booked;
        t.sickDays += row.summary.sickDays;
    }
    // Overdrawn people lower the total: one with 5 days left and one 3 over give 2.
    t.left = t.allowance - t.taken - t.booked;
    return t;
}

// The distinct regions in order of first appearance; people without a region add nothing.
QList<BankHolidayRegion> holidayRegions(const QList<Person> &people, const QString &org, const PeopleDatesStore &store,
                                        const OrgConfigStore &configs)
{
    const std::optional<WorkWeek> week = storedOrgWeek(configs, org);
    QList<BankHolidayRegion> regions;
    for (const Person &person : people)
        if (const std::optional<BankHolidayRegion> region = personRegion(store.personDates(org, person.login), week))
            if (!regions.contains(*region))
                regions.append(*region);
    return regions;
}

// An end date takes precedence over a start date, so at most one note is given.
std::optional<QString> employmentNote(const PersonDates &dates, const QDateTime &now, const QTimeZone &zone,
                                      const QLocale &locale)
{
    if (dates.endDate)
        return QStringLiteral("leaves ") + threeFieldDate(dayOf(*dates.endDate, zone), locale);
    if (dates.startDate) {
        const QDate yearAgo = dayOf(now, zone).addYears(-1);
        // Goes back one calendar year at the same time of day in the zone: on 10 March 2025, a
        // start on 1 June 2024 is noted and one on 1 February 2024 is not.
        const QDateTime since = yearAgo.isValid() ? QDateTime(yearAgo, now.toTimeZone(zone).time(), zone) : now;
        if (*dates.startDate > since)
            return QStringLiteral("started ") + threeFieldDate(dayOf(*dates.startDate, zone), locale);
    }
    return std::nullopt;
}

// An own allowance is tested separately because it changes the base without setting either share.
bool hasAllowanceNote(const ReportRow &row)
{
    return row.summary.partTime || row.summary.employed || row.summary.carriedOver != 0 || row.dates.allowance;
}

AllowanceBarParts allowanceBar(const LeaveSummary &s, const QLocale &locale)
{
    AllowanceBarParts parts;
    // The bar's full length grows when more is used than allowed: 20 taken and 10 booked of 25
    // gives 30, so the shares are 2/3 and 1/3 and still fit. The 0.01 keeps the divisor above zero
    // when there is no allowance and nothing used.
    parts.full = std::max({s.allowance, s.taken + s.booked, 0.01});
    parts.takenShare = std::max(0.0, s.taken) / parts.full;
    parts.bookedShare = std::max(0.0, s.booked) / parts.full;
    parts.overdrawn = s.left() < 0;
    parts.help = formatLeaveDays(s.taken, locale) + QStringLiteral(" taken, ") + formatLeaveDays(s.booked, locale)
        + QStringLiteral(" booked, ") + formatLeaveDays(s.left(), locale) + QStringLiteral(" left of ")
        + formatLeaveDays(s.allowance, locale);
    return parts;
}

// Gives the months in leave-year order, April to March for an April start. Each month ends at the
// instant the next begins, so adjoining spans neither overlap nor leave a gap.
QList<MonthDaysOff> monthlyDaysOff(const PersonDates &dates, const WorkingCalendar &calendar, const LeaveYear &year,
                                   const QTimeZone &zone)
{
    QList<MonthDaysOff> months;
    const QDate first = dayOf(year.start, zone);
    for (int i = 0; i < 12; ++i) {
        const QDate m = first.addMonths(i);
        if (!m.isValid())
            continue;
        const QDate n = m.addMonths(1);
        const QDateTime from = startOf(m, zone);
        const QDateTime to = n.isValid() ? startOf(n, zone) : from;
        const DaysOff off = peopledates::daysOff(dates, from, to, calendar, zone);
        months.append(MonthDaysOff{from, off.value(Absence::Kind::Holiday), off.value(Absence::Kind::Sick)});
    }
    return months;
}

double monthScale(const QList<MonthDaysOff> &months)
{
    // Starting at 1 keeps the scale above zero for a year without days off, and a busiest month of
    // half a day still measures 0.5 against 1.
    double scale = 1;
    for (const MonthDaysOff &m : months)
        scale = std::max(scale, m.holiday + m.sick);
    return scale;
}

QString monthHelp(const MonthDaysOff &month, const QTimeZone &zone, const QLocale &locale)
{
    return locale.toString(dayOf(month.month, zone), QStringLiteral("MMMM yyyy")) + QStringLiteral(": ")
        + peopledates::daysText(month.holiday, locale) + QStringLiteral(" holiday, ")
        + peopledates::daysText(month.sick, locale) + QStringLiteral(" sick");
}

// Uses the same overlap test as the sick spells in compute(), newest start first. Absences are
// returned whole, even where they reach outside the year; absenceDays() does the clipping.
QList<Absence> absencesInYear(const PersonDates &dates, const LeaveYear &year, const QTimeZone &zone)
{
    QList<Absence> listed;
    for (const Absence &absence : dates.absences) {
        const auto [begins, ends] = peopledates::interval(absence, zone);
        if (begins < year.end && ends > year.start)
            listed.append(absence);
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Absence &a, const Absence &b) { return a.start > b.start; });
    return listed;
}

// Counts one absence by itself, by putting it alone into an otherwise empty PersonDates. The
// absence should overlap the year, as those from absencesInYear() do; otherwise the clipped start
// would fall after the clipped end.
double absenceDays(const Absence &absence, const WorkingCalendar &calendar, const LeaveYear &year,
                   const QTimeZone &zone)
{
    const auto [begins, ends] = peopledates::interval(absence, zone);
    PersonDates only;
    only.absences = {absence};
    return peopledates::total(
        peopledates::daysOff(only, std::max(year.start, begins), std::min(year.end, ends), calendar, zone));
}

// The given year comes first, followed by the three before it, newest to oldest.
QList<LeaveYear> historyYears(const LeaveYear &year, const QTimeZone &zone)
{
    return {year, year.shifted(-1, zone), year.shifted(-2, zone), year.shifted(-3, zone)};
}

std::optional<BankHolidayRegion> personRegion(const PersonDates &dates, const std::optional<WorkWeek> &orgWeek)
{
    return peopledates::effectiveRegion(dates, orgWeek);
}

double carryOver(const PersonDates &dates, const QString &key)
{
    return dates.carryOver ? dates.carryOver->value(key, 0) : 0;
}

// Zero removes the entry, and a map left empty becomes none, so "no carry-over" has one stored
// form. carryOver() reads a missing map or key as 0.
void setCarryOver(PersonDates &dates, const QString &key, double days)
{
    QMap<QString, double> map = dates.carryOver.value_or(QMap<QString, double>{});
    if (days != 0)
        map.insert(key, days);
    else
        map.remove(key);
    dates.carryOver = map.isEmpty() ? std::nullopt : std::optional(map);
}

void removeAbsence(PersonDates &dates, const QUuid &id)
{
    dates.absences.removeIf([&id](const Absence &absence) { return absence.id == id; });
}

// Approval is recorded by clearing the approval value, not by setting one. Only the first absence
// with the id is changed, and an unknown id changes nothing.
void approveAbsence(PersonDates &dates, const QUuid &id)
{
    for (Absence &absence : dates.absences)
        if (absence.id == id) {
            absence.approval.reset();
            return;
        }
}

} // namespace leave
