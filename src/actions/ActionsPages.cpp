#include "actions/ActionsPages.h"

#include "actions/ActionsCharts.h"
#include "actions/ActionsSummary.h"
#include "foundation/IsoCalendar.h"
#include "metrics/DurationFormat.h"
#include "overview/OverviewTexts.h"
#include "ui/ChartPalette.h"
#include "ui/ChartScale.h"
#include "ui/ChartWeeks.h"
#include "ui/OutsideName.h"
#include "ui/RelativeDateText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QString durationOrDash(const std::optional<double> &seconds, const QLocale &locale)
{
    return seconds ? formatDuration(*seconds, locale) : QStringLiteral("-");
}

std::optional<double> rateOf(qint64 part, qint64 whole)
{
    return whole > 0 ? std::optional(double(part) / double(whole)) : std::nullopt;
}

//! Counted runs: every outcome but skipped.
qint64 ranCount(const OutcomeCounts &counts)
{
    return counts.succeeded + counts.failed + counts.cancelled + counts.running;
}

bool isFinishedConclusion(const WorkflowRun &run)
{
    static const QSet<QString> finished{QStringLiteral("success"), QStringLiteral("failure"), QStringLiteral("timed_out"),
                                        QStringLiteral("startup_failure"), QStringLiteral("cancelled")};
    return run.isCompleted() && run.conclusion && finished.contains(*run.conclusion);
}

//! The details of the run time, runs and failure rate tiles.
struct PeriodDetails
{
    QString runTime;
    QString runs;
    QString failures;
};

//! Run time, runs, typical run (p90) and failure rate of a period, each against the period
//! before when there is one to compare with.
QList<StatTile> periodTiles(const PeriodSummary &current, const PeriodSummary *previous, const PeriodDetails &details,
                            const QLocale &locale)
{
    QList<StatTile> tiles;
    StatTile runTime{QStringLiteral("Run time"), formatDuration(current.runTime, locale), details.runTime};
    if (previous)
        runTime.change = StatChange::percent(true, current.runTime, previous->runTime);
    tiles.append(runTime);

    StatTile runs{QStringLiteral("Runs"), QString::number(current.runs), details.runs};
    if (previous)
        runs.change = StatChange::percent(std::nullopt, double(current.runs), double(previous->runs));
    tiles.append(runs);

    StatTile typical{QStringLiteral("Typical run (p90)"), durationOrDash(current.duration.p90, locale)};
    if (current.duration.median)
        typical.detail = QStringLiteral("Median ") + formatDuration(*current.duration.median, locale);
    if (previous && current.duration.p90 && previous->duration.p90)
        typical.change = StatChange::percent(true, *current.duration.p90, *previous->duration.p90);
    tiles.append(typical);

    const std::optional<double> rate = rateOf(current.counts.failed, current.counts.decided());
    StatTile failures{QStringLiteral("Failure rate"), overviewtext::percentText(rate, locale), details.failures};
    if (previous)
        failures.change = StatChange::points(rate, rateOf(previous->counts.failed, previous->counts.decided()), true);
    tiles.append(failures);
    return tiles;
}

QString dateTimeText(const QDateTime &instant, const QLocale &locale)
{
    return relative::helpText(instant, IsoCalendar::shared().zone, locale);
}

//! The labels of a duration axis in minutes: formatDuration of each mark's seconds.
QList<chart::ValueTick> minuteTicks(const chart::LinearScale &scale, int desired, const QLocale &locale)
{
    QList<chart::ValueTick> ticks;
    for (double value : chart::ticks(scale, desired))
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
    const double step = std::max(1.0, std::ceil(chart::niceStep(days, desired))) * 86400.0;
    const QTimeZone zone = IsoCalendar::shared().zone;
    QDateTime cursor = QDateTime::fromSecsSinceEpoch(qint64(scale.start), zone);
    cursor = QDateTime(cursor.date(), QTime(0, 0), zone);
    if (double(cursor.toSecsSinceEpoch()) < scale.start)
        cursor = cursor.addDays(1);
    for (; double(cursor.toSecsSinceEpoch()) <= scale.end; cursor = cursor.addSecs(qint64(step)))
        labels.append({double(cursor.toSecsSinceEpoch()), chart::dayMonthText(cursor, locale, zone)});
    return labels;
}

