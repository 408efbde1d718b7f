// Leave years on any start month, a person's allowance with its pro-rating and carry-over, the
// days taken and booked either side of today, sickness, and the texts every leave view shows.
#include "leave/LeaveModel.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The zone has summer time, so a leave year from 1 April starts at a midnight in summer time while
// one from 1 January does not. Expected and computed instants must be built in this same zone, or
// the comparisons would be an hour out for part of the year.
const QTimeZone london("Europe/London");
const QLocale british(QLocale::English, QLocale::UnitedKingdom);

QDateTime at(int y, int m, int d, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute), london);
}

// Midnight at the start of the date. An absence's last day is also given this way and still counts
// in full: 11 to 12 June is two days.
QDateTime day(int y, int m, int d)
{
    return at(y, m, d);
}

// Each call gets a fresh id, so tests can tell absences apart by id alone. The approval is left
// unset, which is also the state that approving an absence leads to; a test that needs a request
// sets it afterwards.
Absence absence(Absence::Kind kind, QDateTime first, QDateTime last, std::optional<Absence::HalfDay> half = {})
{
    Absence a;
    a.id = QUuid::createUuid();
    a.kind = kind;
    a.start = std::move(first);
    a.end = std::move(last);
    a.half = half;
    return a;
}

WorkWeek weekOf(QSet<int> days)
{
    WorkWeek week;
    week.days = std::move(days);
    return week;
}

// Holidays map an ISO date such as "2025-12-25" to a name. The default has none, so the expected
// day counts depend on the work week alone unless a test passes holidays itself.
WorkingCalendar calendarOf(WorkWeek week = WorkWeek::defaultWeek(), QMap<QString, QString> holidays = {})
{
    return WorkingCalendar{std::move(week), std::move(holidays), std::nullopt};
}

// Two work weeks go in: the one inside the calendar decides which dates count as days off, and
// orgWeek is what a person's own pattern is measured against for the part-time share. With the
// defaults, a person without dates of their own gets 25 days.
LeaveSummary summaryOf(const PersonDates &dates, const LeaveYear &year, const QDateTime &now,
                       const WorkingCalendar &calendar = calendarOf(), bool proRata = true,
                       const WorkWeek &orgWeek = WorkWeek::defaultWeek(), double allowance = 25)
{
    return leave::compute(dates, proRata, orgWeek, calendar, year, now, allowance, london);
}

TEST(LeaveYear, HoldsTheInstantForAnyStartMonth)
{
    struct Case
    {
        QDateTime instant;
        int startMonth;
        QDateTime start;
        QDateTime end;
    };
    // A year includes its start and excludes its end. With start month 4, 23:59 on 31 March 2026
    // still falls in the year from 1 April 2025, and midnight one minute later opens the next.
    const Case cases[] = {
        {day(2026, 3, 15), 4, day(2025, 4, 1), day(2026, 4, 1)},
        {at(2026, 4, 1), 4, day(2026, 4, 1), day(2027, 4, 1)},
        {at(2026, 3, 31, 23, 59), 4, day(2025, 4, 1), day(2026, 4, 1)},
        {day(2026, 1, 1), 1, day(2026, 1, 1), day(2027, 1, 1)},
        {at(2026, 12, 31, 23, 59), 1, day(2026, 1, 1), day(2027, 1, 1)},
        {day(2026, 9, 30), 10, day(2025, 10, 1), day(2026, 10, 1)},
    };
    for (const Case &c : cases) {
        const LeaveYear year = LeaveYear::containing(c.instant, c.startMonth, london);
        // QDateTime compares instants, so this also fails when the date is right but the midnight
        // was taken in another zone.
        EXPECT_EQ(year.start, c.start) << c.instant.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(year.end, c.end) << c.instant.toString(Qt::ISODate).toStdString();
    }
    // The end itself belongs to the next leave year.
    const LeaveYear year = LeaveYear::containing(day(2026, 3, 15), 4, london);
    EXPECT_EQ(LeaveYear::containing(year.end, 4, london).start, year.end);
}

