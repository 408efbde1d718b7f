/*
 * Checks theme colours, palettes and fonts, mostly by relations between values (darker, fainter,
 * no smaller) and by fixed numbers where one exact value matters. Calls that name an Appearance
 * are compared with each other, while calls without one follow the application palette or an
 * override, both shared by the whole process. The test that touches that shared state puts it back
 * before it ends. The font tests share a helper that measures glyph advances, so the theme's own
 * verdict on a font is held against a separate measurement.
 */
#include "platform/FontScale.h"
#include "platform/Theme.h"

#include "EvenFont.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSet>

namespace {

// Gives failure messages a number to print for the role that failed.
int index(ThemeColor c)
{
    return int(c);
}

TEST(Theme, AdaptiveColoursDifferBetweenLightAndDark)
{
    for (ThemeColor role : theme::kAllColors) {
        const QColor light = theme::color(role, Appearance::Light);
        const QColor dark = theme::color(role, Appearance::Dark);
        // Two invalid colours compare equal, so without this check the roles that expect equality
        // below would pass on colours that were never set.
        EXPECT_TRUE(light.isValid() && dark.isValid()) << index(role);
        if (role == ThemeColor::TextOnAccent)
            EXPECT_EQ(light, dark); // white on a coloured fill in both
        else if (role == ThemeColor::Approved)
            EXPECT_EQ(light, dark); // the approval green reads the same on both
        else
            EXPECT_NE(light, dark) << index(role);
    }
}

TEST(Theme, TheWorkingBlueAndTheApprovalGreen)
{
    // The test above only asks whether the two appearances differ. These exact channels pin the
    // shades, so changing either colour in the theme means changing it here too.
    EXPECT_EQ(theme::color(ThemeColor::Working, Appearance::Light), QColor(42, 120, 214));
    EXPECT_EQ(theme::color(ThemeColor::Working, Appearance::Dark), QColor(57, 135, 229));
    EXPECT_EQ(theme::color(ThemeColor::Approved, Appearance::Light), QColor(12, 163, 12));
    EXPECT_EQ(theme::color(ThemeColor::Approved, Appearance::Dark), QColor(12, 163, 12));
}

TEST(Theme, TextIsDarkOnLightAndLightOnDark)
{
    for (ThemeColor text : {ThemeColor::TextPrimary, ThemeColor::TextSecondary, ThemeColor::BadgeText}) {
        // lightness() ignores alpha, so this compares the text's own colour with the window's, not
        // the blend seen on screen.
        EXPECT_LT(theme::color(text, Appearance::Light).lightness(),
                  theme::color(ThemeColor::WindowBackground, Appearance::Light).lightness());
        EXPECT_GT(theme::color(text, Appearance::Dark).lightness(),
                  theme::color(ThemeColor::WindowBackground, Appearance::Dark).lightness());
    }
}

TEST(Theme, TextLevelsFadeInOrder)
{
    for (Appearance a : {Appearance::Light, Appearance::Dark}) {
        // The levels are compared by opacity. The comparisons are strict, so two levels with the
        // same alpha fail, and the last one keeps the faintest level from vanishing.
        const float primary = theme::color(ThemeColor::TextPrimary, a).alphaF();
        const float secondary = theme::color(ThemeColor::TextSecondary, a).alphaF();
        const float tertiary = theme::color(ThemeColor::TextTertiary, a).alphaF();
        const float quaternary = theme::color(ThemeColor::TextQuaternary, a).alphaF();
        EXPECT_GT(primary, secondary);
        EXPECT_GT(secondary, tertiary);
        EXPECT_GT(tertiary, quaternary);
        EXPECT_GT(quaternary, 0.f);
    }
}

TEST(Theme, AppearanceIsReadFromThePaletteUnlessOverridden)
{
    // Here the palette is passed in, so the round trip holds without touching the application's
    // state.
    EXPECT_EQ(theme::appearanceOf(theme::palette(Appearance::Light)), Appearance::Light);
    EXPECT_EQ(theme::appearanceOf(theme::palette(Appearance::Dark)), Appearance::Dark);

    // The application palette outlives this test, so it is saved here and restored on the last
    // line. The checks in between are EXPECT, not ASSERT, so a failed one still reaches the
    // restore.
    const QPalette original = QGuiApplication::palette();
    QGuiApplication::setPalette(theme::palette(Appearance::Dark));
    EXPECT_EQ(theme::appearance(), Appearance::Dark);
    EXPECT_EQ(theme::color(ThemeColor::Accent), theme::color(ThemeColor::Accent, Appearance::Dark));

    // The application palette is still dark here, so a light answer can only come from the
    // override.
    theme::setAppearanceOverride(Appearance::Light);
    EXPECT_EQ(theme::appearance(), Appearance::Light);
    EXPECT_EQ(theme::color(ThemeColor::Accent), theme::color(ThemeColor::Accent, Appearance::Light));

    // Clearing the override must bring back dark, because the palette underneath has not changed
    // since it was set.
    theme::setAppearanceOverride(std::nullopt);
    EXPECT_EQ(theme::appearance(), Appearance::Dark);
    // Each change of the palette is followed, however often the appearance was read before it.
    QGuiApplication::setPalette(theme::palette(Appearance::Light));
    EXPECT_EQ(theme::appearance(), Appearance::Light);
    EXPECT_EQ(theme::color(ThemeColor::TextPrimary), theme::color(ThemeColor::TextPrimary, Appearance::Light));
    QGuiApplication::setPalette(theme::palette(Appearance::Dark));
    EXPECT_EQ(theme::appearance(), Appearance::Dark);
    EXPECT_EQ(theme::color(ThemeColor::TextPrimary), theme::color(ThemeColor::TextPrimary, Appearance::Dark));
    QGuiApplication::setPalette(original);
}

TEST(Theme, PaletteCarriesTheThemeColours)
{
    for (Appearance a : {Appearance::Light, Appearance::Dark}) {
        const QPalette p = theme::palette(a);
        EXPECT_EQ(p.color(QPalette::Window), theme::color(ThemeColor::WindowBackground, a));
        EXPECT_EQ(p.color(QPalette::Base), theme::color(ThemeColor::ControlBackground, a));
        // The group is named here; the one-argument form reads the palette's current group, which
        // is Active unless changed.
        EXPECT_EQ(p.color(QPalette::Active, QPalette::Highlight), theme::color(ThemeColor::SelectionBackground, a));
        EXPECT_EQ(p.color(QPalette::Link), theme::color(ThemeColor::Link, a));
        EXPECT_EQ(p.color(QPalette::Text).alpha(), 255); // flattened for styles that blend it themselves
        EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
    }
}

// Whether every digit and Latin letter of `font` takes one advance, counted here apart from the
// theme's own check.
bool lettersShareOneAdvance(const QFont &font)
{
    // Collects the advances of 62 characters in a set, so equal widths collapse into one entry.
    // The comparison is exact: 7.8 for all gives size 1, while a single 7.9 among them gives size
    // 2.
    const QFontMetricsF metrics(font);
    QSet<qreal> advances;
    for (const QChar c : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
        advances.insert(metrics.horizontalAdvance(c));
    return advances.size() == 1;
}

TEST(Theme, EveryTextStyleHasAFont)
{
    for (TextStyle style : theme::kAllTextStyles) {
        const QFont font = theme::font(style);
        // A QFont sized in points reports a pixel size of -1, so a positive size that matches also
        // proves that the font is set in pixels.
        EXPECT_GT(theme::textSize(style), 0) << int(style);
        EXPECT_EQ(font.pixelSize(), theme::textSize(style)) << int(style);
        EXPECT_EQ(font.weight(), theme::textWeight(style)) << int(style);
        // QFontInfo describes the font that was actually matched, not the one requested.
        EXPECT_FALSE(QFontInfo(font).family().isEmpty()) << int(style);
    }
    EXPECT_EQ(theme::textSize(TextStyle::Body), 13);
    EXPECT_EQ(theme::textWeight(TextStyle::Headline), QFont::Bold);
    // A weight passed explicitly replaces the one that belongs to the style.
    EXPECT_EQ(theme::font(TextStyle::Caption, QFont::DemiBold).weight(), QFont::DemiBold);
    // What a monospaced font is for: figures and letters line up. (Its fixed-pitch flag is not
    // asked: some monospaced fonts, such as Noto Sans Mono, do not carry it.)
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold})
        EXPECT_TRUE(lettersShareOneAdvance(theme::font(TextStyle::Monospaced, weight))) << weight;
    // The counter-example: it shows that the helper can also answer no.
    EXPECT_FALSE(lettersShareOneAdvance(theme::font(TextStyle::Body)));
}

