// The issue store: histories read from and written to their cache files off the main thread, writes
// coalesced and guarded by the store's generation, failed writes reported, the in-place updates
// after the application's own writes, the storage pane's entry and the oldest issue date.
#include "issues/IssueStore.h"

#include "IssueSamples.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <thread>

namespace {

// The login the sample history belongs to: once a test stores `sampleHistory()`, it finds it again
// under this name. `flush` also waits for this login by default.
const QString acme = QStringLiteral("acme");

//! Counts the cache writes that reach the disk, and can hold them at the door until released.
struct WriterProbe
{
    // Counted after the file is in place, so a write that throws leaves the number alone. It is
    // atomic because the writer runs on a worker while the test reads the count on the main
    // thread.
    std::atomic<int> writes{0};
    std::atomic<bool> gated{false};
    // The two semaphores form a handshake. The writer releases `entered` when it arrives and then
    // blocks on `release`. A test that has acquired `entered` knows the write is under way and
    // unfinished, and lets it go with one permit. Each held write needs its own permit.
    QSemaphore entered;
    QSemaphore release;

    // The returned function keeps a pointer to this probe, so the probe has to outlive every store
    // given it. In the fixture it is a member while the stores are locals of the tests, which
    // gives that order.
    IssueStore::CacheWriter writer()
    {
        return [this](const QString &path, const QByteArray &bytes) {
            // The gate is looked at once per write, on arrival. Closing or opening it later
            // affects only writes that have not come in yet; one already held still needs its
            // permit.
            if (gated) {
                entered.release();
                release.acquire();
            }
            files::writeAtomically(path, bytes);
            ++writes;
        };
    }
};

// Gives each test real preferences, auth, activity and accounts objects, but replaces the two
// outward dependencies: the cache writer goes through the probe and the oldest-issue query answers
// from the fields below. Files are really written and read.
class IssueStoreTest : public testing::Test
{
protected:
    // Without a token the store does not ask for the oldest issue date at all, so the tests of
    // that query need one in place.
    void SetUp() override { m_auth.setToken(QStringLiteral("test-token")); }

    // Stores made in one test share the fixture's preferences, probe and cache files but not their
    // memory. A second store therefore stands for the next run of the application, and the write
    // count carries on across both.
    std::unique_ptr<IssueStore> makeStore()
    {
        IssueStore::Dependencies dependencies{
            m_probe.writer(),
            [this](GitHubAPI, QString login, OwnerKind, CancellationToken) -> QCoro::Task<std::optional<QDateTime>> {
                // The login is noted before the failure is thrown, so failed queries count as
                // asked too.
                m_oldestAsked.append(login);
                if (m_oldestFails)
                    throw AppError(QStringLiteral("GitHub is down."));
                // An empty optional is a successful answer meaning that there is no issue, as
                // opposed to the thrown failure above.
                co_return m_oldest;
            }};
        return std::make_unique<IssueStore>(m_auth, m_activity, m_preferences, m_accounts,
                                            std::move(dependencies));
    }

    // A missing file and an empty one both come back as empty bytes. Tests that must tell them
    // apart check for existence instead.
    static QByteArray fileOf(const QString &login) { return files::readIfPresent(IssueStore::cachePath(login)).value_or(QByteArray()); }

    // Runs until the pending writes of this login are done. Writes start on a later turn of the
    // event loop, so looking at the file or the write count without this would be too early. A
    // history stored under another login needs that login passed in.
    static void flush(IssueStore &store, const QString &login = acme)
    {
        async::runToCompletion(store.cacheWritten(login));
    }