TEST(LeaveYear, LabelsRangesAndCalendarYears)
{
    struct Case
    {
        QDateTime instant;
        int startMonth;
        // A year within one calendar year shows that year alone. Otherwise the second part is the
        // last two digits of the closing year, zero-padded: 2099 to 2100 gives "2099/00".
        QString label;
        // The text ends on the last day inside the year, one day before the exclusive end.
        QString range;
        // The calendar years of the first and last day inside the year, equal when the leave year
        // starts in January.
        std::pair<int, int> years;
        // The leap day counts where it falls, not by the year in the label: "2023/24" has 366 days
        // because it contains 29 February 2024.
        qint64 days;
    };
    const Case cases[] = {
        {day(2026, 6, 1), 1, "2026", "1 Jan 2026 - 31 Dec 2026", {2026, 2026}, 365},
        {day(2025, 6, 1), 4, "2025/26", "1 Apr 2025 - 31 Mar 2026", {2025, 2026}, 365},
        {day(2099, 6, 1), 4, "2099/00", "1 Apr 2099 - 31 Mar 2100", {2099, 2100}, 365},
        {day(2023, 6, 1), 4, "2023/24", "1 Apr 2023 - 31 Mar 2024", {2023, 2024}, 366},
        {day(2024, 2, 1), 1, "2024", "1 Jan 2024 - 31 Dec 2024", {2024, 2024}, 366},
    };
    for (const Case &c : cases) {
        const LeaveYear year = LeaveYear::containing(c.instant, c.startMonth, london);
        EXPECT_EQ(year.label(london), c.label);
        EXPECT_EQ(year.rangeText(london, british), c.range);
        EXPECT_EQ(year.calendarYears(london), c.years) << c.label.toStdString();
        // daysTo counts dates, not spans of 24 hours, so the two clock changes inside a year do
        // not disturb the total.
        EXPECT_EQ(year.start.daysTo(year.end), c.days) << c.label.toStdString();
    }
}

// The range's dates are in the locale's order of day, month and year.
TEST(LeaveYear, RangesFollowTheLocale)
{
    const LeaveYear april25 = LeaveYear::containing(day(2025, 6, 1), 4, london);
    EXPECT_EQ(april25.rangeText(london, QLocale(QLocale::English, QLocale::UnitedStates)), "Apr 1, 2025 - Mar 31, 2026");
    const QLocale german(QLocale::German, QLocale::Germany);
    // The short month names are asked of QLocale because its locale data differs between Qt
    // versions. Only the order and the punctuation around the names are fixed here.
    EXPECT_EQ(april25.rangeText(london, german), QStringLiteral("1. ") + german.monthName(4, QLocale::ShortFormat)
                                                     + QStringLiteral(" 2025 - 31. ") + german.monthName(3, QLocale::ShortFormat)
                                                     + QStringLiteral(" 2026"));
}

TEST(LeaveYear, ShiftsKeepTheirOwnStartMonth)
{
    // The start month is passed once, here. The shifts below take no month, so they must work it
    // out from the year itself.
    const LeaveYear april26 = LeaveYear::containing(day(2026, 5, 1), 4, london);
    EXPECT_EQ(april26.shifted(0, london), april26);
    EXPECT_EQ(april26.shifted(-1, london).start, day(2025, 4, 1));
    EXPECT_EQ(april26.shifted(3, london).start, day(2029, 4, 1));
    // Newest first: the given year and the three before it.
    const QList<LeaveYear> history = leave::historyYears(april26, london);
    QStringList labels;
    for (const LeaveYear &year : history)
        labels.append(year.label(london));
    EXPECT_EQ(labels, QStringList({"2026/27", "2025/26", "2024/25", "2023/24"}));
}

