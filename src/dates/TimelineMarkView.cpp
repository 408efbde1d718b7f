/*
 * Paints a mark as a translucent fill with a label on top. The geometry and the cutting of the
 * label sit in static helpers that paint() and the hover text share, so both agree on what is
 * visible.
 */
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
    // The afternoon is measured from the right edge. At width 41 the half is 20: morning covers x
    // 0 to 19, afternoon x 21 to 40.
    const int half = size.width() / 2;
    return *mark.half == Absence::HalfDay::Morning ? QRect(0, 0, half, size.height())
                                                   : QRect(size.width() - half, 0, half, size.height());
}

namespace {

QFont labelFont()
{
    QFont font = theme::font(TextStyle::Caption2);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QString TimelineMarkView::shownLabel(const TimelineMark &mark, int width)
{
    // An area under 10 points wide gives a negative label width: 8 points leave -2, which becomes
    // 0 here.
    return QFontMetrics(labelFont()).elidedText(mark.label, Qt::ElideRight, std::max(0, width));
}

QRect TimelineMarkView::labelRect(const QRect &area)
{
    return area.adjusted(5, 4, -5, 0);
}

QString TimelineMarkView::cutLabelHelp(const TimelineMark &mark, const QRect &area)
{
    return shownLabel(mark, labelRect(area).width()) == mark.label ? QString() : mark.label;
}

void TimelineMarkView::paint(QPainter &painter, const TimelineMark &mark, const QRect &area)
{
    QColor fill;
    QColor text;
    if (mark.tint) {
        text = dayOffColor(*mark.tint);
        fill = text;
        fill.setAlphaF(0.16f);
    } else {
        text = theme::color(ThemeColor::TextSecondary);
        fill = theme::color(ThemeColor::TextQuaternary);
        // Scales the theme colour's own alpha instead of replacing it: 0.5 becomes 0.35.
        fill.setAlphaF(fill.alphaF() * 0.7f);
    }
    // Callers may paint many cells with one painter, so its font and pen are put back afterwards.
    painter.save();
    painter.fillRect(fillRect(mark, area.size()).translated(area.topLeft()), fill);
    painter.setFont(labelFont());
    painter.setPen(text);
    const QRect textArea = labelRect(area);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shownLabel(mark, textArea.width()));
    painter.restore();
}

void TimelineMarkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, m_mark, rect());
}
