// The team calendar's values: who is off on which working day, the bars of a week and their lanes,
// heat and help of a day, each scale's period, navigation, the pick of days and what adding time
// off starts from; bank holidays of real regions from the simulated public-holidays service.
#include "timeoff/TeamCalendar.h"

#include "SimTest.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Async.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The values built by day() are midnights in this zone, and the same zone is passed to the
// functions under test. Expected and returned times are compared as instants, so changing one zone
// without the other would shift the results.
const QTimeZone london("Europe/London");
const QLocale british(QLocale::English, QLocale::UnitedKingdom);
const QString acme = QStringLiteral("acme");

// Gives the start of the day in London. The tests compare whole QDateTime values, so a result that
// falls on the right date but at another hour still fails.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), london);
}

// Builds an absence with a fresh random id, so two calls with equal arguments still give two
// distinct absences. The last day is inclusive: passing 9 March as both first and last means one
// day off, not none.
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

// A null name leaves the display name unset, while an empty string sets it to empty. Those are two
// different inputs: DayHelp passes "" for bo and expects the login to be shown in its place.
Person person(const char *login, const char *name = nullptr)
{
    return Person{QString::fromLatin1(login), name ? std::optional(QString::fromUtf8(name)) : std::nullopt, {}};
}

// Gives each test its own store on its own database. The members are initialised from one another
// in declaration order, preferences, database, then store, so they must not be reordered.
class TeamCalendarTest : public testing::Test
{
protected:
    // Saves under acme, the organisation the tests also pass to buildEntries and buildSpans; an
    // absence stored under another one would not be what they ask for.
    void add(const QString &login, const Absence &a) { m_store.saveAbsence(acme, login, a); }

    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    PeopleDatesStore m_store{m_database};
};

TEST(CalendarRanges, EachScaleShowsItsPeriod)
{
    // The end of a range is exclusive, whereas years holds the first and last year that are really
    // shown. The Year row ends at 1 January 2027 and still expects {2026, 2026}.
    struct Case
    {
        CalendarScale scale;
        QDateTime anchor;
        QDateTime from;
        QDateTime to;
        std::pair<int, int> years;
        QString title;
    };
    // A month is padded to whole weeks from Monday. 1 January 2026 is a Thursday, so the grid
    // starts on 29 December; the 31st is a Saturday, so it runs to Sunday 1 February and ends at
    // the 2nd. February 2027 starts on a Monday and has 28 days, so it needs no padding.
    const Case cases[] = {
        {CalendarScale::Month, day(2026, 1, 15), day(2025, 12, 29), day(2026, 2, 2), {2025, 2026}, "January 2026"},
        {CalendarScale::Month, day(2027, 2, 10), day(2027, 2, 1), day(2027, 3, 1), {2027, 2027}, "February 2027"},
        {CalendarScale::Month, day(2026, 3, 1), day(2026, 2, 23), day(2026, 4, 6), {2026, 2026}, "March 2026"},
        {CalendarScale::Year, day(2026, 7, 4), day(2026, 1, 1), day(2027, 1, 1), {2026, 2026}, "2026"},
        {CalendarScale::Week, day(2026, 1, 1), day(2025, 12, 29), day(2026, 1, 5), {2025, 2026}, "29 Dec - 4 Jan 2026"},
    };
    for (const Case &c : cases) {
        const auto [from, to] = teamcalendar::visibleRange(c.scale, c.anchor, london);
        EXPECT_EQ(from, c.from) << c.title.toStdString();
        // The March 2026 row spans the change to summer time on 29 March. Its end is midnight on 6
        // April by the calendar; adding 42 times 24 hours to 23 February would land at 01:00 and
        // fail here.
        EXPECT_EQ(to, c.to) << c.title.toStdString();
        // The computed range is fed on, not the expected one, so this also checks that the two
        // functions agree on what the end means.
        EXPECT_EQ(teamcalendar::visibleYears(from, to, london), c.years) << c.title.toStdString();
        // The week's title carries one year, that of its last day: the week from 29 December 2025
        // is titled with 2026 only.
        EXPECT_EQ(teamcalendar::rangeTitle(c.scale, c.anchor, london, british), c.title);
    }
    // A week's title puts day and month in the locale's order.
    EXPECT_EQ(teamcalendar::rangeTitle(CalendarScale::Week, day(2026, 1, 1), london,
                                       QLocale(QLocale::English, QLocale::UnitedStates)),
              "Dec 29 - Jan 4, 2026");
    // A February of 28 days from a Monday has four rows; a 31-day month from a Sunday six.
    EXPECT_EQ(teamcalendar::monthGrid(day(2027, 2, 1), london).weeks, 4);
    EXPECT_EQ(teamcalendar::monthGrid(day(2026, 3, 1), london).weeks, 6);
}

