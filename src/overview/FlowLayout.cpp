/*
 * Fits the wrapping rules of flowgeometry into Qt's layout protocol. Measuring and placing both
 * start from idealSizes() and the same spacing, so the height promised for a width is the height
 * the items take when placed in it. The layout owns its items, and FlowLegend is a bare widget
 * around one such layout.
 */
#include "overview/FlowLayout.h"

#include "overview/FlowGeometry.h"

#include <QWidget>

FlowLayout::FlowLayout(double spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // A QLayout subclass has to delete its remaining items itself. takeAt() answers null once the
    // list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end must be
    // answered, not asserted against.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> FlowLayout::idealSizes() const
{
    // Measured again on every pass: nothing is cached between them.
    QList<QSizeF> sizes;
    // An empty item, such as one whose widget is hidden, counts as 0 by 0 but keeps its entry,
    // because setGeometry() pairs sizes and items by index.
    for (const QLayoutItem *item : m_items)
        sizes.append(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    // Rounded up, as a height cut to a whole number could clip the last line.
    return int(std::ceil(flowgeometry::fittingSize(idealSizes(), double(width), m_spacing).height()));
}

QSize FlowLayout::sizeHint() const
{
    return flowgeometry::fittingSize(idealSizes(), std::nullopt, m_spacing).toSize();
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: anything wider wraps.
    QSize widest;
    for (const QSizeF &size : idealSizes())
        widest = widest.expandedTo(size.toSize());
    return widest;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QRectF> placed = flowgeometry::place(idealSizes(), QRectF(rect), m_spacing);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(placed[i].toRect());
}

FlowLegend::FlowLegend(QWidget *parent)
    : QWidget(parent)
    , m_flow(new FlowLayout(14, this))
{
}

void FlowLegend::addEntry(QWidget *entry)
{
    m_flow->addWidget(entry);
}
