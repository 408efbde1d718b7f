/*
 * These tests check how the storage pane measures, clears and erases what the app keeps on disk.
 * Stores register caches and user-data callbacks with StorageHooks, and StorageSettings reads them
 * to list, size and clear; the storage functions below it do the measuring and the guarded
 * deletion. The fixture's callbacks mostly append a word to a shared log, so a test can compare
 * the exact order of calls, while QSignalSpy counts the signals. An asynchronous erase needs a
 * running event loop, so tests wait on a signal or run a task to completion before they check its
 * end. Tests that touch the keychain are skipped unless a private keyring is announced.
 */
#include "storage/StorageSettings.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/TokenKeychain.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Creates the parent folders first, so callers can name any nested path. The ASSERT lines return
// from this helper alone: after a failure the test is marked as failed but its body carries on.
void writeFile(const QString &path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(QByteArray(bytes, 'x')), bytes);
}

// Every relative name in these tests goes through here, and bundleFolder() is asked each time, so
// a data folder changed during a test is followed at once.
QString support(const QString &relative)
{
    return files::bundleFolder() + QLatin1Char('/') + relative;
}

// The whole allocation of a file, measured by itself: the folder sums are checked against these.
qint64 fileSize(const QString &relative)
{
    return storage::allocatedSize(support(relative));
}

// Everything a test's stores did, in order.
struct Log
{
    // record() returns a callback that holds its own copy of the entry but only a pointer to this
    // log, so the log must stay in place and outlive each callback that may still run.
    QStringList entries;
    std::function<void()> record(const QString &entry)
    {
        return [this, entry] { entries.append(entry); };
    }
};

// MARK: - Sizes and their text

TEST(StorageSizes, MissingAndEmptyLocationsMeasureZero)
{
    EXPECT_EQ(storage::allocatedSize(support(QStringLiteral("Nothing"))), 0);
    // Folders without files count as nothing: the size is what files take up, not what the
    // directory entries themselves use.
    QDir().mkpath(support(QStringLiteral("Metrics/empty/deeper")));
    EXPECT_EQ(storage::allocatedSize(support(QStringLiteral("Metrics"))), 0);
}

