// The two text orders: the file browser's natural order and plain text order.
#include "foundation/NaturalOrder.h"

#include <QString>

#include <gtest/gtest.h>

TEST(NaturalOrder, DigitsCompareByValueAndCaseIsFolded)
{
    EXPECT_LT(naturalCompare(u"v2", u"v10"), 0);
    EXPECT_GT(naturalCompare(u"v10", u"v2"), 0);
    EXPECT_EQ(naturalCompare(u"Build", u"build"), 0);
}

TEST(PlainTextOrder, CodePointsOfTheComposedTexts)
{
    struct Case
    {
        QString a;
        QString b;
        bool less;
    };
    const Case cases[] = {
        {QStringLiteral("Zeta"), QStringLiteral("alpha"), true},   // capitals first
        {QStringLiteral("alpha"), QStringLiteral("Zeta"), false},
        {QStringLiteral("ab"), QStringLiteral("abc"), true},       // a prefix first
        {QStringLiteral("abc"), QStringLiteral("abc"), false},     // never less than itself
        // Beyond U+FFFF sorts after U+FF21, though its UTF-16 form starts with a lower unit.
        {QStringLiteral("\uFF21"), QStringLiteral("\U0001F41B"), true},
        {QStringLiteral("\U0001F41B"), QStringLiteral("\uFF21"), false},
        // An accent typed as a combining mark sorts as its composed letter: é (U+00E9) after f.
        {QStringLiteral("f"), QStringLiteral("e\u0301"), true},
        {QStringLiteral("e\u0301"), QStringLiteral("\u00e9"), false},
        {QStringLiteral("\u00e9"), QStringLiteral("e\u0301"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plainTextLess(c.a, c.b), c.less) << c.a.toStdString() << " < " << c.b.toStdString();
}
