// How one merged pull request is timed: cycle start, the four stages, time to first review,
// rushed large changes and a requested reviewer's response time.
#include "metrics/PullRequestTiming.h"

#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fixtures;

namespace {

// Times merged pull requests that the fixture builder makes from offsets in seconds, and checks
// the durations to the second. Opening lies at `base`, `at(n)` is n seconds later, and a second
// argument to `PR` is the moment of the merge. The pieces build on each other: a clamped interval
// between two optional instants, the start of the cycle, then the stages cut at ready, first
// review and approval. A duration with a missing end is absent, which is kept apart from a
// duration of 0.
constexpr qint64 hour = 3600;
constexpr qint64 day = 86400;

TEST(PullRequestTimingTest, NonNegativeIntervalNeedsBothEndsAndNeverGoesBelowZero)
{
    EXPECT_EQ(nonNegativeInterval(std::nullopt, at(10)), std::nullopt);
    EXPECT_EQ(nonNegativeInterval(at(0), std::nullopt), std::nullopt);
    EXPECT_EQ(nonNegativeInterval(at(0), at(0)), 0.0);
    // An end before its start gives 0 and not an absent value: only a missing instant makes the
    // result absent.
    EXPECT_EQ(nonNegativeInterval(at(10), at(0)), 0.0);
    EXPECT_EQ(nonNegativeInterval(at(0), at(90)), 90.0);
    // Fractions of a second survive: 1500 ms are 1.5 s, not 1 or 2.
    EXPECT_EQ(nonNegativeInterval(at(0), base.addMSecs(1500)), 1.5);
}

TEST(PullRequestTimingTest, CycleStartsAtTheEarlierOfOpeningAndFirstCommit)
{
    EXPECT_EQ(cycleStart(PR("a")), base);
    EXPECT_EQ(cycleStart(PR("b").firstCommit(-2 * day)), at(-2 * day));
    // A first commit an hour after opening does not move the start; the opening is earlier and
    // wins.
    EXPECT_EQ(cycleStart(PR("c").firstCommit(hour)), base);
    // Cycle time is measured to the merge and is not clamped.
    EXPECT_EQ(cycleTime(PR("d", day).firstCommit(-day)), double(2 * day));
}

TEST(PullRequestTimingTest, StagesOfTypicalTimelines)
{
    struct Case
    {
        const char *what;
        MetricPullRequest pr;
        // The expected seconds of each stage, or nothing where the pull request never reached the
        // event that ends it.
        std::optional<double> coding, waiting, rework, merging;
    };
    // The stages meet end to end. In "g" the first review comes at 1 h, the approval at 5 h and
    // the merge at 24 h, giving 0 + 1 + 4 + 19 hours. Without an approval neither rework nor
    // merging has a value, and without a review before the merge waiting has none either. In "h"
    // the review comes 3 hours before ready, so waiting is raised to 0.
    const Case cases[] = {
        {"opened ready, never reviewed", PR("a", day), 0.0, std::nullopt, std::nullopt, std::nullopt},
        {"first commit before opening", PR("b", day).firstCommit(-hour), double(hour), std::nullopt, std::nullopt,
         std::nullopt},
        {"ready before the cycle start clamps coding to 0", PR("c", day).firstCommit(-hour).ready(-2 * hour), 0.0,
         std::nullopt, std::nullopt, std::nullopt},
        {"reviews only after the merge count as none", PR("d", day).ready(hour).approve("bob", 2 * day), double(hour),
         std::nullopt, std::nullopt, std::nullopt},
        {"changes requested and no approval", PR("e", day).ready(hour).review("bob", "CHANGES_REQUESTED", 3 * hour),
         double(hour), double(2 * hour), std::nullopt, std::nullopt},
        {"one approval: rework 0", PR("f", day).approve("bob", 2 * hour), 0.0, double(2 * hour), 0.0,
         double(day - 2 * hour)},
        {"comment, then approval", PR("g", day).comment("bob", hour).approve("carol", 5 * hour), 0.0, double(hour),
         double(4 * hour), double(day - 5 * hour)},
        {"review before ready: waiting 0", PR("h", day).ready(4 * hour).comment("bob", hour), double(4 * hour), 0.0,
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stageDuration(c.pr, CycleStage::Coding), c.coding) << c.what;
        EXPECT_EQ(stageDuration(c.pr, CycleStage::Waiting), c.waiting) << c.what;
        EXPECT_EQ(stageDuration(c.pr, CycleStage::Rework), c.rework) << c.what;
        EXPECT_EQ(stageDuration(c.pr, CycleStage::Merging), c.merging) << c.what;
        // Time to first review is always the waiting stage.
        EXPECT_EQ(timeToFirstReview(c.pr), c.waiting) << c.what;
    }
}

TEST(PullRequestTimingTest, RushedLargeChanges)
{
    struct Case
    {
        const char *what;
        MetricPullRequest pr;
        bool rushed;
    };
    // A change is large from 401 lines on. A large one is rushed when nobody reviewed it before
    // the merge, or when its first review is an approval less than 900 s after ready. An approval
    // given before ready counts as immediate. In "e" a comment came first, so the approval a
    // minute later does not make it rushed.
    const Case cases[] = {
        {"400 lines, unreviewed", PR("a").size(400), false},
        {"401 lines, unreviewed", PR("b").size(401), true},
        {"approved 899 s after ready", PR("c").size(401).ready(hour).approve("bob", hour + 899), true},
        {"approved 900 s after ready", PR("d").size(401).ready(hour).approve("bob", hour + 900), false},
        {"commented, then a quick approval", PR("e").size(900).comment("bob", 60).approve("bob", 120), false},
        {"approved before ready", PR("f").size(900).ready(hour).approve("bob", 60), true},
        {"reviewed only after the merge", PR("g", hour).size(900).approve("bob", 2 * hour), true},
        {"small and approved at once", PR("h").size(10).approve("bob", 1), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRushed(c.pr), c.rushed) << c.what;
}

TEST(PullRequestTimingTest, ResponseTimeRunsFromTheLaterOfRequestAndReady)
{
    const MetricPullRequest pr = PR("a", day).ready(2 * hour);
    // Both times are seconds after `base`; without the second, the request was never answered.
    const auto outcome = [&](qint64 requested, std::optional<qint64> answered) {
        return ReviewRequestOutcome{pr, QStringLiteral("bob"), at(requested),
                                    answered ? std::optional(at(*answered)) : std::nullopt};
    };
    EXPECT_EQ(responseTime(outcome(0, std::nullopt)), std::nullopt);
    // The clock starts at ready (2 h), later than the request (0 h). An answer at 1 h would give
    // minus one hour and is raised to 0.
    EXPECT_EQ(responseTime(outcome(0, hour)), 0.0) << "answered before the pull request was ready";
    // 3 h minus ready at 2 h, not minus the request at 0 h.
    EXPECT_EQ(responseTime(outcome(0, 3 * hour)), double(hour)) << "timed from ready";
    EXPECT_EQ(responseTime(outcome(4 * hour, 5 * hour)), double(hour)) << "timed from the request";
}

TEST(PullRequestTimingTest, StageTitlesReadBackOnlyExactly)
{
    // Runs over the full list of stages, so each title must be distinct and must lead back to its
    // own stage.
    for (const CycleStage stage : allCycleStages)
        EXPECT_EQ(cycleStageFromTitle(cycleStageTitle(stage)), stage);
    EXPECT_EQ(cycleStageTitle(CycleStage::Waiting), QStringLiteral("Waiting for review"));
    // Neither a different case nor a trailing space is forgiven: such a text gives no stage.
    EXPECT_EQ(cycleStageFromTitle(u"waiting for review"), std::nullopt);
    EXPECT_EQ(cycleStageFromTitle(u"Merging "), std::nullopt);
    // A stage hashes as its title does under the same seed, so changing a title changes the hash
    // too.
    EXPECT_EQ(qHash(CycleStage::Rework, 7), qHash(QStringLiteral("Rework"), 7));
}

} // namespace
