/*
 * Runs migrateFromOldBundle() against real preferences, folders and keychain items and checks what
 * arrives under the current names. A test lays down older data, calls move(), which blocks until
 * the migration has finished, and reads the result back through m_current, listing() and token().
 * The done key in the current preferences ties the steps together: a failed folder copy leaves it
 * unset so that a later start tries again, and once it is set a further move changes nothing. The
 * keychain items outlive a single test, so SetUp() has to clear them before older data is made.
 */
#include "github/BundleMove.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/TokenKeychain.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The tests read and write the stored key by this literal, so a migration that used another
// spelling would fail every isDone() check.
const QString doneKey = QStringLiteral("movedFromGetdovrin");
const QString olderService = QStringLiteral("dev.orvik.getdovrin.github");

// Preferences and folders are fresh for every test (the test main points DOVRIN_CONFIG_DIR and
// DOVRIN_DATA_DIR elsewhere each time); the keychain is the private keyring of this run, so both
// token items are deleted first.
class BundleMove : public testing::Test
{
protected:
    // GTEST_SKIP() returns from SetUp() at once, so on a keyring other than the private one the
    // two removals below are not reached and the test body does not run.
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        removeItem(tokenKeychainService);
        removeItem(olderService);
    }

    // The default argument stands for a normal start under the current identifier. Passing the
    // older identifier or std::nullopt selects the two special starts.
    static void move(std::optional<QString> identifier = QStringLiteral("dev.orvik.dovrin"))
    {
        async::runToCompletion(migrateFromOldBundle(std::move(identifier)));
    }

    Preferences &current() { return m_current; }
    static std::unique_ptr<Preferences> older()
    {
        return std::make_unique<Preferences>(QStringLiteral("orvik"), QStringLiteral("getdovrin"));
    }
    // Sets entries one by one without clearing the domain first, so calls add up: after
    // makeOlderData() and a second call with "shared", the domain holds both "lookbackDays" and
    // "shared".
    static void setOlder(const QVariantMap &entries)
    {
        const auto domain = older();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            domain->setValue(it.key(), it.value());
    }
    bool isDone() { return current().boolValue(doneKey); }

    // Our own domain, on this test's folder.
    Preferences m_current;

    // Both folders are siblings under the data folder, so removing that one folder clears the
    // older and the current data together.
    static QString olderFolder() { return files::dataFolder() + QStringLiteral("/dev.orvik.getdovrin"); }
    static QString currentFolder() { return files::dataFolder() + QStringLiteral("/dev.orvik.dovrin"); }
    // The nested file needs a copy that recurses, and the dot-file needs one that includes hidden
    // entries. A failing ASSERT here returns from this helper and not from the calling test.
    static void makeOlderFolder()
    {
        ASSERT_TRUE(QDir().mkpath(olderFolder() + QStringLiteral("/caches/octo-org")));
        writeFile(olderFolder() + QStringLiteral("/caches/octo-org/snapshot.json"), "{\"members\":[]}");
        writeFile(olderFolder() + QStringLiteral("/.hidden"), "kept");
    }
    // The parent folder must exist already. QFile closes at the end of the scope, so the contents
    // are on disk before the next step reads them.
    static void writeFile(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Every file under `folder` with a digest of its contents, relative to it.
    static QMap<QString, QByteArray> listing(const QString &folder)
    {
        // QMap keeps its keys sorted, so two listings compare equal whatever order the file system
        // returned. A folder that does not exist gives an empty map, just like an empty folder.
        QMap<QString, QByteArray> result;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QByteArray digest = "folder";
            // Just regular files are opened, since opening a named pipe for reading can block.
            // Everything else keeps the word "folder": makeOlderFolder() yields four entries, two
            // folders and two digests.
            if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
                digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            result.insert(QDir(folder).relativeFilePath(path), digest);
        }
        return result;
    }

    // Reads the raw bytes under a given service, whereas token() goes through readKeychainToken()
    // and so checks that the moved item can be read back as a token.
    static std::optional<QByteArray> item(const QString &service)
    {
        return async::runToCompletion(keychain::read(service, tokenKeychainAccount));
    }
    static void setItem(const QString &service, const QByteArray &data)
    {
        async::runToCompletion(keychain::write(service, tokenKeychainAccount, data));
    }
    static void removeItem(const QString &service)
    {
        async::runToCompletion(keychain::remove(service, tokenKeychainAccount));
    }
    static std::optional<QString> token() { return async::runToCompletion(readKeychainToken()); }

    // Older data of every kind: preferences, a data folder and a token.
    static void makeOlderData()
    {
        setOlder({ { QStringLiteral("lookbackDays"), 30 } });
        makeOlderFolder();
        setItem(olderService, "gho_older");
    }
};

