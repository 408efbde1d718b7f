// The keyed states of the stores: a change is reported only when it changes something.
#include "foundation/KeyedValues.h"

#include <gtest/gtest.h>

TEST(KeyedValuesTest, PutReportsOnlyRealChanges)
{
    QHash<QString, QString> sentences;
    const QString acme = QStringLiteral("acme");
    EXPECT_FALSE(keyed::put(sentences, acme, std::nullopt)) << "removing what is not there";
    EXPECT_TRUE(keyed::put(sentences, acme, QStringLiteral("GitHub returned HTTP 500")));
    EXPECT_FALSE(keyed::put(sentences, acme, QStringLiteral("GitHub returned HTTP 500"))) << "the same sentence";
    EXPECT_TRUE(keyed::put(sentences, acme, QStringLiteral("The connection was lost")));
    EXPECT_EQ(keyed::valueOf(sentences, acme), std::optional<QString>(QStringLiteral("The connection was lost")));
    EXPECT_EQ(keyed::valueOf(sentences, QStringLiteral("globex")), std::nullopt);
    EXPECT_TRUE(keyed::put(sentences, acme, std::nullopt));
    EXPECT_EQ(keyed::valueOf(sentences, acme), std::nullopt);
    EXPECT_TRUE(sentences.isEmpty());
}

TEST(KeyedValuesTest, PutMemberReportsOnlyRealChanges)
{
    QSet<QString> syncing;
    const QString acme = QStringLiteral("acme");
    EXPECT_FALSE(keyed::putMember(syncing, acme, false));
    EXPECT_TRUE(keyed::putMember(syncing, acme, true));
    EXPECT_FALSE(keyed::putMember(syncing, acme, true));
    EXPECT_TRUE(syncing.contains(acme));
    EXPECT_TRUE(keyed::putMember(syncing, acme, false));
    EXPECT_TRUE(syncing.isEmpty());
}