    // Declared first because the auth store and the accounts are constructed from it, and members
    // are built in declaration order and destroyed in reverse.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts { m_preferences };
    WriterProbe m_probe;
    QStringList m_oldestAsked;
    std::optional<QDateTime> m_oldest;
    bool m_oldestFails = false;
};

// --- Load, save, clear ---------------------------------------------------------------------------

TEST_F(IssueStoreTest, AHistoryIsWrittenToItsFileAndAnotherStoreReadsItBack)
{
    EXPECT_EQ(IssueStore::cachePath(acme),
              QDir(files::bundleFolder()).filePath(QStringLiteral("Issues/acme.json")));
    {
        // The inner scope destroys this store before the second one is made, so what the second
        // one reads can only have come from the file.
        auto store = makeStore();
        QSignalSpy changed(store.get(), &IssueStore::historyChanged);
        store->setHistory(sampleHistory());
        EXPECT_EQ(changed.count(), 1);
        ASSERT_NE(store->history(acme), nullptr) << "memory has it at once";
        // The flag is up as soon as the update returns, before the writer has been called, and
        // stays up until the write has ended.
        EXPECT_TRUE(store->isWritingCache(acme));
        flush(*store);
        EXPECT_FALSE(store->isWritingCache(acme));
        EXPECT_EQ(fileOf(acme), json::encode(sampleHistory()));
        EXPECT_EQ(m_probe.writes, 1);
    }
    auto again = makeStore();
    QSignalSpy changed(again.get(), &IssueStore::historyChanged);
    const quint64 revision = again->revision(acme);
    QCoro::Task<> loading = again->load(acme);
    // The second call arrives while the first is still reading. Both tasks complete, yet
    // `historyChanged` is expected just once, so the history is applied a single time for the two
    // callers.
    QCoro::Task<> joining = again->load(acme);
    EXPECT_EQ(again->history(acme), nullptr) << "decoded on a worker, applied on a later turn";
    async::runToCompletion(std::move(loading));
    async::runToCompletion(std::move(joining));
    ASSERT_NE(again->history(acme), nullptr);
    EXPECT_EQ(again->history(acme)->issues, sampleHistory().issues);
    EXPECT_EQ(again->history(acme)->syncedAt, sampleHistory().syncedAt);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GT(again->revision(acme), revision);
    EXPECT_EQ(m_probe.writes, 1) << "reading writes nothing";
}

TEST_F(IssueStoreTest, AHistoryInMemoryIsNeverReadAgain)
{
    auto store = makeStore();
    store->setHistory(sampleHistory());
    flush(*store);
    // A valid history that differs from the one in memory is put in the file behind the store's
    // back. Had `load` read it, the issue count would drop from 2 to 0.
    IssueHistory other = sampleHistory();
    other.issues.clear();
    files::writeAtomically(IssueStore::cachePath(acme), json::encode(other));
    async::runToCompletion(store->load(acme));
    EXPECT_EQ(store->history(acme)->issues.size(), 2);
}

TEST_F(IssueStoreTest, AMissingDamagedOrIncompleteFileLeavesNoHistoryAndNoError)
{
    QByteArray incomplete = json::encode(sampleHistory());
    // Renaming the key keeps the text valid JSON, so this case gets past the parser and fails only
    // when the member is looked for.
    incomplete.replace(R"("openFetchedAt")", R"("openFetched")");
    const struct
    {
        const char *what;
        std::optional<QByteArray> contents;
    } cases[] = {{"missing", std::nullopt}, {"not JSON", QByteArray("{\"orgLogin\":")},
                 {"a required member missing", incomplete}, {"empty", QByteArray()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so the file of the previous case has to go first. Otherwise
        // "missing" would depend on its place in the table.
        QFile::remove(IssueStore::cachePath(acme));
        if (c.contents)
            files::writeAtomically(IssueStore::cachePath(acme), *c.contents);
        auto store = makeStore();
        async::runToCompletion(store->load(acme));
        EXPECT_EQ(store->history(acme), nullptr);
        EXPECT_TRUE(store->errors().isEmpty());
        // For the missing case this also shows that loading creates no file, and for the others
        // that an unreadable file is neither deleted nor replaced.
        EXPECT_EQ(QFileInfo::exists(IssueStore::cachePath(acme)), c.contents.has_value()) << "the file stays";
    }
}

TEST_F(IssueStoreTest, LoginsThatCannotBeFileNamesAreCachedUnderAStandInInsideTheFolder)
{
    // Each login breaks a plain `login + ".json"` in its own way: climbing out of the folder,
    // naming a subfolder, holding a space, being empty, and being longer than the 255 bytes common
    // file systems allow for a name.
    const QStringList logins{QStringLiteral("../acme"), QStringLiteral("a/b"), QStringLiteral("with space"), QString(),
                             QString(400, u'x')};
    QSet<QString> paths;
    for (const QString &login : logins) {
        SCOPED_TRACE(login.left(40).toStdString());
        const QString path = IssueStore::cachePath(login);
        // Compares the parent folder exactly instead of looking for a prefix. Used as it stands,
        // `a/b` would give a file whose parent is the subfolder `a`, which a prefix check would
        // let through.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(IssueStore::cacheFolder()).absoluteFilePath());
        paths.insert(path);
        auto store = makeStore();
        IssueHistory history = sampleHistory();
        history.orgLogin = login;
        store->setHistory(history);
        flush(*store, login);
        EXPECT_EQ(store->cacheError(login), std::nullopt);

        auto again = makeStore();
        async::runToCompletion(again->load(login));
        ASSERT_NE(again->history(login), nullptr) << "read back by the next run";
        EXPECT_EQ(again->history(login)->issues, history.issues);
        EXPECT_EQ(again->history(login)->orgLogin, login);
    }
    EXPECT_EQ(paths.size(), logins.size()) << "no two logins share a file";
    EXPECT_FALSE(QFileInfo::exists(QDir(files::dataFolder()).filePath(QStringLiteral("acme.json"))));
}

TEST_F(IssueStoreTest, RemoveAllEmptiesMemoryAndDeletesTheFolderButKeepsTheOldestDatesAndFlags)
{
    auto store = makeStore();
    store->setHistory(sampleHistory());
    flush(*store);
    // This message lives in `errors()`, which `removeAll` empties, unlike the two syncing flags
    // set next, which must survive it.
    store->setError(acme, QStringLiteral("GitHub is down."));
    store->setSyncing(acme, true);
    store->setDeepSyncing(acme, true);
    m_oldest = utc(2019, 1, 1);
    async::runToCompletion(store->fetchEarliestIssueDate(acme));

    // The spies are attached after the setup, so they count only what `removeAll` emits.
    QSignalSpy changed(store.get(), &IssueStore::historyChanged);
    QSignalSpy errors(store.get(), &IssueStore::errorsChanged);
    const quint64 revision = store->revision(acme);
    store->removeAll();
    EXPECT_TRUE(store->histories().isEmpty());
    EXPECT_TRUE(store->errors().isEmpty());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), QString()) << "all of them";
    EXPECT_EQ(errors.count(), 1);
    EXPECT_GT(store->revision(acme), revision);
    EXPECT_FALSE(QFileInfo::exists(IssueStore::cacheFolder()));
    EXPECT_TRUE(store->syncing().contains(acme));
    EXPECT_TRUE(store->deepSyncing().contains(acme));
    EXPECT_EQ(store->earliestIssueDate(acme), utc(2019, 1, 1));

