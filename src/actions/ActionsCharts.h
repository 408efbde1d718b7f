#pragma once

#include "actions/ActionsMetrics.h"
#include "ui/ChartModel.h"

#include <QColor>
#include <QLocale>

// The Actions charts as values: run time stacked by series per period, runs per period by outcome.
namespace actionscharts {

//! The colour of series `index` of a stack; "Others" is always the neutral grey.
QColor seriesColor(const QString &name, qsizetype index);

//! Run time (in minutes on the value axis) per period from `from` through `through`, each period's
//! series stacked in the order of `stacked.series`; none but the hovered period's start is dimmed.
chart::Chart runTimeChart(const StackedRunTime &stacked, Granularity granularity, const QDateTime &from,
                          const QDateTime &through, std::optional<QDateTime> hovered = std::nullopt,
                          const QLocale &locale = QLocale());

//! The bucket whose period holds `seconds` (since 1970), if any.
std::optional<ActionsBucket> bucketAt(const QList<ActionsBucket> &buckets, Granularity granularity, double seconds);

} // namespace actionscharts
