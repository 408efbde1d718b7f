#include "github/TokenKeychain.h"

#include "LockedKeyring.h"
#include "foundation/Async.h"
#include "platform/Keychain.h"

#include <gtest/gtest.h>

namespace {

const QString olderService = QStringLiteral("dev.orvik.getdovrin.github");

// The real service names are used, so these run only inside the private keyring that CTest starts
// (tests/support/with-keyring), never against the user's own. That keyring lives as long as the
// executable: every test starts by deleting both items.
class TokenKeychain : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        removeRaw(tokenKeychainService);
        removeRaw(olderService);
        async::runToCompletion(keychain::remove(tokenKeychainService, tokenHostKeychainAccount));
    }

    static std::optional<QString> host() { return async::runToCompletion(readKeychainTokenHost()); }
    static void saveFor(const QString &token, const QString &server)
    {
        async::runToCompletion(saveKeychainTokenFor(token, server));
    }

    static std::optional<QString> read() { return async::runToCompletion(readKeychainToken()); }
    static void save(const QString &token) { async::runToCompletion(saveKeychainToken(token)); }
    static void remove() { async::runToCompletion(deleteKeychainToken()); }
    static void migrate() { async::runToCompletion(migrateKeychainToken(olderService)); }

    // The items as bytes, below the token functions.
    static std::optional<QByteArray> readRaw(const QString &service)
    {
        return async::runToCompletion(keychain::read(service, tokenKeychainAccount));
    }
    static void writeRaw(const QString &service, const QByteArray &data)
    {
        async::runToCompletion(keychain::write(service, tokenKeychainAccount, data));
    }
    static void removeRaw(const QString &service)
    {
        async::runToCompletion(keychain::remove(service, tokenKeychainAccount));
    }
};

TEST_F(TokenKeychain, NamesTheItemByServiceAndAccount)
{
    EXPECT_EQ(tokenKeychainService, QStringLiteral("dev.orvik.dovrin.github"));
    EXPECT_EQ(tokenKeychainAccount, QStringLiteral("access_token"));
    save(QStringLiteral("gho_named"));
    EXPECT_EQ(readRaw(QStringLiteral("dev.orvik.dovrin.github")), QByteArray("gho_named"));
}

