/*
 * Feeds byte strings to an emulated screen, with no program behind it, and checks the cells,
 * cursor, modes, replies and scrollback that result. Many inputs are fed again cut in two at each
 * byte, because a read from a terminal can end anywhere and the outcome must not depend on where.
 * feed() shows its text at once, while feedRead() may hold back a last character until more input
 * or flush(). Rows count from 0 at the top of the screen, and negative rows reach back into the
 * scrollback.
 */
#include "terminal/TerminalScreen.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace terminal;

namespace {

// Each piece is a call of its own, so the boundary between two pieces stands for the end of a
// read.
TerminalScreen &fed(TerminalScreen &screen, std::initializer_list<QByteArray> pieces)
{
    for (const QByteArray &piece : pieces)
        screen.feed(piece);
    return screen;
}

} // namespace

TEST(TerminalScreen, DrawsTextAndMovesTheCursor)
{
    TerminalScreen screen(5, 20);
    screen.feed("hello\r\nworld");
    EXPECT_EQ(screen.rowText(0), QStringLiteral("hello"));
    EXPECT_EQ(screen.rowText(1), QStringLiteral("world"));
    // QPoint puts the column first: column 5 of row 1, just past the d.
    EXPECT_EQ(screen.cursor(), QPoint(5, 1));
    // Rows without text keep their line breaks, so five rows always give four of them.
    EXPECT_EQ(screen.screenText(), QStringLiteral("hello\nworld\n\n\n"));
}

struct CellCase
{
    const char *name;
    QByteArray bytes;
    // Compared only if the cell lacks the matching default flag; in the other rows of the table
    // the 0 is a filler.
    std::uint32_t foreground;
    std::uint32_t background;
    std::uint8_t attributes;
};

class CellStyle : public testing::TestWithParam<CellCase>
{
};

TEST_P(CellStyle, ComesFromTheSequences)
{
    const CellCase &c = GetParam();
    TerminalScreen screen(3, 10);
    screen.feed(c.bytes + "X");
    const TerminalCell cell = screen.cell(0, 0);
    EXPECT_EQ(cell.ch, U'X');
    EXPECT_EQ(int(cell.attributes), int(c.attributes));
    if (!cell.has(DefaultForeground)) {
        EXPECT_EQ(cell.foreground, c.foreground);
    }
    if (!cell.has(DefaultBackground)) {
        EXPECT_EQ(cell.background, c.background);
    }
}

// The attributes of a cell without any style. Setting one colour takes away that colour's flag
// alone, which is why the colour rows below name only the other one.
constexpr std::uint8_t plain = DefaultForeground | DefaultBackground;

// Colours 16 to 231 are a cube, 16 + 36r + 6g + b, with the levels 0, 95, 135, 175, 215 and 255.
// 137 is 121 past the start, so r is 3, g is 2 and b is 1, which gives af875f. From 232 on come
// greys, 8 plus 10 for each step: 244 is step 12, so 128, or 808080.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CellStyle,
    testing::Values(CellCase {"plain", "", 0, 0, plain},
                    CellCase {"cube_red", "\x1b[38;5;196m", 0xff0000, 0, DefaultBackground},
                    CellCase {"cube_blue_background", "\x1b[48;5;21m", 0, 0x0000ff, DefaultForeground},
                    CellCase {"cube_mixed", "\x1b[38;5;137m", 0xaf875f, 0, DefaultBackground},
                    CellCase {"grey_ramp", "\x1b[38;5;244m", 0x808080, 0, DefaultBackground},
                    CellCase {"truecolor_foreground", "\x1b[38;2;1;2;3m", 0x010203, 0, DefaultBackground},
                    CellCase {"truecolor_background", "\x1b[48;2;10;20;30m", 0, 0x0a141e, DefaultForeground},
                    CellCase {"bold", "\x1b[1m", 0, 0, plain | Bold},
                    CellCase {"italic", "\x1b[3m", 0, 0, plain | Italic},
                    CellCase {"underline", "\x1b[4m", 0, 0, plain | Underline},
                    CellCase {"reverse", "\x1b[7m", 0, 0, plain | Reverse},
                    CellCase {"bold_truecolor_then_reset_bold", "\x1b[1;38;2;200;100;50m\x1b[22m", 0xc86432, 0,
                              DefaultBackground},
                    CellCase {"reset", "\x1b[1;4;38;5;196m\x1b[0m", 0, 0, plain}),
    [](const testing::TestParamInfo<CellCase> &p) { return std::string(p.param.name); });

TEST(TerminalScreen, SixteenColoursComeFromThePalette)
{
    TerminalScreen screen(3, 10);
    // 31 and 38;5;1 name the same palette entry, so A and B must agree. The shade itself is left
    // open, except that it must not be black.
    screen.feed("\x1b[31mA\x1b[38;5;1mB");
    EXPECT_FALSE(screen.cell(0, 0).has(DefaultForeground));
    EXPECT_EQ(screen.cell(0, 0).foreground, screen.cell(0, 1).foreground);
    EXPECT_NE(screen.cell(0, 0).foreground, 0u);
}