TEST(StorageSizes, FolderSumsEveryNestedFileAndFollowsNoLinks)
{
    writeFile(support(QStringLiteral("Snapshots/acme.json")), 10'000);
    writeFile(support(QStringLiteral("Snapshots/a/b/deep.json")), 70'000);
    writeFile(support(QStringLiteral("Snapshots/.hidden")), 5'000);

    // Lies outside the measured folder and holds by far the largest file, so following the link
    // would push the sum well past the three real files.
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("big")), 500'000);
    ASSERT_TRUE(QFile::link(outside.path(), support(QStringLiteral("Snapshots/link"))));

    const qint64 first = fileSize(QStringLiteral("Snapshots/acme.json"));
    const qint64 deep = fileSize(QStringLiteral("Snapshots/a/b/deep.json"));
    const qint64 hidden = fileSize(QStringLiteral("Snapshots/.hidden"));
    // Allocation comes in whole blocks and may exceed the length written, so the single files are
    // checked against a lower bound and the folder against the exact sum of their allocations.
    EXPECT_GE(first, 10'000);
    EXPECT_GE(deep, 70'000);
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(storage::allocatedSize(support(QStringLiteral("Snapshots"))), first + deep + hidden);
    // A link to a file is not a regular file either.
    EXPECT_EQ(storage::allocatedSize(support(QStringLiteral("Snapshots/link"))), 0);
}

// Units step by 1000, not 1024. The number of decimals grows with the unit: 1'499 bytes read "1
// KB", 1'500'000 read "1.5 MB" and 2'250'000'000 read "2.25 GB". Rounding may also move a value up
// a unit: 999'999 bytes are 999.999 KB, which would round to 1000 KB and so read "1 MB".
TEST(StorageSizes, FormatsByteCounts)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        { 0, "Empty" },           { 1, "1 byte" },           { 999, "999 bytes" },
        { 1'000, "1 KB" },        { 1'499, "1 KB" },         { 12'345, "12 KB" },
        { 999'999, "1 MB" },      { 1'500'000, "1.5 MB" },   { 2'000'000, "2 MB" },
        { 2'250'000'000, "2.25 GB" }, { 3'000'000'000'000, "3 TB" },
    };
    // The byte count is added to the message because the texts alone would not tell which row
    // failed.
    for (const auto &c : cases)
        EXPECT_EQ(storage::formatSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(StorageSizes, CacheLocationsLieInTheSupportFolder)
{
    EXPECT_EQ((CacheEntry{ .id = {}, .title = {}, .detail = {}, .location = QStringLiteral("Snapshots") }.path()),
              support(QStringLiteral("Snapshots")));
    // An SQLite database in write-ahead mode keeps its "-wal" and "-shm" files beside it. They are
    // named as companions so that removing the cache takes all three, with path() still naming the
    // database alone.
    const CacheEntry index{ .id = QStringLiteral("IssueText"),
                            .title = {},
                            .detail = {},
                            .location = QStringLiteral("IssueText.sqlite"),
                            .companions = { QStringLiteral("IssueText.sqlite-wal"),
                                            QStringLiteral("IssueText.sqlite-shm") } };
    EXPECT_EQ(index.path(), support(QStringLiteral("IssueText.sqlite")));
    // The main file comes first and the companions follow in the order they were given.
    EXPECT_EQ(index.pathsToRemove(),
              QStringList({ support(QStringLiteral("IssueText.sqlite")), support(QStringLiteral("IssueText.sqlite-wal")),
                            support(QStringLiteral("IssueText.sqlite-shm")) }));
}

// MARK: - Deleting only inside the data folder

TEST(StorageRemoval, DeletesInsideAndRefusesEverythingElse)
{
    // Stands for the user's other files: whatever the cases try, keep/precious.txt must still be
    // there at the end.
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("keep/precious.txt")), 10);
    writeFile(support(QStringLiteral("Issues/acme/history.json")), 10);
    writeFile(support(QStringLiteral("Details.json")), 10);
    const QString data = files::dataFolder();
    // A link inside our folder to a folder outside it.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("keep")), support(QStringLiteral("Projects"))));

    // The rows run in order and the last two depend on it: the path through the link is tried
    // while the link still exists, and only then is the link itself removed. The data folder is
    // refused under each of its spellings here, with a trailing slash, with "/." and by way of its
    // parent, so the comparison cannot be on the raw text alone. "Metrics" was never created,
    // which gives Missing rather than Refused.
    const struct
    {
        QString path;
        storage::Removal expected;
    } cases[] = {
        { support(QStringLiteral("Issues")), storage::Removal::Removed },
        { support(QStringLiteral("Details.json")), storage::Removal::Removed },
        { support(QStringLiteral("Metrics")), storage::Removal::Missing },
        { QString(), storage::Removal::Refused },
        { data, storage::Removal::Refused },
        { data + QStringLiteral("/"), storage::Removal::Refused },
        { data + QStringLiteral("/."), storage::Removal::Refused },
        { outside.filePath(QStringLiteral("keep")), storage::Removal::Refused },
        { data + QStringLiteral("/../") + QFileInfo(data).fileName(), storage::Removal::Refused },
        { support(QStringLiteral("../../")) + QFileInfo(outside.path()).fileName(), storage::Removal::Refused },
        // Through the link: it resolves outside, so nothing there is touched.
        { support(QStringLiteral("Projects/precious.txt")), storage::Removal::Refused },
        // The link itself is ours: it goes, its target stays.
        { support(QStringLiteral("Projects")), storage::Removal::Removed },
    };
    for (const auto &c : cases)
        EXPECT_EQ(storage::removeInsideDataFolder(c.path), c.expected) << c.path.toStdString();

    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("Issues"))));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("Details.json"))));
    // isSymLink() looks at the entry itself, not at what it points to, so this shows that the link
    // has gone. The check below shows that the removal did not go through it to the target.
    EXPECT_FALSE(QFileInfo(support(QStringLiteral("Projects"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep/precious.txt"))));
    // The data folder has to survive, as several refused rows named it directly.
    EXPECT_TRUE(QFileInfo(data).isDir());
}

// Links are resolved before a path is judged to be inside, so the data folder has to be resolved
// in the same way. If just one side were, each path here would seem to lie outside and be refused.
TEST(StorageRemoval, DataFolderReachedThroughALinkStillWorks)
{
    QTemporaryDir real;
    QTemporaryDir holder;
    const QString linked = holder.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QFile::link(real.path(), linked));
    // Must come before the first support() call, since that asks for the folder anew. From here on
    // the paths lead through the link.
    qputenv("DOVRIN_DATA_DIR", linked.toUtf8());
    writeFile(support(QStringLiteral("WorkLog/acme.json")), 10);
    EXPECT_EQ(storage::removeInsideDataFolder(support(QStringLiteral("WorkLog"))), storage::Removal::Removed);
    // Looks in the real folder rather than through the link, so the check does not rest on the
    // link being resolved correctly.
    EXPECT_FALSE(QFileInfo::exists(real.filePath(QStringLiteral("dev.orvik.dovrin/WorkLog"))));
}

// MARK: - The pane's model

// A cache entry as a feature writes it; `companions`, `clear` and `erase` are filled in where a
// test needs them.
CacheEntry cacheAt(const char *id, const char *title, const char *location)
{
    // Sets neither `clear` nor `erase`, so an entry made here has no callback of its own and
    // clearing it just removes its files.
    return CacheEntry{ .id = QString::fromUtf8(id),
                       .title = QString::fromUtf8(title),
                       .detail = QStringLiteral("What it holds"),
                       .location = QString::fromUtf8(location) };
}

QStringList idsOf(const QList<CacheEntry> &caches)
{
    QStringList ids;
    for (const CacheEntry &cache : caches)
        ids.append(cache.id);
    return ids;
}

class StorageSettingsTest : public testing::Test
{
protected:
    // Three caches registered the way features register theirs, in an order that is not the ids':
    // a folder its store clears, an index erased asynchronously with its "-wal" and "-shm"
    // companions, and a file whose store lives as long as the registry (no owner).
    void SetUp() override
    {
        // The order of these three registrations is what `registered` below lists, and many tests
        // compare against it, so the two have to change together.
        CacheEntry snapshots = cacheAt("Snapshots", "Workload snapshots", "Snapshots");
        snapshots.clear = log.record(QStringLiteral("snapshots memory"));
        // The entry is tied to snapshotStore as its owner: when an owner is destroyed its cache
        // leaves the list. The other two pass nullptr and stay for as long as the hooks do.
        hooks.registerCache(&snapshotStore, std::move(snapshots));

        CacheEntry index = cacheAt("IssueText", "Issue search index", "IssueText.sqlite");
        index.companions = { QStringLiteral("IssueText.sqlite-wal"), QStringLiteral("IssueText.sqlite-shm") };
        // This lambda is a coroutine, and its captured `this` lives in the lambda object, not in
        // the coroutine's frame. The registered entry therefore has to stay alive until the erase
        // has finished, because the line after the wait uses the capture again.
        index.erase = [this]() -> QCoro::Task<> {
            log.entries.append(QStringLiteral("erase started"));
            // The wait makes the erase suspend, so clear() returns while it is still pending and a
            // test can look at the state in between. Without it both log entries would be written
            // in one go.
            co_await async::sleepFor(1ms);
            log.entries.append(QStringLiteral("erase finished"));
        };
        hooks.registerCache(nullptr, std::move(index));

        CacheEntry details = cacheAt("Details", "PR and issue details", "Details.json");
        details.clear = log.record(QStringLiteral("details memory"));
        hooks.registerCache(nullptr, std::move(details));
    }
    void TearDown() override
    {
        // An erase still running would delete files in the next test's folder.
        QDeadlineTimer deadline(5000);
        // An erase resumes only while events are processed, so the loop has to pump them and not
        // just sleep. The five-second limit turns an erase that never ends into a failed check
        // below instead of a test that hangs. The wait also keeps `log` and the entry alive for a
        // callback still to come.
        while (model.pendingErases() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(model.pendingErases(), 0);
    }

    static inline const QStringList registered{ QStringLiteral("Snapshots"), QStringLiteral("IssueText"),
                                                QStringLiteral("Details") };

    // Declared in the order they depend on each other: auth uses the preferences, and the model
    // uses auth and the hooks. snapshotStore comes last and so is destroyed first, while the hooks
    // and the model that learn of its end still exist.
    Preferences preferences;
    AuthStore auth { preferences };
    StorageHooks hooks;
    StorageSettings model{ auth, hooks };
    Log log;
    QObject snapshotStore;
};

// The rows come in the order the pane is given, whatever order the stores registered in; a cache
// the order does not name follows the named ones in registration order.
TEST_F(StorageSettingsTest, TheListFollowsTheGivenOrderWithOthersAfterIt)
{
    // Makes five caches, of which setOrder names three. The two left over, IssueText and Harness,
    // follow in the order they were registered, and "NotRegistered" adds no row.
    hooks.registerCache(nullptr, cacheAt("Harness", "Harness documents", "Harness"));
    hooks.registerCache(nullptr, cacheAt("BankHolidays", "Bank holidays", "BankHolidays"));
    QSignalSpy changed(&model, &StorageSettings::cachesChanged);
    // The whole new order is told with a single signal, not one for each row that moved.
    hooks.setOrder({QStringLiteral("Details"), QStringLiteral("Snapshots"), QStringLiteral("BankHolidays"),
                    QStringLiteral("NotRegistered")});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(idsOf(model.caches()), (QStringList{QStringLiteral("Details"), QStringLiteral("Snapshots"),
                                                  QStringLiteral("BankHolidays"), QStringLiteral("IssueText"),
                                                  QStringLiteral("Harness")}));
    // Measuring and clearing all go the same way.
    model.measure();
    EXPECT_EQ(model.sizes().size(), 5);
}

TEST_F(StorageSettingsTest, NothingMeasuredReadsEmpty)
{
    // Before the first measurement there is no entry at all. Afterwards each of the three caches
    // has one, with a size of 0, so a measured empty cache can be told from one not yet measured.
    EXPECT_TRUE(model.sizes().isEmpty());
    EXPECT_EQ(model.totalSize(), 0);
    model.measure();
    EXPECT_EQ(model.sizes().size(), registered.size());
    EXPECT_EQ(model.totalSize(), 0);
}

TEST_F(StorageSettingsTest, TheListIsWhatWasRegisteredInOrder)
{
    EXPECT_EQ(idsOf(model.caches()), registered);
    EXPECT_EQ(model.caches().first().title, QStringLiteral("Workload snapshots"));

    // Registering again under an id replaces that cache in its place, with one signal.
    QSignalSpy changed(&model, &StorageSettings::cachesChanged);
    // The id alone decides what is replaced. The new entry takes over position 1 as a whole: its
    // title is used and the old companions are gone, not merged, as the last check of this part
    // shows.
    hooks.registerCache(nullptr, cacheAt("IssueText", "Issue search index, rebuilt", "IssueText.sqlite"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(idsOf(model.caches()), registered);
    EXPECT_EQ(model.caches().at(1).title, QStringLiteral("Issue search index, rebuilt"));
    EXPECT_TRUE(model.caches().at(1).companions.isEmpty());

    // A new one goes last.
    hooks.registerCache(nullptr, cacheAt("BankHolidays", "Bank holidays", "BankHolidays"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(idsOf(model.caches()), registered + QStringList{ QStringLiteral("BankHolidays") });
}

TEST_F(StorageSettingsTest, ACacheThatCouldLeadOutOfTheFolderIsRefused)
{
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("precious.txt")), 10);
    writeFile(support(QStringLiteral("Metrics/acme.json")), 10);
    // Climbs two levels from the bundle folder, past the data folder, and then names the outside
    // folder. It serves both as a location and as a companion.
    const QString escape = QStringLiteral("../../") + QFileInfo(outside.path()).fileName();
    // Each row is wrong in one respect: an empty location, the bundle folder itself, its parent, a
    // path that climbs out at once or after a valid first part, an absolute path, a valid location
    // with a companion that leads out, and a valid location with an empty id. One bad companion is
    // enough to refuse the whole entry.
    const struct
    {
        const char *id;
        QString location;
        QStringList companions;
    } cases[] = {
        { "Empty", QString(), {} },
        { "Bundle", QStringLiteral("."), {} },
        { "Parent", QStringLiteral(".."), {} },
        { "Up", escape, {} },
        { "Around", QStringLiteral("Metrics/../../x"), {} },
        { "Absolute", outside.path(), {} },
        { "Companion", QStringLiteral("Metrics"), { escape } },
        { "", QStringLiteral("Metrics"), {} },
    };
    // Watches the hooks themselves, where a registration is accepted or refused, so a refused
    // entry must not even be announced.
    QSignalSpy changed(&hooks, &StorageHooks::cachesChanged);
    for (const auto &c : cases) {
        CacheEntry entry = cacheAt(c.id, "Refused", "");
        entry.location = c.location;
        entry.companions = c.companions;
        // Each entry would log its own id when cleared, so if one did get in, the loop after
        // clearAllCaches() can say which.
        entry.clear = log.record(QStringLiteral("cleared ") + entry.id);
        hooks.registerCache(nullptr, std::move(entry));
        EXPECT_EQ(idsOf(model.caches()), registered) << c.id;
    }
    EXPECT_EQ(changed.count(), 0);

    // Clearing everything is the real trial: an entry accepted by mistake would now run its
    // callback and have its files deleted. Metrics is no registered cache, so its file has to
    // remain too.
    model.clearAllCaches();
    for (const auto &c : cases)
        EXPECT_FALSE(log.entries.contains(QStringLiteral("cleared ") + QString::fromUtf8(c.id))) << c.id;
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("precious.txt"))));
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("Metrics/acme.json"))));
    EXPECT_TRUE(QFileInfo(files::bundleFolder()).isDir());
}

