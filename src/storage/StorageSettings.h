#pragma once

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class AuthStore;

//! One cache of data fetched from GitHub, as the store (or feature) that owns it registers it
//! with StorageHooks for the storage pane: what the row says, what is measured, what clearing
//! removes, and the store's own clear so that its memory and its files are emptied together.
//! Written with designated initializers; companions, clear and erase may be left out.
struct CacheEntry
{
    //! Stable and unique among the caches ("Snapshots", "IssueText"); names the pane's row.
    QString id;
    //! The row title, e.g. "Workload snapshots".
    QString title;
    //! The line under the title.
    QString detail;
    //! The file or folder that is measured, relative to files::bundleFolder() ("Snapshots",
    //! "Details.json").
    QString location;
    //! Other files or folders, relative to files::bundleFolder(), that clearing removes with the
    //! location (an SQLite database's "-wal" and "-shm" files). They are measured with it.
    QStringList companions {};
    //! The store's own clear: empties its memory (and may delete its files; the pane deletes
    //! the locations afterwards in any case). None: clearing deletes the files alone.
    std::function<void()> clear {};
    //! An asynchronous clear (a database erased on its own executor), used instead of `clear`:
    //! the pane deletes the locations and measures again once it has finished.
    std::function<QCoro::Task<>()> erase {};

    //! The measured location, resolved against files::bundleFolder() as it is now.
    QString path() const;
    //! What clearing deletes: path() and the companions, in that order.
    QStringList pathsToRemove() const;
};

//! The careful file operations the storage pane measures and deletes caches with.
namespace storage {

//! The folder of the user-data store ("UserData" in files::bundleFolder()).
QString userDataFolder();
//! Bytes taken by the entries directly inside userDataFolder() (sub-folders are not entered);
//! 0 when it cannot be listed.
qint64 userDataStoreSize();

//! Bytes a file or a folder takes on disk: a regular file's allocated blocks, or the sum of those
//! of every regular file anywhere inside a folder (hidden ones included; folders and symbolic
//! links add nothing, and links are not followed). Whatever cannot be read counts 0.
qint64 allocatedSize(const QString &path);

//! "Empty" for 0; otherwise a byte count in decimal file-size units ("512 bytes", "12 KB",
//! "1.5 MB", "2.25 GB").
QString formatSize(qint64 bytes);

enum class Removal : quint8 {
    Removed, //!< it was there and is gone
    Missing, //!< nothing was there
    Refused, //!< it is not strictly inside Dovrin's data folder; nothing was touched
    Failed,  //!< deleting failed part-way
};

//! Deletes the file or folder at `path` (with everything inside; symbolic links are removed, never
//! followed) only when it resolves to a location strictly inside files::dataFolder(). Paths are
//! resolved (symbolic links in the parent folders, "..") before the check, so a link or a crafted
//! path cannot lead the deletion out of Dovrin's own folder.
Removal removeInsideDataFolder(const QString &path);

} // namespace storage

//! The registry through which the stores that own caches and user data let the storage pane list,
//! measure and clear them through their own operations, so that a store's memory and its files are
//! emptied together.
//!
//! Made once at start-up; each store registers its caches and hooks when it is created. The pane
//! lists, measures and clears the caches in the order it is given, then those it is not given in
//! the order they were registered. Every cache and hook
//! is held for as long as its owner object lives (a null owner: as long as the registry), so a
//! store that is gone is simply skipped: its caches are no longer listed. User data nobody
//! provides counts as none. Registering again under the same cache id, or for the same hook,
//! replaces it (a cache keeps its place). Main thread only.
class StorageHooks final : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    //! How many people's dates are kept on this machine.
    struct PeopleFigures
    {
        int organisations = 0; //!< organisation entries, even those with nobody in them
        int people = 0;
        int timeOffEntries = 0;
    };

    explicit StorageHooks(QObject *parent = nullptr);
    ~StorageHooks() override;

    //! Adds `entry` to the caches the storage pane lists, after those registered before it, or
    //! replaces the one registered under the same id in its place. An entry with no id, or whose
    //! location or a companion is empty, absolute or leads out of files::bundleFolder(), is
    //! refused (logged, not listed).
    void registerCache(QObject *owner, CacheEntry entry);
    //! The caches whose owners live: first those named by setOrder(), in its order, then the
    //! others in registration order.
    QList<CacheEntry> caches() const;
    //! The order of the pane's rows by cache id, whatever order the stores were made in.
    void setOrder(QStringList ids);

    //! The organisation store's full cache clear (list, snapshots, errors, recorded sync runs, the
    //! "orgs" preference, the "Snapshots" folder), used by sign-out and by erasing everything.
    void onClearOrgCache(QObject *owner, Action clear);

    //! Team-data edits not yet committed to a harness: dropped when the user deletes their data.
    void onDiscardPendingTeamEdits(QObject *owner, Action discard);

    //! User data: each figure is read afresh whenever the pane is drawn; each delete empties the
    //! store's memory first and then deletes its records.
    void providePeopleDates(QObject *owner, std::function<PeopleFigures()> figures, Action deleteAll);
    void provideOrgConfigs(QObject *owner, std::function<int()> count, Action deleteAll);
    void provideHidden(QObject *owner, std::function<int()> count, Action deleteAll);
    void provideStars(QObject *owner, std::function<int()> count, Action deleteAll);
    //! The user-data store's own size; storage::userDataStoreSize() when nobody provides it.
    void provideStoreSize(QObject *owner, std::function<qint64()> size);

    //! Stores call this when a figure they provide has changed, so an open pane redraws.
    void notifyUserDataChanged();

    // What the pane calls. Each does nothing (or answers 0) when no living owner provides it.
    bool clearOrgCache();
    void discardPendingTeamEdits();
    PeopleFigures peopleFigures() const;
    int orgConfigCount() const;
    int hiddenCount() const;
    int starCount() const;
    qint64 storeSize() const;
    void deleteAllPeople();
    void deleteAllOrgConfigs();
    void deleteAllHidden();
    void deleteAllStars();

