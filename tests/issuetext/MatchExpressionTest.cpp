/*
 * Feeds typed search texts to issuetext::matchExpression and compares each result with the exact
 * expression expected, or with no value when nothing searchable remains. One parameterised test
 * body serves the whole table, so a new input needs only a new row. In the expected strings a star
 * after the closing quote marks a prefix term, and a phrase has none.
 */
#include "issuetext/MatchExpression.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

namespace {

struct Case
{
    // GoogleTest takes this as the suffix of the test's name, so it must be unique in the table
    // and hold only ASCII letters, digits and underscores.
    const char *name;
    QString typed;
    // No value means that no term was left, as for "*".
    std::optional<QString> expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Case. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class MatchExpressionTest : public testing::TestWithParam<Case>
{
};

TEST_P(MatchExpressionTest, BuildsTheExpectedTerms)
{
    const Case &c = GetParam();
    // White space separates terms, but a dropped bracket does not: "NEAR(login timeout, 2)"
    // expects NEARlogin as one term. Punctuation inside a word stays, so "-release-1.2." loses
    // just its outer hyphen and stop.
    EXPECT_EQ(issuetext::matchExpression(c.typed), c.expected) << qPrintable(c.typed);
}

// Shared by the rows whose text holds no letter or digit.
const std::optional<QString> none;

// Every plain word is a required prefix term; a quoted run is a phrase; what FTS5 would read as
// syntax is never passed through.
INSTANTIATE_TEST_SUITE_P(
    Typed, MatchExpressionTest,
    testing::Values(
        Case{"PlainWords", QStringLiteral("fix login timeout"), QStringLiteral("\"fix\"* \"login\"* \"timeout\"*")},
        Case{"PhraseThenWord", QStringLiteral("\"time out\" api"), QStringLiteral("\"time out\" \"api\"*")},
        Case{"WordsAroundPhrase", QStringLiteral("a \"b  c\" d"), QStringLiteral("\"a\"* \"b c\" \"d\"*")},
        Case{"PlusSigns", QStringLiteral("c++"), QStringLiteral("\"c\"*")},
        Case{"TrimmedHyphenAndStop", QStringLiteral("-release-1.2."), QStringLiteral("\"release-1.2\"*")},
        Case{"InnerPunctuationKept", QStringLiteral("foo_bar foo-bar"), QStringLiteral("\"foo_bar\"* \"foo-bar\"*")},
        Case{"UnclosedQuote", QStringLiteral("\"unclosed words"), QStringLiteral("\"unclosed\"* \"words\"*")},
        Case{"QuoteAfterPhrase", QStringLiteral("a \"b\" \"c"), QStringLiteral("\"a\"* \"b\" \"c\"*")},
        Case{"EmptyQuotes", QStringLiteral("\"\" api"), QStringLiteral("\"api\"*")},
        Case{"PhraseOfPunctuation", QStringLiteral("\"!! ??\" api"), QStringLiteral("\"api\"*")},
        Case{"ThreeQuotes", QStringLiteral("\"\"\""), none},
        Case{"Empty", QString(), none},
        Case{"OnlySpaces", QStringLiteral("   \t\n  "), none},
        Case{"OnlyPunctuation", QStringLiteral("!!! ??? ... --- ***"), none},
        Case{"Star", QStringLiteral("*"), none},
        Case{"PrefixStar", QStringLiteral("login*"), QStringLiteral("\"login\"*")},
        Case{"Near", QStringLiteral("NEAR(login timeout, 2)"),
             QStringLiteral("\"NEARlogin\"* \"timeout\"* \"2\"*")},
        Case{"NearAlone", QStringLiteral("NEAR"), QStringLiteral("\"NEAR\"*")},
        Case{"Operators", QStringLiteral("AND OR NOT"), QStringLiteral("\"AND\"* \"OR\"* \"NOT\"*")},
        Case{"UnbalancedBrackets", QStringLiteral("((login OR (timeout"), QStringLiteral("\"login\"* \"OR\"* \"timeout\"*")},
        Case{"ClosingBrackets", QStringLiteral("login))) ]"), QStringLiteral("\"login\"*")},
        Case{"ColumnFilter", QStringLiteral("title:login {body}: x ^start"),
             QStringLiteral("\"titlelogin\"* \"body\"* \"x\"* \"start\"*")},
        Case{"SingleQuotes", QStringLiteral("'single quotes'"), QStringLiteral("\"single\"* \"quotes\"*")},
        Case{"Accents", QStringLiteral("Größe café"), QStringLiteral("\"Größe\"* \"café\"*")},
        Case{"OutsideBasicPlane", QStringLiteral("𝔘nicode 😀"), QStringLiteral("\"𝔘nicode\"*")},
        Case{"UnicodeSpaces", QStringLiteral("login\u3000time\u00a0out"),
             QStringLiteral("\"login\"* \"time\"* \"out\"*")},
        Case{"ControlCharacters", QStringLiteral("lo\u0000gin\u0007"), QStringLiteral("\"login\"*")},
        Case{"LoneSurrogate", QString(QChar(0xd800)) + QStringLiteral("x"), QStringLiteral("\"x\"*")}),
    [](const testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

} // namespace
