#pragma once

#include "platform/Theme.h"

#include <QLabel>
#include <QPushButton>

//! The small widgets every view is built from, written once: a label in a theme text style and
//! colour, a button drawn as a link, and a divider. Their colours follow the appearance.
namespace kit {

//! Text in one of the theme's text styles and colours. Plain text, never rich text; it does not
//! wrap unless asked (setWordWrap).
class Label final : public QLabel
{
    Q_OBJECT
public:
    Label(const QString &text, TextStyle style, ThemeColor color, QWidget *parent = nullptr);

    void setTextStyle(TextStyle style);
    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);

    //! Wraps over as many lines as it needs; returns the label, for building in one expression.
    Label *wrapping();
    //! Lets the reader select the text with the mouse.
    Label *selectable();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColor();

    ThemeColor m_color;
};

//! A label of `style` in `color`.
Label *label(const QString &text, TextStyle style = TextStyle::Body, ThemeColor color = ThemeColor::TextPrimary,
    QWidget *parent = nullptr);

//! Gives a widget that draws its own text (or a label made elsewhere) the text colour of a theme
//! role, in the appearance in force.
void setTextColor(QWidget *widget, ThemeColor color);
//! The same with the font of a text style.
void setTextStyle(QWidget *widget, TextStyle style, ThemeColor color);

//! A button drawn as a link: no frame and no padding, its text at the leading edge in the link
//! colour (or another tint), the pointing hand over it. It remembers the modifiers of the click
//! that pressed it, for links where Alt-click does more.
class LinkButton final : public QPushButton
{
    Q_OBJECT
public:
    explicit LinkButton(const QString &text = {}, QWidget *parent = nullptr);

    //! The colour of the text; ThemeColor::Link until set.
    void setTint(ThemeColor color);
    ThemeColor tint() const { return m_tint; }

    //! The modifiers of the click that ends now, or the keyboard's when it was not a click.
    Qt::KeyboardModifiers pressModifiers() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTint();

    ThemeColor m_tint = ThemeColor::Link;
    bool m_fromMouse = false;
    Qt::KeyboardModifiers m_modifiers;
};

//! A hairline in the separator colour: horizontal (one point high, as wide as it is laid out) or
//! vertical (one point wide).
QWidget *divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

} // namespace kit
