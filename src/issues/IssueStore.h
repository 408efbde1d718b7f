#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueRecords.h"
#include "issues/IssueTree.h"
#include "issues/IssueSync.h"
#include "org/SearchPaging.h"
#include "storage/CacheWriteQueue.h"
#include "storage/OrgHistoryStore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class Preferences;
class StorageHooks;
class SyncActivity;

//! The issue histories of the organisations, one per login, each cached in its own file.
//!
//! A history comes into memory from its cache file (load(), decoded on a worker) or from a sync
//! (setHistory()), and leaves only with removeAll() (sign-out, clearing the cache). Features that
//! have written to GitHub patch single records in place (setFieldValue(), setLabels(), …) so
//! every page shows the change at once.
//!
//! Every change of a history is written to "Issues/<login>.json" off the main thread. Writes are
//! coalesced: a burst of changes in one turn of the event loop, or while a write is under way,
//! ends in one more write of the latest state. Every write is guarded by the store's disk
//! generation, which removeAll() advances, so a write queued before a clear never brings a file
//! back. A write that fails is logged and kept as cacheError() until a later one succeeds; memory
//! keeps the change either way.
//!
//! Made once at start-up; main thread only. Each change emits one signal saying what changed.
class IssueStore final : public QObject, public OrgHistoryStore<IssueHistory>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IssueStore)

