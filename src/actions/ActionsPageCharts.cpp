/*
 * Turns workflow runs, time periods and jobs into chart descriptions (axes, marks, labels,
 * legends) and the captions that go with them. hoveredPeriod yields a bucket start, and the period
 * charts and their captions find the hovered bucket by comparing starts for equality. The scatter
 * plot expects a list already filtered by durationscatter::points, and runAt answers with an index
 * into the chart's points, which follow that list one to one. The job timeline depends on chart
 * and rowJobs skipping the same jobs in the same order, so that clicked can turn a row into a job
 * id.
 */
#include "actions/ActionsPages.h"

#include "actions/ActionsPagesCommon.h"
#include "actions/ActionsCharts.h"
#include "actions/ActionsSummary.h"
#include "foundation/IsoCalendar.h"
#include "metrics/DurationFormat.h"
#include "overview/OverviewTexts.h"
#include "ui/ChartPalette.h"
#include "ui/ChartScale.h"
#include "ui/ChartWeeks.h"
#include "ui/OutsideName.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace actionspagescommon;

namespace {

//! About `desired` marks of an axis in minutes. From a minute up to an hour a duration reads in
//! whole minutes, so marks half a minute apart would read 90 s as "2m" beside 2 minutes: there the
//! step is a whole minute at least.
QList<double> minuteMarks(const chart::LinearScale &scale, int desired)
{
    // The ordinary marks are kept unless one of them would be misread. Marks 0, 0.25, 0.5 and 0.75
    // stay, since 45 s is still below the minute; marks 0, 0.5, 1 and 1.5 are replaced, because
    // 1.5 lies between a minute and an hour and is not whole.
    const QList<double> marks = chart::ticks(scale, desired);
    const bool misread = std::any_of(marks.cbegin(), marks.cend(), [](double minutes) {
        // The tolerance lets a whole minute that carries a floating-point error, such as
        // 2.9999999999, pass as whole.
        return minutes * 60 >= 59.5 && minutes < 60 && std::abs(minutes - std::round(minutes)) > 1e-9;
    });
    return misread ? chart::ticks(scale, desired, 1) : marks;
}

//! The labels of a duration axis in minutes: formatDuration of each mark's seconds.
QList<chart::ValueTick> minuteTicks(const chart::LinearScale &scale, int desired, const QLocale &locale)
{
    QList<chart::ValueTick> ticks;
    // Marks are in minutes while formatDuration takes seconds, hence the factor of 60. A mark that
    // is not finite gets an empty label and never reaches the formatter.
    for (double value : minuteMarks(scale, desired))
        ticks.append({value, std::isfinite(value) ? formatDuration(value * 60, locale) : QString()});
    return ticks;
}

//! Whole-day marks across a span of dates, about `desired` of them, as day and month.
QList<chart::AxisLabel> dayLabels(const chart::TimeScale &scale, int desired, const QLocale &locale)
{
    QList<chart::AxisLabel> labels;
    if (scale.isEmpty())
        return labels;
    const double days = (scale.end - scale.start) / 86400.0;
    // The step is rounded up to whole days and is at least one day. A span of two days with six
    // marks desired thus gets one mark a day instead of several bearing the same date.
    const double step = std::max(1.0, std::ceil(chart::niceStep(days, desired))) * 86400.0;
    const QTimeZone zone = IsoCalendar::shared().zone;
    QDateTime cursor = QDateTime::fromSecsSinceEpoch(qint64(scale.start), zone);
    cursor = QDateTime(cursor.date(), QTime(0, 0), zone);
    // Midnight of the first day lies before the scale unless the scale starts exactly there, and
    // then the next midnight is the first mark. A scale starting at 12:00 on the 3rd gets its
    // first mark at 00:00 on the 4th.
    if (double(cursor.toSecsSinceEpoch()) < scale.start)
        cursor = cursor.addDays(1);
    for (; double(cursor.toSecsSinceEpoch()) <= scale.end; cursor = cursor.addSecs(qint64(step)))
        labels.append({double(cursor.toSecsSinceEpoch()), chart::dayMonthText(cursor, locale, zone)});
    return labels;
}

//! A value axis of counts from 0 to a whole step at or above `largest`, about four marks.
void countAxis(chart::Chart &chart, double largest)
{
    // The top and the marks are computed with the same mark count and least step; if the two calls
    // differed, the top of the axis might not fall on a mark.
    chart.y = {0, chart::niceTop(largest, 4, 1)};
    for (double value : chart::ticks(chart.y, 4, 1))
        chart.valueTicks.append({value, QString::number(value, 'g', 10)});
}

} // namespace

