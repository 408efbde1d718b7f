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

bool pagescroll::takeReaderKey(QAbstractScrollArea &area, QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
        return false;
    if (event->key() == Qt::Key_Home) {
        area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    }
    if (event->key() == Qt::Key_End) {
        area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    }
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
        area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    }
    return false;
}

void PageScrollArea::keyPressEvent(QKeyEvent *event)
{
    if (!pagescroll::takeReaderKey(*this, event))
        QScrollArea::keyPressEvent(event);
}
