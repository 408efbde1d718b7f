// What a work-log sync searches: the first sync's windows and detail, a back-fill, the refresh
// every ten minutes, the split of a search that matches more than GitHub returns, and the merge
// (later copies win, fetchedAt moves only when a search reached the present).
#include "worklog/WorkLogStore.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using worklogsync::Plan;
using worklogsync::PlanInput;
using worklogsync::Search;

const QTimeZone berlin("Europe/Berlin");

// Takes a wall-clock time in Berlin and returns the instant in UTC: 20 March 2025 15:00 becomes
// 14:00 UTC, while 10 April 00:05, in summer time, becomes 9 April 22:05 UTC.
QDateTime berlinAt(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin).toUTC();
}

// Merges an empty result into no earlier history, which leaves just what planning reads: how far
// back the coverage goes and when the last fetch was.
WorkLogHistory historyAfter(const Plan &plan, const QDateTime &now)
{
    return worklogsync::merge(std::nullopt, QStringLiteral("acme"), plan, {}, now);
}

struct FirstSyncCase
{
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    QTimeZone zone;
    QDateTime now;
};

class FirstSync : public testing::TestWithParam<FirstSyncCase>
{
};

TEST_P(FirstSync, SearchesFourClosedWeeksAndAnOpenDay)
{
    const FirstSyncCase &c = GetParam();
    // No history means a first sync. The input is positional: now, the wanted start, forced,
    // budget low, zone; the two bools are easily swapped without a compile error.
    const Plan plan = worklogsync::plan(nullptr, {c.now, std::nullopt, false, false, c.zone});
    // The day is the zone's own, not UTC's. In the Kolkata case 18:00 UTC is 23:30 local time, so
    // the open day began at 18:30 UTC on 19 March.
    const QDateTime midnight = QDateTime(c.now.toTimeZone(c.zone).date(), QTime(0, 0), c.zone).toUTC();
    ASSERT_EQ(plan.searches.size(), 5);
    EXPECT_EQ(plan.detail, QStringLiteral("Last 28 days, 5 searches"));
    // Days are counted on the local date, not as 28 * 86,400 seconds. In the Berlin case the range
    // runs from 13 March 00:00 at +01:00 to 10 April 00:00 at +02:00, one hour less than 28 full
    // days.
    EXPECT_EQ(plan.from, QDateTime(c.now.toTimeZone(c.zone).date().addDays(-28), QTime(0, 0), c.zone).toUTC());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plan.searches[i].from, QDateTime(c.now.toTimeZone(c.zone).date().addDays(-28 + 7 * i), QTime(0, 0), c.zone).toUTC());
        ASSERT_TRUE(plan.searches[i].to);
        EXPECT_EQ(plan.searches[i].to->addSecs(1), plan.searches[i + 1].from) << "adjoining, not sharing a second";
    }
    EXPECT_EQ(plan.searches[4], (Search{midnight, std::nullopt}));
    EXPECT_TRUE(plan.reachesPresent());
}

INSTANTIATE_TEST_SUITE_P(Zones, FirstSync,
                         testing::Values(FirstSyncCase{"UTC", QTimeZone::utc(), utc(2025, 3, 20, 15, 30)},
                                         FirstSyncCase{"BerlinAcrossTheSpringChange", berlin, berlinAt(2025, 4, 10, 0, 5)},
                                         FirstSyncCase{"KolkataLateEvening", QTimeZone("Asia/Kolkata"), utc(2025, 3, 20, 18, 0)}),
                         [](const auto &param) { return std::string(param.param.name); });

