#pragma once

#include "metrics/WeeklyChart.h"

//! One point of the cycle-time line: a week's median cycle time in hours.
struct CyclePoint
{
    QDateTime week;
    double hours = 0;

    const QDateTime &id() const noexcept { return week; }
    friend bool operator==(const CyclePoint &, const CyclePoint &) = default;
};

//! The weeks that have a median, in order; a week without one has no point.
QList<CyclePoint> cyclePoints(const QList<WeekMetrics> &weeks);

//! The fixed top of the hours scale: 15% over the largest median, never below 0.575 hours, and
//! 1.15 hours when there is no point at all.
double cycleScaleTop(const QList<CyclePoint> &points);

//! "Median cycle time per week": a line through each week's median cycle time in hours (bridging
//! weeks without one), with a rule at the hovered week and its median, 75th percentile and merged
//! count in the caption; a click opens the week's merged pull requests.
class WeeklyCycleTimeChart final : public WeeklyChart
{
public:
    explicit WeeklyCycleTimeChart(QWidget *parent = nullptr);
};
