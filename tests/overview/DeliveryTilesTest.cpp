/*
 * Checks the text and judgement that the deliverytiles functions turn delivery numbers into: tile
 * titles, values, details, changes against the period before, stage legends and the drill each
 * goal opens. The tests build OrgMetrics, DeliverySummary and StageSummary by hand, so no store,
 * network or event loop takes part. A shared window() supplies the usual numbers, and the tests
 * vary a copy of it or start from an empty one. The clock, calendar and locale are passed in with
 * each call that needs them, which keeps the expected strings the same on every machine.
 */
#include "overview/DeliveryTiles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Noon UTC on a Wednesday: a fixed moment, so nothing here depends on the day or time zone the
// tests run in.
const QDateTime now(QDate(2026, 3, 18), QTime(12, 0), Qt::UTC);
// Fixed because the decimal sign depends on the locale: a German one would write 3,5 where these
// tests expect 3.5.
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Durations are in seconds, so 10 * hour is 36000 and is shown as 10h.
constexpr double hour = 3600;

// Gives each pull request its own id and number; the other fields keep their defaults, since the
// tiles tested here count pull requests rather than read them.
MetricPullRequest merged(int n)
{
    MetricPullRequest pr;
    pr.id = QStringLiteral("PR_%1").arg(n);
    pr.number = n;
    return pr;
}

// An absent median with a count of 0 stands for a measure that had no samples.
DurationStat stat(std::optional<double> median, std::optional<double> p75 = std::nullopt, qint64 count = 1)
{
    return DurationStat{median, p75, count};
}

//! 28 days, 14 merged, 2 of them without review, with a cycle time and first review median.
OrgMetrics window()
{
    OrgMetrics metrics;
    // Exactly four weeks, so 14 merged come to 14 / 4 = 3.5 a week without rounding.
    metrics.window = MetricsWindow{28};
    for (int n = 1; n <= 14; ++n)
        metrics.merged.append(merged(n));
    // Taken from the merged list itself, so the share without review is 2 of 14, about 14.3%,
    // shown as 14%.
    metrics.mergedWithoutReview = {metrics.merged[0], metrics.merged[1]};
    metrics.cycleTime = stat(10 * hour, 20 * hour, 14);
    // Without a p75 the flow tile for this measure has no detail line, while the cycle time above
    // gets one.
    metrics.timeToFirstReview = stat(2 * hour, std::nullopt, 12);
    metrics.opened = 20;
    return metrics;
}

QStringList titles(const QList<StatTile> &tiles)
{
    QStringList out;
    for (const StatTile &tile : tiles)
        out.append(tile.title);
    return out;
}

TEST(DeliveryTilesTest, TheSummaryTilesOfTheOverview)
{
    const QList<StatTile> tiles = deliverytiles::summaryTiles(window(), now, IsoCalendar{}, english);
    // Comparing the whole list also settles the number of tiles before they are indexed below. The
    // extra parentheses keep the macro from splitting the braced list at its commas.
    ASSERT_EQ(titles(tiles), (QStringList{QStringLiteral("PRs merged"), QStringLiteral("Cycle time"),
                                          QStringLiteral("Time to first review"), QStringLiteral("Merged without review")}));
    EXPECT_EQ(tiles[0].value, QStringLiteral("14"));
    EXPECT_EQ(tiles[0].detail, QStringLiteral("3.5 a week"));
    EXPECT_EQ(tiles[1].value, QStringLiteral("10h"));
    EXPECT_EQ(tiles[1].detail, QStringLiteral("Median"));
    EXPECT_EQ(tiles[2].value, QStringLiteral("2.0h"));
    EXPECT_EQ(tiles[3].value, QStringLiteral("2"));
    EXPECT_EQ(tiles[3].detail, QStringLiteral("14% of merged"));
    for (const StatTile &tile : tiles) {
        EXPECT_EQ(tile.change, std::nullopt) << "no previous period: " << tile.title.toStdString();
        EXPECT_TRUE(tile.clickable());
    }
}