//! A value axis of counts from 0 to a whole step at or above `largest`, about four marks.
void countAxis(chart::Chart &chart, double largest)
{
    chart.y = {0, chart::niceTop(largest, 4, 1)};
    for (double value : chart::ticks(chart.y, 4, 1))
        chart.valueTicks.append({value, QString::number(value, 'g', 10)});
}

} // namespace

namespace actionscolors {

QColor successGreen()
{
    return chart::green();
}

QColor failureRed()
{
    return chart::red();
}

QColor runningBlue()
{
    return Palette::blue();
}

QColor neutralGray()
{
    return chart::neutralColor();
}

QColor warningAmber()
{
    return chart::amber();
}

} // namespace actionscolors

namespace outcomemarks {

QString symbolName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Success:
        return QStringLiteral("checkmark.circle.fill");
    case RunOutcome::Failure:
        return QStringLiteral("xmark.circle.fill");
    case RunOutcome::Cancelled:
        return QStringLiteral("slash.circle");
    case RunOutcome::Skipped:
        return QStringLiteral("minus.circle");
    case RunOutcome::Running:
        break;
    }
    return QStringLiteral("clock");
}

QColor color(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Success:
        return actionscolors::successGreen();
    case RunOutcome::Failure:
        return actionscolors::failureRed();
    case RunOutcome::Running:
        return actionscolors::runningBlue();
    case RunOutcome::Cancelled:
    case RunOutcome::Skipped:
        break;
    }
    return actionscolors::neutralGray();
}

StepMark stepMark(const std::optional<QString> &conclusion)
{
    if (!conclusion)
        return {QStringLiteral("clock"), actionscolors::runningBlue()};
    if (*conclusion == QLatin1String("success"))
        return {QStringLiteral("checkmark.circle.fill"), actionscolors::successGreen()};
    if (*conclusion == QLatin1String("failure") || *conclusion == QLatin1String("timed_out"))
        return {QStringLiteral("xmark.circle.fill"), actionscolors::failureRed()};
    if (*conclusion == QLatin1String("skipped"))
        return {QStringLiteral("minus.circle"), actionscolors::neutralGray()};
    if (*conclusion == QLatin1String("cancelled"))
        return {QStringLiteral("slash.circle"), actionscolors::neutralGray()};
    return {QStringLiteral("circle"), actionscolors::neutralGray()};
}

} // namespace outcomemarks

namespace outcomestrip {

double tickHeight(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Success:
        return 9;
    case RunOutcome::Failure:
        return 16;
    case RunOutcome::Running:
        return 12;
    case RunOutcome::Cancelled:
    case RunOutcome::Skipped:
        break;
    }
    return 5;
}

QString summary(const QList<WorkflowRun> &runs)
{
    const OutcomeCounts counts = OutcomeCounts::of(runs);
    QString text = QStringLiteral("Last ") + QString::number(runs.size()) + QStringLiteral(" runs, oldest first: ")
                   + QString::number(counts.succeeded) + QStringLiteral(" succeeded, ") + QString::number(counts.failed)
                   + QStringLiteral(" failed, ") + QString::number(counts.cancelled) + QStringLiteral(" cancelled");
    if (counts.skipped > 0)
        text += QStringLiteral(", ") + QString::number(counts.skipped) + QStringLiteral(" skipped");
    return text;
}

} // namespace outcomestrip

namespace workflowgroups {

QList<Group> groups(const QList<WorkflowStats> &workflows)
{
    QList<Group> out;
    QHash<QString, qsizetype> at;
    for (const WorkflowStats &workflow : workflows) {
        auto found = at.constFind(workflow.repo);
        if (found == at.cend()) {
            found = at.insert(workflow.repo, out.size());
            out.append(Group{workflow.repo, {}, 0, 0});
        }
        Group &group = out[*found];
        group.workflows.append(workflow);
        group.runs += workflow.runs.size();
        if (workflow.defaultBranch && workflow.defaultBranch->isRed)
            ++group.red;
    }
    std::stable_sort(out.begin(), out.end(), [](const Group &a, const Group &b) {
        return a.runs != b.runs ? a.runs > b.runs : a.repo < b.repo;
    });
    return out;
}

QString countsText(const Group &group)
{
    return QString::number(group.workflows.size())
         + (group.workflows.size() == 1 ? QStringLiteral(" workflow") : QStringLiteral(" workflows")) + QStringLiteral(" \u00b7 ")
         + QString::number(group.runs) + QStringLiteral(" runs");
}

} // namespace workflowgroups