TEST(TerminalScreen, WideCharactersTakeTwoCells)
{
    TerminalScreen screen(3, 10);
    // U+6F22 is two columns wide: its first cell holds the character with width 2, the second has
    // width 0 and adds nothing to the row's text, so the x lands in column 2.
    screen.feed("\xe6\xbc\xa2x");
    EXPECT_EQ(screen.cell(0, 0).width, 2);
    EXPECT_EQ(screen.cell(0, 1).width, 0);
    EXPECT_EQ(screen.cell(0, 2).ch, U'x');
    EXPECT_EQ(screen.rowText(0), QString::fromUtf8("\xe6\xbc\xa2x"));
}

TEST(TerminalScreen, ARepeatRepeatsTheLastCharacterAndNeverHangs)
{
    // libvterm looped for ever repeating a character that takes no cell, or none at all.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString row;
    };
    // The number before b says how many more times the last character is drawn, so x with 3 gives
    // four, and a missing number counts as 1. A style change in between does not make the screen
    // forget the character. With nothing before it, or only U+200B, which takes no cell, nothing
    // is repeated. The huge count must come to an end with the 20 columns filled.
    const Case cases[] = {
        {"three_more", "x\x1b[3b", "xxxx"},
        {"default_one", "ab\x1b[b", "abb"},
        {"after_a_colour", "y\x1b[1m\x1b[2b", "yyy"},
        {"wide", "\xe4\xb8\xad\x1b[2b", QString::fromUtf8("\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad")},
        {"nothing_before", "\x1b[5bz", "z"},
        {"no_cell_before", "\xe2\x80\x8b\x1b[5bz", "z"},
        {"huge_count", "-\x1b[999999999b", QString(20, u'-')},
    };
    for (const Case &c : cases) {
        TerminalScreen screen(3, 20);
        screen.feed(c.bytes);
        EXPECT_EQ(screen.rowText(0), c.row) << c.name;
    }
}

TEST(TerminalScreen, AWideCharacterFitsEvenWhereOneColumnWasAskedFor)
{
    // libvterm wrote a two-cell character's second cell past a one-column line.
    TerminalScreen narrow(3, 1);
    // Both the constructor and resize() raise the width to minCols. One wide character then fits
    // on a row and the second wraps to the next.
    EXPECT_EQ(narrow.cols(), TerminalScreen::minCols);
    narrow.feed("\xe4\xb8\xad\xe4\xb8\xad");
    EXPECT_EQ(narrow.rowText(0), QString::fromUtf8("\xe4\xb8\xad"));
    EXPECT_EQ(narrow.rowText(1), QString::fromUtf8("\xe4\xb8\xad"));
    TerminalScreen resized(3, 10);
    resized.resize(3, 1);
    EXPECT_EQ(resized.cols(), TerminalScreen::minCols);
    resized.feed("\xe4\xb8\xad");
    EXPECT_EQ(resized.cell(0, 0).width, 2);
}

TEST(TerminalScreen, CombiningMarksStayWithTheirCell)
{
    TerminalScreen screen(3, 10);
    // U+0301 takes no column of its own: it joins the e in column 0, and the exclamation mark
    // follows directly in column 1.
    screen.feed("e\xcc\x81!");
    EXPECT_EQ(screen.cellText(0, 0), QString::fromUtf8("e\xcc\x81"));
    EXPECT_EQ(screen.cell(0, 1).ch, U'!');
}

struct JoinCase
{
    const char *name;
    int cols;
    QByteArray bytes;
    int row;
    int col;
    QString cell;
};

class MarksInALaterRead : public testing::TestWithParam<JoinCase>
{
};

// A combining mark that comes in a later read than its character joins it, at a line's end too
// (where libvterm, handed them in two writes, leaves the mark out): fed as reads cut anywhere, the
// screen is the one the bytes make at once.
TEST_P(MarksInALaterRead, JoinTheirCharacter)
{
    const JoinCase &c = GetParam();
    TerminalScreen whole(3, c.cols);
    whole.feed(c.bytes);
    // The undivided input is the reference. Checking it against the table first stops the test at
    // a wrong expectation instead of failing once for each cut.
    ASSERT_EQ(whole.cellText(c.row, c.col), c.cell);
    for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
        TerminalScreen screen(3, c.cols);
        screen.feedRead(c.bytes.left(cut));
        screen.feedRead(c.bytes.mid(cut));
        // Without this the last character could still be held back and missing from the
        // comparison.
        screen.flush();
        EXPECT_EQ(screen.cellText(c.row, c.col), c.cell) << "cut at " << cut;
        EXPECT_EQ(screen.cursor(), whole.cursor()) << "cut at " << cut;
    }
    // One cut leaves only one boundary; single bytes also part two marks from their character and
    // from each other in the same run.
    TerminalScreen bytewise(3, c.cols);
    for (const char byte : c.bytes)
        bytewise.feedRead(QByteArray(1, byte));
    bytewise.flush();
    EXPECT_EQ(bytewise.cellText(c.row, c.col), c.cell) << "a byte at a time";
}

