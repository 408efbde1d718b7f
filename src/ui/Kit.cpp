#include "ui/Kit.h"

#include "platform/Symbols.h"
#include "ui/OutsideName.h"
#include "ui/ScreenFit.h"

#include <QEvent>
#include <QPushButton>
#include <QStyle>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QStyleOptionToolButton>
#include <QPainterPath>
#include <QPicture>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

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
        kit::fillRect(painter, rect(), theme::color(ThemeColor::Separator));
    }
};

} // namespace

static_assert(outsideNameLength == outside::nameLength && wholeName == outside::wholeName);

QString outsideName(const QString &name, qsizetype maxLength)
{
    return outside::name(name, maxLength);
}

void fillRect(QPainter &painter, const QRect &rect, const QColor &color)
{
    // Below the height at which the engine starts sharing a blend out.
    constexpr int band = 64;
    // A scale or a turn could leave seams or overlaps between bands; a move cannot.
    if (color.alpha() == 255 || rect.height() <= band || painter.worldTransform().type() > QTransform::TxTranslate) {
        painter.fillRect(rect, color);
        return;
    }
    for (int top = rect.top(); top <= rect.bottom(); top += band)
        painter.fillRect(QRect(rect.left(), top, rect.width(), std::min(band, rect.bottom() + 1 - top)), color);
}

void fillPath(QPainter &painter, const QPainterPath &path, const QColor &color)
{
    // Short enough that a band's spans, a few a row along an antialiased edge, stay on this thread.
    constexpr int band = 24;
    const QRect bounds = path.boundingRect().toAlignedRect();
    // Bands are cut on whole device rows, which leaves every pixel's coverage as it was.
    if (color.alpha() == 255 || bounds.height() <= band || !painter.worldTransform().isIdentity()) {
        painter.fillPath(path, color);
        return;
    }
    for (int top = bounds.top(); top <= bounds.bottom(); top += band) {
        painter.save();
        painter.setClipRect(QRect(bounds.left(), top, bounds.width(), std::min(band, bounds.bottom() + 1 - top)),
                            Qt::IntersectClip);
        painter.fillPath(path, color);
        painter.restore();
    }
}

// Sets every text colour role a label, a button or a self-drawn widget may use. Setting the
// palette a widget has already sends no change, so calling this from a palette change does not
// come back.
bool digitsOfOneWidth(const std::array<qreal, 10> &advances)
{
    if (advances[0] <= 0)
        return false;
    return std::all_of(advances.begin(), advances.end(), [&](qreal advance) { return std::abs(advance - advances[0]) < 0.05; });
}

int lineHeightPercent(const QFont &font, double extra)
{
    const double line = QFontMetricsF(font).lineSpacing();
    return line > 0 ? int(std::lround(100.0 * (line + extra) / line)) : 100;
}

QString spacedPlainText(const QString &text, const QFont &font, double extra)
{
    return QStringLiteral("<p style=\"margin:0; white-space:pre-wrap; line-height:%1%;\">%2</p>")
        .arg(lineHeightPercent(font, extra))
        .arg(text.toHtmlEscaped());
}

QFont withMonospacedDigits(QFont font)
{
    // Delegates ask during paint and workers measure fonts too: the answer is kept per font, under
    // a lock.
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QString key = font.key();
    std::optional<bool> keeps;
    {
        const QMutexLocker locker(&mutex);
        if (const auto found = known.constFind(key); found != known.cend())
            keeps = *found;
    }
    if (!keeps) {
        const QFontMetricsF metrics(font);
        std::array<qreal, 10> advances {};
        for (int digit = 0; digit < 10; ++digit)
            advances[digit] = metrics.horizontalAdvance(QChar(u'0' + digit));
        keeps = digitsOfOneWidth(advances);
        const QMutexLocker locker(&mutex);
        known.insert(key, *keeps);
    }
    if (!*keeps)
        font.setFamilies({theme::monospacedFamily()});
    return font;
}

void useMonospacedDigits(QWidget *widget)
{
    widget->setFont(withMonospacedDigits(widget->font()));
}

void setTextColor(QWidget *widget, ThemeColor color)
{
    // A label keeps its role, so that it follows the appearance in that colour.
    if (auto *label = qobject_cast<Label *>(widget)) {
        label->setColor(color);
        return;
    }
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
    m_applied = theme::color(m_color);
    QPalette shades = palette();
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        shades.setColor(role, m_applied);
    setPalette(shades);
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
    // The theme's colour follows the appearance; a colour someone gave the label's palette (a
    // failure's red) stays as given.
    if (event->type() == QEvent::PaletteChange && palette().color(QPalette::WindowText) == m_applied)
        applyColor();
    if (event->type() == QEvent::FontChange)
        fitName();
}

