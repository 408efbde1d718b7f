#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "details/DetailCacheFile.h"
#include "github/GitHubAPI.h"
#include "org/OrgRecords.h"
#include "storage/CacheWriteQueue.h"
#include "storage/SharedCacheReads.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class Preferences;
class StorageHooks;

//! The fetched details of single issues and pull requests (body, comments, branches, check
//! state), by node id, with the last failure sentence of each item and the ids being fetched.
//!
//! Views ask load() when they show an item and read the outcome from details() and errors(); the
//! store decides whether a held detail is fresh enough to skip the request. Every detail fetched
//! in the run stays in memory; the cacheLimit fetched last are kept in "Details.json" so that
//! they show at once after a restart: read on a worker by loadCache(), and written atomically on
//! a worker after every fetch that stored a detail (a burst of fetches ends in one write of the
//! latest state).
//!
//! removeAll() (sign-out, clearing the cache) advances the store's generation: a fetch or a read
//! of the file that began before it writes nothing when it ends, and a write queued before it
//! never brings the file back.
//!
//! Made once at start-up; main thread only. Each change emits itemChanged() once.
class DetailStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailStore)

public:
    //! Asks GitHub for one item's detail; none when GitHub resolves no issue or pull request.
    using DetailFetch
        = std::function<QCoro::Task<std::optional<ItemDetail>>(GitHubAPI api, QString id, CancellationToken token)>;
    //! Writes the cache file; throws an AppError (FileError) when it cannot. Runs on a worker.
    using CacheWriter = CacheWriteQueue::Writer;

    //! What the store reaches GitHub and the disk through; tests replace them.
    //! Reads and decodes the cache file on a worker; none when it is missing or unreadable.
    static std::optional<DetailCacheFile> readCacheFile(const QString &path);
    using CacheReader = std::function<std::optional<DetailCacheFile>(const QString &path)>;

    struct Dependencies
    {
        DetailFetch fetch;
        CacheWriter writeCache;
        CacheReader readCache = &DetailStore::readCacheFile;
    };
    //! fetchItemDetail and files::writeAtomically.
    static Dependencies defaultDependencies();

    //! How many details the file keeps: the most recently fetched. Memory keeps every detail of
    //! the run, so a detail on screen never goes from under its view.
    static constexpr qsizetype cacheLimit = 500;
    //! How long a detail whose checks are still running is shown without asking again.
    static constexpr std::chrono::seconds checksRunningFreshFor{120};
    //! How long any other detail is, when the item's own last update cannot tell.
    static constexpr std::chrono::seconds freshFor{86400};

    explicit DetailStore(AuthStore &auth, QObject *parent = nullptr);
    DetailStore(AuthStore &auth, Dependencies dependencies, QObject *parent = nullptr);
    //! Writes what is still waiting to be written before it goes.
    ~DetailStore() override;

    //! The preferences of the account it fetches with: they say where GitHub's website is.
    Preferences &preferences() const;

    // --- State ----------------------------------------------------------------------------------

    //! The last detail fetched of each item.
    const QHash<QString, ItemDetail> &details() const { return m_details; }
    //! The item's detail, or null; valid until itemChanged() for that id.
    const ItemDetail *detail(const QString &id) const;
    //! When each detail in details() was fetched; always the same ids as details().
    const QHash<QString, QDateTime> &fetchedAt() const { return m_fetchedAt; }
    //! The sentence of each item's last failed fetch, until a later one succeeds.
    const QHash<QString, QString> &errors() const { return m_errors; }
    std::optional<QString> error(const QString &id) const;
    //! Items whose fetch is under way.
    const QSet<QString> &loading() const { return m_loading; }
    bool isLoading(const QString &id) const { return m_loading.contains(id); }

    //! Whether the held detail of `id` may be shown without asking GitHub, given the item's last
    //! update as the caller knows it (none when it does not). Not fresh without a detail. A detail
    //! whose checks are pending or expected is fresh for checksRunningFreshFor after its fetch,
    //! whatever else holds; otherwise one at least as new as `knownUpdate` is fresh at any age;
    //! otherwise one younger than freshFor.
    bool isFresh(const QString &id, const std::optional<QDateTime> &knownUpdate) const;

    // --- Loading --------------------------------------------------------------------------------

    //! Fetches the detail of `id` unless there is no token, a fetch of it is under way already, or
    //! (unless `force`) the held one is fresh. A detail that comes back replaces the held one and
    //! clears the item's error; no detail (the node is gone) clears the error and keeps the held
    //! one; a failure keeps the held one and sets the error's sentence, except a cancellation
    //! (nothing recorded; it is passed on) and a refusal of the token GitHub confirms, which ends
    //! the session. The id leaves loading() however it ends.
    QCoro::Task<> load(QString id, std::optional<QDateTime> knownUpdate = std::nullopt, bool force = false,
                       CancellationToken token = {});

    // --- The cache file -------------------------------------------------------------------------

    //! "Details.json" in Dovrin's data folder.
    static QString cachePath();

    //! Reads the cache file into memory, decoded on a worker. Details fetched meanwhile win over
    //! the file's; a clear meanwhile drops what was read. A missing or damaged file (one bad entry
    //! or date spoils it all) leaves the store as it was and reports nothing.
    QCoro::Task<> loadCache();

    //! Ends once every write queued so far has ended (written, failed or dropped by a clear).
    QCoro::Task<> cacheWritten();
    bool isWritingCache() const;
    //! Why the cache file could not be written the last time; none once a write has succeeded.
    std::optional<QString> cacheError() const;

    //! Forgets every detail, error and fetch under way, drops the writes still queued, waits for
    //! the one under way and deletes the file. Used by sign-out and by clearing the cache.
    void removeAll();

    //! Registers "Details.json" with the storage pane; clearing it calls removeAll().
    void registerStorageHooks(StorageHooks &hooks);

    //! The store's generation: removeAll() advances it.
    const async::Generation &generation() const { return m_generation; }

    //! Replaces the clock (tests). The default is the current time in UTC.
    void setClock(std::function<QDateTime()> now);
    QDateTime now() const;

Q_SIGNALS:
    //! Something about the item changed: its detail, its error or whether it is loading. An empty
    //! id means every item.
    void itemChanged(const QString &id);
    //! A write of the cache file ended.
    void cacheWriteEnded();

private:
    //! Keeps `detail` as fetched at `at` and queues a write of the file.
    void keep(const QString &id, ItemDetail detail, const QDateTime &at);
    //! The write of the details as they are now; none while the file is being read (held until
    //! the read ends, so the file's details are not written over).
    std::optional<CacheWriteQueue::Job> cacheJob();
    //! The file's form of the most recently fetched details, at most cacheLimit of them.
    static DetailCacheFile cacheFile(const QHash<QString, ItemDetail> &details, const QHash<QString, QDateTime> &fetchedAt);

    //! The one file's key in the shared cache helpers.
    static inline const QString cacheKey = QStringLiteral("Details");

    AuthStore &m_auth;
    Dependencies m_dependencies;
    std::function<QDateTime()> m_now;

    QHash<QString, ItemDetail> m_details;
    QHash<QString, QDateTime> m_fetchedAt;
    QHash<QString, QString> m_errors;
    QSet<QString> m_loading;

    bool m_readingCache = false;
    //! A write was asked for while the file was being read.
    bool m_writeHeld = false;
    SharedCacheReads<DetailCacheFile> m_reads;
    async::Generation m_generation;
    // Last: it goes first, writing what is still waiting while the details are still there.
    CacheWriteQueue m_cacheWrites;
};
