/*
 * Checks the geometry that the `spark` functions return for bars, broken lines and ticks, without
 * painting anything. Bars and lines with gaps run as tables: a row of values becomes one
 * parameterised test, which computes the shapes and compares them with heights, flags or counts
 * worked out by hand. Ticks and the dots of one unbroken line are compared with exact rectangles
 * and points. The expected numbers hold for y growing downwards in a frame 22 high.
 */
#include "ui/SparkCharts.h"

#include <gtest/gtest.h>

namespace {

QList<double> heights(const QList<spark::Bar> &bars)
{
    QList<double> out;
    for (const spark::Bar &bar : bars)
        out.append(bar.rect.height());
    return out;
}

// `heights` and `empty` need as many entries as `values`, because the test reads them by the bar's
// index.
struct BarsCase
{
    const char *name;
    bool histogram;
    QList<double> values;
    QList<double> heights;
    QList<bool> empty;
};

class SparkBars : public testing::TestWithParam<BarsCase>
{
};

TEST_P(SparkBars, StandOnTheBottomScaledToTheLargest)
{
    const BarsCase &c = GetParam();
    const QList<spark::Bar> bars = c.histogram ? spark::histogramBars(c.values) : spark::bars(c.values);
    ASSERT_EQ(bars.size(), c.values.size());
    const QList<double> got = heights(bars);
    for (qsizetype i = 0; i < got.size(); ++i) {
        // The tolerance is for shares that a double can't hold exactly, such as 1 / 10 * 22 = 2.2.
        EXPECT_NEAR(got[i], c.heights[i], 1e-9) << "bar " << i;
        EXPECT_EQ(bars[i].empty, c.empty[i]) << "bar " << i;
        EXPECT_DOUBLE_EQ(bars[i].rect.bottom(), spark::kHeight) << "every bar stands on the frame's bottom";
        EXPECT_DOUBLE_EQ(bars[i].rect.width(), c.histogram ? 12.0 : 7.0);
        if (i > 0) {
            EXPECT_DOUBLE_EQ(bars[i].rect.left() - bars[i - 1].rect.right(), 2.0) << "2 points apart";
        }
    }
}

// A histogram scales to its largest value but at least to 1, so 0.5 alone gives 11 and not 22. A
// zero is 1 high and marked empty; a negative value is 2 high and not marked.
INSTANTIATE_TEST_SUITE_P(
    Cases, SparkBars,
    testing::Values(BarsCase{"HistogramOfZeros", true, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {true, true, true, true, true, true}},
                    BarsCase{"HistogramTenAndOne", true, {10, 1}, {22, 2.2}, {false, false}},
                    BarsCase{"HistogramSmallCountsScaleToOne", true, {0.5}, {11}, {false}},
                    BarsCase{"BarsAllZero", false, {0, 0}, {1, 1}, {true, true}},
                    BarsCase{"BarsOneValueIsFull", false, {3}, {22}, {false}},
                    BarsCase{"BarsNegativeIsAStub", false, {-2, 4}, {2, 22}, {false, false}}),
    [](const testing::TestParamInfo<BarsCase> &param) { return std::string(param.param.name); });

struct LineCase
{
    const char *name;
    QList<std::optional<double>> values;
    qsizetype segments;
    qsizetype dots;
};

class SparkLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(SparkLine, BreaksAtMissingValues)
{
    const LineCase &c = GetParam();
    const spark::Line line = spark::line(c.values);
    EXPECT_EQ(line.segments.size(), c.segments);
    EXPECT_EQ(line.dots.size(), c.dots);
}

// A single value gives no dot at all, yet lone values around a gap give one each. A run of two or
// more gives one segment.
INSTANTIATE_TEST_SUITE_P(Cases, SparkLine,
                         testing::Values(LineCase{"None", {}, 0, 0}, LineCase{"One", {5.0}, 0, 0},
                                         LineCase{"GapBetweenLoneValues", {1.0, std::nullopt, 3.0}, 0, 2},
                                         LineCase{"TwoRuns", {1.0, 2.0, std::nullopt, 3.0, 4.0}, 2, 4},
                                         LineCase{"AllMissing", {std::nullopt, std::nullopt}, 0, 0}),
                         [](const testing::TestParamInfo<LineCase> &param) { return std::string(param.param.name); });

TEST(SparkTicks, StandOnTheTallestTicksBottomTwoPointsApart)
{
    const QList<QRectF> ticks = spark::ticks({9, 16, 5}, 4);
    ASSERT_EQ(ticks.size(), 3);
    // The top is the tallest height less its own, 16 - 9 = 7; the left edge moves on by 4 + 2 = 6.
    EXPECT_EQ(ticks[0], QRectF(0, 7, 4, 9));
    EXPECT_EQ(ticks[1], QRectF(6, 0, 4, 16));
    EXPECT_EQ(ticks[2], QRectF(12, 11, 4, 5));
    EXPECT_TRUE(spark::ticks({}, 4).isEmpty());
}

TEST(SparkLine, TheLargestValueSitsTwoPointsBelowTheTopAndZeroTwoAboveTheBottom)
{
    const spark::Line line = spark::line({0.0, 4.0, 2.0});
    ASSERT_EQ(line.dots.size(), 3);
    // Zero lies at 20 and the largest at 2, so 2 of 4 lies halfway, at 20 - 18 / 2 = 11.
    EXPECT_EQ(line.dots[0], QPointF(0, 20));
    EXPECT_EQ(line.dots[1], QPointF(50, 2));
    EXPECT_EQ(line.dots[2], QPointF(100, 11));
}

} // namespace