void Label::setName(const QString &name)
{
    m_name = name;
    setWordWrap(false);
    fitName();
    updateGeometry();
}

void Label::fitName()
{
    if (!m_name)
        return;
    const QString whole = outsideName(*m_name, wholeName);
    const QString cut = fontMetrics().elidedText(whole, Qt::ElideRight, std::max(0, contentsRect().width()));
    const bool isCut = cut != whole;
    // The cut is made on the isolated text; put back a closing mark the cut may have taken.
    const QChar opening(outside::firstStrongIsolate);
    const QChar closing(outside::popDirectionalIsolate);
    setText(isCut && whole.startsWith(opening) && !cut.endsWith(closing)
                ? cut + closing
                : cut);
    setToolTip(isCut ? *m_name : QString());
}

QSize Label::sizeHint() const
{
    if (m_name)
        return minimumSizeHint();
    return showsLines() ? linesSize() : QLabel::sizeHint();
}

QSize Label::minimumSizeHint() const
{
    if (!m_name)
        return showsLines() ? linesSize() : QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
            (showsLines() ? linesSize() : QLabel::minimumSizeHint()).height()};
}

bool Label::showsLines() const
{
    // What QLabel lays out with a text control (selectable or rich text) or measures otherwise (a
    // picture, a mnemonic for a buddy, wrapped lines) is left to it.
    constexpr Qt::TextInteractionFlags selecting = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return textFormat() == Qt::PlainText && !wordWrap() && !(textInteractionFlags() & selecting) && !buddy()
        && pixmap().isNull() && picture().isNull() && !movie();
}

QSize Label::linesSize() const
{
    // As QLabel measures before it is shown: with the style's polish applied.
    ensurePolished();
    remeasure();
    if (m_linesSize)
        return *m_linesSize;
    // QLabel's measure for a text label, which for lines that do not wrap is the same at any width.
    const QFontMetrics metrics = fontMetrics();
    const Qt::Alignment align = QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    int horizontal = 2 * margin();
    int vertical = horizontal;
    int indentation = indent();
    if (indentation < 0 && frameWidth())
        indentation = metrics.horizontalAdvance(u'x') - margin() * 2;
    if (indentation > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            horizontal += indentation;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vertical += indentation;
    }
    const QMargins margins = contentsMargins();
    const int width = (minimumWidth() > 0 ? minimumWidth() : 2000) - horizontal - margins.left() - margins.right();
    const int flags = int(align & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextExpandTabs;
    const QRect lines = metrics.boundingRect(0, 0, width, 2000, flags, text());
    m_linesSize = QSize(lines.width() + horizontal + margins.left() + margins.right(),
                        lines.height() + vertical + margins.top() + margins.bottom())
                      .expandedTo(minimumSize());
    return *m_linesSize;
}

Label::Measure Label::measure() const
{
    return {text(), font(), logicalDpiY(), pixmap().cacheKey(), textFormat(), alignment(), wordWrap(), margin(), indent(), frameWidth(),
            contentsMargins(), minimumSize(), maximumSize(), layoutDirection(), textInteractionFlags()};
}

void Label::remeasure() const
{
    Measure now = measure();
    if (now == m_measured)
        return;
    m_measured = std::move(now);
    m_heights.clear();
    m_linesSize.reset();
}

int Label::heightForWidth(int width) const
{
    remeasure();
    for (const auto &[kept, height] : m_heights)
        if (kept == width)
            return height;
    const int height = QLabel::heightForWidth(width);
    // A few widths cover a layout's passes; older ones make room.
    if (m_heights.size() == 4)
        m_heights.erase(m_heights.begin());
    m_heights.append({width, height});
    return height;
}

void Label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitName();
}

Label *label(const QString &text, TextStyle style, ThemeColor color, QWidget *parent)
{
    return new Label(text, style, color, parent);
}

QString buttonText(const QString &text)
{
    QString shown = text;
    return shown.replace(u'&', QStringLiteral("&&"));
}

LinkButton::LinkButton(const QString &text, QWidget *parent)
    : QPushButton(buttonText(text), parent)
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