public:
    //! Writes one cache file; throws an AppError (FileError) when it cannot. Runs on a worker.
    using CacheWriter = CacheWriteQueue::Writer;
    //! Asks GitHub when the owner's oldest issue was opened.
    using OldestIssueFetch = std::function<QCoro::Task<std::optional<QDateTime>>(
        GitHubAPI api, QString login, OwnerKind owner, CancellationToken token)>;

    //! Pages through one issue search (fetchIssueRecords()).
    using IssueSearchFetch = std::function<QCoro::Task<SearchResult<IssueRecord>>(
        GitHubAPI api, QString query, RequestContext ctx, GitHubAPI::ProgressCallback progress)>;
    //! Counts the matches of many searches (key → search string) in one request (fetchCounts()).
    using SearchCountFetch = std::function<QCoro::Task<QMap<QString, qint64>>(
        GitHubAPI api, QMap<QString, QString> searches, OwnerKind owner, RequestContext ctx)>;

    //! What the store reaches the disk and GitHub through; tests replace them. One left empty is
    //! the default.
    struct Dependencies
    {
        CacheWriter writeCache;
        OldestIssueFetch fetchOldestIssue;
        IssueSearchFetch fetchIssues = {};
        SearchCountFetch fetchCounts = {};
    };
    //! files::writeAtomically, the oldest-issue probe, the issue search and the search counts.
    static Dependencies defaultDependencies();

    //! The preference that keeps an owner's oldest issue date, in seconds since 1970: this prefix
    //! followed by the login.
    static inline const QString earliestIssueKeyPrefix = QStringLiteral("earliestIssue.");

    //! `accounts` tells the probe whether an owner is a personal account.
    IssueStore(AuthStore &auth, SyncActivity &activity, Preferences &preferences, const PersonalAccounts &accounts,
               QObject *parent = nullptr);
    IssueStore(AuthStore &auth, SyncActivity &activity, Preferences &preferences, const PersonalAccounts &accounts,
               Dependencies dependencies, QObject *parent = nullptr);
    //! Writes what is still waiting to be written before it goes, and cancels the syncs under way:
    //! they end later, from the event loop, and touch nothing of the store.
    ~IssueStore() override;

    // --- State ----------------------------------------------------------------------------------

    // The histories and their revisions, the organisations syncing, each organisation's error and
    // its cache write's error are read from the base.

    //! The organisation's tree for its current revision when one was kept for it (keepTree()),
    //! else null.
    std::shared_ptr<const IssueTree> tree(const QString &login) const;
    //! Where the families of the organisation's records are, from the last tree kept for it, when
    //! its history has changed only in place since (so a new tree can follow it); else null.
    std::shared_ptr<const IssueTree::Shape> treeShape(const QString &login) const;
    //! Keeps `tree`, made from the organisation's history at `revision`, for whoever asks next,
    //! unless the history has changed since.
    void keepTree(const QString &login, quint64 revision, std::shared_ptr<const IssueTree> tree);
    //! Organisations whose issue text sync is under way.
    const QSet<QString> &deepSyncing() const { return m_deepSyncing; }
    // The sentence of an organisation's last issue sync that failed or stopped before it
    // finished (unfinishedSentence) is its error.
    //! What a sync that was stopped before it finished leaves as its organisation's error.
    static inline const QString unfinishedSentence
        = QStringLiteral("The issue sync stopped before it finished. It starts again when a page asks for the issues.");
    // Its generation (generation()) is advanced by removeAll().

    // --- The cache ------------------------------------------------------------------------------

    //! "<login>.json" in cacheFolder(), the login made a file name by files::cacheFileName (a
    //! login that is no safe file name gets a stable stand-in, never no file).
    static QString cachePath(QStringView login);
    //! The "Issues" folder in Dovrin's data folder.
    static QString cacheFolder();

    //! Reads the organisation's cache file into histories() unless a history is there already.
    //! Decoded on a worker; a missing, unsafe or damaged file leaves the organisation without a
    //! history (the next sync rebuilds it) and reports nothing. Concurrent calls share one read.
    QCoro::Task<> load(QString login);

    //! Puts `history` under its orgLogin, replacing what was there, and queues its cache write.
    void setHistory(IssueHistory history);

    //! Ends once every write queued for the organisation so far has ended (written, failed or
    //! dropped by a clear).
    QCoro::Task<> cacheWritten(QString login) { return written(std::move(login)); }
    //! Whether a write of the organisation's file is waiting or under way.
    bool isWritingCache(const QString &login) const { return isWriting(login); }

    //! Forgets every history and sync error, drops the writes still queued, waits for the one
    //! under way and deletes the "Issues" folder. Oldest issue dates, the sync flags and their
    //! preferences stay. Used by sign-out and by clearing the cache.
    void removeAll();

    //! Registers the "Issues" cache with the storage pane; clearing it calls removeAll().
    void registerStorageHooks(StorageHooks &hooks);

    // --- Oldest issue ---------------------------------------------------------------------------

    //! The owner's oldest issue date, from this run or the preferences; none when not found yet.
    std::optional<QDateTime> earliestIssueDate(const QString &login) const;
    //! Asks GitHub for the owner's oldest issue date unless it is known or there is no token, and
    //! keeps it in memory and the preferences. A failure or no answer leaves it unknown; a later
    //! call asks again.
    QCoro::Task<> fetchEarliestIssueDate(QString login, CancellationToken token = {});

    // --- In-place updates after the application's own writes to GitHub ---------------------------
    // Each finds the organisation's history in memory (the file is not read for it) and the issue
    // in it, changes the record, and queues the cache write; with no history or no such issue it
    // does nothing.

    //! Sets (or, with none, removes) the issue's value of `fieldName` on board `projectNumber`,
    //! in the first entry for that board; an issue not on the board gets a new entry at the end.
    void setFieldValue(const QString &org, const QString &issueID, qint64 projectNumber, const QString &projectTitle,
                       const QString &fieldName, const std::optional<IssueFieldValue> &value);
    void setLabels(const QString &org, const QString &issueID, const QStringList &labels);
    //! Appends a Status change stamped now.
    void appendStatusChange(const QString &org, const QString &issueID, const QString &status,
                            std::optional<qint64> projectNumber, std::optional<QString> projectTitle);
    //! Gives the issue an empty entry for the board when it has none; otherwise changes nothing and
    //! writes nothing.
    void addToProject(const QString &org, const QString &issueID, qint64 projectNumber, const QString &projectTitle);
    //! Takes every entry for the board off the issue; with none, changes nothing and writes nothing.
    void removeFromProject(const QString &org, const QString &issueID, qint64 projectNumber);
    //! Applies `change` to the values of every record's first entry for the board (a field deleted
    //! or renamed on the board). Writes even when no record is on the board.
    void updateProjectFieldValues(const QString &org, qint64 projectNumber,
                                  const std::function<void(IssueFieldValues &)> &change);

    // --- The sync ---------------------------------------------------------------------------------

    //! Brings the organisation's history up to date for a period of `days` days back from now (see
    //! issuesync::plan()): loads the cache first, then fetches what the plan asks for, at most
    //! issuesync::maxSearchesInFlight searches at a time, records the work as the organisation's
    //! "Issues" sync run, merges and saves. Pages that show issue data call it when they appear,
    //! without `force`; the manual refresh forces it. A call with nothing to fetch (fresh history),
    //! without a token, or while the organisation is syncing already does nothing and records no
    //! run. Never throws: a failure goes to the run and to errors(), a refused token to the sign-in
    //! state, and a cancellation leaves the history and errors() as they were.
    QCoro::Task<> sync(QString org, int days, bool force = false, CancellationToken token = {});

    //! Fetches the searches (complete search strings, in plan order), at most
    //! issuesync::maxSearchesInFlight at a time, each next one starting as soon as one ends.
    //! `report` hears the sum of the nodes every search has read so far. The outcomes come in the
    //! order the searches finished. The first failure cancels the others and is passed on.
    struct FetchedSearch
    {
        //! The search's position in `queries`.
        qsizetype position = 0;
        SearchResult<IssueRecord> result;
    };
    //! `finished`, when given, also gets each search's outcome as it ends (for a sync stopped part way).
    QCoro::Task<QList<FetchedSearch>> fetchRecords(GitHubAPI api, QStringList queries, RequestContext ctx,
                                                   SyncRun::Reporter report,
                                                   std::shared_ptr<QList<FetchedSearch>> finished = {});

    // --- What the sync maintains ----------------------------------------------------------------

    using OrgHistoryStore::setSyncing;
    //! Starts the sync asked for while the organisation's last one ran, unless its asker has gone.
    void takeUpAsked(const QString &login);
    //! Merges into a held history the closed weeks a stopped sync fetched whole next to it.
    void keepBackfilled(const QString &org, const QList<issuesync::IssueSearch> &searches,
                        const QList<FetchedSearch> &finished, const QDateTime &now);
    void setDeepSyncing(const QString &login, bool syncing);
    //! Keeps (or, with none, removes) the organisation's sync failure sentence.
    using OrgHistoryStore::setError;

    //! Replaces the zone whose weeks the sync's windows follow (tests). The default is the system's.
    void setTimeZone(QTimeZone zone) { m_zone = std::move(zone); }
    const QTimeZone &timeZone() const { return m_zone; }

    using OrgHistoryStore::activity;
    using OrgHistoryStore::auth;

