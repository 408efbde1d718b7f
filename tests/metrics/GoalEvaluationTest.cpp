// The delivery goals: how the thresholds in force are composed, the rows each goal gives against a
// window's numbers, and the goals' stored form.
#include "metrics/GoalEvaluation.h"

#include "metrics/DurationFormat.h"
#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

//! A 30-day rolling window with `count` merged pull requests.
OrgMetrics thirtyDays(int count)
{
    // The merged list is filled with records told apart by their index, and the medians, shares
    // and comparison period are left as constructed. A test sets just the numbers it wants judged.
    OrgMetrics m;
    m.window = MetricsWindow{30};
    m.interval = MetricsWindow::Interval{utc(2026, 3, 1), utc(2026, 3, 31)};
    for (int i = 0; i < count; ++i)
        m.merged.append(PR(QString::number(i)));
    return m;
}

// With a single threshold set, evaluateGoals gives a single row, which is why callers can read
// index 0.
MetricGoals::Targets perWeek(double rate)
{
    MetricGoals::Targets t;
    t.mergedPerWeek = rate;
    return t;
}

TEST(GoalEvaluationTest, NoGoalGivesNoRows)
{
    EXPECT_TRUE(evaluateGoals({}, thirtyDays(3), english).isEmpty());
}

TEST(GoalEvaluationTest, MergedPerWeekExpectsTheRateOverTheWindowRoundedDown)
{
    // ⌊30 × 5 ÷ 7⌋ = 21.
    for (const auto &[count, onTrack] : {std::pair{21, true}, std::pair{20, false}, std::pair{22, true}}) {
        // 30 × 5 ÷ 7 is 21.4, so 21 merged pull requests meet the goal and 20 miss it. Rounding up
        // would turn the first case into a miss.
        const QList<GoalResult> rows = evaluateGoals(perWeek(5), thirtyDays(count), english);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].name, "PRs merged");
        EXPECT_EQ(rows[0].target, QStringLiteral("\u2265 5 a week"));
        EXPECT_EQ(rows[0].actual, QString::number(count));
        EXPECT_EQ(rows[0].onTrack, onTrack) << count;
        // There is no comparison period in this window, so the row has no earlier value to show.
        EXPECT_EQ(rows[0].previous, std::nullopt);
        EXPECT_EQ(rows[0].drill, std::nullopt);
    }
    // A whole rate such as 5 is written without a decimal, a fractional one with it.
    EXPECT_EQ(evaluateGoals(perWeek(2.5), thirtyDays(0), english)[0].target, QStringLiteral("\u2265 2.5 a week"));
    // Nothing merged is on track only when nothing is expected.
    EXPECT_EQ(evaluateGoals(perWeek(0.1), thirtyDays(0), english)[0].onTrack, true);
    // 30 × 2 ÷ 7 rounds down to 8, so zero is short. At 0.1 a week the expectation is 0.43,
    // rounded down to 0, which zero meets.
    EXPECT_EQ(evaluateGoals(perWeek(2), thirtyDays(0), english)[0].onTrack, false);
}