namespace actionspagecharts {

// The order matches the index returned by durationBucket, so a new bucket needs both a label here
// and a bound there. The texts are also keys: distribution stores them in its points and
// distributionChart finds the points by comparing them.
const QStringList &durationBucketLabels()
{
    static const QStringList labels{QStringLiteral("60s"),   QStringLiteral("5min"),  QStringLiteral("10min"),
                                    QStringLiteral("20min"), QStringLiteral("60min"), QStringLiteral("60min+")};
    return labels;
}

// Upper bounds are inclusive and tested in ascending order, so the first one not exceeded wins: 60
// s gives 0, 61 s gives 1, 3600 s gives 4, and 3601 s passes all bounds and gives 5.
qsizetype durationBucket(double seconds)
{
    static constexpr std::array<double, 5> bounds{60, 300, 600, 1200, 3600};
    for (qsizetype i = 0; i < qsizetype(bounds.size()); ++i)
        if (seconds <= bounds[size_t(i)])
            return i;
    return 5;
}

// Counts items per duration bucket and series. With two groups that both keep their own series,
// items A 30 s, B 400 s and A 45 s give the points (60s, A, 2) and (10min, B, 1). Combinations
// without an item get no point.
Distribution distribution(const QList<DistributionItem> &items)
{
    Distribution result;
    // The series are a stack's: every item on one day, the seven largest groups and "Others".
    QList<StackedRunTime::Value> values;
    values.reserve(items.size());
    // The date itself has no meaning; sharing it puts all items into one stack, so the groups are
    // compared over the whole list and not day by day.
    const QDateTime day = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    for (const DistributionItem &item : items)
        values.append({day, item.group, item.duration});
    // Only the series names are taken from the stack. Its values are durations, whereas the points
    // below count items.
    result.series = StackedRunTime::of(values, Granularity::Day, 7).series;
    const QSet<QString> kept(result.series.cbegin(), result.series.cend());
    QHash<QPair<qsizetype, QString>, qint64> counts;
    QList<QPair<qsizetype, QString>> order;
    for (const DistributionItem &item : items) {
        // A group that did not keep its own series is counted under StackedRunTime::others, so no
        // item is lost from the totals.
        const QString series = kept.contains(item.group) && item.group != StackedRunTime::others ? item.group
                                                                                                 : StackedRunTime::others;
        const QPair<qsizetype, QString> key{durationBucket(item.duration), series};
        // The test has to come before the increment, which inserts the key. The separate list
        // keeps the order of first appearance, because iterating a QHash gives no dependable
        // order.
        if (!counts.contains(key))
            order.append(key);
        ++counts[key];
    }
    for (const auto &key : std::as_const(order))
        result.points.append({durationBucketLabels()[key.first], key.second, counts.value(key)});
    return result;
}

// Stacks one bar per point, bucket by bucket, in the order of distribution.series. Counts of 3 for
// the first series and 2 for the second give bars from 0 to 3 and from 3 to 5, and the bucket
// contributes 5 to the axis.
chart::Chart distributionChart(const Distribution &distribution)
{
    // The buckets are categories: bucket i spans [i, i + 1) across.
    chart::Chart chart;
    const QStringList &labels = durationBucketLabels();
    chart.x = {0, double(labels.size())};
    // The half places each label in the middle of its bucket: the first at 0.5, the last at 5.5.
    for (qsizetype i = 0; i < labels.size(); ++i)
        chart.timeLabels.append({double(i) + 0.5, labels[i]});
    // Colors are looked up by series index, for the bars and again for the legend, so the list
    // must stay parallel to distribution.series.
    const QList<QColor> colors = actionscharts::seriesColors(distribution.series);
    double largest = 0;
    for (qsizetype bucket = 0; bucket < labels.size(); ++bucket) {
        double base = 0;
        for (qsizetype s = 0; s < distribution.series.size(); ++s) {
            const QString &series = distribution.series[s];
            for (const DistributionPoint &point : distribution.points) {
                if (point.bucket != labels[bucket] || point.series != series)
                    continue;
                chart::BarMark bar;
                bar.binStart = double(bucket);
                bar.binEnd = double(bucket + 1);
                bar.base = base;
                bar.value = base + double(point.count);
                bar.color = colors[s];
                bar.cornerRadius = 0;
                base = bar.value;
                chart.bars.append(bar);
            }
        }
        // After the series loop, base is the full height of the stack, so the axis fits the
        // tallest stack and not merely the tallest single bar.
        largest = std::max(largest, base);
    }
    countAxis(chart, largest);
    for (qsizetype s = 0; s < distribution.series.size(); ++s)
        chart.legend.append({distribution.series[s], colors[s]});
    return chart;
}

namespace {

// One line of a percentile chart. The member pointer selects which percentile of a bucket the line
// shows, which lets percentileLines serve charts with different sets of lines.
struct TrendSeries
{
    QString name;
    std::optional<double> PercentileStat::*value;
    QColor color;
};

//! Lines of percentiles per period in minutes, 0 to 1.15 × the largest (at least 1 minute); a dot
//! on every point by week, on the hovered period's only by day, larger on the hovered one.
chart::Chart percentileLines(const QList<ActionsBucket> &buckets, Granularity granularity, const QList<TrendSeries> &series,
                             const std::optional<QDateTime> &hovered, double dot, double hoveredDot, const QLocale &locale)
{
    chart::Chart chart;
    QList<QDateTime> starts;
    for (const ActionsBucket &bucket : buckets)
        starts.append(bucket.start);
    if (!starts.isEmpty()) {
        // The buckets must be in ascending order, since the axis runs from the first start to the
        // end of the last period. Without buckets the axis keeps its default and no time labels
        // are added.
        chart.x = {chart::seconds(starts.first()), chart::seconds(granularity::nextBucket(granularity, starts.last()))};
        const qsizetype stride = chart::labelStride(starts.size(), 8);
        for (qsizetype i = 0; i < starts.size(); i += stride)
            chart.timeLabels.append({(chart::seconds(starts[i]) + chart::seconds(granularity::nextBucket(granularity, starts[i]))) / 2,
                                     chart::dayMonthText(starts[i], locale, IsoCalendar::shared().zone)});
    }
    // Points stand in the middle of their period.
    const auto middle = [granularity](const QDateTime &start) {
        return (chart::seconds(start) + chart::seconds(granularity::nextBucket(granularity, start))) / 2;
    };
    double largest = 1;
    for (const TrendSeries &line : series) {
        chart::LineMark mark;
        mark.color = line.color;
        mark.width = 2;
        for (const ActionsBucket &bucket : buckets) {
            const std::optional<double> value = bucket.duration.*line.value;
            // A period without a value adds no point and does not count as zero, so it cannot pull
            // the line down to the axis.
            if (!value)
                continue;
            const double minutes = *value / 60.0;
            largest = std::max(largest, minutes);
            mark.points.append({middle(bucket.start), minutes});
            // The comparison is exact: a time inside the period that is not its start enlarges no
            // dot.
            const bool isHovered = hovered && *hovered == bucket.start;
            if (granularity == Granularity::Week || isHovered)
                chart.points.append({middle(bucket.start), minutes, isHovered ? hoveredDot : dot, line.color});
        }
        chart.lines.append(mark);
        chart.legend.append({line.name, line.color});
    }
    // With a largest value of 600 s, which is 10 minutes, the axis ends at 11.5 and leaves room
    // above the highest dot.
    chart.y = {0, 1.15 * largest};
    chart.valueTicks = minuteTicks(chart.y, 4, locale);
    if (hovered)
        chart.rules.append({middle(*hovered), theme::color(ThemeColor::TextSecondary), 0.5, 1});
    return chart;
}

// Returns a pointer into the caller's list, valid only while that list lives unchanged. It is null
// both when nothing is hovered and when no bucket has exactly that start.
const ActionsBucket *bucketStarting(const QList<ActionsBucket> &buckets, const std::optional<QDateTime> &hovered)
{
    if (hovered)
        for (const ActionsBucket &bucket : buckets)
            if (bucket.start == *hovered)
                return &bucket;
    return nullptr;
}

} // namespace

// The p50 line reads the median field. p90 takes palette color 2 here but color 1 in
// durationChart, so its color does not carry over between the two charts.
chart::Chart percentileTrendChart(const QList<ActionsBucket> &buckets, Granularity granularity,
                                  std::optional<QDateTime> hovered, const QLocale &locale)
{
    return percentileLines(buckets, granularity,
                           {{QStringLiteral("p50"), &PercentileStat::median, actionscolors::runningBlue()},
                            {QStringLiteral("p75"), &PercentileStat::p75, chart::paletteColor(1)},
                            {QStringLiteral("p90"), &PercentileStat::p90, chart::paletteColor(2)}},
                           hovered, 36, 70, locale);
}

chart::Chart durationChart(const QList<ActionsBucket> &buckets, Granularity granularity, std::optional<QDateTime> hovered,
                           const QLocale &locale)
{
    return percentileLines(buckets, granularity,
                           {{QStringLiteral("Median"), &PercentileStat::median, actionscolors::runningBlue()},
                            {QStringLiteral("p90"), &PercentileStat::p90, chart::paletteColor(1)}},
                           hovered, 50, 90, locale);
}

// Without a matching bucket the text is a single space, where runsCaption shows a hint. The flag
// is true for such placeholder text and false for real values.
chart::Caption durationCaption(const QList<ActionsBucket> &buckets, Granularity granularity,
                               const std::optional<QDateTime> &hovered, const QLocale &locale)
{
    const ActionsBucket *bucket = bucketStarting(buckets, hovered);
    if (!bucket)
        return {QStringLiteral(" "), true};
    return {actionssummary::periodLabel(bucket->start, granularity, locale) + QStringLiteral(": median ")
                + durationOrDash(bucket->duration.median, locale) + QStringLiteral(", p90 ")
                + durationOrDash(bucket->duration.p90, locale) + QStringLiteral(" over ")
                + QString::number(bucket->duration.count) + QStringLiteral(" runs"),
            false};
}

// Stacks succeeded, failed and cancelled runs for each period, in that order. Counts of 5, 0 and 2
// give bars from 0 to 5 and from 5 to 7; the zero adds no bar and leaves the base where it was.
chart::Chart runsChart(const QList<ActionsBucket> &buckets, Granularity granularity, std::optional<QDateTime> hovered,
                       const QLocale &locale)
{
    chart::Chart chart;
    // Calling first() or last() on an empty list is not allowed, so this return must precede the
    // axis. The chart then has no legend either.
    if (buckets.isEmpty())
        return chart;
    chart.x = {chart::seconds(buckets.first().start),
               chart::seconds(granularity::nextBucket(granularity, buckets.last().start))};
    const qsizetype stride = chart::labelStride(buckets.size(), 8);
    const QList<std::pair<qint64 OutcomeCounts::*, RunOutcome>> series{{&OutcomeCounts::succeeded, RunOutcome::Success},
                                                                       {&OutcomeCounts::failed, RunOutcome::Failure},
                                                                       {&OutcomeCounts::cancelled, RunOutcome::Cancelled}};
    double largest = 0;
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        const ActionsBucket &bucket = buckets[i];
        const double start = chart::seconds(bucket.start);
        const double end = chart::seconds(granularity::nextBucket(granularity, bucket.start));
        if (i % stride == 0)
            chart.timeLabels.append({(start + end) / 2, chart::dayMonthText(bucket.start, locale, IsoCalendar::shared().zone)});
        double base = 0;
        for (const auto &[count, outcome] : series) {
            const double value = double(bucket.counts.*count);
            if (value <= 0)
                continue;
            chart::BarMark bar;
            bar.binStart = start;
            bar.binEnd = end;
            bar.base = base;
            bar.value = base + value;
            bar.color = outcomemarks::color(outcome);
            bar.cornerRadius = 0;
            // Hovering changes only the opacity of bars; heights and axis stay the same while the
            // pointer moves.
            bar.opacity = chart::markOpacity(hovered, bucket.start);
            base = bar.value;
            chart.bars.append(bar);
        }
        largest = std::max(largest, base);
    }
    countAxis(chart, largest);
    for (const auto &[count, outcome] : series)
        chart.legend.append({runoutcome::text(outcome), outcomemarks::color(outcome)});
    return chart;
}

