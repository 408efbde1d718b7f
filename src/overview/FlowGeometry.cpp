/*
 * Works out line wrapping, column counts and segment widths from plain numbers, with no state.
 * fittingSize() measures and place() positions by the same line-breaking walk, so a change to the
 * wrapping rule in one has to be made in the other, or the measured height no longer fits the
 * placed items.
 */
#include "overview/FlowGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flowgeometry {

QSizeF fittingSize(const QList<QSizeF> &items, std::optional<double> width, double spacing)
{
    // With no width given the limit is infinite, so the wrap test is not met and all items share
    // one line.
    const double maxLine = width.value_or(std::numeric_limits<double>::infinity());
    double x = 0, y = 0, lineHeight = 0, widest = 0;
    for (const QSizeF &item : items) {
        // The test on x keeps a line's first item in place however wide it is; without it an
        // oversized item would leave an empty line above itself. At width 100 and spacing 10,
        // items 60 and 50 wide wrap, as 70 + 50 exceeds 100.
        if (x > 0 && x + item.width() > maxLine) {
            y += lineHeight + lineGap;
            x = 0;
            lineHeight = 0;
        }
        // The gap after an item counts only once another follows it on the line.
        widest = std::max(widest, x + item.width());
        x += item.width() + spacing;
        lineHeight = std::max(lineHeight, item.height());
    }
    return {width.value_or(widest), y + lineHeight};
}

QList<QRectF> place(const QList<QSizeF> &items, const QRectF &bounds, double spacing)
{
    QList<QRectF> placed;
    placed.reserve(items.size());
    double x = bounds.left(), y = bounds.top(), lineHeight = 0;
    for (const QSizeF &item : items) {
        if (x > bounds.left() && x + item.width() > bounds.right()) {
            x = bounds.left();
            y += lineHeight + lineGap;
            lineHeight = 0;
        }
        placed.append(QRectF(QPointF(x, y), item));
        x += item.width() + spacing;
        lineHeight = std::max(lineHeight, item.height());
    }
    return placed;
}

// The last column has no gap after it, so one spacing is added to the width: 594 gives 606 / 202 =
// 3 columns with the default arguments.
int columnCount(double width, double minimum, double spacing)
{
    // n columns need minimum × n + spacing × (n − 1).
    return std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
}

QList<double> segmentWidths(const QList<double> &medians, double width, double gap)
{
    double total = 0;
    for (double median : medians)
        total += median;
    // The floor of 1 avoids a division by zero when every median is 0; all widths are then 0.
    total = std::max(total, 1.0);
    // Medians 30 and 10 in a width of 102 with a gap of 2 share 100, giving 75 and 25.
    const double available = width - double(std::max<qsizetype>(medians.size() - 1, 0)) * gap;
    QList<double> widths;
    widths.reserve(medians.size());
    for (double median : medians)
        widths.append(std::max(available * median / total, 0.0));
    return widths;
}

} // namespace flowgeometry
