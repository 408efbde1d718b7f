#include "ui/KeptPaintMenu.h"

#include <QActionEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

bool KeptPaintMenu::keepable() const
{
    // A torn-off or scrolling menu draws parts the hidden menu does not know of yet (its scrollers,
    // its tear-off strip at an offset).
    return !isVisible() && !isTearOffEnabled() && !style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, this);
}

QSize KeptPaintMenu::aheadSize() const
{
    // Its size hint, unless it last popped up with this hint at another size (a menu wider than
    // the screen is narrowed to it).
    const QSize hint = sizeHint();
    return hint == m_hintShown ? m_sizeShown : hint;
}

bool KeptPaintMenu::keptFits(QSize at) const
{
    return !m_kept.isNull() && m_kept.deviceIndependentSize().toSize() == at && m_kept.devicePixelRatio() == devicePixelRatio();
}

bool KeptPaintMenu::needsPaintAhead() const
{
    return keepable() && !actions().isEmpty() && !(m_whole && keptFits(aheadSize()));
}

bool KeptPaintMenu::showsKept() const
{
    return m_whole && !activeAction() && keptFits(size());
}

void KeptPaintMenu::drop()
{
    m_kept = QPixmap();
    m_drawn = QRegion();
    m_next = 0;
    m_whole = false;
}

void KeptPaintMenu::paintAhead(int entries)
{
    if (!needsPaintAhead())
        return;
    // Drawn at the size it pops up at: the hidden menu keeps whatever size it last had.
    const QSize at = aheadSize();
    if (!keptFits(at)) {
        drop();
        if (size() != at)
            resize(at);
        m_kept = QPixmap(at * devicePixelRatio());
        m_kept.setDevicePixelRatio(devicePixelRatio());
        m_kept.fill(Qt::transparent);
    }
    const QList<QAction *> all = actions();
    QRegion slice;
    int column = -1;
    int taken = 0;
    while (m_next < all.size() && taken < entries) {
        const QRect rect = actionGeometry(all.at(m_next));
        if (!rect.isEmpty()) {
            // One column's run a turn: a slice across columns would draw the rows between them.
            if (column >= 0 && rect.x() != column)
                break;
            column = rect.x();
            slice += rect;
            ++taken;
        }
        ++m_next;
    }
    // The frame, the panel's margins and what no entry covers, once the entries are drawn.
    const bool last = slice.isEmpty();
    if (last)
        slice = QRegion(rect()) - m_drawn;
    if (!slice.isEmpty()) {
        render(&m_kept, slice.boundingRect().topLeft(), slice, QWidget::DrawWindowBackground);
        m_drawn += slice;
    }
    // Only now: the render above is the menu's own paint, not the picture's.
    m_whole = last;
}

void KeptPaintMenu::paintEvent(QPaintEvent *event)
{
    if (!showsKept()) {
        QMenu::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_kept);
}

void KeptPaintMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    m_hintShown = sizeHint();
    m_sizeShown = size();
}

void KeptPaintMenu::actionEvent(QActionEvent *event)
{
    drop();
    QMenu::actionEvent(event);
}

void KeptPaintMenu::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        drop();
        break;
    default:
        break;
    }
    QMenu::changeEvent(event);
}
