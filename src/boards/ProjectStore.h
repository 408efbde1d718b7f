#pragma once

#include "boards/BoardModel.h"
#include "boards/ProjectItems.h"
#include "foundation/AsyncGuard.h"
#include "storage/CacheWriteQueue.h"
#include "storage/SharedCacheReads.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class ManualRefresh;
class PersonalAccounts;
class StorageHooks;
class SyncActivity;

//! The project boards read so far: each owner's open boards, and each board's structure with the
//! items of every view query loaded, kept in memory and in cache files under "Projects" (board
//! lists in "Projects/Lists", boards in "Projects/Boards/<owner>/<number>.json"). Owners are
//! logins compared ignoring letter case, as GitHub compares them. Main thread only; the files are
//! read, decoded, encoded and written on workers.
//!
//! A failed load keeps its sentence per board (or per owner for the list) until the next load of
//! it succeeds; what was cached stays shown beside it.
class ProjectStore final : public QObject
{
    Q_OBJECT

public:
    //! How long a structure, and each query's items, count as fresh.
    static constexpr qint64 freshSeconds = 600;

    //! Writes one cache file; throws an AppError when it cannot. Runs on a worker.
    using CacheWriter = CacheWriteQueue::Writer;

    ProjectStore(AuthStore &auth, SyncActivity &activity, PersonalAccounts &accounts, QObject *parent = nullptr);
    //! Tests write through a writer of their own.
    ProjectStore(AuthStore &auth, SyncActivity &activity, PersonalAccounts &accounts, CacheWriter writer,
                 QObject *parent = nullptr);
    ~ProjectStore() override;

    //! "acme#12": the owner in lower case, "#", the number.
    static QString boardKey(const QString &login, qint64 number);
    //! Where the owner's board list and a board's cache are kept, relative to the data folder.
    static QString listLocation(const QString &login);
    static QString boardLocation(const QString &login, qint64 number);

    //! The owner's open boards as last read; none when nothing is known.
    const QList<OrgProject> *boardList(const QString &login) const;
    //! The sentence of the owner's last failed list load; empty when it succeeded.
    QString listError(const QString &login) const;
    //! Whether a load of the owner's list is under way.
    bool isLoadingList(const QString &login) const { return m_listLoads.value(login.toLower()) > 0; }
    const BoardCache *cache(const QString &login, qint64 number) const;
    const BoardItems *items(const QString &login, qint64 number, const QString &query) const;
    bool isLoading(const QString &login, qint64 number) const { return m_loading.contains(boardKey(login, number)); }
    //! The sentence of the board's last failed load; empty when none failed since one succeeded.
    QString error(const QString &login, qint64 number) const { return m_errors.value(boardKey(login, number)); }
    //! Advances with every change of any board's cache: what is worked out of a board keys on it.
    quint64 revision() const { return m_revision; }

    //! Ends once the board's (or the owner's list's) file writes queued so far have ended.
    QCoro::Task<> boardWritten(QString login, qint64 number);
    QCoro::Task<> listWritten(QString login);
    //! Why the board's file could not be written last; none once a write succeeded since.
    std::optional<QString> cacheError(const QString &login, qint64 number) const;

    //! Reads the owner's list from disk when it is not in memory, then fetches every open board.
    //! A load asked for while one of the owner's fetches is under way waits for that fetch rather
    //! than starting another: the pages and sections showing one list at once share one fetch.
    //! The fetch is dropped, nothing of its answer kept, once every load waiting on it has been
    //! cancelled through its `cancel`.
    QCoro::Task<> loadBoardList(QString login, CancellationToken cancel = {});
    //! Brings the board's structure up to date (always when forced; otherwise when older than
    //! freshSeconds). Does nothing while an items load of the board is under way.
    QCoro::Task<> loadBoard(QString login, qint64 number, bool force);
    //! Brings the items of `query` (and the structure when due) up to date as a sync run.
    QCoro::Task<> loadItems(QString login, qint64 number, QString query, bool force);
    //! The manual refresh: the owner's board list and the structures of `numbers` (0s skipped).
    QCoro::Task<> sync(QString login, QList<qint64> numbers);
    //! A field write GitHub confirmed for the board item `itemId`: every cached list of the board
    //! holding the item shows `value` under `field` (none clears it) at once, and each list counts
    //! as due, so the next load fetches it again (a filtered list may have gained or lost the item).
    //! Nothing for a board not cached.
    void recordFieldWrite(const QString &login, qint64 number, const QString &itemId, const QString &field,
                          const std::optional<IssueFieldValue> &value);
    //! Empties the store and deletes its files.
    void clearCache();