// The cells are chosen so that the mark comes where joining is hardest. In line_end the stray \xae
// takes column 0, so the t fills the last column of two and the mark must neither wrap nor vanish.
// In after_a_wrap the c has already moved to row 1, and the mark has to follow it there.
INSTANTIATE_TEST_SUITE_P(
    Combining, MarksInALaterRead,
    testing::Values(
        // What a fuzzing run found: U+05AE after the "t" that fills a two-column line.
        JoinCase {"line_end", 2, "\xae" "t\xd6\xae", 0, 1, QString::fromUtf8("t\xd6\xae")},
        JoinCase {"mid_line", 10, "e\xcc\x81!", 0, 0, QString::fromUtf8("e\xcc\x81")},
        JoinCase {"two_marks", 3, "abe\xcc\x81\xcc\xa3", 0, 2, QString::fromUtf8("e\xcc\x81\xcc\xa3")},
        JoinCase {"wide_at_line_end", 4, "ab\xe6\xbc\xa2\xcc\x81", 0, 2, QString::fromUtf8("\xe6\xbc\xa2\xcc\x81")},
        JoinCase {"after_a_wrap", 2, "abc\xcc\x81", 1, 0, QString::fromUtf8("c\xcc\x81")}),
    [](const testing::TestParamInfo<JoinCase> &p) { return std::string(p.param.name); });

// A read's last character waits for the next read or flush(); a read that ends in a control
// character, or anything else after the text, leaves nothing waiting.
TEST(TerminalScreen, AReadHoldsOnlyItsLastCharacterUntilFlushed)
{
    TerminalScreen screen(3, 10);
    screen.feedRead("ab");
    // The next read might begin with a combining mark for the b, so only the a is drawn yet.
    EXPECT_TRUE(screen.holdsText());
    EXPECT_EQ(screen.rowText(0), QStringLiteral("a"));
    screen.flush();
    EXPECT_FALSE(screen.holdsText());
    EXPECT_EQ(screen.rowText(0), QStringLiteral("ab"));
    screen.feedRead("c\r\n");
    EXPECT_FALSE(screen.holdsText());
    EXPECT_EQ(screen.rowText(0), QStringLiteral("abc"));
    screen.feedRead("d\x1b[1m");
    EXPECT_FALSE(screen.holdsText());
    EXPECT_EQ(screen.rowText(1), QStringLiteral("d"));
    screen.feedRead("e");
    // The held e has to be drawn before the new f, or the two would change places.
    screen.feed("f");
    EXPECT_FALSE(screen.holdsText()) << "a feed shows everything";
    EXPECT_EQ(screen.rowText(1), QStringLiteral("def"));
}

// The line-drawing set a program chose draws its ASCII the same however the reads were cut and
// whatever came before it in a read (libvterm picks a write's set by its first byte).
TEST(TerminalScreen, TheLineDrawingSetDrawsAfterUtf8TooWhereverTheReadsAreCut)
{
    // \x1b(0 selects the line-drawing set, in which q and p are horizontal lines at different
    // heights. The two-byte é takes column 0 and the q column 1; \xe2 starts a character that the
    // p breaks off, so a replacement character takes column 2 and the p column 3.
    const QByteArray bytes("\x1b(0\xc3\xa9q\xe2p");
    TerminalScreen whole(3, 20);
    whole.feed(bytes);
    EXPECT_EQ(whole.cellText(0, 1), QString::fromUtf8("\xe2\x94\x80")) << "q after a UTF-8 character";
    EXPECT_EQ(whole.cellText(0, 3), QString::fromUtf8("\xe2\x8e\xbb")) << "p after a broken one";
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        TerminalScreen screen(3, 20);
        screen.feedRead(bytes.left(cut));
        screen.feedRead(bytes.mid(cut));
        screen.flush();
        EXPECT_EQ(screen.rowText(0), whole.rowText(0)) << "cut at " << cut;
    }
}

struct TextCase
{
    const char *name;
    QByteArray bytes;
    QString screen;
};

class Text : public testing::TestWithParam<TextCase>
{
};

// A program's output reaches the screen in reads cut anywhere, inside a character too: fed whole
// or cut in two at each byte, the same screen.
TEST_P(Text, ShowsTheSameWhereverTheReadsAreCut)
{
    const TextCase &c = GetParam();
    // The first and the last cut leave one piece empty, so feeding the input whole is covered as
    // well.
    for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
        TerminalScreen screen(3, 20);
        fed(screen, {c.bytes.left(cut), c.bytes.mid(cut)});
        EXPECT_EQ(screen.rowText(0), c.screen) << "cut at " << cut;
    }
    // And a byte at a time.
    TerminalScreen bytewise(3, 20);
    for (const char byte : c.bytes)
        bytewise.feed(QByteArray(1, byte));
    EXPECT_EQ(bytewise.rowText(0), c.screen) << "a byte at a time";
}