TEST(LeavePolicy, AllThreeValuesFallBackTogether)
{
    // The three values are the start month, the days a year and whether part-time work scales
    // them. With no policy they are January, 25 and yes.
    EXPECT_EQ(leave::effective(std::nullopt), (LeaveRules{1, 25, true}));
    EXPECT_EQ(leave::effective(LeavePolicy{4, 20.5, false, {}}), (LeaveRules{4, 20.5, false}));
    // A file without "proRataPartTime" is no policy at all, and the settings say why.
    const LeavePolicy partial{4, 20, std::nullopt, {}};
    // The 4 and the 20 were given, yet they are dropped too. Keeping them would mix a policy's
    // figures with a default for the missing third.
    EXPECT_EQ(leave::effective(partial), (LeaveRules{1, 25, true}));
    const std::optional<QString> problem = leave::policyProblem(partial);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains("\"proRataPartTime\"")) << problem->toStdString();
    EXPECT_FALSE(leave::policyProblem(LeavePolicy{4, 20, true, {}}));
    // Complete but still a problem, as the start month must be a month from 1 to 12.
    EXPECT_TRUE(leave::policyProblem(LeavePolicy{13, 20, true, {}}));
}

TEST(LeavePolicy, TheDefaultsAreNeverStored)
{
    struct Case
    {
        LeaveRules rules;
        bool stored;
    };
    // Only the row equal to the defaults in all three values gives no policy. One differing value
    // is enough to store the full set, which has to be so because a partial policy would be
    // ignored when read.
    const Case cases[] = {
        {{1, 25, true}, false},
        {{4, 25, true}, true},
        {{1, 25.5, true}, true},
        {{1, 25, false}, true},
        {{1, 120, true}, true},
    };
    for (const Case &c : cases) {
        const std::optional<LeavePolicy> policy = leave::stored(c.rules, std::nullopt);
        EXPECT_EQ(policy.has_value(), c.stored);
        if (policy) {
            // A round trip: whatever is stored must read back as the same rules.
            EXPECT_EQ(leave::effective(policy), c.rules);
        }
    }
}

TEST(LeaveSummary, ProRatesByPatternAndDates)
{
    const LeaveYear calendar2026 = LeaveYear::containing(day(2026, 6, 1), 1, london);
    const QDateTime now = day(2026, 6, 1);
    PersonDates threeDays;
    peopledates::setWorkWeek(threeDays, weekOf({2, 3, 4}));
    PersonDates fiveDays;
    peopledates::setWorkWeek(fiveDays, weekOf({2, 3, 4, 5, 6}));
    PersonDates noDays;
    peopledates::setWorkWeek(noDays, weekOf({}));
    // A copy, so the three-day pattern is still there and would cut 20 to 12 if an own allowance
    // were scaled.
    PersonDates ownTwenty = threeDays;
    ownTwenty.allowance = 20;
    PersonDates startedJuly;
    startedJuly.startDate = day(2026, 7, 1);
    PersonDates leavesLastDay;
    // The end date is the last day employed, so leaving on 31 December covers the whole year and
    // gives no share.
    leavesLastDay.endDate = day(2026, 12, 31);
    PersonDates leftBefore;
    leftBefore.endDate = day(2025, 12, 31);
    // The carry-over is there to show that it is added after the employed share: 25 × 0 + 2 = 2.
    leftBefore.carryOver = QMap<QString, double>{{"2026", 2}};
    PersonDates startsAfter;
    startsAfter.startDate = day(2027, 1, 1);
    PersonDates startedBefore;
    startedBefore.startDate = day(2020, 1, 1);

    struct Case
    {
        const char *name;
        PersonDates dates;
        bool proRata;
        // No value means that the share does not apply and goes unmentioned. That differs from
        // 0.0, which a person with no working days gets and which brings the allowance to 0.
        std::optional<double> partTime;
        // 1 July to 31 December is 184 days. 25 × 184 / 365 is about 12.6, rounded up to the next
        // half day: 13.
        std::optional<double> employed;
        double allowance;
    };
    const Case cases[] = {
        {"three of five days", threeDays, true, 0.6, std::nullopt, 15},
        {"same number of days", fiveDays, true, std::nullopt, std::nullopt, 25},
        {"pro-rata off", threeDays, false, std::nullopt, std::nullopt, 25},
        {"no working days", noDays, true, 0.0, std::nullopt, 0},
        {"own allowance is not scaled", ownTwenty, true, std::nullopt, std::nullopt, 20},
        {"started 1 July", startedJuly, true, std::nullopt, 184.0 / 365.0, 13},
        {"leaves on the last day", leavesLastDay, true, std::nullopt, std::nullopt, 25},
        {"left before the year", leftBefore, true, std::nullopt, 0.0, 2},
        {"starts after the year", startsAfter, true, std::nullopt, 0.0, 0},
        {"started long before", startedBefore, true, std::nullopt, std::nullopt, 25},
    };
    for (const Case &c : cases) {
        const LeaveSummary s = summaryOf(c.dates, calendar2026, now, calendarOf(), c.proRata);
        EXPECT_EQ(s.partTime, c.partTime) << c.name;
        // Compared exactly, not with a tolerance. It holds because the table writes the share as
        // the same division of whole days; a rounded literal such as 0.504 would fail.
        EXPECT_EQ(s.employed, c.employed) << c.name;
        EXPECT_DOUBLE_EQ(s.allowance, c.allowance) << c.name;
    }
}

