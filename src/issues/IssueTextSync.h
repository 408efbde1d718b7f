#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueTextQueries.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class IssueStore;
class IssueTextIndex;
class StorageHooks;

//! Keeps the issue text index up to date for one organisation at a time: the descriptions and
//! recent comments of the issues of its history that the index has no row for, and of those GitHub
//! reports updated since the last complete pass (less five minutes of overlap).
//!
//! A pass (sync()) reads which issues the index holds and when the last complete pass started,
//! searches GitHub for the ids of issues updated since then, and fetches the texts 50 issues a
//! request, writing each batch as it comes. It shows as a sync run of kind "Issue text" with one
//! step, "Descriptions and comments", when there is anything to fetch. The GraphQL budget is looked
//! at before every batch: a low budget ends the pass early, without failure, and the next pass goes
//! on with what is still missing.
//!
//! The start of a pass becomes the index's synced time only when the whole pass is complete: every
//! text written, and the search for changed issues complete. A search that matches more than
//! GitHub returns (1000) is narrowed to halves of its time window until each half fits; what
//! cannot be narrowed far enough, or a search that failed, leaves the synced time where it was, so
//! the next pass searches from there again.
//!
//! An index that cannot be opened makes a pass stop before it fetches anything (texts that cannot
//! be stored are not asked for); the first such pass records a failed run that says search is
//! unavailable, the later ones say nothing until the index opens again.
//!
//! Passes of one organisation never overlap (IssueStore::deepSyncing()); clear() erases the index
//! and advances the generation, so a pass under way writes nothing more. Main thread only; made
//! once at start-up beside the issue store.
class IssueTextSync final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IssueTextSync)

public:
    //! Reads the texts of at most 50 issues by node id.
    using TextFetch = std::function<QCoro::Task<QList<FetchedIssueText>>(GitHubAPI api, QStringList ids,
                                                                        RequestContext ctx)>;
    //! Runs one changed-issues search (see fetchChangedIssueIds()).
    using IdSearch = std::function<QCoro::Task<ChangedIssueIds>(GitHubAPI api, QString search, RequestContext ctx,
                                                               bool stopWhenOver)>;
    //! What the sync reaches GitHub through; tests replace them.
    struct Dependencies
    {
        TextFetch fetchTexts;
        IdSearch searchIds;
    };
    //! fetchIssueTexts() and fetchChangedIssueIds().
    static Dependencies defaultDependencies();

    //! Issues per text request.
    static constexpr int batchSize = 50;
    //! How far before the last complete pass the search for changed issues reaches back.
    static constexpr qint64 overlapSeconds = 300;
    //! A search window is not narrowed below this, nor more often than maxSearches in one pass.
    static constexpr qint64 narrowestWindowSeconds = 60;
    static constexpr int maxSearches = 32;
    //! The step of the run.
    static inline const QString stepId = QStringLiteral("text");
    static inline const QString stepTitle = QStringLiteral("Descriptions and comments");

    IssueTextSync(IssueStore &store, IssueTextIndex &index, const PersonalAccounts &accounts,
                  QObject *parent = nullptr);
    IssueTextSync(IssueStore &store, IssueTextIndex &index, const PersonalAccounts &accounts,
                  Dependencies dependencies, QObject *parent = nullptr);
    ~IssueTextSync() override;

    IssueTextIndex &index() const { return m_index; }

    //! One pass for the organisation. Does nothing without a token, without the organisation's
    //! history in memory (it is never loaded for this), while a pass of the organisation runs, or
    //! while the GraphQL budget is low. Never fails: how it went shows in its sync run. A cancelled
    //! token ends the pass before its next request.
    QCoro::Task<> sync(QString org, CancellationToken token = {});
    //! Takes up what earlier passes left undone, once per organisation (and again after the index
    //! was found damaged and begun again): when the index holds no texts for some of the issues of
    //! the organisation's history, a pass fetches them, without searching for changed issues. It
    //! waits for the keychain's answer; otherwise it runs as sync() does. The history's first
    //! arrival at launch calls it, so a pass that was killed goes on at the next launch.
    QCoro::Task<> resume(QString org);

    //! Erases the index (every organisation's rows and synced times) and advances the generation:
    //! a pass under way stops writing. Sign-out and clearing the cache call it.
    QCoro::Task<> clear();
    const async::Generation &generation() const { return m_generation; }

    //! Registers the index file, with its "-wal" and "-shm" companions, with the storage pane;
    //! clearing it is clear().
    void registerStorageHooks(StorageHooks &hooks);

    //! Replaces the clock (tests). The default is the issue store's.
    void setClock(std::function<QDateTime()> now);

private:
    enum class Pass
    {
        //! The missing texts and those GitHub reports changed since the last complete pass.
        Full,
        //! The missing texts only.
        MissingOnly,
    };
    QCoro::Task<> pass(QString org, CancellationToken token, Pass kind);

    struct Search
    {
        QSet<QString> ids;
        bool complete = true;
    };
    //! The ids of issues updated since `from`, narrowing cut windows.
    QCoro::Task<Search> searchChanged(GitHubAPI api, QString org, OwnerKind owner, QDateTime from, QDateTime until,
                                      CancellationToken token);
    //! The first pass that finds the index unavailable says so in a run of its own.
    void sayUnavailable(const QString &org, const std::exception_ptr &error);
    QDateTime now() const;

    IssueStore &m_store;
    IssueTextIndex &m_index;
    const PersonalAccounts &m_accounts;
    Dependencies m_dependencies;
    std::function<QDateTime()> m_now;
    async::Generation m_generation;
    //! Ended as this goes: every pass it started ends with it.
    CancellationToken m_lifetime;
    bool m_saidUnavailable = false;
    //! The organisations resume() has looked at.
    QSet<QString> m_resumed;
};
