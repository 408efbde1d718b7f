// The UI kit, offscreen: labels in a text style and colour, the link button and the divider, and
// that their colours follow the appearance.
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/CentredColumn.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "support/DigitsOfOneWidth.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>
#include <memory>

namespace {

//! Switches the application to `appearance` through its palette, as the desktop would, and back
//! at the end of the scope.
class ScopedAppearance final
{
public:
    // The initialiser takes the palette in force before the body replaces it, so scopes can nest:
    // a Dark scope inside a Light one goes back to Light when it ends.
    explicit ScopedAppearance(Appearance appearance)
        : m_saved(QApplication::palette())
    {
        change(theme::palette(appearance));
    }
    ~ScopedAppearance() { change(m_saved); }

private:
    // The application tells its widgets only while its event loop runs, which a test's does not:
    // tell them here as it would.
    static void change(const QPalette &palette)
    {
        // The palette has to be in place before the events go out, because a widget that handles
        // one reads its colours from the application at that moment.
        QApplication::setPalette(palette);
        // The list also holds hidden and parentless widgets. Several tests build a label or button
        // that is never shown, and those are reached too.
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            QEvent changed(QEvent::ApplicationPaletteChange);
            // sendEvent is synchronous, so every widget has handled the change by the time the
            // constructor returns and a test can read colours on the next line.
            QCoreApplication::sendEvent(widget, &changed);
        }
    }

    QPalette m_saved;
};

// Reads the Active group, so the answer does not depend on whether the test's window is the active
// one. Labels draw their text with WindowText; for a button, pass ButtonText.
QColor textColour(const QWidget &widget, QPalette::ColorRole role = QPalette::WindowText)
{
    return widget.palette().color(QPalette::Active, role);
}

//! Equal but for the rounding of a translucent colour stored premultiplied.
bool near(const QColor &a, const QColor &b)
{
    // Premultiplied storage loses precision at low alpha. A channel of 100 at alpha 26 is stored
    // as 100 * 26 / 255, about 10, and reads back as 10 * 255 / 26, about 98: two off, which is
    // the tolerance here.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
}

} // namespace

TEST(Kit, ALabelHasItsStyleAndColourAndShowsPlainText)
{
    struct Case
    {
        TextStyle style;
        ThemeColor color;
    };
    const Case cases[] = {
        { TextStyle::Body, ThemeColor::TextPrimary },
        { TextStyle::Caption, ThemeColor::TextSecondary },
        { TextStyle::Headline, ThemeColor::Red },
    };
    for (const Case &c : cases) {
        // The text has tags in it on purpose: QLabel's default automatic format would take it for
        // rich text. The label is made without a parent, so the unique_ptr has to own it.
        std::unique_ptr<kit::Label> label(kit::label(QStringLiteral("<b>acme</b>"), c.style, c.color));
        EXPECT_EQ(label->font().pixelSize(), theme::textSize(c.style));
        EXPECT_EQ(label->font().weight(), theme::textWeight(c.style));
        EXPECT_EQ(textColour(*label), theme::color(c.color));
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a login or title is never markup";
        EXPECT_FALSE(label->wordWrap());
    }

    // Each call in the chain hands the label on, so the pointer that ends up owned here is the one
    // the setters were applied to.
    std::unique_ptr<kit::Label> note(
        kit::label(QStringLiteral("A note"), TextStyle::Caption, ThemeColor::TextSecondary)->wrapping()->selectable());
    EXPECT_TRUE(note->wordWrap());
    EXPECT_EQ(note->textInteractionFlags(), Qt::TextSelectableByMouse);
    // The label was built with another colour, so this shows that a colour given later replaces
    // the first at once, with no event loop running.
    note->setColor(ThemeColor::Orange);
    EXPECT_EQ(textColour(*note), theme::color(ThemeColor::Orange));
}

TEST(Kit, AFadeIsAnEffectOnlyWhileItIsAskedFor)
{
    QWidget widget;
    // A widget without an effect counts as fully opaque, so callers need not check for one first.
    EXPECT_EQ(kit::fadedOpacity(&widget), 1.0);
    kit::fadeWhile(&widget, true);
    ASSERT_NE(widget.graphicsEffect(), nullptr);
    EXPECT_EQ(kit::fadedOpacity(&widget), 0.5);
    // Kept to compare identity: a second request must leave this very object in place, not install
    // a new effect with the same opacity.
    QGraphicsEffect *effect = widget.graphicsEffect();
    kit::fadeWhile(&widget, true);
    EXPECT_EQ(widget.graphicsEffect(), effect) << "asked again, the fade stays as it is";
    kit::fadeWhile(&widget, false);
    EXPECT_EQ(widget.graphicsEffect(), nullptr) << "nothing is drawn through an effect once the fade is over";
    EXPECT_EQ(kit::fadedOpacity(&widget), 1.0);
}

TEST(Kit, AnAnimatedFadeIsDrawnThroughOnlyBelowFullOpacity)
{
    QWidget widget;
    auto *effect = new QGraphicsOpacityEffect(&widget);
    effect->setOpacity(1);
    // The opacity is already 1 at this call and does not change before the first check, so the
    // helper has to judge the current value as well as react to later changes.
    kit::drawThroughOnlyWhenSeeThrough(effect);
    // The widget takes ownership of the effect, and deletes it with itself.
    widget.setGraphicsEffect(effect);
    EXPECT_FALSE(effect->isEnabled());
    // 0.99 is the edge case: almost opaque still needs the effect, and only full opacity switches
    // it off. The helper was called once, so it is following the opacity changes from there on.
    for (const auto &[opacity, drawnThrough] : {std::pair{0.5, true}, std::pair{0.99, true}, std::pair{1.0, false}}) {
        effect->setOpacity(opacity);
        EXPECT_EQ(effect->isEnabled(), drawnThrough) << opacity;
    }
}