// `updated:A..B` takes both ends: a pull request changed on the very second two weeks meet
// is counted, and fetched, by one week's search only.
TEST(WorkLogSyncPlan, WeeksAdjoinSoAPullRequestChangedOnABoundaryFallsInOneOnly)
{
    const QDateTime now = utc(2025, 3, 20, 15, 30).addMSecs(250);
    const Plan first = worklogsync::plan(nullptr, {now, std::nullopt, false, false, QTimeZone::utc()});
    const WorkLogHistory history = historyAfter(first, now);
    // Only sixty seconds have passed, so no refresh is due and the plan holds the back-fill alone,
    // from 1 February up to the coverage that starts on 20 February.
    const Plan backFill = worklogsync::plan(&history, {now.addSecs(60), utc(2025, 2, 1), false, false, QTimeZone::utc()});
    ASSERT_EQ(first.searches.size(), 5);
    ASSERT_FALSE(backFill.searches.isEmpty());
    // Counts both ends as inside, as the search does, and lets an open search run up to `now`.
    const auto holds = [&now](const Search &search, const QDateTime &at) {
        return search.from <= at && at <= search.to.value_or(now);
    };
    const struct
    {
        const char *what;
        QDateTime updatedAt;
    } stamps[] = {
        {"a boundary between two weeks", utc(2025, 2, 27)},
        {"the second before it", utc(2025, 2, 26, 23, 59, 59)},
        {"the start of the open search", utc(2025, 3, 20)},
        {"the second before the open search", utc(2025, 3, 19, 23, 59, 59)},
        {"a boundary within the back-fill", utc(2025, 2, 8)},
        {"where the back-fill meets the earlier coverage", first.from},
        {"the back-fill's last second", first.from.addSecs(-1)},
    };
    QList<Search> all = backFill.searches;
    all.append(first.searches);
    for (const auto &c : stamps) {
        SCOPED_TRACE(c.what);
        // Zero would be a gap in which a change is missed, two an overlap in which it is counted
        // twice.
        EXPECT_EQ(std::count_if(all.cbegin(), all.cend(), [&](const Search &s) { return holds(s, c.updatedAt); }), 1);
    }

    // The parts of a split adjoin the same way.
    const auto parts = worklogsync::split(first.searches[1], 1500, now);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2);
    // Read from the result, not computed: the week lasts 604,799 seconds, an odd number, so its
    // middle falls on no whole second.
    const QDateTime middle = parts->at(1).from;
    for (const QDateTime &at : {middle, middle.addSecs(-1), first.searches[1].from, *first.searches[1].to})
        EXPECT_EQ(std::count_if(parts->cbegin(), parts->cend(), [&](const Search &s) { return holds(s, at); }), 1)
            << at.toString(Qt::ISODate).toStdString();
}

TEST(WorkLogSyncPlan, BackFillsOnlyWhatLiesBeforeTheCoverageAndRefreshesEveryTenMinutes)
{
    const QDateTime first = berlinAt(2025, 3, 20, 15);
    const Plan firstPlan = worklogsync::plan(nullptr, {first, std::nullopt, false, false, berlin});
    const WorkLogHistory history = historyAfter(firstPlan, first);
    const QDateTime fortyDaysBack = berlinAt(2025, 2, 8);

    struct Case
    {
        const char *name;
        PlanInput input;
        QList<Search> expected;
    };
    // One second short of the ten minutes and exactly on them, which shows that the limit itself
    // already counts as due.
    const QDateTime soon = first.addSecs(599);
    const QDateTime due = first.addSecs(600);
    // The refresh starts five minutes before the last fetch, not at it. Pull requests found again
    // in that overlap do no harm, since the merge keeps one copy for each id.
    const Search refresh{first.addSecs(-300), std::nullopt};
    // Forcing overrides both the ten minutes and the low budget. The wanted start matters only if
    // it lies before the coverage: 10 March is already covered, while 8 February leaves twelve
    // days, searched as 7 and 5.
    const QList<Case> cases{
        {"fresh: nothing", {soon, std::nullopt, false, false, berlin}, {}},
        {"a later since changes nothing", {soon, berlinAt(2025, 3, 10), false, false, berlin}, {}},
        {"due: the refresh", {due, std::nullopt, false, false, berlin}, {refresh}},
        {"due but the budget is low", {due, std::nullopt, false, true, berlin}, {}},
        {"forced while low", {soon, std::nullopt, true, true, berlin}, {refresh}},
        {"back-fill of 7 and 5 days, the last ending the second before the coverage",
         {soon, fortyDaysBack, false, false, berlin},
         {{fortyDaysBack, berlinAt(2025, 2, 15).addSecs(-1)}, {berlinAt(2025, 2, 15), berlinAt(2025, 2, 20).addSecs(-1)}}},
        {"back-fill then the refresh",
         {due, fortyDaysBack, false, false, berlin},
         {{fortyDaysBack, berlinAt(2025, 2, 15).addSecs(-1)}, {berlinAt(2025, 2, 15), berlinAt(2025, 2, 20).addSecs(-1)}, refresh}}};
    // The expected back-fills rest on this date, 28 days before 20 March, so nothing below means
    // much if it is wrong.
    ASSERT_EQ(history.coveredFrom, berlinAt(2025, 2, 20));
    for (const Case &c : cases) {
        const Plan plan = worklogsync::plan(&history, c.input);
        EXPECT_EQ(plan.searches, c.expected) << c.name;
        if (c.expected.size() == 1) {
            EXPECT_EQ(plan.detail, QStringLiteral("1 search")) << c.name;
        }
    }
}