    // With the memory empty, `load` does go to the disk again, and finds nothing there because the
    // folder went too.
    async::runToCompletion(store->load(acme));
    EXPECT_EQ(store->history(acme), nullptr);
}

TEST_F(IssueStoreTest, TheStoragePaneListsTheHistoryAndClearsItThroughTheStore)
{
    StorageHooks hooks;
    auto store = makeStore();
    // The hooks outlive the store in this test, which is what lets the last check call them after
    // the store has gone.
    store->registerStorageHooks(hooks);
    const QList<CacheEntry> caches = hooks.caches();
    ASSERT_EQ(caches.size(), 1);
    EXPECT_EQ(caches[0].id, QStringLiteral("Issues"));
    EXPECT_EQ(caches[0].title, QStringLiteral("Issue history"));
    EXPECT_EQ(caches[0].detail, QStringLiteral("Issues with their board history, behind the issue metrics and investments"));
    EXPECT_EQ(caches[0].path(), IssueStore::cacheFolder());

    store->setHistory(sampleHistory());
    flush(*store);
    StorageSettings pane(m_auth, hooks);
    pane.measure();
    // Flushing first matters: the size is measured from the disk, where a history still waiting to
    // be written would not show.
    EXPECT_GT(pane.size(QStringLiteral("Issues")), 0);
    pane.clear(QStringLiteral("Issues"));
    EXPECT_TRUE(store->histories().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(IssueStore::cacheFolder()));

    // The entry disappears together with the store. `hooks.caches()` is asked afresh each time and
    // must not reach for a store that has been destroyed.
    store.reset();
    EXPECT_TRUE(hooks.caches().isEmpty());
}

// --- Coalesced, guarded, reported writes ---------------------------------------------------------