TEST(Kit, ColoursFollowTheAppearance)
{
    // As at start-up: the theme's palette is the application's before any view is made.
    ScopedAppearance startUp(Appearance::Light);
    // These widgets are declared after the start-up scope, so they are destroyed before it
    // restores the saved palette.
    kit::Label label(QStringLiteral("Secondary"), TextStyle::Body, ThemeColor::TextSecondary);
    kit::LinkButton link(QStringLiteral("Refresh"));
    link.setTint(ThemeColor::Red);
    QWidget holder;
    QWidget *drawn = kit::divider(Qt::Horizontal, &holder);
    holder.resize(40, 10);
    // The holder has no layout, so the divider is sized by hand: one pixel high and 40 wide, with
    // x = 20 in its middle.
    drawn->resize(40, 1);
    // Dark comes first because the application already stands at Light. Each pass ends by
    // restoring Light, so the widgets go through a change both into Dark and back out of it.
    for (Appearance appearance : { Appearance::Dark, Appearance::Light }) {
        ScopedAppearance scoped(appearance);
        ASSERT_EQ(theme::appearance(), appearance);
        EXPECT_EQ(textColour(label), theme::color(ThemeColor::TextSecondary, appearance));
        EXPECT_EQ(textColour(link, QPalette::ButtonText), theme::color(ThemeColor::Red, appearance));
        // The divider draws the separator colour of the appearance in force.
        QImage image(drawn->size(), QImage::Format_ARGB32_Premultiplied);
        // With a transparent image and no window background drawn, the pixel holds the divider's
        // own colour with its alpha, not a blend with whatever lies behind it.
        image.fill(Qt::transparent);
        drawn->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(near(image.pixelColor(20, 0), theme::color(ThemeColor::Separator, appearance)))
            << image.pixelColor(20, 0).name(QColor::HexArgb).toStdString();
    }
}

TEST(Kit, TheLinkButtonIsAFlatLinkThatRemembersTheModifiersOfItsClick)
{
    kit::LinkButton link(QStringLiteral("Open"));
    EXPECT_TRUE(link.isFlat());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link.tint(), ThemeColor::Link);
    EXPECT_EQ(textColour(link, QPalette::ButtonText), theme::color(ThemeColor::Link));
    link.show();

    QList<Qt::KeyboardModifiers> seen;
    // The modifiers are read inside the clicked handler, which is where a caller needs them: they
    // must be recorded before the signal is emitted.
    QObject::connect(&link, &QPushButton::clicked, [&] { seen.append(link.pressModifiers()); });
    QTest::mouseClick(&link, Qt::LeftButton, Qt::AltModifier);
    // The plain click after the Alt click shows that the modifiers are replaced on each click and
    // do not linger from the one before.
    QTest::mouseClick(&link, Qt::LeftButton);
    // The parentheses keep the comma between the braces from splitting the macro's arguments.
    EXPECT_EQ(seen, (QList<Qt::KeyboardModifiers> { Qt::AltModifier, Qt::NoModifier }));
}