TEST(WorkLogSyncPlan, OnlyASearchThatReachedThePresentMakesTheHistoryFresh)
{
    const QDateTime first = utc(2025, 3, 20, 15);
    WorkLogHistory history = historyAfter(worklogsync::plan(nullptr, {first, std::nullopt, false, false, QTimeZone::utc()}), first);
    EXPECT_EQ(history.fetchedAt, first);
    EXPECT_EQ(history.version, 3);

    const QDateTime later = first.addSecs(120);
    // After 120 seconds no refresh is due, so the plan has closed searches only and does not reach
    // the present.
    const Plan backFill = worklogsync::plan(&history, {later, utc(2025, 2, 1), false, false, QTimeZone::utc()});
    ASSERT_FALSE(backFill.isEmpty());
    ASSERT_FALSE(backFill.reachesPresent());
    WorkLogPullRequest older = samplePull(1);
    WorkLogPullRequest newer = older;
    newer.title = QStringLiteral("Renamed");
    // Both copies have the id PR_1, and their order in the list decides: the one merged last
    // replaces the other.
    history = worklogsync::merge(history, QStringLiteral("acme"), backFill, {older, newer}, later);
    EXPECT_EQ(history.fetchedAt, first) << "a back-fill leaves the refresh where it was";
    EXPECT_EQ(history.coveredFrom, utc(2025, 2, 1));
    ASSERT_EQ(history.pullRequests.size(), 1);
    EXPECT_EQ(history.pullRequests.first().title, QStringLiteral("Renamed")) << "the later copy wins";

    // Has to be forced, since two minutes after the last fetch an ordinary plan would be empty.
    const Plan refresh = worklogsync::plan(&history, {later, std::nullopt, true, false, QTimeZone::utc()});
    history = worklogsync::merge(history, QStringLiteral("acme"), refresh, {}, later);
    EXPECT_EQ(history.fetchedAt, later);
    EXPECT_EQ(history.pullRequests.size(), 1) << "a sync removes nothing";
}

TEST(WorkLogSyncPlan, ASearchMatchingMoreThanAThousandIsSplit)
{
    const QDateTime now = utc(2025, 3, 20, 12);
    const Search closed{utc(2025, 3, 1), utc(2025, 3, 8)};
    const Search open{utc(2025, 3, 19), std::nullopt};
    EXPECT_FALSE(worklogsync::split(closed, 1000, now)) << "a thousand still fit";
    // 1,500 matches need two parts of at most a thousand each, if evenly spread. Seven days halved
    // is three and a half, so the cut falls on 4 March at 12:00.
    const auto halves = worklogsync::split(closed, 1500, now);
    ASSERT_TRUE(halves);
    EXPECT_EQ(*halves,
              (QList<Search>{{utc(2025, 3, 1), utc(2025, 3, 4, 12).addSecs(-1)}, {utc(2025, 3, 4, 12), utc(2025, 3, 8)}}))
        << "the first half ends the second before the second begins; the second keeps the search's end";
    // An open search is measured up to `now`: from 19 March 00:00 to 20 March 12:00 is 36 hours,
    // which 2,700 matches divide into three parts of twelve.
    const auto parts = worklogsync::split(open, 2700, now);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 3);
    EXPECT_EQ(parts->at(0), (Search{utc(2025, 3, 19), utc(2025, 3, 19, 12).addSecs(-1)}));
    EXPECT_EQ(parts->at(1), (Search{utc(2025, 3, 19, 12), utc(2025, 3, 20).addSecs(-1)}));
    EXPECT_EQ(parts->at(2), (Search{utc(2025, 3, 20), std::nullopt})) << "the last part stays open";
    // A range of 90 seconds is not divided however many matches it has, so a caller must expect an
    // empty result even above the limit.
    EXPECT_FALSE(worklogsync::split({now.addSecs(-90), std::nullopt}, 5000, now)) << "too short a range";
}

} // namespace
