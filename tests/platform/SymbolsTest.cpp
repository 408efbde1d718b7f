/*
 * Draws symbols through Symbols as images, pixmaps and icons, and judges them by their pixels: how
 * many are drawn, in which colour, and whether chosen points are inked or blank. The sampled
 * points are tied to the image sizes given beside them, so a changed size or a redrawn icon means
 * choosing new points. Some tests touch state shared by the whole program, namely the appearance
 * override, Qt's message handler, the pixmap cache and the global thread pool. The override and
 * the handler are put back by the tests that set them, while the preparation tests wait for the
 * pool where they need the worker to be done.
 */
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QThreadPool>

#include <iterator>
#include <vector>

namespace {

// How much of the image is drawn, and whether every drawn pixel has the tint's colour.
struct Coverage
{
    // Pixels with any alpha above 0, faint edges included.
    int drawn = 0;
    int offColour = 0;
    int maxAlpha = 0;
};

// Compares only red, green and blue, with the tint's alpha left out. For a tint with red 200, an
// opaque pixel of red 208 still matches and one of 209 counts as off colour. A pixel of alpha 64
// or less counts as drawn but never as off colour.
Coverage coverageOf(const QImage &image, const QColor &tint)
{
    Coverage c;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor px = argb.pixelColor(x, y);
            if (px.alpha() == 0)
                continue;
            ++c.drawn;
            c.maxAlpha = std::max(c.maxAlpha, px.alpha());
            // Un-premultiplying faint edge pixels loses precision, so compare loosely.
            if (px.alpha() > 64 && (std::abs(px.red() - tint.red()) > 8 || std::abs(px.green() - tint.green()) > 8 ||
                                    std::abs(px.blue() - tint.blue()) > 8))
                ++c.offColour;
        }
    }
    return c;
}

TEST(Symbols, EveryNameInTheTableDrawsItsBundledIcon)
{
    const QStringList names = Symbols::names();
    // Without a lower bound, an empty table would let the loop below pass without checking a
    // single icon.
    ASSERT_GT(names.size(), 100);
    const QColor tint(200, 40, 60);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Symbols::isKnown(name));
        const QString path = Symbols::path(name);
        // A path starting with ":/" is in Qt's resource system, so the existence check below asks
        // what is built into the program, not what is on the disk.
        EXPECT_TRUE(path.startsWith(QStringLiteral(":/icons/")) && path.endsWith(QStringLiteral(".svg"))) << path.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        const QImage image = Symbols::image(name, tint, QSize(24, 24));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(24, 24));
        const Coverage c = coverageOf(image, tint);
        EXPECT_GT(c.drawn, 10);
        EXPECT_LT(c.drawn, 24 * 24); // a symbol, not a filled square
        EXPECT_EQ(c.offColour, 0);
    }
}

TEST(Symbols, ATintedSymbolOnASelectionTakesTheAccentsTextColour)
{
    const QColor tint(0, 122, 255);
    const QIcon icon = Symbols::icon(QStringLiteral("folder"), tint);
    const Coverage normal = coverageOf(icon.pixmap(QSize(32, 32), QIcon::Normal).toImage(), tint);
    EXPECT_GT(normal.drawn, 0);
    EXPECT_EQ(normal.offColour, 0);
    const QColor onAccent = theme::color(ThemeColor::TextOnAccent);
    // Were the two colours equal, the check below could not tell a recoloured symbol from one that
    // kept its tint.
    ASSERT_NE(onAccent.rgb(), tint.rgb());
    const Coverage selected = coverageOf(icon.pixmap(QSize(32, 32), QIcon::Selected).toImage(), onAccent);
    EXPECT_GT(selected.drawn, 0);
    EXPECT_EQ(selected.offColour, 0) << "blue on the selection's blue would not be seen";
}

TEST(Symbols, NamesTheViewsUseAreKnown)
{
    for (const char *name : {"person.2", "arrow.clockwise", "gearshape", "checkmark.circle.fill", "xmark.circle.fill",
                             "exclamationmark.triangle.fill", "doc.on.doc", "arrow.triangle.pull", "arrow.triangle.merge",
                             "chevron.right", "magnifyingglass", "terminal", "eye.slash", "internaldrive", "tray",
                             "exclamationmark.octagon.fill", "xmark.octagon.fill", "arrow.up.forward.app"})
        EXPECT_TRUE(Symbols::isKnown(QString::fromLatin1(name))) << name;
}