// Each broken character gives one U+FFFD and costs none of the text after it: in broken_off the
// \xc3 lacks its second byte, and the b that came instead is still drawn. In the last row the é
// ends a sequence with too many parameters, so what follows is plain text. Literals are split
// where a letter after a hex escape would be taken as one more digit: "\xc3" "b" is two bytes.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Text,
    testing::Values(
        TextCase {"two_bytes", "a\xc3\xa9" "b", QString::fromUtf8("a\xc3\xa9" "b")},
        TextCase {"three_bytes", "x\xe2\x82\xacy", QString::fromUtf8("x\xe2\x82\xacy")},
        TextCase {"four_bytes", "\xf0\x9f\x99\x82!", QString::fromUtf8("\xf0\x9f\x99\x82!")},
        TextCase {"wide", "\xe6\xbc\xa2\xe5\xad\x97", QString::fromUtf8("\xe6\xbc\xa2\xe5\xad\x97")},
        TextCase {"broken_off", "a\xc3" "b", QString::fromUtf8("a\xef\xbf\xbd" "b")},
        TextCase {"leading_nothing", "a\xa9\xff" "b", QString::fromUtf8("a\xef\xbf\xbd\xef\xbf\xbd" "b")},
        TextCase {"leads_in_a_row", "\xf2\xf2" "ab", QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd" "ab")},
        TextCase {"before_a_sequence", "a\xc3\x1b[1mb", QString::fromUtf8("a\xef\xbf\xbd" "b")},
        TextCase {"after_a_dropped_sequence", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1\xc3\xa9;1m",
                  QString::fromUtf8("\xc3\xa9;1m")}),
    [](const testing::TestParamInfo<TextCase> &p) { return std::string(p.param.name); });

struct MessageCase
{
    const char *name;
    QByteArray bytes;
    QStringList payloads;
    QString screen;
};

class Messages : public testing::TestWithParam<MessageCase>
{
};

// Every message is tried whole and cut in two at each byte, as two reads of the terminal would.
TEST_P(Messages, ReachTheHandlerWholeWhereverTheyAreCut)
{
    const MessageCase &c = GetParam();
    for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
        TerminalScreen screen(3, 30);
        QStringList seen;
        screen.setOscHandler(7777, [&seen](const QByteArray &payload) { seen << QString::fromUtf8(payload); });
        fed(screen, {c.bytes.left(cut), c.bytes.mid(cut)});
        // A message handed over in halves, or twice, would show as extra entries in the list.
        EXPECT_EQ(seen, c.payloads) << "cut at " << cut;
        EXPECT_EQ(screen.rowText(0), c.screen) << "cut at " << cut;
    }
}

// The number must match as a whole, so neither 777 nor 77777 reaches the handler for 7777, and
// neither is drawn. The payload is what follows the first semicolon, later semicolons and spaces
// included, and is empty if there is none. The cancel character \x18 drops an open message,
// whereas an escape ends and delivers it; the sequence which that escape begins still takes
// effect.
INSTANTIATE_TEST_SUITE_P(
    Osc, Messages,
    testing::Values(
        MessageCase {"bell", "\x1b]7777;state:working\x07", {"state:working"}, ""},
        MessageCase {"string_terminator", "\x1b]7777;changed\x1b\\", {"changed"}, ""},
        MessageCase {"verbatim_payload", "\x1b]7777;pr:https://x/a;b=c d\x07", {"pr:https://x/a;b=c d"}, ""},
        MessageCase {"empty_payload", "\x1b]7777\x07", {""}, ""},
        MessageCase {"text_around", "ab\x1b]7777;one\x07" "cd\x1b]7777;two\x1b\\ef", {"one", "two"}, "abcdef"},
        MessageCase {"other_number_ignored", "a\x1b]7778;x\x07" "b", {}, "ab"},
        MessageCase {"prefix_number_ignored", "\x1b]777;x\x07\x1b]77777;y\x07", {}, ""},
        MessageCase {"cancelled", "a\x1b]7777;lost\x18" "b", {}, "ab"},
        MessageCase {"utf8_payload", "\x1b]7777;state:na\xc3\xafve\x07", {QString::fromUtf8("state:na\xc3\xafve")}, ""},
        MessageCase {"escape_ends_it", "\x1b]7777;x\x1b[1mB", {"x"}, "B"}),
    [](const testing::TestParamInfo<MessageCase> &p) { return std::string(p.param.name); });

TEST(TerminalScreen, AMessageOverTheLimitIsDroppedAndTheScreenGoesOn)
{
    TerminalScreen screen(3, 30);
    int calls = 0;
    screen.setOscHandler(7777, [&calls](const QByteArray &) { ++calls; });
    // No piece alone exceeds the limit, but five quarters together do, so the length has to be
    // summed across feeds.
    const QByteArray huge(TerminalScreen::maxMessageBytes / 4, 'x');
    screen.feed("\x1b]7777;");
    for (int i = 0; i < 5; ++i)
        screen.feed(huge);
    screen.feed("\x07ok\x1b]7777;small\x07");
    // Only the small message was delivered. The bell still ends the dropped one, or ok would have
    // been swallowed with it.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(screen.rowText(0), QStringLiteral("ok"));
}

