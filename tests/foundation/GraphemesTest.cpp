/*
 * Checks that graphemes::prefix cuts a text after a number of whole characters as a reader sees
 * them, not of UTF-16 code units. One loop runs a table of cases, and the name of the case is put
 * in the trace of a failure.
 */
#include "foundation/Graphemes.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphemesTest, APrefixCountsCharactersAndSplitsNone)
{
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // one character, four code units
    const QString accented = QStringLiteral("e\u0301");            // e and a combining acute accent
    struct Case
    {
        const char *name;
        QString text;
        qsizetype count;
        QString expected;
    };
    // Three thumbs are 12 code units; asked for 2 characters, the prefix has to be the first 8
    // units.
    const Case cases[] = {
        {"a short text stays whole", QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {"exactly as long stays whole", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"plain letters are cut", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {"an emoji counts once", thumb + thumb + thumb, 2, thumb + thumb},
        {"fewer characters than code units stays whole", thumb + thumb, 3, thumb + thumb},
        {"a combining mark stays with its letter", accented + accented + QStringLiteral("x"), 2, accented + accented},
        {"nothing asked gives nothing", QStringLiteral("abc"), 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemes::prefix(c.text, c.count), c.expected);
    }
}

} // namespace
