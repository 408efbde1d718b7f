/*
 * Compares currency::amount with a table of locales and codes, and checks that currency::symbol
 * hands an unknown code back.
 */
#include "foundation/CurrencyText.h"

#include <gtest/gtest.h>

TEST(CurrencyText, AmountsAreWrittenAsTheLocaleWritesMoney)
{
    const struct
    {
        const char *locale;
        double value;
        const char *code;
        int digits;
        QString text;
    } cases[] = {
        {"en_US", 0.42, "USD", 2, QStringLiteral("$0.42")},
        {"en_US", 1234.5, "USD", 2, QStringLiteral("$1,234.50")},
        {"de_DE", 0.42, "USD", 2, QStringLiteral("0,42\u00a0$")},
        {"en_GB", 1200, "GBP", 0, QStringLiteral("£1,200")},
        {"de_DE", 3, "EUR", 2, QStringLiteral("3,00\u00a0€")},
        // No locale chosen (LANG=C): the symbol still leads, as English writes it.
        {"C", 0.42, "USD", 2, QStringLiteral("$0.42")},
        {"C", 1234.5, "USD", 2, QStringLiteral("$1,234.50")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(currency::amount(c.value, QString::fromLatin1(c.code), c.digits, QLocale(QString::fromLatin1(c.locale))), c.text)
            << c.locale << ' ' << c.code;
}

TEST(CurrencyText, ACodeNoLocaleUsesIsWrittenAsItStands)
{
    EXPECT_EQ(currency::symbol(QStringLiteral("XQQ"), QLocale(QStringLiteral("en_US"))), QStringLiteral("XQQ"));
}