TEST(Symbols, FilledAndOutlinedVariantsDiffer)
{
    const QColor tint(Qt::black);
    const Coverage outline = coverageOf(Symbols::image(u"checkmark.circle", tint, QSize(32, 32)), tint);
    const Coverage filled = coverageOf(Symbols::image(u"checkmark.circle.fill", tint, QSize(32, 32)), tint);
    // Of 1024 pixels, a difference of more than 100 asks for a filled body, not just a slightly
    // heavier outline.
    EXPECT_GT(filled.drawn, outline.drawn + 100);
}

TEST(Symbols, AFailedRunsCrossIsNoWarningsExclamationMark)
{
    const QColor tint(Qt::black);
    const QImage cross = Symbols::image(u"xmark.octagon.fill", tint, QSize(32, 32));
    const QImage warning = Symbols::image(u"exclamationmark.octagon.fill", tint, QSize(32, 32));
    // Both are filled octagons with a mark cut out of them: the cross along the diagonals, the
    // exclamation mark's stroke straight down from the top.
    const auto cut = [](const QImage &image, QPoint at) { return image.pixelColor(at).alpha() < 64; };
    // The image's middle is about (16, 16): this point lies 3 pixels right and down of it, on an
    // arm of the cross, and the next two lie 6 above and 3 below it, between the arms.
    const QPoint onADiagonal(19, 19);
    const QPoint aboveTheMiddle(16, 10);
    const QPoint belowTheMiddle(16, 19);
    EXPECT_TRUE(cut(cross, onADiagonal));
    EXPECT_FALSE(cut(cross, aboveTheMiddle));
    EXPECT_FALSE(cut(cross, belowTheMiddle)) << "filled between the cross's arms";
    EXPECT_FALSE(cut(warning, onADiagonal));
    EXPECT_TRUE(cut(warning, aboveTheMiddle));
}

// Nine squares apart from each other, not a pattern of lines; the picked one has its middle filled.
TEST(Symbols, AGridIsNineSquaresAndAPickedCellIsItsMiddleFilled)
{
    const QColor tint(Qt::black);
    // The two limits leave a band from 64 to 192 that is neither inked nor blank, so a
    // half-covered edge pixel fails either check instead of passing by chance.
    const auto inked = [](const QImage &image, QPoint at) { return image.pixelColor(at).alpha() > 192; };
    const auto blank = [](const QImage &image, QPoint at) { return image.pixelColor(at).alpha() < 64; };
    const QImage picked = Symbols::image(u"square.grid.3x3.middle.filled", tint, QSize(48, 48));
    EXPECT_TRUE(inked(picked, QPoint(24, 24))) << "the middle cell is filled";
    EXPECT_TRUE(blank(picked, QPoint(9, 9))) << "a corner cell is hollow";
    // Three pixels left of the hollow cell's centre, on its outline: this tells a hollow cell from
    // a missing one.
    EXPECT_TRUE(inked(picked, QPoint(6, 9))) << "but drawn";
    EXPECT_TRUE(blank(picked, QPoint(17, 9))) << "the cells stand apart";

    const QImage grid = Symbols::image(u"square.grid.3x3", tint, QSize(48, 48));
    // At 48 pixels the cells' centres lie 15 apart, at 9, 24 and 39.
    for (const QPoint centre : {QPoint(9, 9), QPoint(24, 9), QPoint(39, 9), QPoint(9, 24), QPoint(24, 24),
                                QPoint(39, 39)})
        EXPECT_TRUE(inked(grid, centre)) << centre.x() << "," << centre.y();
    // Points about halfway between neighbouring centres: 16 lies between 9 and 24, 31 between 24
    // and 39. The last, (16, 16), is where four cells meet, and lines drawn as a grid would cross
    // there.
    for (const QPoint between : {QPoint(16, 9), QPoint(31, 24), QPoint(24, 16), QPoint(16, 16)})
        EXPECT_TRUE(blank(grid, between)) << "no line runs between the squares: " << between.x() << "," << between.y();
}

TEST(Symbols, StopIsASquareInsideARing)
{
    const QImage stop = Symbols::image(u"stop.circle", QColor(Qt::black), QSize(48, 48));
    const auto inked = [&stop](QPoint at) { return stop.pixelColor(at).alpha() > 192; };
    // Going down the middle column from the top, the ring is met at 6, the gap at 13 and the
    // square by 24.
    EXPECT_TRUE(inked(QPoint(24, 24))) << "the square fills the middle";
    EXPECT_TRUE(inked(QPoint(24, 6))) << "the ring at the top";
    EXPECT_TRUE(inked(QPoint(6, 24))) << "the ring at the left";
    EXPECT_FALSE(inked(QPoint(24, 13))) << "a gap between ring and square";
    EXPECT_FALSE(inked(QPoint(3, 3))) << "nothing outside the ring";
}

