// Numbering distinct texts: equal texts get one number wherever their characters live, numbers go
// in the order first met, and lookups stay right as the table grows past its first size; counts
// come back by text.
#include "foundation/TextNumbers.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(TextNumbersTest, EqualTextsShareANumberWhereverTheirCharactersLive)
{
    const QString first = QStringLiteral("acme/api");
    // The same characters in a copy of their own, as a fetch gives them.
    const QString copy(first.constData(), first.size());
    ASSERT_NE(first.constData(), copy.constData());
    const QString other = QStringLiteral("acme/web");
    const QString empty;

    TextNumbers numbers;
    EXPECT_EQ(numbers.number(first), 0);
    EXPECT_EQ(numbers.number(other), 1);
    EXPECT_EQ(numbers.number(copy), 0);
    EXPECT_EQ(numbers.number(empty), 2);
    EXPECT_EQ(numbers.number(QStringLiteral("")), 2) << "null and empty are the same text";
    EXPECT_EQ(numbers.size(), 3);
    EXPECT_EQ(numbers.text(1), other);

    EXPECT_EQ(numbers.find(copy), 0);
    EXPECT_EQ(numbers.find(QStringLiteral("acme/ap")), -1) << "a prefix is another text";
    EXPECT_EQ(numbers.find(QStringLiteral("ACME/API")), -1) << "letter case counts";
    EXPECT_EQ(numbers.size(), 3) << "find adds nothing";
}

TEST(TextNumbersTest, FindsEveryTextAfterGrowingAndTellsNearTextsApart)
{
    // Short texts (under four characters), ones that end where a word does, and longer ones that
    // differ only in their last character, well past the first size.
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts.append(i % 3 == 0 ? QString::number(i % 1000) + QString(i / 1000, u'x')
                                : QStringLiteral("I_kwDOAB%1").arg(i, 8, 10, QLatin1Char('0')));
    TextNumbers numbers(4);
    for (qsizetype i = 0; i < texts.size(); ++i)
        ASSERT_EQ(numbers.number(texts.at(i)), int(i)) << qPrintable(texts.at(i));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString copy(texts.at(i).constData(), texts.at(i).size());
        ASSERT_EQ(numbers.find(copy), int(i)) << qPrintable(copy);
    }
    EXPECT_EQ(numbers.find(QStringLiteral("I_kwDOAB00003000")), -1);
    EXPECT_EQ(numbers.size(), texts.size());
}

TEST(TextNumbersTest, FewerLettersOfOneStorageAreAnotherText)
{
    const QString whole = QStringLiteral("alice-bot");
    const QString head = QString::fromRawData(whole.constData(), 5);
    TextNumbers numbers;
    EXPECT_EQ(numbers.number(whole), 0);
    EXPECT_EQ(numbers.number(head), 1);
    EXPECT_EQ(numbers.find(QStringLiteral("alice")), 1);
    EXPECT_EQ(numbers.text(1), u"alice");
}

TEST(TextNumbersTest, CountsComeBackByTextWhateverHeldTheLetters)
{
    const QString alice = QStringLiteral("alice");
    TextCounts counts;
    EXPECT_TRUE(counts.byText().isEmpty());
    {
        // A text added once and gone: its count stays readable by its letters.
        const QString carol = QStringLiteral("car") + QStringLiteral("ol");
        counts.add(carol);
    }
    counts.add(alice);
    counts.add(QString(alice.constData(), alice.size()));
    counts.add(alice);
    counts.add(QString());
    EXPECT_EQ(counts.byText(), (QHash<QString, qint64>{{"alice", 3}, {"carol", 1}, {"", 1}}));
}

} // namespace