TEST(TerminalScreen, ASequenceWithMoreParametersThanLibvtermHoldsIsDroppedWhole)
{
    // Seventeen parameters made libvterm write past its own list; sixteen still apply.
    const QByteArray sixteen = "\x1b[" + QByteArray("0;").repeated(15) + "1m";
    // Sixteen separators in front of the 31 make seventeen parameters, just one too many. The
    // other two use a private mode with colons and a cursor movement, so the limit is tried on
    // more than styles and semicolons.
    for (const QByteArray &tooMany : {"\x1b[" + QByteArray("1;").repeated(16) + "31m", "\x1b[?" + QByteArray("1:").repeated(40) + "h",
                                      "\x1b[" + QByteArray("2;").repeated(60) + "H"}) {
        // Pieces of one byte, of seven and the whole: the parameters have to be counted across
        // feeds.
        for (const qsizetype cut : {qsizetype(1), qsizetype(7), tooMany.size()}) {
            TerminalScreen screen(3, 30);
            for (qsizetype at = 0; at < tooMany.size(); at += cut)
                screen.feed(tooMany.mid(at, cut));
            // The sixteenth parameter is the 1 for bold. A plain o shows that the dropped sequence
            // left nothing behind, and a bold b that one of the permitted length still works to
            // its last parameter.
            fed(screen, {"ok", sixteen, "b"});
            EXPECT_EQ(screen.rowText(0), QStringLiteral("okb")) << tooMany.constData() << cut;
            EXPECT_FALSE(screen.cell(0, 0).has(Bold)) << tooMany.constData();
            EXPECT_TRUE(screen.cell(0, 2).has(Bold)) << tooMany.constData();
        }
    }
}

TEST(TerminalScreen, ASequenceBrokenIntoIsNeverLeftToLibvtermUnfinished)
{
    // libvterm went on counting a sequence's parameters in the text after it and wrote past the
    // sixteen it holds. Whatever breaks into a sequence, the screen goes on; fed whole and a byte
    // at a time alike.
    const QByteArray many = QByteArray(";").repeated(20);
    struct Case
    {
        const char *name;
        // Rows with a zero byte inside pass a length to QByteArray, which would otherwise end the
        // text at that byte.
        QByteArray bytes;
        QStringList rows;
    };
    // A control character inside a sequence acts at once and the sequence goes on: in
    // line_feed_inside the cursor drops a row but keeps its column, so the b stands below and to
    // the right of the a. A cancel or a second escape gives up the open sequence. A byte of UTF-8
    // text gives it up too, but is drawn itself, and so is all that follows, semicolons included.
    const Case cases[] = {
        {"control_inside", QByteArray("a\x1b[\x00", 4) + many + "mb", {"ab", ""}},
        {"line_feed_inside", "a\x1b[1\n;1mb", {"a", " b"}},
        {"too_long", "a\x1b[" + QByteArray("1").repeated(300) + many + "mb", {"ab", ""}},
        {"delete_inside", "a\x1b[1\x7fmb", {"ab", ""}},
        {"cancelled", "a\x1b[1;2\x18" "b", {"ab", ""}},
        {"escape_inside", "a\x1b[1;\x1b[mb", {"ab", ""}},
        {"text_byte_inside", "a\x1b[1\xc3\xa9" + many + "mb", {QString::fromUtf8("a\xc3\xa9" + many + "mb"), ""}},
        {"control_after_escape", QByteArray("a\x1b\x00[", 4) + many + "mb", {"ab", ""}},
        {"escape_twice", "a\x1b\x1b[1mb", {"ab", ""}},
        {"text_byte_after_escape", "a\x1b\xc3\xa9" "b", {QString::fromUtf8("a\xc3\xa9" "b"), ""}},
        {"designation", "a\x1b(Bb", {"ab", ""}},
        {"intermediate_then_message", "a\x1b+]2;t\x07" "b", {"a2;tb", ""}},
        {"intermediate_then_sequence", "a\x1b#[" + many + "mb", {QString::fromUtf8("a" + many + "mb"), ""}},
    };
    for (const Case &c : cases) {
        // The first step feeds everything in one call, the second a byte at a time.
        for (const qsizetype step : {c.bytes.size(), qsizetype(1)}) {
            TerminalScreen screen(3, 40);
            for (qsizetype at = 0; at < c.bytes.size(); at += step)
                screen.feed(c.bytes.mid(at, step));
            EXPECT_EQ((QStringList{screen.rowText(0), screen.rowText(1)}), c.rows) << c.name << " step " << step;
        }
    }
}

TEST(TerminalScreen, AControlAfterAnEscapeLeavesTheTitleWholeWhereverTheReadsAreCut)
{
    // An escape, a control character, then a title: libvterm, handed the escape, read the title as
    // its own and cut it short where a read ended.
    const QByteArray bytes = QByteArray("\x1b\x00]0;claude \xe2\x9c\xb3 app\x07x", 21);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        TerminalScreen screen(3, 30);
        QStringList titles;
        screen.setTitleHandler([&titles](const QString &title) { titles << title; });
        fed(screen, {bytes.left(cut), bytes.mid(cut)});
        // One entry is expected at each cut; a title reported before it was complete would add
        // another or come out short.
        EXPECT_EQ(titles, QStringList{QString::fromUtf8("claude \xe2\x9c\xb3 app")}) << "cut at " << cut;
        EXPECT_EQ(screen.rowText(0), u"x") << "cut at " << cut;
    }
}