TEST(LeaveSummary, ALeapLeaveYearHas366DaysInTheShare)
{
    PersonDates started;
    started.startDate = day(2024, 7, 1);
    const LeaveSummary s = summaryOf(started, LeaveYear::containing(day(2024, 6, 1), 1, london), day(2024, 6, 1));
    // Stops the test here when there is no share, since the next line dereferences it.
    ASSERT_TRUE(s.employed);
    // The same 184 days as in an ordinary year, over a longer year. A fixed 365 would give a
    // slightly larger share.
    EXPECT_DOUBLE_EQ(*s.employed, 184.0 / 366.0);
}

TEST(LeaveSummary, CarryOverIsKeyedByTheYearOfTheStart)
{
    // Today is in March 2026, but the leave year began on 1 April 2025. So "2025" is the key that
    // counts, and an entry under "2026" waits for the year starting that April.
    const LeaveYear april25 = LeaveYear::containing(day(2026, 3, 10), 4, london);
    struct Case
    {
        // Amounts may be negative, for days overdrawn the year before: 25 - 2.5 = 22.5.
        QMap<QString, double> carryOver;
        double carried;
        double allowance;
        QString explanation;
    };
    const Case cases[] = {
        {{{"2025", 3}}, 3, 28, "25 days a year, +3 carried over = 28"},
        {{{"2026", 3}}, 0, 25, "25 days a year = 25"},
        {{{"2025", -2.5}}, -2.5, 22.5, "25 days a year, -2.5 carried over = 22.5"},
    };
    for (const Case &c : cases) {
        PersonDates dates;
        dates.carryOver = c.carryOver;
        const LeaveSummary s = summaryOf(dates, april25, day(2026, 3, 10));
        EXPECT_DOUBLE_EQ(s.carriedOver, c.carried);
        EXPECT_DOUBLE_EQ(s.allowance, c.allowance);
        EXPECT_EQ(leave::explanation(s, british), c.explanation);
    }
}

TEST(LeaveSummary, ExplanationNamesEveryShare)
{
    // Filled in by hand, so the text is tested apart from the computation. The figures still
    // agree: 25 × 0.6 × 0.5 = 7.5, and 3 carried over makes 10.5. The carry-over comes after the
    // rounding in the text because it is not rounded itself.
    LeaveSummary s;
    s.base = 25;
    s.partTime = 0.6;
    s.employed = 0.5;
    s.carriedOver = 3;
    s.allowance = 10.5;
    EXPECT_EQ(leave::explanation(s, british), QString::fromUtf8("25 days a year \u00D7 0.6 part time \u00D7 50% of the year "
                                                                "employed, rounded up to a half day, +3 carried over = 10.5"));
    // 25 × 0.6 is exactly 15, yet the text still mentions rounding: a share being present brings
    // the phrase, not a change in the figure.
    LeaveSummary partOnly;
    partOnly.base = 25;
    partOnly.partTime = 0.6;
    partOnly.allowance = 15;
    EXPECT_EQ(leave::explanation(partOnly, british),
              QString::fromUtf8("25 days a year \u00D7 0.6 part time, rounded up to a half day = 15"));
}

