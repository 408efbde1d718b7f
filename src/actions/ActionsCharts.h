#pragma once

#include "actions/ActionsMetrics.h"
#include "ui/ChartModel.h"

#include <QColor>
#include <QLocale>

// The Actions charts as values: run time stacked by series per period, runs per period by outcome.
namespace actionscharts {

//! The colours of a stack's series, in their order: "Others" is the neutral grey, and the other
//! names take the palette's colours in turn (counting only themselves), grey past its end.
QList<QColor> seriesColors(const QStringList &series);

//! Run time (in minutes on the value axis) per period from `from` through `through`, each period's
//! series stacked in the order of `stacked.series`; none but the hovered period's start is dimmed.
chart::Chart runTimeChart(const StackedRunTime &stacked, Granularity granularity, const QDateTime &from,
                          const QDateTime &through, std::optional<QDateTime> hovered = std::nullopt,
                          const QLocale &locale = QLocale());

//! The distinct period starts of the points, ascending.
QList<QDateTime> periodStarts(const StackedRunTime &stacked);
//! The period the pointer's time `at` (seconds since 1970) is in: the latest of `starts` at or
//! before it; none left of the first or without a time.
std::optional<QDateTime> latestStartAtOrBefore(const QList<QDateTime> &starts, std::optional<double> at);
//! The hovered period's run time: "Week of 3 Mar: 12h everything · api 5.2h, web 3h, cli 2h,
//! Others 1.8h" (the four largest series, the total of all); without one the hint
//! "Wall-clock run time, summed. Hover for values.".
chart::Caption runTimeCaption(const StackedRunTime &stacked, Granularity granularity, const std::optional<QDateTime> &hovered,
                              const QLocale &locale = QLocale());

//! The bucket whose period holds `seconds` (since 1970), if any.
std::optional<ActionsBucket> bucketAt(const QList<ActionsBucket> &buckets, Granularity granularity, double seconds);

} // namespace actionscharts