TEST(DeliveryTilesTest, ChangesAgainstThePeriodBeforeAreJudgedByWhatARiseMeans)
{
    OrgMetrics metrics = window();
    DeliverySummary previous;
    // Each figure is chosen for an easy change: merged 10 to 14 is +40%, cycle time 8h to 10h and
    // opened 16 to 20 are both +25%.
    previous.merged = 10;
    previous.cycleTime = stat(8 * hour);
    // A previous period without a median leaves nothing to compare with, so this tile shows its
    // value but no change.
    previous.timeToFirstReview = stat(std::nullopt, std::nullopt, 0);
    previous.opened = 16;
    previous.answeredShare = 0.5;
    // Shares change in percentage points, not percent: 2 of 14 is 14.3%, and 14.3 - 25 rounds to
    // -11 pp.
    previous.unreviewedShare = 0.25;
    metrics.previous = previous;
    metrics.answeredShare = 0.75;
    // Four requests, three of them given a response below, which leaves the "1 unanswered of 4" of
    // the detail.
    metrics.reviewOutcomes.resize(4);
    metrics.reviewOutcomes[0].respondedAt = now;
    metrics.reviewOutcomes[1].respondedAt = now;
    metrics.reviewOutcomes[2].respondedAt = now;

    const QList<StatTile> flow = deliverytiles::flowTiles(metrics, now, IsoCalendar{}, english);
    ASSERT_EQ(titles(flow), (QStringList{QStringLiteral("PRs opened"), QStringLiteral("PRs merged"),
                                         QStringLiteral("Cycle time"), QStringLiteral("Time to first review"),
                                         QStringLiteral("Review requests answered"), QStringLiteral("Merged without review")}));
    struct Case
    {
        const char *title;
        const char *value;
        std::optional<const char *> detail;
        // The flag says whether the move is for the worse: a longer cycle time is true, more
        // merges or fewer unreviewed ones are false, and opened pull requests are not judged.
        std::optional<StatChange> change;
    };
    const Case cases[] = {
        {"PRs opened", "20", "Whole weeks, org-wide", StatChange{QStringLiteral("+25%"), std::nullopt}},
        {"PRs merged", "14", "3.5 a week", StatChange{QStringLiteral("+40%"), false}},
        {"Cycle time", "10h", "Median · p75 20h", StatChange{QStringLiteral("+25%"), true}},
        {"Time to first review", "2.0h", std::nullopt, std::nullopt},
        {"Review requests answered", "75%", "1 unanswered of 4", StatChange{QStringLiteral("+25 pp"), false}},
        {"Merged without review", "2", "14% of merged", StatChange{QStringLiteral("-11 pp"), false}},
    };
    // The title check above stops the test unless there are six tiles, so cases[i] stays within
    // the array.
    for (qsizetype i = 0; i < flow.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(flow[i].title, QString::fromUtf8(c.title));
        EXPECT_EQ(flow[i].value, QString::fromUtf8(c.value));
        // An absent detail has to stay distinct from an empty one, so it is compared as an
        // optional. The texts go through fromUtf8 because some hold a middle dot.
        EXPECT_EQ(flow[i].detail, c.detail ? std::optional<QString>(QString::fromUtf8(*c.detail)) : std::nullopt);
        EXPECT_EQ(flow[i].change, c.change);
    }
    EXPECT_FALSE(flow[0].clickable()) << "opened pull requests have no list of their own";
    EXPECT_EQ(flow[4].drill, MetricDrill::of(MetricDrill::Kind::UnansweredRequests));

    // A previous period without an opened count leaves only that tile without a change.
    metrics.previous->opened.reset();
    const QList<StatTile> withoutOpened = deliverytiles::flowTiles(metrics, now, IsoCalendar{}, english);
    EXPECT_EQ(withoutOpened[0].change, std::nullopt);
    EXPECT_EQ(withoutOpened[1].change, flow[1].change);
    // Nothing merged before: no change for the merged count.
    metrics.previous->merged = 0;
    // A rise from 0 has no base to divide by, so no percentage can be given.
    EXPECT_EQ(deliverytiles::summaryTiles(metrics, now, IsoCalendar{}, english)[0].change, std::nullopt);
}

TEST(DeliveryTilesTest, AnEmptyWindowShowsDashesAndNoShares)
{
    OrgMetrics metrics;
    metrics.window = MetricsWindow{30};
    DeliverySummary previous;
    // The earlier period does have numbers, so what is missing below is due to the empty window
    // alone.
    previous.merged = 3;
    previous.unreviewedShare = 0.3;
    metrics.previous = previous;
    const QList<StatTile> flow = deliverytiles::flowTiles(metrics, now, IsoCalendar{}, english);
    EXPECT_EQ(flow[1].value, QStringLiteral("0"));
    EXPECT_EQ(flow[1].detail, QStringLiteral("0.0 a week"));
    // A count of nothing is a true 0, but a median or share of nothing is unknown and shows a
    // dash.
    EXPECT_EQ(flow[2].value, QStringLiteral("-"));
    EXPECT_EQ(flow[2].change, std::nullopt);
    EXPECT_EQ(flow[4].value, QStringLiteral("-"));
    EXPECT_EQ(flow[4].detail, QStringLiteral("0 unanswered of 0"));
    EXPECT_EQ(flow[5].value, QStringLiteral("0"));
    EXPECT_EQ(flow[5].detail, std::nullopt);
    EXPECT_EQ(flow[5].change, std::nullopt) << "whatever the previous share was";
}

