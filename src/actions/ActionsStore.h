#pragma once

#include "actions/ActionsHistory.h"
#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "github/PersonalAccounts.h"
#include "github/RateLimit.h"
#include "org/OrgConfigNames.h"
#include "platform/Preferences.h"
#include "storage/OrgHistoryStore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class SyncActivity;
struct GitHubAPI;

//! The most runs of a workflow whose jobs the workflow page loads; 0 or less: no limit.
inline const Setting<qint64> actionsJobRunLimit{"actionsJobRunLimit", 0};

//! The one store of GitHub Actions data: each organisation's history, its sync (repositories by
//! GraphQL, runs by REST, four repositories at a time, only what the history lacks), the jobs of
//! runs fetched on demand within the REST budget, and the cache file of each history in Dovrin's
//! data folder ("Actions/<login>.json"), written on a worker. Main thread only.
class ActionsStore final : public QObject, public OrgHistoryStore<ActionsHistory>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionsStore)

public:
    //! Runs whose jobs are fetched and merged so far, of how many.
    struct JobProgress
    {
        qint64 done = 0;
        qint64 of = 0;
        friend bool operator==(const JobProgress &, const JobProgress &) = default;
    };
    //! Runs created from `from` (included) to `to` (excluded).
    struct FetchWindow
    {
        QDateTime from;
        QDateTime to;
        friend bool operator==(const FetchWindow &, const FetchWindow &) = default;
    };

    static constexpr qint64 freshSeconds = 600;
    static constexpr qint64 keptDays = 190;
    static constexpr qint64 jobBatch = 40;
    static constexpr int inFlight = 4;
    static constexpr qint64 budgetFloor = 299;
    static constexpr qint64 unsavedRunsBeforeSave = 200;

    //! `folder` holds the cache files (Dovrin's "Actions" folder when empty); `ownerKind` tells a
    //! personal account from an organisation (an organisation when not given).
    ActionsStore(AuthStore &auth, SyncActivity &activity, Preferences &preferences, QString folder = {},
                 std::function<OwnerKind(const QString &)> ownerKind = {}, QObject *parent = nullptr);
    ~ActionsStore() override = default;

    //! The folder "Actions" in Dovrin's data folder.
    static QString defaultFolder() { return files::bundleFolder() + QStringLiteral("/Actions"); }
    // The history of an organisation is none until its cache was read or its first sync
    // succeeded; its error is the sentence of the last failed sync or job fetch, until the next
    // successful sync.
    bool isLoadingJobs(const QString &key) const { return m_loadingJobs.contains(key); }
    std::optional<JobProgress> jobProgress(const QString &key) const;
    //! Why the last job fetch of this key stopped before its end.
    std::optional<QString> jobNotice(const QString &key) const;

    //! Puts the cached history into the store when it holds none for the organisation. A file that
    //! is missing, unreadable, undecodable or of another version counts as none.
    void load(const QString &org);
    //! As load(), with the file read and decoded on a worker; ends once it is held (or none is).
    QCoro::Task<> read(QString org);
    //! Queues a write of the history's cache file (on a worker, the latest state once).
    void save(const ActionsHistory &history);

    //! Brings the organisation's history up to date for `days` and the `days` before them, leaving
    //! out `excludedRepos`. Without `force`, a covered history synced less than ten minutes ago,
    //! or a held history while a budget is low, is left as it is. Never throws but a cancellation.
    QCoro::Task<> sync(QString org, qint64 days, NameSet excludedRepos, bool force, CancellationToken token = {});
    //! Forgets every history and error, drops a sync or job fetch under way, and deletes the cache
    //! folder.
    void clearCache();

    //! The jobs of a workflow's finished runs created at or after `since`, newest first, at most
    //! actionsJobRunLimit of them.
    QCoro::Task<> loadJobs(QString org, QString workflowKey, QDateTime since, CancellationToken token = {});
    //! The jobs of one run, under the key "run-<id>".
    QCoro::Task<> loadRunJobs(QString org, WorkflowRun run, CancellationToken token = {});
    //! The jobs of `runs` whose jobs may still change, in batches of 40 with four requests in
    //! flight, stopping with a notice while the REST budget is at 299 or less before its reset.
    //! With a fetch under the same key under way, it waits for that one to end (or for `token`)
    //! and then fetches what is still pending.
    QCoro::Task<> fetchJobs(QString org, QList<WorkflowRun> runs, QString key, CancellationToken token = {});
    static QString runJobsKey(qint64 runID) { return QStringLiteral("run-") + QString::number(runID); }

    //! Whether one repository's failed run request leaves the rest of the sync going: 404, 410 and
    //! 451, and a 403 that is not about the rate limit while the REST budget is not spent.
    static bool isIgnorableRepoError(qint64 status, const QString &body, const std::optional<RateLimit> &restBudget);
    //! Drops runs created more than 190 days before `now` (with their jobs) and moves older
    //! coverage up to that day.
    static void prune(ActionsHistory &history, const QDateTime &now);
    //! The ranges of creation times a sync fetches for a listed repository. `oldestUnfinished`,
    //! when given, is oldestUnfinishedRuns() of the same history (a sync plans every repository
    //! from one pass over the runs instead of one pass each).
    static QList<FetchWindow> fetchWindows(const ActionsHistory &history, const QString &repo, const QDateTime &since,
                                           const QDateTime &now,
                                           const QHash<QString, QDateTime> *oldestUnfinished = nullptr);
    //! Each repository's oldest run not completed yet, by repository name.
    static QHash<QString, QDateTime> oldestUnfinishedRuns(const ActionsHistory &history);
    //! "Stopped at 3 of 25 runs to save the GitHub API budget; …".
    static QString budgetNotice(qint64 done, qint64 of, const QDateTime &resetAt);

Q_SIGNALS:
    void historyChanged(const QString &org);
    void syncingChanged(const QString &org);
    void errorChanged(const QString &org);
    //! The loading state, progress or notice of a job fetch changed.
    void jobsStateChanged(const QString &key);

private:
    struct RepoResult;
    struct PlanEntry;

    QCoro::Task<std::vector<RepoResult>> fetchPlan(GitHubAPI api, std::vector<PlanEntry> plan, CancellationToken token,
                                                   std::shared_ptr<class SyncRun> run, QString stepId);

    Preferences &m_preferences;
    QSet<QString> m_loadingJobs;
    QHash<QString, JobProgress> m_jobProgress;
    QHash<QString, QString> m_jobNotices;
};
