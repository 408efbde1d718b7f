/*
 * Supplies the two functions that make a weekly chart show opened and merged counts. The chart
 * function flattens the weeks into two points each, takes the largest count for the scale and
 * turns each point into a bar. The series name links the steps: it picks the bar's slot and colour
 * and labels the legend.
 */
#include "metrics/WeeklyThroughputChart.h"

#include "ui/ChartPalette.h"

#include <algorithm>

namespace {

const QString kOpened = QStringLiteral("Opened");
const QString kMerged = QStringLiteral("Merged");

} // namespace

QString ThroughputPoint::id() const
{
    // Both bars of a week share its time, so the series is needed to tell them apart.
    return chart::pointIdentity(chart::seconds(week), series);
}

QList<ThroughputPoint> throughputPoints(const QList<WeekMetrics> &weeks)
{
    QList<ThroughputPoint> points;
    points.reserve(weeks.size() * 2);
    for (const WeekMetrics &week : weeks) {
        // An unknown opened count becomes 0 so that the week still yields its pair of points; the
        // caption reads the week itself and can still tell unknown from zero.
        points.append({week.start, kOpened, week.opened.value_or(0)});
        points.append({week.start, kMerged, week.merged});
    }
    return points;
}

namespace {

chart::Chart throughputChart(const WeeklyChart &weekly)
{
    chart::Chart made = weekly.weekAxisChart();
    const QList<ThroughputPoint> points = throughputPoints(weekly.weeks());
    // Starting at 0 covers an empty list; niceTop then receives 0 as the largest value.
    qint64 largest = 0;
    for (const ThroughputPoint &point : points)
        largest = std::max(largest, point.count);
    // Counts: marks at whole numbers only.
    made.y = {0, chart::niceTop(static_cast<double>(largest), 5, 1)};
    for (const double value : chart::ticks(made.y, 5, 1))
        made.valueTicks.append({value, QString::number(qRound64(value))});

    const QColor opened = chart::paletteColor(chart::Slot::Blue);
    const QColor merged = chart::paletteColor(chart::Slot::Orange);
    for (const ThroughputPoint &point : points) {
        const double start = chart::seconds(point.week);
        const bool isOpened = point.series == kOpened;
        // Both bars of a week get the same bin, the full week, and differ by slot: opened takes 0
        // and merged takes 1 of the two.
        made.bars.append({.binStart = start,
                          .binEnd = start + chart::kWeekSeconds,
                          .value = static_cast<double>(point.count),
                          .slot = isOpened ? 0 : 1,
                          .slots = 2,
                          .color = isOpened ? opened : merged,
                          .opacity = chart::markOpacity(weekly.hoveredWeek(), point.week),
                          .cornerRadius = 4});
    }
    // The legend reuses the names and colours the bars were built with, so the two cannot drift
    // apart.
    made.legend = {{kOpened, opened}, {kMerged, merged}};
    return made;
}

chart::Caption throughputCaption(const WeeklyChart &weekly, const WeekMetrics *week)
{
    if (!week)
        return {QStringLiteral("Hover a week for values, click to see its merged PRs."), true};
    // A week with 3 merged and no opened count reads "- opened, 3 merged".
    const QString opened = week->opened ? QString::number(*week->opened) : QStringLiteral("-");
    return {chart::weekOfText(week->start, weekly.locale(), weekly.timeZone()) + QStringLiteral(": ") + opened
                + QStringLiteral(" opened, ") + QString::number(week->merged) + QStringLiteral(" merged"),
            false};
}

} // namespace

WeeklyThroughputChart::WeeklyThroughputChart(QWidget *parent)
    : WeeklyChart({QStringLiteral("PRs per week"), 160, throughputChart, throughputCaption}, parent)
{
}