TEST_F(BundleMove, DoesNothingOnceDone)
{
    current().setValue(doneKey, true);
    makeOlderData();

    move();

    // An exact match on the key list also proves that "lookbackDays" was not merged, which a check
    // of the flag alone would miss.
    EXPECT_EQ(current().allKeys(), QStringList{ doneKey });
    EXPECT_FALSE(QFileInfo::exists(currentFolder()));
    EXPECT_EQ(token(), std::nullopt);
}

TEST_F(BundleMove, WaitsWhileRunningUnderTheOlderIdentifier)
{
    makeOlderData();

    move(QStringLiteral("dev.orvik.getdovrin"));
    // The empty list covers the done key too. Had this start set it, the move below would stop
    // early and the older data would stay behind.
    EXPECT_TRUE(current().allKeys().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(currentFolder()));
    EXPECT_EQ(token(), std::nullopt);

    // The first start under our own identifier then moves everything.
    move();
    EXPECT_TRUE(isDone());
    EXPECT_EQ(current().intValue(QStringLiteral("lookbackDays")), 30);
    EXPECT_EQ(listing(currentFolder()), listing(olderFolder()));
    EXPECT_EQ(token(), QStringLiteral("gho_older"));
}

TEST_F(BundleMove, MergedPreferencesKeepCurrentValues)
{
    // The entries cover a conflict, several value types, a key with a dot in it and raw bytes. The
    // blob's length of 3 is given because its first byte is zero, at which a plain C string would
    // end.
    setOlder({
        { QStringLiteral("shared"), QStringLiteral("older") },
        { QStringLiteral("onlyOlder"), 7 },
        { QStringLiteral("orgs"), QStringList{ QStringLiteral("a"), QStringLiteral("b") } },
        { QStringLiteral("emptyList"), QStringList() },
        { QStringLiteral("sessionsHarnessPath.octo-org"), QStringLiteral("/home/lead/harness") },
        { QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3) },
    });
    current().setValue(QStringLiteral("shared"), QStringLiteral("current"));
    current().setValue(QStringLiteral("onlyCurrent"), true);

    move();

    EXPECT_EQ(current().stringValue(QStringLiteral("shared")), QStringLiteral("current"));
    EXPECT_EQ(current().intValue(QStringLiteral("onlyOlder")), 7);
    EXPECT_TRUE(current().boolValue(QStringLiteral("onlyCurrent")));
    EXPECT_EQ(current().stringListValue(QStringLiteral("orgs")),
              (QStringList{ QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(current().contains(QStringLiteral("emptyList")));
    // The default differs from the stored value on purpose of the check: a key that was lost would
    // read as "default", while a moved empty list reads as empty.
    EXPECT_EQ(current().stringListValue(QStringLiteral("emptyList"), { QStringLiteral("default") }), QStringList());
    EXPECT_EQ(current().stringValue(QStringLiteral("sessionsHarnessPath.octo-org")),
              QStringLiteral("/home/lead/harness"));
    EXPECT_EQ(current().bytesValue(QStringLiteral("blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(isDone());
}

TEST_F(BundleMove, WithoutCurrentPreferencesTheOlderOnesAreTakenWhole)
{
    setOlder({ { QStringLiteral("lookbackDays"), 30 }, { QStringLiteral("showsMenuBarExtra"), false } });

    move();

    QStringList keys = current().allKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{ QStringLiteral("lookbackDays"), doneKey, QStringLiteral("showsMenuBarExtra") }));
    EXPECT_EQ(current().intValue(QStringLiteral("lookbackDays")), 30);
    // The fallback is true, so a false that failed to arrive would show up here.
    EXPECT_FALSE(current().boolValue(QStringLiteral("showsMenuBarExtra"), true));
}

TEST_F(BundleMove, MissingOrEmptyOlderPreferencesLeaveOursAndTheOtherStepsRun)
{
    for (const bool olderFileExists : { false, true }) {
        SCOPED_TRACE(olderFileExists ? "empty older domain" : "no older domain");
        // GoogleTest calls SetUp() once for the whole test, so the second pass calls it by hand to
        // delete the token that the first pass moved.
        SetUp();
        if (olderFileExists) {
            setOlder({ { QStringLiteral("gone"), 1 } });
            // Setting a key and removing it again leaves a preferences file without entries, which
            // the next line confirms is still on disk.
            older()->remove(QStringLiteral("gone"));
            ASSERT_TRUE(QFileInfo::exists(older()->fileName()));
        }
        // The first pass leaves a current folder and the done key. Either would spoil the second:
        // the folder would block the copy and the key would stop the whole move.
        QDir(files::dataFolder()).removeRecursively();
        current().remove(doneKey);
        current().setValue(QStringLiteral("mine"), QStringLiteral("kept"));
        makeOlderFolder();
        setItem(olderService, "gho_older");

        move();

        QStringList keys = current().allKeys();
        keys.sort();
        EXPECT_EQ(keys, (QStringList{ QStringLiteral("mine"), doneKey }));
        EXPECT_EQ(current().stringValue(QStringLiteral("mine")), QStringLiteral("kept"));
        EXPECT_EQ(listing(currentFolder()), listing(olderFolder()));
        EXPECT_EQ(token(), QStringLiteral("gho_older"));
        EXPECT_TRUE(isDone());
    }
}

TEST_F(BundleMove, ExistingCurrentFolderIsNeverCopiedInto)
{
    makeOlderFolder();
    ASSERT_TRUE(QDir().mkpath(currentFolder()));

    move();

    EXPECT_TRUE(QFileInfo(currentFolder()).isDir());
    // The empty listing shows that even an empty current folder blocks the copy. The isDir() check
    // comes first because a missing folder would list as empty too.
    EXPECT_TRUE(listing(currentFolder()).isEmpty());
    EXPECT_TRUE(isDone());
}

TEST_F(BundleMove, NoOlderFolderNothingCopied)
{
    setOlder({ { QStringLiteral("lookbackDays"), 30 } });

    move();

    EXPECT_FALSE(QFileInfo::exists(currentFolder()));
    EXPECT_TRUE(isDone());
}

TEST_F(BundleMove, OlderDataIsLeftUnchanged)
{
    makeOlderData();
    setOlder({ { QStringLiteral("shared"), QStringLiteral("older") } });
    current().setValue(QStringLiteral("shared"), QStringLiteral("current"));
    const QString olderFile = older()->fileName();
    // The snapshots are taken after the last write to the older domain, so a difference after
    // move() can come from the migration alone.
    const QByteArray olderPreferences = files::readFile(olderFile);
    const QMap<QString, QByteArray> olderFiles = listing(olderFolder());

    move();

    ASSERT_TRUE(isDone());
    EXPECT_EQ(files::readFile(olderFile), olderPreferences);
    EXPECT_EQ(listing(olderFolder()), olderFiles);
    EXPECT_EQ(item(olderService), QByteArray("gho_older"));
}

TEST_F(BundleMove, CurrentTokenWinsOverTheOlderOne)
{
    makeOlderData();
    setItem(tokenKeychainService, "gho_current");

    move();

    EXPECT_EQ(token(), QStringLiteral("gho_current"));
    EXPECT_TRUE(isDone());
}

TEST_F(BundleMove, FailedCopyIsTriedAgainAtTheNextStart)
{
    makeOlderData();
    // A named pipe cannot be copied, so the folder copy fails part way.
    const QByteArray pipe = QFile::encodeName(olderFolder() + QStringLiteral("/caches/pipe"));
    // mkfifo() takes the file name as bytes in the local encoding, hence encodeName() above and
    // decodeName() when the pipe is removed.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);

    move();

    EXPECT_FALSE(isDone());
    EXPECT_FALSE(QFileInfo::exists(currentFolder())) << "a failed copy leaves nothing half-done";
    // The other steps did their part all the same.
    EXPECT_EQ(current().intValue(QStringLiteral("lookbackDays")), 30);
    EXPECT_EQ(token(), QStringLiteral("gho_older"));

    ASSERT_TRUE(QFile::remove(QFile::decodeName(pipe)));
    // Preferences and token have moved already, so this second run also shows that repeating those
    // steps does no harm to the folder copy.
    move();

    EXPECT_TRUE(isDone());
    EXPECT_EQ(listing(currentFolder()), listing(olderFolder()));
}

TEST_F(BundleMove, CopyCutShortByAKilledStartIsMadeWholeNextTime)
{
    makeOlderData();
    // What a start killed in the middle of the copy leaves: part of the folder, beside ours.
    const QString staging = currentFolder() + QStringLiteral(".moving");
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/caches")));
    // The older folder has no half.json, so a migration that carried on from these leftovers
    // instead of starting afresh would fail the comparison of listings.
    writeFile(staging + QStringLiteral("/caches/half.json"), "{\"mem");

    move();

    EXPECT_TRUE(isDone());
    EXPECT_EQ(listing(currentFolder()), listing(olderFolder()));
    EXPECT_FALSE(QFileInfo::exists(staging));
}

TEST_F(BundleMove, WithoutAnIdentifierOnlyTheTokenMoves)
{
    makeOlderData();

    // Without an identifier the preferences and the folder are passed over, yet the move counts as
    // done, so the key list below holds the done key alone.
    move(std::nullopt);

    EXPECT_EQ(current().allKeys(), QStringList{ doneKey });
    EXPECT_TRUE(isDone());
    EXPECT_FALSE(QFileInfo::exists(currentFolder()));
    EXPECT_EQ(token(), QStringLiteral("gho_older"));
}

} // namespace
