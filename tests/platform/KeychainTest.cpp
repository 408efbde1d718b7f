/*
 * Runs the keychain's read, write and remove against a live keyring, waiting for each asynchronous
 * call to finish before the next. The fixture gives every test a fresh service name, and its
 * helpers fill that name in, so tests mostly deal with accounts and secrets alone.
 */
#include "platform/Keychain.h"

#include "foundation/Async.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {

// These talk to a real Secret Service, so they only run inside the private keyring that CTest
// starts (tests/support/with-keyring), never against the user's own.
class Keychain : public testing::Test
{
protected:
    // Skipping here also keeps the test's body from running, so no keychain call is made outside
    // the private keyring.
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        // A service of its own per test, so that no test sees another's items.
        m_service
            = QStringLiteral("dev.orvik.dovrin.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    // An empty optional means that there is no such item.
    std::optional<QByteArray> read(const QString &account)
    {
        return async::runToCompletion(keychain::read(m_service, account));
    }
    void write(const QString &account, const QByteArray &secret)
    {
        async::runToCompletion(keychain::write(m_service, account, secret));
    }
    void remove(const QString &account) { async::runToCompletion(keychain::remove(m_service, account)); }

    QString m_service;
    const QString m_account = QStringLiteral("access_token");
};

// Removing an item that does not exist must not throw, and must leave it just as absent.
TEST_F(Keychain, MissingItemReadsAsNothing)
{
    EXPECT_EQ(read(m_account), std::nullopt);
    EXPECT_NO_THROW(remove(m_account));
    EXPECT_EQ(read(m_account), std::nullopt);
}

TEST_F(Keychain, ItemIsWrittenReadReplacedAndDeleted)
{
    write(m_account, "gho_first");
    EXPECT_EQ(read(m_account), QByteArray("gho_first"));

    // A second write to the same service and account replaces the secret, with no removal in
    // between.
    write(m_account, "gho_second");
    EXPECT_EQ(read(m_account), QByteArray("gho_second"));

    remove(m_account);
    EXPECT_EQ(read(m_account), std::nullopt);
}

TEST_F(Keychain, SecretsComeBackByteForByte)
{
    // The array has a zero byte in the middle, so its length is taken from sizeof, less the
    // closing terminator; a length found by strlen would cut the secret after two bytes.
    constexpr char notUtf8[] = "\xff\xfe\x00\x80 not utf-8";
    const QList<QByteArray> secrets = {
        QByteArray(),
        QByteArray("  spaces around  "),
        QByteArray(notUtf8, sizeof notUtf8 - 1),
        QByteArray("line\nbreak\ttab \xc3\xa9"),
        QByteArray(4096, 'x'),
    };
    // Each secret overwrites the one before. The first is empty and must still read back as an
    // item, not as nothing. A failure shows the first 20 bytes in hex, since they may not be
    // printable.
    for (const QByteArray &secret : secrets) {
        write(m_account, secret);
        EXPECT_EQ(read(m_account), secret) << secret.left(20).toHex().toStdString();
    }
}

// Three items share either the service or the account with another, so a lookup by one of the two
// alone would return or remove the wrong one.
TEST_F(Keychain, ServiceAndAccountBothNameTheItem)
{
    const QString otherService = m_service + QStringLiteral(".other");
    write(m_account, "one");
    write(QStringLiteral("other_account"), "two");
    async::runToCompletion(keychain::write(otherService, m_account, "three"));

    EXPECT_EQ(read(m_account), QByteArray("one"));
    EXPECT_EQ(read(QStringLiteral("other_account")), QByteArray("two"));
    EXPECT_EQ(async::runToCompletion(keychain::read(otherService, m_account)), QByteArray("three"));

    remove(m_account);
    EXPECT_EQ(read(m_account), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("other_account")), QByteArray("two"));
    EXPECT_EQ(async::runToCompletion(keychain::read(otherService, m_account)), QByteArray("three"));
    async::runToCompletion(keychain::remove(otherService, m_account));
}

} // namespace
