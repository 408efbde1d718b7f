#include "actions/ActionsStore.h"

#include "foundation/Dates.h"
#include "foundation/AsyncSignals.h"
#include "actions/ActionsLogging.h"
#include "actions/ActionsRequests.h"
#include "foundation/Files.h"
#include "foundation/IsoCalendar.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "storage/CacheStep.h"
#include "storage/CacheWriteQueue.h"
#include "storage/SyncActivity.h"
#include "sync/SyncRun.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QLocale>

#include <algorithm>

namespace {

const QString reposStep = QStringLiteral("repos");
const QString runsStep = QStringLiteral("runs");

} // namespace

struct ActionsStore::PlanEntry
{
    ActionsRepository repo;
    QList<FetchWindow> windows;
};

struct ActionsStore::RepoResult
{
    ActionsRepository repo;
    QList<WorkflowRun> runs;
    //! The status of a tolerated failure: the repository's runs were not fetched.
    std::optional<qint64> skippedStatus;
};

ActionsStore::ActionsStore(AuthStore &auth, SyncActivity &activity, Preferences &preferences, QString folder,
                           std::function<OwnerKind(const QString &)> ownerKind, QObject *parent)
    : QObject(parent)
    , OrgHistoryStore({.owner = this, .auth = auth, .activity = activity, .category = lcActions,
                       .folder = fixedFolder(std::move(folder), defaultFolder()), .ownerKind = std::move(ownerKind)})
    , m_preferences(preferences)
{
    tellThrough(this, &ActionsStore::historyChanged, &ActionsStore::errorChanged, &ActionsStore::syncingChanged);
}

std::optional<ActionsStore::JobProgress> ActionsStore::jobProgress(const QString &key) const
{
    const auto it = m_jobProgress.constFind(key);
    return it == m_jobProgress.cend() ? std::nullopt : std::optional<JobProgress>(*it);
}

std::optional<QString> ActionsStore::jobNotice(const QString &key) const
{
    const auto it = m_jobNotices.constFind(key);
    return it == m_jobNotices.cend() ? std::nullopt : std::optional<QString>(*it);
}

void ActionsStore::load(const QString &org)
{
    readCacheNow(org, actionscache::decode, u"Actions");
}

QCoro::Task<> ActionsStore::read(QString org)
{
    auto reading = readCacheSoon(org, actionscache::decode, QStringLiteral("Actions"));
    co_await std::move(reading);
}

void ActionsStore::save(const ActionsHistory &history)
{
    if (holds(history.orgLogin))
        queueWrite(history.orgLogin);
}

bool ActionsStore::isIgnorableRepoError(qint64 status, const QString &body, const std::optional<RateLimit> &restBudget)
{
    if (status == 404 || status == 410 || status == 451)
        return true;
    if (status == 403)
        return !body.contains(QStringLiteral("rate limit"), Qt::CaseInsensitive) && (!restBudget || restBudget->remaining > 0);
    return false;
}

namespace {

// The repositories as the pages read them: everything but when each was last synced.
bool sameRepositoriesButTimes(const QMap<QString, ActionsRepository> &a, const QMap<QString, ActionsRepository> &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(), other = b.cbegin(); it != a.cend(); ++it, ++other) {
        ActionsRepository timed = *other;
        timed.syncedAt = it->syncedAt;
        if (it.key() != other.key() || !(*it == timed))
            return false;
    }
    return true;
}

} // namespace

void ActionsStore::prune(ActionsHistory &history, const QDateTime &now)
{
    const QTimeZone &zone = IsoCalendar::shared().zone;
    QDateTime cutoff = now.toTimeZone(zone).addDays(-keptDays);
    if (!cutoff.isValid())
        cutoff = now;
    for (auto it = history.runs.begin(); it != history.runs.end();) {
        if (it->createdAt < cutoff) {
            history.jobs.remove(it.key());
            history.jobsAttempt.remove(it.key());
            it = history.runs.erase(it);
        } else {
            ++it;
        }
    }
    for (ActionsRepository &repository : history.repositories)
        if (repository.coveredFrom < cutoff)
            repository.coveredFrom = cutoff.toUTC();
}

QHash<QString, QDateTime> ActionsStore::oldestUnfinishedRuns(const ActionsHistory &history)
{
    QHash<QString, QDateTime> oldest;
    for (const WorkflowRun &run : history.runs) {
        if (run.isCompleted())
            continue;
        const auto it = oldest.find(run.repo);
        if (it == oldest.end())
            oldest.insert(run.repo, run.createdAt);
        else if (run.createdAt < *it)
            *it = run.createdAt;
    }
    return oldest;
}

