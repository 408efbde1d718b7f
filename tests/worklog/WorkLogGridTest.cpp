// The Activity page's grid: visible pull requests, buckets by the viewer's clock, the packing of a
// cell's dots (the spiral's indexes for the known cases), the columns with "Earlier"'s limits and
// the range titles.
#include "worklog/WorkLogGrid.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

using Kind = WorkLogEvent::Kind;

// Events of one kind share an id here, so the packing tests identify dots by position and kind
// instead. The line count matters for commits; the other kinds have a fixed radius.
WorkLogEvent event(Kind kind, qint64 lines = 0)
{
    WorkLogEvent e;
    e.id = QStringLiteral("E%1").arg(int(kind));
    e.kind = kind;
    e.lines = lines;
    return e;
}

//! The spiral index of a placed dot.
qint64 indexOf(const PackedDot &dot)
{
    // Compares with a tolerance because the offsets are floating point. The search ends after 1000
    // points, far beyond the largest index expected here, 149, and -1 then makes the comparison
    // fail.
    for (qint64 k = 0; k < 1000; ++k) {
        const QPointF p = PackedDot::spiralPoint(k);
        if (std::abs(p.x() - dot.offset.x()) < 1e-9 && std::abs(p.y() - dot.offset.y()) < 1e-9)
            return k;
    }
    return -1;
}

TEST(PackedDot, RadiiGrowWithLines)
{
    // Commits follow 3.0 + 1.6 * log10(lines + 1) up to 9.0: 99 lines give 3.0 + 3.2 = 6.2, and
    // 10000 would give 9.4 but are held at 9.0.
    const QList<std::pair<WorkLogEvent, double>> cases{
        {event(Kind::Commit, 0), 3.0},      {event(Kind::Commit, 9), 4.6},   {event(Kind::Commit, 99), 6.2},
        {event(Kind::Commit, 999), 7.8},    {event(Kind::Commit, 10000), 9.0}, {event(Kind::Review), 5.0},
        {event(Kind::Opened), 6.5},         {event(Kind::Merged), 6.5}};
    for (const auto &[e, radius] : cases)
        EXPECT_NEAR(PackedDot::radiusOf(e), radius, 1e-9) << e.lines;
}

// The indexes are in the order pack returns the dots, largest first, and not in the order of
// events. In the mixed case 0 is the merge, 67 the review and 48 the commit, although the commit
// is listed first.
struct PackCase
{
    // Becomes the suffix of the test's name, so it must be unique in the suite and made of letters
    // and digits.
    const char *name;
    QList<WorkLogEvent> events;
    QList<qint64> indexes;
};

// The fixture holds no state; it exists to carry the parameter type.
class Packing : public testing::TestWithParam<PackCase>
{
};

TEST_P(Packing, PlacesEachDotAtTheFirstFreeSpiralIndex)
{
    const PackCase &c = GetParam();
    const QList<PackedDot> dots = PackedDot::pack(c.events);
    ASSERT_EQ(dots.size(), c.indexes.size());
    for (qsizetype i = 0; i < dots.size(); ++i)
        EXPECT_EQ(indexOf(dots[i]), c.indexes[i]) << i;
    // Checks each pair, not just neighbours in the list, since a later dot must clear all those
    // already placed. The edges stay at least 1.5 apart.
    for (qsizetype i = 0; i < dots.size(); ++i)
        for (qsizetype j = i + 1; j < dots.size(); ++j)
            EXPECT_GE(std::hypot(dots[i].offset.x() - dots[j].offset.x(), dots[i].offset.y() - dots[j].offset.y()),
                      dots[i].radius + dots[j].radius + 1.5);
}