TEST_F(TokenKeychain, NoItemReadsAsNoTokenAndDeletesSilently)
{
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_NO_THROW(remove());
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(TokenKeychain, SavedTextComesBackUnchanged)
{
    const QString tokens[] = {
        QStringLiteral("gho_16C7e42F292c6912E7710c838347Ae178B4a"),
        QStringLiteral("  spaces before and after  "),
        QStringLiteral("\ttab and newline\n"),
        QStringLiteral("t\u00f6k\u00e9n \u2713"),
        QStringLiteral("\ufeffstarts with a byte-order mark"),
    };
    for (const QString &token : tokens) {
        save(token);
        EXPECT_EQ(read(), token) << token.toStdString();
        EXPECT_EQ(readRaw(tokenKeychainService), token.toUtf8()) << "stored as plain UTF-8";
    }
}

TEST_F(TokenKeychain, SavingTwiceLeavesOneItemWithTheSecondToken)
{
    save(QStringLiteral("gho_first"));
    save(QStringLiteral("gho_second"));
    EXPECT_EQ(read(), QStringLiteral("gho_second"));

    // One delete leaves nothing behind: there was only one item.
    remove();
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(readRaw(tokenKeychainService), std::nullopt);
}

TEST_F(TokenKeychain, FailedSaveThrowsAndKeepsTheEarlierToken)
{
    save(QStringLiteral("gho_earlier"));
    {
        const LockedKeyring locked;
        ASSERT_TRUE(locked.isLocked());
        EXPECT_THROW(save(QStringLiteral("gho_later")), KeychainError);
        EXPECT_EQ(read(), std::nullopt) << "a keychain that cannot be read holds no token";
    }
    EXPECT_EQ(read(), QStringLiteral("gho_earlier"));
    save(QStringLiteral("gho_later"));
    EXPECT_EQ(read(), QStringLiteral("gho_later"));
}

TEST_F(TokenKeychain, ATokenIsKeptWithItsServerAndNoOtherTokenInheritsIt)
{
    const QString ghe = QStringLiteral("https://ghe.example.com:443");
    saveFor(QStringLiteral("gho_ghe"), ghe);
    EXPECT_EQ(read(), QStringLiteral("gho_ghe"));
    EXPECT_EQ(host(), ghe);
    EXPECT_EQ(readRaw(tokenKeychainService), QByteArray("gho_ghe")) << "the token's own item is as it always was";

    // A token saved without its server does not pass for the earlier one's.
    save(QStringLiteral("gho_unnamed"));
    EXPECT_EQ(read(), QStringLiteral("gho_unnamed"));
    EXPECT_EQ(host(), std::nullopt);

    // Nor does one moved from the older service, over a server left behind.
    saveFor(QStringLiteral("gho_ghe"), ghe);
    removeRaw(tokenKeychainService);
    writeRaw(olderService, "gho_older");
    migrate();
    EXPECT_EQ(read(), QStringLiteral("gho_older"));
    EXPECT_EQ(host(), std::nullopt);

    // A save that fails leaves the earlier pair as it was, never one token with the other's server.
    saveFor(QStringLiteral("gho_ghe"), ghe);
    {
        const LockedKeyring locked;
        ASSERT_TRUE(locked.isLocked());
        EXPECT_THROW(saveFor(QStringLiteral("gho_sim"), QStringLiteral("http://127.0.0.1:4000")), KeychainError);
    }
    EXPECT_EQ(read(), QStringLiteral("gho_ghe"));
    EXPECT_EQ(host(), ghe);

    // Signing out forgets both.
    remove();
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(host(), std::nullopt);
}

TEST_F(TokenKeychain, EmptyOrNonUtf8DataReadsAsNoToken)
{
    const QByteArray unreadable[] = {
        QByteArray(""),
        QByteArray("\xff\xfe"),
        QByteArray("gho_\xc3"), // cut off in the middle of a character
        QByteArray("\xc0\xaf"), // over-long form of '/'
        QByteArray("\xed\xa0\x80"), // a lone surrogate
        QByteArray("gho_\x80tail"),
    };
    for (const QByteArray &data : unreadable) {
        writeRaw(tokenKeychainService, data);
        ASSERT_EQ(readRaw(tokenKeychainService), data);
        EXPECT_EQ(read(), std::nullopt) << data.toHex().toStdString();
    }
}

TEST_F(TokenKeychain, MigrationCopiesOnlyWhenTheCurrentItemHasNoToken)
{
    struct Case
    {
        const char *what;
        std::optional<QByteArray> current;
        std::optional<QByteArray> older;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "neither item", std::nullopt, std::nullopt, std::nullopt },
        { "only the older item", std::nullopt, QByteArray("gho_older"), QStringLiteral("gho_older") },
        { "both: the current one wins", QByteArray("gho_current"), QByteArray("gho_older"),
          QStringLiteral("gho_current") },
        { "only the current item", QByteArray("gho_current"), std::nullopt, QStringLiteral("gho_current") },
        { "an empty older item", std::nullopt, QByteArray(""), std::nullopt },
        { "a non-UTF-8 older item", std::nullopt, QByteArray("\xff\xff"), std::nullopt },
        { "an empty current item counts as none", QByteArray(""), QByteArray("gho_older"),
          QStringLiteral("gho_older") },
        { "spaces are kept", std::nullopt, QByteArray(" gho_spaced "), QStringLiteral(" gho_spaced ") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        removeRaw(tokenKeychainService);
        removeRaw(olderService);
        if (c.current)
            writeRaw(tokenKeychainService, *c.current);
        if (c.older)
            writeRaw(olderService, *c.older);

        migrate();

        EXPECT_EQ(read(), c.expected);
        EXPECT_EQ(readRaw(olderService), c.older) << "the older item is left as it was";
    }
}

TEST_F(TokenKeychain, SecondMigrationChangesNothing)
{
    writeRaw(olderService, "gho_older");
    migrate();
    ASSERT_EQ(read(), QStringLiteral("gho_older"));

    writeRaw(olderService, "gho_changed_since");
    migrate();
    EXPECT_EQ(read(), QStringLiteral("gho_older"));
    EXPECT_EQ(readRaw(olderService), QByteArray("gho_changed_since"));
}

} // namespace