TEST(CalendarRanges, StepsKeepTheAnchorInsideThePeriod)
{
    struct Case
    {
        CalendarScale scale;
        QDateTime from;
        int steps;
        QDateTime to;
    };
    // A month or year step keeps the day of the month where it exists and otherwise takes the
    // month's last day: 31 January gives 28 February, two months back gives 30 November, and 29
    // February 2024 gives 28 February 2025. A week step is seven days.
    const Case cases[] = {
        {CalendarScale::Month, day(2026, 1, 31), 1, day(2026, 2, 28)},
        {CalendarScale::Month, day(2026, 1, 31), -2, day(2025, 11, 30)},
        {CalendarScale::Year, day(2024, 2, 29), 1, day(2025, 2, 28)},
        {CalendarScale::Week, day(2026, 1, 31), 1, day(2026, 2, 7)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(teamcalendar::step(c.scale, c.from, c.steps, london), c.to);
    // Shows why the day is cut back. Had 31 January plus a month run over to 3 March, the view
    // would skip February. With 28 February as the anchor, the grid runs from 26 January up to 2
    // March.
    const auto [from, to] = teamcalendar::visibleRange(
        CalendarScale::Month, teamcalendar::step(CalendarScale::Month, day(2026, 1, 31), 1, london), london);
    EXPECT_EQ(from, day(2026, 1, 26));
    EXPECT_EQ(to, day(2026, 3, 2));
}

TEST(CalendarScales, StoredByName)
{
    EXPECT_EQ(teamcalendar::readScale("Year"), CalendarScale::Year);
    EXPECT_EQ(teamcalendar::readScale("Week"), CalendarScale::Week);
    // Names match by exact case, and an unknown one gives no value instead of a default scale, so
    // the caller has to choose what to show then.
    EXPECT_FALSE(teamcalendar::readScale("month"));
    EXPECT_EQ(teamcalendar::scaleName(CalendarScale::Month), "Month");
}

TEST(CalendarLayout, RowHeightsAndSlots)
{
    // The numbers fit 26 above the first chip, 27 for each chip or lane and 8 below, with a floor
    // of 104. For 2 and 3 that is 26 + 5 * 27 + 8 = 169; for 0 and 3 it is 115; for an empty row
    // 34 is raised to 104.
    EXPECT_EQ(calendarlayout::weekRowHeight(0, 0), 104);
    EXPECT_EQ(calendarlayout::weekRowHeight(2, 3), 169);
    EXPECT_EQ(calendarlayout::weekRowHeight(0, 3), 115);
    EXPECT_EQ(calendarlayout::personRowHeight(0), 44);
    // Three lanes with 12 above and 12 below make 12 + 3 * 27 + 12 = 105, which matches the bar
    // tops of 12, 39 and 66 checked further down. An empty row gets 44.
    EXPECT_EQ(calendarlayout::personRowHeight(3), 105);
    EXPECT_EQ(calendarlayout::holidayRowHeight(2), 62);
    // Two holidays on a day and two lanes of bars: chips at 26 and 53, bars at 80 and 107.
    const double w = 100;
    // The arguments are first column, last column, lane, column width, left offset and top. A slot
    // is inset by 2 on both sides: column 3 starts at 3 * 100 + 2 = 302 and is 100 - 4 = 96 wide.
    EXPECT_EQ(calendarlayout::slot(3, 3, 0, w, 0, 26), QRectF(302, 26, 96, 24));
    EXPECT_EQ(calendarlayout::slot(3, 3, 1, w, 0, 26).top(), 53);
    // Bars share the stack with the holiday chips, so the number of chips is added to the bar's
    // lane; without it the first bar would cover the first chip. Columns 1 to 4 give a width of 4
    // * 100 - 4 = 396, and lane 2 a top of 26 + 2 * 27 = 80.
    EXPECT_EQ(calendarlayout::slot(1, 4, 2 + 0, w, 0, 26), QRectF(102, 80, 396, 24));
    EXPECT_EQ(calendarlayout::slot(1, 4, 2 + 1, w, 0, 26).top(), 107);
    // The week scale's person rows: bars at 12, 39 and 66 beside the name column.
    EXPECT_EQ(calendarlayout::slot(0, 0, 2, w, 170, 12), QRectF(172, 66, 96, 24));
}

TEST(DayHeats, ByHowManyAreOffAndWhy)
{
    // Makes a day's list with the given numbers of holiday and sick entries. The logins repeat, as
    // only the counts and kinds matter to these cases.
    const auto entries = [](int holidays, int sick) {
        QList<TimeOffEntry> list;
        for (int i = 0; i < holidays; ++i)
            list.append(TimeOffEntry{person("h"), Absence::Kind::Holiday, {}, {}});
        for (int i = 0; i < sick; ++i)
            list.append(TimeOffEntry{person("s"), Absence::Kind::Sick, {}, {}});
        return list;
    };
    struct Case
    {
        int holidays;
        int sick;
        std::optional<QString> holidayText;
        DayHeat heat;
    };
    // One person off gives 0.3 and each further one adds 0.12: three give 0.54 and five 0.78. Ten
    // would give 1.38 and stop at the cap of 0.85. Sick takes the tint only when it outnumbers
    // holiday, so one of each stays Holiday. With nobody off, a bank holiday gives a fixed 0.35,
    // and a day with neither keeps the default heat.
    const Case cases[] = {
        {1, 0, {}, {DayHeat::Tint::Holiday, 0.3}},
        {1, 1, {}, {DayHeat::Tint::Holiday, 0.42}},
        {1, 2, {}, {DayHeat::Tint::Sick, 0.54}},
        {5, 0, {}, {DayHeat::Tint::Holiday, 0.78}},
        {10, 0, {}, {DayHeat::Tint::Holiday, 0.85}},
        {0, 0, QString("Christmas Day (England)"), {DayHeat::Tint::BankHoliday, 0.35}},
        {0, 0, {}, {}},
    };
    for (const Case &c : cases) {
        const DayHeat heat = teamcalendar::dayHeat(entries(c.holidays, c.sick), c.holidayText);
        EXPECT_EQ(heat.tint, c.heat.tint) << c.holidays << " " << c.sick;
        // Sums of 0.3 and 0.12 are not exact in binary, so the opacity is compared with a
        // tolerance.
        EXPECT_NEAR(heat.opacity, c.heat.opacity, 1e-9) << c.holidays << " " << c.sick;
    }
}

TEST(DayHelp, DateHolidaysAndWhoIsOff)
{
    const QDateTime christmas = day(2025, 12, 25);
    EXPECT_EQ(teamcalendar::dayHelp(day(2025, 12, 23), {}, {}, london, british), "Tuesday, 23 December 2025\nNobody off");
    // The line "Nobody off" appears only when there is no bank holiday to report either, so it is
    // absent here although the entry list is empty.
    EXPECT_EQ(teamcalendar::dayHelp(christmas, {}, QString("Christmas Day (England)"), london, british),
              "Thursday, 25 December 2025\nBank holiday: Christmas Day (England)");
    // Covers both forms of a line: ann has a name, a half day and a note, which give all the
    // optional parts, while bo has an empty name and nothing else, so the login stands in and the
    // line ends at the kind.
    const QList<TimeOffEntry> entries{
        {person("ann", "Ann"), Absence::Kind::Holiday, Absence::HalfDay::Morning, "dentist"},
        {person("bo", ""), Absence::Kind::Sick, {}, {}},
    };
    EXPECT_EQ(teamcalendar::dayHelp(day(2025, 12, 23), entries, {}, london, british),
              "Tuesday, 23 December 2025\nAnn: holiday (morning), dentist\nbo: sick");
    EXPECT_EQ(teamcalendar::holidaysText({{"A", {"X", "Y"}}, {"B", {"Z"}}}), "A (X, Y); B (Z)");
    EXPECT_EQ(entries[0].id(), "ann Holiday Morning");
    EXPECT_EQ(entries[1].id(), "bo Sick ");
}

// The hidden regions are kept as one comma-separated string. A key is the subdivision code when
// the region has one, as in GB-ENG, and the country code otherwise, as in DE.
TEST(HiddenRegions, KeysSortedWhateverTheOrder)
{
    const BankHolidayRegion england{"GB", QString("GB-ENG")};
    const BankHolidayRegion scotland{"GB", QString("GB-SCT")};
    const BankHolidayRegion germany{"DE", std::nullopt};
    // Passing false hides the region, which adds its key to the string. Scotland is hidden before
    // England here so that the sorted result cannot come from insertion order.
    QString stored = teamcalendar::setRegionShown({}, scotland, false);
    stored = teamcalendar::setRegionShown(stored, england, false);
    EXPECT_EQ(stored, "GB-ENG,GB-SCT");
    EXPECT_EQ(teamcalendar::setRegionShown(stored, scotland, true), "GB-ENG");
    // Empty pieces between commas are dropped instead of becoming an empty key. The parentheses
    // round the set are needed because the macro would otherwise split its argument at the comma
    // inside the braces.
    EXPECT_EQ(teamcalendar::hiddenRegions(",,GB-SCT,,DE,"), (QSet<QString>{"GB-SCT", "DE"}));
    // hideAll writes the keys in the order it is given. They become sorted only when
    // setRegionShown rewrites the string, as the next check shows once DE is taken out.
    EXPECT_EQ(teamcalendar::hideAll({scotland, germany, england}), "GB-SCT,DE,GB-ENG");
    EXPECT_EQ(teamcalendar::setRegionShown(teamcalendar::hideAll({scotland, germany, england}), germany, true),
              "GB-ENG,GB-SCT");
    EXPECT_TRUE(teamcalendar::hiddenRegions({}).isEmpty());
}

TEST(DayPicks, ClicksAndShiftClicks)
{
    const std::optional<QString> none;
    const std::optional<QString> a = QString("a");
    const std::optional<QString> b = QString("b");
    DayPick pick;
    pick.pick(day(2026, 3, 10), none, false);
    pick.pick(day(2026, 3, 10), none, false);
    EXPECT_EQ(pick, DayPick{}) << "the same day twice picks and clears";

    pick.pick(day(2026, 3, 10), none, false);
    // The first click on the 10th is the anchor, and range() puts the earlier day first even when
    // the run extends backwards.
    pick.pick(day(2026, 3, 7), none, true);
    EXPECT_EQ(pick.range(), std::pair(day(2026, 3, 7), day(2026, 3, 10)));
    // A second shift-click measures from the anchor again, not from the run's other end: the 10th
    // and the 12th give 10 to 12, and the days from the 7th are let go.
    pick.pick(day(2026, 3, 12), none, true);
    EXPECT_EQ(pick.range(), std::pair(day(2026, 3, 10), day(2026, 3, 12)));
    pick.pick(day(2026, 3, 11), none, false);
    EXPECT_EQ(pick.range(), std::pair(day(2026, 3, 11), day(2026, 3, 11))) << "a plain click in a run replaces it";

    pick = {};
    pick.pick(day(2026, 3, 10), a, false);
    // A run belongs to one row. A shift-click on another person's row cannot extend it, so it
    // starts a new pick of that single day there.
    pick.pick(day(2026, 3, 12), b, true);
    EXPECT_EQ(pick.range(), std::pair(day(2026, 3, 12), day(2026, 3, 12)));
    EXPECT_EQ(pick.person, b);
    EXPECT_TRUE(pick.isSelected(day(2026, 3, 12), b));
    EXPECT_FALSE(pick.isSelected(day(2026, 3, 12), a));
    // A pick on a row does not count as selected when asked about without a person. The reverse
    // differs: a pick made without a person, as at the end of this test, is selected on a person's
    // row too.
    EXPECT_FALSE(pick.isSelected(day(2026, 3, 12), none));
    // Clearing needs both the same day and the same person. The 12th is already picked for b, so
    // clicking it for a moves the pick instead of emptying it.
    pick.pick(day(2026, 3, 12), a, false);
    EXPECT_EQ(pick.person, a) << "a plain click on another row's day picks it there";

    DayPick everyone;
    everyone.pick(day(2026, 3, 12), none, false);
    EXPECT_TRUE(everyone.isSelected(day(2026, 3, 12), a));
}

TEST(AddTimeOff, TitlesCountCalendarDays)
{
    DayPick pick;
    EXPECT_EQ(teamcalendar::addTitle(pick, london, british), "Add Time Off");
    pick.pick(day(2026, 3, 6), std::nullopt, false); // a Friday
    EXPECT_EQ(teamcalendar::addTitle(pick, london, british), "Add Time Off on 6 Mar");
    // The run from the 6th to the 9th includes a weekend, and the title counts it: four days, not
    // two working days.
    pick.pick(day(2026, 3, 9), std::nullopt, true); // to the Monday
    EXPECT_EQ(teamcalendar::addTitle(pick, london, british), "Add Time Off (4 days)");
    // A menu opened on a day within the run speaks of the whole run; one opened on a day outside
    // it names just that day.
    EXPECT_EQ(teamcalendar::dayMenuTitle(pick, day(2026, 3, 7), london, british), "Add Time Off (4 days)");
    EXPECT_EQ(teamcalendar::dayMenuTitle(pick, day(2026, 3, 20), london, british), "Add Time Off on 20 Mar");
    // The day and month stand in the locale's order.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(teamcalendar::dayMenuTitle(pick, day(2026, 3, 20), london, us), "Add Time Off on Mar 20");
    DayPick one;
    one.pick(day(2026, 3, 6), std::nullopt, false);
    EXPECT_EQ(teamcalendar::addTitle(one, london, us), "Add Time Off on Mar 6");
    DayPick onRow;
    onRow.pick(day(2026, 3, 6), QString("ann"), false);
    onRow.pick(day(2026, 3, 9), QString("ann"), true);
    EXPECT_EQ(teamcalendar::personDayMenuTitle(onRow, day(2026, 3, 9), person("ann", "Ann"), london, british),
              "Add Time Off for Ann (4 days)");
    // The run was picked on ann's row, so the same day on bo's row is not part of it, and the
    // title drops the count.
    EXPECT_EQ(teamcalendar::personDayMenuTitle(onRow, day(2026, 3, 9), person("bo", "Bo"), london, british),
              "Add Time Off for Bo");
}

TEST(AddTimeOff, RunAndPersonFallBackInOrder)
{
    const QList<Person> people{person("ann", "Ann"), person("bo", "Bo"), person("cy", "Cy")};
    // An hour in the middle of the day, so that the cases falling back to today prove that the
    // time is cut off: they expect midnight on 11 March.
    const QDateTime now = QDateTime(QDate(2026, 3, 11), QTime(15, 0), london);
    // The inputs of addTimeOff come first, then what it should give. An empty day or login means
    // that the action did not come from a particular day or row; shown is the list of people on
    // view, which may be shorter than everyone.
    struct Case
    {
        const char *name;
        DayPick pick;
        std::optional<QDateTime> day;
        std::optional<QString> login;
        std::optional<QString> focus;
        QList<Person> shown;
        QString person;
        QDateTime first;
        QDateTime last;
    };
    DayPick run;
    run.pick(day(2026, 3, 2), std::nullopt, false);
    run.pick(day(2026, 3, 4), std::nullopt, true);
    DayPick boRun;
    boRun.pick(day(2026, 3, 2), QString("bo"), false);
    boRun.pick(day(2026, 3, 4), QString("bo"), true);
    // The person is taken from the given login, then the pick's row, and failing those the first
    // one shown; a login that nobody has is passed over, so "zed" ends at bo. The dates are the
    // whole run if the given day is selected for that row, else that day alone, else today. For
    // boRun on 3 March without a row, the run does not count as selected, so one day results, yet
    // bo is still the person.
    const Case cases[] = {
        {"nothing picked", {}, {}, {}, {}, people, "ann", day(2026, 3, 11), day(2026, 3, 11)},
        {"a focus", {}, {}, {}, QString("cy"), {people[2]}, "cy", day(2026, 3, 11), day(2026, 3, 11)},
        {"a run on a row", boRun, {}, {}, {}, people, "bo", day(2026, 3, 2), day(2026, 3, 4)},
        {"a run for everyone", run, {}, {}, {}, people, "ann", day(2026, 3, 2), day(2026, 3, 4)},
        {"a day in the run", run, day(2026, 3, 3), {}, {}, people, "ann", day(2026, 3, 2), day(2026, 3, 4)},
        {"a day outside it", run, day(2026, 3, 9), {}, {}, people, "ann", day(2026, 3, 9), day(2026, 3, 9)},
        {"a day of a row's run, no row", boRun, day(2026, 3, 3), {}, {}, people, "bo", day(2026, 3, 3),
         day(2026, 3, 3)},
        {"another row inside a run", boRun, day(2026, 3, 3), QString("cy"), {}, people, "cy", day(2026, 3, 3),
         day(2026, 3, 3)},
        {"nobody by that login", {}, {}, QString("zed"), {}, {people[1]}, "bo", day(2026, 3, 11), day(2026, 3, 11)},
    };
    for (const Case &c : cases) {
        const std::optional<teamcalendar::NewTimeOff> made
            = teamcalendar::addTimeOff(c.pick, c.day, c.login, c.focus, people, c.shown, now, london);
        // The checks below read through the optional, so an empty one has to end the test here.
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(made->person.login, c.person) << c.name;
        EXPECT_EQ(made->absence.start, c.first) << c.name;
        EXPECT_EQ(made->absence.end, c.last) << c.name;
        EXPECT_EQ(made->absence.kind, Absence::Kind::Holiday);
        EXPECT_TRUE(made->choosable);
        // The draft has an id of its own, separate from that of the absence it holds.
        EXPECT_NE(made->id, made->absence.id);
    }
    EXPECT_FALSE(teamcalendar::addTimeOff({}, {}, {}, {}, {}, {}, now, london)) << "nobody to add for";
}

// Of ann's five days only Monday the 9th is left: Friday lies before the range, the weekend is not
// worked and Tuesday is a bank holiday in her calendar. ghost has an absence on that Monday but no
// calendar, and so no entry.
TEST_F(TeamCalendarTest, EntriesCountEachPersonsWorkingDaysInTheRange)
{
    // Friday 6 to Tuesday 10 March 2026; a morning off; a two-day absence stored with a half day.
    add("ann", absence(Absence::Kind::Holiday, day(2026, 3, 6), day(2026, 3, 10)));
    add("bo", absence(Absence::Kind::Sick, day(2026, 3, 9), day(2026, 3, 9), Absence::HalfDay::Afternoon));
    // A half day counts only for an absence of a single day. This one covers two, so its entries
    // are expected to be whole days in spite of the stored morning.
    add("bo", absence(Absence::Kind::Holiday, day(2026, 3, 12), day(2026, 3, 13), Absence::HalfDay::Morning));
    add("ghost", absence(Absence::Kind::Holiday, day(2026, 3, 9), day(2026, 3, 9)));
    QHash<QString, WorkingCalendar> calendars;
    // The holidays are keyed by ISO date text, the same form as the keys of byDay. They belong to
    // ann's calendar alone and take no day from bo.
    calendars.insert("ann", WorkingCalendar{WorkWeek::defaultWeek(), {{"2026-03-10", "A holiday"}}, {}});
    calendars.insert("bo", WorkingCalendar{WorkWeek::defaultWeek(), {}, {}});
    // Bo is listed before Ann on purpose, so that the order checked below must come from sorting.
    const QList<Person> people{person("bo", "Bo"), person("ann", "Ann"), person("ghost")};
    const TimeOffEntries entries = teamcalendar::buildEntries(people, acme, day(2026, 3, 7), day(2026, 3, 14), m_store,
                                                              calendars, {}, london);
    EXPECT_FALSE(entries.byDay.contains("2026-03-06")) << "before the range";
    EXPECT_FALSE(entries.byDay.contains("2026-03-07")) << "a Saturday";
    EXPECT_FALSE(entries.byDay.contains("2026-03-10")) << "a bank holiday of Ann's own region";
    const QList<TimeOffEntry> monday = entries.entries(day(2026, 3, 9), london);
    ASSERT_EQ(monday.size(), 2) << "nobody without a calendar";
    EXPECT_EQ(monday[0].person.login, "ann") << "by display name";
    EXPECT_EQ(monday[1].half, Absence::HalfDay::Afternoon);
    EXPECT_EQ(entries.byDay.value("2026-03-12").first().half, std::nullopt);
    EXPECT_TRUE(entries.entries(day(2026, 3, 11), london).isEmpty());
}

// Who is off on a day, told apart: by login, kind and half day; a span by login and absence.
TEST(TimeOffIdentities, EntriesByLoginKindAndHalfSpansByLoginAndAbsence)
{
    const TimeOffEntry wholeHoliday{person("ann"), Absence::Kind::Holiday, std::nullopt, {}};
    TimeOffEntry otherHoliday = wholeHoliday;
    // The note is not part of the id, so entries that differ only in their note cannot be told
    // apart by it.
    otherHoliday.note = QStringLiteral("an overlapping absence");
    const TimeOffEntry morningSick{person("ann"), Absence::Kind::Sick, Absence::HalfDay::Morning, {}};
    const TimeOffEntry afternoonHoliday{person("ann"), Absence::Kind::Holiday, Absence::HalfDay::Afternoon, {}};
    EXPECT_EQ(wholeHoliday.id(), "ann Holiday ") << "a whole day ends with its space";
    EXPECT_EQ(otherHoliday.id(), wholeHoliday.id()) << "two whole-day holidays of one person on one day";
    EXPECT_EQ(morningSick.id(), "ann Sick Morning");
    EXPECT_EQ(afternoonHoliday.id(), "ann Holiday Afternoon");
    EXPECT_NE(morningSick.id(), wholeHoliday.id());

    TimeOffSpan span;
    span.person = person("ann");
    // The id writes the UUID in upper case and without braces, whatever the case it was parsed
    // from. Code that compares it as text has to use the same form.
    span.absence.id = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(span.id(), "ann 0F8FAD5B-D9CB-469F-A165-70867728950E");
}

// A day's entries by display name whatever the case; the week's bars by name case first.
TEST_F(TeamCalendarTest, ADaysEntriesIgnoreCaseWhereTheWeeksBarsDoNot)
{
    const QDateTime monday = day(2026, 3, 9);
    add("zed", absence(Absence::Kind::Holiday, monday, monday));
    add("amy", absence(Absence::Kind::Holiday, monday, monday));
    QHash<QString, WorkingCalendar> calendars;
    calendars.insert("zed", WorkingCalendar{WorkWeek::defaultWeek(), {}, {}});
    calendars.insert("amy", WorkingCalendar{WorkWeek::defaultWeek(), {}, {}});
    // In character order "Z" comes before "a", while ignoring case puts "amy" before "Zed". With
    // equal days and kinds, the name alone decides both orders.
    const QList<Person> people{person("zed", "Zed"), person("amy", "amy")};
    const TimeOffEntries entries
        = teamcalendar::buildEntries(people, acme, monday, day(2026, 3, 10), m_store, calendars, {}, london);
    const QList<TimeOffEntry> shown = entries.entries(monday, london);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].person.login, "amy");
    EXPECT_EQ(shown[1].person.login, "zed");
    // The bars are built from the stored absences without any working calendars, unlike the
    // entries above.
    const TimeOffSpans spans = teamcalendar::buildSpans(people, acme, monday, m_store, london);
    ASSERT_EQ(spans.spans.size(), 2);
    EXPECT_EQ(spans.spans[0].person.login, "zed");
}

