// The numbers of a window from an organisation's history: which pull requests count, the window
// and its comparison period, the summary and the identities between the tables.
#include "metrics/DeliveryComputation.h"

#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

namespace {

// Durations in this file are whole seconds, the unit that addSecs and the fixture's offsets take.
constexpr qint64 hour = 3600;
constexpr qint64 day = 86400;
const IsoCalendar utcCalendar{};

// Thursday 19 March 2026, noon. A 14-day window starts Thursday 5 March at noon (its first week
// on Monday 2 March); the comparison period is 19 February noon to 5 March noon.
const QDateTime now = utc(2026, 3, 19, 12);
const QDateTime windowStart = utc(2026, 3, 5, 12);
const QDateTime previousStart = utc(2026, 2, 19, 12);

//! Opened a day before it merged.
PR mergedAt(const QString &id, const QDateTime &when)
{
    // The PR keeps the builder's other defaults: author alice, repository acme/web and no reviews.
    // Unless a test adds a review, such a pull request therefore counts as merged without one.
    PR pr(id);
    pr.created(when.addSecs(-day)).merged(when);
    return pr;
}

// Each test fills `history` and adjusts `inputs`, then calls compute(), which reads both as they
// stand at that moment. GoogleTest builds a new fixture object for each test, so filters or
// records set in one test never reach the next.
class DeliveryComputationTest : public ::testing::Test
{
protected:
    // Coverage from 1 January reaches well before 19 February, so the comparison period is there
    // unless a test moves `coveredFrom`.
    MetricsHistory history = MetricsHistory::empty("acme", utc(2026, 1, 1));
    DeliveryInputs inputs{MetricsWindow{14}, std::nullopt, {}, {}, {}, {}};

    // The id is the key, so adding a second pull request with the same id would replace the first.
    // Tests need distinct ids.
    void add(const MetricPullRequest &pr) { history.pullRequests.insert(pr.id, pr); }
    OrgMetrics compute() const { return computeOrgMetrics(history, inputs, now, utcCalendar); }

