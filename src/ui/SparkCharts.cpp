#include "ui/SparkCharts.h"

#include <algorithm>

namespace spark {

namespace {

QList<Bar> barsOf(const QList<double> &values, double top, double width)
{
    QList<Bar> out;
    out.reserve(values.size());
    double x = 0;
    for (double value : values) {
        // A zero is a flat mark; anything else at least 2 points, so a small (or negative) value shows.
        const double height = value == 0 ? 1 : std::max(value * kHeight / top, 2.0);
        out.append({QRectF(x, kHeight - height, width, height), value == 0});
        x += width + kBarGap;
    }
    return out;
}

} // namespace

QList<Bar> histogramBars(const QList<double> &counts)
{
    double top = 1;
    for (double count : counts)
        top = std::max(top, count);
    return barsOf(counts, top, kHistogramBarWidth);
}

QList<Bar> bars(const QList<double> &values)
{
    double top = 1;
    if (!values.isEmpty()) {
        top = 0.0001;
        for (double value : values)
            top = std::max(top, value);
    }
    return barsOf(values, top, kBarWidth);
}

double barsWidth(const QList<Bar> &bars)
{
    return bars.isEmpty() ? 0 : bars.constLast().rect.right();
}

QList<QRectF> ticks(const QList<double> &heights, double width)
{
    double frame = 0;
    for (double height : heights)
        frame = std::max(frame, height);
    QList<QRectF> out;
    out.reserve(heights.size());
    double x = 0;
    for (double height : heights) {
        out.append(QRectF(x, frame - height, width, height));
        x += width + kBarGap;
    }
    return out;
}

Line line(const QList<std::optional<double>> &values)
{
    Line out;
    if (values.size() < 2)
        return out;
    double top = 0;
    bool any = false;
    for (const std::optional<double> &value : values) {
        if (value) {
            top = any ? std::max(top, *value) : *value;
            any = true;
        }
    }
    top = any ? std::max(top, 0.0001) : 1;
    const double step = kLineWidth / double(values.size() - 1);
    QList<QPointF> run;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            if (run.size() >= 2)
                out.segments.append(run);
            run.clear();
            continue;
        }
        const QPointF point(double(i) * step, (kHeight - 2) - *values[i] * (kHeight - 4) / top);
        out.dots.append(point);
        run.append(point);
    }
    if (run.size() >= 2)
        out.segments.append(run);
    return out;
}

} // namespace spark