TEST(TerminalScreen, TitleFollowsTheProgramEvenInPieces)
{
    TerminalScreen screen(3, 30);
    QStringList titles;
    screen.setTitleHandler([&titles](const QString &title) { titles << title; });
    // Three titles are sent but two reported: the handler is called only when the title changes,
    // and the last message repeats the one before with a different ending.
    fed(screen, {"\x1b]2;bu", "ild\x07", "\x1b]0;tests\x1b\\", "\x1b]0;tests\x07"});
    EXPECT_EQ(screen.title(), QStringLiteral("tests"));
    EXPECT_EQ(titles, (QStringList {QStringLiteral("build"), QStringLiteral("tests")}));
}

struct ModeCase
{
    const char *name;
    std::vector<QByteArray> pieces;
    bool bracketedPaste;
    bool applicationCursorKeys;
};

class Modes : public testing::TestWithParam<ModeCase>
{
};

TEST_P(Modes, FollowTheProgram)
{
    const ModeCase &c = GetParam();
    TerminalScreen screen(3, 30);
    for (const QByteArray &piece : c.pieces)
        screen.feed(piece);
    EXPECT_EQ(screen.bracketedPaste(), c.bracketedPaste);
    EXPECT_EQ(screen.applicationCursorKeys(), c.applicationCursorKeys);
}

// Private mode 1 is application cursor keys and 2004 bracketed paste, and a single sequence can
// set both. Without the question mark the number belongs to another set of modes and must change
// neither. An escape followed by c resets the terminal and with it both modes; its literal is
// split because c is a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Decset, Modes,
    testing::Values(ModeCase {"off_at_first", {}, false, false},
                    ModeCase {"paste_on", {"\x1b[?2004h"}, true, false},
                    ModeCase {"paste_on_then_off", {"\x1b[?2004h", "x\x1b[?2004l"}, false, false},
                    ModeCase {"paste_on_in_pieces", {"\x1b[?20", "04h"}, true, false},
                    ModeCase {"paste_among_others", {"\x1b[?1;2004h"}, true, true},
                    ModeCase {"without_question_mark_is_another_mode", {"\x1b[2004h"}, false, false},
                    ModeCase {"full_reset", {"\x1b[?1;2004h", "\x1b" "c"}, false, false}),
    [](const testing::TestParamInfo<ModeCase> &p) { return std::string(p.param.name); });

struct KeyboardCase
{
    const char *name;
    QByteArray bytes;
    int flags;
    QByteArray answer;
};

class KeyboardFlags : public testing::TestWithParam<KeyboardCase>
{
};

TEST_P(KeyboardFlags, FollowPushPopSetAndQuery)
{
    const KeyboardCase &c = GetParam();
    for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
        TerminalScreen screen(3, 30);
        QByteArray answer;
        screen.setOutputHandler([&answer](const QByteArray &bytes) { answer += bytes; });
        fed(screen, {c.bytes.left(cut), c.bytes.mid(cut)});
        EXPECT_EQ(screen.keyboardFlags(), c.flags) << "cut at " << cut;
        EXPECT_EQ(answer, c.answer) << "cut at " << cut;
        // These sequences must leave no text behind, even when a cut falls inside one.
        EXPECT_EQ(screen.rowText(0), QString()) << "cut at " << cut;
    }
}

// The flags are kept on a stack. > pushes a value, 0 if none is given, and < pops as many as it
// says, one by default; popping past the bottom leaves 0. = changes the current value in place:
// alone it replaces it, with 2 it adds bits, 1 and 8 giving 9, and with 3 it clears them, 9
// without 1 giving 8. ? sends the current value to the output handler.
INSTANTIATE_TEST_SUITE_P(
    Kitty, KeyboardFlags,
    testing::Values(KeyboardCase {"none", "", 0, ""},
                    KeyboardCase {"push", "\x1b[>1u", 1, ""},
                    KeyboardCase {"push_twice", "\x1b[>1u\x1b[>9u", 9, ""},
                    KeyboardCase {"push_twice_pop_once", "\x1b[>1u\x1b[>9u\x1b[<u", 1, ""},
                    KeyboardCase {"pop_more_than_pushed_resets", "\x1b[>1u\x1b[>9u\x1b[<5u", 0, ""},
                    KeyboardCase {"pop_two", "\x1b[>1u\x1b[>3u\x1b[>9u\x1b[<2u", 1, ""},
                    KeyboardCase {"push_without_flags", "\x1b[>1u\x1b[>u", 0, ""},
                    KeyboardCase {"set", "\x1b[=5u", 5, ""},
                    KeyboardCase {"set_or", "\x1b[>1u\x1b[=8;2u", 9, ""},
                    KeyboardCase {"set_clear", "\x1b[>9u\x1b[=1;3u", 8, ""},
                    KeyboardCase {"query_none", "\x1b[?u", 0, "\x1b[?0u"},
                    KeyboardCase {"query_pushed", "\x1b[>9u\x1b[?u", 9, "\x1b[?9u"},
                    KeyboardCase {"query_after_pop", "\x1b[>9u\x1b[<1u\x1b[?u", 0, "\x1b[?0u"},
                    KeyboardCase {"full_reset", "\x1b[>9u\x1b" "c", 0, ""}),
    [](const testing::TestParamInfo<KeyboardCase> &p) { return std::string(p.param.name); });

