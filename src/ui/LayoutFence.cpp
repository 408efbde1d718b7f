#include "ui/LayoutFence.h"

#include <QEvent>

LayoutFence::LayoutFence(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    m_content->setParent(this);
    setSizePolicy(m_content->sizePolicy());
    m_told = needs(0);
}

QSize LayoutFence::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return m_content->sizeHint().grownBy(margins);
}

QSize LayoutFence::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return m_content->minimumSizeHint().grownBy(margins);
}

bool LayoutFence::hasHeightForWidth() const
{
    return m_content->hasHeightForWidth();
}

int LayoutFence::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    if (!m_content->hasHeightForWidth())
        return sizeHint().height();
    return m_content->heightForWidth(std::max(0, width - margins.left() - margins.right())) + margins.top()
        + margins.bottom();
}

LayoutFence::Needs LayoutFence::needs(int width) const
{
    return {width > 0 && hasHeightForWidth() ? heightForWidth(width) : sizeHint().height(), minimumSizeHint().width()};
}

void LayoutFence::passOnIfMoved()
{
    const Needs now = needs(width());
    // A new text makes a section wider or narrower at its ease at almost every change; the page
    // hears of it only when the section no longer fits the width it has.
    const bool tooNarrow = now.minimumWidth > width() && now.minimumWidth != m_told.minimumWidth;
    // Told already of these very needs, the parent gave what it could: asking again would loop.
    const bool moved = tooNarrow || (now.height != height() && now != m_told);
    m_told = now;
    if (!moved)
        return;
    ++m_passedOn;
    updateGeometry();
}

bool LayoutFence::event(QEvent *event)
{
    // The held widget laid itself out and tells its parent, as every widget does after a pass.
    if (event->type() == QEvent::LayoutRequest) {
        passOnIfMoved();
        m_content->setGeometry(contentsRect());
        return true;
    }
    return QWidget::event(event);
}

void LayoutFence::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->setGeometry(contentsRect());
    // The parent's layout may have used a height it kept for this width from before a change
    // the fence kept to itself.
    passOnIfMoved();
}

void LayoutFence::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While hidden the held widget's changes reached nobody.
    passOnIfMoved();
}
