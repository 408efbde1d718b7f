#pragma once

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class AuthStore;

//! The caches of data fetched from GitHub, in the order the storage pane lists, measures and
//! clears them.
enum class StorageCache : quint8 {
    Snapshots,
    Metrics,
    Issues,
    IssueText,
    WorkLog,
    Projects,
    Actions,
    Details,
    BankHolidays,
};

//! Where the caches live, what they are called, and the careful file operations the storage
//! pane measures and deletes them with.
namespace storage {

inline constexpr std::array allCaches{
    StorageCache::Snapshots, StorageCache::Metrics, StorageCache::Issues,
    StorageCache::IssueText, StorageCache::WorkLog, StorageCache::Projects,
    StorageCache::Actions,   StorageCache::Details, StorageCache::BankHolidays,
};

//! The row title, e.g. "Workload snapshots".
QString title(StorageCache cache);
//! The line under the title.
QString detail(StorageCache cache);

//! The host name of the public-holidays web service the bank-holiday cache is fetched from.
QString bankHolidaysHost();

//! The file or folder that is measured for `cache`: a folder directly in files::bundleFolder()
//! ("Snapshots", "Metrics", …), "IssueText.sqlite" or "Details.json" there. Stores that keep
//! these caches take their locations from here, so that what is measured is what they write.
QString location(StorageCache cache);
//! What clearing `cache` deletes: its location and, for the issue search index, the database's
//! "-wal" and "-shm" companions.
QStringList locationsToRemove(StorageCache cache);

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

//! The registry through which the stores that own caches and user data let the storage pane clear
//! them through their own operations, so that a store's memory and its files are emptied together.
//!
//! Made once at start-up; each store registers its hooks when it is created. Every hook is held
//! for as long as its owner object lives (a null owner: as long as the registry), so a store that
//! is gone is simply skipped. A cache nobody registered for is cleared by deleting its files; user
//! data nobody provides counts as none. Registering again for the same slot replaces the hook.
//! Main thread only.
class StorageHooks final : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using AsyncAction = std::function<QCoro::Task<>()>;

    //! How many people's dates are kept on this machine.
    struct PeopleFigures
    {
        int organisations = 0; //!< organisation entries, even those with nobody in them
        int people = 0;
        int timeOffEntries = 0;
    };

    explicit StorageHooks(QObject *parent = nullptr);
    ~StorageHooks() override;

    //! The store's own cache clear for `cache` (empties its memory; may delete its files too —
    //! the pane deletes the cache's locations afterwards in any case).
    void onClearCache(StorageCache cache, QObject *owner, Action clear);
    //! An asynchronous clear (the issue search index erases on its own executor): the pane deletes
    //! the locations and measures again once it has finished.
    void onClearCacheAsync(StorageCache cache, QObject *owner, AsyncAction erase);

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
    bool hasCacheClearer(StorageCache cache) const;
    bool clearCache(StorageCache cache);
    std::optional<QCoro::Task<>> eraseCacheAsync(StorageCache cache);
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

private:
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

    QHash<StorageCache, Hook<Action>> m_clearers;
    QHash<StorageCache, Hook<AsyncAction>> m_asyncClearers;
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

    //! Measured bytes per cache; empty until the first measure().
    const QHash<StorageCache, qint64> &sizes() const { return m_sizes; }
    //! The cache's measured size, 0 when not measured.
    qint64 size(StorageCache cache) const { return m_sizes.value(cache, 0); }
    qint64 totalSize() const;

    //! Measures every cache, in order, and replaces sizes() at once.
    void measure();

    //! Clears one cache through its store, deletes its files and measures. An asynchronous erase
    //! (the issue search index) measures once now and again when it has finished.
    void clear(StorageCache cache);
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

private:
    void clearNow(StorageCache cache);
    void clearOrgCache();

    AuthStore &m_auth;
    StorageHooks &m_hooks;
    QHash<StorageCache, qint64> m_sizes;
    int m_pendingErases = 0;
};