TEST_F(TeamCalendarTest, SpansPackIntoLanesFirstFit)
{
    // The week of Monday 9 March 2026.
    const QDateTime monday = day(2026, 3, 9);
    add("bob", absence(Absence::Kind::Holiday, day(2026, 3, 10), day(2026, 3, 12)));
    add("ann", absence(Absence::Kind::Holiday, day(2026, 3, 9), day(2026, 3, 10)));
    add("cy", absence(Absence::Kind::Sick, day(2026, 3, 13), day(2026, 3, 20)));
    add("dee", absence(Absence::Kind::Holiday, day(2026, 3, 1), day(2026, 3, 30)));
    add("eve", absence(Absence::Kind::Holiday, day(2026, 3, 16), day(2026, 3, 16)));
    const QList<Person> people{person("bob", "Bob"), person("ann", "Ann"), person("cy", "Cy")};
    // Counted from Monday as 0, ann has days 0 to 1 and takes lane 0; bob has 1 to 3, meets her on
    // day 1 and takes lane 1; cy starts on day 4, when lane 0 is free again. dee and eve are
    // stored too but not among the people asked for, so they add no bars.
    const TimeOffSpans spans = teamcalendar::buildSpans(people, acme, monday, m_store, london);
    ASSERT_EQ(spans.spans.size(), 3);
    EXPECT_EQ(spans.spans[0].person.login, "ann");
    EXPECT_EQ(spans.spans[0].lane, 0);
    EXPECT_EQ(spans.spans[1].person.login, "bob");
    EXPECT_EQ(spans.spans[1].lane, 1);
    EXPECT_EQ(spans.spans[2].person.login, "cy");
    EXPECT_EQ(spans.spans[2].lane, 0);
    // cy is off until the 20th, but a bar is cut at Sunday, day 6; continuesAfter keeps the fact
    // that the absence goes on.
    EXPECT_EQ(spans.spans[2].last, 6);
    EXPECT_TRUE(spans.spans[2].continuesAfter);
    EXPECT_FALSE(spans.spans[2].continuesBefore);
    EXPECT_EQ(spans.lanes, 2);

    // dee's absence from 1 to 30 March covers the whole week and is cut at both ends. eve's only
    // day is the next Monday, which would be day 7.
    const TimeOffSpans all = teamcalendar::buildSpans({person("dee"), person("eve")}, acme, monday, m_store, london);
    ASSERT_EQ(all.spans.size(), 1) << "an absence of the next week is not in this one";
    EXPECT_EQ(all.spans[0].first, 0);
    EXPECT_EQ(all.spans[0].last, 6);
    EXPECT_TRUE(all.spans[0].continuesBefore && all.spans[0].continuesAfter);
    EXPECT_EQ(teamcalendar::buildSpans({}, acme, monday, m_store, london).lanes, 0);

    // Same first day and length: names compare case-sensitively, so "Zed" goes before "amy".
    const QList<std::pair<Person, PersonDates>> tied{
        {person("amy", "amy"), PersonDates{{}, {}, {absence(Absence::Kind::Holiday, monday, monday)}, {}, {}, {}, {}, {}}},
        {person("zed", "Zed"), PersonDates{{}, {}, {absence(Absence::Kind::Holiday, monday, monday)}, {}, {}, {}, {}, {}}},
    };
    // spansOf takes the dates directly, without the store. amy comes first in the input, so zed in
    // front shows that the spans were sorted.
    EXPECT_EQ(teamcalendar::spansOf(tied, monday, london).spans[0].person.login, "zed");
}

