#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "foundation/IsoCalendar.h"
#include "metrics/MetricQueries.h"
#include "metrics/MetricRecords.h"
#include "metrics/MetricsWindow.h"
#include "storage/CacheWriteQueue.h"
#include "storage/OrgHistoryStore.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class ManualRefresh;
class StorageHooks;
class SyncActivity;

//! The delivery history of every organisation the user looks at: one MetricsHistory per login,
//! in memory and in "Metrics/<login>.json", brought up to date from GitHub by sync().
//!
//! A sync fetches the merged pull requests of the weeks the history does not reach yet (the
//! back-fill, back to the start the caller needs) and of the days since the last sync (the
//! top-up), in windows of seven days, and counts the pull requests opened in each week. It works
//! on its own copy and puts it into histories() every eighth back-fill window and at its end, so
//! readers never see a window half merged. It is recorded as a metrics run (steps "merged" and
//! "opened"); a failure leaves one sentence per organisation in errors().
//!
//! Cache files are read on a worker by the first sync of an organisation, and written off the main
//! thread: a change marks the file out of date and one write of the latest state follows, at most
//! one under way per file. removeAll() advances the store's generation: a sync or a write begun
//! before it puts nothing back, in memory or on disk.
//!
//! Made once at start-up; main thread only. Each change emits one signal saying what changed.
class MetricsStore final : public QObject, public OrgHistoryStore<MetricsHistory>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricsStore)

