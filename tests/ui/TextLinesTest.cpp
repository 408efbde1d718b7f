// Texts broken into the lines a row shows: whole when they fit, wrapped at words, cut with "…" on
// the last line allowed, and never a line wider than the room it was given.
#include "platform/Theme.h"
#include "ui/TextLines.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

// The single character U+2026, not three full stops, so `endsWith` and the joined expectations
// compare one character.
const QChar ellipsis(0x2026);

TEST(TextLinesTest, TextsAreKeptWholeWrappedOrCutAsTheirRoomAllows)
{
    const QFont font = theme::font(TextStyle::Callout);
    const QFontMetricsF metrics(font);
    const QString sentence = QStringLiteral("Fix the login flow when the token expires");
    // Measured from the font instead of fixed, so the sentence fits on one line whatever font the
    // platform supplies. The 20 makes up for the fraction that `int` drops and leaves some slack.
    const int fits = int(metrics.horizontalAdvance(sentence)) + 20;
    const struct
    {
        const char *what;
        QString text;
        int width;
        // The largest number of lines allowed, not the number expected: the sentence that fits
        // gives one line where two are allowed.
        int most;
        QStringList lines;
    } cases[] = {
        {"fits", sentence, fits, 2, {sentence}},
        {"fits, its blanks trimmed", QStringLiteral("  ") + sentence + QStringLiteral("  "), fits + 40, 2, {sentence}},
        {"no room yet", sentence, 0, 2, {sentence}},
        {"a line feed breaks it", QStringLiteral("First\nSecond"), fits, 3, {QStringLiteral("First"), QStringLiteral("Second")}},
        {"a line feed on the last line allowed is cut", QStringLiteral("First\nSecond"), fits, 1,
         {QStringLiteral("First") + ellipsis}},
    };
    // A width of 0 gives the text back whole instead of cutting it to nothing. With one line
    // allowed, "First\nSecond" becomes "First…": the mark stands for the lines left out, though
    // "First" itself has room to spare.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textlines::wrapped(c.text, font, c.width, c.most), c.lines);
    }
}

// Prose drops the blanks a line begins with; a command keeps them, and other users are untouched.
TEST(TextLinesTest, ACommandKeepsItsIndentationWhereProseIsTrimmed)
{
    using textlines::Indentation;
    const QFont font = theme::font(TextStyle::Callout);
    // Wide enough that these short texts break at their line feeds alone, so the cases differ by
    // the treatment of blanks and not by wrapping.
    const int wide = 2000;
    const struct
    {
        const char *what;
        QString text;
        QStringList trimmed;
        // Keeping the indentation saves leading blanks and tabs but not trailing ones: "  a  "
        // becomes "  a". A line of blanks alone comes out empty in both modes.
        QStringList kept;
    } cases[] = {
        {"one indented line", QStringLiteral("    make test"), {QStringLiteral("make test")}, {QStringLiteral("    make test")}},
        {"indented lines", QStringLiteral("if x; then\n  run\n    deeper\nfi"),
         {QStringLiteral("if x; then"), QStringLiteral("run"), QStringLiteral("deeper"), QStringLiteral("fi")},
         {QStringLiteral("if x; then"), QStringLiteral("  run"), QStringLiteral("    deeper"), QStringLiteral("fi")}},
        {"a tab", QStringLiteral("all:\n\tcc main.c"), {QStringLiteral("all:"), QStringLiteral("cc main.c")},
         {QStringLiteral("all:"), QStringLiteral("\tcc main.c")}},
        {"blank lines, one of blanks only", QStringLiteral("a\n\n   \n  b"),
         {QStringLiteral("a"), QString(), QString(), QStringLiteral("b")}, {QStringLiteral("a"), QString(), QString(), QStringLiteral("  b")}},
        {"blanks at the ends of lines", QStringLiteral("  a  \n b\t"), {QStringLiteral("a"), QStringLiteral("b")},
         {QStringLiteral("  a"), QStringLiteral(" b")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Eight lines are more than any case needs, so nothing is cut here. The call without the
        // last argument must give the same as `Trimmed`.
        EXPECT_EQ(textlines::wrapped(c.text, font, wide, 8), c.trimmed) << "trimmed unless asked";
        EXPECT_EQ(textlines::wrapped(c.text, font, wide, 8, Indentation::Trimmed), c.trimmed);
        EXPECT_EQ(textlines::wrapped(c.text, font, wide, 8, Indentation::Kept), c.kept);
    }
    // The last line allowed keeps its indentation too, cut with "…" as more follows.
    EXPECT_EQ(textlines::wrapped(QStringLiteral("a\n  b\n  c"), font, wide, 2, Indentation::Kept),
              (QStringList{QStringLiteral("a"), QStringLiteral("  b") + ellipsis}));
}

TEST(TextLinesTest, NoLineIsWiderThanItsRoomAroundTheWidthOfTheWholeText)
{
    const QFont font = theme::font(TextStyle::Callout);
    const QFontMetricsF metrics(font);
    for (const QString &text : {QStringLiteral("Fix the login flow when the token expires"),
                                QStringLiteral("Speed up the billing page when a user has no team"),
                                QStringLiteral("Document   the export    when paging")}) {
        // Rounded up, so `whole` is the first integer width with room for the full text. The loop
        // then goes from 4 below to 4 above it, across the point where one line turns into two.
        const int whole = int(std::ceil(metrics.horizontalAdvance(text)));
        for (int width = whole - 4; width <= whole + 4; ++width) {
            SCOPED_TRACE(qPrintable(text + QStringLiteral(" in ") + QString::number(width)));
            const QStringList two = textlines::wrapped(text, font, width, 2);
            for (const QString &line : two)
                EXPECT_LE(metrics.horizontalAdvance(line), width + 0.01);
            // A single line keeps the runs of blanks inside the text, while a break may swallow
            // those around it. That is why the two-line case compares both sides with their blanks
            // simplified.
            if (two.size() == 1)
                EXPECT_EQ(two.first(), text.trimmed()) << "one line holds all of it";
            else
                EXPECT_EQ(two.join(u' ').simplified(), text.simplified()) << "two lines hold all of it between them";
            // With one line allowed the text can't wrap, so below its full width it has to be cut,
            // and the "…" must fit within the width as well.
            const QStringList one = textlines::wrapped(text, font, width, 1);
            ASSERT_EQ(one.size(), 1);
            EXPECT_LE(metrics.horizontalAdvance(one.first()), width + 0.01);
            EXPECT_TRUE(one.first() == text.trimmed() || one.first().endsWith(ellipsis));
        }
    }
}

} // namespace