void prominent(QPushButton *button, bool large)
{
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setProperty("prominent", true);
    const QColor fill = theme::color(ThemeColor::Accent);
    const QColor text = theme::color(ThemeColor::TextOnAccent);
    // The tertiary colour is translucent: name() alone would drop its alpha and paint the
    // disabled button solid black, as if it could be pressed.
    const QColor tertiary = theme::color(ThemeColor::TextTertiary);
    const QString faint = QStringLiteral("rgba(%1,%2,%3,%4)")
                              .arg(tertiary.red())
                              .arg(tertiary.green())
                              .arg(tertiary.blue())
                              .arg(tertiary.alpha());
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: %3px; padding: %4px %5px; }"
                                         "QPushButton:hover { background-color: %6; }"
                                         "QPushButton:pressed { background-color: %7; }"
                                         "QPushButton:disabled { background-color: %8; }")
                              .arg(fill.name(), text.name())
                              .arg(theme::radius::medium)
                              .arg(large ? theme::spacing::compact : theme::spacing::small)
                              .arg(large ? theme::spacing::large : theme::spacing::medium)
                              .arg(fill.lighter(108).name(), fill.darker(115).name(), faint));
    if (large)
        button->setMinimumHeight(32);
}

QWidget *divider(Qt::Orientation orientation, QWidget *parent)
{
    return new Divider(orientation, parent);
}

QHBoxLayout *searchRow(QWidget *row, QLineEdit *field, QToolButton *clear, const QString &prompt,
    const QMargins &margins, int spacing)
{
    auto *layout = new QHBoxLayout(row);
    // A click anywhere on the capsule (its margins, the magnifier) is a click on the field: the
    // keys that follow are the search's, not whatever had them before.
    row->setFocusPolicy(Qt::ClickFocus);
    row->setFocusProxy(field);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    auto *magnifier = new QLabel(row);
    const int iconSide = theme::textSize(TextStyle::Body);
    magnifier->setPixmap(Symbols::pixmap(u"magnifyingglass", theme::color(ThemeColor::TextSecondary),
        QSize(iconSide, iconSide), row->devicePixelRatioF()));
    layout->addWidget(magnifier);
    field->setFrame(false);
    field->setPlaceholderText(prompt);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    layout->addWidget(field, 1);
    clear->setAutoRaise(true);
    clear->setIcon(Symbols::icon(u"xmark.circle.fill", theme::color(ThemeColor::TextTertiary)));
    // The symbol is the magnifier's size, and the button takes the field's height rather than
    // its own: showing it at the first typed letter must not make the capsule taller and move
    // everything below it.
    clear->setIconSize(QSize(iconSide, iconSide));
    clear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    clear->setToolTip(QObject::tr("Clear"));
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setVisible(false);
    layout->addWidget(clear);
    return layout;
}

void paintSearchCapsule(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme::color(ThemeColor::TextQuaternary);
    fill.setAlphaF(fill.alphaF() * 0.7f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal radius = widget->height() / 2.0;
    painter.drawRoundedRect(QRectF(widget->rect()), radius, radius);
}

void fadeWhile(QWidget *widget, bool faded)
{
    const bool fading = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()) != nullptr;
    if (faded == fading)
        return;
    if (faded) {
        auto *effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(0.5);
        widget->setGraphicsEffect(effect);
    } else {
        widget->setGraphicsEffect(nullptr);
    }
}

double fadedOpacity(const QWidget *widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void drawThroughOnlyWhenSeeThrough(QGraphicsOpacityEffect *effect)
{
    effect->setEnabled(effect->opacity() < 1.0);
    QObject::connect(effect, &QGraphicsOpacityEffect::opacityChanged, effect,
                     [effect](qreal opacity) { effect->setEnabled(opacity < 1.0); });
}

AnimatedFade::AnimatedFade(QWidget *widget)
    : m_effect(new QGraphicsOpacityEffect(widget))
    , m_animation(new QPropertyAnimation(m_effect, "opacity", m_effect))
{
    m_effect->setOpacity(1);
    drawThroughOnlyWhenSeeThrough(m_effect);
    widget->setGraphicsEffect(m_effect);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setEndValue(1.0);
}

void AnimatedFade::fadeTo(double opacity)
{
    if (qFuzzyCompare(target(), opacity) && m_animation->state() == QAbstractAnimation::Running)
        return;
    if (qFuzzyCompare(m_effect->opacity(), opacity) && qFuzzyCompare(target(), opacity))
        return;
    m_animation->stop();
    m_animation->setStartValue(m_effect->opacity());
    m_animation->setEndValue(opacity);
    m_animation->start();
}

double AnimatedFade::target() const
{
    return m_animation->endValue().toDouble();
}

void showChild(QWidget *child)
{
    if (child->isVisible())
        return;
    // One hidden on purpose has to be shown; any other shows with its parent.
    const QWidget *parent = child->parentWidget();
    if (!parent || parent->isVisible() || child->testAttribute(Qt::WA_WState_ExplicitShowHide))
        child->show();
}

void fitHeight(QWidget *window)
{
    QLayout *layout = window->layout();
    if (!layout)
        return;
    layout->activate();
    int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width())
                                             : layout->totalSizeHint().height();
    // No taller than the screen it is on: a sheet with a long list scrolls it inside instead.
    if (const QRect area = screenfit::availableArea(window); area.isValid())
        height = std::min(height, area.height());
    // Below the layout's height its lines would be squeezed together; the layout's own minimum
    // would keep a taller window from shrinking back.
    window->setMinimumHeight(height);
    window->resize(window->width(), height);
}