    // Keeps the order of the list, so comparing the result also checks how the computation sorted
    // it.
    static QStringList ids(const QList<MetricPullRequest> &prs)
    {
        QStringList out;
        for (const MetricPullRequest &pr : prs)
            out.append(pr.id);
        return out;
    }
};

// Two ranges are at work. The window runs from 5 March noon up to, but not including, 19 March
// noon; the coverage starts earlier, on Monday 2 March, so that the first weekly bar is whole.
// Numbers such as cycleTime use the first range, `weeks` and byId the second.
TEST_F(DeliveryComputationTest, WindowBoundsAndTheWholeFirstWeek)
{
    add(mergedAt("start", windowStart));
    add(mergedAt("end", now));
    // Before the window's start on Thursday, but inside the week that contains it.
    add(mergedAt("monday", utc(2026, 3, 2, 10)));
    add(mergedAt("later", utc(2026, 3, 10)));
    const OrgMetrics m = compute();
    EXPECT_EQ(m.interval, (MetricsWindow::Interval{windowStart, now}));
    EXPECT_EQ(m.windowStart, windowStart);
    EXPECT_EQ(ids(m.merged), (QStringList{"later", "start"})) << "newest merge first; the end is excluded";
    // later, start and monday; end is in neither range.
    EXPECT_EQ(m.coverage.size(), 3);
    EXPECT_NE(m.byId("monday"), nullptr);
    EXPECT_EQ(m.byId("end"), nullptr);
    ASSERT_EQ(m.weeks.size(), 3);
    EXPECT_EQ(m.weeks[0].start, utc(2026, 3, 2));
    // monday on the 2nd and start on the 5th fall in this week, while later, on the 10th, belongs
    // to the week of the 9th.
    EXPECT_EQ(m.weeks[0].merged, 2) << "Monday's merge is in the first week";
    EXPECT_EQ(m.cycleTime.count, 2) << "but not in the window's numbers";
    EXPECT_EQ(m.people.size(), 1);
    EXPECT_EQ(m.people[0].merged, 2);
    // The query can reach back into the first week, before the window. Its upper bound is the very
    // instant start merged, which is why start is missing.
    EXPECT_EQ(ids(m.mergedInRange(utc(2026, 3, 2, 10), windowStart)), (QStringList{"monday"}))
        << "lower bound included, upper excluded";
}

TEST_F(DeliveryComputationTest, BotsAndLeftOutAuthors)
{
    inputs.filters.includedAuthors = NameSet{"renovate", "Deploy-Bot"};
    inputs.filters.excludedAuthors = NameSet{"renovate", "mallory"};
    // The login does not end in "-bot", so the flag alone leaves this one out.
    add(PR(mergedAt("bot", utc(2026, 3, 10))).author("helper").bot());
    add(PR(mergedAt("deploy", utc(2026, 3, 10))).author("Deploy-Bot"));
    // Has the bot suffix, here with a capital, and is not among the included authors, so it stays
    // out.
    add(PR(mergedAt("lint", utc(2026, 3, 10))).author("Lint-Bot"));
    add(PR(mergedAt("renovate", utc(2026, 3, 10))).author("renovate"));
    add(PR(mergedAt("mallory", utc(2026, 3, 10))).author("mallory"));
    add(PR(mergedAt("plain", utc(2026, 3, 10))).author("alice"));
    const OrgMetrics m = compute();
    QStringList kept = ids(m.merged);
    // All these merges share one instant, so sorting keeps the check independent of how ties are
    // ordered.
    kept.sort();
    // authorIsBot cannot be brought back; a "-bot" login can, by its exact spelling; an excluded
    // login stays out even when also brought back.
    EXPECT_EQ(kept, (QStringList{"deploy", "plain"}));
}

// Reviews and requests of a bot are dropped before anything is counted. web is left with no review
// at all and is listed as unreviewed; docs is in the same position, but its repository is exempt
// from the list.
TEST_F(DeliveryComputationTest, BotReviewsDoNotExistAndSomeRepositoriesNeedNoReview)
{
    add(PR(mergedAt("web", utc(2026, 3, 10))).approve("ci[bot]", -hour).request("ci[bot]", -2 * hour));
    add(PR(mergedAt("docs", utc(2026, 3, 11))).repo("acme/docs").approve("ci[bot]", -hour));
    add(PR(mergedAt("reviewed", utc(2026, 3, 12))).approve("bob", -hour));
    // Review offsets above are from the fixture's base: long before these merges.
    inputs.filters.reposWithoutReview = NameSet{"acme/docs"};
    const OrgMetrics m = compute();
    EXPECT_EQ(ids(m.mergedWithoutReview), (QStringList{"web"}));
    // Only bob's approval is left to time; web and docs have nothing once the bot is gone.
    EXPECT_EQ(m.timeToFirstReview.count, 1);
    EXPECT_TRUE(m.reviewOutcomes.isEmpty()) << "the bot's request was removed";
    // With no request left there is nothing to divide by, so the share is absent rather than zero.
    EXPECT_EQ(m.answeredShare, std::nullopt);
    for (const PersonMetrics &p : m.people)
        EXPECT_NE(p.person.login, "ci[bot]");
}

// The scope works differently for the two roles. A merge counts when its author is in the team; a
// review request counts when the reviewer is, whoever wrote the pull request. So outsider adds
// nothing to the merges but does add to bob's reviews.
TEST_F(DeliveryComputationTest, TeamScopeCountsAuthorsByMembershipAndReviewersByTheirOwn)
{
    inputs.team = Team{"T1", "core", "Core", {"alice", "bob"}};
    add(PR(mergedAt("mine", utc(2026, 3, 10))).author("alice"));
    // Without an author there is no membership to check, so a team scope leaves it out.
    add(PR(mergedAt("nobody", utc(2026, 3, 10))).noAuthor());
    add(PR(mergedAt("outsider", utc(2026, 3, 10))).author("zoe").request("bob", 0).comment("bob", hour));
    history.openedPerWeek = {{utc(2026, 3, 2), 7}};
    const OrgMetrics m = compute();
    EXPECT_TRUE(m.isTeamScoped);
    EXPECT_EQ(ids(m.merged), (QStringList{"mine"}));
    EXPECT_EQ(m.coverage.size(), 1);
    // Index 1 is the week of 9 March, which holds the merge of the 10th. The weekly bars follow
    // the team scope too, unlike the opened counts below.
    EXPECT_EQ(m.weeks[1].merged, 1);
    EXPECT_EQ(m.repos.size(), 1);
    EXPECT_EQ(m.repos[0].merged, 1);
    EXPECT_EQ(m.opened, 7) << "opened counts are the whole organisation's";
    ASSERT_EQ(m.reviewOutcomes.size(), 1);
    EXPECT_EQ(m.reviewOutcomes[0].pr.id, "outsider");
    QStringList people;
    for (const PersonMetrics &p : m.people)
        people.append(p.person.login + ':' + QString::number(p.merged) + '/' + QString::number(p.reviewsGiven));
    // bob is listed for his review although he merged nothing; zoe, outside the team, has no row.
    EXPECT_EQ(people, (QStringList{"alice:1/0", "bob:0/1"}));
}

// Each rule is given one pull request in the window (10 March) and one in the comparison period
// (25 February). A filter applied to just one of the periods would make the change between them
// meaningless.
TEST_F(DeliveryComputationTest, HiddenPullRequestsAndUnfocusedRepositoriesAreLeftOutOfBothPeriods)
{
    add(mergedAt("hidden", utc(2026, 3, 10)));
    add(mergedAt("hiddenBefore", utc(2026, 2, 25)));
    add(PR(mergedAt("api", utc(2026, 3, 10))).repo("acme/api"));
    add(PR(mergedAt("apiBefore", utc(2026, 2, 25))).repo("acme/api"));
    add(mergedAt("kept", utc(2026, 3, 11)));
    inputs.hiddenKeys = {"hidden", "hiddenBefore"};
    inputs.filters.focusRepos = NameSet{"acme/web"};
    const OrgMetrics m = compute();
    EXPECT_EQ(ids(m.merged), (QStringList{"kept"}));
    ASSERT_TRUE(m.previous);
    // The period itself exists, as the history covers it; it is empty because hiddenBefore is
    // hidden and apiBefore is outside the focused repository.
    EXPECT_EQ(m.previous->merged, 0);

    inputs.hiddenKeys.clear();
    // Without a value the focus sets no limit, so the api repository counts again.
    inputs.filters.focusRepos.reset();
    const OrgMetrics all = compute();
    // hidden, api and kept; the comparison period gets back hiddenBefore and apiBefore.
    EXPECT_EQ(all.merged.size(), 3);
    EXPECT_EQ(all.previous->merged, 2);
}

TEST_F(DeliveryComputationTest, TheComparisonPeriodNeedsAHistoryReachingItsStart)
{
    // Uses approveAt because the offsets of approve() count from 2 March, which would put a small
    // offset after this merge of 25 February.
    add(PR(mergedAt("before", utc(2026, 2, 25))).size(30).approveAt("bob", utc(2026, 2, 24, 12)));
    add(PR(mergedAt("before2", utc(2026, 2, 26))).size(10));
    // Merged at the instant where the two periods meet. It belongs to the window, so the
    // comparison's merged count stays at 2.
    add(PR(mergedAt("atEnd", windowStart)).request("bob", 0));
    // One second short of the period's start is enough to drop the whole comparison, since a
    // partly covered period would give numbers that are too low. Starting exactly at previousStart
    // is accepted.
    history.coveredFrom = previousStart.addSecs(1);
    EXPECT_FALSE(compute().previous);

    history.coveredFrom = previousStart;
    const OrgMetrics m = compute();
    ASSERT_TRUE(m.previous);
    EXPECT_EQ(m.previous->merged, 2);
    EXPECT_EQ(m.previous->prSizeMedian, 30) << "upper middle of 10 and 30";
    // before has bob's approval and before2 has no review: 1 of 2.
    EXPECT_EQ(m.previous->unreviewedShare, 0.5);
    // Zero and not absent, because there is an approved pull request to measure, and it had no
    // rework.
    EXPECT_EQ(m.previous->reworkShare, 0.0);
    EXPECT_EQ(m.previous->authors.value("alice").count, 2);
    // A request on the pull request merged exactly at the period's end counts for its share.
    EXPECT_EQ(m.previous->answeredShare, 0.0);
}

// An empty period and a missing one are different results: `previous` is set and its count is 0,
// but each share or median has no value, because 0 would read as a measured result.
TEST_F(DeliveryComputationTest, AnEmptyComparisonPeriodHasNoShares)
{
    history.coveredFrom = previousStart;
    const OrgMetrics m = compute();
    ASSERT_TRUE(m.previous);
    EXPECT_EQ(m.previous->merged, 0);
    EXPECT_EQ(m.previous->reworkShare, std::nullopt);
    EXPECT_EQ(m.previous->unreviewedShare, std::nullopt);
    EXPECT_EQ(m.previous->prSizeMedian, std::nullopt);
    EXPECT_EQ(m.previous->answeredShare, std::nullopt);
    // No weekly totals are stored here, so the comparison has no opened count.
    EXPECT_EQ(m.previous->opened, std::nullopt);
}

// Nothing here may divide by zero or read a first element. Counts come out as 0, statistics equal
// their default values and shares are absent.
TEST_F(DeliveryComputationTest, AnEmptyHistory)
{
    const OrgMetrics m = compute();
    EXPECT_TRUE(m.merged.isEmpty());
    EXPECT_TRUE(m.coverage.isEmpty());
    EXPECT_TRUE(m.people.isEmpty());
    EXPECT_TRUE(m.repos.isEmpty());
    EXPECT_EQ(m.opened, 0);
    EXPECT_EQ(m.cycleTime, DurationStat{});
    for (const CycleStage stage : allCycleStages)
        EXPECT_EQ(m.stages[stage], StageSummary{});
    EXPECT_EQ(m.answeredShare, std::nullopt);
    // The weeks are laid out from the window's dates, 2, 9 and 16 March, and do not depend on
    // there being any merges.
    EXPECT_EQ(m.weeks.size(), 3);
    EXPECT_EQ(m.syncedAt, MetricsHistory::neverSynced());
    const DeliverySummary s = m.summary();
    EXPECT_EQ(s.reworkShare, std::nullopt);
    EXPECT_EQ(s.opened, 0) << "the window's own total is always there";
}

// Opened totals are stored per week and cannot be split, so each week goes to one period as a
// whole. The week of 2 March contains the window's start and belongs to the window; the comparison
// stops before it, so no week is counted twice.
TEST_F(DeliveryComputationTest, OpenedCountsWholeWeeksAndTheComparisonEndsWhereTheWindowsFirstWeekBegins)
{
    // The small totals are powers of two, so a sum shows exactly which weeks went into it.
    history.openedPerWeek = {{utc(2026, 2, 9), 100}, {utc(2026, 2, 16), 1}, {utc(2026, 2, 23), 2},
                             {utc(2026, 3, 2), 4}, {utc(2026, 3, 9), 8}, {utc(2026, 3, 16), 16}};
    history.coveredFrom = previousStart;
    const OrgMetrics m = compute();
    EXPECT_EQ(m.opened, 4 + 8 + 16);
    // 19 February lies in the week of the 16th, so that week is counted whole; the week of the
    // 9th, with its 100, is over before the period starts.
    EXPECT_EQ(m.previous->opened, 1 + 2);
    EXPECT_EQ(m.weeks[0].opened, 4);

    // This month on the 15th against last month: every week from the week of Sunday 1 February
    // (Monday 26 January) up to the week of Sunday 1 March (Monday 23 February), not only the weeks
    // up to 15 February.
    history.coveredFrom = utc(2026, 1, 1);
    // A window of -1 starts at the first of the current month, here Sunday 1 March. The week of 16
    // March begins after this `now` of the 15th, so its 16 is not added.
    const OrgMetrics month = computeOrgMetrics(history, DeliveryInputs{MetricsWindow{-1}, {}, {}, {}, {}, {}},
                                               utc(2026, 3, 15, 12), utcCalendar);
    EXPECT_EQ(month.interval.start, utc(2026, 3, 1));
    ASSERT_TRUE(month.previous);
    EXPECT_EQ(month.previous->opened, 100 + 1) << "weeks of 26 Jan and 2 Feb (none stored), 9 and 16 Feb";
    EXPECT_EQ(month.opened, 2 + 4 + 8) << "the weeks of 23 Feb, 2 and 9 March";
}

// Four merges with different gaps: a was requested, commented on and then approved, b was
// requested and never answered, c was approved without a request, d has neither author nor review.
// Sums over the tables must equal the window's totals, so a change that drops a record from one
// table shows up here.
TEST_F(DeliveryComputationTest, SummaryOfTheWindowAndTheIdentitiesBetweenItsTables)
{
    add(PR(mergedAt("a", utc(2026, 3, 10))).author("alice").repo("acme/web").size(500).request("bob", 0)
            .comment("bob", hour).approve("bob", 2 * hour));
    add(PR(mergedAt("b", utc(2026, 3, 11))).author("bob").repo("acme/api").size(20).request("alice", 0));
    add(PR(mergedAt("c", utc(2026, 3, 12))).author("alice").repo("acme/api").size(40).approve("carol", hour));
    add(PR(mergedAt("d", utc(2026, 3, 13))).noAuthor().repo("acme/web").size(7));
    const OrgMetrics m = compute();
    const DeliverySummary s = m.summary();
    EXPECT_EQ(s.merged, 4);
    EXPECT_EQ(s.cycleTime, m.cycleTime);
    // Sorted, the sizes are 7, 20, 40 and 500; with an even number the upper of the two middle
    // ones is taken.
    EXPECT_EQ(s.prSizeMedian, 40);
    // b and d of the four.
    EXPECT_EQ(s.unreviewedShare, 0.5);
    EXPECT_EQ(s.reworkShare, 0.5) << "of the two approved, only a had rework";
    // bob answered on a, alice did not on b. carol's approval was never requested and does not
    // enter the share.
    EXPECT_EQ(s.answeredShare, 0.5);
    EXPECT_EQ(s.repos.value("acme/web").count, 2);
    // d has no author and is kept under the empty login; without that entry the authors below
    // would add up to 3 instead of 4.
    EXPECT_EQ(s.authors.value(QString()).count, 1);

    // The tables add up to the window's totals.
    qint64 byRepo = 0;
    for (const RepoMetrics &r : m.repos)
        byRepo += r.merged;
    EXPECT_EQ(byRepo, s.merged);
    qint64 byWeek = 0;
    for (const WeekMetrics &w : m.weeks)
        byWeek += w.merged;
    // Compared with the coverage and not with the merged count, because the first week can hold
    // merges from before the window.
    EXPECT_EQ(byWeek, qint64(m.coverage.size()));
    qint64 byAuthor = 0;
    for (const auto &entry : s.authors)
        byAuthor += entry.count;
    EXPECT_EQ(byAuthor, s.merged);
    qint64 requested = 0;
    qint64 answered = 0;
    for (const ReviewerMetrics &r : m.reviewers) {
        requested += r.requested;
        answered += r.answered;
    }
    EXPECT_EQ(requested, qint64(m.reviewOutcomes.size()));
    EXPECT_DOUBLE_EQ(double(answered) / double(requested), *m.answeredShare);
    EXPECT_EQ(m.stages[CycleStage::Waiting].overall.count, m.timeToFirstReview.count);
    // Every merged pull request has a coding stage, even though none here sets a first commit;
    // waiting needs a review and counts just a and c.
    EXPECT_EQ(m.stages[CycleStage::Coding].overall.count, s.merged);
}

} // namespace