TEST(Kit, AnAmpersandInALinksTextIsShownAndMakesNoShortcut)
{
    QWidget window;
    // The constructor has to double the ampersand itself, just as setText does further down; both
    // ways of giving the text are covered.
    auto *link = new kit::LinkButton(QStringLiteral("Harden team & permissions"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // QPushButton reads "&&" as a shown "&"; a single one would underline the "p".
    EXPECT_EQ(link->text(), QStringLiteral("Harden team && permissions"));
    // Taken as it stands, "R&D" would make Alt+D a shortcut of the button, which is the key
    // pressed below.
    link->setText(QStringLiteral("R&D"));
    EXPECT_EQ(link->text(), QStringLiteral("R&&D"));
    // Each ampersand is doubled on its own, without regard to its neighbours: one becomes two, and
    // a pair becomes four, which the button then shows as a pair again.
    EXPECT_EQ(kit::buttonText(QStringLiteral("a & b && c")), QStringLiteral("a && b &&&& c"));
    QSignalSpy clicked(link, &QPushButton::clicked);
    // The key goes to the window, not the link, since a shortcut works wherever the focus is. The
    // window is shown first because shortcuts of hidden widgets do not fire.
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(clicked.count(), 0) << "Alt+D is no shortcut of the link";
}

TEST(Kit, AColourGivenThroughALabelsPaletteHoldsAcrossPaletteChanges)
{
    ScopedAppearance startUp(Appearance::Light);
    QWidget holder;
    auto *failure = new kit::Label(QStringLiteral("Couldn't commit"), TextStyle::Caption, ThemeColor::TextSecondary, &holder);
    const QColor red(220, 40, 40);
    // Changes one role in a copy of the label's palette and sets it back, as code that knows only
    // QWidget would. A label that put its theme colour back on every palette change would lose the
    // red.
    QPalette palette = failure->palette();
    palette.setColor(QPalette::WindowText, red);
    failure->setPalette(palette);
    EXPECT_EQ(textColour(*failure), red);
    // An appearance change reaches every widget's palette; the red stays.
    for (Appearance appearance : { Appearance::Dark, Appearance::Light }) {
        ScopedAppearance scoped(appearance);
        EXPECT_EQ(textColour(*failure), red);
    }
    // Given its theme colour again, it follows the appearance once more.
    kit::setTextColor(failure, ThemeColor::TextSecondary);
    EXPECT_EQ(failure->color(), ThemeColor::TextSecondary);
    for (Appearance appearance : { Appearance::Dark, Appearance::Light }) {
        ScopedAppearance scoped(appearance);
        EXPECT_EQ(textColour(*failure), theme::color(ThemeColor::TextSecondary, appearance));
    }
}

TEST(Kit, ADividerIsAHairlineAlongItsOrientation)
{
    // Both dividers are made without a parent, so the test owns them.
    std::unique_ptr<QWidget> across(kit::divider(Qt::Horizontal));
    std::unique_ptr<QWidget> down(kit::divider(Qt::Vertical));
    // Equal minimum and maximum fix the thickness whatever the layout offers, while the Expanding
    // policy lets the line fill the other direction.
    EXPECT_EQ(across->minimumHeight(), theme::spacing::hairline);
    EXPECT_EQ(across->maximumHeight(), theme::spacing::hairline);
    EXPECT_EQ(across->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(down->minimumWidth(), theme::spacing::hairline);
    EXPECT_EQ(down->maximumWidth(), theme::spacing::hairline);
    EXPECT_EQ(down->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(Kit, ASymbolViewDrawsWhatALabelWithTheSymbolsPixmapWould)
{
    const QColor tint(Qt::darkRed);
    constexpr int side = 12;
    // Alone in a row taller than the symbol, as in a title row.
    const auto drawn = [](QWidget *content) {
        // The row takes ownership of the content through its layout and destroys it on return.
        // Each widget can therefore be drawn only once, and nothing may use it after the call.
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        layout->addStretch(1);
        // A 12-pixel symbol in a row 21 high leaves 9 pixels over. The odd remainder cannot be
        // split evenly, so the view and the label must round their vertical centring the same way
        // to match.
        row.resize(40, 21);
        row.show();
        // Lets the pending layout and show events run, so the content has its final place before
        // it is grabbed.
        QCoreApplication::processEvents();
        return row.grab().toImage();
    };
    const auto label = [&](QStringView name) {
        auto *made = new QLabel;
        made->setPixmap(Symbols::pixmap(name, tint, QSize(side, side)));
        return made;
    };
    // The same row around an empty widget. Without this reference, a view and a label that both
    // drew nothing would pass as equal.
    const QImage blank = drawn(new QWidget);
    for (const QString &name : {QStringLiteral("chevron.right"), QStringLiteral("exclamationmark.triangle.fill")}) {
        SCOPED_TRACE(name.toStdString());
        auto *view = new kit::SymbolView(name, tint, side);
        // The size and policy are checked before the view is drawn, since drawing destroys it.
        EXPECT_EQ(view->sizeHint(), QSize(side, side));
        EXPECT_EQ(view->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        const QImage expected = drawn(label(name));
        EXPECT_NE(expected, blank) << "the symbol shows";
        EXPECT_EQ(drawn(view), expected);
    }

    // Another symbol, or another tint, is drawn anew.
    auto *view = new kit::SymbolView(QStringLiteral("chevron.right"), tint, side);
    view->setSymbol(QStringLiteral("chevron.up"), tint);
    EXPECT_EQ(view->symbol(), QStringLiteral("chevron.up"));
    EXPECT_EQ(drawn(view), drawn(label(u"chevron.up")));

    // Made before it knows its symbol, it shows nothing, not the placeholder of an unknown name.
    auto *unnamed = new kit::SymbolView(QString(), tint, side);
    // A view without a symbol asks for the same room as one that has it, so a row need not shift
    // when the symbol is set later.
    EXPECT_EQ(unnamed->sizeHint(), QSize(side, side));
    EXPECT_EQ(drawn(unnamed), blank);
}

TEST(Kit, AChildIsShownWithItsParentAndNotLaidOutInsideAHiddenOne)
{
    struct Case
    {
        const char *name;
        // Whether the parent is already on screen when the child is made. Qt leaves a child added
        // to a visible parent hidden until it is shown, so that case needs the helper most.
        bool parentShows;
        // Whether hide() was called on the child first. Qt remembers an explicit hide and would
        // keep such a child hidden even when its parent is shown.
        bool hiddenBefore;
    };
    const Case cases[] = {
        {"in a hidden parent", false, false},
        {"in a parent that shows", true, false},
        {"hidden on purpose, in a hidden parent", false, true},
        {"hidden on purpose, in a parent that shows", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(100, 60);
        if (c.parentShows)
            parent.show();
        auto *child = new QWidget(&parent);
        if (c.hiddenBefore)
            child->hide();
        kit::showChild(child);
        // isHidden speaks of the child's own state, isVisible also of its ancestors'. In a hidden
        // parent the child is therefore neither hidden nor visible until the parent is shown.
        EXPECT_FALSE(child->isHidden());
        EXPECT_EQ(child->isVisible(), c.parentShows);
        // Not polished inside a parent that does not show yet: that waits for the parent.
        if (!c.parentShows && !c.hiddenBefore) {
            EXPECT_FALSE(child->testAttribute(Qt::WA_WState_Polished));
        }
        // For a parent already on screen this changes nothing. For a hidden one it is the moment
        // the child must appear with no further call.
        parent.show();
        EXPECT_TRUE(child->isVisible());
    }
}

TEST(Kit, PreparingTheWindowFontsStopsAsSoonAsItIsToldThatItIsEnough)
{
    int asked = 0;
    // The callback answers true on its third call. A count of exactly 3 means that no question
    // follows the first yes.
    kit::prepareWindowFonts([&asked] { return ++asked == 3; });
    EXPECT_EQ(asked, 3);
    // Never told: every font is looked up, each after one question, and it returns.
    int all = 0;
    // The counter only grows from zero, so the answer is never yes and the final count is the
    // number of questions in a full run.
    kit::prepareWindowFonts([&all] { return ++all < 0; });
    // A full run must ask more than 3 times, or the early stop above could have been the natural
    // end of the work.
    EXPECT_GT(all, 3);
    int again = 0;
    kit::prepareWindowFonts([&again] { return ++again < 0; });
    // The second run asks as often as the first, so fonts that are already prepared are still gone
    // through, not skipped.
    EXPECT_EQ(again, all);
}

TEST(Kit, OutsideNamesAreIsolatedWhenTheyCanTurnTextAndCutWhenLong)
{
    // The direction marks are invisible, so they are built from their code points: first strong
    // isolate, pop directional isolate and right-to-left override.
    const QString fsi(QChar(0x2068));
    const QString pdi(QChar(0x2069));
    const QString rlo(QChar(0x202E));
    const QString hebrew = QStringLiteral("\u05D0\u05D1\u05D2");
    struct Case
    {
        const char *what;
        QString name;
        // Counts the characters kept before the ellipsis; neither the ellipsis nor the isolates
        // around the name count. With a limit of 10, an override and 100 x's keep the override and
        // 9 x's, and with the ellipsis and the two isolates the result is 13 characters long.
        qsizetype maxLength;
        // The exact result, invisible marks included. A name that cannot turn text gets no
        // isolates, so plain names come back unchanged.
        QString shown;
    };
    // An escape sequence goes with its whole payload: "owned" and the "31m" of a colour code
    // vanish along with the escape character. Each line break character becomes its own space, so
    // "\r\n" leaves two. The literal is split after "\x07" because the F of "Fix" is a hex digit
    // and would be read as part of the escape. A name's own isolate marks are dropped, while an
    // override stays, enclosed by the added pair.
    const Case cases[] = {
        {"plain left-to-right text stays as it is", QStringLiteral("acme-corp 2"), 60, QStringLiteral("acme-corp 2")},
        {"a right-to-left override is kept inside isolates", QStringLiteral("abc") + rlo + QStringLiteral("gpj.exe"),
         60, fsi + QStringLiteral("abc") + rlo + QStringLiteral("gpj.exe") + pdi},
        {"right-to-left letters are isolated", hebrew, 60, fsi + hebrew + pdi},
        {"the name's own isolate marks cannot close ours", QStringLiteral("a") + pdi + rlo + QStringLiteral("b") + fsi,
         60, fsi + QStringLiteral("a") + rlo + QStringLiteral("b") + pdi},
        {"line breaks become spaces", QStringLiteral("two\nlines"), 60, QStringLiteral("two lines")},
        {"every kind of line break does", QStringLiteral("a\r\nb\u2029c\u0085d"), 60, QStringLiteral("a  b c d")},
        {"controls and escape sequences go",
         QStringLiteral("\x1b]0;owned\x07" "Fix \x1b[31mlogin\x1b[0m\x1b[2J now\x1b]52;c;aGk=\x07\x07"), 60,
         QStringLiteral("Fix login now")},
        {"with an override, inside isolates", QStringLiteral("\x1b[2J") + rlo + QStringLiteral("x\x07"), 60,
         fsi + rlo + QStringLiteral("x") + pdi},
        {"a long name is cut with an ellipsis", QString(400, u'x'), 60, QString(60, u'x') + u'…'},
        {"a long turning name is cut inside its isolates", rlo + QString(100, u'x'), 10,
         fsi + rlo + QString(9, u'x') + u'…' + pdi},
        {"exactly the length is not cut", QString(60, u'y'), 60, QString(60, u'y')},
        {"empty", QString(), 60, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kit::outsideName(c.name, c.maxLength), c.shown);
    }
    // With the default limit, the one extra character is the ellipsis. The letter z turns nothing,
    // so no isolates add to the length.
    EXPECT_EQ(kit::outsideName(QString(400, u'z')).size(), kit::outsideNameLength + 1);
}

TEST(Kit, ALabelShowingANameCutsItToItsWidthAndNeverAsksForMore)
{
    QWidget holder;
    auto *row = new QHBoxLayout(&holder);
    auto *label = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, &holder);
    row->addWidget(label, 1);
    const QString rlo(QChar(0x202E));
    // The override makes the name one that needs isolating, and 400 wide letters make it far too
    // long for the row, so cutting and isolating are tested together.
    const QString longName = rlo + QString(400, u'W');
    label->setName(longName);
    // name() gives back the name as it was set; only text() holds the cut and isolated form.
    EXPECT_EQ(label->name(), longName);
    // Whatever the name, the label asks for about an ellipsis.
    EXPECT_LT(label->minimumSizeHint().width(), 40);
    EXPECT_LT(label->sizeHint().width(), 40);
    EXPECT_LT(holder.minimumSizeHint().width(), 60);

    holder.resize(200, 40);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    EXPECT_LE(label->width(), 200);
    // The closing isolate has to come after the ellipsis. If the cut took it away, the override
    // would be left open.
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("…") + QChar(0x2069))) << label->text().toStdString();
    EXPECT_TRUE(label->text().startsWith(QChar(0x2068)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    // The tooltip carries the name as given, uncut, so the part that does not fit can still be
    // read.
    EXPECT_EQ(label->toolTip(), longName);

    // A short name fits: shown whole, no tooltip.
    label->setName(QStringLiteral("acme"));
    EXPECT_EQ(label->text(), QStringLiteral("acme"));
    EXPECT_EQ(label->toolTip(), QString());
}

// A name is cut exactly where the font's own cut ends it, at its own width and around it.
TEST(Kit, ALabelCutsANameWhereTheFontsCutDoes)
{
    QWidget holder;
    auto *label = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, &holder);
    holder.resize(400, 40);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    // The names cover plain words, wide letters with digits, and a mix of Arabic and Latin. The
    // last one is shown inside isolates, which takes the special case in the reference below.
    for (const QString &name : {QStringLiteral("Acme Corp"), QStringLiteral("Wide WWW name, with digits 0123"),
                                QStringLiteral("عمر الفاروق and Lee")}) {
        label->setName(name);
        // This limit leaves the name whole, so the only cut that can happen is the one by width.
        const QString shown = kit::outsideName(name, kit::wholeName);
        const QFontMetrics metrics(label->font());
        // The advance is fractional, so it is rounded up to the first whole pixel that holds all
        // of it: 83.2 would give 84. Rounding down would call a label wide enough when it is not.
        const int own = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(shown)));
        // Room to spare, an exact fit, one pixel short, half the width, and no room at all. The
        // pair own and own - 1 pins down the point where cutting starts.
        for (const int width : {own + 10, own, own - 1, own / 2, 0}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(name).arg(width).toStdString());
            label->setFixedWidth(width);
            QCoreApplication::processEvents();
            // The comparison needs the text area to be as wide as the label. A frame or margin
            // would make the font's cut and the label's use different widths.
            ASSERT_EQ(label->contentsRect().width(), width);
            // QFontMetrics gives the reference. It drops the end of the string, closing isolate
            // included, so the mark is put back before comparing with a label that keeps its
            // isolates paired.
            QString cut = metrics.elidedText(shown, Qt::ElideRight, width);
            if (cut != shown && shown.startsWith(QChar(0x2068)) && !cut.endsWith(QChar(0x2069)))
                cut += QChar(0x2069);
            EXPECT_EQ(label->text(), cut);
            EXPECT_EQ(label->toolTip(), cut == shown ? QString() : name);
        }
    }
}

// A wrapping label keeps its heights per width; every change that moves its lines gives the
// height a plain label of the same settings gives.
TEST(Kit, AWrappingLabelsHeightForAWidthFollowsEveryChange)
{
    const QString words = QStringLiteral("Investment numbers are not available in this window for the organisation");
    kit::Label label(words, TextStyle::Body, ThemeColor::TextPrimary);
    label.wrapping();
    // A stock QLabel with the same text, format, font and wrapping serves as the reference, so no
    // height is written down that would depend on the machine's fonts.
    QLabel plain(words);
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label.font());
    plain.setWordWrap(true);
    ASSERT_TRUE(label.hasHeightForWidth());

    // Both labels get every change through the same function, so they cannot drift apart in their
    // settings.
    const auto sameSettings = [&](const std::function<void(QLabel &)> &change) {
        change(label);
        change(plain);
    };
    struct Case
    {
        const char *name;
        std::function<void(QLabel &)> change;
    };
    QFont larger = label.font();
    // pixelSize() is -1 for a font sized in points, and doubling that would not give a size.
    // Whichever unit the font uses is the one doubled.
    if (larger.pixelSize() > 0)
        larger.setPixelSize(larger.pixelSize() * 2);
    else
        larger.setPointSizeF(larger.pointSizeF() * 2);
    // The changes pile up on the same two labels: each case starts from the settings the one
    // before it left, so the order matters. "Wrapping again", for instance, means something only
    // after "no wrapping".
    const std::vector<Case> cases{
        {"longer text", [&](QLabel &l) { l.setText(words + u' ' + words); }},
        {"larger font", [&](QLabel &l) { l.setFont(larger); }},
        {"margin", [](QLabel &l) { l.setMargin(12); }},
        {"indent", [](QLabel &l) { l.setIndent(70); }},
        {"contents margins", [](QLabel &l) { l.setContentsMargins(20, 5, 40, 7); }},
        {"no wrapping", [](QLabel &l) { l.setWordWrap(false); }},
        {"wrapping again", [](QLabel &l) { l.setWordWrap(true); }},
        {"short text", [](QLabel &l) { l.setText(QStringLiteral("acme")); }},
        {"minimum height", [](QLabel &l) { l.setMinimumHeight(900); }},
    };
    // 150 and 60 come round a second time after other widths, so an answer kept for one width and
    // given for another would show.
    const int widths[] = {60, 150, 400, 150, 60};
    for (const int width : widths)
        ASSERT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << width;
    for (const Case &c : cases) {
        // Asking before the change also makes sure there is a kept height for this width that
        // could go stale.
        const int before = label.heightForWidth(150);
        sameSettings(c.change);
        for (const int width : widths)
            EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << c.name << " at " << width;
        // The changes are chosen to move the lines at this width: a kept height would show.
        if (std::string_view(c.name) != "wrapping again") {
            EXPECT_NE(label.heightForWidth(150), before) << c.name;
        }
    }
}

// A label of lines that do not wrap measures itself with one layout of its text: it asks for what a
// plain label of the same settings asks for, and follows every change of them.
TEST(Kit, ALabelOfLinesAsksForWhatAPlainLabelAsksFor)
{
    kit::Label label(QStringLiteral("Awaiting first review"), TextStyle::Callout, ThemeColor::TextSecondary);
    QLabel plain(label.text());
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label.font());
    // Compares both size hints with the plain label's after each change, so the expected sizes
    // come from QLabel itself on any machine and font.
    const auto expectSame = [&](const char *what) {
        // QLabel keeps its answer through a change of its least size; a setter has it work it out
        // again.
        plain.setIndent(plain.indent());
        EXPECT_EQ(label.sizeHint(), plain.sizeHint()) << what;
        EXPECT_EQ(label.minimumSizeHint(), plain.minimumSizeHint()) << what;
    };
    expectSame("as made");

    struct Case
    {
        const char *name;
        std::function<void(QLabel &)> change;
        //! The change moves the size: a kept one would show.
        bool moves = true;
    };
    QFont larger = label.font();
    larger.setPixelSize(label.font().pixelSize() * 2);
    // As the changes pile up on the same two labels, a later case can undo what an earlier one
    // set. Keep the order when adding one.
    const std::vector<Case> cases{
        {"longer text", [](QLabel &l) { l.setText(QStringLiteral("Showing 1,000 of 8,214 open issues")); }},
        {"two lines and a tab", [](QLabel &l) { l.setText(QStringLiteral("Stale PRs\tNo activity\nfor 7d")); }},
        {"right-to-left text", [](QLabel &l) { l.setText(QStringLiteral("שלום עולם")); }},
        {"larger font", [&](QLabel &l) { l.setFont(larger); }},
        {"margin", [](QLabel &l) { l.setMargin(7); }},
        {"indent", [](QLabel &l) { l.setIndent(30); }},
        {"indent at the top", [](QLabel &l) { l.setAlignment(Qt::AlignTop | Qt::AlignHCenter); }},
        {"frame with no indent", [](QLabel &l) {
             // A negative indent has QLabel work one out from the font, but only if there is a
             // frame. The two settings are therefore made together.
             l.setIndent(-1);
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
         }},
        {"right aligned", [](QLabel &l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }, false},
        {"contents margins", [](QLabel &l) { l.setContentsMargins(20, 5, 40, 7); }},
        {"empty text", [](QLabel &l) { l.setText(QString()); }},
        {"wrapping, left to QLabel", [](QLabel &l) {
             l.setText(QStringLiteral("Investment numbers are not available in this version yet."));
             // Height now depends on width, so a single layout of the text no longer gives the
             // size.
             l.setWordWrap(true);
         }, false},
        {"selectable, left to QLabel", [](QLabel &l) {
             // Undoes the previous case's wrapping first, so that the selectable text is the only
             // thing that sets this case apart.
             l.setWordWrap(false);
             l.setTextInteractionFlags(Qt::TextSelectableByMouse);
         }, false},
        {"plain again", [](QLabel &l) { l.setTextInteractionFlags(Qt::NoTextInteraction); }, false},
        {"minimum width below the text's", [](QLabel &l) { l.setMinimumWidth(10); }, false},
        {"minimum width above it", [](QLabel &l) { l.setMinimumWidth(900); }},
        {"minimum height", [](QLabel &l) { l.setMinimumHeight(300); }},
    };
    for (const Case &c : cases) {
        // Taken anew for each case, because it must be the size left by the case before and not
        // the original one.
        const QSize before = label.sizeHint();
        c.change(label);
        c.change(plain);
        expectSame(c.name);
        if (c.moves) {
            EXPECT_NE(label.sizeHint(), before) << c.name;
        }
    }
}

