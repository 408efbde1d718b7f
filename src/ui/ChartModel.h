#pragma once

#include "ui/ChartScale.h"
#include "ui/ChartWeeks.h"

#include <QColor>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

//! A chart as a value: its scales, its marks and its axis texts, and where each of them lands in a
//! given rectangle. The chart view paints this and nothing more, so everything here is tested
//! without a window. Horizontal values are times (seconds since 1970) on a TimeScale; vertical
//! values are numbers on a LinearScale.
namespace chart {

//! Marks that are not the hovered one fade to this, so the hovered one stands out.
inline constexpr double kDimmedOpacity = 0.4;

//! Full opacity while nothing is hovered or for the hovered mark itself, else kDimmedOpacity.
template<typename Key>
double markOpacity(const std::optional<Key> &hovered, const Key &mark)
{
    return !hovered || *hovered == mark ? 1.0 : kDimmedOpacity;
}

//! A mark's identity within one chart: its time as the decimal text of a real number of seconds,
//! a hyphen and its series ("1709510400.0-Merged").
QString pointIdentity(double seconds, const QString &series);

//! A bar over the span [binStart, binEnd) from `base` (0 unless stacked on another) to `value`.
//! Bars that share a span stand side by side: this one in place `slot` of `slots`.
struct BarMark
{
    double binStart = 0;
    double binEnd = 0;
    double value = 0;
    int slot = 0;
    int slots = 1;
    QColor color;
    double opacity = 1;
    double cornerRadius = 4;
    //! Where the bar starts: the top of the bar below it in a stack.
    double base = 0;

    friend bool operator==(const BarMark &, const BarMark &) = default;
};

//! A line through points in their order (x in seconds, y a value): straight segments, or a smooth
//! curve through every point (Catmull-Rom, alpha 0.5, which neither overshoots into loops nor
//! cusps between uneven points).
struct LineMark
{
    QList<QPointF> points;
    QColor color;
    double width = 2;
    bool smooth = false;

    friend bool operator==(const LineMark &, const LineMark &) = default;
};

//! A horizontal line across the plot at `value`, optionally dashed (`dash`: lengths on and off, in
//! points) and annotated above its trailing end.
struct ValueRule
{
    double value = 0;
    QColor color;
    double width = 1;
    QList<double> dash;
    QString annotation;
    //! The annotation above the rule's leading end in the second caption font, rather than above
    //! its trailing end in the chart's own.
    bool leadingCaption = false;
    //! The annotation's colour; none: the secondary colour.
    std::optional<QColor> annotationColor = std::nullopt;

    friend bool operator==(const ValueRule &, const ValueRule &) = default;
};

//! The symbol of a point: a filled circle, or a cross of two strokes (for a second category that
//! must stay apart from the first without colour).
enum class PointShape { Circle, Cross };

//! A symbol whose `size` is its area in square points.
struct PointMark
{
    double x = 0;
    double y = 0;
    double size = 50;
    QColor color;
    double opacity = 1;
    PointShape shape = PointShape::Circle;

    friend bool operator==(const PointMark &, const PointMark &) = default;
};

//! A bar along category row `row` (an index into Chart::rows) from `from` to `to` on the horizontal
//! scale: a span of time on a row of its own, as a timeline draws it.
struct RangeBarMark
{
    qsizetype row = 0;
    double from = 0;
    double to = 0;
    QColor color;
    double opacity = 1;
    double cornerRadius = 3;

    friend bool operator==(const RangeBarMark &, const RangeBarMark &) = default;
};

//! A vertical line across the plot at time `x`.
struct RuleMark
{
    double x = 0;
    QColor color;
    double opacity = 1;
    double width = 1;
    bool dashed = false;

    friend bool operator==(const RuleMark &, const RuleMark &) = default;
};

//! A mark on the value axis with its grid line; an empty label draws the line alone.
struct ValueTick
{
    double value = 0;
    QString label;

    friend bool operator==(const ValueTick &, const ValueTick &) = default;
};

struct LegendEntry
{
    QString name;
    QColor color;
    PointShape shape = PointShape::Circle;

    friend bool operator==(const LegendEntry &, const LegendEntry &) = default;
};

//! The line under a chart: what the hovered mark stands for, or a hint (drawn fainter) while
//! nothing is hovered.
struct Caption
{
    QString text;
    bool isHint = false;