TEST_F(StorageSettingsTest, MeasuresEachCacheAndClearsOneThroughItsStore)
{
    writeFile(support(QStringLiteral("Snapshots/acme.json")), 20'000);
    writeFile(support(QStringLiteral("Snapshots/sub/other.json")), 5'000);
    writeFile(support(QStringLiteral("Details.json")), 3'000);
    writeFile(support(QStringLiteral("BankHolidays/GB/2026.json")), 1'000);
    // Not a registered cache: neither measured nor cleared.
    writeFile(support(QStringLiteral("Metrics/acme.json")), 7'000);
    // The sizes are taken before anything is cleared, since afterwards the files can no longer be
    // measured.
    const qint64 details = fileSize(QStringLiteral("Details.json"));
    const qint64 holidays = fileSize(QStringLiteral("BankHolidays/GB/2026.json"));
    const qint64 snapshots = storage::allocatedSize(support(QStringLiteral("Snapshots")));
    // A cache with no clear of its own.
    hooks.registerCache(nullptr, cacheAt("BankHolidays", "Bank holidays", "BankHolidays"));

    QSignalSpy measured(&model, &StorageSettings::measured);
    // Fills in a size for each registered cache and emits `measured` once for the whole round.
    // IssueText has no files here and still gets an entry, with 0.
    model.measure();
    EXPECT_EQ(model.size(QStringLiteral("Snapshots")), snapshots);
    EXPECT_EQ(model.size(QStringLiteral("Details")), details);
    EXPECT_EQ(model.size(QStringLiteral("BankHolidays")), holidays);
    EXPECT_EQ(model.size(QStringLiteral("IssueText")), 0);
    EXPECT_FALSE(model.sizes().contains(QStringLiteral("Metrics")));
    EXPECT_EQ(model.totalSize(), snapshots + details + holidays);

    // Two things happen: the store's callback drops what it holds in memory, and the model removes
    // the folder. The callback here only logs, so the missing folder is the model's doing. The
    // sizes are then brought up to date without another measure() call, which is the second
    // `measured` signal counted below.
    model.clear(QStringLiteral("Snapshots"));
    EXPECT_EQ(log.entries, QStringList{ QStringLiteral("snapshots memory") });
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("Snapshots"))));
    EXPECT_EQ(model.size(QStringLiteral("Snapshots")), 0);
    EXPECT_EQ(model.totalSize(), details + holidays);
    EXPECT_EQ(measured.count(), 2);

    // No clear of its own: its files go all the same.
    model.clear(QStringLiteral("BankHolidays"));
    EXPECT_EQ(log.entries, QStringList{ QStringLiteral("snapshots memory") });
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("BankHolidays"))));
    EXPECT_EQ(model.totalSize(), details);
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("Metrics/acme.json"))));
}