// The expected indexes fit points at a distance of 1.6 * sqrt(k) from the centre. Next to a merge
// of radius 6.5 a review needs 6.5 + 5 + 1.5 = 13: index 66 is just short at 12.998, index 67
// clears it. The smaller commit needs 11 and so fits nearer, at 48. 5623 lines is the smallest
// count whose radius reaches the ceiling, so both huge commits have radius 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Packing,
    testing::Values(PackCase{"One", {event(Kind::Review)}, {0}},
                    PackCase{"ThreeReviews", {event(Kind::Review), event(Kind::Review), event(Kind::Review)}, {0, 52, 53}},
                    PackCase{"CommitReviewMergeLargestFirst",
                             {event(Kind::Commit, 0), event(Kind::Review), event(Kind::Merged)},
                             {0, 67, 48}},
                    PackCase{"TwoHugeCommits", {event(Kind::Commit, 6000), event(Kind::Commit, 5623)}, {0, 149}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(PackedDot, TheSecondReviewSitsWhereTheSpiralFirstClearsTheFirst)
{
    // Two reviews need 5 + 5 + 1.5 = 11.5 between their centres. The point expected here is about
    // 11.54 from the first, which sits at the origin.
    const QList<PackedDot> dots = PackedDot::pack({event(Kind::Review), event(Kind::Review)});
    EXPECT_NEAR(dots[1].offset.x(), 7.48, 0.01);
    EXPECT_NEAR(dots[1].offset.y(), -8.79, 0.01);
    const QList<PackedDot> big = PackedDot::pack({event(Kind::Commit, 6000), event(Kind::Commit, 6000)});
    // Two commits at the ceiling need 9 + 9 + 1.5 = 19.5, and the first spiral point beyond that
    // is 19.53 out.
    EXPECT_NEAR(std::hypot(big[1].offset.x(), big[1].offset.y()), 19.53, 0.01);
    // The merge is placed (and drawn) first, then the review, then the commit.
    const QList<PackedDot> mixed = PackedDot::pack({event(Kind::Commit, 0), event(Kind::Review), event(Kind::Merged)});
    EXPECT_EQ(mixed[0].event.kind, Kind::Merged);
    EXPECT_EQ(mixed[2].event.kind, Kind::Commit);
}

TEST(WorkLogGrid, VisiblePullRequestsLeaveOutHiddenExcludedAndUnfocused)
{
    WorkLogHistory history;
    WorkLogPullRequest api = samplePull(1);
    WorkLogPullRequest web = samplePull(2);
    web.repo = QStringLiteral("acme/web");
    WorkLogPullRequest hidden = samplePull(3);
    history.pullRequests = {{api.id, api}, {web.id, web}, {hidden.id, hidden}};
    // The function returns pointers, so the ids are copied out and the comparison is by value. The
    // third pull request is passed as hidden in each call and must be absent whatever the filters
    // say.
    const auto ids = [&](const OrgFilters &filters) {
        QStringList out;
        for (const WorkLogPullRequest *pull : worklog::visiblePullRequests(history, filters, {hidden.id}))
            out.append(pull->id);
        return out;
    };
    OrgFilters none;
    OrgFilters excluded;
    excluded.excludedRepos = NameSet{QStringLiteral("acme/web")};
    OrgFilters focused;
    focused.focusRepos = NameSet{QStringLiteral("acme/web")};
    // An empty focus set is not the same as no focus set: with none there is no restriction, while
    // an empty one lets nothing through.
    OrgFilters emptyFocus;
    emptyFocus.focusRepos = NameSet{};
    EXPECT_EQ(ids(none), (QStringList{api.id, web.id}));
    EXPECT_EQ(ids(excluded), (QStringList{api.id}));
    EXPECT_EQ(ids(focused), (QStringList{web.id}));
    EXPECT_EQ(ids(emptyFocus), QStringList());
}

TEST(WorkLogGrid, EventsGoToTheViewersDayAndOnlyToPeopleInView)
{
    const QTimeZone zone("America/New_York");
    const QDateTime now = QDateTime(QDate(2025, 3, 20), QTime(12, 0), zone);
    // Fourteen days ending with today, so 7 to 20 March. New York changes its clocks on 9 March,
    // so the columns cannot be taken as 24 hours each.
    const QList<WorkLogColumn> days = worklog::columns(WorkLogScale::Days, 0, now, zone);
    ASSERT_EQ(days.size(), 14);
    // The opening is kept out twice over: its author has no row, and it happened one second before
    // the first column.
    WorkLogPullRequest pull = samplePull(1, QStringLiteral("stranger"));
    pull.createdAt = days.first().start.addSecs(-1);
    // 23:30 in New York is the next day in UTC; the author's own offset plays no part.
    WorkLogCommit late = sampleCommit(QDateTime(QDate(2025, 3, 18), QTime(23, 30), zone), QStringLiteral("pat"));
    // With this offset of five and a half hours the commit's own clock reads 09:00 on 19 March. It
    // must still land on 18 March, the viewer's day.
    late.utcOffset = 19800;
    // The second commit falls on the first instant of the grid and the third on the instant after
    // its last, so two of the three get a cell.
    pull.commits = {late, sampleCommit(days.first().start, QStringLiteral("pat")),
                    sampleCommit(days.last().end, QStringLiteral("pat"))};
    pull.reviews = {{days[3].start.addSecs(60), QStringLiteral("ola"), QStringLiteral("APPROVED")}};
    // Rows keep the order of this list, and the person without events stands in the middle to show
    // that the row is not skipped.
    const QList<Person> people{{QStringLiteral("pat"), QStringLiteral("Pat"), std::nullopt},
                               {QStringLiteral("kim"), std::nullopt, std::nullopt},
                               {QStringLiteral("ola"), std::nullopt, std::nullopt}};
    const WorkLogGrid grid = WorkLogGrid::make({pull}, days, WorkLogScale::Days, people, zone);
    ASSERT_EQ(grid.rows.size(), 3);
    EXPECT_EQ(grid.rows[0].person.login, QStringLiteral("pat"));
    EXPECT_EQ(grid.rows[0].cells.size(), 2) << "the first column's start counts, the last column's end does not";
    // Cells are looked up by the start of their column, which is midnight in the viewer's zone.
    ASSERT_TRUE(grid.rows[0].cell(QDateTime(QDate(2025, 3, 18), QTime(0, 0), zone)));
    ASSERT_TRUE(grid.rows[0].cell(days.first().start));
    EXPECT_TRUE(grid.rows[1].cells.isEmpty()) << "a person without events has a row without cells";
    ASSERT_TRUE(grid.rows[2].cell(days[3].start));

    const QList<WorkLogColumn> weeks = worklog::columns(WorkLogScale::Weeks, 0, now, zone);
    const WorkLogGrid weekly = WorkLogGrid::make({pull}, weeks, WorkLogScale::Weeks, people, zone);
    EXPECT_TRUE(weekly.rows[0].cell(QDateTime(QDate(2025, 3, 17), QTime(0, 0), zone))) << "the week of Monday 17 March";
}

TEST(WorkLogGrid, ColumnsStepBackAPageAtATimeUntilAYearBack)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime sunday = QDateTime(QDate(2025, 3, 23), QTime(18, 0), zone);
    const QList<WorkLogColumn> weeks = worklog::columns(WorkLogScale::Weeks, 0, sunday, zone);
    ASSERT_EQ(weeks.size(), 12);
    EXPECT_EQ(weeks.last().start, QDateTime(QDate(2025, 3, 17), QTime(0, 0), zone)) << "a Sunday is in the week of its Monday";
    // Page 1 has to end at the very instant page 0 begins, or events at the seam would be lost or
    // shown twice.
    const QList<WorkLogColumn> before = worklog::columns(WorkLogScale::Days, 1, sunday, zone);
    EXPECT_EQ(before.last().end, worklog::columns(WorkLogScale::Days, 0, sunday, zone).first().start);

    // The number is the last page that can be reached. On the day columns page 25 starts 25 * 14 +
    // 13 = 363 days back, so one more step is allowed; page 26 starts 377 days back, past the
    // year. Weeks reach 47 weeks back on page 3 and 59 on page 4.
    const QList<std::pair<WorkLogScale, int>> limits{{WorkLogScale::Days, 26}, {WorkLogScale::Weeks, 4}, {WorkLogScale::Day, 365}};
    for (const auto &[scale, last] : limits) {
        EXPECT_TRUE(worklog::canGoEarlier(worklog::columns(scale, last - 1, sunday, zone), sunday, zone)) << int(scale);
        EXPECT_FALSE(worklog::canGoEarlier(worklog::columns(scale, last, sunday, zone), sunday, zone)) << int(scale);
    }
    // Without columns there is no start to measure from, and the answer is no.
    EXPECT_FALSE(worklog::canGoEarlier({}, sunday, zone));
}

TEST(WorkLogGrid, RangeTitlesFollowTheLocalesOrder)
{
    const QTimeZone zone = QTimeZone::utc();
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // Builds the full fourteen days ending on last and keeps the final count of them, so a count
    // of 1 leaves just that day.
    const auto days = [&](QDate last, int count) {
        return worklog::columns(WorkLogScale::Days, 0, QDateTime(last, QTime(12, 0), zone), zone).mid(14 - count);
    };
    // The title names the last day included, although a column's end is the following midnight. A
    // month shared by both ends appears once, and a single day gains its weekday. The twelve weeks
    // up to the one of Monday 24 March begin on 6 January.
    const QList<std::tuple<QList<WorkLogColumn>, QLocale, QString>> cases{
        {{}, british, QString()},
        {days(QDate(2025, 3, 30), 14), british, QStringLiteral("17 - 30 Mar")},
        {days(QDate(2025, 3, 30), 14), american, QStringLiteral("Mar 17 - 30")},
        {days(QDate(2025, 3, 9), 14), british, QStringLiteral("24 Feb - 9 Mar")},
        {days(QDate(2025, 3, 3), 1), british, QStringLiteral("Mon 3 Mar")},
        {days(QDate(2025, 3, 3), 1), american, QStringLiteral("Mon, Mar 3")},
        {worklog::columns(WorkLogScale::Weeks, 0, QDateTime(QDate(2025, 3, 26), QTime(12, 0), zone), zone), british,
         QStringLiteral("6 Jan - 30 Mar")}};
    for (const auto &[columns, locale, title] : cases)
        EXPECT_EQ(worklog::rangeTitle(columns, zone, locale), title);
}

TEST(ActivityView, TheDayScaleIsOnlyThePunchcards)
{
    // The work log cannot show the single day and falls back to Days, while the punchcards keep
    // it. A scale other than Day passes through unchanged.
    EXPECT_EQ(activityview::scaleInEffect(ActivityView::WorkLog, WorkLogScale::Day), WorkLogScale::Days);
    EXPECT_EQ(activityview::scaleInEffect(ActivityView::Punchcards, WorkLogScale::Day), WorkLogScale::Day);
    EXPECT_EQ(activityview::scaleInEffect(ActivityView::Threads, WorkLogScale::Weeks), WorkLogScale::Weeks);
    EXPECT_EQ(worklogscale::fromText(QStringLiteral("Weeks")), WorkLogScale::Weeks);
    // The stored text is matched with its case, and an unknown text gives no value instead of a
    // default.
    EXPECT_EQ(worklogscale::fromText(QStringLiteral("weeks")), std::nullopt);
}

} // namespace