namespace {

// The same numbers can be computed from the history itself or from a MergeOrder built over it. Any
// rule added to one path must hold in the other, which is why whole tables are compared and not a
// few totals.
TEST_F(DeliveryComputationTest, AHistoryInMergeOrderGivesTheSameNumbers)
{
    // Ids in the opposite order of their merges, so the two walks meet the records differently.
    add(PR(mergedAt("z1", utc(2026, 2, 24))).author("bob").approveAt("alice", utc(2026, 2, 23, 12)));
    // In the window's first week but before its start: part of the coverage and absent from
    // `merged`, which is what the byId check relies on.
    add(PR(mergedAt("y2", utc(2026, 3, 3))).author("bob").size(600));
    add(PR(mergedAt("x3", utc(2026, 3, 10))).request("bob", 0).comment("bob", hour).approve("ci[bot]", 2 * hour));
    add(PR(mergedAt("w4", utc(2026, 3, 10))).author("carol").repo("acme/api"));
    add(PR(mergedAt("v5", utc(2026, 3, 18))).author("bob").request("carol", 0));
    history.coveredFrom = previousStart;
    history.openedPerWeek = {{utc(2026, 3, 2), 3}};
    const OrgMetrics walked = compute();
    // Built after the last change to the history, so both paths see the same records. The 7 is a
    // revision that is handed back unchanged.
    const MergeOrder order(history, 7);
    const OrgMetrics ordered = computeOrgMetrics(order, inputs, now, utcCalendar);
    EXPECT_EQ(ids(ordered.merged), ids(walked.merged));
    EXPECT_EQ(ids(ordered.merged), (QStringList{"v5", "w4", "x3"})) << "equal merge times keep the history's (id) order";
    EXPECT_EQ(ordered.summary(), walked.summary());
    EXPECT_EQ(ordered.previous, walked.previous);
    EXPECT_EQ(ordered.people, walked.people);
    EXPECT_EQ(ordered.reviewers, walked.reviewers);
    EXPECT_EQ(ordered.repos, walked.repos);
    EXPECT_EQ(ordered.repoRisks, walked.repoRisks);
    EXPECT_EQ(ordered.weeks, walked.weeks);
    EXPECT_EQ(ordered.coverage.size(), walked.coverage.size());
    ASSERT_NE(ordered.byId("y2"), nullptr);
    EXPECT_EQ(*ordered.byId("y2"), *walked.byId("y2"));
    EXPECT_EQ(order.revision(), 7u);
}

} // namespace