QList<ActionsStore::FetchWindow> ActionsStore::fetchWindows(const ActionsHistory &history, const QString &repo,
                                                             const QDateTime &since, const QDateTime &now,
                                                             const QHash<QString, QDateTime> *oldestUnfinished)
{
    const auto existing = history.repositories.constFind(repo);
    if (existing == history.repositories.cend() || existing->coveredFrom >= actionsdates::distantFuture())
        return {{since, now}};
    QList<FetchWindow> windows;
    if (since < existing->coveredFrom)
        windows.append({since, existing->coveredFrom});
    const QDateTime oldest
        = (oldestUnfinished ? *oldestUnfinished : oldestUnfinishedRuns(history)).value(repo, actionsdates::distantFuture());
    const QDateTime dayBeforeSync = existing->syncedAt.addSecs(-86400);
    const QDateTime from = std::max(since, std::min(oldest, dayBeforeSync));
    windows.append({from, now});
    return windows;
}

QString ActionsStore::budgetNotice(qint64 done, qint64 of, const QDateTime &resetAt)
{
    const QString time = dates::shortTime(resetAt.toLocalTime().time());
    return QStringLiteral("Stopped at ") + QString::number(done) + QStringLiteral(" of ") + QString::number(of)
        + QStringLiteral(" runs to save the GitHub API budget; the rest are fetched after it resets at ") + time
        + QStringLiteral(".");
}

QCoro::Task<std::vector<ActionsStore::RepoResult>> ActionsStore::fetchPlan(GitHubAPI api, std::vector<PlanEntry> plan,
                                                                           CancellationToken token,
                                                                           std::shared_ptr<SyncRun> run, QString stepId)
{
    std::vector<RepoResult> results;
    std::size_t next = 0;
    qint64 finished = 0;
    std::vector<qint64> rows(plan.size(), 0);
    const auto report = [&] {
        if (!run)
            return;
        run->setStepParts(stepId, finished, qint64(plan.size()));
        qint64 sum = 0;
        for (qint64 row : rows)
            sum += row;
        run->setStepCount(stepId, sum);
    };
    const SyncContext::Step step{run.get(), stepId};
    // Asked before the store is read in a lane: it may have gone while a request ran.
    const async::Guard alive(this);
    TaskGroup group(token);
    const std::size_t workers = std::min<std::size_t>(inFlight, plan.size());
    for (std::size_t w = 0; w < workers; ++w) {
        group.spawn([&](CancellationToken childToken) -> QCoro::Task<> {
            while (next < plan.size()) {
                const std::size_t index = next++;
                const PlanEntry &entry = plan[index];
                RepoResult result{entry.repo, {}, std::nullopt};
                qint64 earlier = 0;
                for (const FetchWindow &window : entry.windows) {
                    if (window.from >= window.to)
                        continue;
                    auto fetched = std::make_shared<qint64>(0);
                    std::optional<qint64> tolerated;
                    try {
                        auto fetching = actionsrequests::fetchRuns(
                            api, entry.repo.name, window.from, window.to, fetched,
                            [&, index, earlier](qint64 count) {
                                rows[index] = earlier + count;
                                report();
                            },
                            RequestContext{childToken, step});
                        result.runs.append(co_await std::move(fetching));
                    } catch (const APIError &error) {
                        if (error.kind() != APIError::Kind::Http || !alive
                            || !isIgnorableRepoError(error.status(), error.body(), auth().restRateLimit()))
                            throw;
                        tolerated = error.status();
                    }
                    if (tolerated) {
                        qCInfo(lcActions) << "Runs of" << entry.repo.name << "not fetched: HTTP status" << *tolerated;
                        result.runs.clear();
                        result.skippedStatus = tolerated;
                        break;
                    }
                    earlier = result.runs.size();
                }
                rows[index] = result.runs.size();
                results.push_back(std::move(result));
                ++finished;
                report();
            }
        });
    }
    co_await group.wait();
    co_return results;
}

