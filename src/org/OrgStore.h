#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/AsyncWork.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "org/OrgRecords.h"
#include "org/SnapshotFetch.h"
#include "storage/SyncActivity.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class AuthStore;
class Preferences;
class StorageHooks;
class UserDatabase;

//! A read begun at launch by OrgStore::startEarlySnapshotRead().
struct EarlySnapshotRead
{
    //! The organisation chosen, set by the worker before it decodes (none: nothing to show).
    std::shared_future<std::optional<QString>> login;
    QFuture<std::optional<OrgSnapshot>> read;
};

//! The organisations the signed-in user can look at, and one snapshot of each.
//!
//! Keeps the organisation list (the personal account first, remembered in the preferences under
//! "orgs"), the starred organisations (in the user database), the latest snapshot of every
//! organisation (cached as a JSON file each, read the first time it is needed and never at
//! start-up), which organisations are being refreshed, and one error sentence per organisation
//! (and one under "orgs" for the list).
//!
//! Made once at start-up; main thread only. Every change emits the signal of what changed, and
//! only when it changed. A snapshot file is decoded on a worker thread and applied here, so that a
//! large organisation does not stall the window.
class OrgStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrgStore)

public:
    //! What a refresh fetches when there is a snapshot already:
    //! - Automatic: members and teams only when last fetched over an hour ago; pull requests and
    //!   issues changed since the last fetch (less 5 minutes) when the last full fetch is under a
    //!   day old and the look-back is unchanged, else everything;
    //! - Manual: as Automatic, but always members and teams;
    //! - Full: everything.
    //! Without a snapshot, or one fetched after the present, every mode fetches everything; people
    //! fetched after the present count as never fetched.
    enum class RefreshMode : quint8
    {
        Automatic,
        Manual,
        Full
    };

    //! What one snapshot fetch covers: members and teams again or not, everything or only what
    //! changed since a time.
    using Plan = SnapshotPlan;

    //! Fetches one organisation's snapshot into `run` (which the store opened and finishes).
    using SnapshotFetch = std::function<QCoro::Task<OrgSnapshot>(GitHubAPI api, QString login, OwnerKind owner,
        qint64 lookbackDays, std::optional<OrgSnapshot> previous, Plan plan, std::shared_ptr<SyncRun> run,
        CancellationToken token)>;
    //! Fetches the organisations the signed-in user belongs to, in any order.
    using OrganisationsFetch
        = std::function<QCoro::Task<QList<Organisation>>(GitHubAPI api, CancellationToken token)>;

    struct Fetchers
    {
        SnapshotFetch snapshot;
        OrganisationsFetch organisations;
    };

    //! The preference key of the remembered organisation list.
    static inline const QString orgsKey = QStringLiteral("orgs");
    //! The key of the organisation list's error in errors().
    static inline const QString orgsErrorKey = QStringLiteral("orgs");
    //! The preference key of the look-back in days.
    static inline const QString lookbackDaysKey = QStringLiteral("lookbackDays");
    //! The description of the personal-account entry.
    static QString personalAccountDescription();

    //! The fetches that go to GitHub: fetchSnapshot() and fetchViewerOrganisations().
    static Fetchers gitHubFetchers();

    //! Loads the stars and the remembered organisation list (which also sets the personal-account
    //! logins); no request is made and no snapshot file is read.
    //! The organisation list is kept in `preferences`; `accounts` learns which logins are personal
    //! accounts from it, and each fetch is told which kind its owner is.
    OrgStore(AuthStore &auth, SyncActivity &activity, UserDatabase &database, Preferences &preferences,
        PersonalAccounts &accounts, QObject *parent = nullptr);
    //! The same with other fetches (tests).
    OrgStore(AuthStore &auth, SyncActivity &activity, UserDatabase &database, Preferences &preferences,
        PersonalAccounts &accounts, Fetchers fetchers, QObject *parent = nullptr);
    ~OrgStore() override;

    //! The preferences the store keeps its list in; they also say where GitHub's website is.
    Preferences &preferences() const { return m_preferences; }

    // --- State ----------------------------------------------------------------------------------

    //! The personal account first, then the organisations by display name.
    const QList<Organisation> &orgs() const { return m_orgs; }
    const QSet<QString> &starred() const { return m_starred; }
    //! Every snapshot in memory, by login.
    const QHash<QString, OrgSnapshot> &snapshots() const { return m_snapshots; }
    //! The organisation's snapshot, or null; valid until snapshotChanged() for that login.
    const OrgSnapshot *snapshot(const QString &login) const;
    //! Goes up by one with every change of the organisation's snapshot (never back), so derived
    //! values can be cached against it.
    quint64 snapshotRevision(const QString &login) const { return m_revisions.value(login, 0); }
    const QSet<QString> &refreshing() const { return m_refreshing; }
    bool isRefreshing(const QString &login) const { return m_refreshing.contains(login); }
    //! The last error sentence by key: a login for its refresh, "orgs" for the list.
    const QHash<QString, QString> &errors() const { return m_errors; }
    std::optional<QString> error(const QString &key) const;
    bool isLoadingOrgs() const { return m_loadingOrgs; }

    //! The first entry of orgs() whose login is `login` exactly.
    std::optional<Organisation> organisation(const QString &login) const;
    //! The starred entries of orgs(), in list order.
    QList<Organisation> starredOrganisations() const { return starredAmong(m_orgs, m_starred); }
    //! The entries of `orgs` whose login is in `starred`, in list order.
    static QList<Organisation> starredAmong(const QList<Organisation> &orgs, const QSet<QString> &starred);

    // --- Operations -----------------------------------------------------------------------------

    //! Stars the organisation when it isn't starred, else removes the star; saves the change.
    void toggleStar(const Organisation &org);

    //! The organisation list from GitHub: the signed-in user's personal entry, then their
    //! organisations by display name. Remembered in the preferences; the personal-account logins
    //! become the user's alone. The user is asked for beside the list, through
    //! AuthStore::fetchViewer(), which joins a question already on its way. Without a token nothing
    //! happens. Failures are recorded under "orgs" and leave the list as it was.
    QCoro::Task<> loadOrganisations(CancellationToken token = {});

    //! Begins the read of the cached snapshot of the organisation a new window shows first, at launch
    //! before any store exists: the choice is made from the remembered list and the stars as stored,
    //! on a worker, which then decodes the file; the newest snapshot file starts decoding at once
    //! beside the choice, and serves when the choice lands on it. It reads only; nothing is moved or
    //! written (at most the program's own data folder is made, as every cache path makes it).
    static EarlySnapshotRead startEarlySnapshotRead();
    //! Hands the store the early read: the first loadSnapshot() of the organisation it chose joins it
    //! instead of reading the file again; a load of any other organisation, or a clear, drops it.
    void adoptEarlySnapshotRead(EarlySnapshotRead read);

    //! Reads the organisation's snapshot file into snapshots() unless a snapshot is there already.
    //! The file is decoded on a worker thread; a missing, unsafe or damaged file is ignored.
    //! Concurrent calls for one login share one read.
    QCoro::Task<> loadSnapshot(QString login);
    //! Keeps now what a read of the organisation's file has decoded on its worker but not yet
    //! delivered (that happens on a later turn of the event loop), so that a window about to paint
    //! for the first time shows it; waits up to `wait` for a read still decoding. True when the
    //! store then holds the organisation's snapshot.
    bool settleLoad(const QString &login, std::chrono::milliseconds wait = {});

    //! Fetches the organisation's snapshot as a sync run of kind Workload, keeps it and caches it.
    //! The snapshot is kept and the organisation no longer refreshing as soon as
    //! it has arrived; the cache file is encoded and written on a worker, behind the writes queued
    //! before it for the organisation, so an older snapshot never replaces a newer one on disk. The
    //! run's "cache" step follows the write, and ends with the file error's sentence as a warning
    //! when it fails; the run and the task end once the file is written.
    //! One refresh per organisation at a time (a second call returns at once); without a token
    //! nothing happens. A failure is recorded under the login and keeps the previous snapshot; a
    //! refused token is handled as recordError() says. Cancellation ends the run without a
    //! failure and is passed on.
    QCoro::Task<> refresh(QString login, RefreshMode mode, CancellationToken token = {});

    //! Refreshes in the Automatic mode when there is no snapshot (whatever the budget), or when
    //! the snapshot is at least `maxAgeSeconds` old and the GraphQL budget is not low.
    QCoro::Task<> refreshIfStale(QString login, double maxAgeSeconds, CancellationToken token = {});

    //! Forgets every snapshot and error and deletes the snapshot folder.
    void removeSnapshots();
    //! Forgets the list, snapshots, errors and every sync run; removes the remembered list and
    //! the snapshot folder. Stars and the personal-account logins stay.
    void clearCache();

    //! The store's one error path: the failure is logged; a refused token is asked about again
    //! (AuthStore::confirmRefusedToken): confirmed, the user is signed out (AuthStore::signOut),
    //! then the store is cleared (clearCache()) and nothing is recorded; not confirmed, "GitHub returned
    //! HTTP 401" goes under `key`. Any other error's sentence goes under `key` (the generic
    //! sentence for one that is no AppError). Cancellation is never recorded.
    QCoro::Task<> recordError(std::exception_ptr error, QString key);

    //! Registers the "Snapshots" cache with the storage pane and lets the pane and sign-out clear
    //! this store through its own operations.
    void registerStorageHooks(StorageHooks &hooks);

    // --- Rules, exposed for the tests -----------------------------------------------------------

    //! What a refresh in `mode` over `previous` fetches, at `now` with the current look-back.
    static Plan planFor(const std::optional<OrgSnapshot> &previous, RefreshMode mode, qint64 lookbackDays,
        const QDateTime &now);
    //! The "lookbackDays" preference; 14 when unset or below 1, 90 (maxLookbackDays) above that.
    //! Static: the settings page reads it as the store does.
    static qint64 lookbackDays(const Preferences &preferences);
    //! The look-back when none is stored, and the range the settings offer.
    static constexpr qint64 defaultLookbackDays = 14;
    static constexpr qint64 minLookbackDays = 1;
    static constexpr qint64 maxLookbackDays = 90;
    //! The personal-account entry of `viewer`.
    static Organisation personalEntry(const Viewer &viewer);
    //! The organisation a window without one picks: the first starred, else the first that is
    //! not a personal account, else the first; none for an empty list.
    static std::optional<QString> chooseOrganisation(const QList<Organisation> &orgs,
        const QList<Organisation> &starred);
    //! `orgs` by display name, localised and ignoring case; equal names keep their order.
    static QList<Organisation> sortedByDisplayName(QList<Organisation> orgs);
    //! The snapshot file of `login`: "<login>.json" in the snapshot folder, or the stand-in name of
    //! files::cacheFileName() for a login that cannot safely be a file name as it is.
    static QString snapshotPath(QStringView login);
    //! The folder of the snapshot files.
    static QString snapshotFolder();

    //! Replaces the clock (tests). The default is the current time in UTC.
    void setClock(std::function<QDateTime()> now);

