// Cell texts drawn from kept lines: the same pixels as the painter's own drawing of the text cut
// to its room, and a row painted again shapes nothing new.
#include "platform/Theme.h"
#include "ui/KeptText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Opaque white and always the same size, so two canvases can be compared whole and anything not
// white is what was drawn.
QImage canvas()
{
    QImage image(QSize(260, 40), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

//! Where `image` is not white.
QRect inked(const QImage &image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(KeptTextTest, DrawsWhatThePainterDrawsForTheCutText)
{
    const QFont font = theme::font(TextStyle::Body);
    // The tags have to come out as plain characters, as QPainter::drawText draws them.
    const QString title = QStringLiteral("Fix the login flow when the token expires <b>soon</b>");
    const QRect wide(6, 4, 250, 30);
    const QRect narrow(6, 4, 90, 30);
    // Eight pixels high, with no Qt::TextDontClip in its case's flags, so the painter's clipping
    // to the room has to be matched as well.
    const QRect shallow(6, 12, 250, 8);
    // Rooms at the edge of the text's own width, where a text that fits and one that is cut part.
    const QString label = QStringLiteral("Waiting on review");
    // Measured in whole pixels, as the room given to QFontMetrics::elidedText is: at labelWidth
    // and one more the label stays whole, at one less it is cut.
    const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
    const QRect exact(6, 4, labelWidth, 30);
    const QRect pixelShort(6, 4, labelWidth - 1, 30);
    const QRect pixelOver(6, 4, labelWidth + 1, 30);
    const struct
    {
        const char *what;
        QRect rect;
        int flags;
        QString text;
        Qt::TextElideMode elide;
    } cases[] = {
        {"fits, left", wide, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title, Qt::ElideRight},
        {"cut, left", narrow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title, Qt::ElideRight},
        {"cut in the middle", narrow, Qt::AlignLeft | Qt::AlignVCenter, title, Qt::ElideMiddle},
        {"right", wide, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("3 days"), Qt::ElideRight},
        {"centred", wide, Qt::AlignCenter, QStringLiteral("12"), Qt::ElideRight},
        {"top, never cut", narrow, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, title, Qt::ElideNone},
        {"clipped to a shallow room", shallow, Qt::AlignLeft | Qt::AlignVCenter, title, Qt::ElideRight},
        {"as wide as its room", exact, Qt::AlignLeft | Qt::AlignVCenter, label, Qt::ElideRight},
        {"a pixel wider than its room", pixelShort, Qt::AlignLeft | Qt::AlignVCenter, label, Qt::ElideRight},
        {"a pixel narrower than its room", pixelOver, Qt::AlignLeft | Qt::AlignVCenter, label, Qt::ElideRight},
        {"a line feed on one line", wide, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("First\nSecond"),
         Qt::ElideRight},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QImage expected = canvas();
        {
            QPainter painter(&expected);
            painter.setFont(font);
            // Not the default black, so the comparison also shows that the kept drawing takes its
            // colour from the painter's pen.
            painter.setPen(QColor(20, 40, 200));
            // The painter needs the text cut beforehand, while keptext::draw is given the whole
            // text and cuts it itself.
            const QString shown = c.elide == Qt::ElideNone ? c.text : painter.fontMetrics().elidedText(c.text, c.elide, c.rect.width());
            painter.drawText(c.rect, c.flags, shown);
        }
        QImage kept = canvas();
        {
            QPainter painter(&kept);
            painter.setFont(font);
            painter.setPen(QColor(20, 40, 200));
            keptext::draw(painter, c.rect, c.flags, c.text, c.elide);
        }
        EXPECT_NE(expected, canvas()) << "the case draws nothing";
        const QRect drawn = inked(kept), wanted = inked(expected);
        EXPECT_EQ(kept, expected) << "inked from " << drawn.left() << "," << drawn.top() << " rather than " << wanted.left() << ","
                                  << wanted.top();
    }
}

TEST(KeptTextTest, InARoomOfRealNumbersAsThePainterDrawsItsExactCut)
{
    const QFont font = theme::font(TextStyle::Body);
    const QString title = QStringLiteral("Median time in review by repository and week");
    const qreal titleWidth = QFontMetricsF(font).horizontalAdvance(title);
    // 97.4 and 97.9 share the whole part 97, so rounding the room down would lose the difference.
    // The widths half a pixel either side of the title's own part a text that fits from one that
    // is cut.
    for (const QRectF &rect : {QRectF(4.5, 3.25, 240.75, 28.5), QRectF(4.5, 3.25, 97.4, 28.5), QRectF(4.5, 3.25, 97.9, 28.5),
                               QRectF(4.5, 3.25, titleWidth, 28.5), QRectF(4.5, 3.25, titleWidth - 0.5, 28.5),
                               QRectF(4.5, 3.25, titleWidth + 0.5, 28.5)}) {
        SCOPED_TRACE(rect.width());
        QImage expected = canvas();
        {
            QPainter painter(&expected);
            painter.setFont(font);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(title, Qt::ElideRight, rect.width()));
        }
        QImage kept = canvas();
        {
            QPainter painter(&kept);
            painter.setFont(font);
            // No elide mode is passed: the default has to cut at the right, as the expected text
            // was.
            keptext::draw(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, title);
        }
        EXPECT_NE(expected, canvas());
        EXPECT_EQ(kept, expected);
    }
}

TEST(KeptTextTest, OnItsBaselineAsThePainterDrawsIt)
{
    const QFont font = theme::font(TextStyle::Callout);
    const QString text = QStringLiteral("acme/api#1234 · Needs review");
    QImage expected = canvas();
    {
        QPainter painter(&expected);
        painter.setFont(font);
        // The point is the left end of the baseline, not a corner of a room, so nothing is
        // aligned, cut or clipped here.
        painter.drawText(QPoint(5, 25), text);
    }
    QImage kept = canvas();
    {
        QPainter painter(&kept);
        painter.setFont(font);
        keptext::drawOnBaseline(painter, QPoint(5, 25), text);
    }
    EXPECT_NE(expected, canvas());
    EXPECT_EQ(kept, expected);
}

TEST(KeptTextTest, ARowPaintedAgainShapesNothingNew)
{
    const QFont font = theme::font(TextStyle::Body);
    const QStringList texts{QStringLiteral("First issue"), QStringLiteral("Second issue, a longer title that is cut"),
                            QStringLiteral("Third")};
    // Each call paints on a new image with a new painter, so lines kept between calls cannot
    // belong to either.
    const auto paintRows = [&](int width) {
        QImage image = canvas();
        QPainter painter(&image);
        painter.setFont(font);
        for (const QString &text : texts)
            keptext::draw(painter, QRect(0, 0, width, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    // The counter may already have run on from earlier drawing, so only its growth is checked: 3
    // texts give +3, the same rows again still +3, another width +6, another font +7.
    const std::int64_t before = keptext::linesMade();
    paintRows(120);
    EXPECT_EQ(keptext::linesMade(), before + texts.size());
    paintRows(120);
    EXPECT_EQ(keptext::linesMade(), before + texts.size()) << "painted again, the lines are kept";
    // Another room cuts the texts again; another font shapes them again.
    paintRows(60);
    // All three are counted again at 60, whether or not the new width changes how a text is cut:
    // the width itself tells kept lines apart.
    EXPECT_EQ(keptext::linesMade(), before + 2 * texts.size());
    QImage image = canvas();
    QPainter painter(&image);
    // The text and the width of 120 match a line already kept, so the one new line comes from the
    // font alone.
    painter.setFont(theme::font(TextStyle::Caption));
    keptext::draw(painter, QRect(0, 0, 120, 20), Qt::AlignLeft | Qt::AlignVCenter, texts.first());
    EXPECT_EQ(keptext::linesMade(), before + 2 * texts.size() + 1);
}

// A kept width is the font's own measure of the text, in whole pixels or exact, for each font
// apart: a caption's width is not the body's.
TEST(KeptTextTest, AKeptWidthIsTheFontsMeasureOfTheText)
{
    const QFont body = theme::font(TextStyle::Body);
    const QFont caption = theme::font(TextStyle::Caption);
    // If both fonts measured this text alike, the checks below could not tell a width kept for the
    // wrong font.
    ASSERT_NE(QFontMetrics(body).horizontalAdvance(QStringLiteral("api#4213")),
              QFontMetrics(caption).horizontalAdvance(QStringLiteral("api#4213")));
    // The dot is outside ASCII, and the empty string has width 0, which has to be returned as a
    // width like any other.
    for (const QString &text : {QStringLiteral("api#4213"), QStringLiteral("by ana"), QStringLiteral("\u00b7"),
                                QStringLiteral("In review"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        // The first pass may measure afresh; the second asks for the same widths again, so a kept
        // value is compared as well. Body and caption alternate over the same text, which would
        // expose a width shared between them.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(keptext::advance(body, text), QFontMetrics(body).horizontalAdvance(text));
            EXPECT_EQ(keptext::advance(caption, text), QFontMetrics(caption).horizontalAdvance(text));
            // Compared for exact equality, so the fractional width has to be kept unrounded.
            EXPECT_EQ(keptext::exactAdvance(body, text), QFontMetricsF(body).horizontalAdvance(text));
            EXPECT_EQ(keptext::exactAdvance(caption, text), QFontMetricsF(caption).horizontalAdvance(text));
        }
    }
}

} // namespace
