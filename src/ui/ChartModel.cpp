#include "ui/ChartModel.h"

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

// Room between the value labels and the plot, and between the plot and the time labels.
constexpr double kLabelGap = 6;
constexpr double kLegendGap = 8;
// A bar leaves this share of its span free on each side, so neighbouring weeks do not touch.
constexpr double kBinMargin = 0.12;
constexpr double kSlotGap = 2;
// A row's label is cut at this width, so a long job name leaves the plot its room.
constexpr double kRowLabelWidth = 220;
// A range bar fills this share of its row's band, at most kRangeBarThickness points.
constexpr double kRangeBarShare = 0.6;
constexpr double kRangeBarThickness = 16;

} // namespace

QString pointIdentity(double seconds, const QString &series)
{
    QString number = QString::number(seconds, 'g', 17);
    // A whole number still reads as a real one.
    if (!number.contains(u'.') && !number.contains(u'e') && std::isfinite(seconds))
        number += QStringLiteral(".0");
    return number + u'-' + series;
}

ChartLayout::ChartLayout(const Chart &chart, const QRectF &bounds, const QFontMetricsF &metrics)
    : m_x(chart.x)
    , m_y(chart.y)
    , m_rows(chart.rows.size())
{
    double labelWidth = 0;
    for (const ValueTick &tick : chart.valueTicks)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tick.label));
    for (const QString &row : chart.rows)
        labelWidth = std::max(labelWidth, std::min(metrics.horizontalAdvance(row), kRowLabelWidth));
    const double left = labelWidth > 0 ? labelWidth + kLabelGap : 0;
    const double lineHeight = metrics.height();
    const double timeLabels = chart.timeLabels.isEmpty() ? 0 : lineHeight + kLabelGap;
    const double legend = chart.legend.isEmpty() ? 0 : lineHeight + kLegendGap;
    // Half a line above the plot, so the top value label is not cut; a line more for the axis title.
    const double title = chart.valueAxisTitle.isEmpty() ? 0 : lineHeight + kLabelGap;
    const double top = (chart.valueTicks.isEmpty() ? 0 : lineHeight / 2) + title;
    if (title > 0)
        m_valueAxisTitle = QRectF(bounds.left(), bounds.top(), bounds.width(), lineHeight);

    // A time label is centred on its instant, so one near the scale's end needs room past the
    // plot for the half of it beyond: the plot narrows until every label's trailing edge stays
    // inside the bounds (a label at the very end leaves half its width).
    const double room = std::max(0.0, bounds.width() - left);
    double width = room;
    if (!chart.x.isEmpty())
        for (const AxisLabel &label : chart.timeLabels) {
            const double fraction = chart.x.fraction(label.at);
            if (fraction > 1e-9)
                width = std::min(width, (room - metrics.horizontalAdvance(label.text) / 2) / std::min(fraction, 1.0));
        }
    m_plot = QRectF(bounds.left() + left, bounds.top() + top, std::max(0.0, width),
                    std::max(0.0, bounds.height() - top - timeLabels - legend));
    m_timeLabelBaseline = m_plot.bottom() + kLabelGap + metrics.ascent();
    if (legend > 0)
        m_legend = QRectF(bounds.left(), bounds.bottom() - lineHeight, bounds.width(), lineHeight);
}

double ChartLayout::xAt(double seconds) const
{
    return m_plot.left() + m_x.fraction(seconds) * m_plot.width();
}

double ChartLayout::yAt(double value) const
{
    return m_plot.bottom() - m_y.fraction(value) * m_plot.height();
}

std::optional<double> ChartLayout::timeAt(double x) const
{
    if (!(m_plot.width() > 0))
        return std::nullopt;
    return m_x.timeAt((x - m_plot.left()) / m_plot.width());
}

std::optional<double> ChartLayout::valueAt(double y) const
{
    if (!(m_plot.height() > 0) || !(m_y.upper > m_y.lower))
        return std::nullopt;
    return m_y.lower + (m_plot.bottom() - y) / m_plot.height() * (m_y.upper - m_y.lower);
}

QRectF ChartLayout::barRect(const BarMark &bar) const
{
    const double left = xAt(bar.binStart);
    const double span = xAt(bar.binEnd) - left;
    const double margin = span * kBinMargin;
    const int slots = std::max(1, bar.slots);
    const double gaps = kSlotGap * (slots - 1);
    const double width = std::max(0.0, (span - 2 * margin - gaps) / slots);
    const double x = left + margin + std::clamp(bar.slot, 0, slots - 1) * (width + kSlotGap);
    const double base = yAt(std::clamp(bar.base, m_y.lower, m_y.upper));
    const double end = yAt(bar.value);
    return QRectF(QPointF(x, std::min(base, end)), QPointF(x + width, std::max(base, end)));
}