TEST(GoalEvaluationTest, MediansExactlyAtTheirTargetsAreOnTrack)
{
    OrgMetrics m = thirtyDays(2);
    // The first value is the one shown and judged. Goals are set in hours and the statistics are
    // in seconds, so the 24-hour target becomes 86400 and the two are equal.
    m.cycleTime = DurationStat{86400.0, 90000.0, 2};
    m.timeToFirstReview = DurationStat{7200.0, 7200.0, 1};
    m.prSize = SizeStat{200, 300, {}};
    m.answeredShare = 0.8;
    MetricGoals::Targets t;
    t.cycleTimeHours = 24;
    t.firstReviewHours = 1.5;
    t.prSizeLines = 200;
    t.answeredShare = 0.8;
    const QList<GoalResult> rows = evaluateGoals(t, m, english);
    // ASSERT rather than EXPECT, because the lines below index into the list and must not run on a
    // shorter one.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].name, "Cycle time");
    EXPECT_EQ(rows[0].target, QStringLiteral("\u2264 ") + formatDuration(86400, english));
    EXPECT_EQ(rows[0].actual, formatDuration(86400, english));
    EXPECT_EQ(rows[0].onTrack, true);
    EXPECT_EQ(rows[0].drill, GoalDrill::CycleTime);
    EXPECT_EQ(rows[1].name, "First review");
    // The target of 1.5 hours is 5400 seconds and the median is 7200.
    EXPECT_EQ(rows[1].onTrack, false) << "two hours against an hour and a half";
    EXPECT_EQ(rows[1].drill, GoalDrill::TimeToFirstReview);
    EXPECT_EQ(rows[2].name, "PR size");
    EXPECT_EQ(rows[2].target, QStringLiteral("\u2264 200 lines"));
    EXPECT_EQ(rows[2].actual, "200 lines");
    EXPECT_EQ(rows[2].onTrack, true);
    EXPECT_EQ(rows[3].name, "Review requests answered");
    EXPECT_EQ(rows[3].target, QStringLiteral("\u2265 80%"));
    EXPECT_EQ(rows[3].actual, "80%");
    EXPECT_EQ(rows[3].onTrack, true) << "a floor: equal is enough";
    EXPECT_EQ(rows[3].drill, GoalDrill::UnansweredRequests);
}

TEST(GoalEvaluationTest, AWindowWithNothingMergedShowsDashesAndJudgesNothingButTheCount)
{
    OrgMetrics m = thirtyDays(0);
    // Zero is a value here, not an absence. It is within the 0.2 ceiling, yet the row gets no
    // verdict, since with nothing merged there is nothing to judge.
    m.stages[CycleStage::Rework].share = 0.0;
    MetricGoals::Targets t;
    t.cycleTimeHours = 24;
    t.reworkShare = 0.2;
    t.unreviewedShare = 0.1;
    t.prSizeLines = 300;
    t.answeredShare = 0.5;
    const QList<GoalResult> rows = evaluateGoals(t, m, english);
    QStringList names;
    for (const GoalResult &row : rows)
        names.append(row.name);
    // Goals without a threshold leave no gap: the rows close up and keep a fixed order.
    EXPECT_EQ(names, (QStringList{"Cycle time", "PRs with rework", "Merged without review", "PR size",
                                  "Review requests answered"}));
    for (const GoalResult &row : rows)
        EXPECT_EQ(row.onTrack, std::nullopt) << row.name.toStdString();
    EXPECT_EQ(rows[1].actual, "0%") << "the rework share still shows";
    for (const int i : {0, 2, 3, 4})
        EXPECT_EQ(rows[i].actual, "-") << rows[i].name.toStdString();
}

TEST(GoalEvaluationTest, SharesAndTheComparisonPeriod)
{
    OrgMetrics m = thirtyDays(4);
    // One of the four merged pull requests makes a share of 0.25, above the ceiling of 0.2 set
    // below, so that row is off track.
    m.mergedWithoutReview = {m.merged[0]};
    m.stages[CycleStage::Rework].share = 0.5;
    DeliverySummary before;
    before.merged = 9;
    before.cycleTime = DurationStat{3600.0, 3600.0, 9};
    before.reworkShare = 0.25;
    before.unreviewedShare = 0.0;
    before.prSizeMedian = 120;
    m.previous = before;
    MetricGoals::Targets t;
    t.mergedPerWeek = 1;
    t.cycleTimeHours = 10;
    t.reworkShare = 0.5;
    t.unreviewedShare = 0.2;
    t.prSizeLines = 100;
    t.answeredShare = 0.9;
    const QList<GoalResult> rows = evaluateGoals(t, m, english);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].previous, "9");
    // The current and the earlier value are filled independently: the window has no cycle time and
    // shows a dash, while the comparison period's hour still appears.
    EXPECT_EQ(rows[1].actual, "-") << "no median this window";
    EXPECT_EQ(rows[1].previous, formatDuration(3600, english));
    EXPECT_EQ(rows[2].actual, "50%");
    // A ceiling is inclusive: a share of 0.5 against a target of 0.5 passes.
    EXPECT_EQ(rows[2].onTrack, true);
    EXPECT_EQ(rows[2].previous, "25%");
    EXPECT_EQ(rows[3].actual, "25%");
    EXPECT_EQ(rows[3].onTrack, false);
    EXPECT_EQ(rows[3].previous, "0%");
    EXPECT_EQ(rows[3].drill, GoalDrill::MergedWithoutReview);
    EXPECT_EQ(rows[4].previous, "120 lines");
    EXPECT_EQ(rows[5].previous, std::nullopt) << "the comparison period has no answered share";
}

