/*
 * Turns finished run-time figures into chart values: bars, axis marks, labels, legend and hover
 * caption. The order of the series ties the pieces together, since colours, stacked bars and
 * legend all index the same list. Period starts act as keys: the chart matches points to bins by
 * the exact second, and the caption matches the hovered start by equality. A raw pointer time
 * therefore has to become one of those starts first, through periodStarts and
 * latestStartAtOrBefore. No state is kept between calls.
 */
#include "actions/ActionsCharts.h"

#include "actions/ActionsSummary.h"
#include "metrics/DurationFormat.h"
#include "ui/ChartPalette.h"
#include "ui/ChartScale.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace actionscharts {

QList<QColor> seriesColors(const QStringList &series)
{
    QList<QColor> colors;
    colors.reserve(series.size());
    // Counts the palette colours handed out, not the position in the list: api, Others, web take
    // colour 0, grey and colour 1. One colour is appended per name, because runTimeChart reads the
    // result by series index.
    int next = 0;
    for (const QString &name : series) {
        if (name == StackedRunTime::others)
            colors.append(chart::neutralColor());
        else
            colors.append(next < chart::kPaletteSize ? chart::paletteColor(next++) : chart::neutralColor());
    }
    return colors;
}

chart::Chart runTimeChart(const StackedRunTime &stacked, Granularity granularity, const QDateTime &from,
                          const QDateTime &through, std::optional<QDateTime> hovered, const QLocale &locale)
{
    chart::Chart chart;
    QList<QDateTime> starts;
    // The first bin starts at the beginning of the period holding `from`, so it may lie before
    // `from`; the last is the one `through` falls in.
    for (QDateTime cursor = granularity::bucketStart(granularity, from); cursor <= through;) {
        starts.append(cursor);
        const QDateTime next = granularity::nextBucket(granularity, cursor);
        // Steps on by a day if the next bucket is not later, so that the loop is sure to end.
        cursor = next > cursor ? next : cursor.addSecs(86400);
    }
    // Happens when the first period begins after `through`; the first() and last() below need at
    // least one start.
    if (starts.isEmpty())
        return chart;
    const auto seconds = [](const QDateTime &instant) { return double(instant.toSecsSinceEpoch()); };
    // One whole period past the last start, so the last bar has full width even when `through`
    // falls in the middle of it.
    const QDateTime end = granularity::nextBucket(granularity, starts.last());
    chart.x = {seconds(starts.first()), seconds(end)};
    const QList<QColor> colors = seriesColors(stacked.series);

    // Minutes by period start and series; points sharing both are added up, and 5400 seconds
    // become 90. Only a start equal to a bin's start is looked up below, so points must be
    // bucketed with the same granularity as the bins.
    QHash<qint64, QHash<QString, double>> byPeriod;
    for (const StackedRunTime::Point &point : stacked.points)
        byPeriod[point.start.toSecsSinceEpoch()][point.series] += point.value / 60.0;
    double largest = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QHash<QString, double> values = byPeriod.value(starts[i].toSecsSinceEpoch());
        const double binEnd = i + 1 < starts.size() ? seconds(starts[i + 1]) : seconds(end);
        double base = 0;
        QSet<QString> drawn;
        for (qsizetype s = 0; s < stacked.series.size(); ++s) {
            const QString &name = stacked.series[s];
            // "Others" may stand twice in the legend (a repository named so); its value once.
            if (drawn.contains(name) || !values.contains(name))
                continue;
            drawn.insert(name);
            chart::BarMark bar;
            bar.binStart = seconds(starts[i]);
            bar.binEnd = binEnd;
            bar.base = base;
            // Each bar stands on the one before: 30 and 45 minutes give bars from 0 to 30 and from
            // 30 to 75, which leaves 75 in `base` as the height of the stack.
            bar.value = base + values.value(name);
            bar.color = colors[s];
            bar.cornerRadius = 0;
            bar.opacity = chart::markOpacity(hovered, starts[i]);
            base = bar.value;
            chart.bars.append(bar);
        }
        largest = std::max(largest, base);
    }
    // Bars stand in minutes, but the marks are chosen in hours: about four of them at whole
    // steps of hours (5h, 10h) rather than odd fractions of an hour (3.3h, 6.7h).
    const chart::LinearScale hours{0, chart::niceTop(largest / 60, 4)};
    // Back from hours to minutes, to match the bars. A mark at 5 hours stands at 300 on the axis,
    // and its label is made from 18000 seconds.
    chart.y = {0, hours.upper * 60};
    for (double value : chart::ticks(hours, 4))
        chart.valueTicks.append({value * 60, formatDuration(value * 3600, locale)});
    // Thins the labels on long ranges: 30 periods give a stride of 3 and ten labels, while fewer
    // than 16 are all labelled. The lower bound of 1 matters below 8 periods, where the division
    // gives 0 and the loop would never advance.
    const qsizetype stride = std::max<qsizetype>(1, starts.size() / 8);
    for (qsizetype i = 0; i < starts.size(); i += stride) {
        const double middle = (seconds(starts[i]) + (i + 1 < starts.size() ? seconds(starts[i + 1]) : seconds(end))) / 2;
        chart.timeLabels.append({middle, granularity::axisLabel(granularity, starts[i], locale)});
    }
    // Every series is listed, even one without a bar in the range.
    for (qsizetype s = 0; s < stacked.series.size(); ++s)
        chart.legend.append({stacked.series[s], colors[s]});
    return chart;
}

