// The chart view offscreen: it paints its marks where its layout says, and reports the pointer
// and clicks as times, and draws its chart again only when what it shows changes.
#include "ui/ChartView.h"

#include "support/HoverText.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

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

//! The view as it paints itself, on white.
QImage rendered(ChartView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image);
    return image;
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

// A page scrolled by the wheel or the keys moves the chart under a pointer that stays still: what
// is under the pointer now is reported, and nothing once the chart has gone from under it.
TEST(ChartView, AChartScrolledUnderAStillPointerReportsWhatIsUnderItNow)
{
    QScrollArea area;
    area.resize(460, 300);
    auto *content = new QWidget;
    content->resize(440, 1000);
    auto *view = new ChartView(content);
    view->setGeometry(0, 40, 420, 160);
    view->setChart(barChart());
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QList<std::optional<QPointF>> positions;
    Recorded recorded;
    view->setPointerHandler([&](std::optional<double> at) { recorded.pointer.append(at); });
    view->setPositionHandler([&](std::optional<QPointF> at) { positions.append(at); });

    const chart::ChartLayout layout = view->chartLayout();
    const double middle = chart::seconds(mondays(2)[1]) + chart::kHalfWeekSeconds;
    const QPoint over(qRound(layout.xAt(middle)), qRound(layout.plot().bottom()) - 4);
    QTest::mouseMove(view, over);
    ASSERT_FALSE(positions.isEmpty());
    ASSERT_TRUE(positions.last());

    // Scrolled down a little: the pointer is over a lower part of the chart.
    area.verticalScrollBar()->setValue(20);
    QCoreApplication::processEvents();
    ASSERT_TRUE(positions.last());
    EXPECT_NEAR(positions.last()->y(), over.y() + 20, 1);
    ASSERT_TRUE(recorded.pointer.last());
    EXPECT_NEAR(*recorded.pointer.last(), middle, chart::kWeekSeconds * 3 / layout.plot().width());

    // Scrolled on until the chart has left the pointer: nothing is under it.
    area.verticalScrollBar()->setValue(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(positions.last(), std::nullopt);
    EXPECT_EQ(recorded.pointer.last(), std::nullopt);
    const qsizetype reported = positions.size();
    area.verticalScrollBar()->setValue(220);
    QCoreApplication::processEvents();
    EXPECT_EQ(positions.size(), reported) << "once it has gone, further scrolling reports nothing";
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

// A job's name too long for the room beside the plot is cut in the middle and shows whole under the
// pointer; a short one, or a place over the plot, has nothing to add.
TEST(ChartView, ARowLabelCutBesideThePlotShowsWholeUnderThePointer)
{
    chart::Chart c;
    c.x = {0, 10};
    c.y = {0, 10};
    const QString longName = QStringLiteral("build-and-test-every-platform-with-the-nightly-toolchain-and-all-the-extras");
    c.rows = {QStringLiteral("lint"), longName};
    c.rangeBars = {{0, 2, 8, QColor(0, 120, 0), 1, 3}, {1, 2, 8, QColor(0, 120, 0), 1, 3}};
    ChartView view;
    view.setChart(c);
    view.resize(420, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const chart::ChartLayout layout = view.chartLayout();
    const QPointF shortLabel(layout.plot().left() - 12, layout.rowBand(0).center().y());
    const QPointF longLabel(layout.plot().left() - 12, layout.rowBand(1).center().y());
    ASSERT_GT(QFontMetricsF(view.font()).horizontalAdvance(longName), layout.plot().left()) << "the name must be cut";
    EXPECT_EQ(view.cutRowLabelAt(longLabel), longName);
    EXPECT_EQ(hoverText(view, longLabel.toPoint()), longName);
    EXPECT_EQ(view.cutRowLabelAt(shortLabel), QString());
    EXPECT_EQ(hoverText(view, shortLabel.toPoint()), QString());
    EXPECT_EQ(view.cutRowLabelAt(QPointF(layout.plot().center().x(), longLabel.y())), QString());
    QToolTip::hideText();
}

TEST(ChartView, DotsStandWhereTheirLayoutPutsThemInTheirColourAndOpacity)
{
    // Dots of a scatter at places that fall between pixels, of three sizes and two opacities: each is
    // drawn in its colour at its centre and nothing of it shows beyond its edge.
    chart::Chart c;
    c.x = {0, 100};
    c.y = {0, 100};
    c.points = {{10.3, 20.7, 100, QColor(0, 0, 200), 1},
                {33.1, 61.9, 100, QColor(0, 0, 200), 0.35},
                {52.55, 44.45, 400, QColor(200, 0, 0), 1},
                {80.9, 80.2, 36, QColor(0, 150, 0), 0.9}};
    ChartView view;
    view.setChart(c);
    view.resize(437, 263);
    const QImage image = rendered(view);
    const chart::ChartLayout layout = view.chartLayout();
    // What the view shows where it draws nothing.
    const QColor ground(image.pixel(1, 1));
    for (const chart::PointMark &dot : c.points) {
        SCOPED_TRACE(dot.x);
        const QRectF square = layout.pointRect(dot);
        const QColor centre(image.pixel(square.center().toPoint()));
        const auto blended = [&](int channel, int white) { return int(std::lround(channel * dot.opacity + white * (1 - dot.opacity))); };
        EXPECT_NEAR(centre.red(), blended(dot.color.red(), ground.red()), 2);
        EXPECT_NEAR(centre.green(), blended(dot.color.green(), ground.green()), 2);
        EXPECT_NEAR(centre.blue(), blended(dot.color.blue(), ground.blue()), 2);
        // Beyond the edge by a pixel and a half, left, right, above and below.
        const double reach = square.width() / 2 + 1.5;
        for (const QPointF &beyond : {square.center() + QPointF(reach, 0), square.center() - QPointF(reach, 0),
                                      square.center() + QPointF(0, reach), square.center() - QPointF(0, reach)})
            EXPECT_EQ(QColor(image.pixel(beyond.toPoint())), ground) << beyond.x() << "," << beyond.y();
        // Just inside the edge, it is still the dot's.
        const QColor inside(image.pixel((square.center() + QPointF(square.width() / 2 - 1.5, 0)).toPoint()));
        EXPECT_NE(inside, ground);
    }
}

//! A chart at `top` on a page taller than the scroll area it stands in (200 points high), shown.
struct ChartOnAPage
{
    explicit ChartOnAPage(int top)
        : content(new QWidget)
        , view(new ChartView(content))
    {
        area.resize(460, 200);
        content->setFixedSize(440, 900);
        view->setGeometry(0, top, 420, 160);
        view->setChart(barChart());
        area.setWidget(content);
        area.show();
    }

    QScrollArea area;
    QWidget *content;
    ChartView *view;
};

TEST(ChartView, DrawsItsChartOnceForRepaintsUntilTheChartOrSizeChanges)
{
    // A page scrolled over a chart repaints it at every step; the marks are drawn once.
    ChartOnAPage page(300);
    QScrollArea &area = page.area;
    ChartView *view = page.view;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    const auto scrolledThrough = [&] {
        for (int value = 0; value <= bar->maximum(); value += 40) {
            bar->setValue(value);
            area.viewport()->repaint();
        }
        bar->setValue(0);
        area.viewport()->repaint();
    };
    scrolledThrough();
    ASSERT_EQ(view->drawings(), 1);
    scrolledThrough();
    EXPECT_EQ(view->drawings(), 1);

    // The same chart set again (its numbers read anew, unchanged) keeps its picture.
    view->setChart(barChart());
    scrolledThrough();
    EXPECT_EQ(view->drawings(), 1);

    // What it shows changing is drawn again, once.
    chart::Chart taller = barChart();
    taller.bars[0].value = 9;
    view->setChart(taller);
    scrolledThrough();
    EXPECT_EQ(view->drawings(), 2);
    view->resize(400, 160);
    scrolledThrough();
    EXPECT_EQ(view->drawings(), 3);
    QPalette dark = view->palette();
    dark.setColor(QPalette::Window, Qt::black);
    view->setPalette(dark);
    scrolledThrough();
    EXPECT_EQ(view->drawings(), 4);
    // A hidden chart keeps no picture: it is drawn again when it shows.
    view->hide();
    view->show();
    scrolledThrough();
    EXPECT_EQ(view->drawings(), 5);
}

TEST(ChartView, AChartBelowTheFoldIsDrawnAheadSoThatScrollingToItOnlyCopiesIt)
{
    // The first End on a page brings its lower charts in: their pictures are drawn in a quiet turn
    // beforehand, so that the key's turn copies them.
    ChartOnAPage page(600);
    QScrollArea &area = page.area;
    QWidget *content = page.content;
    ChartView *view = page.view;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.viewport()->repaint();
    ASSERT_FALSE(view->visibleRegion().intersects(view->rect())) << "the chart starts out of sight";
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->drawings() == 1; }, 5 * ChartView::aheadDelay + 1000))
        << "drawn ahead: " << view->drawings();
    EXPECT_TRUE(view->pictureCurrent());

    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(bar->maximum());
    area.viewport()->repaint();
    EXPECT_EQ(view->drawings(), 1) << "brought into sight, copied";
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(view->drawings(), 1);

    // A change out of sight is drawn ahead once more, and reads as a fresh drawing does.
    bar->setValue(0);
    area.viewport()->repaint();
    chart::Chart taller = barChart();
    taller.bars[0].value = 9;
    view->setChart(taller);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->drawings() == 2; }, 5 * ChartView::aheadDelay + 1000))
        << "drawn ahead: " << view->drawings();
    auto *fresh = new ChartView(content);
    fresh->setGeometry(QRect(QPoint(0, 0), view->size()));
    fresh->setChart(taller);
    fresh->show();
    EXPECT_EQ(view->grab().toImage(), fresh->grab().toImage());
    EXPECT_NE(view->grab().toImage(), shown);
    EXPECT_EQ(view->drawings(), 2);
}

