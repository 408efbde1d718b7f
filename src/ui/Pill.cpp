/*
 * Draws one line of text on a rounded capsule, either as a widget or, through the static paint(),
 * with a painter the caller supplies. Both ways share the font and the insets and cut long text on
 * the right. The widget's size follows from its text and font, so a change of either asks the
 * layout again, while a change of colour only repaints.
 */
#include "ui/Pill.h"

#include "platform/Theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kInsetX = 6;
constexpr int kInsetY = 2;

QFont pillFont()
{
    return theme::font(TextStyle::Caption2, QFont::DemiBold);
}
} // namespace

Pill::Pill(QString text, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_color(std::move(color))
{
    // sizeHint() and paintEvent() both measure with font(), so the widget has to carry the pill's
    // font itself.
    setFont(pillFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(QString text)
{
    m_text = std::move(text);
    // The size policy is fixed, so without this the layout would keep the old text's width.
    updateGeometry();
    update();
}

void Pill::setColor(QColor color)
{
    m_color = std::move(color);
    update();
}

void Pill::setTextColor(std::optional<QColor> color)
{
    m_textColor = std::move(color);
    update();
}

void Pill::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font resolved against a new parent measures differently: ask the layout again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

QColor Pill::fillColor() const
{
    if (m_textColor)
        return m_color;
    QColor fill = m_color;
    // Scales the colour's own alpha: a half-transparent colour ends at 0.075, not 0.15.
    fill.setAlphaF(m_color.alphaF() * 0.15f);
    return fill;
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * kInsetX,
            static_cast<int>(std::ceil(metrics.height())) + 2 * kInsetY};
}

QRectF Pill::paint(QPainter &painter, const QRectF &room, const QString &text, const QColor &color)
{
    const QFont font = pillFont();
    const QFontMetricsF metrics(font);
    const double height = std::ceil(metrics.height()) + 2 * kInsetY;
    // Text 30.2 wide asks for 31 + 12 = 43; in a room of 25 the capsule gets 25, which leaves 13
    // for the cut text.
    const double width = std::min(room.width(), std::ceil(metrics.horizontalAdvance(text)) + 2 * kInsetX);
    // Only the width is held to the room: a capsule taller than the room reaches past it equally
    // above and below.
    const QRectF box(room.left(), room.center().y() - height / 2, std::max(0.0, width), height);
    QColor fill = color;
    fill.setAlphaF(color.alphaF() * 0.15f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, height / 2, height / 2);
    painter.setPen(color);
    painter.setFont(font);
    const QRectF inner = box.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, inner.width()));
    painter.restore();
    return box;
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(textColor());
    painter.setFont(font());
    // Drawn as given: a label's name is never translated or interpreted.
    const QRect inner = rect().adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, inner.width()));
}