TEST(Symbols, UnknownNameFallsBackToThePlaceholderAndIsReportedOnce)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda can capture
    // nothing. It outlives the test's body, hence the clearing before use.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            warnings.append(text);
    });

    const QString unknown = QStringLiteral("no.such.symbol.anywhere");
    EXPECT_FALSE(Symbols::isKnown(unknown));
    EXPECT_FALSE(Symbols::isKnown(u"*")); // the placeholder row is not a name
    EXPECT_FALSE(Symbols::isKnown(u""));
    // This lookup, the image and the second path call all ask for the same unknown name, and
    // together they may warn only once. The isKnown calls above count too: they must add no
    // warning of their own.
    const QString path = Symbols::path(unknown);
    const QImage image = Symbols::image(unknown, QColor(Qt::black), QSize(16, 16));
    Symbols::path(unknown);
    // Put back before the checks below: an ASSERT that fails returns at once and would leave the
    // handler in place for later tests.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(Symbols::names().contains(unknown));
    // Compares every known symbol's file with the placeholder's, so no name in the table can
    // quietly stand for "unknown".
    for (const QString &name : Symbols::names())
        EXPECT_NE(Symbols::path(name), path) << "the placeholder must not look like a real symbol: " << name.toStdString();
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(coverageOf(image, QColor(Qt::black)).drawn, 0);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.first().contains(unknown));
}

TEST(Symbols, TintKeepsItsAlpha)
{
    const QColor halfBlack(0, 0, 0, 128);
    const Coverage c = coverageOf(Symbols::image(u"gearshape", halfBlack, QSize(32, 32)), halfBlack);
    EXPECT_GT(c.drawn, 0);
    // The tint's 128 should come through once, give or take rounding. An alpha that was dropped
    // would give 255, and one applied twice about 64 (128 * 128 / 255); both fall outside 120 to
    // 129.
    EXPECT_LE(c.maxAlpha, 129);
    EXPECT_GE(c.maxAlpha, 120);
}