TEST_F(StorageSettingsTest, ADatabaseIsMeasuredWithItsJournalFiles)
{
    // The journal is made far larger than the database, as can happen in use, so leaving out the
    // companions would give a figure that is plainly too small.
    writeFile(support(QStringLiteral("IssueText.sqlite")), 4'000);
    writeFile(support(QStringLiteral("IssueText.sqlite-wal")), 90'000);
    writeFile(support(QStringLiteral("IssueText.sqlite-shm")), 30'000);
    const qint64 all = fileSize(QStringLiteral("IssueText.sqlite")) + fileSize(QStringLiteral("IssueText.sqlite-wal"))
                     + fileSize(QStringLiteral("IssueText.sqlite-shm"));
    model.measure();
    EXPECT_EQ(model.size(QStringLiteral("IssueText")), all);
    EXPECT_GT(model.size(QStringLiteral("IssueText")), fileSize(QStringLiteral("IssueText.sqlite")));
}

TEST_F(StorageSettingsTest, AStoreThatIsGoneIsSkipped)
{
    writeFile(support(QStringLiteral("Metrics/acme.json")), 100);
    // The owner is held by pointer so that the test can destroy it while the hooks and the model
    // live on.
    auto store = std::make_unique<QObject>();
    CacheEntry metrics = cacheAt("Metrics", "Merged PR history", "Metrics");
    metrics.clear = log.record(QStringLiteral("metrics memory"));
    hooks.registerCache(store.get(), std::move(metrics));
    EXPECT_EQ(idsOf(model.caches()), registered + QStringList{ QStringLiteral("Metrics") });
    model.measure();
    EXPECT_GT(model.size(QStringLiteral("Metrics")), 0);

    QSignalSpy changed(&model, &StorageSettings::cachesChanged);
    // Destroying the owner is enough: nobody unregisters the cache. The list and the sizes drop it
    // at once, with one signal and no new measurement.
    store.reset();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(idsOf(model.caches()), registered);
    EXPECT_FALSE(model.sizes().contains(QStringLiteral("Metrics")));
    EXPECT_EQ(model.totalSize(), 0);

    // Its clear is never called again, and what is no longer listed is not the pane's to delete.
    QSignalSpy measured(&model, &StorageSettings::measured);
    // An id that is not listed is ignored: no callback, no deletion and no signal.
    model.clear(QStringLiteral("Metrics"));
    model.clearAllCaches();
    EXPECT_FALSE(log.entries.contains(QStringLiteral("metrics memory")));
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("Metrics/acme.json"))));
    // The three signals come from clearAllCaches(), one for each cache still registered. The
    // index's erase is still pending here, as no events have been processed since, so its later
    // signal is not yet among them.
    EXPECT_EQ(measured.count(), registered.size());
}