TEST(BarTexts, LabelsAndHelp)
{
    const Absence morning = absence(Absence::Kind::Sick, day(2026, 3, 9), day(2026, 3, 9), Absence::HalfDay::Morning);
    EXPECT_EQ(teamcalendar::barText(morning, london), "Sick (morning)");
    Absence twoDays = absence(Absence::Kind::Holiday, day(2026, 3, 9), day(2026, 3, 10), Absence::HalfDay::Morning);
    twoDays.note = "Lisbon";
    // The half day is left out of the label because the absence covers two days, and the note
    // follows the kind instead.
    EXPECT_EQ(teamcalendar::barText(twoDays, london), QString::fromUtf8("Holiday \u00B7 Lisbon"));
    Absence requested = morning;
    requested.approval = Absence::Approval::Requested;
    const TimeOffSpan span{person("ann", "Ann"), requested, 0, 0, false, false, 0};
    // The help gives the half day twice, as AM beside the kind and in words after the date; the
    // approval state shows only in the first line.
    EXPECT_EQ(teamcalendar::barHelp(span, london, british), "Ann: Sick AM (requested)\n9 Mar 2026 (morning)");
    const TimeOffHoliday holiday{"Christmas Day", {"England", "Scotland"}};
    // The second argument decides whether the regions are shown: with 1 the chip has the holiday's
    // name alone, with 2 the regions follow it.
    EXPECT_EQ(teamcalendar::chipText(holiday, 1), "Christmas Day");
    EXPECT_EQ(teamcalendar::chipText(holiday, 2), QString::fromUtf8("Christmas Day \u00B7 England, Scotland"));
}

