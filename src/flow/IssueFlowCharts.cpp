/*
 * Builds the chart values the issue flow page shows from buckets, days and completed issues. Each
 * builder lays its time axis in seconds, adds the marks while tracking the highest value, then
 * derives the value scale from that and the ticks from the scale. The hovered bucket or issue
 * comes in as an argument and nothing is kept between calls, so a change of hover means building
 * the chart again. Buckets and days must come in ascending order, because the axis ends are read
 * from the first and last entries.
 */
#include "flow/IssueFlowCharts.h"

#include "metrics/DurationFormat.h"
#include "ui/ChartPalette.h"
#include "ui/ChartScale.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace issuecharts {

namespace {

double secondsOf(const QDateTime &instant)
{
    return chart::seconds(instant);
}

// The values are counts or whole days, so each tick is rounded and formatted as an integer, which
// leaves no decimals in the label.
QList<chart::ValueTick> valueTicks(const chart::LinearScale &scale)
{
    QList<chart::ValueTick> ticks;
    for (double value : chart::ticks(scale, 5, 1))
        ticks.append({value, QLocale().toString(qint64(std::llround(value)))});
    return ticks;
}

// About `desired` labels, one every so many buckets, each under the middle of its bucket.
QList<chart::AxisLabel> bucketLabels(const QList<IssueMetrics::Bucket> &buckets, Granularity granularity, int desired,
                                     const QLocale &locale, const IsoCalendar &calendar)
{
    QList<chart::AxisLabel> labels;
    const qsizetype stride = chart::labelStride(buckets.size(), desired);
    for (qsizetype i = 0; i < buckets.size(); i += stride) {
        const QDateTime next = granularity::nextBucket(granularity, buckets[i].start, calendar);
        // A bucket ends where the next one starts, so the middle comes from the calendar and not
        // from a fixed length. A month of 31 days and one of 28 both get a centred label.
        labels.append({(secondsOf(buckets[i].start) + secondsOf(next)) / 2,
                       granularity::axisLabel(granularity, buckets[i].start, locale, calendar.zone)});
    }
    return labels;
}

chart::TimeScale bucketScale(const QList<IssueMetrics::Bucket> &buckets, Granularity granularity,
                             const IsoCalendar &calendar)
{
    // first() and last() need an entry, so no buckets give a default scale.
    if (buckets.isEmpty())
        return {};
    return {secondsOf(buckets.first().start),
            secondsOf(granularity::nextBucket(granularity, buckets.last().start, calendar))};
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

// Walks the ascending starts and keeps the latest that is not after the time. With starts at 0,
// 100 and 200, a time of 150 gives 100, 250 gives 200 and -1 gives none. A time past the last
// bucket's end still gives the last bucket.
std::optional<QDateTime> bucketAt(const QList<IssueMetrics::Bucket> &buckets, Granularity, std::optional<double> at,
                                  const IsoCalendar &)
{
    // Positive infinity would pass every comparison below and pick the last bucket, so it is
    // turned away here with NaN.
    if (!at || !std::isfinite(*at))
        return std::nullopt;
    std::optional<QDateTime> found;
    for (const IssueMetrics::Bucket &bucket : buckets) {
        if (secondsOf(bucket.start) <= *at)
            found = bucket.start;
    }
    return found;
}

chart::Chart openIssuesChart(const QList<IssueMetrics::Bucket> &buckets, Granularity granularity,
                             const std::optional<QDateTime> &hovered, const QLocale &locale, const IsoCalendar &calendar)
{
    chart::Chart c;
    c.x = bucketScale(buckets, granularity, calendar);
    chart::LineMark line;
    line.color = Palette::teal();
    line.width = 2;
    // The extremes start inverted so that the first bucket replaces both. lowest() is needed
    // because min() of a double is the smallest positive number.
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    for (const IssueMetrics::Bucket &bucket : buckets) {
        const double middle = (secondsOf(bucket.start) + secondsOf(granularity::nextBucket(granularity, bucket.start, calendar))) / 2;
        line.points.append({middle, double(bucket.openAtEnd)});
        lowest = std::min(lowest, double(bucket.openAtEnd));
        highest = std::max(highest, double(bucket.openAtEnd));
        // The match is on the exact start, so the hovered time has to be a bucket's own start, as
        // bucketAt() returns it, and not the raw time under the pointer.
        if (hovered && bucket.start == *hovered) {
            c.points.append({middle, double(bucket.openAtEnd), 70, line.color, 1});
            c.rules.append({middle, faded(theme::color(ThemeColor::TextSecondary), 1), 0.5, 1, false});
        }
    }
    // Without buckets the extremes still hold their inverted starting values, from which no range
    // can be made, hence the fixed 0 to 1.
    c.y = buckets.isEmpty() ? chart::LinearScale{0, 1} : chart::niceRange(lowest, highest, 4, 1);
    c.valueTicks = valueTicks(c.y);
    c.timeLabels = bucketLabels(buckets, granularity, 8, locale, calendar);
    c.lines = {line};
    return c;
}

chart::Chart openedClosedChart(const QList<IssueMetrics::Bucket> &buckets, Granularity granularity,
                               const std::optional<QDateTime> &hovered, const QLocale &locale, const IsoCalendar &calendar)
{
    chart::Chart c;
    c.x = bucketScale(buckets, granularity, calendar);
    double highest = 0;
    for (const IssueMetrics::Bucket &bucket : buckets) {
        const double start = secondsOf(bucket.start);
        const double end = secondsOf(granularity::nextBucket(granularity, bucket.start, calendar));
        // With no hover every pair is at full strength. With one, each pair but the hovered
        // bucket's is dimmed.
        const double opacity = !hovered || *hovered == bucket.start ? 1.0 : chart::kDimmedOpacity;
        // Both bars get the bucket's whole span; the 0 and 1 out of 2 put them side by side within
        // it.
        c.bars.append({start, end, double(bucket.opened), 0, 2, Palette::blue(), opacity, 3});
        c.bars.append({start, end, double(bucket.closed), 1, 2, Palette::orange(), opacity, 3});
        highest = std::max({highest, double(bucket.opened), double(bucket.closed)});
    }
    c.y = {0, chart::niceTop(highest, 4, 1)};
    c.valueTicks = valueTicks(c.y);
    c.timeLabels = bucketLabels(buckets, granularity, 8, locale, calendar);
    c.legend = {{QStringLiteral("Opened"), Palette::blue()}, {QStringLiteral("Closed"), Palette::orange()}};
    return c;
}

chart::Chart wipChart(const QList<IssueMetrics::DayCount> &days, const QLocale &locale, const IsoCalendar &calendar)
{
    chart::Chart c;
    chart::LineMark line;
    line.color = Palette::blue();
    line.width = 2;
    line.smooth = true;
    double highest = 0;
    for (const IssueMetrics::DayCount &day : days) {
        // 43200 seconds is twelve hours, which moves the point from the start of its day to the
        // middle.
        line.points.append({secondsOf(day.day) + 43200, double(day.count)});
        highest = std::max(highest, double(day.count));
    }
    // The axis runs to the start of the day after the last, so the last point keeps its half day
    // of room. The calendar adds that day because a day with a clock change is not 86400 seconds
    // long.
    if (!days.isEmpty())
        c.x = {secondsOf(days.first().day), secondsOf(calendar.addDays(days.last().day, 1))};
    c.y = {0, chart::niceTop(highest, 4, 1)};
    c.valueTicks = valueTicks(c.y);
    // Dividing by six and rounding up gives at most six labels: 30 days give a stride of 5, 31
    // days a stride of 6, and both show six.
    const qsizetype stride = std::max<qsizetype>(1, (days.size() + 5) / 6);
    for (qsizetype i = 0; i < days.size(); i += stride)
        c.timeLabels.append({secondsOf(days[i].day) + 43200, chart::dayMonthText(days[i].day, locale, calendar.zone)});
    c.lines = {line};
    return c;
}

// Each dot keeps the address of its entry in `completed`, so that list must outlive the dots and
// must not be changed meanwhile. Issues without a time in progress get no dot.
QList<ScatterPoint> scatterPoints(const QList<IssueTiming> &completed, const QDateTime &now)
{
    QList<ScatterPoint> points;
    for (const IssueTiming &timing : completed) {
        if (const auto time = timing.timeInProgress())
            points.append({&timing, timing.record().closedAt.value_or(now), *time / 86400.0});
    }
    return points;
}

chart::Chart scatterChart(const QList<ScatterPoint> &points, const std::optional<double> &median,
                          const std::optional<QString> &hoveredId, const QLocale &locale, const IsoCalendar &calendar)
{
    chart::Chart c;
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    // Starting from the median keeps its rule inside the scale even when no dot reaches that high.
    // It arrives in seconds while the axis counts days, hence the division.
    double highest = median ? *median / 86400.0 : 0;
    for (const ScatterPoint &point : points) {
        const bool hovered = hoveredId && point.timing->id() == *hoveredId;
        const double opacity = !hoveredId || hovered ? 0.9 : 0.35;
        c.points.append({secondsOf(point.closed), point.days, hovered ? 90.0 : 40.0, Palette::blue(), opacity});
        first = std::min(first, secondsOf(point.closed));
        last = std::max(last, secondsOf(point.closed));
        highest = std::max(highest, point.days);
    }
    // Without dots `first` and `last` are still at their starting extremes, so the time axis keeps
    // its default and gets no labels.
    if (!points.isEmpty()) {
        // A day's margin on each side, so the first and last dots are not cut in half.
        c.x = {first - 86400, last + 86400};
        const qsizetype labels = 5;
        for (qsizetype i = 0; i < labels; ++i) {
            // Labels sit in the middle of five equal parts, at 10, 30, 50, 70 and 90 percent of
            // the span, so none falls on an edge.
            const double at = c.x.start + (c.x.end - c.x.start) * (double(i) + 0.5) / double(labels);
            c.timeLabels.append({at, chart::dayMonthText(QDateTime::fromMSecsSinceEpoch(qint64(at * 1000), QTimeZone::utc()),
                                                         locale, calendar.zone)});
        }
    }
    c.y = {0, chart::niceTop(highest, 4, 1)};
    c.valueTicks = valueTicks(c.y);
    c.valueAxisTitle = QStringLiteral("Days in progress");
    if (median) {
        // The rule is placed in days, but its text is formatted from the seconds.
        c.valueRules.append({*median / 86400.0, Palette::orange(), 1.5, {4, 3},
                             QStringLiteral("Median ") + formatDuration(*median, locale)});
    }
    return c;
}

} // namespace issuecharts