TEST_F(StorageSettingsTest, TheIndexIsErasedAsynchronouslyAndMeasuredAgain)
{
    writeFile(support(QStringLiteral("IssueText.sqlite")), 40'000);
    writeFile(support(QStringLiteral("IssueText.sqlite-wal")), 1'000);
    writeFile(support(QStringLiteral("IssueText.sqlite-shm")), 1'000);
    writeFile(support(QStringLiteral("Details.json")), 2'000);
    const qint64 details = fileSize(QStringLiteral("Details.json"));
    const qint64 index = fileSize(QStringLiteral("IssueText.sqlite")) + fileSize(QStringLiteral("IssueText.sqlite-wal"))
                       + fileSize(QStringLiteral("IssueText.sqlite-shm"));

    model.measure();
    // The companions are measured and removed with the index.
    EXPECT_EQ(model.totalSize(), details + index);

    QSignalSpy measured(&model, &StorageSettings::measured);
    // Starts the erase and returns at its first wait. The erase counts as pending and the files
    // are still there, so the size reported stays the full one until the erase is over.
    model.clear(QStringLiteral("IssueText"));
    // Measured at once, while the index still holds its files.
    EXPECT_EQ(measured.count(), 1);
    EXPECT_EQ(model.pendingErases(), 1);
    EXPECT_EQ(log.entries, QStringList{ QStringLiteral("erase started") });
    EXPECT_EQ(model.size(QStringLiteral("IssueText")), index);

    // Runs the event loop until the next `measured` signal, which comes after the erase has ended
    // and its files are gone. By then the pending count must be back to 0.
    ASSERT_TRUE(measured.wait(5000));
    EXPECT_EQ(model.pendingErases(), 0);
    EXPECT_EQ(log.entries.last(), QStringLiteral("erase finished"));
    EXPECT_EQ(model.size(QStringLiteral("IssueText")), 0);
    EXPECT_EQ(model.totalSize(), details);
    // The erase in the fixture only logs and sleeps, so the three files were removed by the model,
    // companions included.
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("IssueText.sqlite"))));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("IssueText.sqlite-wal"))));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("IssueText.sqlite-shm"))));
}