namespace {

TEST(CellTransform, ABigClusterShrinksToStaySixPointsInside)
{
    QList<WorkLogEvent> many;
    for (int i = 0; i < 60; ++i)
        many.append(event(Kind::Review));
    const QList<PackedDot> big = PackedDot::pack(many);
    const QList<PackedDot> one = PackedDot::pack({event(Kind::Merged)});
    // Holds a pointer so that the cases share the two packed lists, which outlive the loop.
    struct Case
    {
        const QList<PackedDot> *dots;
        double width, height;
    };
    // The last two cells test the limits: in 300 by 40 the height decides, leaving 20 - 6 = 14
    // points, and in 4 by 4 the sum would be -4.
    for (const Case &c : {Case{&one, 80, 104}, Case{&big, 80, 104}, Case{&big, 300, 40}, Case{&big, 4, 4}}) {
        const CellTransform fit = CellTransform::fitting(*c.dots, c.width, c.height);
        EXPECT_EQ(fit.center, QPointF(c.width / 2, c.height / 2));
        EXPECT_LE(fit.scale, 1.0);
        // The distance from the cluster's centre to the outer edge of its farthest dot, so the
        // radius counts as well as the offset.
        double extent = 0;
        for (const PackedDot &dot : *c.dots)
            extent = std::max(extent, std::hypot(dot.offset.x(), dot.offset.y()) + dot.radius);
        // The room is half the shorter side less 6, but at least 1, which keeps the scale positive
        // in a tiny cell. The outer min stops a small cluster from being enlarged.
        EXPECT_NEAR(fit.scale, std::min(1.0, std::max(1.0, std::min(c.width, c.height) / 2 - 6) / extent), 1e-9);
    }
    EXPECT_EQ(CellTransform::fitting(one, 80, 104).scale, 1.0) << "a small cluster keeps its size";
    const CellTransform fit = CellTransform::fitting(one, 80, 104);
    // The returned pointer refers to an element of the list passed in, so that list has to outlive
    // it. The merge has radius 6.5 about the cell's centre (40, 52), hence a hit at 6.4 and none
    // at 6.6.
    EXPECT_EQ(fit.dotAt(one, QPointF(40, 52)), &one[0]);
    EXPECT_EQ(fit.dotAt(one, QPointF(40 + 6.4, 52)), &one[0]);
    EXPECT_EQ(fit.dotAt(one, QPointF(40 + 6.6, 52)), nullptr);
}

} // namespace
