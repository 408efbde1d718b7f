#include "ui/SlicedTeardown.h"

#include "foundation/Memory.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

SlicedTeardown::SlicedTeardown(QWidget *place)
    : m_place(place)
{
    m_turns.setInterval(0);
    connect(&m_turns, &QTimer::timeout, this, &SlicedTeardown::slice);
}

SlicedTeardown::~SlicedTeardown()
{
    m_turns.stop();
    // Those still in place go with their parent, as any child; the holder takes the rest with it.
    delete m_holder;
}

void SlicedTeardown::letGo(QWidget *widget)
{
    if (!widget || m_arriving.contains(widget) || m_waiting.contains(widget))
        return;
    widget->hide();
    m_arriving.append(widget);
    start();
}

bool SlicedTeardown::isIdle() const
{
    return m_arriving.isEmpty() && m_waiting.isEmpty();
}

qsizetype SlicedTeardown::waiting() const
{
    return m_arriving.size() + m_waiting.size();
}

void SlicedTeardown::start()
{
    if (m_starting)
        return;
    m_starting = true;
    // Deleted later, as deleteLater() deletes: after the handler under way, and not inside an
    // event loop it opens, whose code may come from the widget let go.
    auto *kick = new QObject;
    connect(kick, &QObject::destroyed, this, [this] {
        m_starting = false;
        // On a turn of its own: this one runs what the switch posted to the page now shown.
        m_turns.start();
    });
    kick->deleteLater();
}

void SlicedTeardown::adopt(QWidget *widget)
{
    if (!m_holder) {
        m_holder = new QWidget(m_place);
        m_holder->setObjectName(QStringLiteral("slicedTeardown"));
        m_holder->hide();
    }
    // Hidden already, with what it was let go with: marked so, the move below does not hide it again
    // and tell everything under it once more (a page's first child holds nearly all of the page).
    if (!widget->isWindow()) {
        widget->setAttribute(Qt::WA_WState_ExplicitShowHide);
        widget->setAttribute(Qt::WA_WState_Hidden);
    }
    // Watched before the move, so that the move's own events already pass only through here.
    widget->installEventFilter(this);
    // A child window (a popup, a sheet) stays one: it is hidden either way.
    widget->setParent(m_holder, widget->windowFlags() & Qt::Window ? widget->windowFlags() : Qt::WindowFlags());
    m_waiting.append(widget);
}

void SlicedTeardown::slice()
{
    QElapsedTimer spent;
    spent.start();
    const qint64 allowed = std::chrono::nanoseconds(budget).count();
    // Those handed over before the turn began; one let go of meanwhile waits for the next kick.
    if (!m_starting) {
        const QList<QPointer<QWidget>> arriving = std::exchange(m_arriving, {});
        for (const QPointer<QWidget> &widget : arriving)
            if (widget)
                adopt(widget);
    }
    while (!m_waiting.isEmpty() && spent.nsecsElapsed() < allowed) {
        QWidget *front = m_waiting.constFirst();
        if (!front) {
            m_waiting.removeFirst();
            continue;
        }
        // The first child widget: children are taken in the order they were added, which is
        // their layout's, so the layout finds each at its start.
        QWidget *child = nullptr;
        for (QObject *object : front->children())
            if (object->isWidgetType()) {
                child = static_cast<QWidget *>(object);
                break;
            }
        if (child) {
            adopt(child);
            continue;
        }
        m_waiting.removeFirst();
        delete front;
    }
    if (m_waiting.isEmpty()) {
        m_turns.stop();
        delete m_holder;
        memory::returnFreedPagesSoon();
    }
}

bool SlicedTeardown::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::LayoutRequest:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::PolishRequest:
    case QEvent::Polish:
        return true;
    default:
        // The widget alone takes the rest (its layout has seen it already): the other filters on it
        // belong to the page too, and may read a widget of it already deleted, as one on a table's
        // viewport reads the table, which goes before the viewport it held.
        static_cast<QObject *>(watched)->event(event);
        return true;
    }
}
