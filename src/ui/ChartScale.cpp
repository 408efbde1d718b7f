/*
 * Turns values and instants into fractions of a scale, and picks round steps, tops and marks for
 * an axis. niceTop and ticks both build on niceStep, so with the same count and minimum they work
 * from steps of the same kind.
 */
#include "ui/ChartScale.h"

#include <algorithm>
#include <cmath>

namespace chart {

double LinearScale::fraction(double value) const
{
    const double span = upper - lower;
    return span > 0 ? (value - lower) / span : 0;
}

double TimeScale::fraction(double seconds) const
{
    return isEmpty() ? 0 : (seconds - start) / (end - start);
}

std::optional<double> TimeScale::timeAt(double fraction) const
{
    if (isEmpty() || std::isnan(fraction))
        return std::nullopt;
    return start + fraction * (end - start);
}

// For a span of 23 and 5 parts the rough step is 4.6, its power 1 and its error 4.6; that lies
// between √10 and √50, so the step is 5. The negated test also turns away a span that is not a
// number.
double niceStep(double span, int desiredCount)
{
    if (!(span > 0) || desiredCount < 1 || !std::isfinite(span))
        return 0;
    const double rough = span / desiredCount;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double error = rough / power;
    // The thresholds are the geometric means of neighbouring steps, so the closest step wins.
    const double factor = error >= std::sqrt(50.0) ? 10 : error >= std::sqrt(10.0) ? 5 : error >= std::sqrt(2.0) ? 2 : 1;
    return factor * power;
}

namespace {

// Floating-point steps (0.1 × 3) land a hair beside the multiple they mean.
constexpr double kSlack = 1e-9;

} // namespace

double niceTop(double largest, int desiredCount, double minimumStep)
{
    if (!(largest > 0))
        return minimumStep > 0 ? minimumStep : 1;
    const double step = std::max(niceStep(largest, desiredCount), minimumStep);
    return std::ceil(largest / step - kSlack) * step;
}

QList<double> ticks(const LinearScale &scale, int desiredCount, double minimumStep)
{
    QList<double> values;
    const double step = std::max(niceStep(scale.upper - scale.lower, desiredCount), minimumStep);
    if (!(step > 0) || !(scale.upper > scale.lower))
        return values;
    // Marks are counted as whole multiples and multiplied out, so rounding errors do not add up
    // from mark to mark.
    const auto first = static_cast<qint64>(std::ceil(scale.lower / step - kSlack));
    const auto last = static_cast<qint64>(std::floor(scale.upper / step + kSlack));
    for (qint64 i = first; i <= last; ++i)
        values.append(static_cast<double>(i) * step);
    return values;
}

double headroomTop(double largest, double floor, double headroom)
{
    return headroom * (largest > floor ? largest : floor);
}

// Rounds up: 52 periods with 6 labels wanted give (52 + 5) / 6 = 9.
qsizetype labelStride(qsizetype count, qsizetype desired)
{
    return std::max<qsizetype>(1, (count + desired - 1) / std::max<qsizetype>(desired, 1));
}

} // namespace chart