namespace attentionmarks {

QString word(ActionsAttention::Kind kind)
{
    switch (kind) {
    case ActionsAttention::Kind::Red:
        return QStringLiteral("Red");
    case ActionsAttention::Kind::Flaky:
        return QStringLiteral("Flaky");
    case ActionsAttention::Kind::Slower:
        return QStringLiteral("Slower");
    case ActionsAttention::Kind::Failing:
        break;
    }
    return QStringLiteral("Often failing");
}

QString symbolName(ActionsAttention::Kind kind)
{
    switch (kind) {
    case ActionsAttention::Kind::Red:
        return QStringLiteral("xmark.octagon.fill");
    case ActionsAttention::Kind::Flaky:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case ActionsAttention::Kind::Slower:
        return QStringLiteral("tortoise.fill");
    case ActionsAttention::Kind::Failing:
        break;
    }
    return QStringLiteral("exclamationmark.triangle.fill");
}

std::optional<QColor> color(ActionsAttention::Kind kind)
{
    switch (kind) {
    case ActionsAttention::Kind::Red:
        return actionscolors::failureRed();
    case ActionsAttention::Kind::Slower:
        return std::nullopt;
    case ActionsAttention::Kind::Flaky:
    case ActionsAttention::Kind::Failing:
        break;
    }
    return actionscolors::warningAmber();
}

} // namespace attentionmarks

namespace actionslinks {

std::optional<QUrl> repositoryActions(const QString &repo, const QUrl &webHost)
{
    if (repo.isEmpty())
        return std::nullopt;
    QUrl url = webHost;
    QString root = url.path();
    if (!root.endsWith(u'/'))
        root += u'/';
    url.setPath(root + repo + QStringLiteral("/actions"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace actionslinks

namespace actionspagecharts {

const QStringList &durationBucketLabels()
{
    static const QStringList labels{QStringLiteral("60s"),   QStringLiteral("5min"),  QStringLiteral("10min"),
                                    QStringLiteral("20min"), QStringLiteral("60min"), QStringLiteral("60min+")};
    return labels;
}

qsizetype durationBucket(double seconds)
{
    static constexpr std::array<double, 5> bounds{60, 300, 600, 1200, 3600};
    for (qsizetype i = 0; i < qsizetype(bounds.size()); ++i)
        if (seconds <= bounds[size_t(i)])
            return i;
    return 5;
}

Distribution distribution(const QList<DistributionItem> &items)
{
    Distribution result;
    // The series are a stack's: every item on one day, the seven largest groups and "Others".
    QList<StackedRunTime::Value> values;
    values.reserve(items.size());
    const QDateTime day = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    for (const DistributionItem &item : items)
        values.append({day, item.group, item.duration});
    result.series = StackedRunTime::of(values, Granularity::Day, 7).series;
    const QSet<QString> kept(result.series.cbegin(), result.series.cend());
    QHash<QPair<qsizetype, QString>, qint64> counts;
    QList<QPair<qsizetype, QString>> order;
    for (const DistributionItem &item : items) {
        const QString series = kept.contains(item.group) && item.group != StackedRunTime::others ? item.group
                                                                                                 : StackedRunTime::others;
        const QPair<qsizetype, QString> key{durationBucket(item.duration), series};
        if (!counts.contains(key))
            order.append(key);
        ++counts[key];
    }
    for (const auto &key : std::as_const(order))
        result.points.append({durationBucketLabels()[key.first], key.second, counts.value(key)});
    return result;
}

chart::Chart distributionChart(const Distribution &distribution)
{
    // The buckets are categories: bucket i spans [i, i + 1) across.
    chart::Chart chart;
    const QStringList &labels = durationBucketLabels();
    chart.x = {0, double(labels.size())};
    for (qsizetype i = 0; i < labels.size(); ++i)
        chart.timeLabels.append({double(i) + 0.5, labels[i]});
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
                bar.color = actionscharts::seriesColor(series, s);
                bar.cornerRadius = 0;
                base = bar.value;
                chart.bars.append(bar);
            }
        }
        largest = std::max(largest, base);
    }
    countAxis(chart, largest);
    for (qsizetype s = 0; s < distribution.series.size(); ++s)
        chart.legend.append({distribution.series[s], actionscharts::seriesColor(distribution.series[s], s)});
    return chart;
}

namespace {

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
            if (!value)
                continue;
            const double minutes = *value / 60.0;
            largest = std::max(largest, minutes);
            mark.points.append({middle(bucket.start), minutes});
            const bool isHovered = hovered && *hovered == bucket.start;
            if (granularity == Granularity::Week || isHovered)
                chart.points.append({middle(bucket.start), minutes, isHovered ? hoveredDot : dot, line.color});
        }
        chart.lines.append(mark);
        chart.legend.append({line.name, line.color});
    }
    chart.y = {0, 1.15 * largest};
    chart.valueTicks = minuteTicks(chart.y, 4, locale);
    if (hovered)
        chart.rules.append({middle(*hovered), theme::color(ThemeColor::TextSecondary), 0.5, 1});
    return chart;
}