QCoro::Task<> ActionsStore::sync(QString org, qint64 days, NameSet excludedRepos, bool force, CancellationToken token)
{
    const async::Guard guard = this->guard();
    // A large history's file takes longer than a frame to decode: read on a worker, and the sync
    // goes on from what it held, so nothing kept is written over.
    auto reading = read(org);
    co_await std::move(reading);
    if (!guard)
        co_return;
    auto readying = auth().readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(readying);
    if (!api || !guard || isSyncing(org))
        co_return;

    const QDateTime now = this->now();
    const QDateTime since = IsoCalendar::shared().weekStartDaysBefore(2 * days, now).toUTC();
    ActionsHistory history;
    history.orgLogin = org;
    if (const ActionsHistory *held = this->history(org))
        history = *held;
    const bool covered = std::all_of(history.repositories.cbegin(), history.repositories.cend(),
                                     [&](const ActionsRepository &repository) { return repository.coveredFrom <= since; });
    const bool fresh = history.syncedAt.secsTo(now) < freshSeconds && !history.repositories.isEmpty();
    if (!force && covered && fresh)
        co_return;
    const bool budgetLow = AuthStore::isBudgetLow(auth().restRateLimit(), now) || AuthStore::isBudgetLow(auth().rateLimit(), now);
    if (!force && budgetLow && holds(org))
        co_return;

    setSyncing(org, true);
    const std::shared_ptr<SyncRun> run = activity().begin(SyncRun::Kind::Actions, org);
    run->addStep(reposStep, QStringLiteral("Repositories"));
    run->addStep(runsStep, QStringLiteral("Workflow runs"),
                 QStringLiteral("Created since ") + dates::abbreviatedDate(since.toTimeZone(IsoCalendar::shared().zone).date())
                     + QStringLiteral(", the window and the one before"));
    const OwnerKind owner = ownerKind(org);
    // The work ends with its asker or with the store, whichever goes first.
    const CancellationToken work = lifetime().child();
    const CancellationRegistration following = token.onCancel([work] { work.cancel(); });

    std::exception_ptr failure;
    QStringList skipped;
    try {
        auto listing = run->performStep(
            reposStep, work,
            [&](SyncContext::Step step) {
                return actionsrequests::fetchRepositories(*api, org, owner, since.addSecs(-5184000), {work, step});
            },
            [](const QList<ActionsRepository> &repositories) { return std::optional<qint64>(repositories.size()); });
        QList<ActionsRepository> listed = co_await std::move(listing);
        if (!guard) {
            // Gone, signed out or cleared while listing: nothing more is asked or written.
            run->finish();
            if (guard.ownerAlive())
                setSyncing(org, false);
            co_return;
        }
        // Worked out on a worker over a copy that shares the runs: finding the runs not finished yet
        // reads every run held, longer than a frame on a large organisation.
        QFuture<std::vector<PlanEntry>> planning
            = QtConcurrent::run([history, listed = std::move(listed), excludedRepos, since, now] {
                  std::vector<PlanEntry> entries;
                  const QHash<QString, QDateTime> oldestUnfinished = oldestUnfinishedRuns(history);
                  for (const ActionsRepository &repository : listed)
                      if (!excludedRepos.contains(repository.name))
                          entries.push_back({repository, fetchWindows(history, repository.name, since, now, &oldestUnfinished)});
                  return entries;
              });
        std::vector<PlanEntry> plan = co_await std::move(planning);
        if (!guard) {
            run->finish();
            if (guard.ownerAlive())
                setSyncing(org, false);
            co_return;
        }

        auto fetching = run->performStep(
            runsStep, work,
            [&](SyncContext::Step) { return fetchPlan(*api, plan, work, run, runsStep); },
            [](const std::vector<RepoResult> &all) {
                qint64 count = 0;
                for (const RepoResult &result : all)
                    count += result.runs.size();
                return std::optional<qint64>(count);
            });
        std::vector<RepoResult> results = co_await std::move(fetching);
        if (!guard) {
            // Cleared while it ran (a sign-out): nothing of it is kept.
            run->finish();
            if (guard.ownerAlive())
                setSyncing(org, false);
            co_return;
        }
        // Whether the pages have anything new to show: a run new or different, one pruned, a
        // repository listed or covered otherwise. A Refresh fetches the last day again, and on a
        // quiet organisation only the sync times move; the pages are not told then (every one
        // following the history would work out its figures again on this thread).
        // The merge and the prune run on a worker over copies that share the runs; the window goes
        // on meanwhile.
        struct Merged
        {
            ActionsHistory history;
            bool changed = true;
            QStringList skipped;
        };
        std::optional<ActionsHistory> before;
        if (const ActionsHistory *held = this->history(org))
            before = *held;
        QFuture<Merged> merging = QtConcurrent::run([history = std::move(history), before = std::move(before),
                                                     results = std::move(results), since, now]() mutable {
            Merged out;
            out.changed = !before;
            qsizetype added = 0;
            for (RepoResult &result : results) {
                if (result.skippedStatus) {
                    // Its old coverage stays, so its gap is asked for again next time. One never
                    // fetched is held as listed and uncovered, so the pages can say it is missing.
                    out.skipped.append(result.repo.name + QStringLiteral(" (HTTP ")
                                       + QString::number(*result.skippedStatus) + u')');
                    if (!history.repositories.contains(result.repo.name)) {
                        ActionsRepository uncovered = result.repo;
                        uncovered.coveredFrom = actionsdates::distantFuture();
                        history.repositories.insert(uncovered.name, std::move(uncovered));
                    }
                    continue;
                }
                for (WorkflowRun &fetchedRun : result.runs) {
                    const auto heldRun = history.runs.constFind(fetchedRun.id);
                    if (heldRun == history.runs.cend())
                        ++added;
                    if (!out.changed && (heldRun == history.runs.cend() || !(*heldRun == fetchedRun)))
                        out.changed = true;
                    history.runs.insert(fetchedRun.id, std::move(fetchedRun));
                }
                ActionsRepository record = result.repo;
                record.coveredFrom = std::min(since, record.coveredFrom);
                record.syncedAt = now;
                history.repositories.insert(record.name, std::move(record));
            }
            const qsizetype beforePrune = history.runs.size();
            prune(history, now);
            history.syncedAt = now;
            if (!out.changed)
                out.changed = history.runs.size() != beforePrune || history.runs.size() != before->runs.size() + added
                              || !sameRepositoriesButTimes(before->repositories, history.repositories);
            out.history = std::move(history);
            return out;
        });
        Merged merged = co_await std::move(merging);
        if (!guard) {
            // Cleared while it merged (a sign-out): nothing of it is kept.
            run->finish();
            if (guard.ownerAlive())
                setSyncing(org, false);
            co_return;
        }
        history = std::move(merged.history);
        const bool changed = merged.changed;
        skipped.append(merged.skipped);
        // Jobs fetched while the sync ran went into the held history, not into this copy.
        if (const ActionsHistory *held = this->history(org)) {
            for (auto it = held->jobs.cbegin(); it != held->jobs.cend(); ++it) {
                if (!history.runs.contains(it.key()))
                    continue;
                history.jobs.insert(it.key(), it.value());
                if (held->jobsAttempt.contains(it.key()))
                    history.jobsAttempt.insert(it.key(), held->jobsAttempt.value(it.key()));
                else
                    history.jobsAttempt.remove(it.key());
            }
        }
        // A repository that did not answer is a fetch that failed, not a cache that could not be
        // written: the rest of the sync is kept all the same.
        if (!skipped.isEmpty())
            run->updateStep(runsStep, [message = QStringLiteral("Not fetched: ") + skipped.join(QStringLiteral(", ")),
                                       at = QDateTime::currentDateTimeUtc()](SyncStep &step) {
                step.state = SyncStep::State::failed(message);
                step.finishedAt = at;
            });
        auto keeping = keepSynced(org, std::move(history), run, changed ? Told::yes : Told::no);
        co_await std::move(keeping);
    } catch (...) {
        failure = std::current_exception();
    }
    auto failing = endFailed(*this, failure, org, QStringLiteral("The Actions sync of ") + org, run, guard);
    co_await std::move(failing);
    if (guard.ownerAlive())
        setSyncing(org, false);
}

