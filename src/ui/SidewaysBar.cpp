#include "ui/SidewaysBar.h"

#include "ui/ScrollBars.h"

#include <QAbstractScrollArea>
#include <QEvent>

SidewaysBar::SidewaysBar(QAbstractScrollArea *area)
    : QScrollBar(Qt::Horizontal, area)
    , m_area(area)
{
    setObjectName(QStringLiteral("sidewaysBar"));
    kit::flatScrollBar(this);
    hide();
    QScrollBar *own = area->horizontalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, [this](int least, int most) {
        setRange(least, most);
        place();
    });
    connect(own, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(this, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    setRange(own->minimum(), own->maximum());
    setValue(own->value());
    area->installEventFilter(this);
}

bool SidewaysBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
            followPages();
            place();
            break;
        case QEvent::Resize:
        case QEvent::Move:
            place();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        // A page's viewport resized, or a widget around the area moved: less or more of the area
        // is in sight.
        place();
    }
    return QScrollBar::eventFilter(watched, event);
}

void SidewaysBar::followPages()
{
    for (QWidget *up = m_area->parentWidget(); up; up = up->parentWidget()) {
        // A group above that folds moves the box the area stands in, not the area itself.
        if (!up->isWindow())
            up->installEventFilter(this);
        if (auto *page = qobject_cast<QAbstractScrollArea *>(up)) {
            connect(page->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidewaysBar::place, Qt::UniqueConnection);
            page->viewport()->installEventFilter(this);
        }
        if (up->isWindow())
            break;
    }
}

void SidewaysBar::place()
{
    const QScrollBar *own = m_area->horizontalScrollBar();
    if (own->maximum() <= 0 || !m_area->isVisible()) {
        hide();
        return;
    }
    // The part of the area in sight: its rectangle cut by each widget around it, in its own terms.
    QWidget *window = m_area->window();
    const QPoint origin = m_area->mapTo(window, QPoint(0, 0));
    QRect seen(origin, m_area->size());
    for (QWidget *up = m_area->parentWidget(); up && seen.isValid(); up = up->parentWidget()) {
        seen &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        if (up == window)
            break;
    }
    seen.translate(-origin);
    const int extent = own->sizeHint().height();
    const QRect ownPlace(own->mapTo(m_area, QPoint(0, 0)), own->size());
    // Its own bar in sight, or too little of the rows in sight to scroll by: nothing to stand in for.
    if (!seen.isValid() || seen.bottom() >= ownPlace.bottom() || seen.height() < 3 * extent) {
        hide();
        return;
    }
    setPageStep(own->pageStep());
    setSingleStep(own->singleStep());
    setGeometry(ownPlace.left(), seen.bottom() + 1 - extent, ownPlace.width(), extent);
    raise();
    show();
}