const ActionsBucket *bucketStarting(const QList<ActionsBucket> &buckets, const std::optional<QDateTime> &hovered)
{
    if (hovered)
        for (const ActionsBucket &bucket : buckets)
            if (bucket.start == *hovered)
                return &bucket;
    return nullptr;
}

} // namespace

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

chart::Chart runsChart(const QList<ActionsBucket> &buckets, Granularity granularity, std::optional<QDateTime> hovered,
                       const QLocale &locale)
{
    chart::Chart chart;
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
        earliest = i == 0 ? at : std::min(earliest, at);
        latest = i == 0 ? at : std::max(latest, at);
        const double minutes = run.duration().value_or(0) / 60.0;
        largest = std::max(largest, minutes);
        const bool failed = run.outcome() == RunOutcome::Failure;
        chart.points.append({at, minutes, hovered && *hovered == run.id ? 80.0 : 30.0,
                             failed ? actionscolors::failureRed() : actionscolors::successGreen(), 1,
                             failed ? chart::PointShape::Cross : chart::PointShape::Circle});
    }
    if (median)
        largest = std::max(largest, *median / 60.0);
    // A day either side, so the first and last runs are not on the edge.
    chart.x = points.isEmpty() ? chart::TimeScale{0, 86400} : chart::TimeScale{earliest - 43200, latest + 43200};
    chart.y = {0, chart::niceTop(largest, 4)};
    chart.valueTicks = minuteTicks(chart.y, 4, locale);
    if (!points.isEmpty())
        chart.timeLabels = dayLabels(chart.x, 6, locale);
    if (median)
        chart.valueRules.append({*median / 60.0, theme::color(ThemeColor::TextSecondary), 1, {4, 3}, {}});
    chart.legend = {{runoutcome::text(RunOutcome::Success), actionscolors::successGreen(), chart::PointShape::Circle},
                    {runoutcome::text(RunOutcome::Failure), actionscolors::failureRed(), chart::PointShape::Cross}};
    return chart;
}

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

int height(qsizetype jobs)
{
    return int(26 * jobs + 30);
}

QList<qint64> rowJobs(const QList<WorkflowJob> &jobs)
{
    QList<qint64> rows;
    for (const WorkflowJob &job : jobs)
        if (job.startedAt)
            rows.append(job.id);
    return rows;
}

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
        const qsizetype row = chart.rows.size();
        chart.rows.append(outside::name(job.name));
        if (job.createdAt && *job.startedAt > *job.createdAt) {
            QColor faint = actionscolors::neutralGray();
            chart.rangeBars.append({row, minutes(*job.createdAt), minutes(*job.startedAt), faint, 0.5, 3});
        }
        const double from = minutes(*job.startedAt);
        const double to = std::max(minutes(job.completedAt.value_or(now)), from + 1.0 / 60.0);
        const double opacity = !selected || *selected == job.id ? 1.0 : 0.45;
        chart.rangeBars.append({row, from, to, outcomemarks::color(job.outcome()), opacity, 3});
        largest = std::max(largest, to);
    }
    chart.x = {0, chart::niceTop(largest, 6)};
    for (double value : chart::ticks({chart.x.start, chart.x.end}, 6))
        chart.timeLabels.append({value, formatDuration(value * 60, locale)});
    chart.timeGridLines = true;
    return chart;
}