namespace {

TEST_F(DeliveryComputationTest, APullRequestIsTimedWithoutTheReviewsOfLeftOutLogins)
{
    // The bot's approval is the only one: without it there is no rework or merging stage, and the
    // waiting ends at the person's comment, whether the history is walked or in merge order.
    MetricPullRequest pr = PR(mergedAt("a", utc(2026, 3, 10))).author("alice");
    // Waiting is measured from here: bob's comment comes two hours later, the bot's approval one
    // hour later. Had the bot counted, the median would be 3600 instead of 7200.
    pr.readyAt = utc(2026, 3, 9);
    pr.reviews = {MetricReview{"ci[bot]", "APPROVED", utc(2026, 3, 9, 1)}, MetricReview{"bob", "COMMENTED", utc(2026, 3, 9, 2)}};
    add(pr);
    const MergeOrder order(history, 1);
    for (const OrgMetrics &m : {compute(), computeOrgMetrics(order, inputs, now, utcCalendar)}) {
        ASSERT_EQ(m.merged.size(), 1);
        EXPECT_EQ(m.timeToFirstReview.median, 2.0 * hour);
        EXPECT_EQ(m.stages[CycleStage::Waiting].overall.median, 2.0 * hour);
        EXPECT_EQ(m.stages[CycleStage::Rework].overall.count, 0);
        EXPECT_EQ(m.stages[CycleStage::Merging].overall.count, 0);
        // A comment is a review as well, so the pull request is not listed even though no person
        // approved it.
        EXPECT_TRUE(m.mergedWithoutReview.isEmpty());
    }
}

} // namespace

