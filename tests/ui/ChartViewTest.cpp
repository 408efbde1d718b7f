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
