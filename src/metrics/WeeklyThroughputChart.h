#pragma once

#include "metrics/WeeklyChart.h"

//! One bar of the throughput chart.
struct ThroughputPoint
{
    QDateTime week;
    QString series; //!< "Opened" or "Merged"
    qint64 count = 0;

    //! Unique within one chart: the week's time and the series.
    QString id() const;
    friend bool operator==(const ThroughputPoint &, const ThroughputPoint &) = default;
};

//! Two bars per week, in the weeks' order: the pull requests opened (0 when the count is not
//! known), then those merged.
QList<ThroughputPoint> throughputPoints(const QList<WeekMetrics> &weeks);

//! "PRs per week": the pull requests opened and merged in each week of the window, side by side.
//! The bars of the hovered week stay opaque while the others fade, the caption gives its counts,
//! and a click opens the week's merged pull requests.
class WeeklyThroughputChart final : public WeeklyChart
{
public:
    explicit WeeklyThroughputChart(QWidget *parent = nullptr);
};