Q_SIGNALS:
    void orgsChanged();
    void starredChanged();
    //! The organisation's snapshot was set or removed; an empty login means all of them.
    void snapshotChanged(const QString &login);
    void refreshingChanged();
    void errorsChanged();
    void loadingOrgsChanged(bool loading);

private:
    //! The sentence filter of the store's work: AuthStore::sentenceToKeep(), and after a refusal
    //! GitHub confirmed, the sign-out and clearing recordError() describes.
    async::SentenceFilter sentences();
    static QCoro::Task<std::optional<QString>> keptSentence(QPointer<OrgStore> self, std::exception_ptr failure,
                                                            std::optional<QString> sentence);
    QDateTime now() const;
    void setOrgs(QList<Organisation> orgs);
    void setStarred(QSet<QString> starred);
    void setLoadingOrgs(bool loading);
    void setError(const QString &key, std::optional<QString> sentence);
    void putSnapshot(const QString &login, OrgSnapshot snapshot);
    void setRefreshing(const QString &login, bool refreshing);
    void loadRememberedOrgs();
    void deleteSnapshotFolder();
    //! What a queued cache write checks on its worker before it encodes and before it writes: it
    //! is still the organisation's latest write, and no clear came after it was queued.
    struct CacheWriteTicket
    {
        std::shared_ptr<const std::atomic<quint64>> latest;
        quint64 number = 0;
        std::shared_ptr<const std::atomic<quint64>> diskGeneration;
        quint64 generation = 0;

        bool isCurrent() const;
    };
    //! Encodes and writes the organisation's cache file on a worker, after the writes queued
    //! before it for the same organisation; the future ends when it is written or dropped, with
    //! the file error's sentence when it could not be written.
    QFuture<std::optional<QString>> queueCacheWrite(const QString &login, OrgSnapshot snapshot);
    //! The worker's part of a cache write: the file error's sentence when it failed.
    static std::optional<QString> writeCacheFile(const QString &path, const OrgSnapshot &snapshot,
                                                 const CacheWriteTicket &ticket);
    //! Blocks until every queued cache write has ended.
    void waitForCacheWrites();

    AuthStore &m_auth;
    SyncActivity &m_activity;
    UserDatabase &m_database;
    Preferences &m_preferences;
    PersonalAccounts &m_accounts;
    Fetchers m_fetchers;
    std::function<QDateTime()> m_now;

    QList<Organisation> m_orgs;
    QSet<QString> m_starred;
    QHash<QString, OrgSnapshot> m_snapshots;
    QHash<QString, quint64> m_revisions;
    QSet<QString> m_refreshing;
    QHash<QString, QString> m_errors;
    bool m_loadingOrgs = false;

    // Snapshot files being decoded, by login, each with the guard of the generation it began in.
    struct SnapshotLoad
    {
        QFuture<std::optional<OrgSnapshot>> read;
        async::Guard guard;
    };
    QHash<QString, SnapshotLoad> m_loads;
    // The read begun at launch, until the first load takes it or a clear drops it.
    std::optional<EarlySnapshotRead> m_earlyRead;
    // Cache writes by login: the last one queued, and the number of the latest.
    struct CacheWrites
    {
        std::optional<QFuture<std::optional<QString>>> last;
        std::shared_ptr<std::atomic<quint64>> latest;
    };
    QHash<QString, CacheWrites> m_cacheWrites;
    // The one thread that writes every organisation's cache, in turn.
    QThreadPool m_cacheWriter;
    // Bumped when the snapshot folder is deleted: writes queued before are dropped.
    std::shared_ptr<std::atomic<quint64>> m_diskGeneration = std::make_shared<std::atomic<quint64>>(0);
    // Bumped by removeSnapshots() and clearCache(): work that started before writes nothing.
    async::Generation m_generation;
    //! Ended as the store goes: every fetch it started ends with it.
    CancellationToken m_lifetime;
};