Q_SIGNALS:
    //! The organisation's history was set, patched or removed; an empty login means all of them.
    void historyChanged(const QString &login);
    //! A sync of the organisation's history succeeded (emitted after the history is stored): the
    //! moment to bring what is derived from the whole history, such as the text index, up to date.
    void historySynced(const QString &login);
    void syncingChanged();
    void deepSyncingChanged();
    void errorsChanged();
    void earliestChanged(const QString &login);
    void cacheErrorChanged(const QString &login);
    //! A write of the organisation's cache file ended (an empty login: every write was dropped).
    void cacheWriteEnded(const QString &login);

private:
    //! The record of `issueID` in the organisation's history, or null.
    IssueRecord *recordFor(const QString &org, const QString &issueID);
    //! Tells the views and queues the cache write after a change of the organisation's history.
    void historyUpdated(const QString &login);
    //! Lands a sync's merge: a changed history as setHistory() does; one that only moved its sync
    //! times is written to the cache without a word to the pages, which read none of the times.
    void landMerge(issuesync::Merged merged);

    //! The searches of a plan, counted in one request and split where they match too many; the
    //! step's total when the counting succeeded.
    struct CountedSearches
    {
        QList<issuesync::IssueSearch> searches;
        std::optional<qint64> total;
    };
    QCoro::Task<CountedSearches> countAndSplit(GitHubAPI api, QString org, QList<issuesync::IssueSearch> searches,
                                               QDateTime now, RequestContext ctx);
    //! After a failed sync: a refused token is asked about again, anything else kept in errors().
    QCoro::Task<> recordSyncFailure(std::exception_ptr failure, QString org);

    Preferences &m_preferences;
    Dependencies m_dependencies;
    QTimeZone m_zone = QTimeZone::systemTimeZone();

    //! The last tree kept per organisation: dropped when its history changes (its copy of the
    //! history would keep the old records alive), its shape kept while the changes are in place.
    struct KeptTree
    {
        quint64 revision = 0;
        std::shared_ptr<const IssueTree> tree;
        std::shared_ptr<const IssueTree::Shape> shape;
    };
    QHash<QString, KeptTree> m_trees;
    //! A sync asked for while one of the organisation ran (the widest days, forced if any was):
    //! the one under way may end without finishing (its asker gone), and this one still wants it.
    struct Asked
    {
        int days = 0;
        bool force = false;
        CancellationToken token;
    };
    QHash<QString, Asked> m_asked;
    QSet<QString> m_deepSyncing;
    QHash<QString, QDateTime> m_earliest;
};