TEST(Theme, MonospacedIsJudgedByTheAdvancesNotTheFontsFlag)
{
    // A font that does not call itself fixed-pitch, though its digits and letters share a width.
    const int id = QFontDatabase::addApplicationFontFromData(evenfont::make());
    // Loading returns -1 on failure, and everything below needs the family, so the test stops here
    // rather than measure some other font.
    ASSERT_NE(id, -1) << "the font made in memory loads";
    ASSERT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{evenfont::family});
    QFont even(evenfont::family);
    even.setPixelSize(theme::textSize(TextStyle::Monospaced));
    // Qt quietly substitutes another font when a family is not found, so the resolved family is
    // checked before its widths are trusted.
    ASSERT_EQ(QFontInfo(even).family(), evenfont::family);
    EXPECT_FALSE(QFontInfo(even).fixedPitch()) << "the flag says proportional";
    EXPECT_TRUE(lettersShareOneAdvance(even));
    EXPECT_TRUE(theme::isMonospaced(even));

    const QFont body = theme::font(TextStyle::Body);
    EXPECT_FALSE(theme::isMonospaced(body));
    // The body font comes first in the list and must be passed over. With no match, or with an
    // empty list, the result is nullopt rather than a fallback font.
    EXPECT_EQ(theme::firstMonospaced({body, even}), even) << "the first that lines up";
    EXPECT_EQ(theme::firstMonospaced({body}), std::nullopt);
    EXPECT_EQ(theme::firstMonospaced({}), std::nullopt);
    // Application fonts are registered for the whole process, so this one is taken out again
    // before other tests match fonts.
    QFontDatabase::removeApplicationFont(id);
}

