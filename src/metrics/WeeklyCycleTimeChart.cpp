/*
 * Supplies the two functions that make a weekly chart show median cycle times. The chart function
 * turns the weeks into points in hours, scales the axis to them, and adds the line, the point
 * marks and the hover rule. The caption function reads the hovered week directly, so it also
 * answers for a week that has no point.
 */
#include "metrics/WeeklyCycleTimeChart.h"

#include "metrics/DurationFormat.h"
#include "ui/ChartPalette.h"

#include <algorithm>

namespace {

constexpr double kSecondsPerHour = 3600;

QString durationOrDash(const std::optional<double> &seconds, const QLocale &locale)
{
    return seconds ? formatDuration(*seconds, locale) : QStringLiteral("-");
}

} // namespace

QList<CyclePoint> cyclePoints(const QList<WeekMetrics> &weeks)
{
    QList<CyclePoint> points;
    for (const WeekMetrics &week : weeks) {
        // Medians are held in seconds and plotted in hours: 5400 becomes 1.5. A week without a
        // median is skipped, since a zero would draw a false dip in the line.
        if (week.cycleTime.median)
            points.append({week.start, *week.cycleTime.median / kSecondsPerHour});
    }
    return points;
}

double cycleScaleTop(const QList<CyclePoint> &points)
{
    // Without a point the scale is one hour with the same headroom.
    double largest = points.isEmpty() ? 1 : points.constFirst().hours;
    for (const CyclePoint &point : points)
        largest = std::max(largest, point.hours);
    // Points of 2 and 4 hours give a top of 4.6. A largest value of 0.2 is raised to 0.5 first and
    // gives 0.575, so very short medians do not stretch over the whole height.
    return chart::headroomTop(largest, 0.5, 1.15);
}

namespace {

chart::Chart cycleTimeChart(const WeeklyChart &weekly)
{
    chart::Chart made = weekly.weekAxisChart();
    const QList<CyclePoint> points = cyclePoints(weekly.weeks());
    made.y = {0, cycleScaleTop(points)};
    // Ticks are chosen in hours, the axis unit, and turned back into seconds because
    // formatDuration is given seconds here.
    for (const double hours : chart::ticks(made.y, 4))
        made.valueTicks.append({hours, formatDuration(hours * kSecondsPerHour, weekly.locale())});

    const QColor blue = chart::paletteColor(chart::Slot::Blue);
    const std::optional<QDateTime> &hovered = weekly.hoveredWeek();
    chart::LineMark line{.points = {}, .color = blue, .width = 2};
    for (const CyclePoint &point : points) {
        // A week's start is the left edge of its bin, so half a week is added to centre the point;
        // the hover rule uses the same offset and so passes through it.
        const double middle = chart::seconds(point.week) + chart::kHalfWeekSeconds;
        line.points.append({middle, point.hours});
        // With nothing hovered the optional is empty and equals no week, so each point keeps the
        // smaller size.
        made.points.append({.x = middle,
                            .y = point.hours,
                            .size = hovered == point.week ? 90.0 : 50.0,
                            .color = blue,
                            .opacity = 1});
    }
    if (!line.points.isEmpty())
        made.lines.append(std::move(line));
    // The rule marks the hovered week whether or not it has a point.
    if (hovered) {
        made.rules.append({.x = chart::seconds(*hovered) + chart::kHalfWeekSeconds,
                           .color = theme::color(ThemeColor::TextSecondary),
                           .opacity = 0.5,
                           .width = 1,
                           .dashed = false});
    }
    return made;
}

chart::Caption cycleTimeCaption(const WeeklyChart &weekly, const WeekMetrics *week)
{
    // One space keeps the caption's line, so the chart does not move when a week is hovered.
    if (!week)
        return {QStringLiteral(" "), true};
    // The median and the 75th percentile are tested separately, so one can read as a dash while
    // the other shows a duration.
    return {chart::weekOfText(week->start, weekly.locale(), weekly.timeZone()) + QStringLiteral(": median ")
                + durationOrDash(week->cycleTime.median, weekly.locale()) + QStringLiteral(", p75 ")
                + durationOrDash(week->cycleTime.p75, weekly.locale()) + QStringLiteral(" over ")
                + QString::number(week->merged) + QStringLiteral(" PRs"),
            false};
}

} // namespace

WeeklyCycleTimeChart::WeeklyCycleTimeChart(QWidget *parent)
    : WeeklyChart({QStringLiteral("Median cycle time per week"), 140, cycleTimeChart, cycleTimeCaption}, parent)
{
}