TEST_F(IssueStoreTest, ABurstOfUpdatesEndsInOneWriteOfTheLatestState)
{
    auto store = makeStore();
    store->setHistory(sampleHistory());
    // No event loop turn passes between these calls, so the first history and all 40 label changes
    // fall to the same pending write. It takes the state at the time it runs, hence `label 39`.
    for (int i = 0; i < 40; ++i)
        store->setLabels(acme, QStringLiteral("I_bare"), {QStringLiteral("label %1").arg(i)});
    flush(*store);
    EXPECT_EQ(m_probe.writes, 1);
    EXPECT_EQ(fileOf(acme), json::encode(*store->history(acme)));
    EXPECT_EQ(store->history(acme)->issues[QStringLiteral("I_bare")].labels, QStringList{QStringLiteral("label 39")});
}

TEST_F(IssueStoreTest, UpdatesDuringAWriteEndInOneMoreWrite)
{
    auto store = makeStore();
    m_probe.gated = true;
    store->setHistory(sampleHistory());
    // The order is essential: acquiring `entered` blocks this thread, and the write is started
    // from its event loop. Without the turn before it, the test would wait forever.
    QCoreApplication::processEvents(); // the write starts on the next turn
    m_probe.entered.acquire();         // and is now held inside the writer
    for (int i = 0; i < 25; ++i) {
        store->setLabels(acme, QStringLiteral("I_bare"), {QStringLiteral("label %1").arg(i)});
        // Each turn gives the store a chance to start another write while the first is held. It
        // must not take it: the 25 changes are gathered and written once the first has ended,
        // which makes 2 writes in all.
        QCoreApplication::processEvents();
    }
    // The gate opens before the held write is let go. In the other order the follow-up write could
    // still find it closed and wait for a second permit that nobody gives.
    m_probe.gated = false;
    m_probe.release.release();
    flush(*store);
    EXPECT_EQ(m_probe.writes, 2);
    EXPECT_EQ(json::decode<IssueHistory>(fileOf(acme)).issues.value(QStringLiteral("I_bare")).labels,
              QStringList{QStringLiteral("label 24")});
}

TEST_F(IssueStoreTest, AWriteQueuedBeforeAClearNeverBringsTheFileBack)
{
    auto store = makeStore();
    store->setHistory(sampleHistory());
    // The write is only queued here, since the event loop has not turned. The clear must cancel
    // it, or it would create the folder again after the deletion.
    store->removeAll();
    flush(*store);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_probe.writes, 0);
    EXPECT_FALSE(QFileInfo::exists(IssueStore::cacheFolder()));

    // A write already under way ends before the folder goes.
    m_probe.gated = true;
    store->setHistory(sampleHistory());
    QCoreApplication::processEvents();
    m_probe.entered.acquire();
    // `removeAll` waits for the held write, which blocks this thread, so the permit has to come
    // from another one. It does not matter which side is first: a semaphore keeps a permit
    // released before anyone asks for it.
    std::thread releaser([this] { m_probe.release.release(); });
    store->removeAll();
    releaser.join();
    EXPECT_FALSE(QFileInfo::exists(IssueStore::cacheFolder()));
    // The gate is still closed and no permit is left, so a write started again after the clear
    // would hang here and not slip by.
    flush(*store);
    EXPECT_FALSE(QFileInfo::exists(IssueStore::cacheFolder()));

    // Later histories are written again.
    m_probe.gated = false;
    store->setHistory(sampleHistory());
    flush(*store);
    EXPECT_EQ(fileOf(acme), json::encode(sampleHistory()));
}

TEST_F(IssueStoreTest, WorkBegunBeforeAClearWritesNothing)
{
    {
        // There is no flush on purpose: the destructor has to complete the pending write, and the
        // assertion after the scope relies on it.
        auto store = makeStore();
        store->setHistory(sampleHistory());
    } // written as the store goes
    ASSERT_FALSE(fileOf(acme).isEmpty());

    auto store = makeStore();
    // The guard remembers the store and its present generation, and turns false once that
    // generation has moved on, as `removeAll` makes it do.
    const async::Guard guard(store.get(), store->generation());
    QCoro::Task<> loading = store->load(acme);
    store->removeAll();
    EXPECT_FALSE(guard) << "a sync holding this guard stops writing";
    // The dropped read must still complete, so that whoever awaits it is not left hanging.
    async::runToCompletion(std::move(loading));
    EXPECT_EQ(store->history(acme), nullptr) << "the read that began before the clear is dropped";
}