TEST(TerminalScreen, ACsiUWithoutLeaderIsNotAKeyboardSequence)
{
    TerminalScreen screen(3, 30);
    // A u without one of the leading signs >, <, = or ? must leave the pushed 1 alone. It may move
    // the cursor, so the test asks only that ab is somewhere in the row.
    screen.feed("\x1b[>1u\x1b[u\x1b[1uab");
    EXPECT_EQ(screen.keyboardFlags(), 1);
    EXPECT_TRUE(screen.rowText(0).contains(QStringLiteral("ab")));
}

TEST(TerminalScreen, AnswersStatusQueries)
{
    TerminalScreen screen(5, 30);
    QByteArray answer;
    screen.setOutputHandler([&answer](const QByteArray &bytes) { answer += bytes; });
    // Positions in sequences count from 1 with the row first, so the report repeats the 3;7 just
    // set, although cursor() would give (6, 2).
    screen.feed("\x1b[3;7H\x1b[6n");
    EXPECT_EQ(answer, QByteArray("\x1b[3;7R"));
    answer.clear();
    // Asks the terminal to identify itself; only the beginning of the reply is fixed here.
    screen.feed("\x1b[c");
    EXPECT_TRUE(answer.startsWith("\x1b[?")) << answer.toStdString();
}

namespace {

// Line breaks go between the lines and not after the last one, so the last line stays on the
// bottom row and no extra row scrolls: 30 lines on a screen of 5 rows push exactly 25 out.
QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            bytes += "\r\n";
        bytes += "line" + QByteArray::number(i);
    }
    return bytes;
}

} // namespace

TEST(TerminalScreen, LinesLeavingTheTopGoToTheScrollback)
{
    TerminalScreen screen(5, 20);
    screen.feed(numberedLines(30));
    ASSERT_EQ(screen.scrollbackLines(), 25);
    EXPECT_EQ(screen.scrollbackPushed(), 25u);
    // -1 is the line that left last, so going from -25 up to 0 reads the lines in order without a
    // gap. Above the oldest line the text is empty.
    EXPECT_EQ(screen.rowText(-1), QStringLiteral("line24"));
    EXPECT_EQ(screen.rowText(-25), QStringLiteral("line0"));
    EXPECT_EQ(screen.rowText(0), QStringLiteral("line25"));
    EXPECT_EQ(screen.rowText(-26), QString());
}

TEST(TerminalScreen, ScrollbackKeepsColoursAndIsBounded)
{
    TerminalScreen screen(2, 20, 10);
    screen.feed("\x1b[38;2;9;8;7mred\x1b[0m\r\n");
    screen.feed(numberedLines(30));
    // The third constructor argument is the limit of 10. scrollbackPushed() goes on counting lines
    // beyond it, so it tells how many ever left and not how many are kept.
    EXPECT_EQ(screen.scrollbackLines(), 10);
    // "red" and line0 to line27 left the screen; the last ten are kept.
    EXPECT_EQ(screen.scrollbackPushed(), 29u);
    EXPECT_EQ(screen.rowText(-10), QStringLiteral("line18"));
    EXPECT_EQ(screen.rowText(-1), QStringLiteral("line27"));

    // The first screen has long dropped its coloured line, so the colour is checked on one where
    // that line is still kept.
    TerminalScreen coloured(2, 20);
    coloured.feed("\x1b[38;2;9;8;7mred\x1b[0m\r\na\r\nb");
    ASSERT_EQ(coloured.scrollbackLines(), 1);
    EXPECT_EQ(coloured.cell(-1, 0).foreground, 0x090807u);
    EXPECT_FALSE(coloured.cell(-1, 0).has(DefaultForeground));
}

// Made shorter with text below the cursor, the screen pushes lines to the scrollback and libvterm
// moves the cursor up past the top; it stays on the screen, where what follows is written.
TEST(TerminalScreen, AShorterScreenKeepsTheCursorOnIt)
{
    TerminalScreen screen(10, 4);
    // The letters fill rows 0 to 6, and the cursor then goes back to row 1, leaving text below it
    // that must be taken into account when only three rows remain.
    screen.feed("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\x1b[2;2H");
    ASSERT_EQ(screen.cursor(), QPoint(1, 1));
    screen.resize(3, 4);
    EXPECT_EQ(screen.cursor(), QPoint(1, 0));
    // Erasing and writing at the cursor shows that the reported position is the one really used:
    // the z lands in column 1 and the cursor moves on to column 2.
    screen.feed("\x1b[3Xz");
    EXPECT_EQ(screen.cursor(), QPoint(2, 0));
    EXPECT_EQ(screen.cell(0, 1).ch, U'z');
}

// A line with a wide character comes back from the scrollback into a screen too narrow for it
// there: the character that no longer fits comes back blank, and the rest of the line as it was.
TEST(TerminalScreen, ALineComingBackIntoANarrowerScreenDropsTheWideCharacterThatNoLongerFits)
{
    TerminalScreen screen(2, 20);
    // The second line feed pushes the first line off the two-row screen, with x in column 0 and
    // the wide character in columns 1 and 2.
    screen.feed("x\xe4\xb8\xad\r\n\r\n");
    ASSERT_EQ(screen.scrollbackLines(), 1);
    // Growing taller brings that line back, but with two columns only half of the wide character
    // would fit, so column 1 must be an ordinary blank cell of width 1.
    screen.resize(6, 2);
    EXPECT_EQ(screen.scrollbackLines(), 0);
    EXPECT_EQ(screen.cellText(0, 0), QStringLiteral("x"));
    EXPECT_EQ(screen.cell(0, 1).ch, 0U);
    EXPECT_EQ(screen.cell(0, 1).width, 1);
    screen.feed("\x1b[Hyz");
    EXPECT_EQ(screen.rowText(0), QStringLiteral("yz"));
}