SymbolView::SymbolView(QString name, QColor tint, int side, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_tint(std::move(tint))
    , m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    prepare();
}

void SymbolView::setSymbol(QString name, QColor tint)
{
    if (name == m_name && tint == m_tint)
        return;
    m_name = std::move(name);
    m_tint = std::move(tint);
    prepare();
    update();
}

void SymbolView::prepare()
{
    if (!m_name.isEmpty())
        Symbols::prepare(m_name, m_tint, QSize(m_side, m_side), devicePixelRatioF());
}

void SymbolView::paintEvent(QPaintEvent *)
{
    // A view made before it knows its symbol shows nothing rather than the placeholder.
    if (m_name.isEmpty())
        return;
    const QPixmap symbol = Symbols::pixmap(m_name, m_tint, QSize(m_side, m_side), devicePixelRatioF());
    // Centred as a label centres its pixmap, in whole points.
    QPainter(this).drawPixmap((width() - m_side) / 2, (height() - m_side) / 2, symbol);
}

} // namespace kit

void kit::prepareWindowFonts(const std::function<bool()> &enough)
{
    // The styles and weights the first frame is drawn in (the sidebar, its footer and the
    // overview) come first: a short wait spent on a font the frame does not use leaves one it does
    // to the frame. Those of the other top-level pages follow (bold body text is what item views
    // measure their hidden headers in, where the header does not ask for no room).
    static const std::pair<TextStyle, QFont::Weight> fonts[] = {
        {TextStyle::Body, QFont::Normal},       {TextStyle::Callout, QFont::Normal},
        {TextStyle::Caption, QFont::Normal},    {TextStyle::Subheadline, QFont::DemiBold},
        {TextStyle::Title3, QFont::DemiBold},   {TextStyle::Title, QFont::DemiBold},
        {TextStyle::Body, QFont::Bold},         {TextStyle::Title3, QFont::Normal},
        {TextStyle::Title, QFont::Normal},      {TextStyle::Callout, QFont::Medium},
        {TextStyle::Monospaced, QFont::Normal},
    };
    for (const auto &[style, weight] : fonts) {
        if (enough && enough())
            return;
        // Measuring a little text loads the font and readies its shaping.
        QFontMetrics(theme::font(style, weight)).horizontalAdvance(QStringLiteral("Ag"));
    }
}

namespace kit {

namespace {

int menuMarkMetric(const QToolButton &button)
{
    QStyleOptionToolButton option;
    option.initFrom(&button);
    option.features = QStyleOptionToolButton::HasMenu;
    return button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
}

} // namespace

void fitToLines(QPlainTextEdit *field, int most, int least)
{
    const int needed = int(field->document()->size().height());
    const int lines = std::clamp(needed, std::max(1, std::min(least, most)), most);
    // Until it holds more lines than it grows to, it shows them all: no bar for a pixel's overhang.
    field->setVerticalScrollBarPolicy(needed > most ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int lineHeight = field->fontMetrics().lineSpacing();
    const QMargins margins = field->contentsMargins();
    const int frame = int(field->document()->documentMargin() * 2) + field->frameWidth() * 2 + margins.top() + margins.bottom();
    field->setFixedHeight(lines * lineHeight + frame);
}

QSize clearOfMenuMark(const QToolButton &button, QSize hint)
{
    // The mark sits in the corner over the text's room, which the text is centred in: as much
    // again on the other side keeps the text centred and clear of it.
    return {hint.width() + 2 * std::max(0, menuMarkMetric(button) - 5), hint.height()};
}

QRect menuMarkRect(const QToolButton &button)
{
    // Where the common style places the arrow of a tool button with a menu.
    const int metric = menuMarkMetric(button);
    const QRect area = button.rect();
    return {area.right() + 5 - metric, area.bottom() - metric + 5, metric - 6, metric - 6};
}

MenuButton::MenuButton(const QString &text, QWidget *parent)
    : QToolButton(parent)
{
    setText(text);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MenuButton::sizeHint() const
{
    return clearOfMenuMark(*this, QToolButton::sizeHint());
}

void narrowsToText(QPushButton *button)
{
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin + 8);
}

} // namespace kit