TEST(ChartView, AHiddenChartIsNotDrawnAheadAndIsWhenItShowsAgain)
{
    ChartOnAPage page(600);
    QScrollArea &area = page.area;
    QWidget *content = page.content;
    ChartView *view = page.view;
    // Hidden before its turn came (its page switched away): it keeps no picture and draws none,
    // nor after a change while hidden.
    content->hide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QTest::qWait(3 * ChartView::aheadDelay);
    EXPECT_EQ(view->drawings(), 0);
    chart::Chart taller = barChart();
    taller.bars[0].value = 9;
    view->setChart(taller);
    view->resize(400, 160);
    QTest::qWait(3 * ChartView::aheadDelay);
    EXPECT_EQ(view->drawings(), 0);

    // Shown again, still out of sight: drawn ahead, once.
    content->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->drawings() == 1; }, 5 * ChartView::aheadDelay + 1000))
        << "drawn ahead: " << view->drawings();
    QTest::qWait(3 * ChartView::aheadDelay);
    EXPECT_EQ(view->drawings(), 1);
}

TEST(ChartView, ShowsTheMarksOfItsNewChartAfterAChange)
{
    ChartView view;
    view.setChart(barChart());
    view.resize(420, 160);
    const QImage before = rendered(view);

    chart::Chart recoloured = barChart();
    recoloured.bars[0].color = QColor(0, 0, 210);
    view.setChart(recoloured);
    const QImage after = rendered(view);

    const QPoint centre = view.chartLayout().barRect(view.chart().bars[0]).center().toPoint();
    EXPECT_EQ(QColor(before.pixel(centre)), QColor(200, 0, 0));
    EXPECT_EQ(QColor(after.pixel(centre)), QColor(0, 0, 210));
}
