#include "overview/FlowGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace flowgeometry;

TEST(FlowGeometryTest, ItemsWrapGreedilyAtTheTrailingEdge)
{
    const QList<QSizeF> three{{40, 20}, {40, 20}, {40, 20}};
    EXPECT_EQ(fittingSize(three, 100, 14), QSizeF(100, 46));
    EXPECT_EQ(place(three, QRectF(0, 0, 100, 46), 14),
              (QList<QRectF>{QRectF(0, 0, 40, 20), QRectF(54, 0, 40, 20), QRectF(0, 26, 40, 20)}));
    // Bounds away from the origin keep the same shape.
    EXPECT_EQ(place(three, QRectF(10, 5, 100, 46), 14).last(), QRectF(10, 31, 40, 20));
}

TEST(FlowGeometryTest, EdgeCasesOfTheFlow)
{
    EXPECT_EQ(fittingSize({}, std::nullopt, 14), QSizeF(0, 0));
    EXPECT_EQ(fittingSize({}, 80, 14), QSizeF(80, 0));
    EXPECT_TRUE(place({}, QRectF(0, 0, 80, 0), 14).isEmpty());
    // Unbounded: one line, the gaps only between items.
    EXPECT_EQ(fittingSize({{40, 20}, {30, 10}, {20, 15}}, std::nullopt, 14), QSizeF(118, 20));
    // Too wide for the line: it stands alone and overflows; the width stays the offered one.
    EXPECT_EQ(fittingSize({{150, 20}}, 100, 14), QSizeF(100, 20));
    EXPECT_EQ(place({{150, 20}}, QRectF(0, 0, 100, 20), 14), QList<QRectF>{QRectF(0, 0, 150, 20)});
    // A line is as tall as its tallest item.
    const QList<QSizeF> mixed{{40, 20}, {40, 30}, {40, 10}};
    EXPECT_EQ(fittingSize(mixed, 100, 14), QSizeF(100, 46));
    EXPECT_EQ(place(mixed, QRectF(0, 0, 100, 46), 14).last().top(), 36);
    // Reaching the trailing edge exactly stays on the line.
    EXPECT_EQ(fittingSize({{50, 10}, {36, 10}}, 100, 14), QSizeF(100, 10));
    EXPECT_EQ(fittingSize({{50, 10}, {37, 10}}, 100, 14), QSizeF(100, 26));
}

TEST(FlowGeometryTest, TileGridColumnsFitAtTheirMinimumWidth)
{
    EXPECT_EQ(columnCount(0), 1);
    EXPECT_EQ(columnCount(189), 1);
    EXPECT_EQ(columnCount(391), 1);
    EXPECT_EQ(columnCount(392), 2);
    EXPECT_EQ(columnCount(593), 2);
    EXPECT_EQ(columnCount(594), 3);
    EXPECT_EQ(columnCount(640, 300, 12), 2);
}

TEST(FlowGeometryTest, StageSegmentsShareTheWidthLeftAfterTheGaps)
{
    const double hour = 3600;
    EXPECT_EQ(segmentWidths({hour, 3 * hour, 0, 2 * hour}, 606), (QList<double>{100, 300, 0, 200}));
    // Every median 0: the total counts as 1, so every segment is empty.
    EXPECT_EQ(segmentWidths({0, 0, 0, 0}, 606), (QList<double>{0, 0, 0, 0}));
    // Narrower than the gaps: nothing below zero.
    EXPECT_EQ(segmentWidths({10, 10, 10, 10}, 4), (QList<double>{0, 0, 0, 0}));
}

} // namespace
