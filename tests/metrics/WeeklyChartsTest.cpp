// The two weekly charts, offscreen: the bars and line they build from a few weeks (and that they
// are painted where the layout puts them), the hours scale, the week axis, and what pointing at a
// week and clicking it do, driven through the chart view the way a pointer would and read back from
// the chart's value and caption.
#include "metrics/WeeklyCycleTimeChart.h"
#include "metrics/WeeklyThroughputChart.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

namespace {

// Drives both weekly charts from hand-made weeks and reads the outcome from the chart value, the
// caption and, in places, the painted pixels. A chart must go through `prepare` first, because the
// helpers turn a time into a pixel through its current layout. Pointer events are then delivered
// directly to the chart view, and the hovered week, caption and marks are read straight after.
// Weeks are counted from Monday 4 March 2024 in UTC, so each expected date can be worked out: week
// 1 is 11 March, week 2 is 18 March.
QDateTime monday(int week)
{
    return QDateTime::fromString(QStringLiteral("2024-03-04T00:00:00Z"), Qt::ISODate).addDays(7 * week);
}

// Median and upper quartile are in seconds, while the cycle time chart shows hours.
DurationStat stat(std::optional<double> median, std::optional<double> p75, qint64 count)
{
    return {median, p75, count};
}

// Three weeks: the second has no opened count and no median (its merged pull requests had no
// cycle time), the third the largest median.
QList<WeekMetrics> threeWeeks()
{
    // Each row gives start, opened, merged and cycle time. The second week merged 5 but has a
    // cycle time count of 0, which shows which of the two numbers a caption uses.
    return {
        {monday(0), 4, 6, stat(1.5 * 3600, 2 * 3600, 6)},
        {monday(1), std::nullopt, 5, stat(std::nullopt, std::nullopt, 0)},
        {monday(2), 7, 3, stat(10 * 3600, 12 * 3600, 3)},
    };
}

// Weeks that differ only in their start, for cases where just the number of weeks matters.
QList<WeekMetrics> plainWeeks(int count)
{
    QList<WeekMetrics> weeks;
    for (int i = 0; i < count; ++i)
        weeks.append({monday(i), 1, 1, stat(3600, 3600, 1)});
    return weeks;
}

// Locale and zone are fixed because month names, decimal signs and the day a week starts on would
// otherwise follow the machine. The size is fixed because pixel positions depend on it.
template<typename Chart>
void prepare(Chart &chart, QList<WeekMetrics> weeks)
{
    chart.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    chart.setTimeZone(QTimeZone::utc());
    chart.setWeeks(std::move(weeks));
    chart.resize(560, 260);
    chart.show();
}

// The centre of a week on the time axis, in seconds: for 4 March that is 7 March 12:00. Points and
// hover rules are expected exactly there.
double middle(const QDateTime &start)
{
    return chart::seconds(start) + chart::kHalfWeekSeconds;
}

// Where the pointer stands over the plot at time `at`.
QPoint pointAt(const WeeklyChart &chart, double at)
{
    // The layout is asked for on each call, since new weeks or a new size move every time to
    // another pixel.
    const chart::ChartLayout layout = chart.chartView()->chartLayout();
    return QPoint(qRound(layout.xAt(at)), qRound(layout.plot().center().y()));
}

// The pointer moving over the chart. Sent to the chart alone: a move of the shared cursor would
// also make every other chart on screen hear that the pointer left it.
void hover(WeeklyChart &chart, double at)
{
    const QPointF local = pointAt(chart, at);
    QMouseEvent event(QEvent::MouseMove, local, chart.chartView()->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // `sendEvent` returns only after the view has handled the move, so the caller can read the
    // hovered week on its next line without running an event loop.
    QCoreApplication::sendEvent(chart.chartView(), &event);
}

void leave(WeeklyChart &chart)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(chart.chartView(), &event);
}

// Opacities in the order of the bars, two to a week with opened first: week n has entries 2n and
// 2n + 1.
QList<double> barOpacities(const WeeklyChart &chart)
{
    QList<double> opacities;
    for (const chart::BarMark &bar : chart.chartView()->chart().bars)
        opacities.append(bar.opacity);
    return opacities;
}

// The chart view as painted, in its own coordinates.
QImage painted(const WeeklyChart &chart)
{
    // One image pixel per unit of the view, so that rectangles from the layout can be looked up in
    // the image unchanged.
    QImage image(chart.chartView()->size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents; without the fill, places the view leaves unpainted
    // would hold random colours.
    image.fill(Qt::white);
    chart.chartView()->render(&image);
    return image;
}

QColor colourAt(const QImage &image, const QPointF &at)
{
    return QColor(image.pixel(at.toPoint()));
}

} // namespace

TEST(WeeklyThroughputChart, TwoPointsPerWeekOpenedFirstWithAMissingCountAsZero)
{
    const QList<ThroughputPoint> points = throughputPoints(threeWeeks());
    ASSERT_EQ(points.size(), 6);
    EXPECT_EQ(points[0], (ThroughputPoint{monday(0), QStringLiteral("Opened"), 4}));
    EXPECT_EQ(points[1], (ThroughputPoint{monday(0), QStringLiteral("Merged"), 6}));
    EXPECT_EQ(points[2], (ThroughputPoint{monday(1), QStringLiteral("Opened"), 0}));
    EXPECT_EQ(points[3], (ThroughputPoint{monday(1), QStringLiteral("Merged"), 5}));
    // The id joins the start of the week, in seconds since 1970 with one decimal, and the series
    // name. The name keeps the two points of one week apart.
    EXPECT_EQ(points[0].id(), QStringLiteral("1709510400.0-Opened"));
    QSet<QString> ids;
    for (const ThroughputPoint &point : points)
        ids.insert(point.id());
    // A set drops duplicates, so equal sizes mean that no two points share an id.
    EXPECT_EQ(ids.size(), points.size());
    EXPECT_TRUE(throughputPoints({}).isEmpty());
}

TEST(WeeklyThroughputChart, BarsSideBySideOnACountScale)
{
    WeeklyThroughputChart chart;
    prepare(chart, threeWeeks());
    const chart::Chart &value = chart.chartView()->chart();
    ASSERT_EQ(value.bars.size(), 6);
    const QImage image = painted(chart);
    const chart::ChartLayout layout = chart.chartView()->chartLayout();
    // Bars 4 and 5 belong to the third week, with 7 opened and 3 merged. Both have some height, so
    // their centres lie on painted colour; the empty bar 2 would offer none.
    EXPECT_EQ(colourAt(image, layout.barRect(value.bars[4]).center()), chart::paletteColor(chart::Slot::Blue));
    EXPECT_EQ(colourAt(image, layout.barRect(value.bars[5]).center()), chart::paletteColor(chart::Slot::Orange));
    EXPECT_EQ(value.bars[0].slot, 0);
    EXPECT_EQ(value.bars[1].slot, 1);
    EXPECT_EQ(value.bars[2].value, 0); // no opened count: a bar of height 0
    EXPECT_EQ(value.bars[0].color, chart::paletteColor(chart::Slot::Blue));
    EXPECT_EQ(value.bars[1].color, chart::paletteColor(chart::Slot::Orange));
    EXPECT_EQ(value.y.upper, 7); // the largest count, on whole steps
    EXPECT_EQ(value.valueTicks.constLast().label, QStringLiteral("7"));
    ASSERT_EQ(value.legend.size(), 2);
    EXPECT_EQ(value.legend[0].name, QStringLiteral("Opened"));
    EXPECT_EQ(value.legend[1].name, QStringLiteral("Merged"));
    EXPECT_EQ(barOpacities(chart), QList<double>(6, 1.0));
    // The flag marks the text as a hint, as opposed to the values of a week.
    EXPECT_EQ(chart.caption(), (chart::Caption{QStringLiteral("Hover a week for values, click to see its merged PRs."), true}));
}

TEST(WeeklyThroughputChart, PointingAtAWeekDimsTheOthersAndGivesItsCounts)
{
    WeeklyThroughputChart chart;
    prepare(chart, threeWeeks());

    hover(chart, middle(monday(1)));
    EXPECT_EQ(chart.hoveredWeek(), monday(1));
    // Entries 2 and 3 are the second week and keep full strength; the other weeks drop to 0.4.
    EXPECT_EQ(barOpacities(chart), (QList<double>{0.4, 0.4, 1, 1, 0.4, 0.4}));
    // The caption shows a dash for the missing opened count, although the bar is drawn as 0.
    EXPECT_EQ(chart.caption(), (chart::Caption{QStringLiteral("Week of 11 Mar: - opened, 5 merged"), false}));
    // A week's counts are drawn with digits of one width; the hint is plain text.
    EXPECT_EQ(chart.captionFont().family(), kit::withMonospacedDigits(theme::font(TextStyle::Callout)).family());

    // A day before the middle is still within the week of 18 March: the pointer need not stand at
    // its centre.
    hover(chart, middle(monday(2)) - 86400);
    EXPECT_EQ(chart.caption().text, QStringLiteral("Week of 18 Mar: 7 opened, 3 merged"));

    leave(chart);
    EXPECT_EQ(chart.hoveredWeek(), std::nullopt);
    EXPECT_EQ(barOpacities(chart), QList<double>(6, 1.0));
    EXPECT_TRUE(chart.caption().isHint);
    EXPECT_EQ(chart.captionFont().family(), theme::font(TextStyle::Callout).family());
}

TEST(WeeklyThroughputChart, AClickPicksTheNearestWeekAndNothingFarFromEveryWeek)
{
    // Two weeks a month apart: between them lie two weeks' worth of time near neither.
    QList<WeekMetrics> weeks = threeWeeks();
    // Once the middle week is gone, index 1 is the former third week, which the next line moves to
    // 1 April.
    weeks.removeAt(1);
    weeks[1].start = monday(4);
    WeeklyThroughputChart chart;
    prepare(chart, weeks);
    QList<QDateTime> picked;
    chart.setOnSelectWeek([&](const QDateTime &week) { picked.append(week); });

    QTest::mouseClick(chart.chartView(), Qt::LeftButton, {}, pointAt(chart, middle(monday(0)) + 3600));
    EXPECT_EQ(picked, QList<QDateTime>{monday(0)});
    // Four days before the middle is half a day before that week even starts, yet it is picked:
    // nearness reaches a little beyond the week itself.
    QTest::mouseClick(chart.chartView(), Qt::LeftButton, {}, pointAt(chart, middle(monday(4)) - 4 * 86400));
    EXPECT_EQ(picked, (QList<QDateTime>{monday(0), monday(4)}));

    // A week is hovered first, so that the move into the gap has something to clear.
    hover(chart, middle(monday(0)));
    // The middle of week 2 is 14 days from the middles of both remaining weeks, too far from
    // either.
    hover(chart, middle(monday(2)));
    EXPECT_EQ(chart.hoveredWeek(), std::nullopt);
    EXPECT_TRUE(chart.caption().isHint);
    QTest::mouseClick(chart.chartView(), Qt::LeftButton, {}, pointAt(chart, middle(monday(2))));
    // Still the two earlier picks: the click in the gap added none.
    EXPECT_EQ(picked.size(), 2);
}

TEST(WeeklyThroughputChart, WithoutWeeksThereAreNoBarsAndNothingToPick)
{
    WeeklyThroughputChart chart;
    prepare(chart, {});
    painted(chart); // draws its empty scale without a week to place
    EXPECT_TRUE(chart.chartView()->chart().bars.isEmpty());
    EXPECT_TRUE(chart.caption().isHint);
    bool picked = false;
    chart.setOnSelectWeek([&](const QDateTime &) { picked = true; });
    // The pointer is placed by pixel and not by time, as there is no week to aim at.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 60), chart.chartView()->mapToGlobal(QPointF(200, 60)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.chartView(), &move);
    QTest::mouseClick(chart.chartView(), Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_FALSE(picked);
    EXPECT_EQ(chart.hoveredWeek(), std::nullopt);
}

TEST(WeeklyCharts, EightWeeksAreAllLabelledAndNineEverySecondOne)
{
    WeeklyThroughputChart throughput;
    WeeklyCycleTimeChart cycle;
    prepare(throughput, plainWeeks(8));
    prepare(cycle, plainWeeks(8));
    EXPECT_EQ(throughput.chartView()->chart().timeLabels.size(), 8);
    EXPECT_EQ(cycle.chartView()->chart().timeLabels.size(), 8);
    // The same charts get one week more, so the labels must be worked out anew and not kept from
    // before.
    throughput.setWeeks(plainWeeks(9));
    cycle.setWeeks(plainWeeks(9));
    const auto labels = cycle.chartView()->chart().timeLabels;
    // Weeks 0, 2, 4, 6 and 8 keep their labels, so the second label is week 2, 18 March.
    ASSERT_EQ(labels.size(), 5);
    EXPECT_EQ(labels[1].text, QStringLiteral("18 Mar"));
    // Both charts label their weeks alike for the same data.
    EXPECT_EQ(throughput.chartView()->chart().timeLabels, labels);
}

TEST(WeeklyCycleTimeChart, PointsAndScaleTop)
{
    const QList<CyclePoint> points = cyclePoints(threeWeeks());
    ASSERT_EQ(points.size(), 2); // the week without a median has none
    // Seconds become hours: 5400 s are 1.5.
    EXPECT_EQ(points[0], (CyclePoint{monday(0), 1.5}));
    EXPECT_EQ(points[1], (CyclePoint{monday(2), 10}));

    // The top lies 15 % above the largest median: 10 × 1.15. The tolerance allows for rounding in
    // the product.
    EXPECT_NEAR(cycleScaleTop(points), 11.5, 1e-12);
    // A median of 20 minutes would give a top of about 0.38, but the scale is never based on less
    // than half an hour: 0.5 × 1.15.
    EXPECT_NEAR(cycleScaleTop({{monday(0), 20.0 / 60}}), 0.575, 1e-12);
    // With no points at all the base is one hour: 1 × 1.15.
    EXPECT_NEAR(cycleScaleTop({}), 1.15, 1e-12);
}

TEST(WeeklyCycleTimeChart, ALineBridgesAWeekWithoutAMedianAndTheScaleIsInDurations)
{
    WeeklyCycleTimeChart chart;
    prepare(chart, threeWeeks());
    const chart::Chart &value = chart.chartView()->chart();
    ASSERT_EQ(value.lines.size(), 1);
    // Looks up the centre of the third week's dot, which shows that the marks are painted where
    // the layout says.
    EXPECT_EQ(colourAt(painted(chart), chart.chartView()->chartLayout().pointRect(value.points[1]).center()),
              chart::paletteColor(chart::Slot::Blue));
    ASSERT_EQ(value.lines[0].points.size(), 2);
    // The line runs straight from the first week to the third. Its x is the middle of the week in
    // seconds, its y the median in hours.
    EXPECT_EQ(value.lines[0].points[1], QPointF(middle(monday(2)), 10));
    EXPECT_EQ(value.lines[0].width, 2);
    ASSERT_EQ(value.points.size(), 2);
    EXPECT_EQ(value.points[0].size, 50);
    EXPECT_TRUE(value.rules.isEmpty());
    EXPECT_EQ(value.y, (chart::LinearScale{0, 11.5}));
    QStringList labels;
    for (const chart::ValueTick &tick : value.valueTicks)
        labels.append(tick.label);
    // Steps of two hours up to the last one below 11.5. Zero reads "0s", and from 10 hours on the
    // decimal is dropped.
    EXPECT_EQ(labels, (QStringList{"0s", "2.0h", "4.0h", "6.0h", "8.0h", "10h"}));
    // At rest the caption is a single space, not an empty text, and counts as a hint.
    EXPECT_EQ(chart.caption(), (chart::Caption{QStringLiteral(" "), true}));
}

TEST(WeeklyCycleTimeChart, HoveringAWeekWithoutAMedianStillDrawsItsRuleAndCaption)
{
    WeeklyCycleTimeChart chart;
    prepare(chart, threeWeeks());

    hover(chart, middle(monday(1)));
    const chart::Chart &value = chart.chartView()->chart();
    ASSERT_EQ(value.rules.size(), 1);
    // The rule stands at the middle of the week, though no median is plotted there.
    EXPECT_DOUBLE_EQ(value.rules[0].x, middle(monday(1)));
    EXPECT_EQ(value.rules[0].opacity, 0.5);
    EXPECT_EQ(value.points[0].size, 50); // no point of its own to enlarge
    EXPECT_EQ(value.points[1].size, 50);
    // The 5 is the merged count of the week; its cycle time count is 0.
    EXPECT_EQ(chart.caption().text, QStringLiteral("Week of 11 Mar: median -, p75 - over 5 PRs"));
    EXPECT_EQ(chart.captionFont().family(), kit::withMonospacedDigits(theme::font(TextStyle::Callout)).family());

    hover(chart, middle(monday(2)));
    // The point of the hovered week grows from 50 to 90.
    EXPECT_EQ(chart.chartView()->chart().points[1].size, 90);
    EXPECT_EQ(chart.caption(), (chart::Caption{QStringLiteral("Week of 18 Mar: median 10h, p75 12h over 3 PRs"), false}));
}

TEST(WeeklyCycleTimeChart, WithoutAnyMedianTheScaleIsOneHourAndAWeekCanStillBeHovered)
{
    QList<WeekMetrics> weeks = threeWeeks();
    // Only the cycle times are emptied. The merged counts stay, and the caption below still reads
    // "over 6 PRs".
    for (WeekMetrics &week : weeks)
        week.cycleTime = {};
    WeeklyCycleTimeChart chart;
    prepare(chart, weeks);
    EXPECT_TRUE(chart.chartView()->chart().lines.isEmpty());
    EXPECT_TRUE(chart.chartView()->chart().points.isEmpty());
    EXPECT_NEAR(chart.chartView()->chart().y.upper, 1.15, 1e-12);
    hover(chart, middle(monday(0)));
    EXPECT_EQ(chart.chartView()->chart().rules.size(), 1);
    EXPECT_EQ(chart.caption().text, QStringLiteral("Week of 4 Mar: median -, p75 - over 6 PRs"));
}

TEST(WeeklyCharts, LeavingOneChartClearsOnlyItsOwnWeek)
{
    WeeklyThroughputChart throughput;
    WeeklyCycleTimeChart cycle;
    prepare(throughput, threeWeeks());
    prepare(cycle, threeWeeks());
    // Both charts hold a hovered week at the same time, so that clearing one could show up in the
    // other.
    hover(throughput, middle(monday(0)));
    hover(cycle, middle(monday(2)));
    leave(cycle);
    EXPECT_EQ(cycle.hoveredWeek(), std::nullopt);
    EXPECT_EQ(cycle.chartView()->chart().rules.size(), 0);
    EXPECT_EQ(throughput.hoveredWeek(), monday(0));
}

TEST(WeeklyCycleTimeChart, AClickOpensTheWeekAndTheCaptionFollowsTheLocale)
{
    WeeklyCycleTimeChart chart;
    prepare(chart, threeWeeks());
    QList<QDateTime> picked;
    chart.setOnSelectWeek([&](const QDateTime &week) { picked.append(week); });
    QTest::mouseClick(chart.chartView(), Qt::LeftButton, {}, pointAt(chart, middle(monday(2))));
    EXPECT_EQ(picked, QList<QDateTime>{monday(2)});

    // The locale changes after the chart is set up. The month name and the decimal comma become
    // German, while the words around them stay English.
    chart.setLocale(QLocale(QLocale::German, QLocale::Germany));
    hover(chart, middle(monday(0)));
    EXPECT_EQ(chart.caption().text, QStringLiteral("Week of 4 März: median 1,5h, p75 2,0h over 6 PRs"));
}

TEST(WeeklyThroughputChart, TheBarsFollowTheAppearance)
{
    WeeklyThroughputChart chart;
    prepare(chart, threeWeeks());
    // The palette and the appearance override apply to the whole process, so the old palette is
    // kept to be put back for the tests that follow.
    const QPalette saved = QApplication::palette();
    theme::setAppearanceOverride(Appearance::Dark);
    QApplication::setPalette(theme::palette(Appearance::Dark));
    // The application tells its widgets while its event loop runs, which a test's does not.
    QEvent changed(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(&chart, &changed);
    // The colour is copied while the dark appearance is in force; the lines after it switch back.
    const QColor dark = chart.chartView()->chart().bars[0].color;
    theme::setAppearanceOverride(std::nullopt);
    QApplication::setPalette(saved);
    // Compared with the dark colour asked for by name, since the override is already lifted by
    // now.
    EXPECT_EQ(dark, chart::paletteColor(0, Appearance::Dark));
}
