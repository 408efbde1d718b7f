#include "ui/PageScrollArea.h"

#include "ui/ScrollBars.h"

#include <QKeyEvent>
#include <QScrollBar>

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A click on the page's empty space gives it the keys, as a document view would.
    setFocusPolicy(Qt::ClickFocus);
    kit::flatScrollBars(this);
}

PageScrollArea *PageScrollArea::around(QWidget *content, QWidget *parent)
{
    auto *area = new PageScrollArea(parent);
    area->setWidget(content);
    return area;
}

void PageScrollArea::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier) {
        if (event->key() == Qt::Key_Home) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            return;
        }
        if (event->key() == Qt::Key_End) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
            return;
        }
        if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return;
        }
    }
    QScrollArea::keyPressEvent(event);
}
