#pragma once

#include "flow/IssueMetrics.h"
#include "ui/ChartModel.h"

#include <QDateTime>
#include <QList>
#include <QLocale>

#include <optional>

// The issue flow page's charts as values: open issues per bucket (a line on a scale that need not
// start at 0), opened and closed per bucket (bars side by side), work in progress per day (a smooth
// line) and the cycle-time scatter of completed issues with its median rule. Hover and hit tests
// work on these values; the views only paint them.
namespace issuecharts {

//! The bucket whose span holds `at` (seconds): the last one starting at or before it; none before
//! the first or without a time.
std::optional<QDateTime> bucketAt(const QList<IssueMetrics::Bucket> &buckets, Granularity granularity,
                                  std::optional<double> at, const IsoCalendar &calendar = IsoCalendar::shared());

chart::Chart openIssuesChart(const QList<IssueMetrics::Bucket> &buckets, Granularity granularity,
                             const std::optional<QDateTime> &hovered, const QLocale &locale = QLocale(),
                             const IsoCalendar &calendar = IsoCalendar::shared());
chart::Chart openedClosedChart(const QList<IssueMetrics::Bucket> &buckets, Granularity granularity,
                               const std::optional<QDateTime> &hovered, const QLocale &locale = QLocale(),
                               const IsoCalendar &calendar = IsoCalendar::shared());
chart::Chart wipChart(const QList<IssueMetrics::DayCount> &days, const QLocale &locale = QLocale(),
                      const IsoCalendar &calendar = IsoCalendar::shared());

//! One completed issue's dot: its timing, the close (or now), its days in progress.
struct ScatterPoint
{
    const IssueTiming *timing = nullptr;
    QDateTime closed;
    double days = 0;
};
//! The dots of the completed issues that were ever in progress, in the given order.
QList<ScatterPoint> scatterPoints(const QList<IssueTiming> &completed, const QDateTime &now);
//! The scatter with its median rule ("Median 1.5d") and the hovered dot larger and the others faint.
chart::Chart scatterChart(const QList<ScatterPoint> &points, const std::optional<double> &median,
                          const std::optional<QString> &hoveredId, const QLocale &locale = QLocale(),
                          const IsoCalendar &calendar = IsoCalendar::shared());

} // namespace issuecharts
