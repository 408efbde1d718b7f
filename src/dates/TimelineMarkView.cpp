#include "dates/TimelineMarkView.h"

#include "dates/DayOffColors.h"
#include "platform/Theme.h"

#include <QPainter>

TimelineMarkView::TimelineMarkView(TimelineMark mark, QWidget *parent)
    : QWidget(parent)
    , m_mark(std::move(mark))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimelineMarkView::setMark(TimelineMark mark)
{
    if (mark == m_mark)
        return;
    m_mark = std::move(mark);
    update();
}

QRect TimelineMarkView::fillRect(const TimelineMark &mark, QSize size)
{
    if (!mark.tint || !mark.half)
        return QRect(QPoint(0, 0), size);
    const int half = size.width() / 2;
    return *mark.half == Absence::HalfDay::Morning ? QRect(0, 0, half, size.height())
                                                   : QRect(size.width() - half, 0, half, size.height());
}

void TimelineMarkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill;
    QColor text;
    if (m_mark.tint) {
        text = dayOffColor(*m_mark.tint);
        fill = text;
        fill.setAlphaF(0.16f);
    } else {
        text = theme::color(ThemeColor::TextSecondary);
        fill = theme::color(ThemeColor::TextQuaternary);
        fill.setAlphaF(fill.alphaF() * 0.7f);
    }
    painter.fillRect(fillRect(m_mark, size()), fill);
    QFont font = theme::font(TextStyle::Caption2);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(text);
    const QRect textArea = rect().adjusted(5, 4, -5, 0);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_mark.label, Qt::ElideRight, textArea.width()));
}
