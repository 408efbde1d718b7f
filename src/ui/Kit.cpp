#include "ui/Kit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace kit {

namespace {

//! Sets the text colour roles a label or a button draws with. Setting the palette the widget has
//! already sends no change, so calling this from a palette change does not come back here.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(role, color);
    widget->setPalette(palette);
}

class Divider final : public QWidget
{
public:
    Divider(Qt::Orientation orientation, QWidget *parent)
        : QWidget(parent)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(theme::spacing::hairline);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedWidth(theme::spacing::hairline);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }

protected:
    // Painted rather than filled from the palette: the separator colour is translucent and is
    // meant to be drawn over whatever lies behind, in the appearance in force.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme::color(ThemeColor::Separator));
    }
};

} // namespace

Label::Label(const QString &text, TextStyle style, ThemeColor color, QWidget *parent)
    : QLabel(parent)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setTextStyle(style);
    applyColor();
}

void Label::setTextStyle(TextStyle style)
{
    setFont(theme::font(style));
}

void Label::setColor(ThemeColor color)
{
    m_color = color;
    applyColor();
}

void Label::applyColor()
{
    setTextColor(this, theme::color(m_color));
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColor();
}

Label *label(const QString &text, TextStyle style, ThemeColor color, QWidget *parent)
{
    return new Label(text, style, color, parent);
}

LinkButton::LinkButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    applyTint();
}

void LinkButton::setTint(ThemeColor color)
{
    m_tint = color;
    applyTint();
}

void LinkButton::applyTint()
{
    setTextColor(this, theme::color(m_tint));
}

Qt::KeyboardModifiers LinkButton::pressModifiers() const
{
    return m_fromMouse ? m_modifiers : QGuiApplication::keyboardModifiers();
}

void LinkButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_fromMouse = true;
    m_modifiers = event->modifiers();
    QPushButton::mouseReleaseEvent(event);
    m_fromMouse = false;
}

void LinkButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyTint();
}

QWidget *divider(Qt::Orientation orientation, QWidget *parent)
{
    return new Divider(orientation, parent);
}

} // namespace kit