namespace {

//! Turns the wheel by one notch down over the middle of `widget`; returns whether the widget took
//! it (an event left unaccepted goes on to the widgets around it, which scroll).
bool turnWheel(QWidget *widget)
{
    const QPointF at = QPointF(widget->rect().center());
    // Angle deltas are in eighths of a degree: 120 is the 15 degrees of one usual wheel notch, and
    // the minus sign turns it down, towards the user.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    // An event starts out accepted, so false means that the widget or a filter in front of it
    // chose to ignore it.
    return wheel.isAccepted();
}

//! A page taller than its scroll area with a box that holds a value in its middle.
struct WheelPage
{
    QScrollArea area;
    // Borrowed: the box belongs to the page inside the area and lives as long as that.
    QWidget *box = nullptr;
    // Gives the box's value as text, so a combo, a spin box and a date field can go through the
    // same checks.
    std::function<QString()> value;
};

void fill(WheelPage &page, QWidget *box, std::function<QString()> value)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // The field the focus is in while the wheel passes over the box.
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("focused"));
    column->addWidget(field);
    // The space above and below makes the page more than 1200 pixels high in an area of 300, so
    // there is room to scroll both ways from the box.
    column->addSpacing(600);
    column->addWidget(box);
    column->addSpacing(600);
    // The area takes ownership of the body. QScrollArea needs the body's layout to be there before
    // this call, or the body would not be visible.
    page.area.setWidget(body);
    page.area.resize(300, 300);
    page.area.show();
    // The 300-pixel view now covers 500 to 800 of the page. The box sits just past 600, below the
    // field and the first space, and so is on screen.
    page.area.verticalScrollBar()->setValue(500);
    page.box = box;
    page.value = std::move(value);
}

} // namespace

