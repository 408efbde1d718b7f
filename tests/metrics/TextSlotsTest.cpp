// Numbering texts by their storage: the same letters get one number whatever storage holds them,
// and the numbers stay put as the table grows.
#include "metrics/TextSlots.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The same letters in a storage of their own.
QString copyOf(const QString &text)
{
    return QString(text.constData(), text.size());
}

TEST(TextSlotsTest, SameLettersShareANumberWhateverHoldsThem)
{
    TextSlots slots;
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    const QString aliceAgain = copyOf(alice);
    ASSERT_NE(aliceAgain.constData(), alice.constData());

    EXPECT_EQ(slots.slotOf(alice), 0u);
    EXPECT_EQ(slots.slotOf(bob), 1u);
    EXPECT_EQ(slots.slotOf(aliceAgain), 0u) << "another storage of known letters";
    EXPECT_EQ(slots.slotOf(alice), 0u);
    EXPECT_EQ(slots.slotOf(aliceAgain), 0u) << "asked again by its letters";
    EXPECT_EQ(slots.slotOf(QString()), 2u) << "no text is a text of its own";
    EXPECT_EQ(slots.slotOf(QStringLiteral("")), 2u);
    EXPECT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots.text(0), "alice");
    EXPECT_EQ(slots.text(1), "bob");
}

TEST(TextSlotsTest, AStorageWithFewerLettersIsAnotherText)
{
    // One storage, two lengths: the first letters alone are not the whole text.
    const QString whole = QStringLiteral("alice-bot");
    const QString head = QString::fromRawData(whole.constData(), 5);
    TextSlots slots;
    EXPECT_EQ(slots.slotOf(whole), 0u);
    EXPECT_EQ(slots.slotOf(head), 1u);
    EXPECT_EQ(slots.slotOf(QStringLiteral("alice")), 1u);
    EXPECT_EQ(slots.text(1), "alice");
}

TEST(TextSlotsTest, NumbersStayAsTheTableGrows)
{
    QList<QString> texts;
    for (int i = 0; i < 2000; ++i)
        texts.append(QStringLiteral("login-%1").arg(i));
    TextSlots slots;
    for (qsizetype i = 0; i < texts.size(); ++i)
        ASSERT_EQ(slots.slotOf(texts[i]), std::size_t(i));
    for (qsizetype i = texts.size() - 1; i >= 0; --i) {
        ASSERT_EQ(slots.slotOf(texts[i]), std::size_t(i)) << qPrintable(texts[i]);
        ASSERT_EQ(slots.slotOf(copyOf(texts[i])), std::size_t(i)) << qPrintable(texts[i]);
    }
    EXPECT_EQ(slots.size(), 2000u);
}

TEST(TextSlotsTest, CountsComeBackByTextWhateverHeldTheLetters)
{
    const QString alice = QStringLiteral("alice");
    TextCounts counts;
    EXPECT_TRUE(counts.byText().isEmpty());
    counts.add(alice);
    counts.add(QStringLiteral("carol"));
    counts.add(copyOf(alice));
    counts.add(alice);
    EXPECT_EQ(counts.byText(), (QHash<QString, qint64>{{"alice", 3}, {"carol", 1}}));
}

} // namespace