TEST_F(DeliveryComputationTest, OpenPullRequestsWaitOnlyWhereTheyCount)
{
    // Who is waited on now reads the same scope as every other number of the window.
    const auto open = [](const QString &id, const QString &repo, const QString &author) {
        // Open pull requests are a different record type and reach the computation through the
        // inputs, not through the history, which stays empty in this test.
        PullRequest pr;
        pr.id = id;
        pr.repo = repo;
        pr.author = Person{author, std::nullopt, std::nullopt};
        pr.createdAt = utc(2026, 3, 1);
        pr.requestedReviewers.append(Person{QStringLiteral("mara"), QStringLiteral("Mara"), std::nullopt});
        return pr;
    };
    // The ids are expected back in this order; all four have the same creation time.
    inputs.openPullRequests = {open("api1", "acme/api", "ana"), open("api2", "acme/api", "ana"),
                               open("web1", "acme/web", "ana"), open("bob1", "acme/api", "bob")};
    struct Case
    {
        const char *what;
        NameSet excludedRepos;
        std::optional<NameSet> focusRepos;
        NameSet excludedAuthors;
        QSet<QString> hiddenKeys;
        QStringList waiting;
    };
    const Case cases[] = {
        {"everything in scope", {}, std::nullopt, {}, {}, {"api1", "api2", "web1", "bob1"}},
        {"a repository left out", NameSet{"acme/web"}, std::nullopt, {}, {}, {"api1", "api2", "bob1"}},
        {"another repository focused", {}, NameSet{"acme/web"}, {}, {}, {"web1"}},
        {"a hidden pull request", {}, std::nullopt, {}, {"api2"}, {"api1", "web1", "bob1"}},
        {"a left-out author", {}, std::nullopt, NameSet{"bob"}, {}, {"api1", "api2", "web1"}},
    };
    for (const Case &c : cases) {
        // Every case sets all four filters, so nothing of the case before remains in force.
        inputs.filters.excludedRepos = c.excludedRepos;
        inputs.filters.focusRepos = c.focusRepos;
        inputs.filters.excludedAuthors = c.excludedAuthors;
        inputs.hiddenKeys = c.hiddenKeys;
        const OrgMetrics m = compute();
        QStringList waiting;
        for (const PendingReview &pending : m.pendingReviews)
            waiting.append(pending.pr.id);
        EXPECT_EQ(waiting, c.waiting) << c.what;
        const auto mara = std::find_if(m.reviewers.cbegin(), m.reviewers.cend(),
                                       [](const ReviewerMetrics &r) { return r.person.login == QStringLiteral("mara"); });
        // Must stop the test here, as reading through the end iterator below would be undefined.
        // mara has a row although nothing was merged, so open requests alone are enough to list a
        // reviewer.
        ASSERT_NE(mara, m.reviewers.cend()) << c.what;
        EXPECT_EQ(mara->pending, c.waiting.size()) << c.what;
    }
}
