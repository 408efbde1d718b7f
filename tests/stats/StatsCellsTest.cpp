// Bar scales, bar lengths and the tooltips of duration and waiting cells.
#include "stats/StatsCells.h"

#include "ui/RelativeDateText.h"

#include <gtest/gtest.h>

// The expected values fit the sorted element at index 0.9 x (n - 1), rounded to the nearest with
// halves up: for 7 values 5.4 gives index 5, which holds 6; for 26 values 22.5 gives index 23,
// which holds 24. The floor of one also covers an empty list, so a bar is not divided by zero.
TEST(BarScale, IsTheNinetiethPercentileOfTheValuesButAtLeastOne)
{
    struct Case
    {
        QList<double> values;
        double full;
    };
    // Out of order on purpose: the scale has to sort before it picks.
    QList<double> oneToSeven{7, 1, 6, 2, 5, 3, 4};
    QList<double> oneToTen;
    QList<double> oneToTwentySix;
    for (int i = 1; i <= 26; ++i) {
        oneToTwentySix.append(i);
        if (i <= 10)
            oneToTen.append(i);
    }
    const QList<Case> cases{
        {{}, 1},
        {{0.2, 0.5}, 1},
        {{30, 60, 90}, 90},
        {oneToSeven, 6},
        {oneToTen, 9},
        {oneToTwentySix, 24},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BarScale::of(c.values).full, c.full) << c.values.size();
}

// The width is value / full x 200, held between a stub of 4 and the whole 200. So 50 of 100 gives
// 100, and 200 of 100 stops at 200.
TEST(BarCell, BarsGrowWithTheValueFromAStubToTheWholeArea)
{
    struct Case
    {
        double value;
        double full;
        double width;
    };
    const QList<Case> cases{
        {1, 100, 4},    // 2 points, raised to the stub
        {50, 100, 100},
        {100, 100, 200},
        {200, 100, 200},
        {0, 100, 4},
        {-5, 100, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stats::barWidth(c.value, BarScale{c.full}, 200), c.width) << c.value;
}

// The fields are median, 75th percentile and count. Without a median there is nothing to say, even
// with a percentile and a count at hand; without a percentile just that part is dropped.
TEST(DurationHelp, SaysTheMedianCountAndSeventyFifthPercentile)
{
    struct Case
    {
        std::optional<DurationStat> stat;
        QString text;
    };
    const QList<Case> cases{
        {std::nullopt, QStringLiteral("Cycle time: nothing to measure yet")},
        {DurationStat{std::nullopt, 7200, 3}, QStringLiteral("Cycle time: nothing to measure yet")},
        {DurationStat{7200, 10800, 1}, QStringLiteral("Cycle time: 2.0h over 1 PR, p75 3.0h")},
        {DurationStat{7200, std::nullopt, 2}, QStringLiteral("Cycle time: 2.0h over 2 PRs")},
        {DurationStat{30, std::nullopt, 0}, QStringLiteral("Cycle time: 30s over 0 PRs")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(durationHelp(QStringLiteral("Cycle time"), c.stat), c.text);
}

TEST(WaitingCell, TooltipSaysHowManyWaitAndSinceWhen)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-05-15T12:00:00Z"), Qt::ISODate);
    ReviewerMetrics one;
    one.pending = 1;
    one.oldestPendingSince = now.addDays(-3);
    ReviewerMetrics two = one;
    two.pending = 2;
    // Two requests wait but no date is known. The tooltip then reads as if nobody waited, because
    // its sentence needs the oldest date.
    ReviewerMetrics undated;
    undated.pending = 2;

    EXPECT_EQ(stats::waitingHelp(WaitingCell{}, now), QStringLiteral("No open PRs waiting on their review"));
    EXPECT_EQ(stats::waitingHelp(WaitingCell{undated}, now), QStringLiteral("No open PRs waiting on their review"));
    // Worked out with the same helper, now and zone as the cell, so the test doesn't depend on the
    // wording of relative dates.
    const QString relativeText = relative::dateText(now.addDays(-3), now, IsoCalendar::shared().zone);
    EXPECT_EQ(stats::waitingHelp(WaitingCell{one}, now),
              QStringLiteral("1 open PR waiting on their review. The oldest asked them ") + relativeText + u'.');
    EXPECT_EQ(stats::waitingHelp(WaitingCell{two}, now),
              QStringLiteral("2 open PRs waiting on their review. The oldest asked them ") + relativeText + u'.');
}