chart::Caption runsCaption(const QList<ActionsBucket> &buckets, Granularity granularity,
                           const std::optional<QDateTime> &hovered, const QLocale &locale)
{
    const ActionsBucket *bucket = bucketStarting(buckets, hovered);
    if (!bucket)
        return {QStringLiteral("Hover for values."), true};
    const OutcomeCounts &counts = bucket->counts;
    return {actionssummary::periodLabel(bucket->start, granularity, locale) + QStringLiteral(": ")
                + QString::number(counts.succeeded) + QStringLiteral(" succeeded, ") + QString::number(counts.failed)
                + QStringLiteral(" failed, ") + QString::number(counts.cancelled)
                + QStringLiteral(" cancelled \u00b7 failure rate ")
                + overviewtext::percentText(rateOf(counts.failed, counts.decided()), locale),
            false};
}

// The result is meant to be passed on as the hovered argument of the period charts and captions,
// which need an exact bucket start and not the raw pointer position.
std::optional<QDateTime> hoveredPeriod(const QList<ActionsBucket> &buckets, std::optional<double> at)
{
    QList<QDateTime> starts;
    for (const ActionsBucket &bucket : buckets)
        starts.append(bucket.start);
    return actionscharts::latestStartAtOrBefore(starts, at);
}

chart::Caption percentileTrendCaption(const QList<ActionsBucket> &buckets, Granularity granularity,
                                      const std::optional<QDateTime> &hovered, const QLocale &locale)
{
    const ActionsBucket *bucket = bucketStarting(buckets, hovered);
    if (!bucket)
        return {QStringLiteral("Hover for values."), true};
    return {actionssummary::periodLabel(bucket->start, granularity, locale) + QStringLiteral(": p50 ")
                + durationOrDash(bucket->duration.median, locale) + QStringLiteral(", p75 ")
                + durationOrDash(bucket->duration.p75, locale) + QStringLiteral(", p90 ")
                + durationOrDash(bucket->duration.p90, locale) + QStringLiteral(" over ")
                + QString::number(bucket->duration.count) + QStringLiteral(" runs"),
            false};
}

} // namespace actionspagecharts