TEST_F(IssueStoreTest, AFailedWriteIsReportedAndClearedByTheNextGoodOne)
{
    auto store = makeStore();
    QSignalSpy reported(store.get(), &IssueStore::cacheErrorChanged);
    // A file where the folder should be: nothing can be written inside it.
    files::writeAtomically(IssueStore::cacheFolder(), "in the way");
    // The change is accepted in memory and fails only when written. The error is kept per login,
    // apart from the sync errors in `errors()`.
    store->setHistory(sampleHistory());
    flush(*store);
    ASSERT_NE(store->cacheError(acme), std::nullopt);
    EXPECT_FALSE(store->cacheError(acme)->isEmpty());
    EXPECT_EQ(reported.count(), 1);
    EXPECT_NE(store->history(acme), nullptr) << "memory keeps the change";

    QFile::remove(IssueStore::cacheFolder());
    store->setLabels(acme, QStringLiteral("I_bare"), {QStringLiteral("again")});
    flush(*store);
    EXPECT_EQ(store->cacheError(acme), std::nullopt);
    // The signal reports both directions: once when the error appeared and once when the good
    // write took it away.
    EXPECT_EQ(reported.count(), 2);

    // A value the stored form cannot hold fails the write as well, and leaves the file as it was.
    const QByteArray before = fileOf(acme);
    // JSON has no number for infinity, so here it is the content and not the disk that prevents
    // the write. The previous file must survive, with no part of it overwritten.
    store->setFieldValue(acme, QStringLiteral("I_bare"), 4, QStringLiteral("Roadmap"), QStringLiteral("Estimate"),
                         IssueFieldValue::number(std::numeric_limits<double>::infinity()));
    flush(*store);
    EXPECT_NE(store->cacheError(acme), std::nullopt);
    EXPECT_EQ(fileOf(acme), before);
}

// --- In-place updates ----------------------------------------------------------------------------