TEST(LeaveSummary, TakenAndBookedSplitAtToday)
{
    const LeaveYear year2026 = LeaveYear::containing(day(2026, 6, 1), 1, london);
    // Wednesday 10 June 2026 is "today".
    const QDateTime now = at(2026, 6, 10, 15, 0);
    PersonDates dates;
    dates.absences = {
        absence(Absence::Kind::Holiday, day(2026, 6, 10), day(2026, 6, 10)),                       // today: taken
        absence(Absence::Kind::Holiday, day(2026, 6, 11), day(2026, 6, 12)),                       // booked, 2
        absence(Absence::Kind::Holiday, day(2026, 6, 13), day(2026, 6, 14)),                       // a weekend: 0
        absence(Absence::Kind::Holiday, day(2026, 3, 2), day(2026, 3, 2), Absence::HalfDay::Morning), // 0.5 taken
        absence(Absence::Kind::Sick, day(2026, 2, 2), day(2026, 2, 2)),
        absence(Absence::Kind::Sick, day(2026, 2, 3), day(2026, 2, 3)),                            // a second spell
    };
    // A request that nobody has approved yet still uses up allowance. It is the third booked day
    // below, after 11 and 12 June.
    Absence requested = absence(Absence::Kind::Holiday, day(2026, 7, 1), day(2026, 7, 1));
    requested.approval = Absence::Approval::Requested;
    dates.absences.append(requested);
    const LeaveSummary s = summaryOf(dates, year2026, now);
    // 1 for today and 0.5 for the morning in March.
    EXPECT_DOUBLE_EQ(s.taken, 1.5);
    EXPECT_DOUBLE_EQ(s.booked, 3);
    EXPECT_DOUBLE_EQ(s.sickDays, 2);
    // Spells count the absences as entered. 2 and 3 February are adjacent days but were entered
    // separately, so they are not joined into one.
    EXPECT_EQ(s.sickSpells, 2);
    // 25 - 1.5 - 3 = 20.5; sick days take nothing from the allowance.
    EXPECT_EQ(leave::usedText(s, british), "1.5 taken, 3 booked, 20.5 left");

    // A year wholly past has everything taken; one wholly ahead everything booked.
    const LeaveSummary past = summaryOf(dates, year2026, day(2027, 2, 1));
    // 1 + 2 + 0 + 0.5 + 1 = 4.5, the same total as taken and booked together above. Moving today
    // only moves days from one figure to the other.
    EXPECT_DOUBLE_EQ(past.taken, 4.5);
    EXPECT_DOUBLE_EQ(past.booked, 0);
    const LeaveSummary ahead = summaryOf(dates, year2026, day(2025, 2, 1));
    EXPECT_DOUBLE_EQ(ahead.taken, 0);
    EXPECT_DOUBLE_EQ(ahead.booked, 4.5);
}

