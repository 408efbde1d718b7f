#include "ui/Kit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace kit {

namespace {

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

// Sets every text colour role a label, a button or a self-drawn widget may use. Setting the
// palette a widget has already sends no change, so calling this from a palette change does not
// come back.
void setTextColor(QWidget *widget, ThemeColor color)
{
    const QColor shade = theme::color(color);
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(role, shade);
    widget->setPalette(palette);
}

void setTextStyle(QWidget *widget, TextStyle style, ThemeColor color)
{
    widget->setFont(theme::font(style));
    setTextColor(widget, color);
}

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
    setTextColor(this, m_color);
}

Label *Label::wrapping()
{
    setWordWrap(true);
    return this;
}

Label *Label::selectable()
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    return this;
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
    setTextColor(this, m_tint);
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
