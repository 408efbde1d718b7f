#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

#include <array>
#include <optional>

//! Light or dark: which set of colours the program draws with.
enum class Appearance { Light, Dark };

//! The colours views draw with, by role. Every role has a light and a dark value.
enum class ThemeColor {
    Accent,
    TextPrimary,
    TextSecondary,
    TextTertiary,
    TextQuaternary,
    TextOnAccent, //!< text and symbols on an accent or selection fill
    Link,
    WindowBackground,
    ControlBackground, //!< lists, tables and other content areas
    TextBackground, //!< editable text
    SidebarBackground,
    Separator,
    SelectionBackground,
    SelectionBackgroundInactive, //!< selection in a view without focus
    BadgeBackground,
    BadgeText,
    Red,
    Orange,
    Yellow,
    Green,
    Blue,
    Purple,
    Pink,
    Gray,
    Working,  //!< something at work: a session that is working, an issue in progress
    Approved, //!< an approval given; the same green in both appearances
};

//! The text styles views set their text in.
enum class TextStyle {
    LargeTitle,
    Title,
    Title2,
    Title3,
    Headline,
    Body,
    Callout,
    Subheadline,
    Footnote,
    Caption,
    Caption2,
    Monospaced,
};

namespace theme {

inline constexpr std::array kAllColors{
    ThemeColor::Accent, ThemeColor::TextPrimary, ThemeColor::TextSecondary, ThemeColor::TextTertiary,
    ThemeColor::TextQuaternary, ThemeColor::TextOnAccent, ThemeColor::Link, ThemeColor::WindowBackground,
    ThemeColor::ControlBackground, ThemeColor::TextBackground, ThemeColor::SidebarBackground,
    ThemeColor::Separator, ThemeColor::SelectionBackground, ThemeColor::SelectionBackgroundInactive,
    ThemeColor::BadgeBackground, ThemeColor::BadgeText, ThemeColor::Red, ThemeColor::Orange,
    ThemeColor::Yellow, ThemeColor::Green, ThemeColor::Blue, ThemeColor::Purple, ThemeColor::Pink,
    ThemeColor::Gray, ThemeColor::Working, ThemeColor::Approved};

inline constexpr std::array kAllTextStyles{
    TextStyle::LargeTitle, TextStyle::Title, TextStyle::Title2, TextStyle::Title3, TextStyle::Headline,
    TextStyle::Body, TextStyle::Callout, TextStyle::Subheadline, TextStyle::Footnote, TextStyle::Caption,
    TextStyle::Caption2, TextStyle::Monospaced};

//! The appearance in force: the override when one is set, otherwise what the application's palette
//! looks like.
Appearance appearance();

//! Forces an appearance (a preference, a demo), or with nullopt follows the palette again.
void setAppearanceOverride(std::optional<Appearance> appearance);

//! Dark when the palette's window colour is dark.
Appearance appearanceOf(const QPalette &palette);

//! The colour of `role` in `appearance`. Translucent roles (secondary text, separators) carry
//! their alpha and are meant to be drawn over the background.
QColor color(ThemeColor role, Appearance appearance);

//! The colour of `role` in the appearance in force.
QColor color(ThemeColor role);

//! The size of the style's text, in the same points (device-independent pixels) as layout sizes.
int textSize(TextStyle style);

//! The weight the style's text is set in.
QFont::Weight textWeight(TextStyle style);

//! The font of a text style: the application's family (a monospaced family for Monospaced, see
//! monospacedFamily()), its size and weight.
QFont font(TextStyle style);

//! The font of a text style at another weight.
QFont font(TextStyle style, QFont::Weight weight);

//! The monospaced variant of a text style: the Monospaced family at that style's size and weight.
QFont monospacedFont(TextStyle style);

//! Whether every digit and Latin letter of `font` advances by the same width: what columns of
//! figures and code need. Judged by the glyphs themselves, not by the font's fixed-pitch flag,
//! which some monospaced fonts do not carry (Qt 6.4 reports Noto Sans Mono as proportional).
bool isMonospaced(const QFont &font);

//! The first of `candidates` that isMonospaced(); none when no candidate is.
std::optional<QFont> firstMonospaced(const QList<QFont> &candidates);

//! The family Monospaced text is set in: the system's fixed font when it is monospaced, else the
//! first of the usual monospaced families that is installed, else the system's fixed font all
//! the same. Worked out once.
QString monospacedFamily();

//! Starts reading the system's fonts (and working out monospacedFamily()) on a worker, so that the
//! first window does not wait for it; after the application object exists.
void preloadFonts();

//! A widget palette made of the theme's colours, for the application as a whole.
QPalette palette(Appearance appearance);

//! Distances between and around things, in points.
namespace spacing {
inline constexpr int hairline = 1;
inline constexpr int tiny = 2;
inline constexpr int small = 4;
inline constexpr int compact = 6;
inline constexpr int standard = 8; //!< between neighbouring controls
inline constexpr int medium = 12;
inline constexpr int large = 16; //!< around a window's or a pane's content
inline constexpr int xlarge = 20;
inline constexpr int section = 24; //!< between groups
} // namespace spacing

//! Corner radii, in points.
namespace radius {
inline constexpr int small = 4;
inline constexpr int medium = 6;
inline constexpr int large = 10;
} // namespace radius

} // namespace theme