    void registerStorageHooks(StorageHooks &hooks);
    //! `boardNumbers` names the boards of an organisation whose fields the refresh fetches too
    //! (the one investment categories are tracked in).
    void registerRefresh(ManualRefresh &refresh, std::function<QList<qint64>(const QString &org)> boardNumbers = {});

    //! Tests move the present.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    void boardListChanged(const QString &login);
    void cacheChanged(const QString &key);
    void loadingChanged(const QString &key);
    void errorChanged(const QString &key);
    void listErrorChanged(const QString &login);

private:
    //! A field write GitHub confirmed, as recordFieldWrite() patches it into a list.
    struct FieldPatch
    {
        QString itemId;
        QString field;
        std::optional<IssueFieldValue> value;
    };
    //! Shows `patch` in `listed` and marks the list due.
    static void patchList(BoardItems &listed, const FieldPatch &patch);

    QCoro::Task<> readCache(QString login, qint64 number);
    QCoro::Task<> readBoardList(QString login);
    std::optional<CacheWriteQueue::Job> cacheJob(const QString &location) const;
    void storeCache(const QString &login, qint64 number, BoardCache cache);
    void storeBoardList(const QString &login, QList<OrgProject> list);
    //! Stores what an items load fetched over what memory holds now, not over the copy the load
    //! started from: a field write recorded meanwhile stays in the other lists, and is applied
    //! again to `query`'s list, whose answer may predate it. The structure only when fetched.
    void storeLoaded(const QString &login, qint64 number, std::optional<Board> board, const QDateTime &fetchedAt,
                     const QString &query, std::optional<BoardItems> items);
    void setError(const QString &key, const QString &sentence);
    void setListError(const QString &login, const QString &sentence);
    void setLoading(const QString &key, bool loading);

    AuthStore &m_auth;
    SyncActivity &m_activity;
    PersonalAccounts &m_accounts;
    QHash<QString, QList<OrgProject>> m_lists;
    QHash<QString, QString> m_listErrors;
    QHash<QString, BoardCache> m_caches;
    QSet<QString> m_loading;
    //! The list loads under way, by owner.
    QHash<QString, int> m_listLoads;
    //! One owner's list fetch under way, shared by every load asking for it meanwhile.
    struct ListFetch
    {
        QFuture<void> ended;
        //! Cancelled when the last load waiting on the fetch lets go, or with the store.
        CancellationToken cancel;
        int waiting = 0;
    };
    //! Counts `cancel`'s load among those waiting on `fetch` until it lets go.
    static CancellationRegistration waitOn(const std::shared_ptr<ListFetch> &fetch, const CancellationToken &cancel);
    QHash<QString, std::shared_ptr<ListFetch>> m_listFetches;
    //! The field writes recorded while an items load of the board (by key) is under way.
    QHash<QString, QList<FieldPatch>> m_patchesDuringLoad;
    QHash<QString, QString> m_errors;
    async::Generation m_generation;
    //! Ended as the store goes: every load and sync it started ends with it.
    CancellationToken m_lifetime;
    std::function<QDateTime()> m_now;
    quint64 m_revision = 0;
    //! What each file written holds: a board key or an owner, by the file's location.
    QHash<QString, QString> m_boardOfLocation;
    QHash<QString, QString> m_ownerOfLocation;
    SharedCacheReads<BoardCache> m_boardReads;
    SharedCacheReads<QList<OrgProject>> m_listReads;
    // Last: it goes first, writing what is still due while the state it reads is there.
    CacheWriteQueue m_cacheWrites;
};
