// The UI kit, offscreen: labels in a text style and colour, the link button and the divider, and
// that their colours follow the appearance.
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

//! Switches the application to `appearance` through its palette, as the desktop would, and back
//! at the end of the scope.
class ScopedAppearance final
{
public:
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
        QApplication::setPalette(palette);
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            QEvent changed(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(widget, &changed);
        }
    }

    QPalette m_saved;
};

QColor textColour(const QWidget &widget, QPalette::ColorRole role = QPalette::WindowText)
{
    return widget.palette().color(QPalette::Active, role);
}

//! Equal but for the rounding of a translucent colour stored premultiplied.
bool near(const QColor &a, const QColor &b)
{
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
        std::unique_ptr<kit::Label> label(kit::label(QStringLiteral("<b>acme</b>"), c.style, c.color));
        EXPECT_EQ(label->font().pixelSize(), theme::textSize(c.style));
        EXPECT_EQ(label->font().weight(), theme::textWeight(c.style));
        EXPECT_EQ(textColour(*label), theme::color(c.color));
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a login or title is never markup";
        EXPECT_FALSE(label->wordWrap());
    }

    std::unique_ptr<kit::Label> note(
        kit::label(QStringLiteral("A note"), TextStyle::Caption, ThemeColor::TextSecondary)->wrapping()->selectable());
    EXPECT_TRUE(note->wordWrap());
    EXPECT_EQ(note->textInteractionFlags(), Qt::TextSelectableByMouse);
    note->setColor(ThemeColor::Orange);
    EXPECT_EQ(textColour(*note), theme::color(ThemeColor::Orange));
}

TEST(Kit, ColoursFollowTheAppearance)
{
    // As at start-up: the theme's palette is the application's before any view is made.
    ScopedAppearance startUp(Appearance::Light);
    kit::Label label(QStringLiteral("Secondary"), TextStyle::Body, ThemeColor::TextSecondary);
    kit::LinkButton link(QStringLiteral("Refresh"));
    link.setTint(ThemeColor::Red);
    QWidget holder;
    QWidget *drawn = kit::divider(Qt::Horizontal, &holder);
    holder.resize(40, 10);
    drawn->resize(40, 1);
    for (Appearance appearance : { Appearance::Dark, Appearance::Light }) {
        ScopedAppearance scoped(appearance);
        ASSERT_EQ(theme::appearance(), appearance);
        EXPECT_EQ(textColour(label), theme::color(ThemeColor::TextSecondary, appearance));
        EXPECT_EQ(textColour(link, QPalette::ButtonText), theme::color(ThemeColor::Red, appearance));
        // The divider draws the separator colour of the appearance in force.
        QImage image(drawn->size(), QImage::Format_ARGB32_Premultiplied);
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
    QObject::connect(&link, &QPushButton::clicked, [&] { seen.append(link.pressModifiers()); });
    QTest::mouseClick(&link, Qt::LeftButton, Qt::AltModifier);
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(seen, (QList<Qt::KeyboardModifiers> { Qt::AltModifier, Qt::NoModifier }));
}

TEST(Kit, ADividerIsAHairlineAlongItsOrientation)
{
    std::unique_ptr<QWidget> across(kit::divider(Qt::Horizontal));
    std::unique_ptr<QWidget> down(kit::divider(Qt::Vertical));
    EXPECT_EQ(across->minimumHeight(), theme::spacing::hairline);
    EXPECT_EQ(across->maximumHeight(), theme::spacing::hairline);
    EXPECT_EQ(across->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(down->minimumWidth(), theme::spacing::hairline);
    EXPECT_EQ(down->maximumWidth(), theme::spacing::hairline);
    EXPECT_EQ(down->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}