QList<QDateTime> periodStarts(const StackedRunTime &stacked)
{
    QList<QDateTime> starts;
    for (const StackedRunTime::Point &point : stacked.points)
        starts.append(point.start);
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    // latestStartAtOrBefore also counts on the ascending order.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

std::optional<QDateTime> latestStartAtOrBefore(const QList<QDateTime> &starts, std::optional<double> at)
{
    if (!at || !std::isfinite(*at))
        return std::nullopt;
    // Walking back from the end makes the first match the latest: with starts 100, 200 and 300, a
    // time of 250 gives 200 and 50 gives none. There is no upper limit, so any time after the last
    // start gives the last one.
    for (auto it = starts.crbegin(); it != starts.crend(); ++it)
        if (double(it->toSecsSinceEpoch()) <= *at)
            return *it;
    return std::nullopt;
}

chart::Caption runTimeCaption(const StackedRunTime &stacked, Granularity granularity, const std::optional<QDateTime> &hovered,
                              const QLocale &locale)
{
    if (!hovered)
        return {QStringLiteral("Wall-clock run time, summed. Hover for values."), true};
    QList<StackedRunTime::Point> points;
    double total = 0;
    for (const StackedRunTime::Point &point : stacked.points)
        if (point.start == *hovered) {
            points.append(point);
            total += point.value;
        }
    // Largest first; equal values keep the order of the points. The total was summed before the
    // cut to four, so the parts listed may come to less.
    std::stable_sort(points.begin(), points.end(),
                     [](const StackedRunTime::Point &a, const StackedRunTime::Point &b) { return a.value > b.value; });
    QStringList parts;
    for (qsizetype i = 0; i < points.size() && i < 4; ++i)
        parts.append(points[i].series + u' ' + formatDuration(points[i].value, locale));
    return {actionssummary::periodLabel(*hovered, granularity, locale) + QStringLiteral(": ") + formatDuration(total, locale)
                + QStringLiteral(" in all \u00b7 ") + parts.join(QStringLiteral(", ")),
            false};
}

std::optional<ActionsBucket> bucketAt(const QList<ActionsBucket> &buckets, Granularity granularity, double seconds)
{
    for (const ActionsBucket &bucket : buckets) {
        const double start = double(bucket.start.toSecsSinceEpoch());
        const double end = double(granularity::nextBucket(granularity, bucket.start).toSecsSinceEpoch());
        // The end is exclusive, so an instant on a boundary belongs to the later period only.
        if (seconds >= start && seconds < end)
            return bucket;
    }
    return std::nullopt;
}

} // namespace actionscharts