// The turning point is a share of one half. Below it the text gives the share and the median of
// the pull requests that had the stage; from one half up it gives the overall median alone.
TEST(DeliveryTilesTest, StagesShowHowOftenTheyHappenWhenMostSkipThem)
{
    StageSummary rare;
    // Ten minutes overall against three hours when it happens: the two differ, so the text shows
    // which one was used.
    rare.overall = stat(600);
    rare.whenItHappens = stat(3 * hour);
    rare.share = 0.12;
    EXPECT_EQ(deliverytiles::stageValueText(rare, english), QStringLiteral("12% of PRs · 3.0h"));
    rare.whenItHappens = stat(std::nullopt, std::nullopt, 0);
    EXPECT_EQ(deliverytiles::stageValueText(rare, english), QStringLiteral("12% of PRs · -"));
    StageSummary half;
    half.overall = stat(2 * hour);
    half.whenItHappens = stat(5 * hour);
    half.share = 0.5;
    EXPECT_EQ(deliverytiles::stageValueText(half, english), QStringLiteral("2.0h")) << "exactly half: the overall median";
    StageSummary always;
    always.overall = stat(std::nullopt, std::nullopt, 0);
    always.share = 1;
    EXPECT_EQ(deliverytiles::stageValueText(always, english), QStringLiteral("-"));

    StageSummaries stages;
    // Only two of the four stages are set; the other two must still get an entry, with a bar of 0.
    // The rework stage goes in after its conditional median was cleared, hence the dash in its
    // legend.
    stages[CycleStage::Coding] = half;
    stages[CycleStage::Rework] = rare;
    const QList<deliverytiles::StageEntry> entries = deliverytiles::stageEntries(stages, english);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].title, QStringLiteral("Coding"));
    EXPECT_EQ(entries[0].median, 2 * hour);
    EXPECT_EQ(entries[0].barHelp, QStringLiteral("Coding: median 2.0h"));
    EXPECT_EQ(entries[1].title, QStringLiteral("Waiting for review"));
    EXPECT_EQ(entries[1].median, 0);
    EXPECT_EQ(entries[1].barHelp, QStringLiteral("Waiting for review: median 0s"));
    EXPECT_EQ(entries[2].explanation,
              QStringLiteral("First review to final approval. Zero when the first review is an approval"));
    EXPECT_EQ(entries[2].median, 600) << "the bar follows the overall median, the legend how often it happens";
    EXPECT_EQ(entries[2].value, QStringLiteral("12% of PRs · -"));
    // Entries must keep the order of allCycleStages, since a legend entry is matched to its stage
    // by position.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].drill, MetricDrill::stage(allCycleStages[std::size_t(i)]))
            << "a stage's legend entry opens that stage's drill";
    }
    EXPECT_EQ(entries[3].drill.title(), QStringLiteral("Merging"));
    EXPECT_NE(entries[2].drill, entries[3].drill);
}

} // namespace

namespace {

// Pairs each goal with the drill kind it must open; the kind's number in the trace tells which
// pair failed.
TEST(DeliveryTilesTest, AGoalRowOpensTheListOfItsMeasure)
{
    const std::vector<std::pair<GoalDrill, MetricDrill::Kind>> cases{
        {GoalDrill::CycleTime, MetricDrill::Kind::CycleTime},
        {GoalDrill::TimeToFirstReview, MetricDrill::Kind::TimeToFirstReview},
        {GoalDrill::MergedWithoutReview, MetricDrill::Kind::MergedWithoutReview},
        {GoalDrill::UnansweredRequests, MetricDrill::Kind::UnansweredRequests},
    };
    for (const auto &[goal, kind] : cases) {
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(deliverytiles::goalDrill(goal), MetricDrill::of(kind));
    }
    EXPECT_EQ(deliverytiles::goalDrill(GoalDrill::UnansweredRequests).title(), QStringLiteral("Unanswered review requests"));
}

} // namespace
