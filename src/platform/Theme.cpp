#include "platform/Theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QThreadPool>

#include <array>

namespace theme {

namespace {

struct Pair
{
    QColor light;
    QColor dark;
};

QColor rgb(int r, int g, int b, qreal alpha = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

// macOS's system colours, so that a view asking for "orange" or "secondary text" looks as it
// would on a Mac, in either appearance.
Pair pairOf(ThemeColor role)
{
    switch (role) {
    case ThemeColor::Accent: return {rgb(0, 122, 255), rgb(10, 132, 255)};
    case ThemeColor::TextPrimary: return {rgb(0, 0, 0, 0.85), rgb(255, 255, 255, 0.85)};
    case ThemeColor::TextSecondary: return {rgb(0, 0, 0, 0.50), rgb(255, 255, 255, 0.55)};
    case ThemeColor::TextTertiary: return {rgb(0, 0, 0, 0.26), rgb(255, 255, 255, 0.25)};
    case ThemeColor::TextQuaternary: return {rgb(0, 0, 0, 0.10), rgb(255, 255, 255, 0.10)};
    case ThemeColor::TextOnAccent: return {rgb(255, 255, 255), rgb(255, 255, 255)};
    case ThemeColor::Link: return {rgb(0, 104, 218), rgb(65, 156, 255)};
    case ThemeColor::WindowBackground: return {rgb(236, 236, 236), rgb(50, 50, 50)};
    case ThemeColor::ControlBackground: return {rgb(255, 255, 255), rgb(30, 30, 30)};
    case ThemeColor::TextBackground: return {rgb(255, 255, 255), rgb(30, 30, 30)};
    case ThemeColor::SidebarBackground: return {rgb(228, 228, 230), rgb(40, 40, 42)};
    case ThemeColor::Separator: return {rgb(0, 0, 0, 0.10), rgb(255, 255, 255, 0.10)};
    case ThemeColor::SelectionBackground: return {rgb(0, 99, 225), rgb(0, 88, 208)};
    case ThemeColor::SelectionBackgroundInactive: return {rgb(220, 220, 220), rgb(70, 70, 70)};
    case ThemeColor::BadgeBackground: return {rgb(0, 0, 0, 0.09), rgb(255, 255, 255, 0.14)};
    case ThemeColor::BadgeText: return {rgb(0, 0, 0, 0.60), rgb(255, 255, 255, 0.70)};
    case ThemeColor::Red: return {rgb(255, 59, 48), rgb(255, 69, 58)};
    case ThemeColor::Orange: return {rgb(255, 149, 0), rgb(255, 159, 10)};
    case ThemeColor::Yellow: return {rgb(255, 204, 0), rgb(255, 214, 10)};
    case ThemeColor::Green: return {rgb(40, 205, 65), rgb(50, 215, 75)};
    case ThemeColor::Blue: return {rgb(0, 122, 255), rgb(10, 132, 255)};
    case ThemeColor::Purple: return {rgb(175, 82, 222), rgb(191, 90, 242)};
    case ThemeColor::Pink: return {rgb(255, 45, 85), rgb(255, 55, 95)};
    case ThemeColor::Gray: return {rgb(142, 142, 147), rgb(152, 152, 157)};
    // Not system colours: the blue and green the session, issue and review views share.
    case ThemeColor::Working: return {rgb(42, 120, 214), rgb(57, 135, 229)};
    case ThemeColor::Approved: return {rgb(12, 163, 12), rgb(12, 163, 12)};
    }
    Q_UNREACHABLE();
}

// Lives on the main thread, like everything that paints.
std::optional<Appearance> g_override;

// An opaque colour that looks like `over` drawn on `under`, for palette roles that styles blend
// themselves (Fusion derives bevels and outlines from them).
QColor flatten(const QColor &over, const QColor &under)
{
    const qreal a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace

Appearance appearanceOf(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    return window.lightnessF() < text.lightnessF() ? Appearance::Dark : Appearance::Light;
}

Appearance appearance()
{
    if (g_override)
        return *g_override;
    // Asked for every themed colour of every cell painted: worked out once per palette, not from
    // two colours' lightness at each call.
    thread_local qint64 keptKey = -1;
    thread_local Appearance kept = Appearance::Light;
    const QPalette palette = QGuiApplication::palette();
    if (palette.cacheKey() != keptKey) {
        kept = appearanceOf(palette);
        keptKey = palette.cacheKey();
    }
    return kept;
}

void setAppearanceOverride(std::optional<Appearance> appearance)
{
    g_override = appearance;
}

QColor color(ThemeColor role, Appearance appearance)
{
    // Made once: a table asks for several themed colours for every cell it paints.
    static const auto pairs = [] {
        std::array<Pair, size_t(ThemeColor::Approved) + 1> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = pairOf(ThemeColor(i));
        return made;
    }();
    const Pair &pair = pairs[size_t(role)];
    return appearance == Appearance::Dark ? pair.dark : pair.light;
}

QColor color(ThemeColor role)
{
    return color(role, appearance());
}

int textSize(TextStyle style)
{
    switch (style) {
    case TextStyle::LargeTitle: return 26;
    case TextStyle::Title: return 22;
    case TextStyle::Title2: return 17;
    case TextStyle::Title3: return 15;
    case TextStyle::Headline: return 13;
    case TextStyle::Body: return 13;
    case TextStyle::Callout: return 12;
    case TextStyle::Subheadline: return 11;
    case TextStyle::Footnote: return 10;
    case TextStyle::Caption: return 10;
    case TextStyle::Caption2: return 10;
    case TextStyle::Monospaced: return 13;
    }
    Q_UNREACHABLE();
}

QFont::Weight textWeight(TextStyle style)
{
    switch (style) {
    case TextStyle::Headline: return QFont::Bold;
    case TextStyle::Caption2: return QFont::Medium;
    default: return QFont::Normal;
    }
}

QFont font(TextStyle style)
{
    return font(style, textWeight(style));
}

bool isMonospaced(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(u'0');
    if (advance <= 0)
        return false;
    const auto same = [&](char16_t first, char16_t last) {
        for (char16_t c = first; c <= last; ++c) {
            if (!qFuzzyCompare(metrics.horizontalAdvance(QChar(c)), advance))
                return false;
        }
        return true;
    };
    return same(u'0', u'9') && same(u'A', u'Z') && same(u'a', u'z');
}

std::optional<QFont> firstMonospaced(const QList<QFont> &candidates)
{
    for (const QFont &candidate : candidates) {
        if (isMonospaced(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString monospacedFamily()
{
    // Worked out by the first thread that asks (preloadFonts' worker at start-up); the others
    // wait for it. Qt's font database and metrics may be used from any thread.
    static const QString family = [] {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The usual answer is the system's own: the other families are looked for only when it
        // fails, since each look-up costs the first window some time.
        if (isMonospaced(system))
            return system.family();
        QList<QFont> candidates;
        for (const char *name : {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Noto Mono"}) {
            const QString wanted = QString::fromLatin1(name);
            if (QFontDatabase::hasFamily(wanted))
                candidates.push_back(QFont(wanted));
        }
        return firstMonospaced(candidates).value_or(system).family();
    }();
    return family;
}

void preloadFonts()
{
    // Reading the system's font configuration and listing its fonts costs the first text the
    // program measures several milliseconds (the bare cost of any Qt window); on a worker it is
    // done while the main thread claims the instance, makes the stores and builds the window. The
    // main thread waits for it only if it needs a font sooner.
    QThreadPool::globalInstance()->start([] {
        QFontDatabase::families();
        monospacedFamily();
    });
}

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont f = QGuiApplication::font();
    if (style == TextStyle::Monospaced) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setFamily(monospacedFamily());
    }
    // Pixels, not points: layout sizes are device-independent pixels, and text must keep its
    // proportion to them whatever the screen's font DPI says.
    f.setPixelSize(textSize(style));
    f.setWeight(weight);
    return f;
}

QFont monospacedFont(TextStyle style)
{
    QFont f = font(TextStyle::Monospaced, textWeight(style));
    f.setPixelSize(textSize(style));
    return f;
}

QPalette palette(Appearance a)
{
    const QColor window = color(ThemeColor::WindowBackground, a);
    const QColor base = color(ThemeColor::ControlBackground, a);
    const QColor button = a == Appearance::Dark ? QColor(86, 86, 88) : QColor(252, 252, 252);
    const QColor text = flatten(color(ThemeColor::TextPrimary, a), base);
    const QColor windowText = flatten(color(ThemeColor::TextPrimary, a), window);
    const QColor disabledText = flatten(color(ThemeColor::TextTertiary, a), window);

    QPalette p(button, window);
    p.setColor(QPalette::WindowText, windowText);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase,
               a == Appearance::Dark ? flatten(rgb(255, 255, 255, 0.05), base) : QColor(244, 245, 245));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, windowText);
    p.setColor(QPalette::BrightText, color(ThemeColor::Red, a));
    p.setColor(QPalette::Highlight, color(ThemeColor::SelectionBackground, a));
    p.setColor(QPalette::HighlightedText, color(ThemeColor::TextOnAccent, a));
    p.setColor(QPalette::Inactive, QPalette::Highlight, color(ThemeColor::SelectionBackgroundInactive, a));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, color(ThemeColor::Link, a));
    p.setColor(QPalette::LinkVisited, color(ThemeColor::Link, a));
    p.setColor(QPalette::PlaceholderText, flatten(color(ThemeColor::TextTertiary, a), base));
    p.setColor(QPalette::ToolTipBase, a == Appearance::Dark ? QColor(40, 40, 40) : QColor(250, 250, 250));
    p.setColor(QPalette::ToolTipText, a == Appearance::Dark ? QColor(230, 230, 230) : QColor(30, 30, 30));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

} // namespace theme