void ActionsStore::clearCache()
{
    const auto forgotten = forget();
    QDir(folder()).removeRecursively();
    for (const QString &org : forgotten.histories)
        Q_EMIT historyChanged(org);
    for (const QString &org : forgotten.errors)
        Q_EMIT errorChanged(org);
}

QCoro::Task<> ActionsStore::loadJobs(QString org, QString workflowKey, QDateTime since, CancellationToken token)
{
    const ActionsHistory *held = history(org);
    if (!held)
        co_return;
    static const QSet<QString> finished{QStringLiteral("success"), QStringLiteral("failure"), QStringLiteral("timed_out"),
                                        QStringLiteral("startup_failure"), QStringLiteral("cancelled")};
    QList<WorkflowRun> runs;
    for (const WorkflowRun &run : held->runs)
        if (run.isCompleted() && run.conclusion && finished.contains(*run.conclusion) && run.createdAt >= since
            && run.workflowKey() == workflowKey)
            runs.append(run);
    std::stable_sort(runs.begin(), runs.end(),
                     [](const WorkflowRun &a, const WorkflowRun &b) { return a.createdAt > b.createdAt || (a.createdAt == b.createdAt && a.id > b.id); });
    const qint64 limit = actionsJobRunLimit.get(m_preferences);
    if (limit > 0 && runs.size() > limit)
        runs.resize(limit);
    auto fetching = fetchJobs(std::move(org), std::move(runs), std::move(workflowKey), std::move(token));
    co_await std::move(fetching);
}

