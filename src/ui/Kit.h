#pragma once

#include "platform/Theme.h"

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QToolButton>
#include <QVarLengthArray>

#include <array>
#include <functional>
#include <limits>
#include <optional>

class QHBoxLayout;
class QPainterPath;
class QLineEdit;
class QPlainTextEdit;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

//! The small widgets every view is built from, written once: a label in a theme text style and
//! colour, a button drawn as a link, and a divider. Their colours follow the appearance.
namespace kit {

//! How many characters of an outside name a menu entry, a window or tab title or a line of other
//! text shows; a longer name is cut with "…" (the whole name belongs in a tooltip).
inline constexpr qsizetype outsideNameLength = 60;
//! No cut: for a kit::Label showing the name, which cuts it to its width instead.
inline constexpr qsizetype wholeName = std::numeric_limits<qsizetype>::max();

//! A name that comes from outside (an organisation's or a repository's name, a login, a title from
//! GitHub) made ready to stand in Dovrin's own text: on one line, cut to `maxLength` characters
//! with "…", and, when it holds anything that can change the direction of text (right-to-left
//! letters, direction controls), inside the isolates FSI … PDI, so that a right-to-left override
//! in it cannot reverse the text around it. Its own isolate marks are dropped so that none can
//! close ours early. A name of left-to-right text only cannot reorder anything and stays as it is.
QString outsideName(const QString &name, qsizetype maxLength = outsideNameLength);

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

    //! Shows an outside name (see outsideName()): cut with "…" to the width the label is given,
    //! the whole name in the tooltip while it is cut. The label asks for no more width than an
    //! ellipsis, so a long name never widens what it stands in: give it the room with a stretch.
    void setName(const QString &name);
    //! The name setName() gave; none for a label of plain text.
    const std::optional<QString> &name() const { return m_name; }

    //! For text on lines of its own (not wrapping, not selectable) QLabel's answer, worked out with
    //! one layout of the text rather than three: QLabel lays the text out again for its least width
    //! and its widest, which for lines that do not wrap is the same answer. Kept while what it
    //! depends on stays the same.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    //! QLabel's answer, kept per width while what it depends on stays the same: a layout asks a
    //! wrapping label again for the same widths each time it is activated, and each answer lays
    //! the text out anew.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColor();
    //! Cuts the name to the width in force.
    void fitName();

    //! What QLabel's measures depend on, to tell when the kept heights and size are stale:
    //! its setters other than the font's send the label no event.
    struct Measure
    {
        QString text;
        QFont font;
        int dpi = 0;
        qint64 pixmap = 0;
        Qt::TextFormat format = Qt::AutoText;
        Qt::Alignment alignment;
        bool wordWrap = false;
        int margin = 0;
        int indent = -1;
        int frameWidth = 0;
        QMargins contents;
        QSize minimum;
        QSize maximum;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::TextInteractionFlags interaction;
        friend bool operator==(const Measure &, const Measure &) = default;
    };
    Measure measure() const;
    //! Forgets the kept sizes when what they depend on changed.
    void remeasure() const;
    //! Whether the text stands on its own lines: plain, not wrapping, not selectable, no picture.
    bool showsLines() const;
    //! QLabel's size hint for such text.
    QSize linesSize() const;

    ThemeColor m_color;
    //! The shade of m_color last put in the palette.
    QColor m_applied;
    std::optional<QString> m_name;
    mutable Measure m_measured;
    //! Heights given for widths since the measure last changed, the latest last.
    mutable QVarLengthArray<std::pair<int, int>, 4> m_heights;
    //! The size of the text's lines since the measure last changed.
    mutable std::optional<QSize> m_linesSize;
};

//! A label of `style` in `color`.
Label *label(const QString &text, TextStyle style = TextStyle::Body, ThemeColor color = ThemeColor::TextPrimary,
    QWidget *parent = nullptr);

//! Gives a widget that draws its own text (or a label made elsewhere) the text colour of a theme
//! role, in the appearance in force.
void setTextColor(QWidget *widget, ThemeColor color);

//! Whether the advances of the ten digits '0'…'9' are one, within what hinting leaves of a
//! rounding difference.
bool digitsOfOneWidth(const std::array<qreal, 10> &advances);
//! `font` with digits of one width, so that figures that change in place or stand in a column do
//! not shift: `font` itself when its digits already are (the usual UI fonts draw them so), else the
//! monospaced family at its own size and weight. For code, paths and hashes use
//! theme::monospacedFamily() instead: this keeps the text's own face whenever it can.
QFont withMonospacedDigits(QFont font);
//! Sets a widget's text so.
void useMonospacedDigits(QWidget *widget);

//! A line height `extra` points taller than `font`'s own, as the percentage Qt's rich text takes.
int lineHeightPercent(const QFont &font, double extra);
//! `text` as rich text that keeps its line feeds and runs of spaces, its lines `extra` points
//! further apart than `font` sets them: for a label whose text is read at length.
QString spacedPlainText(const QString &text, const QFont &font, double extra);

//! Fills `rect` with `color` as QPainter::fillRect does, in bands when the colour is translucent
//! and the rect tall: Qt's raster engine hands a blend of more than about a hundred rows to worker
//! threads and waits for them, which costs a thin strip (a vertical divider, a scroll bar's thumb)
//! twenty times the blend itself on a busy machine, and holds the frame up for as long as the
//! workers take to be scheduled.
void fillRect(QPainter &painter, const QRect &rect, const QColor &color);
//! Fills `path` with `color` as QPainter::fillPath does, in bands of rows when the colour is
//! translucent and the path tall, for the same reason as fillRect(): an antialiased outline gives
//! several spans a row, so even a tile a hundred points tall is shared out otherwise.
void fillPath(QPainter &painter, const QPainterPath &path, const QColor &color);
//! The same with the font of a text style.
void setTextStyle(QWidget *widget, TextStyle style, ThemeColor color);

