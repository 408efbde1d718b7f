// The chart view offscreen: it paints its marks where its layout says, and reports the pointer
// and clicks as times.
#include "ui/ChartView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

namespace {

QList<QDateTime> mondays(int count)
{
    QList<QDateTime> weeks;
    const QDateTime first = QDateTime::fromString(QStringLiteral("2024-03-04T00:00:00Z"), Qt::ISODate);
    for (int i = 0; i < count; ++i)
        weeks.append(first.addDays(7 * i));
    return weeks;
}

chart::Chart barChart()
{
    const QList<QDateTime> weeks = mondays(3);
    chart::Chart c;
    c.x = chart::weekScale(weeks);
    c.y = {0, 10};
    c.valueTicks = {{0, QStringLiteral("0")}, {5, QStringLiteral("5")}, {10, QStringLiteral("10")}};
    c.timeLabels = chart::weekAxisLabels(weeks, QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone::utc());
    const double start = chart::seconds(weeks[1]);
    c.bars = {{start, start + chart::kWeekSeconds, 8, 0, 1, QColor(200, 0, 0), 1, 4}};
    c.legend = {{QStringLiteral("Merged"), QColor(200, 0, 0)}};
    return c;
}

struct Recorded
{
    QList<std::optional<double>> pointer;
    QList<std::optional<double>> clicks;
};

} // namespace

TEST(ChartView, PaintsABarWhereItsLayoutPutsIt)
{
    ChartView view;
    view.setChart(barChart());
    view.resize(420, 160);
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image);

    const QRectF bar = view.chartLayout().barRect(view.chart().bars[0]);
    ASSERT_GT(bar.height(), 10);
    EXPECT_EQ(QColor(image.pixel(bar.center().toPoint())), QColor(200, 0, 0));
    // The week before has no bar.
    const QPoint before = bar.center().toPoint() - QPoint(static_cast<int>(view.chartLayout().plot().width() / 3), 0);
    EXPECT_NE(QColor(image.pixel(before)), QColor(200, 0, 0));
}

TEST(ChartView, ReportsThePointerAndClicksAsTimes)
{
    ChartView view;
    view.setChart(barChart());
    view.resize(420, 160);
    view.show();
    Recorded recorded;
    view.setPointerHandler([&](std::optional<double> at) { recorded.pointer.append(at); });
    view.setClickHandler([&](std::optional<double> at) { recorded.clicks.append(at); });

    const chart::ChartLayout layout = view.chartLayout();
    const double middle = chart::seconds(mondays(2)[1]) + chart::kHalfWeekSeconds;
    const QPoint over(qRound(layout.xAt(middle)), qRound(layout.plot().center().y()));
    QTest::mouseMove(&view, over);
    ASSERT_FALSE(recorded.pointer.isEmpty());
    ASSERT_TRUE(recorded.pointer.last());
    // Within the width of one pixel of the middle.
    EXPECT_NEAR(*recorded.pointer.last(), middle, chart::kWeekSeconds * 3 / layout.plot().width());

    QTest::mouseClick(&view, Qt::LeftButton, {}, over);
    ASSERT_EQ(recorded.clicks.size(), 1);
    EXPECT_NEAR(*recorded.clicks[0], middle, chart::kWeekSeconds * 3 / layout.plot().width());
    QTest::mouseClick(&view, Qt::RightButton, {}, over); // only the primary button clicks
    EXPECT_EQ(recorded.clicks.size(), 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(recorded.pointer.last(), std::nullopt);
}

TEST(ChartView, AChartWithoutTimeReportsNoTime)
{
    ChartView view;
    view.resize(420, 160);
    view.show();
    std::optional<std::optional<double>> reported;
    view.setPointerHandler([&](std::optional<double> at) { reported = at; });
    QTest::mouseMove(&view, QPoint(200, 80));
    ASSERT_TRUE(reported);
    EXPECT_EQ(*reported, std::nullopt);
}

TEST(ChartView, PaintsRangeBarsOnTheirRowsAndCrossesAsTwoStrokes)
{
    chart::Chart c;
    c.x = {0, 10};
    c.y = {0, 10};
    c.rows = {QStringLiteral("lint"), QStringLiteral("test")};
    c.rangeBars = {{1, 2, 8, QColor(0, 120, 0), 1, 3}};
    c.points = {{9, 9, 400, QColor(0, 0, 200), 1, chart::PointShape::Cross}};
    ChartView view;
    view.setChart(c);
    view.resize(420, 120);
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image);

    const chart::ChartLayout layout = view.chartLayout();
    const QRectF bar = layout.rangeBarRect(c.rangeBars[0]);
    EXPECT_EQ(QColor(image.pixel(bar.center().toPoint())), QColor(0, 120, 0));
    // The other row stays empty under the bar's span.
    const QPointF above(bar.center().x(), layout.rowBand(0).center().y());
    EXPECT_NE(QColor(image.pixel(above.toPoint())), QColor(0, 120, 0));
    // A cross is drawn through its centre, and leaves the middle of an edge of its square open.
    const QRectF cross = layout.pointRect(c.points[0]);
    EXPECT_EQ(QColor(image.pixel(cross.center().toPoint())), QColor(0, 0, 200));
    EXPECT_NE(QColor(image.pixel(QPointF(cross.center().x(), cross.top() + 1).toPoint())), QColor(0, 0, 200));
}
