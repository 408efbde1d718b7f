#include "ui/Spinner.h"

#include "platform/Theme.h"

#include <QPainter>
#include <QPen>
#include <QTimerEvent>

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::showEvent(QShowEvent *)
{
    m_timer.start(tickMs, this);
}

void Spinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void Spinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    m_step = (m_step + 1) % spokes;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpokes(painter, QRectF(rect()), m_step);
}

void Spinner::paintSpokes(QPainter &painter, const QRectF &square, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.center());
    QColor colour = theme::color(ThemeColor::TextSecondary);
    const qreal baseAlpha = colour.alphaF();
    const qreal outer = qMin(square.width(), square.height()) / 2.0;
    QPen pen;
    pen.setWidthF(outer / 4.5);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        const int age = (step - i + spokes) % spokes;
        colour.setAlphaF(baseAlpha * (1.0 - 0.75 * age / spokes));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer * 0.85));
        painter.restore();
    }
    painter.restore();
}