QCoro::Task<> ActionsStore::loadRunJobs(QString org, WorkflowRun run, CancellationToken token)
{
    const QString key = runJobsKey(run.id);
    auto fetching = fetchJobs(std::move(org), {std::move(run)}, key, std::move(token));
    co_await std::move(fetching);
}

QCoro::Task<> ActionsStore::fetchJobs(QString org, QList<WorkflowRun> runs, QString key, CancellationToken token)
{
    // A page made again while its fetch runs (new titles remake it) cancels that fetch and asks
    // at once with the same key: the new ask waits for the old one to end and then fetches what
    // is still pending, instead of leaving the runs after the first batch for another opening.
    const async::Guard alive(this);
    while (alive && m_loadingJobs.contains(key) && !token.isCancelled()) {
        async::Emission ended(this, &ActionsStore::jobsStateChanged, token);
        co_await ended;
    }
    if (!alive || token.isCancelled())
        co_return;
    const std::optional<GitHubAPI> api = auth().api();
    const ActionsHistory *held = history(org);
    if (!api || !held)
        co_return;
    QList<WorkflowRun> pending;
    for (WorkflowRun &run : runs)
        if (!held->hasFinalJobs(run))
            pending.append(std::move(run));
    const qint64 total = pending.size();
    if (total == 0)
        co_return;

    const async::Guard guard = this->guard();
    m_loadingJobs.insert(key);
    m_jobNotices.remove(key);
    m_jobProgress.insert(key, {0, total});
    Q_EMIT jobsStateChanged(key);

    qint64 done = 0;
    qint64 unsaved = 0;
    qint64 next = 0;
    std::exception_ptr failure;
    try {
        while (next < total) {
            const std::optional<RateLimit> &budget = auth().restRateLimit();
            if (budget && budget->remaining <= budgetFloor && budget->resetAt > now()) {
                m_jobNotices.insert(key, budgetNotice(done, total, budget->resetAt));
                break;
            }
            const QList<WorkflowRun> batch = pending.mid(next, jobBatch);
            next += jobBatch;

            // The runs' jobs in the order the requests end; a run GitHub no longer has is skipped.
            std::vector<std::pair<WorkflowRun, QList<WorkflowJob>>> pairs;
            qsizetype nextRun = 0;
            {
                TaskGroup group(token);
                const qsizetype workers = std::min<qsizetype>(inFlight, batch.size());
                for (qsizetype w = 0; w < workers; ++w) {
                    group.spawn([&](CancellationToken childToken) -> QCoro::Task<> {
                        while (nextRun < batch.size()) {
                            const WorkflowRun &run = batch[nextRun++];
                            bool gone = false;
                            try {
                                auto fetching = actionsrequests::fetchRunJobs(*api, run.repo, run.id, {childToken});
                                QList<WorkflowJob> jobs = co_await std::move(fetching);
                                pairs.emplace_back(run, std::move(jobs));
                            } catch (const APIError &error) {
                                if (error.kind() != APIError::Kind::Http || error.status() != 404)
                                    throw;
                                gone = true;
                            }
                            if (gone)
                                qCInfo(lcActions) << "Run" << run.id << "of" << run.repo << "is gone; its jobs are skipped";
                        }
                    });
                }
                co_await group.wait();
            }
            if (!guard)
                break;
            ActionsHistory *it = historyToChange(org);
            if (!it)
                break;
            for (auto &[run, jobs] : pairs) {
                it->jobs.insert(run.id, std::move(jobs));
                if (run.isCompleted())
                    it->jobsAttempt.insert(run.id, run.attempt);
            }
            done += batch.size();
            unsaved += qint64(pairs.size());
            m_jobProgress.insert(key, {done, total});
            changed(org);
            Q_EMIT jobsStateChanged(key);
            if (unsaved >= unsavedRunsBeforeSave) {
                save(*it);
                unsaved = 0;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && guard) {
        auto keeping = keepFailure(failure, org, QStringLiteral("Fetching the jobs of ") + key, guard);
        co_await std::move(keeping);
    }
    if (!guard.ownerAlive())
        co_return;
    m_loadingJobs.remove(key);
    m_jobProgress.remove(key);
    Q_EMIT jobsStateChanged(key);
    if (guard && unsaved > 0)
        if (const ActionsHistory *current = history(org))
            save(*current);
}