TEST(KitWheel, AComboOrSpinBoxTakesTheWheelOnlyWithTheFocusAndTheWheelNeverGivesIt)
{
    // Installed on the application before any box exists, so boxes made afterwards have to be
    // covered as well.
    kit::guardWheel(*qApp);
    kit::guardWheel(*qApp); // once is enough: a second call adds nothing
    // Each entry fills a page that the loop owns, because a WheelPage holds a widget and cannot be
    // copied or returned from a list.
    const auto boxes = std::vector<std::function<void(WheelPage &)>>{
        [](WheelPage &page) {
            auto *combo = new QComboBox;
            combo->addItems({QStringLiteral("From their commits"), QStringLiteral("Africa/Abidjan"),
                             QStringLiteral("Europe/Oslo")});
            fill(page, combo, [combo] { return combo->currentText(); });
        },
        [](WheelPage &page) {
            auto *spin = new QSpinBox;
            spin->setRange(1, 100);
            // Starts mid-range, so a notch in either direction can change the value. At a limit,
            // an unchanged value would prove nothing.
            spin->setValue(50);
            fill(page, spin, [spin] { return QString::number(spin->value()); });
        },
        [](WheelPage &page) {
            auto *date = new QDateEdit(QDate(2026, 3, 10));
            fill(page, date, [date] { return date->date().toString(Qt::ISODate); });
        },
    };
    for (const auto &make : boxes) {
        WheelPage page;
        make(page);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
        // Puts the focus elsewhere on the page. Without this, the box itself might get it when the
        // window opens.
        page.area.findChild<QLineEdit *>(QStringLiteral("focused"))->setFocus();
        const char *kind = page.box->metaObject()->className();
        // Qt gives these boxes WheelFocus by default, which lets a turn of the wheel move the
        // focus to them. StrongFocus keeps Tab and click but leaves out the wheel.
        EXPECT_EQ(page.box->focusPolicy(), Qt::StrongFocus) << kind;
        const QString before = page.value();
        EXPECT_FALSE(turnWheel(page.box)) << kind << ": left for the page around it";
        EXPECT_EQ(page.value(), before) << kind << ": passing over it";
        EXPECT_FALSE(page.box->hasFocus()) << kind;

        // The same notch on the same box, with only the focus changed, so the focus alone explains
        // the different outcome.
        page.box->setFocus();
        ASSERT_TRUE(page.box->hasFocus()) << kind;
        EXPECT_TRUE(turnWheel(page.box)) << kind;
        EXPECT_NE(page.value(), before) << kind << ": focused, it takes the wheel";
    }
}