namespace durationscatter {

// Keeps successful and failed runs that have a duration, in their original order. chart relies on
// this: it draws whatever is not a failure as a success, and a run without a duration at zero.
QList<WorkflowRun> points(const QList<WorkflowRun> &runs)
{
    QList<WorkflowRun> drawn;
    for (const WorkflowRun &run : runs) {
        const RunOutcome outcome = run.outcome();
        if (run.duration() && (outcome == RunOutcome::Success || outcome == RunOutcome::Failure))
            drawn.append(run);
    }
    return drawn;
}

// Adds exactly one point per run, in list order, so an index from runAt is also an index into the
// list given here. The median is in seconds and is drawn as a dashed horizontal line.
chart::Chart chart(const QList<WorkflowRun> &points, std::optional<double> median, std::optional<qint64> hovered,
                   const QLocale &locale)
{
    chart::Chart chart;
    double earliest = 0;
    double latest = 0;
    double largest = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const WorkflowRun &run = points[i];
        const double at = chart::seconds(run.createdAt);
        // The first run seeds both ends; starting from the initial 0 would stretch the axis back
        // to 1970. The runs therefore need no particular order.
        earliest = i == 0 ? at : std::min(earliest, at);
        latest = i == 0 ? at : std::max(latest, at);
        const double minutes = run.duration().value_or(0) / 60.0;
        largest = std::max(largest, minutes);
        const bool failed = run.outcome() == RunOutcome::Failure;
        chart.points.append({at, minutes, hovered && *hovered == run.id ? 80.0 : 30.0,
                             failed ? actionscolors::failureRed() : actionscolors::successGreen(), 1,
                             failed ? chart::PointShape::Cross : chart::PointShape::Circle});
    }
    // The median may be higher than all drawn points, and its line has to fit on the axis as well.
    if (median)
        largest = std::max(largest, *median / 60.0);
    // A day either side, so the first and last runs are not on the edge.
    chart.x = points.isEmpty() ? chart::TimeScale{0, 86400} : chart::TimeScale{earliest - 43200, latest + 43200};
    chart.y = {0, chart::niceTop(largest, 4)};
    chart.valueTicks = minuteTicks(chart.y, 4, locale);
    // Without runs the axis is just a placeholder day at the epoch, and labelling it would show a
    // date that belongs to no run.
    if (!points.isEmpty())
        chart.timeLabels = dayLabels(chart.x, 6, locale);
    if (median)
        chart.valueRules.append({*median / 60.0, theme::color(ThemeColor::TextSecondary), 1, {4, 3}, {}});
    chart.legend = {{runoutcome::text(RunOutcome::Success), actionscolors::successGreen(), chart::PointShape::Circle},
                    {runoutcome::text(RunOutcome::Failure), actionscolors::failureRed(), chart::PointShape::Cross}};
    return chart;
}