TEST(Symbols, NonSquareImagesCentreTheSymbol)
{
    const QImage image = Symbols::image(u"circle.fill", QColor(Qt::blue), QSize(40, 20));
    ASSERT_EQ(image.size(), QSize(40, 20));
    // A symbol fitted to the height of 20 and centred in a width of 40 covers about x = 10 to 29.
    // So 2 and 37 lie in the empty margins and 20 in the middle of the circle.
    EXPECT_EQ(image.pixelColor(2, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(37, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::blue));
}

TEST(Symbols, PixmapsAreSizedForTheScreen)
{
    // The size is in device-independent pixels: 16 at a ratio of 2.0 makes 32 real pixels, which
    // still lay out as 16.
    const QPixmap pixmap = Symbols::pixmap(u"folder", QColor(Qt::black), QSize(16, 16), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(16, 16));
}

TEST(Symbols, TemplateIconsFollowTheAppearanceAndMode)
{
    struct Expect
    {
        Appearance appearance;
        QIcon::Mode mode;
        QColor colour;
    };
    // The expected colours name their appearance outright, so they do not depend on the override
    // the loop sets.
    const Expect cases[] = {
        {Appearance::Light, QIcon::Normal, theme::color(ThemeColor::TextPrimary, Appearance::Light)},
        {Appearance::Dark, QIcon::Normal, theme::color(ThemeColor::TextPrimary, Appearance::Dark)},
        {Appearance::Light, QIcon::Selected, theme::color(ThemeColor::TextOnAccent, Appearance::Light)},
        {Appearance::Dark, QIcon::Selected, theme::color(ThemeColor::TextOnAccent, Appearance::Dark)},
    };
    // Made once, before any override: the same icon has to pick its colour anew each time a pixmap
    // is asked for, not keep the one from when it was made.
    const QIcon icon = Symbols::icon(u"circle.fill");
    ASSERT_FALSE(icon.isNull());
    for (const Expect &e : cases) {
        theme::setAppearanceOverride(e.appearance);
        const QImage image = icon.pixmap(QSize(20, 20), 1.0, e.mode).toImage().convertToFormat(QImage::Format_ARGB32);
        // The centre of the filled circle is far from its edge, so the pixel has the full colour.
        // The tolerance of 2 leaves room for rounding.
        const QColor centre = image.pixelColor(10, 10);
        EXPECT_NEAR(centre.red(), e.colour.red(), 2);
        EXPECT_NEAR(centre.green(), e.colour.green(), 2);
        EXPECT_NEAR(centre.blue(), e.colour.blue(), 2);
        EXPECT_NEAR(centre.alpha(), e.colour.alpha(), 2);
    }
    // Removes the override, which is shared by the whole program and would otherwise decide the
    // colours in later tests.
    theme::setAppearanceOverride(std::nullopt);
}

TEST(Symbols, TintedIconsFadeWhenDisabled)
{
    const QIcon icon = Symbols::icon(u"circle.fill", QColor(Qt::red));
    const QColor normal = icon.pixmap(QSize(20, 20), 1.0, QIcon::Normal).toImage().pixelColor(10, 10);
    const QColor disabled = icon.pixmap(QSize(20, 20), 1.0, QIcon::Disabled).toImage().pixelColor(10, 10);
    EXPECT_EQ(normal, QColor(Qt::red));
    // The opaque red has to drop below half its alpha, yet stay visible.
    EXPECT_LT(disabled.alpha(), 128);
    EXPECT_GT(disabled.alpha(), 0);
}

TEST(Symbols, APreparedSymbolIsDrawnAsIfDrawnAtPaintTime)
{
    // Each case a symbol, colour, size and ratio nobody drew yet in this program; prepared once,
    // twice, or asked for at once (the worker may not have drawn it yet).
    struct Case
    {
        const char16_t *name;
        QColor tint;
        QSize size;
        qreal ratio;
        // Also decides the timing: with more than one preparation the test waits for the worker
        // before asking, with one it asks straight away.
        int preparations;
    };
    const Case cases[] = {
        {u"gearshape", QColor(10, 120, 200), QSize(16, 16), 1.0, 1},
        {u"person.crop.circle", QColor(200, 40, 40, 180), QSize(18, 18), 2.0, 2},
        {u"checkmark.circle.fill", QColor(Qt::darkGreen), QSize(16, 12), 1.0, 1},
        {u"no.such.symbol.anywhere", QColor(Qt::black), QSize(16, 16), 1.0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        // Symbols::image takes real pixels, while prepare and pixmap take a size and a ratio: 18 x
        // 18 at 2.0 is compared with an image of 36 x 36.
        const QSize pixels = (QSizeF(c.size) * c.ratio).toSize();
        // Both sides are brought to one format, since QImages of different formats do not compare
        // equal.
        const QImage expected = Symbols::image(c.name, c.tint, pixels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull());
        for (int i = 0; i < c.preparations; ++i)
            Symbols::prepare(c.name, c.tint, c.size, c.ratio);
        if (c.preparations > 1)
            QThreadPool::globalInstance()->waitForDone();
        const QPixmap drawn = Symbols::pixmap(c.name, c.tint, c.size, c.ratio);
        EXPECT_EQ(drawn.devicePixelRatio(), c.ratio);
        EXPECT_EQ(drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
        // Drawn once: the next ask is the cache's, and a later preparation changes nothing.
        Symbols::prepare(c.name, c.tint, c.size, c.ratio);
        QThreadPool::globalInstance()->waitForDone();
        // Equal cache keys mean the very same pixmap, not just equal pixels: a pixmap drawn again
        // would have a new key.
        EXPECT_EQ(Symbols::pixmap(c.name, c.tint, c.size, c.ratio).cacheKey(), drawn.cacheKey());
    }
}

// Symbols asked for together are drawn in turn by one worker; each comes out as drawn at paint
// time, whether the worker got to it first or the paint did.
TEST(Symbols, SymbolsPreparedTogetherAreEachDrawnAsAtPaintTime)
{
    // No other test here uses this tint or size, so none of these symbols has already been drawn
    // and cached by one of them.
    const QColor tint(30, 140, 90);
    const QSize size(13, 13);
    const char16_t *names[] = {u"gearshape", u"person.crop.circle", u"checkmark.circle.fill", u"chevron.down",
                               u"chevron.up", u"no.such.symbol.anywhere"};
    // All are asked for before any is taken, so that several can be waiting for the worker at
    // once. The last name is unknown, which puts the placeholder through the same path.
    for (const char16_t *name : names)
        Symbols::prepare(name, tint, size, 1.0);
    // The first is taken at once, likely before the worker drew it; the rest once it is done.
    std::vector<QPixmap> drawn{Symbols::pixmap(names[0], tint, size, 1.0)};
    // From here on the worker is done, so the remaining five are taken after their preparation,
    // unlike the first.
    QThreadPool::globalInstance()->waitForDone();
    for (std::size_t i = 1; i < std::size(names); ++i)
        drawn.push_back(Symbols::pixmap(names[i], tint, size, 1.0));
    // Starts at 0 again: the one taken early and those taken after the wait must meet the same
    // standard.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(QString::fromUtf16(names[i]).toStdString());
        const QImage expected = Symbols::image(names[i], tint, size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(drawn[i].toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }
}

} // namespace