Q_SIGNALS:
    void userDataChanged();
    //! A cache was registered or replaced, or the owner of one is gone.
    void cachesChanged();

private:
    void forgetGoneCaches();

    template<class F> struct Hook
    {
        QPointer<QObject> owner;
        bool owned = false;
        F function;
        bool live() const { return function && (!owned || owner); }
    };
    template<class F> static Hook<F> hook(QObject *owner, F function)
    {
        return Hook<F>{ QPointer<QObject>(owner), owner != nullptr, std::move(function) };
    }
    struct Counted
    {
        Hook<std::function<int()>> count;
        Hook<Action> deleteAll;
        int value() const { return count.live() ? count.function() : 0; }
        void erase() const
        {
            if (deleteAll.live())
                deleteAll.function();
        }
    };

    struct RegisteredCache
    {
        QPointer<QObject> owner;
        bool owned = false;
        CacheEntry entry;
        bool live() const { return !owned || owner; }
    };

    std::vector<RegisteredCache> m_caches;
    QStringList m_order;
    Hook<Action> m_clearOrgCache;
    Hook<Action> m_discardPending;
    Hook<std::function<PeopleFigures()>> m_peopleFigures;
    Hook<Action> m_deleteAllPeople;
    Counted m_orgConfigs;
    Counted m_hidden;
    Counted m_stars;
    Hook<std::function<qint64()>> m_storeSize;
};

//! The model of the storage pane: the measured cache sizes, the user-data figures, and the clear,
//! delete and erase operations in the order they must run. Main thread only.
class StorageSettings final : public QObject
{
    Q_OBJECT

public:
    enum class Confirmation : quint8 { Caches, YourData, Everything };

    //! The question asked before a destructive action.
    struct Question
    {
        QString title;
        QString message;
        QString confirmButton;
    };

    //! `auth` is signed out by eraseEverything(); `hooks` reaches the stores. Both must outlive
    //! this object.
    StorageSettings(AuthStore &auth, StorageHooks &hooks, QObject *parent = nullptr);
    ~StorageSettings() override;

    //! The registered caches the pane lists, in order.
    QList<CacheEntry> caches() const { return m_hooks.caches(); }

    //! Measured bytes per cache id; empty until the first measure().
    const QHash<QString, qint64> &sizes() const { return m_sizes; }
    //! The cache's measured size, 0 when not measured.
    qint64 size(const QString &id) const { return m_sizes.value(id, 0); }
    qint64 totalSize() const;

    //! Measures every registered cache, in order, and replaces sizes() at once.
    void measure();

    //! Clears the registered cache `id` through its store, deletes its files and measures. An
    //! asynchronous erase measures once now and again when it has finished. An id not listed
    //! (never registered, or its owner is gone) is left alone.
    void clear(const QString &id);
    //! clear() for every cache in order.
    void clearAllCaches();
    //! Drops pending team edits, then empties people's dates, org settings, hidden items and stars
    //! (each store's memory before its records). The caches are not measured again.
    void deleteYourData();
    //! Every cache, the user's data, sign-out, the organisation store's cache, then measure().
    QCoro::Task<> eraseEverything();
    //! Sign-out as the General settings do it: AuthStore first, then the organisation cache.
    QCoro::Task<> signOut();

    //! "None", or e.g. "3 people, 1 time off entry".
    QString peopleSummary() const;
    //! "Defaults", "1 org" or "N orgs".
    QString orgSettingsSummary() const;
    int hiddenCount() const;
    int starredCount() const;
    //! The user-data store's size, read afresh.
    qint64 storedSize() const;
    //! Any people's dates entry, org settings, hidden item or star (pending harness edits do not
    //! count).
    bool hasUserData() const;

    //! The text of each confirmation; the "your data" message is built from the current figures.
    Question question(Confirmation which) const;

    //! Erases started by clear() that have not finished yet.
    int pendingErases() const { return m_pendingErases; }

Q_SIGNALS:
    //! sizes() was replaced.
    void measured();
    //! A user-data figure may have changed.
    void userDataChanged();
    //! caches() changed; sizes() no longer holds caches that are gone.
    void cachesChanged();

private:
    void clearNow(const CacheEntry &cache);
    void forgetGoneSizes();
    void clearOrgCache();

    AuthStore &m_auth;
    StorageHooks &m_hooks;
    QHash<QString, qint64> m_sizes;
    int m_pendingErases = 0;
};