// Adds the stores needed to work with loaded bank holidays to the simulated services of SimTest.
// As in the fixture above, members are built from earlier ones, so their order matters.
class RealHolidaysTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked for here before going on.
        if (HasFatalFailure())
            return;
        m_configs.addSlices(registerFeatureSlices);
    }

    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    PeopleDatesStore m_store{m_database};
    OrgConfigStore m_configs{m_database, m_preferences};
};

TEST_F(RealHolidaysTest, RegionsKeepTheirOwnDaysAndHiddenOnesGo)
{
    BankHolidayStore holidays(m_preferences);
    const BankHolidayRegion england{"GB", QString("GB-ENG")};
    const BankHolidayRegion scotland{"GB", QString("GB-SCT")};
    const BankHolidayRegion bavaria{"DE", QString("DE-BY")};
    // Loading is asynchronous, while bankHolidays and workingCalendars return their results
    // directly from the store. The load must therefore be finished, for all the regions and years
    // used below, before they are called.
    async::runToCompletion(holidays.ensureLoaded({england, scotland, bavaria}, 2025, 2026));
    const auto map = teamcalendar::bankHolidays(acme, {scotland, england, bavaria}, {}, {2025, 2026}, m_configs,
                                                holidays, british);
    // Christmas Day: kept in all three, one value listing them by name.
    ASSERT_TRUE(map.contains("2025-12-25"));
    const QList<TimeOffHoliday> christmas = map.value("2025-12-25");
    ASSERT_FALSE(christmas.isEmpty());
    QStringList everywhere;
    // The regions are collected over all the day's values, so the check holds whether the regions
    // share one holiday name or have several.
    for (const TimeOffHoliday &h : christmas)
        everywhere += h.regions;
    EXPECT_TRUE(everywhere.contains("England") && everywhere.contains("Scotland")) << everywhere.join(", ").toStdString();
    // 2 January is a bank holiday in Scotland only; 6 January (Epiphany) in Bavaria only.
    ASSERT_TRUE(map.contains("2026-01-02"));
    EXPECT_EQ(map.value("2026-01-02").first().regions, QStringList{"Scotland"});
    ASSERT_TRUE(map.contains("2026-01-06"));
    EXPECT_EQ(map.value("2026-01-06").first().regions.size(), 1);

    // Hiding a region takes away only the days that no other shown region keeps: 2 January goes
    // with Scotland, while Christmas Day stays through England.
    const auto hidden = teamcalendar::bankHolidays(acme, {scotland, england}, {"GB-SCT"}, {2025, 2026}, m_configs,
                                                   holidays, british);
    EXPECT_FALSE(hidden.contains("2026-01-02"));
    EXPECT_TRUE(hidden.contains("2025-12-25"));
    EXPECT_TRUE(teamcalendar::bankHolidays(acme, {scotland, england}, {"GB-SCT", "GB-ENG"}, {2025, 2026}, m_configs,
                                           holidays, british)
                    .isEmpty());

    // A person in Scotland has 2 January off; the organisation's week keeps England's days.
    m_store.setHolidayRegion(acme, "sco", scotland);
    // The organisation's region is set to England here. "eng" has nothing stored of their own and
    // so falls back to it, while "sco" keeps the region stored just above.
    m_configs.updateSlice<WorkWeekSettings>(acme, [&](WorkWeekSettings &s) {
        WorkWeek week;
        week.holidays = england;
        s.workWeek = week;
    });
    const auto calendars = teamcalendar::workingCalendars({person("sco"), person("eng")}, acme, {2025, 2026}, m_store,
                                                          m_configs, holidays);
    EXPECT_TRUE(calendars.value("sco").holidays.contains("2026-01-02"));
    EXPECT_FALSE(calendars.value("eng").holidays.contains("2026-01-02"));
    EXPECT_TRUE(calendars.value("eng").holidays.contains("2025-12-26"));
    // The result has no region twice and does not follow the order of the people: sco is listed
    // first, yet England leads.
    EXPECT_EQ(teamcalendar::holidayRegions({person("sco"), person("eng")}, acme, m_store, m_configs),
              (QList<BankHolidayRegion>{england, scotland}));
}