public:
    //! Writes one cache file; throws an AppError (FileError) when it cannot. Runs on a worker.
    using CacheWriter = CacheWriteQueue::Writer;

    //! What the store reaches GitHub and the disk through; tests replace them.
    struct Dependencies
    {
        std::function<QCoro::Task<MergedSearchResult>(GitHubAPI api, QString query, RequestContext ctx,
                                                      GitHubAPI::ProgressCallback progress, bool stopWhenOverLimit)>
            searchMerged;
        //! Match counts of several searches in one request (key → search string).
        std::function<QCoro::Task<QMap<QString, qint64>>(GitHubAPI api, QMap<QString, QString> searches, OwnerKind owner,
                                                         RequestContext ctx)>
            countSearches;
        std::function<QCoro::Task<QMap<QDateTime, qint64>>(GitHubAPI api, QString login, OwnerKind owner,
                                                           QList<QDateTime> weeks, IsoCalendar calendar,
                                                           RequestContext ctx,
                                                           std::function<void(qint64, qint64)> progress)>
            countOpened;
        CacheWriter writeCache;
    };
    //! GitHub's searches and files::writeAtomically.
    static Dependencies defaultDependencies();

    //! An unforced sync of a history synced this recently, which reaches back far enough, does nothing.
    static constexpr qint64 freshSeconds = 600;
    //! The top-up begins this long before the last sync.
    static constexpr qint64 topUpOverlapSeconds = 86400;
    //! The working copy is published and saved after every this many back-fill windows.
    static constexpr int checkpointEvery = 8;

    MetricsStore(AuthStore &auth, SyncActivity &activity, const PersonalAccounts &accounts, QObject *parent = nullptr);
    MetricsStore(AuthStore &auth, SyncActivity &activity, const PersonalAccounts &accounts, Dependencies dependencies,
                 QObject *parent = nullptr);
    //! Waits for the write under way and writes what is still out of date.
    ~MetricsStore() override = default;

    // --- State ----------------------------------------------------------------------------------

    // The histories, their revisions, the organisations syncing, the sentence of each
    // organisation's last failed sync and its cache write's error are read from the base.

    //! Where the organisation's history begins when that is after `neededFrom` (a window, with its
    //! comparison period, reaches back further than anything fetched): the numbers of that span are
    //! not the whole truth. None when the history covers it, or there is none.
    std::optional<QDateTime> coverageShortfall(const QString &login, const QDateTime &neededFrom) const;

    // --- Syncing --------------------------------------------------------------------------------

    //! Brings the organisation's history up to date, back to the week start `windowDays` days
    //! before now. Reads the cache file first. Does nothing without a token, while the organisation
    //! is syncing already, and, unless `force`, when the history is fresh and reaches back far
    //! enough or the GraphQL budget is low while a history is at hand. Failures end in the run and
    //! errors(), never here; a cancelled `token` ends it with CancelledError. A cancelled sync
    //! gives its organisation up at once (syncing() no longer holds it, so the sync that replaces
    //! it may start while it winds down), keeping at that moment the weeks it back-filled whole
    //! as a checkpoint would, and puts nothing more into the history.
    QCoro::Task<> sync(QString org, qint64 windowDays, bool force, CancellationToken token = {});
    //! The manual refresh: a forced sync of the organisation, reaching back as far as `window`
    //! needs; the first sync of an organisation without a history yet is this one too.
    QCoro::Task<> refresh(QString org, MetricsWindow window, CancellationToken token = {});

    //! "3 weeks of history, 1 week since the last sync": the detail of the "merged" step.
    static QString statusText(qint64 backfillWindows, qint64 topUpWindows);

    // --- The cache ------------------------------------------------------------------------------

    //! The "Metrics" folder in Dovrin's data folder.
    static QString cacheFolder();
    //! "<login>.json" in cacheFolder(), the login made a file name by files::cacheFileName.
    static QString cachePath(QStringView login);

    //! Reads the organisation's cache file into histories() unless a history is there already.
    //! Decoded on a worker; a missing or damaged file, or one of another format version, leaves the
    //! organisation without a history and reports nothing. Concurrent calls share one read.
    QCoro::Task<> load(QString login);
    //! Ends once every write queued for the organisation so far has ended.
    QCoro::Task<> cacheWritten(QString login) { return written(std::move(login)); }
    bool isWritingCache(const QString &login) const { return isWriting(login); }

    //! Forgets every history and sync error, drops the writes still queued, waits for the one under
    //! way, forgets the metrics runs (only those) and deletes the "Metrics" folder. A sync under way
    //! puts nothing back. Used by clearing the cache.
    void removeAll();

    //! Registers the "Metrics" cache with the storage pane; clearing it calls removeAll().
    void registerStorageHooks(StorageHooks &hooks);
    //! Adds refresh() to the manual refresh.
    void registerRefresh(ManualRefresh &refresh);

    //! Replaces the calendar (tests). The default is IsoCalendar::shared().
    void setCalendar(IsoCalendar calendar) { m_calendar = std::move(calendar); }
    const IsoCalendar &calendar() const { return m_calendar; }

Q_SIGNALS:
    //! The organisation's history was put in or removed; an empty login means all of them.
    void historyChanged(const QString &login);
    void syncingChanged();
    void errorsChanged();
    void cacheErrorChanged(const QString &login);
    //! A write of the organisation's cache file ended (an empty login: every write was dropped).
    void cacheWriteEnded(const QString &login);

private:
    struct SyncPlan;

    QCoro::Task<qint64> fetchMergedWindows(GitHubAPI api, QString org, OwnerKind owner, const SyncPlan &plan,
                                           MetricsHistory &work, SyncRun &run, SyncContext::Step step,
                                           SyncRun::Reporter report, CancellationToken token, async::Guard guard);
    void putHistory(MetricsHistory history);
    //! What a cancelled sync back-filled whole, kept as a checkpoint keeps it.
    void keepBackfilled(const QString &org, const MetricsHistory &work, const QDateTime &started);

    Dependencies m_dependencies;
    IsoCalendar m_calendar = IsoCalendar::shared();
};

//! "History covers only 3 March 2026 on", for a history that begins after what a window needs.
QString coverageShortfallText(const QDateTime &coveredFrom, const IsoCalendar &calendar = IsoCalendar::shared());
