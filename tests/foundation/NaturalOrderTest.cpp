// The two orders of names: as a file browser lists them, and by Unicode scalar values.
#include "foundation/NaturalOrder.h"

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
