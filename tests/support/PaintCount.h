#pragma once

// Counts the paint events a widget is sent: what tells a widget drawn again from one left as it was.

#include <QEvent>
#include <QObject>
#include <QWidget>

class PaintCount final : public QObject
{
public:
    //! Counts `widget`'s paints from now on, until it or the counter goes.
    explicit PaintCount(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};