TEST(LeaveSummary, BankHolidaysAndDatesOutsideEmploymentAddNothing)
{
    const LeaveYear year2025 = LeaveYear::containing(day(2025, 6, 1), 1, london);
    // Christmas week 2025: Monday 22 to Friday 26 December, two bank holidays inside.
    const WorkingCalendar withHolidays = calendarOf(WorkWeek::defaultWeek(), {{"2025-12-25", "Christmas Day"},
                                                                              {"2025-12-26", "Boxing Day"}});
    PersonDates dates;
    dates.absences = {absence(Absence::Kind::Holiday, day(2025, 12, 22), day(2025, 12, 26))};
    // Five weekdays less the two bank holidays.
    EXPECT_DOUBLE_EQ(summaryOf(dates, year2025, day(2026, 1, 5), withHolidays).taken, 3);
    EXPECT_DOUBLE_EQ(summaryOf(dates, year2025, day(2026, 1, 5)).taken, 5);
    // Employment now starts inside the absence. Of 24, 25 and 26 December the last two are
    // holidays, which leaves one day.
    dates.startDate = day(2025, 12, 24);
    EXPECT_DOUBLE_EQ(summaryOf(dates, year2025, day(2026, 1, 5), withHolidays).taken, 1);
    // Must be cleared before the end date is set, or the two dates together would leave no
    // employed day at all and the count would be 0 instead of 1.
    dates.startDate.reset();
    dates.endDate = day(2025, 12, 22);
    EXPECT_DOUBLE_EQ(summaryOf(dates, year2025, day(2026, 1, 5), withHolidays).taken, 1);
}

TEST(LeaveSummary, SickSpellsAcrossAYearEndCountInBothYears)
{
    PersonDates dates;
    // Tuesday 30 December 2025 to Saturday 3 January 2026.
    dates.absences = {absence(Absence::Kind::Sick, day(2025, 12, 30), day(2026, 1, 3))};
    const LeaveYear y2025 = LeaveYear::containing(day(2025, 6, 1), 1, london);
    // Shifted from the first year so that the two meet without a gap or an overlap at midnight on
    // 1 January.
    const LeaveYear y2026 = y2025.shifted(1, london);
    const LeaveSummary first = summaryOf(dates, y2025, day(2026, 6, 1));
    const LeaveSummary second = summaryOf(dates, y2026, day(2026, 6, 1));
    EXPECT_EQ(first.sickSpells, 1);
    // One illness counts as a spell in each year it touches, so adding the spells of several years
    // can exceed the number of illnesses. Its days are divided between the years and do add up: 2
    // + 2.
    EXPECT_EQ(second.sickSpells, 1);
    EXPECT_DOUBLE_EQ(first.sickDays, 2);  // 30, 31 December
    // 1 January counts because this calendar has no holidays; 3 January is a Saturday and does
    // not.
    EXPECT_DOUBLE_EQ(second.sickDays, 2); // 1, 2 January
    // The person's page lists it in both years, each with its own days.
    EXPECT_EQ(leave::absencesInYear(dates, y2025, london).size(), 1);
    EXPECT_EQ(leave::absencesInYear(dates, y2026, london).size(), 1);
    EXPECT_DOUBLE_EQ(leave::absenceDays(dates.absences[0], calendarOf(), y2026, london), 2);
}

TEST(FormatLeaveDays, AtMostTwoFractionDigits)
{
    struct Case
    {
        double days;
        QString text;
    };
    // Trailing zeros are dropped, so 25 has no decimals, and longer fractions are rounded: 7.126
    // gives 7.13. The grouping comma in "1,250" comes from the British locale.
    const Case cases[] = {{0, "0"}, {25, "25"}, {12.5, "12.5"}, {12.25, "12.25"}, {7.126, "7.13"},
                          {1.0 / 3.0, "0.33"}, {-4, "-4"}, {1250, "1,250"}};
    for (const Case &c : cases)
        EXPECT_EQ(leave::formatLeaveDays(c.days, british), c.text) << c.days;
    EXPECT_EQ(leave::formatLeaveDays(12.5, QLocale(QLocale::German, QLocale::Germany)), "12,5");
}