TEST(KitDestructive, ReturnInADestructiveQuestionCancels)
{
    for (const bool withCancel : {true, false}) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Discard these changes?"), QStringLiteral("All of them."),
                        withCancel ? QMessageBox::Cancel : QMessageBox::NoButton);
        // Adds a Cancel only if the box has none: in both passes the result is two buttons, the
        // destructive one and a single Cancel.
        QPushButton *discard = kit::addDestructiveButton(&box, QStringLiteral("Discard Changes"));
        EXPECT_EQ(box.buttons().size(), 2) << "one Cancel, never two";
        // The default button answers Return and the escape button answers Esc. They are set
        // separately, so both are checked.
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Cancel));
        EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::Cancel));
        // Queued before exec because exec blocks until the box closes. The timer fires once the
        // box's own event loop runs, and the key press is what ends it.
        QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Return); });
        box.exec();
        EXPECT_NE(box.clickedButton(), discard);
        EXPECT_EQ(box.clickedButton(), box.button(QMessageBox::Cancel));
    }
}

// A destructive question's Cancel is the word alone, even under a style that gives standard
// buttons icons: it reads like the Cancel of every sheet beside the red button.
TEST(KitDestructive, TheQuestionsCancelCarriesNoIcon)
{
    // Forces the one hint that gives dialog buttons icons and passes everything else on, so the
    // result does not depend on the desktop's style.
    class IconButtons final : public QProxyStyle
    {
    public:
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *data) const override
        {
            return hint == SH_DialogButtonBox_ButtonsHaveIcons ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    // Declared before the box so that it is destroyed after it: setStyle does not take ownership,
    // and the buttons use the style until they are gone.
    IconButtons style;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Clear all caches?"), QStringLiteral("Everything."));
    auto *buttons = box.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    // Has to come before the destructive button is added, so that the Cancel which arrives with it
    // is made under this style.
    buttons->setStyle(&style);
    // The style does give a standard button its icon…
    EXPECT_FALSE(buttons->addButton(QDialogButtonBox::Help)->icon().isNull());
    kit::addDestructiveButton(&box, QStringLiteral("Clear All Caches"));
    QAbstractButton *cancel = box.button(QMessageBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    // …but not the question's Cancel.
    EXPECT_TRUE(cancel->icon().isNull());
    // The text is compared exactly, so a mnemonic ampersand would count as a difference too.
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
}

// A menu's destructive item reads red; the items beside it keep the menu's own text colour.
TEST(KitDestructive, AMenusDestructiveItemIsDrawnRed)
{
    QMenu menu;
    int removed = 0;
    QAction *edit = menu.addAction(QStringLiteral("Edit XXXXXXXX"));
    QAction *remove = kit::addDestructiveAction(&menu, QStringLiteral("Remove XXXXXX"), &menu, [&removed] { ++removed; });
    EXPECT_FALSE(kit::isDestructive(edit));
    EXPECT_TRUE(kit::isDestructive(remove));
    // popup returns at once, where exec would block, so the menu can be grabbed while it is open.
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QImage shot = menu.grab().toImage();
    const QColor red = theme::color(ThemeColor::Red);
    const auto redPixels = [&](const QRect &row) {
        int count = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                // The grab is in device pixels but the item's rectangle is in logical ones. For a
                // menu 200 wide grabbed at 400, x = 50 is read at 100.
                const QColor c = shot.pixelColor(x * shot.width() / menu.width(), y * shot.height() / menu.height());
                // Smoothed glyph edges blend with the background, so only pixels within 40 of the
                // theme's red on each channel are counted.
                count += std::abs(c.red() - red.red()) < 40 && std::abs(c.green() - red.green()) < 40
                    && std::abs(c.blue() - red.blue()) < 40;
            }
        return count;
    };
    EXPECT_GT(redPixels(menu.actionGeometry(remove)), 10) << "its text is red";
    // The neighbouring item is the control: it rules out a highlight or background that happens to
    // look red to the count.
    EXPECT_EQ(redPixels(menu.actionGeometry(edit)), 0);
    // Being drawn in red must not cost the item its action: the callback given when it was added
    // runs once.
    remove->trigger();
    EXPECT_EQ(removed, 1);
}

TEST(KitSearch, AClickAnywhereOnTheCapsuleFocusesItsFieldAndTheKeysThatFollowGoThere)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // What had the keys before, as the sidebar's list has them with its type-ahead.
    auto *before = new QLineEdit(&window);
    column->addWidget(before);
    auto *capsule = new QWidget(&window);
    auto *field = new QLineEdit;
    auto *clear = new QToolButton;
    // The field and the clear button are handed over without a parent. The row places them in the
    // capsule together with the magnifier label it makes, which is looked up below.
    kit::searchRow(capsule, field, clear, QStringLiteral("Search"), QMargins(8, 3, 8, 3), 4);
    column->addWidget(capsule);
    window.resize(300, 120);
    window.show();
    window.activateWindow();
    // Only a widget in the active window can have the focus, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *magnifier = capsule->findChild<QLabel *>();
    ASSERT_NE(magnifier, nullptr);
    const int middle = capsule->height() / 2;
    const struct
    {
        const char *where;
        QPoint at;
    } clicks[] = {
        {"its left margin", QPoint(2, middle)},
        {"the magnifier", magnifier->geometry().center()},
        {"the field", field->geometry().center()},
        {"its right end", QPoint(capsule->width() - 2, middle)},
    };
    for (const auto &click : clicks) {
        field->clear();
        // Moves the focus away again before each click. Otherwise, every click after the first
        // would find the field already focused and pass without doing anything.
        before->setFocus();
        ASSERT_TRUE(before->hasFocus()) << click.where;
        // Sent to the capsule itself even where a child lies at that point, so it is the capsule
        // that must pass the focus on.
        QTest::mouseClick(capsule, Qt::LeftButton, Qt::NoModifier, click.at);
        EXPECT_TRUE(field->hasFocus()) << click.where;
        // The keys go to whatever has the focus, not straight to the field, so a misplaced focus
        // shows up as text in the other one.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cache"));
        EXPECT_EQ(field->text(), QStringLiteral("cache")) << click.where;
        EXPECT_TRUE(before->text().isEmpty()) << click.where;
    }
    EXPECT_FALSE(clear->hasFocus());
}

