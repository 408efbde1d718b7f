// Text from GitHub loses every control character and escape sequence before it reaches a prompt, a
// brief or a terminal; tabs, line feeds and every printable character stay as they were.
#include "foundation/OutsideText.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    QString text;
    QString clean;
};

} // namespace

TEST(OutsideText, ControlsAndWholeEscapeSequencesGoPrintableTextStays)
{
    const QString esc(QChar(0x1b));
    const QList<Case> cases{
        {"plain text with tab and line feed", QStringLiteral("Fix\tlogin\nnow ü 😀"), QStringLiteral("Fix\tlogin\nnow ü 😀")},
        {"window title set with BEL", esc + QStringLiteral("]0;owned\x07") + QStringLiteral("Title"), QStringLiteral("Title")},
        {"OSC ended by ESC backslash", QStringLiteral("a") + esc + QStringLiteral("]8;;https://x\\") + esc
                                           + QStringLiteral("\\b"),
         QStringLiteral("ab")},
        {"the private message", QStringLiteral("Hi ") + esc + QStringLiteral("]7777;pr:https://github.com/acme/infra/pull/1\x07"),
         QStringLiteral("Hi ")},
        {"clear screen", esc + QStringLiteral("[2JTitle"), QStringLiteral("Title")},
        {"colour", esc + QStringLiteral("[31mred") + esc + QStringLiteral("[0m"), QStringLiteral("red")},
        {"private mode", esc + QStringLiteral("[?2004lx"), QStringLiteral("x")},
        {"charset escape", esc + QStringLiteral("(Bx"), QStringLiteral("x")},
        {"two-character escape", esc + QStringLiteral("cx"), QStringLiteral("x")},
        {"carriage return, backspace, NUL, DEL", QStringLiteral("a\rb\bc") + QChar(0) + QStringLiteral("d\x7f"),
         QStringLiteral("abcd")},
        {"C1 CSI and OSC", QString(QChar(0x9b)) + QStringLiteral("2Jx") + QChar(0x9d) + QStringLiteral("0;t\x07y")
                               + QChar(0x85),
         QStringLiteral("xy")},
        {"an unfinished OSC takes the rest", QStringLiteral("x") + esc + QStringLiteral("]0;never ends"), QStringLiteral("x")},
        {"a lone ESC at the end", QStringLiteral("x") + esc, QStringLiteral("x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(outsidetext::withoutControls(c.text), c.clean) << c.name;
}

TEST(OutsideText, DirectionControlsGoUnlessKept)
{
    const QString rlo(QChar(0x202E));
    const QList<Case> cases{
        {"an override", QStringLiteral("Fix ") + rlo + QStringLiteral("nigol"), QStringLiteral("Fix nigol")},
        {"embeddings and their end", QString(QChar(0x202A)) + QStringLiteral("a") + QChar(0x202B) + QStringLiteral("b")
                                         + QChar(0x202C) + QChar(0x202D),
         QStringLiteral("ab")},
        {"isolates", QString(QChar(0x2066)) + QStringLiteral("a") + QChar(0x2067) + QChar(0x2068) + QStringLiteral("b")
                         + QChar(0x2069),
         QStringLiteral("ab")},
        {"right-to-left letters and the marks stay", QStringLiteral("\u05D0\u05D1 \u200F\u200E"),
         QStringLiteral("\u05D0\u05D1 \u200F\u200E")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(outsidetext::withoutControls(c.text), c.clean) << c.name;
    const QString turned = QStringLiteral("\x1b[2J") + rlo + QStringLiteral("x\x07");
    EXPECT_EQ(outsidetext::withoutControls(turned, outsidetext::Directions::Keep), rlo + QStringLiteral("x"));
}