TEST_F(StorageSettingsTest, ClearAllGoesThroughEveryStoreInOrder)
{
    QSignalSpy measured(&model, &StorageSettings::measured);
    // Does not wait for one cache before it goes on to the next: "details memory" is logged after
    // "erase started", with "erase finished" still to come. Each of the three caches gives one
    // signal at once.
    model.clearAllCaches();
    EXPECT_EQ(log.entries, QStringList({ QStringLiteral("snapshots memory"), QStringLiteral("erase started"),
                                         QStringLiteral("details memory") }));
    EXPECT_EQ(measured.count(), registered.size());

    // The index measures once more when its erase has finished.
    ASSERT_TRUE(measured.wait(5000));
    // Three signals from the round itself and one from the finished erase make four.
    EXPECT_EQ(measured.count(), registered.size() + 1);
    EXPECT_EQ(log.entries.last(), QStringLiteral("erase finished"));
}

// MARK: - What the user entered

struct Figures
{
    // The three numbers are, in order, organisations with an entry, people, and time off entries:
    // { 1, 3, 1 } reads "3 people, 1 time off entry".
    StorageHooks::PeopleFigures people;
    int configs = 0;
    int hidden = 0;
    int stars = 0;
};

TEST_F(StorageSettingsTest, UserDataFiguresReadAsWritten)
{
    Figures figures;
    // The providers capture `figures` by reference, so assigning a new case to it changes what the
    // model reads next without registering again. The empty last argument leaves out the delete
    // callback, which this test does not need.
    hooks.providePeopleDates(nullptr, [&] { return figures.people; }, {});
    hooks.provideOrgConfigs(nullptr, [&] { return figures.configs; }, {});
    hooks.provideHidden(nullptr, [&] { return figures.hidden; }, {});
    hooks.provideStars(nullptr, [&] { return figures.stars; }, {});

    // Singular and plural are chosen for each number on its own, as in "2 people, 0 time off
    // entries". With no people the summary is "None" even when an organisation entry exists, yet
    // that entry makes hasUserData() true. Hidden items and stars change neither text and count
    // only towards hasUserData().
    const struct
    {
        Figures figures;
        const char *people;
        const char *orgs;
        bool hasData;
    } cases[] = {
        { {}, "None", "Defaults", false },
        { { { 1, 3, 1 }, 0, 0, 0 }, "3 people, 1 time off entry", "Defaults", true },
        { { { 1, 1, 1 }, 0, 0, 0 }, "1 person, 1 time off entry", "Defaults", true },
        { { { 1, 2, 0 }, 0, 0, 0 }, "2 people, 0 time off entries", "Defaults", true },
        // An organisation entry with nobody in it still counts as data.
        { { { 1, 0, 0 }, 0, 0, 0 }, "None", "Defaults", true },
        { { {}, 1, 0, 0 }, "None", "1 org", true },
        { { {}, 3, 0, 0 }, "None", "3 orgs", true },
        { { {}, 0, 1, 0 }, "None", "Defaults", true },
        { { {}, 0, 0, 1 }, "None", "Defaults", true },
    };
    for (const auto &c : cases) {
        // The model must ask the providers on each call: an answer remembered from the case before
        // would fail the next one.
        figures = c.figures;
        EXPECT_EQ(model.peopleSummary(), QString::fromUtf8(c.people));
        EXPECT_EQ(model.orgSettingsSummary(), QString::fromUtf8(c.orgs));
        EXPECT_EQ(model.hasUserData(), c.hasData) << c.people << " " << c.orgs;
    }
}

TEST_F(StorageSettingsTest, PendingHarnessEditsAloneAreNoUserData)
{
    // The callback is registered but gives no figure, so there is nothing for the model to count
    // as data.
    hooks.onDiscardPendingTeamEdits(nullptr, log.record(QStringLiteral("discard")));
    EXPECT_FALSE(model.hasUserData());
}