// Each person's calendar: their own week or the organisation's; their own region or the
// organisation week's, never the region inside their own week; the zone they name when the
// system knows it.
TEST_F(RealHolidaysTest, EachPersonsCalendarTakesTheirWeekRegionAndZone)
{
    BankHolidayStore holidays(m_preferences);
    const BankHolidayRegion england{"GB", QString("GB-ENG")};
    const BankHolidayRegion bavaria{"DE", QString("DE-BY")};
    async::runToCompletion(holidays.ensureLoaded({england, bavaria}, 2025, 2026));
    m_configs.updateSlice<WorkWeekSettings>(acme, [&](WorkWeekSettings &s) {
        WorkWeek week;
        week.holidays = england;
        s.workWeek = week;
    });
    WorkWeek fourDays;
    // One day fewer than the week the other three people are expected to get, so the result shows
    // whether the own week or the organisation's was used.
    fourDays.days = {2, 3, 4, 5};
    // Bavaria is set inside the own week to show that it is ignored: "own" is still expected to
    // have England's days.
    fourDays.holidays = bavaria;
    m_store.setOwnWorkWeek(acme, "own", true, fourDays);
    m_store.setTimeZone(acme, "own", QStringLiteral("Asia/Tokyo"));
    // The store is given a name that no system knows. The calendar must then come out without a
    // zone rather than with an invalid one.
    m_store.setTimeZone(acme, "nowhere", QStringLiteral("Not/A_Zone"));
    m_store.setHolidayRegion(acme, "bav", bavaria);
    const auto calendars = teamcalendar::workingCalendars({person("own"), person("nowhere"), person("bav"), person("plain")},
                                                          acme, {2025, 2026}, m_store, m_configs, holidays);
    // Everyone asked for gets a calendar, including "plain", for whom nothing is stored.
    ASSERT_EQ(calendars.size(), 4);
    // 5 May 2025 is a bank holiday in England only, 6 January 2026 (Epiphany) in Bavaria only.
    const struct
    {
        const char *login;
        QSet<int> days;
        bool englandDay;
        bool bavariaDay;
        std::optional<QTimeZone> zone;
    } cases[] = {
        {"own", {2, 3, 4, 5}, true, false, QTimeZone("Asia/Tokyo")},
        {"nowhere", {2, 3, 4, 5, 6}, true, false, std::nullopt},
        {"bav", {2, 3, 4, 5, 6}, false, true, std::nullopt},
        {"plain", {2, 3, 4, 5, 6}, true, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.login);
        const WorkingCalendar calendar = calendars.value(QString::fromLatin1(c.login));
        EXPECT_EQ(calendar.week.days, c.days);
        // The two dates together identify the region in use, as each is a holiday in just one of
        // them: England gives true and false, Bavaria false and true.
        EXPECT_EQ(calendar.holidays.contains("2025-05-05"), c.englandDay);
        EXPECT_EQ(calendar.holidays.contains("2026-01-06"), c.bavariaDay);
        EXPECT_EQ(calendar.timeZone, c.zone);
    }
}

} // namespace