// A failure's sentence set after the page is made takes the column's width and as many lines as
// it needs there, not the one line of a label that was empty when it was placed.
TEST(Kit, ACentredColumnsWrappingLabelMadeEmptyShowsEveryLineOfItsLaterText)
{
    // Empty when it is placed, so any height worked out at that time is too small for the sentence
    // that comes later. The pointer stays usable because the page, which owns the label, outlives
    // every use of it.
    auto *sentence = kit::label(QString(), TextStyle::Body)->wrapping();
    std::unique_ptr<QWidget> page(kit::centredColumn(nullptr, {kit::label(QStringLiteral("Couldn't load the items"), TextStyle::Headline),
                                                                sentence, new QPushButton(QStringLiteral("Try Again"))}));
    // Narrow enough for the later sentence to need several lines, and high enough to leave room
    // for them.
    page->resize(160, 400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    sentence->setText(QStringLiteral("GitHub timed out. Try again in a moment."));
    // The new text only posts a request for a new layout; the label has its old size until that
    // has been handled.
    QCoreApplication::processEvents();
    const int inside = page->contentsRect().width() - page->layout()->contentsMargins().left() - page->layout()->contentsMargins().right();
    EXPECT_EQ(sentence->width(), inside) << "the column's width";
    // Makes sure the sentence really wraps at this width. If it fitted on one line, the height
    // check after it would prove nothing.
    EXPECT_GT(sentence->heightForWidth(sentence->width()), sentence->fontMetrics().lineSpacing()) << "more than one line there";
    EXPECT_GE(sentence->height(), sentence->heightForWidth(sentence->width())) << "every line shows";
}

// A prominent button that cannot be pressed must not look like one that can: its faint fill
// keeps its translucency instead of turning solid black.
TEST(Kit, ADisabledProminentButtonIsDrawnFaintNotSolid)
{
    QWidget window;
    // Gives the button a known white backdrop, since the colour of a translucent fill depends on
    // what lies behind it.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    auto *layout = new QHBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Add"), &window);
    kit::prominent(button);
    layout->addWidget(button);
    window.resize(200, 60);
    window.show();
    QApplication::processEvents();

    const auto fillAt = [&] {
        // Just inside the rounded corner's reach, left of the text.
        const QPoint at = button->geometry().topLeft() + QPoint(6, button->height() / 2);
        // Grabs the window and not just the button, so that the pixel is the fill already blended
        // with the white.
        return window.grab().toImage().pixelColor(at);
    };
    const QColor enabled = fillAt();
    // Shows that the sampled point lies on the fill, not on the text or outside the corner, so the
    // same point can be trusted once the button is disabled.
    EXPECT_EQ(enabled.rgb(), theme::color(ThemeColor::Accent).rgb());
    button->setEnabled(false);
    QApplication::processEvents();
    const QColor disabled = fillAt();
    EXPECT_NE(disabled.rgb(), enabled.rgb());
    // Lightness runs from 0 to 255. Solid black gives 0, while black at one third opacity over
    // white gives about 170, so 120 tells a faint fill from a solid one.
    EXPECT_GT(disabled.lightness(), 120) << disabled.name().toStdString();
}

TEST(KitDigits, TenAdvancesAreOneWidthWhenTheyDifferByNoMoreThanRounding)
{
    struct Case {
        const char *name;
        // Indexed by the digit itself: entry 1 is the advance of the digit 1.
        std::array<qreal, 10> advances;
        bool one;
    };
    const std::array<qreal, 10> even{7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5};
    std::array<qreal, 10> narrowOne = even;
    narrowOne[1] = 5.25;
    std::array<qreal, 10> wideNine = even;
    // A difference of 0.25 must be refused and the 0.01 below accepted, which puts the limit for
    // rounding between the two.
    wideNine[9] = 7.75;
    std::array<qreal, 10> rounding = even;
    rounding[4] = 7.51;
    // The last case is all zeros. These are equal to one another, yet must not count as one width,
    // so comparing the advances is not enough.
    const QList<Case> cases{
        {"all one advance", even, true},
        {"a narrow one, as proportional figures draw it", narrowOne, false},
        {"the last digit a quarter pixel wider", wideNine, false},
        {"a hundredth of a pixel of rounding", rounding, true},
        {"no digits drawn", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::digitsOfOneWidth(c.advances), c.one);
    }
}

TEST(KitDigits, TheBodyFontKeepsItsFaceForFiguresWhenItsDigitsAreAlreadyOfOneWidth)
{
    const QFont body = theme::font(TextStyle::Body);
    // States what the rest relies on: if the body font had digits of several widths, it would
    // rightly be replaced and the checks below would not apply.
    ASSERT_TRUE(digitsOfOneWidth(body)) << "this machine's body font draws tabular digits";
    // If the body font were the monospaced family already, keeping the face and falling back could
    // not be told apart.
    ASSERT_NE(body.family(), theme::monospacedFamily());
    const QFont figures = kit::withMonospacedDigits(body);
    EXPECT_EQ(figures.family(), body.family()) << "not a typewriter face";
    // Compares the whole font, so size, weight and the other settings must come through unchanged
    // as well.
    EXPECT_EQ(figures, body);
    QLabel label(QStringLiteral("2 fixed in the window"));
    label.setFont(body);
    kit::useMonospacedDigits(&label);
    EXPECT_EQ(label.font().family(), body.family());
}

// Every face on the machine: kept when its digits are already of one width, else the monospaced
// family at the same size and weight; either way the figures come out of one width.
TEST(KitDigits, AFaceWithDigitsOfSeveralWidthsFallsBackToTheMonospacedFamily)
{
    int proportional = 0;
    for (const QString &family : QFontDatabase::families()) {
        SCOPED_TRACE(family.toStdString());
        QFont font(family);
        // An explicit size and weight, so that the fallback branch can check that both are carried
        // over to the other family.
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        const bool oneWidth = digitsOfOneWidth(font);
        const QFont figures = kit::withMonospacedDigits(font);
        if (oneWidth) {
            EXPECT_EQ(figures.families(), font.families());
        } else {
            ++proportional;
            EXPECT_EQ(figures.families(), QStringList{theme::monospacedFamily()});
            EXPECT_EQ(figures.pixelSize(), 13);
            EXPECT_EQ(figures.weight(), QFont::DemiBold);
            // The fallback must itself have digits of one width, or changing the face would have
            // gained nothing.
            EXPECT_TRUE(digitsOfOneWidth(figures));
        }
        EXPECT_EQ(kit::withMonospacedDigits(font), figures) << "asked again, the kept answer";
    }
    // Without one such face the fallback branch would never run, and the test would pass without
    // having checked it.
    EXPECT_GT(proportional, 0) << "the machine has a face with proportional digits to fall back from";
}