TEST(LeaveReport, TotalsAndTheAllowanceBar)
{
    LeaveSummary a;
    a.allowance = 25;
    a.taken = 10;
    a.booked = 5;
    // Overdrawn on purpose: 8 + 6 = 14 days used of 10.
    LeaveSummary b;
    b.allowance = 10;
    b.taken = 8;
    b.booked = 6;
    b.sickDays = 2;
    const leave::AllowanceBarParts barA = leave::allowanceBar(a, british);
    EXPECT_DOUBLE_EQ(barA.takenShare, 0.4);
    EXPECT_DOUBLE_EQ(barA.bookedShare, 0.2);
    EXPECT_FALSE(barA.overdrawn);
    EXPECT_EQ(barA.help, "10 taken, 5 booked, 10 left of 25");
    const leave::AllowanceBarParts barB = leave::allowanceBar(b, british);
    // The bar's full length is the larger of the allowance and the days used. For 14 used of 10 it
    // is 14, so the two parts fill the bar exactly and never run past its end.
    EXPECT_DOUBLE_EQ(barB.full, 14);
    EXPECT_DOUBLE_EQ(barB.takenShare + barB.bookedShare, 1);
    EXPECT_TRUE(barB.overdrawn);
    // With nothing allowed and nothing used, a small positive length remains, so the shares are
    // not divided by zero.
    EXPECT_DOUBLE_EQ(leave::allowanceBar(LeaveSummary{}, british).full, 0.01);

    const leave::ReportTotals t = leave::totals({{Person{"a", {}, {}}, {}, a}, {Person{"b", {}, {}}, {}, b}});
    // Two people, allowance 25 + 10, taken 10 + 8, booked 5 + 6, days left 10 - 4, sick days 2. An
    // overdrawn person lowers the total left rather than counting as 0.
    EXPECT_EQ(t, (leave::ReportTotals{2, 35, 18, 11, 6, 2}));
    EXPECT_EQ(leave::totals({}), leave::ReportTotals{});
}

TEST(LeaveReport, WhoIsInTheYearAndTheirNotes)
{
    const LeaveYear y2026 = LeaveYear::containing(day(2026, 6, 1), 1, london);
    const QDateTime now = day(2026, 6, 15);
    struct Case
    {
        const char *name;
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
        bool employed;
        std::optional<QString> note;
    };
    // The two edges differ. Starting on the year's end is outside, because the end belongs to the
    // next year; ending on the year's start is inside, because the end date is still a day of
    // employment.
    const Case cases[] = {
        {"starts on the year's end", day(2027, 1, 1), std::nullopt, false, "started 1 Jan 2027"},
        {"ends on the year's start", std::nullopt, day(2026, 1, 1), true, "leaves 1 Jan 2026"},
        {"ended before the year", std::nullopt, day(2025, 12, 31), false, "leaves 31 Dec 2025"},
        {"started eleven months ago", day(2025, 7, 15), std::nullopt, true, "started 15 Jul 2025"},
        {"started thirteen months ago", day(2025, 5, 15), std::nullopt, true, std::nullopt},
        {"no dates", std::nullopt, std::nullopt, true, std::nullopt},
    };
    for (const Case &c : cases) {
        PersonDates dates;
        dates.startDate = c.start;
        dates.endDate = c.end;
        EXPECT_EQ(leave::employedDuring(dates, y2026), c.employed) << c.name;
        // The note depends on today, not on the year shown. A start is mentioned while recent or
        // still to come: seen from 15 June 2026, July 2025 is and May 2025 is not. An end date is
        // mentioned even when it has passed.
        EXPECT_EQ(leave::employmentNote(dates, now, london, british), c.note) << c.name;
    }
}