    friend bool operator==(const Caption &, const Caption &) = default;
};

struct Chart
{
    TimeScale x;
    LinearScale y;
    QList<ValueTick> valueTicks;
    QList<AxisLabel> timeLabels;
    QList<BarMark> bars;
    QList<LineMark> lines;
    QList<PointMark> points;
    QList<RuleMark> rules;
    QList<ValueRule> valueRules;
    //! Listed below the plot, in this order.
    QList<LegendEntry> legend;
    //! Points between one legend entry's name and the next entry's dot.
    double legendSpacing = 12;
    //! Category rows from the top, labelled on the leading side in place of value marks; range
    //! bars stand on them.
    QStringList rows;
    QList<RangeBarMark> rangeBars;
    //! Grid lines at the time labels too.
    bool timeGridLines = false;
    //! What the value axis counts ("Days in progress"), written above it; empty for none.
    QString valueAxisTitle;

    friend bool operator==(const Chart &, const Chart &) = default;
};

//! Where a chart's parts land in `bounds`: the plot in the middle, the value labels to its left,
//! the time labels under it and the legend at the bottom. `metrics` are those of the axis labels.
class ChartLayout
{
public:
    ChartLayout(const Chart &chart, const QRectF &bounds, const QFontMetricsF &metrics);

    const QRectF &plot() const { return m_plot; }
    //! The strip the legend is drawn in; empty without a legend.
    const QRectF &legend() const { return m_legend; }
    //! The baseline's height of the time labels.
    double timeLabelBaseline() const { return m_timeLabelBaseline; }
    //! The line above the plot the value axis's title is written in; empty without a title.
    const QRectF &valueAxisTitle() const { return m_valueAxisTitle; }

    double xAt(double seconds) const;
    double yAt(double value) const;
    QPointF position(double seconds, double value) const { return {xAt(seconds), yAt(value)}; }

    //! The time at a horizontal position in the same coordinates as `bounds`; none while the plot
    //! has no width or the chart no time span.
    std::optional<double> timeAt(double x) const;

    //! The value at a vertical position; none while the plot has no height or the scale no span.
    std::optional<double> valueAt(double y) const;

    //! The rectangle of a bar: its span less a margin on each side, shared among its slots with a
    //! small gap between neighbours; a negative value hangs below the baseline.
    QRectF barRect(const BarMark &bar) const;

    //! The square a point's symbol fills, centred on its position.
    QRectF pointRect(const PointMark &point) const;

    //! The band of category row `row`: the plot's height shared equally among the rows, the first
    //! at the top; empty for a row the chart does not have.
    QRectF rowBand(qsizetype row) const;
    //! The row whose band holds the height `y`; none above or below every band, or without rows.
    std::optional<qsizetype> rowAt(double y) const;
    //! The rectangle of a range bar: its span across, the middle of its row's band down.
    QRectF rangeBarRect(const RangeBarMark &bar) const;

private:
    QRectF m_valueAxisTitle;
    TimeScale m_x;
    LinearScale m_y;
    qsizetype m_rows = 0;
    QRectF m_plot;
    QRectF m_legend;
    double m_timeLabelBaseline = 0;
};

//! One cubic Bézier piece of a curve: from the previous end through two control points to `end`.
struct CubicSegment
{
    QPointF control1;
    QPointF control2;
    QPointF end;

    friend bool operator==(const CubicSegment &, const CubicSegment &) = default;
};

//! The centripetal (alpha 0.5) Catmull-Rom curve through `points`, as cubic pieces from the first
//! point: one piece per pair of neighbours, the ends' missing neighbours mirrored. It passes through
//! every point; two points give a straight piece; fewer give none.
QList<CubicSegment> catmullRom(const QList<QPointF> &points, double alpha = 0.5);

//! A value scale that need not start at 0: from a nice step at or below the lowest value to one at
//! or above the highest, with about `desiredCount` steps. Equal values get one step around them.
LinearScale niceRange(double lowest, double highest, int desiredCount = 5, double minimumStep = 0);

//! The index of the point nearest `location` (in the layout's coordinates) that lies strictly less
//! than `radius` points away; of two equally near, the earlier. None without such a point.
std::optional<qsizetype> nearestPoint(const ChartLayout &layout, const QList<PointMark> &points,
                                      const QPointF &location, double radius = 12);

//! Where rule annotations go: each box as asked, moved up above any box placed before it that it
//! would overlap, so that labels of rules close together never cover each other.
QList<QRectF> stackedAnnotations(const QList<QRectF> &boxes);

} // namespace chart