// A scrolling region set for a taller screen does not outlive a resize (libvterm kept it, and the
// next line feed in it moved memory of a negative size): the whole screen scrolls again, and the
// cursor stays where it was.
TEST(TerminalScreen, AResizeGivesTheScrollingRegionBackToTheWholeScreen)
{
    // The second input also sets left and right margins, columns 3 to 8, which take effect only
    // once mode 69 is on.
    for (const QByteArray &margins : {QByteArray("\x1b[7;20r"), QByteArray("\x1b[?69h\x1b[3;8s\x1b[7;20r")}) {
        SCOPED_TRACE(margins.toStdString());
        TerminalScreen screen(24, 10);
        screen.feed(margins + "\x1b[2;3H");
        screen.resize(2, 11);
        // Row 2, column 3 as sent is (2, 1) counted from 0, and that position still exists in the
        // smaller screen.
        EXPECT_EQ(screen.cursor(), QPoint(2, 1));
        // The line feeds go past the last row and so must scroll the whole screen. Eleven letters
        // are exactly the new width and would be broken up by side margins that were still in
        // force.
        screen.feed("\r\n\r\nabcdefghijk");
        EXPECT_EQ(screen.rowText(1), QStringLiteral("abcdefghijk")) << "the whole width";
        // A letter in the last column does not wrap by itself; the cursor moves down only when
        // another character comes.
        EXPECT_EQ(screen.cursor().y(), 1);
    }
}

TEST(TerminalScreen, GrowingTallerBringsLinesBackAndLosesNone)
{
    TerminalScreen screen(5, 20);
    screen.feed(numberedLines(30));
    screen.resize(10, 20);
    QStringList all;
    // Walks from the oldest scrollback line to the bottom of the screen, so a line that was lost,
    // doubled or out of order breaks the numbering checked below.
    for (int row = -screen.scrollbackLines(); row < screen.rows(); ++row) {
        if (!screen.rowText(row).isEmpty())
            all << screen.rowText(row);
    }
    ASSERT_EQ(all.size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(all[i], QStringLiteral("line%1").arg(i));
    // There were 25 before. Fewer now means that some moved back onto the screen; how many is left
    // open.
    EXPECT_LT(screen.scrollbackLines(), 25);
}

TEST(TerminalScreen, DamageCoversOnlyWhatChanged)
{
    TerminalScreen screen(5, 10);
    screen.feed("\x1b[3;1H");
    // takeDamage() hands over the changed area and empties it, so this call clears what the setup
    // caused and the next one sees the X alone.
    screen.takeDamage();
    screen.feed("X");
    const QRect damage = screen.takeDamage();
    EXPECT_EQ(damage.top(), 2);
    EXPECT_EQ(damage.bottom(), 2);
    EXPECT_TRUE(damage.contains(0, 2));
    // One column beyond the X is allowed, which is where the cursor moves.
    EXPECT_LE(damage.right(), 1);
    EXPECT_TRUE(screen.takeDamage().isEmpty());
}

TEST(TerminalScreen, ScrollingDamagesTheScreen)
{
    TerminalScreen screen(3, 10);
    screen.feed("a\r\nb\r\nc");
    screen.takeDamage();
    screen.feed("\r\nd");
    // A line feed on the bottom row shifts all the others, so the whole screen has to be redrawn:
    // 10 columns by 3 rows from the corner.
    EXPECT_EQ(screen.takeDamage(), QRect(0, 0, 10, 3));
    EXPECT_EQ(screen.screenText(), QStringLiteral("b\nc\nd"));
}

TEST(TerminalScreen, SelectionTextSpansLines)
{
    TerminalScreen screen(3, 10);
    screen.feed("hello\r\nworld");
    // The arguments are first row and column, then last row and column, the last one included:
    // from column 2 to the end of the first line, and columns 0 to 2 of the second.
    EXPECT_EQ(screen.text(0, 2, 1, 2), QStringLiteral("llo\nwor"));
}

TEST(TerminalScreen, AlternateScreenLeavesTheMainOneAlone)
{
    TerminalScreen screen(3, 10);
    screen.feed("main");
    // Mode 1049 switches to a separate screen. Clearing and writing there must not touch the main
    // one, whose text is back when the mode is turned off.
    screen.feed("\x1b[?1049h\x1b[2J\x1b[Halt");
    EXPECT_TRUE(screen.altScreen());
    EXPECT_EQ(screen.rowText(0), QStringLiteral("alt"));
    screen.feed("\x1b[?1049l");
    EXPECT_FALSE(screen.altScreen());
    EXPECT_EQ(screen.rowText(0), QStringLiteral("main"));
}