TEST(Theme, AFontScalesInTheUnitItIsSetIn)
{
    struct Case {
        bool pixels;
        double size;
        double factor;
        double expected;
    };
    // In pixels the result is whole: 13 × 1.25 = 16.25 gives 16, 13 × 0.8 = 10.4 gives 10, and 2 ×
    // 0.1 = 0.2 is held at 1, since a pixel size must stay above zero. In points, 12 × 1.25 = 15
    // and 10 × 0.8 = 8.
    for (const Case &c : {Case{true, 13, 1.25, 16}, Case{true, 13, 0.8, 10}, Case{true, 2, 0.1, 1},
                          Case{false, 12, 1.25, 15}, Case{false, 10, 0.8, 8}}) {
        QFont font = theme::font(TextStyle::Body);
        // Setting one unit clears the other in QFont, so a scaled font that had switched units
        // would report -1 below and fail.
        if (c.pixels)
            font.setPixelSize(int(c.size));
        else
            font.setPointSizeF(c.size);
        const QFont big = theme::scaled(font, c.factor);
        if (c.pixels) {
            EXPECT_EQ(big.pixelSize(), int(c.expected)) << c.size << " px by " << c.factor;
        } else {
            EXPECT_DOUBLE_EQ(big.pointSizeF(), c.expected) << c.size << " pt by " << c.factor;
        }
    }
}

TEST(Theme, TextStylesShrinkFromTitleToCaption)
{
    const TextStyle ordered[] = {TextStyle::LargeTitle, TextStyle::Title, TextStyle::Title2, TextStyle::Title3,
                                 TextStyle::Body, TextStyle::Callout, TextStyle::Subheadline, TextStyle::Footnote,
                                 TextStyle::Caption2};
    // Starts at 1 because each style is compared with the one before it. Neighbours may share a
    // size.
    for (size_t i = 1; i < std::size(ordered); ++i)
        EXPECT_GE(theme::textSize(ordered[i - 1]), theme::textSize(ordered[i])) << i;
    // Equal sizes throughout would satisfy the loop, so this asks for a real drop between the two
    // ends.
    EXPECT_GT(theme::textSize(TextStyle::LargeTitle), theme::textSize(TextStyle::Caption));
}

} // namespace
