// The orders of texts: as a file browser lists names, by Unicode scalar values, and plain text order.
#include "foundation/NaturalOrder.h"

#include <QString>

#include <gtest/gtest.h>

TEST(ScalarOrder, ComparesCharacterByCharacterByScalarValue)
{
    const char32_t rocket[] = {0x1F680, 0};
    const char32_t privateUse[] = {0xE000, 0};
    const QString above = QString::fromUcs4(rocket);
    const QString below = QString::fromUcs4(privateUse);
    struct Case
    {
        QString a;
        QString b;
        bool less;
    };
    const Case cases[] = {
        {QStringLiteral("Bugs"), QStringLiteral("bugs"), true},     // capitals first
        {QStringLiteral("bugs"), QStringLiteral("Bugs"), false},
        {QStringLiteral("ab"), QStringLiteral("abc"), true},        // a prefix first
        {QStringLiteral("abc"), QStringLiteral("ab"), false},
        {QStringLiteral("same"), QStringLiteral("same"), false},    // equal: neither first
        {QString(), QStringLiteral("a"), true},
        {QString(), QString(), false},
        {below, above, true},                                        // U+E000 before U+1F680,
        {above, below, false},                                       // which UTF-16 units reverse
        {QStringLiteral("\u00e9"), QStringLiteral("f"), false},     // no locale: é after f
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scalarLess(c.a, c.b), c.less) << c.a.toStdString() << " < " << c.b.toStdString();
        // The UTF-16 order agrees everywhere but the surrogate pair.
        if (c.a != above && c.a != below) {
            EXPECT_EQ(scalarLess(c.a, c.b), c.a < c.b) << c.a.toStdString();
        }
    }
    EXPECT_NE(below < above, scalarLess(below, above)) << "the case UTF-16 units get wrong";
}

TEST(NaturalOrder, FoldsCaseAndReadsDigitRunsAsNumbers)
{
    EXPECT_LT(naturalCompare(u"v2", u"v10"), 0);
    EXPECT_GT(naturalCompare(u"v10", u"v2"), 0);
    EXPECT_EQ(naturalCompare(u"Alpha", u"alpha"), 0);
    EXPECT_LT(naturalCompare(u"alpha", u"Beta"), 0);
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