//! Looks up the fonts of the text styles a main window's first frame is drawn in, one at a time,
//! until `enough` answers true: each font's first use asks the system's font configuration for
//! it, which a window waiting on something else can do beforehand instead of while it lays out.
void prepareWindowFonts(const std::function<bool()> &enough);

//! `text` as a button's or a menu item's text that shows it as it stands: both read "&" as the
//! mark of a mnemonic (the letter after it underlined, Alt and that letter a shortcut), so a title
//! from outside ("Harden team & permissions") has each one doubled.
QString buttonText(const QString &text);

//! Lets a button of a segmented row narrow to its text and the style's margins when room runs
//! short, rather than stop at the style's least width for a push button (80 points), so that a
//! toolbar of segments does not widen the window it stands in.
void narrowsToText(QPushButton *button);

//! Makes `field` as tall as its text's lines, from `least` up to `most`; past that it scrolls.
//! Call it again when the text changes.
void fitToLines(QPlainTextEdit *field, int most, int least = 1);

//! The size hint `hint` of a tool button that pops its menu up at once, widened so that its
//! centred text stays clear of the menu mark the style draws in its bottom corner.
QSize clearOfMenuMark(const QToolButton &button, QSize hint);
//! Where the style draws that menu mark, in the button's coordinates.
QRect menuMarkRect(const QToolButton &button);

//! A button showing `text` that pops its menu up at once, kept at its natural size with the text
//! clear of the menu mark.
class MenuButton : public QToolButton
{
public:
    explicit MenuButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
};

//! A button drawn as a link: no frame and no padding, its text at the leading edge in the link
//! colour (or another tint), the pointing hand over it. It remembers the modifiers of the click
//! that pressed it, for links where Alt-click does more.
class LinkButton final : public QPushButton
{
    Q_OBJECT
public:
    //! Shows `text` as it stands: an "&" in it is no mnemonic (see buttonText()).
    explicit LinkButton(const QString &text = {}, QWidget *parent = nullptr);
    void setText(const QString &text) { QPushButton::setText(buttonText(text)); }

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

//! Shows `child`, a widget new or hidden inside its parent, as the parent shows: at once when the
//! parent shows already, else along with it. Shown inside a hidden parent, a widget is polished and
//! laid out then and there, at a size it never has; a view being built (the first window's) did
//! that work twice.
void showChild(QWidget *child);

//! Shows `widget` at half opacity while `faded`, as it is otherwise. The fade is an effect only
//! while it is asked for: an effect in place, even at full opacity, draws the widget through it at
//! every paint and scroll.
void fadeWhile(QWidget *widget, bool faded);
//! The opacity fadeWhile() left `widget` at.
double fadedOpacity(const QWidget *widget);
//! Keeps an animated fade's effect out of the drawing while it stands at full opacity.
void drawThroughOnlyWhenSeeThrough(QGraphicsOpacityEffect *effect);

//! Content drawn see-through while what it shows is being refreshed: fadeTo() eases the widget's
//! opacity out to the target over 0.2 seconds. The effect draws only while the widget is
//! see-through.
class AnimatedFade final
{
public:
    explicit AnimatedFade(QWidget *widget);

    void fadeTo(double opacity);
    //! The opacity it is at or on its way to.
    double target() const;

private:
    QGraphicsOpacityEffect *m_effect = nullptr;
    QPropertyAnimation *m_animation = nullptr;
};

//! Makes a window of fixed width (a sheet) exactly as tall as its layout needs at that width, so
//! that a line shown or hidden in it (an error) grows or shrinks it instead of crowding the rest.
void fitHeight(QWidget *window);

//! One symbol (see Symbols), tinted, in a square of `side` points: drawn ahead on a worker when it
//! is made or changed and put on screen when painted, so that making a view full of them costs the
//! thread that makes it nothing. It asks for its square and no more, as a label with the same
//! pixmap would.
class SymbolView final : public QWidget
{
    Q_OBJECT
public:
    SymbolView(QString name, QColor tint, int side, QWidget *parent = nullptr);

    void setSymbol(QString name, QColor tint);
    const QString &symbol() const { return m_name; }
    const QColor &tint() const { return m_tint; }

    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void prepare();

    QString m_name;
    QColor m_tint;
    int m_side;
};

//! Lays out a search row in `row`: the dimmed magnifier, then `field` (borderless, see-through,
//! showing `prompt` while empty, taking the width left), then `clear` (the tertiary
//! "xmark.circle.fill", never focused, hidden until the owner shows it for a query). A click
//! anywhere on `row` focuses `field`. Returns the row's layout for anything added after.
QHBoxLayout *searchRow(QWidget *row, QLineEdit *field, QToolButton *clear, const QString &prompt,
    const QMargins &margins, int spacing);

//! Paints a search row's background on `widget`: a capsule in the quaternary fill at 70%.
void paintSearchCapsule(QWidget *widget);

//! Draws a push button as the primary one: filled with the accent colour, its text in the colour
//! that reads on it, one size larger when `large`. Marked with the property "prominent".
void prominent(QPushButton *button, bool large = false);

//! A hairline in the separator colour: horizontal (one point high, as wide as it is laid out) or
//! vertical (one point wide).
QWidget *divider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

} // namespace kit
