#pragma once

// Counts the events of one kind a widget is sent: its paints (what tells a widget drawn again from
// one left as it was, and what part of it was drawn) or its layout requests (what tells a change
// that laid out its content from one kept to a part of it).

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <utility>

class EventCount : public QObject
{
public:
    //! Counts `widget`'s events of `type` from now on, until it or the counter goes.
    EventCount(QWidget *widget, QEvent::Type type)
        : QObject(widget)
        , m_type(type)
    {
        widget->installEventFilter(this);
    }

    int count = 0;
    //! What the paints counted covered, in the widget's coordinates.
    QRegion painted;

    //! What was painted since the last take.
    QRegion takePainted() { return std::exchange(painted, QRegion()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type) {
            ++count;
            if (m_type == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
};

class PaintCount final : public EventCount
{
public:
    explicit PaintCount(QWidget *widget)
        : EventCount(widget, QEvent::Paint)
    {
    }
};
