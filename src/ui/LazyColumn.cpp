#include "ui/LazyColumn.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

//! How far beyond sight entries are made ahead, at least: a few wheel turns.
constexpr int leastReach = 400;

QSpacerItem *room(int height)
{
    return new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

} // namespace

LazyColumn::LazyColumn(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_ahead.setSingleShot(true);
    m_ahead.setInterval(0);
    connect(&m_ahead, &QTimer::timeout, this, &LazyColumn::makeNear);
}

void LazyColumn::setSpacing(int spacing)
{
    m_spacing = spacing;
    m_layout->setSpacing(spacing);
}

void LazyColumn::setEntries(QList<Entry> entries, qsizetype atOnce)
{
    QSet<QWidget *> kept;
    for (const Entry &entry : std::as_const(entries))
        if (entry.made)
            kept.insert(entry.made);
    for (const Slot &slot : std::as_const(m_slots))
        if (slot.widget && !kept.contains(slot.widget)) {
            slot.widget->hide();
            slot.widget->deleteLater();
        }
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    m_slots.clear();
    m_slots.reserve(entries.size());
    for (Entry &entry : entries) {
        QWidget *made = std::exchange(entry.made, nullptr);
        if (made)
            m_layout->addWidget(made);
        else
            // The layout puts no spacing around an empty item: the room holds the entry's own.
            m_layout->addItem(room(entry.expectedHeight + m_spacing));
        m_slots.append(Slot{std::move(entry), made});
    }
    for (qsizetype i = 0; i < std::min(atOnce, m_slots.size()); ++i)
        make(i);
    // The rest wait for a scroll or for a paint of their room: until the page is laid out again,
    // where the column stands is not known.
}

QWidget *LazyColumn::widget(qsizetype index) const
{
    return index >= 0 && index < m_slots.size() ? m_slots.at(index).widget.data() : nullptr;
}

QWidget *LazyColumn::make(qsizetype index)
{
    if (index < 0 || index >= m_slots.size())
        return nullptr;
    Slot &slot = m_slots[index];
    if (slot.widget || !slot.entry.make)
        return slot.widget;
    QWidget *made = slot.entry.make(this);
    delete m_layout->takeAt(int(index));
    m_layout->insertWidget(int(index), made);
    if (isVisible() && !made->testAttribute(Qt::WA_WState_ExplicitShowHide))
        made->show();
    slot.widget = made;
    return made;
}

void LazyColumn::makeAll()
{
    for (qsizetype i = 0; i < m_slots.size(); ++i)
        make(i);
}

void LazyColumn::setExpectedHeight(qsizetype index, int height)
{
    if (index < 0 || index >= m_slots.size() || m_slots.at(index).widget || m_slots.at(index).entry.expectedHeight == height)
        return;
    m_slots[index].entry.expectedHeight = height;
    if (QSpacerItem *spacer = m_layout->itemAt(int(index))->spacerItem()) {
        spacer->changeSize(0, height + m_spacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_layout->invalidate();
    }
}

qsizetype LazyColumn::madeCount() const
{
    return std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot &slot) { return !slot.widget.isNull(); });
}

QWidget *LazyColumn::frame() const
{
    return m_area ? m_area->viewport() : window();
}

void LazyColumn::findArea()
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up); scroll && scroll->viewport()->isAncestorOf(this))
            area = scroll;
    if (area == m_area)
        return;
    if (m_area)
        m_area->viewport()->removeEventFilter(this);
    disconnect(m_scrolling);
    m_area = area;
    if (!area)
        return;
    // Connected after the area's own, so the content has moved when this hears of it.
    m_scrolling = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::scrolled);
    area->viewport()->installEventFilter(this);
}

std::optional<LazyColumn::Span> LazyColumn::sight() const
{
    if (!isVisible())
        return std::nullopt;
    const QWidget *seen = frame();
    const int top = mapFrom(seen, QPoint(0, 0)).y();
    return Span{top, top + seen->height()};
}

QList<LazyColumn::Span> LazyColumn::places() const
{
    // As a box layout stacks them: spacing only between items that are not empty.
    QList<Span> out;
    out.reserve(m_slots.size());
    int y = m_layout->contentsMargins().top();
    bool before = false;
    for (int i = 0; i < m_layout->count(); ++i) {
        QLayoutItem *item = m_layout->itemAt(i);
        const bool empty = item->isEmpty();
        if (!empty && before)
            y += m_spacing;
        const int height = item->sizeHint().height();
        out.append(Span{y, y + height});
        y += height;
        before = before || !empty;
    }
    return out;
}

bool LazyColumn::makeInSight()
{
    const std::optional<Span> seen = sight();
    if (!seen)
        return false;
    bool made = false;
    QList<Span> placed = places();
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (placed.at(i).top >= seen->bottom)
            break;
        if (m_slots.at(i).widget || placed.at(i).bottom <= seen->top)
            continue;
        make(i);
        made = true;
        // What it takes beyond its room moves those under it.
        placed = places();
    }
    // Placed now, so the paint that follows finds them where they belong.
    if (made)
        m_layout->activate();
    return made;
}

std::optional<qsizetype> LazyColumn::nextNear(const Span &seen) const
{
    const int reach = std::max(leastReach, seen.bottom - seen.top);
    const QList<Span> placed = places();
    std::optional<qsizetype> above;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (m_slots.at(i).widget || !m_slots.at(i).entry.make)
            continue;
        const Span &place = placed.at(i);
        if (place.top >= seen.bottom + reach)
            break;
        // Below sight first: that is where a reader goes most.
        if (place.top >= seen.bottom - 1 || place.bottom > seen.top)
            return i;
        if (place.bottom > seen.top - reach)
            above = i;
    }
    return above;
}

void LazyColumn::scrolled()
{
    makeInSight();
    if (const std::optional<Span> seen = sight(); seen && nextNear(*seen))
        m_ahead.start();
}

void LazyColumn::makeNear()
{
    makeInSight();
    const std::optional<Span> seen = sight();
    if (!seen)
        return;
    if (const std::optional<qsizetype> next = nextNear(*seen)) {
        make(*next);
        if (nextNear(*seen))
            m_ahead.start();
    }
}

bool LazyColumn::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        findArea();
        break;
    case QEvent::Show:
        findArea();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport grown or shrunk shows other entries.
    // The type first: an area being destroyed still sends its children's hide events through here,
    // and reading the guarded pointer then would cast what is no longer a scroll area.
    if (event->type() == QEvent::Resize && m_area && watched == m_area->viewport())
        m_ahead.start();
    return QWidget::eventFilter(watched, event);
}

void LazyColumn::paintEvent(QPaintEvent *event)
{
    // The room of an entry not made is being painted: it is in sight, laid out where it stands.
    const QRect painted = event->rect();
    const QList<Span> placed = places();
    for (qsizetype i = 0; i < m_slots.size(); ++i)
        if (!m_slots.at(i).widget && m_slots.at(i).entry.make && placed.at(i).bottom > painted.top()
            && placed.at(i).top < painted.bottom() + 1) {
            m_ahead.start();
            return;
        }
}