TEST_F(IssueStoreTest, InPlaceUpdatesChangeOneRecordAndWriteIt)
{
    const IssueFieldValue high = IssueFieldValue::option(QStringLiteral("High"), 0);
    const IssueFieldValue sprint = IssueFieldValue::iteration(QStringLiteral("Sprint 5"), utc(2025, 3, 17));
    // The odd 345 milliseconds make the stamp recognisable: a clock rounded to whole seconds would
    // not compare equal to it.
    const QDateTime now = utc(2025, 3, 20, 12).addMSecs(345);
    // Each case pairs the store's update with the same change made by hand on a plain record. The
    // two results are then compared as whole records, so an unintended change to another member
    // shows up as well. `projectFields[0]` is board 4, "Roadmap".
    const struct
    {
        const char *what;
        std::function<void(IssueStore &)> update;
        std::function<void(IssueRecord &)> expect; // applied to the record as it was
    } cases[] = {
        {"a value on a board the issue is on",
         [&](IssueStore &s) { s.setFieldValue(acme, "I_full", 4, "Roadmap", "Priority", high); },
         [&](IssueRecord &r) { r.projectFields[0].values.insert("Priority", high); }},
        {"a value replaced", [&](IssueStore &s) { s.setFieldValue(acme, "I_full", 4, "Roadmap", "Sprint", sprint); },
         [&](IssueRecord &r) { r.projectFields[0].values.insert("Sprint", sprint); }},
        {"a value removed", [&](IssueStore &s) { s.setFieldValue(acme, "I_full", 4, "Roadmap", "Sprint", std::nullopt); },
         [&](IssueRecord &r) { r.projectFields[0].values.remove(u"Sprint"); }},
        {"a value on a new board", [&](IssueStore &s) { s.setFieldValue(acme, "I_full", 12, "Ops", "Priority", high); },
         [&](IssueRecord &r) { r.projectFields.append(IssueProjectFields{12, "Ops", {{"Priority", high}}}); }},
        {"no value on a new board",
         [&](IssueStore &s) { s.setFieldValue(acme, "I_full", 12, "Ops", "Priority", std::nullopt); },
         [&](IssueRecord &r) { r.projectFields.append(IssueProjectFields{12, "Ops", {}}); }},
        {"labels", [&](IssueStore &s) { s.setLabels(acme, "I_full", {"p2", "bug"}); },
         [&](IssueRecord &r) { r.labels = QStringList{"p2", "bug"}; }},
        {"a Status change stamped now",
         [&](IssueStore &s) { s.appendStatusChange(acme, "I_full", "Done", 4, QStringLiteral("Roadmap")); },
         [&](IssueRecord &r) { r.statusChanges.append(IssueStatusChange{now, "Done", 4, "Roadmap"}); }},
        {"added to a board", [&](IssueStore &s) { s.addToProject(acme, "I_full", 12, "Ops"); },
         [&](IssueRecord &r) { r.projectFields.append(IssueProjectFields{12, "Ops", {}}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto store = makeStore();
        store->setClock([now] { return now; });
        store->setHistory(sampleHistory());
        flush(*store);
        // The probe counts over all cases while the store is new in each, so the count is compared
        // with its value just before the update.
        const int writes = m_probe.writes;
        QSignalSpy changed(store.get(), &IssueStore::historyChanged);
        c.update(*store);
        // The expectation starts from a fresh copy of the sample record, so no case sees the
        // changes of an earlier one.
        IssueRecord expected = fullIssue();
        c.expect(expected);
        EXPECT_EQ(store->history(acme)->issues.value("I_full"), expected);
        EXPECT_EQ(store->history(acme)->issues.value("I_bare"), bareIssue("I_bare", 3)) << "the others stay";
        EXPECT_EQ(changed.count(), 1);
        flush(*store);
        EXPECT_EQ(m_probe.writes, writes + 1);
        // The write count alone could hide an outdated write, so the file is also compared with
        // what is in memory now.
        EXPECT_EQ(fileOf(acme), json::encode(*store->history(acme)));
    }
}

TEST_F(IssueStoreTest, OnlyTheFirstEntryOfABoardChanges)
{
    auto store = makeStore();
    IssueHistory history = sampleHistory();
    IssueRecord &full = history.issues["I_full"];
    // The sample record has two board entries, so this lands at index 2 as a second entry for
    // board 4. An update has to stop at the first match, index 0, and leave this one empty.
    full.projectFields.append(IssueProjectFields{4, QStringLiteral("Roadmap"), {}});
    store->setHistory(history);
    store->setFieldValue(acme, "I_full", 4, "Roadmap", "Notes", IssueFieldValue::text(QStringLiteral("changed")));
    const IssueRecord &record = store->history(acme)->issues["I_full"];
    EXPECT_EQ(record.projectFields[0].values.value(u"Notes"), IssueFieldValue::text(QStringLiteral("changed")));
    EXPECT_TRUE(record.projectFields[2].values.isEmpty());
}

TEST_F(IssueStoreTest, UpdatesThatFindNothingChangeAndWriteNothing)
{
    auto store = makeStore();
    store->setHistory(sampleHistory());
    flush(*store);
    const int writes = m_probe.writes;
    QSignalSpy changed(store.get(), &IssueStore::historyChanged);
    // This login has no history in memory. The calls after it cover an issue that the history does
    // not hold and a board the issue is already on; none of them may emit a signal or queue a
    // write.
    store->setLabels(QStringLiteral("globex"), "I_full", {"x"});
    store->setLabels(acme, "I_missing", {"x"});
    store->setFieldValue(acme, "I_missing", 4, "Roadmap", "Notes", IssueFieldValue::text("x"));
    store->appendStatusChange(acme, "I_missing", "Done", std::nullopt, std::nullopt);
    store->addToProject(acme, "I_missing", 4, "Roadmap");
    store->addToProject(acme, "I_full", 4, "Roadmap"); // on that board already
    store->updateProjectFieldValues(QStringLiteral("globex"), 4, [](auto &values) { values.clear(); });
    flush(*store);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_probe.writes, writes);
    EXPECT_EQ(store->history(acme)->issues, sampleHistory().issues);
    EXPECT_EQ(store->history(QStringLiteral("globex")), nullptr) << "the file is not read for an update";
}

TEST_F(IssueStoreTest, ABoardFieldChangeReachesEveryRecordOnTheBoard)
{
    auto store = makeStore();
    IssueHistory history = sampleHistory();
    // Puts the second record on board 4 too, so that the change has more than one record to reach.
    // Its value also shows that renaming keeps what was stored under the old key.
    history.issues["I_bare"].projectFields = {IssueProjectFields{4, "Roadmap", {{"Sprint", IssueFieldValue::text("x")}}}};
    store->setHistory(history);
    flush(*store);
    const auto renameSprint = [](IssueFieldValues &values) {
        // The function is run on every record of the board, including those without the field. The
        // check keeps these from gaining an "Iteration" they never had.
        if (values.contains(u"Sprint"))
            values.insert("Iteration", values.take(u"Sprint"));
    };
    store->updateProjectFieldValues(acme, 4, renameSprint);
    EXPECT_FALSE(store->history(acme)->issues["I_full"].projectFields[0].values.contains(u"Sprint"));
    EXPECT_TRUE(store->history(acme)->issues["I_full"].projectFields[0].values.contains(u"Iteration"));
    EXPECT_EQ(store->history(acme)->issues["I_bare"].projectFields[0].values.value(u"Iteration"), IssueFieldValue::text("x"));

    // A board that no record is on still rewrites the file.
    flush(*store);
    const int writes = m_probe.writes;
    // Unlike the updates of a single issue, this one queues a write whenever the login has a
    // history in memory, without regard to whether a record was touched.
    store->updateProjectFieldValues(acme, 77, renameSprint);
    flush(*store);
    EXPECT_EQ(m_probe.writes, writes + 1);
}

// --- The oldest issue ----------------------------------------------------------------------------

TEST_F(IssueStoreTest, TheOldestIssueDateIsAskedOnceAndKeptInThePreferences)
{
    auto store = makeStore();
    EXPECT_EQ(store->earliestIssueDate(acme), std::nullopt);
    // The preference exists but holds zero, which must read as no date and not as the first of
    // January 1970.
    m_preferences.setValue(IssueStore::earliestIssueKeyPrefix + acme, 0.0);
    EXPECT_EQ(store->earliestIssueDate(acme), std::nullopt) << "0 means not found yet";

    m_oldestFails = true;
    // Neither a failure nor an answer without an issue is remembered, so both leave the date open
    // and the next call asks again. That makes 2 queries so far.
    async::runToCompletion(store->fetchEarliestIssueDate(acme));
    EXPECT_EQ(store->earliestIssueDate(acme), std::nullopt);
    m_oldestFails = false;
    async::runToCompletion(store->fetchEarliestIssueDate(acme));
    EXPECT_EQ(store->earliestIssueDate(acme), std::nullopt) << "no issue, no date";
    EXPECT_EQ(m_oldestAsked.size(), 2) << "each unanswered call asks again";

    m_oldest = utc(2018, 6, 1, 8, 30);
    QSignalSpy changed(store.get(), &IssueStore::earliestChanged);
    async::runToCompletion(store->fetchEarliestIssueDate(acme));
    EXPECT_EQ(store->earliestIssueDate(acme), utc(2018, 6, 1, 8, 30));
    EXPECT_EQ(changed.count(), 1);
    // The date is stored as seconds since 1970 in UTC: midnight of 1 June 2018 is 1527811200, and
    // 8:30 adds 30600, giving 1527841800.
    EXPECT_EQ(m_preferences.get<double>(IssueStore::earliestIssueKeyPrefix + acme), 1527841800.0);
    // The date is now known, so this call asks nothing and the count stays at 3.
    async::runToCompletion(store->fetchEarliestIssueDate(acme));
    EXPECT_EQ(m_oldestAsked.size(), 3);

    auto later = makeStore();
    EXPECT_EQ(later->earliestIssueDate(acme), utc(2018, 6, 1, 8, 30)) << "from the preferences";
    async::runToCompletion(later->fetchEarliestIssueDate(acme));
    EXPECT_EQ(m_oldestAsked.size(), 3);

    // Another login is used on purpose. The date for `acme` is already known, so a call for it
    // would ask nothing even with a token and would prove nothing here.
    m_auth.setToken(std::nullopt);
    async::runToCompletion(later->fetchEarliestIssueDate(QStringLiteral("globex")));
    EXPECT_EQ(m_oldestAsked.size(), 3) << "no token, no question";
}

} // namespace
