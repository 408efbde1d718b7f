#include "boardtools/views/LazyStack.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

LazyStack::LazyStack(QScrollArea *area)
    : QWidget(area)
    , m_area(area)
{
    setObjectName(QStringLiteral("LazyStack"));
    area->setWidget(this);
    m_makeSoon.setSingleShot(true);
    m_makeSoon.setInterval(0);
    connect(&m_makeSoon, &QTimer::timeout, this, &LazyStack::makeOne);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(false); });
    // End (the bar sent to its maximum) goes to the true end: the bar's maximum is where the
    // entries' expected sizes put it, and the last entries, made, may be taller.
    connect(area->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderToMaximum)
            reachEnd();
    });
}

bool LazyStack::make(Slot &slot)
{
    if (!slot.entry.make)
        return false;
    slot.widget = slot.entry.make(this);
    slot.widget->installEventFilter(this);
    slot.widget->show();
    return true;
}

void LazyStack::reachEnd()
{
    // The end as the entries' expected sizes put it; the entries in sight there are made in the
    // turns after, and the bar follows the end as their own sizes move it.
    m_followEnd = true;
    place(false);
    // The area takes the stack's new size now rather than at its next layout, and the bar, which
    // is moving to its maximum, moves to the new one.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_area, &request);
    QScrollBar *bar = m_area->verticalScrollBar();
    bar->setSliderPosition(bar->maximum());
}

void LazyStack::makeOne()
{
    QScrollBar *bar = m_area->verticalScrollBar();
    const bool follow = m_followEnd && bar->value() >= bar->maximum();
    const int top = bar->value();
    const int bottom = top + std::max(m_area->viewport()->height(), 1);
    const auto [reachTop, reachBottom] = reach();
    int y = m_margins.top();
    Slot *inSight = nullptr;
    Slot *inReach = nullptr;
    for (Slot &slot : m_entries) {
        const int height = entrySize(slot).height();
        if (!slot.widget && slot.entry.make) {
            if (y + height > top && y < bottom) {
                inSight = &slot;
                break;
            }
            if (!inReach && y + height >= reachTop && y <= reachBottom)
                inReach = &slot;
        }
        y += height + m_spacing;
    }
    Slot *next = inSight ? inSight : inReach;
    m_followEnd = follow && next;
    if (!next)
        return;
    make(*next);
    place(false);
    if (m_followEnd) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_area, &request);
        bar->setValue(bar->maximum());
    }
}

void LazyStack::setMargins(QMargins margins)
{
    m_margins = margins;
    schedulePlace();
}

void LazyStack::setSpacing(int spacing)
{
    m_spacing = spacing;
    schedulePlace();
}

void LazyStack::setEntries(QList<Entry> entries)
{
    for (const Slot &slot : std::as_const(m_entries))
        if (slot.widget) {
            slot.widget->hide();
            slot.widget->deleteLater();
        }
    m_entries.clear();
    m_entries.reserve(entries.size());
    for (Entry &entry : entries)
        m_entries.append(Slot{std::move(entry), {}});
    // New entries are drawn whole: those in sight are made before the first paint.
    m_makeSoon.stop();
    m_followEnd = false;
    place();
}

void LazyStack::remake(qsizetype index, QSize expected)
{
    if (index < 0 || index >= m_entries.size())
        return;
    Slot &slot = m_entries[index];
    if (slot.widget) {
        slot.widget->hide();
        slot.widget->deleteLater();
    }
    slot.widget = nullptr;
    slot.entry.expected = expected;
    place();
}

QWidget *LazyStack::widget(qsizetype index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).widget.data() : nullptr;
}

qsizetype LazyStack::made() const
{
    return std::count_if(m_entries.begin(), m_entries.end(), [](const Slot &slot) { return !slot.widget.isNull(); });
}

QSize LazyStack::sizeHint() const
{
    return m_content;
}

QSize LazyStack::entrySize(const Slot &slot) const
{
    if (!slot.widget)
        return slot.entry.expected;
    // As wide as the stack, or as the entry needs at least; as tall as it asks at that width.
    const int least = slot.widget->minimumSizeHint().width();
    const int available = std::max(width() - m_margins.left() - m_margins.right(), least);
    const int height = slot.widget->hasHeightForWidth() ? slot.widget->heightForWidth(available) : slot.widget->sizeHint().height();
    return {least, std::max(height, slot.widget->minimumHeight())};
}

std::pair<int, int> LazyStack::reach() const
{
    // What is in sight, in the stack's points; before the area is laid out, a window's height.
    const int seen = std::max(m_area->viewport()->height(), window()->height());
    const int value = m_area->verticalScrollBar()->value();
    return {value - m_reach, value + seen + m_reach};
}

void LazyStack::place(bool makeNow)
{
    if (m_placing)
        return;
    m_placing = true;
    m_scheduled = false;
    const auto [top, bottom] = reach();
    const int available = std::max(0, width() - m_margins.left() - m_margins.right());
    int y = m_margins.top();
    int widest = 0;
    bool later = false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Slot &slot = m_entries[i];
        QSize size = entrySize(slot);
        if (!slot.widget && slot.entry.make && y + size.height() >= top && y <= bottom) {
            // While entries are being made one a turn, every placing leaves them to that.
            if (!makeNow || m_makeSoon.isActive())
                later = true;
            else if (make(slot))
                size = entrySize(slot);
        }
        if (slot.widget)
            slot.widget->setGeometry(m_margins.left(), y, std::max(available, size.width()), size.height());
        widest = std::max(widest, size.width());
        y += size.height() + (i + 1 < m_entries.size() ? m_spacing : 0);
    }
    const QSize content(widest + m_margins.left() + m_margins.right(), y + m_margins.bottom());
    if (content != m_content) {
        m_content = content;
        setMinimumSize(content);
        updateGeometry();
    }
    m_placing = false;
    if (later)
        m_makeSoon.start();
}

void LazyStack::schedulePlace()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
}

bool LazyStack::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        schedulePlace();
    return QWidget::event(event);
}

bool LazyStack::eventFilter(QObject *watched, QEvent *event)
{
    // A made entry that asks for another size moves those below it.
    if (event->type() == QEvent::LayoutRequest && watched->parent() == this)
        schedulePlace();
    return QWidget::eventFilter(watched, event);
}

void LazyStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}