namespace {

TEST(SpanLanes, OrderAndFirstFitOverAWeek)
{
    // The week of Monday 9 March 2026; days are numbered from it.
    const QDateTime monday = day(2026, 3, 9);
    // Makes a person with one holiday from day first to day last, both inclusive and counted from
    // Monday; -4 is the Thursday before. The login also serves as the display name, which is what
    // ties are sorted by.
    const auto of = [&monday](const char *login, int first, int last) {
        PersonDates dates;
        dates.absences = {absence(Absence::Kind::Holiday, teamcalendar::addDays(monday, first, london),
                                  teamcalendar::addDays(monday, last, london))};
        return std::pair{person(login, login), dates};
    };
    // order and lanes run in parallel: lanes[i] is the lane expected for the person order[i], in
    // the order of the returned spans and not of the input.
    struct Case
    {
        const char *name;
        QList<std::pair<Person, PersonDates>> people;
        QStringList order;
        QList<int> lanes;
        int laneCount;
    };
    // In the first case Bob's five days go before Ann's three and take lane 0; Ann overlaps him
    // and takes lane 1; Cy starts on day 3, when lane 0 is still busy but lane 1 is free after day
    // 2. In the third, Ann and Bob share day 2, so they need two lanes, and Cy on day 3 goes back
    // to lane 0.
    const Case cases[] = {
        {"longer first, then first fit", {of("Ann", 0, 2), of("Bob", 0, 4), of("Cy", 3, 4)}, {"Bob", "Ann", "Cy"}, {0, 1, 1}, 2},
        {"same day and length by name", {of("Bob", 1, 1), of("Ann", 1, 1)}, {"Ann", "Bob"}, {0, 1}, 2},
        {"ending and starting on one day", {of("Ann", 0, 2), of("Bob", 2, 4), of("Cy", 3, 5)}, {"Ann", "Bob", "Cy"}, {0, 1, 0}, 2},
        {"from the previous Thursday", {of("Ann", -4, 2)}, {"Ann"}, {0}, 1},
        {"nobody", {}, {}, {}, 0},
    };
    for (const Case &c : cases) {
        const TimeOffSpans spans = teamcalendar::spansOf(c.people, monday, london);
        QStringList order;
        QList<int> lanes;
        for (const TimeOffSpan &span : spans.spans) {
            order.append(span.person.login);
            lanes.append(span.lane);
        }
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(lanes, c.lanes) << c.name;
        EXPECT_EQ(spans.lanes, c.laneCount) << c.name;
    }
    // An absence whose end lies before its start is its start day alone.
    PersonDates backwards;
    // The start is Wednesday 11 March, day 2, and the end is the day before it. The bar is
    // expected to run from 2 to 2, neither dropped nor given a negative length.
    backwards.absences = {absence(Absence::Kind::Sick, day(2026, 3, 11), day(2026, 3, 10))};
    const TimeOffSpans one = teamcalendar::spansOf({{person("ann"), backwards}}, monday, london);
    ASSERT_EQ(one.spans.size(), 1);
    EXPECT_EQ(one.spans[0].first, 2);
    EXPECT_EQ(one.spans[0].last, 2);
    // The start on day -4 is cut to 0 and marked by continuesBefore; the end on day 2 lies within
    // the week, so nothing continues after it.
    const TimeOffSpan previous = teamcalendar::spansOf({of("Ann", -4, 2)}, monday, london).spans.first();
    EXPECT_TRUE(previous.continuesBefore);
    EXPECT_FALSE(previous.continuesAfter);
    EXPECT_EQ(previous.first, 0);
    EXPECT_EQ(previous.last, 2);
}

} // namespace