TEST(PersonLeavePage, MonthsListAndHistory)
{
    const LeaveYear april25 = LeaveYear::containing(day(2025, 6, 1), 4, london);
    PersonDates dates;
    Absence later = absence(Absence::Kind::Holiday, day(2025, 8, 4), day(2025, 8, 6));
    Absence half = absence(Absence::Kind::Holiday, day(2025, 8, 1), day(2025, 8, 1), Absence::HalfDay::Afternoon);
    Absence sick = absence(Absence::Kind::Sick, day(2026, 3, 2), day(2026, 3, 2));
    Absence weekend = absence(Absence::Kind::Holiday, day(2025, 9, 6), day(2025, 9, 7));
    Absence outside = absence(Absence::Kind::Holiday, day(2024, 8, 1), day(2024, 8, 2));
    // Not in date order, so the order checked below has to come from the function. The last one
    // lies in the leave year before.
    dates.absences = {half, later, sick, weekend, outside};
    const QList<leave::MonthDaysOff> months = leave::monthlyDaysOff(dates, calendarOf(), april25, london);
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first().month, day(2025, 4, 1));
    EXPECT_EQ(months.last().month, day(2026, 3, 1));
    // Months run from the start of the leave year, so index 4 is August when April is 0. Monday 4
    // to Wednesday 6 August gives 3 days and the half day on Friday 1 August adds 0.5.
    EXPECT_DOUBLE_EQ(months[4].holiday, 3.5); // August
    EXPECT_DOUBLE_EQ(leave::monthScale(months), 3.5);
    EXPECT_EQ(leave::monthHelp(months.last(), london, british), "March 2026: 0 days holiday, 1 day sick");
    // An empty or unused year needs a scale above zero, as bar heights are divided by it.
    EXPECT_DOUBLE_EQ(leave::monthScale({}), 1);

    const QList<Absence> listed = leave::absencesInYear(dates, april25, london);
    // The weekend is listed although it costs no days; only the absence outside the year is left
    // out. The order is newest first by start.
    ASSERT_EQ(listed.size(), 4);
    EXPECT_EQ(listed[0].id, sick.id);
    EXPECT_EQ(listed[1].id, weekend.id);
    EXPECT_EQ(listed[2].id, later.id);
    EXPECT_EQ(listed[3].id, half.id);
    EXPECT_DOUBLE_EQ(leave::absenceDays(half, calendarOf(), april25, london), 0.5);
    EXPECT_DOUBLE_EQ(leave::absenceDays(weekend, calendarOf(), april25, london), 0);

    PersonDates started;
    started.startDate = day(2024, 4, 1);
    // Two years back is 1 April 2023 to 1 April 2024. Starting on that exclusive end is too late
    // for it, but is the first day of the following year.
    EXPECT_FALSE(leave::employedDuring(started, april25.shifted(-1, london).shifted(-1, london)));
    EXPECT_TRUE(leave::employedDuring(started, april25.shifted(-1, london)));
}

TEST(PersonDatesWrites, CarryOverKeysAndAbsences)
{
    PersonDates dates;
    dates.carryOver = QMap<QString, double>{{"2024", 1}};
    leave::setCarryOver(dates, "2025", 2.5);
    EXPECT_EQ(dates.carryOver, (QMap<QString, double>{{"2024", 1}, {"2025", 2.5}}));
    // Setting 0 removes the key instead of storing a zero. Once the last key has gone, the whole
    // map is reset to no value, so an unused carry-over leaves nothing behind.
    leave::setCarryOver(dates, "2025", 0);
    leave::setCarryOver(dates, "2024", 0);
    EXPECT_FALSE(dates.carryOver);

    // Two absences under one id: approving touches the first, removing takes both.
    Absence a = absence(Absence::Kind::Holiday, day(2026, 1, 5), day(2026, 1, 5));
    a.approval = Absence::Approval::Requested;
    // Copied with its id and its request, and later placed after an unrelated absence so that the
    // two matches are not neighbours.
    Absence b = a;
    Absence other = absence(Absence::Kind::Sick, day(2026, 1, 6), day(2026, 1, 6));
    dates.absences = {a, other, b};
    leave::approveAbsence(dates, a.id);
    // Approved is the absence of any approval value, so approving clears the field.
    EXPECT_FALSE(dates.absences[0].approval);
    EXPECT_TRUE(dates.absences[2].approval);
    leave::removeAbsence(dates, a.id);
    ASSERT_EQ(dates.absences.size(), 1);
    EXPECT_EQ(dates.absences[0].id, other.id);
}

} // namespace