std::optional<qint64> clicked(const chart::ChartLayout &layout, const QList<WorkflowJob> &jobs,
                              std::optional<qint64> selected, const QPointF &location)
{
    if (layout.plot().isEmpty())
        return selected;
    const std::optional<qsizetype> row = layout.rowAt(location.y());
    const QList<qint64> rows = rowJobs(jobs);
    if (!row || *row >= rows.size())
        return selected;
    const qint64 job = rows[*row];
    return selected == job ? std::nullopt : std::optional(job);
}

} // namespace jobtimeline

RunLine RunLine::of(const WorkflowRun &run, const QLocale &locale)
{
    RunLine line;
    const RunOutcome outcome = run.outcome();
    line.symbol = outcomemarks::symbolName(outcome);
    line.color = outcomemarks::color(outcome);
    line.symbolTip = run.conclusion.value_or(run.status);
    line.number = u'#' + QString::number(run.runNumber);
    line.branch = outside::name(run.branch.value_or(QString()), outside::wholeName);
    if (run.attempt >= 2)
        line.attempt = QStringLiteral("attempt ") + QString::number(run.attempt);
    line.trigger = workflowEventLabel(run.event);
    if (run.actor)
        line.trigger += QStringLiteral(" \u00b7 ") + outside::name(*run.actor);
    const std::optional<double> duration = run.duration();
    line.duration = duration ? formatDuration(*duration, locale) : QString();
    return line;
}

namespace steplist {

QStringList summary(const WorkflowJob &job, const QLocale &locale)
{
    QStringList items{QStringLiteral("Took ") + durationOrDash(job.duration(), locale),
                      QStringLiteral("Waited ") + durationOrDash(job.queueTime(), locale) + QStringLiteral(" for a runner")};
    if (!job.labels.isEmpty())
        items.append(job.labels.join(QStringLiteral(", ")));
    return items;
}

double longest(const QList<WorkflowStep> &steps)
{
    std::optional<double> most;
    for (const WorkflowStep &step : steps)
        if (const std::optional<double> duration = step.duration(); duration && (!most || *duration > *most))
            most = duration;
    return most && *most > 0 ? *most : 1.0;
}

double barWidth(std::optional<double> duration, double longest)
{
    if (!duration || !(longest > 0))
        return 2;
    return std::max(2.0, *duration * 200.0 / longest);
}

} // namespace steplist

