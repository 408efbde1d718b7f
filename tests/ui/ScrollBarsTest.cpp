// Flat scroll bars and banded fills, offscreen: a bar keeps its range and page, places its thumb
// by value and page, has no arrow buttons, and draws only its thumb; a banded fill (of a rect or a
// path) leaves the same pixels as Qt's own fill.
#include "ui/Kit.h"
#include "ui/ScrollBars.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <optional>

namespace {

// QScrollBar's own initStyleOption() is protected, so the option is filled in from the public
// getters. It is a snapshot: after a change of size, range or value it has to be built again.
QStyleOptionSlider optionOf(const QScrollBar &bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    return option;
}

// The question goes to the style the bar itself reports, so a style set on this one bar answers
// rather than the application's. The rectangle is in the bar's own coordinates.
QRect partOf(const QScrollBar &bar, QStyle::SubControl part)
{
    const QStyleOptionSlider option = optionOf(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

} // namespace

TEST(ScrollBars, TheThumbIsToTheBarAsThePageIsToTheDocumentAndMovesWithTheValue)
{
    QScrollArea area;
    kit::flatScrollBars(&area);
    QScrollBar &bar = *area.verticalScrollBar();
    // Range 300 plus page 100 makes a document of 400 units, and the bar is 400 pixels long. One
    // unit is therefore one pixel, and a value can be read directly as the thumb's top.
    bar.resize(10, 400);
    bar.setRange(0, 300);
    bar.setPageStep(100);

    struct Case
    {
        int value;
        int top;
    };
    // A page of 100 in a document of 400: the thumb is a quarter of the bar, 100 points, and
    // travels the other 300.
    for (const Case &c : {Case{0, 0}, Case{150, 150}, Case{300, 300}}) {
        bar.setValue(c.value);
        const QRect thumb = partOf(bar, QStyle::SC_ScrollBarSlider);
        EXPECT_EQ(thumb, QRect(0, c.top, 10, 100)) << c.value;
        // The parts before and after the thumb must fill the rest exactly. At value 0 the first is
        // 0 high, and at 300 the second starts at 400 with height 0; even then position and width
        // are compared.
        EXPECT_EQ(partOf(bar, QStyle::SC_ScrollBarSubPage), QRect(0, 0, 10, c.top)) << c.value;
        EXPECT_EQ(partOf(bar, QStyle::SC_ScrollBarAddPage), QRect(0, c.top + 100, 10, 300 - c.top)) << c.value;
        // A click lands on what is drawn there.
        const QStyleOptionSlider option = optionOf(bar);
        EXPECT_EQ(bar.style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, thumb.center(), &bar),
                  QStyle::SC_ScrollBarSlider);
    }
    EXPECT_TRUE(partOf(bar, QStyle::SC_ScrollBarAddLine).isEmpty()) << "no arrow buttons";
    EXPECT_TRUE(partOf(bar, QStyle::SC_ScrollBarSubLine).isEmpty()) << "no arrow buttons";

    // A long document keeps the thumb long enough to grab.
    bar.setRange(0, 1'000'000);
    // In proportion the thumb would be 400 * 100 / 1,000,100, about 0.04 pixels, so a least length
    // has to take over.
    EXPECT_GE(partOf(bar, QStyle::SC_ScrollBarSlider).height(), 20);
    EXPECT_LT(bar.sizeHint().width(), 14) << "thinner than the platform's bar";
}

TEST(ScrollBars, OnlyTheThumbIsDrawn)
{
    QScrollBar bar(Qt::Vertical);
    kit::flatScrollBar(&bar);
    bar.resize(10, 300);
    // Range 200 plus page 100 equals the height of 300. At value 200 the thumb fills rows 200 to
    // 299 and leaves the rows above it free for the groove check.
    bar.setRange(0, 200);
    bar.setPageStep(100);
    bar.setValue(200);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Starting from transparent, alpha 0 means that nothing
    // was painted there.
    image.fill(Qt::transparent);
    // The default render flags include the window background, which would cover the pixels tested
    // for emptiness, so none are passed.
    bar.render(&image, {}, {}, QWidget::RenderFlags());

    const QRect thumb = partOf(bar, QStyle::SC_ScrollBarSlider);
    ASSERT_EQ(thumb, QRect(0, 200, 10, 100));
    EXPECT_EQ(qAlpha(image.pixel(1, 20)), 0) << "no groove above the thumb";
    EXPECT_GT(qAlpha(image.pixel(5, thumb.center().y())), 0) << "the thumb";
    EXPECT_GT(qAlpha(image.pixel(5, thumb.top() + 4)), 0) << "its round end";
    // Pixel (2, 202) is close to the thumb's corner and (4, 249) is in its middle. A round end
    // covers the first only partly or not at all.
    EXPECT_LT(qAlpha(image.pixel(2, thumb.top() + 2)), qAlpha(image.pixel(4, thumb.center().y())))
        << "rounded, not square";

    // Nothing to scroll: nothing drawn.
    bar.setRange(0, 0);
    // Rendering paints over what is there, so the thumb from before must be wiped first.
    image.fill(Qt::transparent);
    bar.render(&image, {}, {}, QWidget::RenderFlags());
    for (int y = 0; y < image.height(); y += 10)
        EXPECT_EQ(qAlpha(image.pixel(5, y)), 0) << y;
}

TEST(Kit, ABandedFillLeavesTheSamePixelsAsQtsFill)
{
    struct Case
    {
        const char *what;
        QRect rect;
        QColor color;
    };
    // Translucent colours reveal overlapping bands: black at alpha 26 turns grey 236 into about
    // 212, but into about 190 if blended twice. A gap would stay at 236. The last strip covers
    // rows 400 to 699 of an image with 520, so only 120 of its rows exist.
    const QList<Case> cases{
        {"a thin tall translucent strip", QRect(20, 3, 1, 500), QColor(0, 0, 0, 26)},
        {"a wide tall translucent area", QRect(5, 0, 90, 517), QColor(200, 40, 40, 128)},
        {"a short translucent strip", QRect(0, 10, 40, 30), QColor(0, 0, 255, 60)},
        {"an opaque column", QRect(30, 0, 6, 520), QColor(10, 200, 10)},
        {"a strip past the image's end", QRect(50, 400, 4, 300), QColor(255, 255, 255, 90)},
    };
    for (const Case &c : cases) {
        QImage expected(100, 520, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(236, 236, 236));
        // The copy shares pixels with the first image until one is painted on, and then they
        // separate, so both fills start from the same plain grey.
        QImage banded = expected;
        {
            QPainter painter(&expected);
            painter.fillRect(c.rect, c.color);
        }
        {
            QPainter painter(&banded);
            kit::fillRect(painter, c.rect, c.color);
        }
        EXPECT_EQ(banded, expected) << c.what;
    }
}

TEST(Kit, ABandedPathFillLeavesTheSamePixelsAsQtsFill)
{
    QPainterPath tile;
    tile.addRoundedRect(QRectF(3.5, 2.5, 150, 109), 10, 10);
    QPainterPath disc;
    disc.addEllipse(QRectF(20.25, 7.75, 90, 90));
    struct Case
    {
        const char *what;
        // Only a reference is kept, so the paths declared above must outlive the list of cases.
        const QPainterPath &path;
        QColor color;
        // A clip set beforehand has to survive the fill: bands that replaced it instead of
        // narrowing it would paint outside these 60 by 50 pixels.
        std::optional<QRect> clip;
    };
    const QList<Case> cases{
        {"a translucent tile", tile, QColor(60, 60, 67, 46), std::nullopt},
        {"a translucent disc at fractional places", disc, QColor(0, 122, 255, 46), std::nullopt},
        {"a translucent tile under a clip the painter had", tile, QColor(60, 60, 67, 46), QRect(10, 30, 60, 50)},
        {"an opaque tile", tile, QColor(10, 200, 10), std::nullopt},
    };
    for (const Case &c : cases) {
        QImage expected(160, 120, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(236, 236, 236));
        QImage banded = expected;
        // Both images go through the same painter setup, so a difference can come only from the
        // fill call.
        for (auto [image, bands] : {std::pair{&expected, false}, std::pair{&banded, true}}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            if (c.clip)
                painter.setClipRect(*c.clip);
            if (bands)
                kit::fillPath(painter, c.path, c.color);
            else
                painter.fillPath(c.path, c.color);
        }
        EXPECT_EQ(banded, expected) << c.what;
    }
}