// The chart must be the one the layout was made for. The result is empty when no point lies within
// reach of the location.
std::optional<qsizetype> runAt(const chart::ChartLayout &layout, const chart::Chart &chart, const QPointF &location)
{
    return chart::nearestPoint(layout, chart.points, location, reach);
}

chart::Caption caption(const std::optional<WorkflowRun> &hovered, const QLocale &locale)
{
    if (!hovered)
        return {hint, true};
    const WorkflowRun &run = *hovered;
    return {u'#' + QString::number(run.runNumber) + QStringLiteral(" on ") + outside::name(run.branch.value_or(QStringLiteral("?")))
                + QStringLiteral(", ") + dateTimeText(run.createdAt, locale) + QStringLiteral(": ")
                + durationOrDash(run.duration(), locale) + QStringLiteral(", ") + runoutcome::text(run.outcome()).toLower(),
            false};
}

} // namespace durationscatter

namespace jobtimeline {

// The zero point of the timeline. For each job the creation time counts, and the start time only
// if there is none. Jobs that have not started count too, though they get no row, so the first bar
// may begin to the right of zero. Without any time the result is now.
QDateTime origin(const QList<WorkflowJob> &jobs, const QDateTime &now)
{
    std::optional<QDateTime> earliest;
    for (const WorkflowJob &job : jobs) {
        const std::optional<QDateTime> at = job.createdAt ? job.createdAt : job.startedAt;
        if (at && (!earliest || *at < *earliest))
            earliest = at;
    }
    return earliest.value_or(now);
}

// Each row takes 26 and a fixed 30 is added: three rows give 108, none give 30.
int height(qsizetype jobs)
{
    return int(26 * jobs + 30);
}

// The job id for each row of the chart. The filter and the order must stay the same as in chart,
// or a click would select the wrong job.
QList<qint64> rowJobs(const QList<WorkflowJob> &jobs)
{
    QList<qint64> rows;
    for (const WorkflowJob &job : jobs)
        if (job.startedAt)
            rows.append(job.id);
    return rows;
}

// For a job created at 10:00:00, which is also the origin, started at 10:00:30 and completed at
// 10:02:00, the faint waiting bar runs from 0 to 0.5 and the job's own bar from 0.5 to 2. The
// horizontal axis holds minutes since the origin, not seconds since the epoch.
chart::Chart chart(const QList<WorkflowJob> &jobs, std::optional<qint64> selected, const QDateTime &now,
                   const QLocale &locale)
{
    chart::Chart chart;
    const QDateTime start = origin(jobs, now);
    const auto minutes = [&start](const QDateTime &at) { return double(start.msecsTo(at)) / 60000.0; };
    double largest = 0;
    for (const WorkflowJob &job : jobs) {
        if (!job.startedAt)
            continue;
        // The size has to be read before the name is appended, so that it is the index of the new
        // row.
        const qsizetype row = chart.rows.size();
        chart.rows.append(outside::name(job.name));
        // The waiting bar needs a start later than the creation; otherwise it would have no length
        // or run backwards.
        if (job.createdAt && *job.startedAt > *job.createdAt) {
            QColor faint = actionscolors::neutralGray();
            chart.rangeBars.append({row, minutes(*job.createdAt), minutes(*job.startedAt), faint, 0.5, 3});
        }
        const double from = minutes(*job.startedAt);
        // A job that is not completed extends to now. The bar is at least a second long, so a job
        // that starts and ends at the same moment still shows.
        const double to = std::max(minutes(job.completedAt.value_or(now)), from + 1.0 / 60.0);
        // With a selection, the bars of the other jobs fade to 0.45; the waiting bars keep their
        // opacity.
        const double opacity = !selected || *selected == job.id ? 1.0 : 0.45;
        chart.rangeBars.append({row, from, to, outcomemarks::color(job.outcome()), opacity, 3});
        // Comparing the right end of the job's bar is enough, since its waiting bar ends where
        // that bar begins.
        largest = std::max(largest, to);
    }
    chart.x = {0, chart::niceTop(largest, 6)};
    for (const chart::ValueTick &tick : minuteTicks({chart.x.start, chart.x.end}, 6, locale))
        chart.timeLabels.append({tick.value, tick.label});
    chart.timeGridLines = true;
    return chart;
}

// Returns the new selection and changes nothing itself. The jobs must be the ones the layout's
// chart was built from, because the row number is looked up in rowJobs.
std::optional<qint64> clicked(const chart::ChartLayout &layout, const QList<WorkflowJob> &jobs,
                              std::optional<qint64> selected, const QPointF &location)
{
    if (layout.plot().isEmpty())
        return selected;
    const std::optional<qsizetype> row = layout.rowAt(location.y());
    const QList<qint64> rows = rowJobs(jobs);
    // A click beside the rows keeps the current selection. The size test also protects the lookup
    // below from a row the job list does not have.
    if (!row || *row >= rows.size())
        return selected;
    const qint64 job = rows[*row];
    // Clicking the selected job again clears the selection; clicking another one moves it there.
    return selected == job ? std::nullopt : std::optional(job);
}

} // namespace jobtimeline