TEST_F(StorageSettingsTest, TheDeleteQuestionNamesTheFigures)
{
    // With no people provider registered the sentence says "none", the people summary in lower
    // case.
    hooks.provideHidden(nullptr, [] { return 1; }, {});
    hooks.provideStars(nullptr, [] { return 1; }, {});
    EXPECT_EQ(model.question(StorageSettings::Confirmation::YourData).message,
              QStringLiteral("Removes none, every org's settings, 1 hidden items and 1 stars, and changes not yet "
                             "committed to a harness. What's in a harness stays there. This can't be undone."));
    // Registered between two questions: the second one already names three people, so the text is
    // put together at the time of asking.
    hooks.providePeopleDates(nullptr, [] { return StorageHooks::PeopleFigures{ 1, 3, 1 }; }, {});
    EXPECT_TRUE(model.question(StorageSettings::Confirmation::YourData)
                    .message.startsWith(QStringLiteral("Removes 3 people, 1 time off entry, every org's settings, ")));
    EXPECT_EQ(model.question(StorageSettings::Confirmation::Everything).confirmButton,
              QStringLiteral("Erase Everything"));
}

TEST_F(StorageSettingsTest, StoredSizeIsTheUserDataFolderWithoutSubfolders)
{
    // The subfolder holds the largest file, so counting it would show clearly. Unlike the caches,
    // this folder is not summed through its nested folders.
    writeFile(support(QStringLiteral("UserData/Dovrin.store")), 8'000);
    writeFile(support(QStringLiteral("UserData/Dovrin.store-wal")), 2'000);
    writeFile(support(QStringLiteral("UserData/backup/old.store")), 50'000);
    EXPECT_EQ(model.storedSize(),
              fileSize(QStringLiteral("UserData/Dovrin.store")) + fileSize(QStringLiteral("UserData/Dovrin.store-wal")));
    // A registered provider takes the place of the folder measurement altogether: the result is 42
    // although the files are still there.
    hooks.provideStoreSize(nullptr, [] { return qint64(42); });
    EXPECT_EQ(model.storedSize(), 42);
}

TEST_F(StorageSettingsTest, DeletingYourDataEmptiesEachStoreInOrder)
{
    // Registered in exactly the reverse of the order expected below, which shows that the order of
    // deletion is fixed by the model and not by who registered first. The counts do not matter
    // either: the people callback runs although its figures are all zero.
    hooks.provideStars(nullptr, [] { return 2; }, log.record(QStringLiteral("stars")));
    hooks.provideHidden(nullptr, [] { return 1; }, log.record(QStringLiteral("hidden")));
    hooks.provideOrgConfigs(nullptr, [] { return 1; }, log.record(QStringLiteral("org settings")));
    hooks.providePeopleDates(nullptr, [] { return StorageHooks::PeopleFigures{}; }, log.record(QStringLiteral("people")));
    hooks.onDiscardPendingTeamEdits(nullptr, log.record(QStringLiteral("pending team edits")));
    writeFile(support(QStringLiteral("Snapshots/acme.json")), 10);

    QSignalSpy measured(&model, &StorageSettings::measured);
    model.deleteYourData();
    // Pending edits are discarded before the stores are emptied, and stars go last.
    EXPECT_EQ(log.entries, QStringList({ QStringLiteral("pending team edits"), QStringLiteral("people"),
                                         QStringLiteral("org settings"), QStringLiteral("hidden"),
                                         QStringLiteral("stars") }));
    // The caches are not touched or measured.
    EXPECT_EQ(measured.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("Snapshots/acme.json"))));
}

// MARK: - Erasing everything (signs out through the keychain)

class StorageEraseTest : public StorageSettingsTest
{
protected:
    void SetUp() override
    {
        // The base's SetUp is overridden here, so it has to be called by hand; without it no cache
        // would be registered. It also runs before the skip, because the base's TearDown runs for
        // a skipped test too.
        StorageSettingsTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body is then not run, so without the variable
        // nothing below reaches the keychain of whoever runs the tests.
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        // Starts from an empty keychain entry, so a token left by an earlier run cannot decide the
        // outcome. The removal is asynchronous and has to finish before the new token is set.
        async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
        auth.setToken(QStringLiteral("gho_erase_me"));
        auth.saveViewer(Viewer{ QStringLiteral("lead"), std::nullopt, std::nullopt });
        // The tests below check that the user ends up signed out, which would mean nothing if
        // signing in had not worked.
        ASSERT_TRUE(auth.isSignedIn());
    }
};

TEST_F(StorageEraseTest, ErasesInTheOrderGivenAndSignsOut)
{
    // Registered again with synchronous clears, in their places, so the order is plain to read.
    for (CacheEntry cache : model.caches()) {
        // `cache` is a copy that keeps its id, so registering it replaces the original in its
        // place. The erase is taken away because its "started" and "finished" entries would mix
        // with the others; each cache now logs just "cache".
        cache.erase = {};
        cache.clear = log.record(QStringLiteral("cache"));
        hooks.registerCache(nullptr, std::move(cache));
    }
    // Makes sure that replacing the entries has not changed their order or number before the log
    // is compared.
    ASSERT_EQ(idsOf(model.caches()), registered);
    hooks.onDiscardPendingTeamEdits(nullptr, log.record(QStringLiteral("pending team edits")));
    hooks.providePeopleDates(nullptr, [] { return StorageHooks::PeopleFigures{}; }, log.record(QStringLiteral("people")));
    hooks.provideOrgConfigs(nullptr, [] { return 0; }, log.record(QStringLiteral("org settings")));
    hooks.provideHidden(nullptr, [] { return 0; }, log.record(QStringLiteral("hidden")));
    hooks.provideStars(nullptr, [] { return 0; }, log.record(QStringLiteral("stars")));
    // Logs whether the user was still signed in when it ran. Only the plain "org cache" is
    // expected, so the organisation cache has to be cleared after signing out.
    hooks.onClearOrgCache(nullptr, [this] {
        log.entries.append(auth.isSignedIn() ? QStringLiteral("org cache while signed in")
                                             : QStringLiteral("org cache"));
    });
    QObject::connect(&auth, &AuthStore::signedInChanged, &model, [this](bool signedIn) {
        log.entries.append(signedIn ? QStringLiteral("signed in") : QStringLiteral("signed out"));
    });
    QObject::connect(&model, &StorageSettings::measured, &model, [this] {
        // Several measurements in a row are written as one, so the expected log fixes where
        // measuring happens and not how often.
        if (log.entries.isEmpty() || log.entries.last() != QStringLiteral("measured"))
            log.entries.append(QStringLiteral("measured"));
    });
    writeFile(support(QStringLiteral("Details.json")), 1'000);

    // Runs the whole task to its end, the sign-out through the keychain included, so the log is
    // complete when it is compared.
    async::runToCompletion(model.eraseEverything());

    // With three caches this gives three pairs of "cache" and "measured", then the eight entries
    // below: 14 in all. User data goes after the caches, signing out after the user data, and a
    // last measurement closes the run.
    QStringList expected;
    for (qsizetype i = 0; i < registered.size(); ++i)
        expected << QStringLiteral("cache") << QStringLiteral("measured");
    expected << QStringLiteral("pending team edits") << QStringLiteral("people") << QStringLiteral("org settings")
             << QStringLiteral("hidden") << QStringLiteral("stars") << QStringLiteral("signed out")
             << QStringLiteral("org cache") << QStringLiteral("measured");
    EXPECT_EQ(log.entries, expected);
    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_FALSE(auth.token().has_value());
    EXPECT_EQ(model.totalSize(), 0);
    // auth.token() above shows only what the auth store holds. This reads the keychain itself,
    // where a token left behind could sign the user in again.
    EXPECT_FALSE(async::runToCompletion(readKeychainToken()).has_value());
}

TEST_F(StorageEraseTest, WithoutAnOrganisationStoreItsListAndSnapshotsStillGo)
{
    // No onClearOrgCache callback is registered in this test, so the model itself has to forget
    // the organisation list and the snapshots. The other two preferences are there to show what it
    // leaves alone.
    preferences.setValue(QStringLiteral("orgs"), QStringLiteral("[{\"login\":\"acme\"}]"));
    preferences.setValue(QStringLiteral("fieldNotes"), QStringLiteral("{}"));
    preferences.setValue(QStringLiteral("lookbackDays"), 30);
    writeFile(support(QStringLiteral("Snapshots/acme.json")), 1'000);
    writeFile(support(QStringLiteral("UserData/Dovrin.store")), 1'000);

    async::runToCompletion(model.eraseEverything());

    EXPECT_FALSE(preferences.contains(QStringLiteral("orgs")));
    // The viewer saved in SetUp goes with the sign-out.
    EXPECT_FALSE(preferences.contains(AuthStore::viewerKey));
    // Preferences are removed by key and not wholesale: settings that belong neither to the
    // account nor to the organisation list keep their values, 30 days included.
    EXPECT_TRUE(preferences.contains(QStringLiteral("fieldNotes")));
    EXPECT_EQ(preferences.intValue(QStringLiteral("lookbackDays")), 30);
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("Snapshots"))));
    // The user-data store file itself stays.
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("UserData/Dovrin.store"))));
}

TEST_F(StorageEraseTest, SigningOutWithoutAnOrganisationStoreForgetsItsListAndSnapshots)
{
    preferences.setValue(QStringLiteral("orgs"), QStringLiteral("[{\"login\":\"acme\"}]"));
    writeFile(support(QStringLiteral("Snapshots/acme.json")), 1'000);
    writeFile(support(QStringLiteral("Details.json")), 1'000);

    // Unlike eraseEverything(), this goes through neither the list of caches nor the user data; it
    // ends the session and drops what belongs to the organisations.
    async::runToCompletion(model.signOut());

    EXPECT_FALSE(auth.isSignedIn());
    EXPECT_FALSE(preferences.contains(QStringLiteral("orgs")));
    // The folder is gone although the log checked below is empty: it was removed directly, without
    // calling the clear callback that the Snapshots cache registered.
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("Snapshots"))));
    // Signing out clears no other cache.
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("Details.json"))));
}

} // namespace