namespace workflowpage {

QString loadKey(const QString &workflowID, const QDateTime &windowStart, qint64 jobRunLimit)
{
    return workflowID + u' ' + windowStart.toString(Qt::ISODateWithMs) + u' ' + QString::number(jobRunLimit);
}

QList<WorkflowRun> runsWithDuration(const QList<WorkflowRun> &runs)
{
    QList<WorkflowRun> kept;
    for (const WorkflowRun &run : runs)
        if (run.duration())
            kept.append(run);
    return kept;
}

std::optional<WorkflowRun> nearestRun(const QList<WorkflowRun> &runs, std::optional<double> target)
{
    if (!target || runs.isEmpty())
        return std::nullopt;
    const WorkflowRun *best = &runs.first();
    double bestDistance = std::abs(best->duration().value_or(0) - *target);
    for (const WorkflowRun &run : runs) {
        const double distance = std::abs(run.duration().value_or(0) - *target);
        if (distance < bestDistance) {
            best = &run;
            bestDistance = distance;
        }
    }
    return *best;
}

QList<ExampleRun> exampleRuns(const WorkflowStats &workflow)
{
    const QList<WorkflowRun> timed = runsWithDuration(workflow.runs);
    QList<ExampleRun> examples;
    if (const auto typical = nearestRun(timed, workflow.duration.median))
        examples.append({QStringLiteral("Typical"), *typical});
    if (const auto slow = nearestRun(timed, workflow.duration.p90))
        examples.append({QStringLiteral("Slow (p90)"), *slow});
    const WorkflowRun *slowest = nullptr;
    for (const WorkflowRun &run : timed)
        if (!slowest || *run.duration() > *slowest->duration())
            slowest = &run;
    if (slowest)
        examples.append({QStringLiteral("Slowest"), *slowest});
    return examples;
}

QString exampleTip(const WorkflowRun &run)
{
    return QStringLiteral("Open run #") + QString::number(run.runNumber) + QStringLiteral(" on ")
           + outside::name(run.branch.value_or(QStringLiteral("?")));
}

QList<StatTile> summaryTiles(const WorkflowStats &workflow, bool hasPrevious, const QLocale &locale)
{
    const PeriodSummary current{qint64(workflow.runs.size()), workflow.runTime, workflow.counts, workflow.duration};
    QList<StatTile> tiles = periodTiles(current, hasPrevious ? &workflow.previous : nullptr,
                                        {QStringLiteral("Wall clock, summed"),
                                         QString::number(workflow.counts.failed) + QStringLiteral(" failed"),
                                         QString::number(workflow.counts.cancelled) + QStringLiteral(" cancelled")},
                                        locale);
    tiles.append({QStringLiteral("Re-run"), QString::number(workflow.retried),
                  QString::number(workflow.passedOnRetry) + QStringLiteral(" passed only on a re-run")});
    tiles.append({QStringLiteral("Flaky commits"), QString::number(workflow.mixedCommits),
                  QStringLiteral("Both failed and passed")});
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

BranchSection branchSection(const BranchHealth &health, const QDateTime &now, const QLocale &locale)
{
    BranchSection section;
    section.failing = health.isRed && health.redSince.has_value();
    if (section.failing) {
        section.symbol = QStringLiteral("xmark.octagon.fill");
        section.status = QStringLiteral("Failing since ") + dateTimeText(*health.redSince, locale) + QStringLiteral(" (")
                         + formatDuration(double(health.redSince->secsTo(now)), locale) + u')';
    } else {
        section.symbol = QStringLiteral("checkmark.circle.fill");
        section.status = QStringLiteral("Passing");
    }
    const std::optional<double> failed = rateOf(health.counts.failed, health.counts.decided());
    section.successRate = overviewtext::percentText(failed ? std::optional(1 - *failed) : std::nullopt, locale);
    section.breakages = QString::number(health.recoveries.size()) + QStringLiteral(" fixed in the window");
    QList<double> recoveries = health.recoveries;
    std::sort(recoveries.begin(), recoveries.end());
    const std::optional<double> median = interpolatedPercentile(recoveries, 0.5);
    section.backToGreen = median ? formatDuration(*median, locale) + QStringLiteral(" median, first failure to next success")
                                 : QStringLiteral("-");
    section.strip = health.recent.mid(0, 60);
    return section;
}

QList<WorkflowRun> jobRuns(const WorkflowStats &workflow, qint64 limit)
{
    QList<WorkflowRun> runs;
    for (const WorkflowRun &run : workflow.runs) {
        if (limit > 0 && runs.size() >= limit)
            break;
        if (isFinishedConclusion(run))
            runs.append(run);
    }
    return runs;
}

qint64 fetchedCount(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs)
{
    return std::count_if(runs.cbegin(), runs.cend(), [&jobs](const WorkflowRun &run) { return jobs.contains(run.id); });
}

QList<StatTile> jobTiles(const QList<JobStats> &stats, qint64 fetched, qint64 workflowRuns, const QLocale &locale)
{
    qint64 succeeded = 0;
    qint64 failed = 0;
    qint64 ran = 0;
    double time = 0;
    for (const JobStats &group : stats) {
        succeeded += group.counts.succeeded;
        failed += group.counts.failed;
        ran += ranCount(group.counts);
        time += group.runTime;
    }
    QList<StatTile> tiles{
        {QStringLiteral("Job runs"), QString::number(ran),
         QStringLiteral("From ") + QString::number(fetched) + QStringLiteral(" of ") + QString::number(workflowRuns)
             + QStringLiteral(" runs")},
        {QStringLiteral("Job failure rate"), overviewtext::percentText(rateOf(failed, succeeded + failed), locale),
         QString::number(failed) + QStringLiteral(" failed")},
        {QStringLiteral("Job time"), formatDuration(time, locale), QStringLiteral("Summed over jobs")}};
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

QList<DistributionItem> jobDistribution(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs)
{
    QList<DistributionItem> items;
    for (const WorkflowRun &run : runs) {
        const auto found = jobs.constFind(run.id);
        if (found == jobs.cend())
            continue;
        for (const WorkflowJob &job : *found)
            if (job.runAttempt == run.attempt)
                if (const std::optional<double> duration = job.duration())
                    items.append({jobGroupName(job.name), *duration});
    }
    return items;
}

QString jobsCaption(qint64 jobRunLimit)
{
    const QString rest = QStringLiteral("Queue is the wait for a runner. Click a job for its runs and steps.");
    if (jobRunLimit < 1)
        return QStringLiteral("Jobs of every run in the window. ") + rest;
    return QStringLiteral("Jobs of the latest ") + QString::number(jobRunLimit) + QStringLiteral(" runs, as set in Settings. ")
           + rest;
}

QString progressText(const ActionsStore::JobProgress &progress)
{
    return QStringLiteral("Fetching jobs: ") + QString::number(progress.done) + QStringLiteral(" of ")
           + QString::number(progress.of) + QStringLiteral(" runs");
}

} // namespace workflowpage

namespace repositorypage {

QList<StatTile> summaryTiles(const RepoStats &repo, bool hasPrevious, const QLocale &locale)
{
    QList<StatTile> tiles = periodTiles(repo.current, hasPrevious ? &repo.previous : nullptr,
                                        {overviewtext::percentText(repo.share, locale) + QStringLiteral(" of the org's"),
                                         QString::number(repo.workflows.size()) + QStringLiteral(" workflows"),
                                         QString::number(repo.current.counts.failed) + QStringLiteral(" failed")},
                                        locale);
    const qint64 red = repo.redWorkflowCount();
    tiles.append({QStringLiteral("Red now"), QString::number(red),
                  red > 0 ? QStringLiteral("Failing on the default branch") : QStringLiteral("Default branch green")});
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

QList<DistributionItem> distribution(const RepoStats &repo)
{
    QList<DistributionItem> items;
    for (const WorkflowStats &workflow : repo.workflows)
        for (const WorkflowRun &run : workflow.runs)
            if (const std::optional<double> duration = run.duration())
                items.append({workflow.name, *duration});
    return items;
}

} // namespace repositorypage

namespace runpage {

QString loadKey(const WorkflowRun &run)
{
    return QString::number(run.id) + u'-' + QString::number(run.attempt) + u'-' + run.status;
}

QList<WorkflowJob> currentJobs(const ActionsHistory *history, const WorkflowRun &run)
{
    QList<WorkflowJob> current;
    if (!history)
        return current;
    for (const WorkflowJob &job : history->jobs.value(run.id))
        if (job.runAttempt == run.attempt)
            current.append(job);
    std::stable_sort(current.begin(), current.end(), [](const WorkflowJob &a, const WorkflowJob &b) {
        if (!a.startedAt || !b.startedAt)
            return a.startedAt.has_value() && !b.startedAt.has_value();
        return *a.startedAt < *b.startedAt;
    });
    return current;
}

QList<EarlierAttempt> earlierAttempts(const ActionsHistory *history, const WorkflowRun &run)
{
    QList<EarlierAttempt> attempts;
    if (!history)
        return attempts;
    QMap<qint64, QList<WorkflowJob>> byAttempt;
    for (const WorkflowJob &job : history->jobs.value(run.id))
        if (job.runAttempt < run.attempt)
            byAttempt[job.runAttempt].append(job);
    const QList<qint64> numbers = byAttempt.keys();
    for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
        const QList<WorkflowJob> &group = byAttempt[*it];
        QStringList failed;
        for (const WorkflowJob &job : group)
            if (job.outcome() == RunOutcome::Failure)
                failed.append(outside::name(job.name));
        attempts.append(EarlierAttempt{*it, failed.isEmpty() ? QString::number(group.size()) + QStringLiteral(" jobs, none failed")
                                                             : QStringLiteral("Failed: ") + failed.join(QStringLiteral(", "))});
    }
    return attempts;
}

QList<Fact> facts(const WorkflowRun &run, const QLocale &locale)
{
    QString trigger = workflowEventLabel(run.event);
    if (run.actor)
        trigger += QStringLiteral(" by ") + outside::name(*run.actor);
    QList<Fact> rows{
        {QStringLiteral("Repository"), run.repo},
        {QStringLiteral("Branch"),
         (run.branch ? outside::name(*run.branch, outside::wholeName) : QStringLiteral("-")) + QStringLiteral(" at ")
             + run.headSha.left(7)},
        {QStringLiteral("Trigger"), trigger},
        {QStringLiteral("Started"), dateTimeText(run.startedAt.value_or(run.createdAt), locale)},
        {QStringLiteral("Duration"), durationOrDash(run.duration(), locale)}};
    if (run.attempt >= 2)
        rows.append({QStringLiteral("Attempt"), QString::number(run.attempt)});
    return rows;
}

QString title(const WorkflowRun &run)
{
    return outside::name(run.name) + QStringLiteral(" #") + QString::number(run.runNumber);
}

} // namespace runpage

namespace jobpage {

QList<Instance> instances(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs, const QString &name)
{
    QList<Instance> found;
    for (const WorkflowRun &run : runs) {
        const auto cached = jobs.constFind(run.id);
        if (cached == jobs.cend())
            continue;
        for (const WorkflowJob &job : *cached)
            if (job.runAttempt == run.attempt && jobGroupName(job.name) == name)
                found.append({run, job});
    }
    return found;
}

QList<StepSummary> stepSummaries(const QList<Instance> &instances)
{
    QList<StepSummary> summaries;
    QHash<QString, qsizetype> index;
    QList<QList<double>> durations;
    for (const Instance &instance : instances) {
        for (const WorkflowStep &step : instance.job.steps) {
            auto found = index.constFind(step.name);
            if (found == index.cend()) {
                found = index.insert(step.name, summaries.size());
                summaries.append(StepSummary{step.name, {}, 0});
                durations.append(QList<double>());
            }
            if (const std::optional<double> duration = step.duration())
                durations[*found].append(*duration);
            if (step.conclusion == QStringLiteral("failure"))
                ++summaries[*found].failed;
        }
    }
    for (qsizetype i = 0; i < summaries.size(); ++i)
        summaries[i].duration = PercentileStat::of(durations[i]);
    std::stable_sort(summaries.begin(), summaries.end(), [](const StepSummary &a, const StepSummary &b) {
        return a.duration.median.value_or(0) > b.duration.median.value_or(0);
    });
    if (summaries.size() > 12)
        summaries.resize(12);
    return summaries;
}

double longest(const QList<StepSummary> &summaries)
{
    std::optional<double> most;
    for (const StepSummary &summary : summaries)
        if (summary.duration.median && (!most || *summary.duration.median > *most))
            most = summary.duration.median;
    return most && *most > 0 ? *most : 1.0;
}

std::optional<JobStats> stats(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs,
                              const QString &name, const QDateTime &now)
{
    for (const JobStats &group : jobStats(runs, jobs, actionsdates::distantPast(), now))
        if (group.name == name)
            return group;
    return std::nullopt;
}

QList<StatTile> tiles(const JobStats &stats, const QLocale &locale)
{
    QList<StatTile> tiles{{QStringLiteral("Runs"), QString::number(ranCount(stats.counts)),
                           QString::number(stats.counts.failed) + QStringLiteral(" failed")},
                          {QStringLiteral("Duration"), durationOrDash(stats.duration.median, locale)},
                          {QStringLiteral("Queue"), durationOrDash(stats.queue.median, locale)},
                          {QStringLiteral("Re-run"), QString::number(stats.passedOnRetry), QStringLiteral("Failed, then passed")}};
    if (stats.duration.p90)
        tiles[1].detail = QStringLiteral("Median \u00b7 p90 ") + formatDuration(*stats.duration.p90, locale);
    if (stats.queue.p90)
        tiles[2].detail = QStringLiteral("Median \u00b7 p90 ") + formatDuration(*stats.queue.p90, locale);
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

} // namespace jobpage