QRectF ChartLayout::pointRect(const PointMark &point) const
{
    const double side = std::sqrt(std::max(0.0, point.size));
    const QPointF centre = position(point.x, point.y);
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

QRectF ChartLayout::rowBand(qsizetype row) const
{
    if (row < 0 || row >= m_rows)
        return {};
    const double height = m_plot.height() / double(m_rows);
    return QRectF(m_plot.left(), m_plot.top() + height * double(row), m_plot.width(), height);
}

std::optional<qsizetype> ChartLayout::rowAt(double y) const
{
    if (m_rows == 0 || !(m_plot.height() > 0) || !std::isfinite(y) || y < m_plot.top() || y >= m_plot.bottom())
        return std::nullopt;
    const auto row = qsizetype((y - m_plot.top()) / (m_plot.height() / double(m_rows)));
    return std::clamp<qsizetype>(row, 0, m_rows - 1);
}

QRectF ChartLayout::rangeBarRect(const RangeBarMark &bar) const
{
    const QRectF band = rowBand(bar.row);
    if (band.isNull())
        return {};
    const double thickness = std::min(band.height() * kRangeBarShare, kRangeBarThickness);
    const double left = xAt(std::min(bar.from, bar.to));
    const double right = xAt(std::max(bar.from, bar.to));
    return QRectF(left, band.center().y() - thickness / 2, right - left, thickness);
}

QList<CubicSegment> catmullRom(const QList<QPointF> &points, double alpha)
{
    QList<CubicSegment> segments;
    const qsizetype n = points.size();
    if (n < 2)
        return segments;
    // The knot distance between two points, |p1 - p0|^alpha; never 0, so repeated points stay finite.
    const auto knot = [alpha](const QPointF &a, const QPointF &b) {
        const double d = std::hypot(b.x() - a.x(), b.y() - a.y());
        return std::max(std::pow(d, alpha), 1e-9);
    };
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF p1 = points[i];
        const QPointF p2 = points[i + 1];
        const QPointF p0 = i > 0 ? points[i - 1] : p1 - (p2 - p1);
        const QPointF p3 = i + 2 < n ? points[i + 2] : p2 + (p2 - p1);
        const double d1 = knot(p0, p1);
        const double d2 = knot(p1, p2);
        const double d3 = knot(p2, p3);
        // The tangents of the non-uniform curve, scaled to the piece's own parameter span.
        const QPointF m1 = ((p1 - p0) / d1 - (p2 - p0) / (d1 + d2) + (p2 - p1) / d2) * d2;
        const QPointF m2 = ((p2 - p1) / d2 - (p3 - p1) / (d2 + d3) + (p3 - p2) / d3) * d2;
        segments.append({p1 + m1 / 3, p2 - m2 / 3, p2});
    }
    return segments;
}

LinearScale niceRange(double lowest, double highest, int desiredCount, double minimumStep)
{
    if (!std::isfinite(lowest) || !std::isfinite(highest))
        return {0, 1};
    if (highest < lowest)
        std::swap(lowest, highest);
    double step = std::max(niceStep(highest - lowest, desiredCount), minimumStep);
    if (!(step > 0))
        step = std::max(minimumStep, lowest == 0 ? 1.0 : niceStep(std::abs(lowest), desiredCount));
    double lower = std::floor(lowest / step) * step;
    double upper = std::ceil(highest / step) * step;
    if (upper <= lower) {
        lower -= step;
        upper += step;
    }
    return {lower, upper};
}

std::optional<qsizetype> nearestPoint(const ChartLayout &layout, const QList<PointMark> &points, const QPointF &location,
                                      double radius)
{
    if (layout.plot().isEmpty())
        return std::nullopt;
    std::optional<qsizetype> best;
    double bestDistance = radius;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF at = layout.position(points[i].x, points[i].y);
        const double distance = std::hypot(at.x() - location.x(), at.y() - location.y());
        if (std::isfinite(distance) && distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QList<QRectF> stackedAnnotations(const QList<QRectF> &boxes)
{
    QList<QRectF> placed;
    for (QRectF box : boxes) {
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRectF &other : std::as_const(placed))
                if (box.intersects(other)) {
                    box.moveBottom(other.top() - 1);
                    moved = true;
                }
        }
        placed.append(box);
    }
    return placed;
}

} // namespace chart
