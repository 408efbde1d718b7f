/*
 * Runs the set of hidden keys against a real SQLite file and checks that memory, disk and the
 * change signal agree. A toggle changes the set in memory, announces it and saves it through the
 * user database; a reload takes the stored keys back in. A second database object built from the
 * same preferences plays another process, whose writes the first one notices by checking at
 * intervals. When a save is refused, the choice stays in memory as unsaved, outweighs what the
 * disk says and is written at a later pass.
 */
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"

#include "foundation/Files.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

class HiddenStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_database = std::make_unique<UserDatabase>(m_preferences);
        // Checks often, so that the tests waiting for another process's change finish soon.
        m_database->setChangeCheckInterval(20);
    }

    // Declared before the database built from it, so that it is destroyed after it.
    Preferences m_preferences;
    std::unique_ptr<UserDatabase> m_database;
};

//! Another process holding the store's write lock: every save of ours fails meanwhile, as it would
//! on a full disk (file permissions would not stop root).
class WriteLock final
{
public:
    explicit WriteLock(const QString &path)
    {
        // Opens without the flag to create, so the store's file must exist already. BEGIN
        // EXCLUSIVE takes the write lock at once, where a plain BEGIN would wait for the first
        // write.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot lock " << path.toStdString();
    }
    ~WriteLock()
    {
        // Nothing was written, so the rollback merely gives the lock up.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

TEST_F(HiddenStoreTest, TogglingHidesAndShowsAndIsKept)
{
    struct Case
    {
        const char *name;
        QString key;
    };
    const Case cases[] = {
        {"a pull request's node id", QStringLiteral("PR_kwDOAbc123")},
        {"an issue's node id", QStringLiteral("I_kwDOAbc456")},
        {"a person", HiddenStore::personKey(QStringLiteral("ada"))},
        {"an item's web address", QStringLiteral("https://github.com/acme/app/pull/7")},
    };
    HiddenStore store(*m_database);
    QSignalSpy changed(&store, &HiddenStore::keysChanged);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew in each round: the keys of earlier rounds stay hidden, so the set grows by
        // one each time.
        const QSet<QString> before = store.keys();
        store.toggle(c.key);
        EXPECT_TRUE(store.isHidden(c.key));
        EXPECT_EQ(store.keys(), before + QSet<QString>{c.key}) << "adds that key and no other";
        EXPECT_TRUE(m_database->loadHiddenKeys().contains(c.key));

        store.toggle(c.key);
        EXPECT_FALSE(store.isHidden(c.key));
        EXPECT_EQ(store.keys(), before) << "toggling twice leaves the set as it was";
        EXPECT_FALSE(m_database->loadHiddenKeys().contains(c.key)) << "and the stored records too";

        store.toggle(c.key); // hidden again, to be found after the reopen
    }
    // Three toggles for each of the four keys, so 12 announcements.
    EXPECT_EQ(changed.count(), 3 * int(std::size(cases)));
    EXPECT_EQ(HiddenStore::personKey(QStringLiteral("ada")), QStringLiteral("person:ada"));

    // A fresh database has nothing in memory, so what the reopened store knows must come from the
    // file.
    m_database.reset();
    m_database = std::make_unique<UserDatabase>(m_preferences);
    const HiddenStore reopened(*m_database);
    EXPECT_EQ(reopened.keys().size(), qsizetype(std::size(cases)));
    for (const Case &c : cases)
        EXPECT_TRUE(reopened.isHidden(c.key)) << c.name;
}

TEST_F(HiddenStoreTest, ReloadsWhenAnotherProcessHidesSomething)
{
    HiddenStore store(*m_database);
    store.toggle(QStringLiteral("I_mine"));
    QSignalSpy changed(&store, &HiddenStore::keysChanged);

    store.reload();
    EXPECT_EQ(changed.count(), 0) << "reading the same set announces nothing";

    {
        UserDatabase other(m_preferences); // another process on the same file
        other.setHidden(HiddenStore::personKey(QStringLiteral("lin")), true);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));
    EXPECT_EQ(store.keys(), (QSet<QString>{QStringLiteral("I_mine"), QStringLiteral("person:lin")}));
    // Leaves time for many more checks: the one change must be announced once, not again at each
    // check.
    QTest::qWait(600);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(HiddenStoreTest, ClearingTheUserDataLeavesNothingHidden)
{
    HiddenStore store(*m_database);
    store.toggle(QStringLiteral("I_1"));
    store.toggle(QStringLiteral("person:ada"));
    QSignalSpy changed(&store, &HiddenStore::keysChanged);

    // What the storage settings do when the user deletes the user data.
    m_database->deleteAllHidden();
    // The stored records and the set in memory are cleared in two separate steps, and together
    // they make one announcement.
    store.setKeys({});
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(store.isHidden(QStringLiteral("I_1")));
    EXPECT_EQ(changed.count(), 1);
    store.setKeys({});
    EXPECT_EQ(changed.count(), 1) << "an equal set announces nothing";

    // Reads the disk again, so a record left there would bring its key back.
    store.reload();
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_TRUE(m_database->loadHiddenKeys().isEmpty());
}

TEST_F(HiddenStoreTest, AChoiceTheDiskRefusedHoldsThroughReloadsAndIsSavedWhenItCan)
{
    HiddenStore store(*m_database);
    store.toggle(QStringLiteral("I_kept"));
    // Keeps the refused saves short: each gives up on the lock soon instead of holding up the
    // test.
    m_database->setLockWait(20);
    QSignalSpy changed(&store, &HiddenStore::keysChanged);
    {
        const WriteLock lock(m_database->storePath());
        // One choice of each kind is left unsaved: I_new becomes hidden and I_kept is shown again.
        // The disk still says I_kept, so the reload has to add the one and leave out the other.
        store.toggle(QStringLiteral("I_new"));
        store.toggle(QStringLiteral("I_kept"));
        ASSERT_TRUE(m_database->hasUnsavedChanges());
        EXPECT_FALSE(m_database->lastSaveError().isEmpty()) << "the failure is said, not taken for saved";

        store.reload(); // as when the application becomes active again
        EXPECT_EQ(store.keys(), QSet<QString>{QStringLiteral("I_new")}) << "the user's last choice stays";
        // The two come from the toggles above; the reload adds none.
        EXPECT_EQ(changed.count(), 2) << "and the rows are not redrawn back and forth";
    }

    // Another process writing once the lock is gone: the waiting choice goes to disk with that pass.
    {
        UserDatabase other(m_preferences);
        other.setHidden(HiddenStore::personKey(QStringLiteral("lin")), true);
    }
    // Waits for lin's key because it can only arrive from the disk, which shows that the pass has
    // taken place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.keys().contains(QStringLiteral("person:lin")); }, 10000));
    EXPECT_FALSE(m_database->hasUnsavedChanges());
    EXPECT_TRUE(m_database->lastSaveError().isEmpty());
    EXPECT_EQ(store.keys(), (QSet<QString>{QStringLiteral("I_new"), QStringLiteral("person:lin")}));

    m_database.reset();
    // Read by a new database object, so this is what the file holds and not what was remembered.
    UserDatabase reopened(m_preferences);
    EXPECT_EQ(reopened.loadHiddenKeys(), (QSet<QString>{QStringLiteral("I_new"), QStringLiteral("person:lin")}))
        << "nothing of the refused changes is lost, and the key shown again stays shown";
}