TEST(GoalEvaluationTest, ATeamEntryOverridesGoalByGoal)
{
    MetricGoals goals;
    // The values are given by position, so this line and the expectation below depend on the
    // member order of Targets.
    goals.org = MetricGoals::Targets{24, 4, 0.3, 0.1, 400, 0.8, 5};
    MetricGoals::Targets core;
    core.cycleTimeHours = 12;
    goals.teams.insert("core", core);
    // The team sets the cycle time alone, so 24 becomes 12 and the other six values come from the
    // organisation.
    const MetricGoals::Targets composed = composeGoalTargets(goals, "core");
    EXPECT_EQ(composed, (MetricGoals::Targets{12, 4, 0.3, 0.1, 400, 0.8, 5}));
    EXPECT_EQ(evaluateGoals(composed, thirtyDays(1), english).size(), 7);
    // A team without an entry and an empty team name both fall back to the organisation's goals.
    // With no goals stored at all the result is an empty set of targets, which produces no rows.
    EXPECT_EQ(composeGoalTargets(goals, "web"), goals.org);
    EXPECT_EQ(composeGoalTargets(goals, QString()), goals.org);
    EXPECT_EQ(composeGoalTargets(std::nullopt, "core"), MetricGoals::Targets{});
}

TEST(GoalEvaluationTest, StoredFormNeedsBothOrgAndTeams)
{
    // Both members must be there, but either may be an empty object.
    EXPECT_EQ(json::decode<MetricGoals>(R"({"org":{},"teams":{}})"), MetricGoals{});
    EXPECT_THROW(json::decode<MetricGoals>(R"({"org":{}})"), json::DecodeError);
    EXPECT_THROW(json::decode<MetricGoals>(R"({"teams":{}})"), json::DecodeError);
    // The line count must be a whole number. One bad value makes the whole text unreadable instead
    // of dropping just that goal.
    EXPECT_THROW(json::decode<MetricGoals>(R"({"org":{"prSizeLines":1.5},"teams":{}})"), json::DecodeError);
    // An explicit null reads as no goal, and the unknown member is skipped without an error.
    const MetricGoals read = json::decode<MetricGoals>(
        R"({"org":{"cycleTimeHours":null,"prSizeLines":300,"other":1},"teams":{"core":{"answeredShare":0.75}}})");
    EXPECT_EQ(read.org.cycleTimeHours, std::nullopt);
    EXPECT_EQ(read.org.prSizeLines, 300);
    EXPECT_EQ(read.teams.value("core").answeredShare, 0.75);
    MetricGoals::Targets only;
    only.reworkShare = 0.25;
    // Goals that are not set are left out when writing, not written as null.
    EXPECT_EQ(json::encode(MetricGoals{only, {}}), QByteArray(R"({"org":{"reworkShare":0.25},"teams":{}})"));
}

TEST(GoalEvaluationTest, NumberTexts)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(formatPercent(0.25, english), "25%");
    EXPECT_EQ(formatPercent(2.0 / 3.0, english), "67%");
    EXPECT_EQ(formatOneDecimal(5, english), "5");
    EXPECT_EQ(formatOneDecimal(2.5, english), "2.5");
    // 2.25 is exact in binary, so it is a real tie; rounding halves away from zero would give 2.3.
    EXPECT_EQ(formatOneDecimal(2.25, english), "2.2") << "a tie goes to the even digit";
    EXPECT_EQ(formatOneDecimal(2.5, german), "2,5");
}

} // namespace
