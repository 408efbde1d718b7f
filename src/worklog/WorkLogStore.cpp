#include "worklog/WorkLogStore.h"

#include "foundation/Files.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "github/GitHubAPI.h"
#include "issues/IssueSync.h"
#include "org/OrgListQuery.h"
#include "storage/CacheStep.h"
#include "storage/CacheWriteQueue.h"
#include "storage/SyncActivity.h"
#include "sync/SyncRun.h"
#include "worklog/WorkLogLogging.h"
#include "worklog/WorkLogQueries.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString prsStep = QStringLiteral("prs");

QString searchesText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 search") : QString::number(count) + QStringLiteral(" searches");
}

QDateTime wholeSeconds(const QDateTime &at)
{
    return QDateTime::fromSecsSinceEpoch(at.toSecsSinceEpoch(), Qt::UTC);
}

//! The closed search of a week: `updated:` takes both ends of a range whole and a week's end is
//! the next one's start, so it stops one second before, and a pull request changed on the
//! boundary second is counted in one week only.
worklogsync::Search weekSearch(const issuesync::Window &window)
{
    return {window.start, wholeSeconds(window.end).addSecs(-1)};
}

} // namespace

namespace worklogsync {

bool Plan::reachesPresent() const
{
    return std::any_of(searches.cbegin(), searches.cend(), [](const Search &search) { return !search.to; });
}

Plan plan(const WorkLogHistory *history, const PlanInput &input)
{
    Plan result;
    const QDateTime local = input.now.toTimeZone(input.zone);
    QDateTime defaultStart = QDateTime(local.date().addDays(-defaultDays), QTime(0, 0), input.zone);
    if (!defaultStart.isValid())
        defaultStart = input.now;
    defaultStart = defaultStart.toUTC();
    const QDateTime wanted = input.since ? input.since->toUTC() : defaultStart;
    result.from = std::min(defaultStart, wanted);

    if (!history) {
        const QList<issuesync::Window> windows = issuesync::sevenDayWindows(result.from, input.now, input.zone);
        for (qsizetype i = 0; i < windows.size(); ++i)
            result.searches.append(i + 1 < windows.size() ? weekSearch(windows[i]) : Search{windows[i].start, std::nullopt});
        const QDateTime fromLocal = result.from.toTimeZone(input.zone);
        qint64 days = fromLocal.date().daysTo(local.date());
        if (local.time() < fromLocal.time())
            --days;
        result.detail = QStringLiteral("Last ") + QString::number(days) + QStringLiteral(" days, ")
                      + QString::number(result.searches.size()) + QStringLiteral(" searches");
        return result;
    }
    if (result.from < history->coveredFrom)
        for (const issuesync::Window &window : issuesync::sevenDayWindows(result.from, history->coveredFrom, input.zone))
            result.searches.append(weekSearch(window));
    if (input.force || (history->fetchedAt.secsTo(input.now) >= refreshSeconds && !input.budgetLow))
        result.searches.append({history->fetchedAt.addSecs(-refreshOverlapSeconds), std::nullopt});
    result.detail = searchesText(result.searches.size());
    return result;
}

std::optional<QList<Search>> split(const Search &search, qint64 count, const QDateTime &now)
{
    if (count <= worklogqueries::searchLimit)
        return std::nullopt;
    const QDateTime from = wholeSeconds(search.from);
    const QDateTime to = wholeSeconds(search.to.value_or(now));
    const qint64 span = from.secsTo(to);
    const qint64 parts = std::min(std::max<qint64>(2, (count + splitTarget - 1) / splitTarget), span / 60);
    if (parts < 2)
        return std::nullopt;
    QList<Search> result;
    for (qint64 part = 0; part < parts; ++part) {
        // As with the weeks, each part but the last ends one second before the next begins.
        const bool last = part + 1 == parts;
        const QDateTime end = last ? to : from.addSecs(span * (part + 1) / parts - 1);
        // An open search's last part stays open, so what changes meanwhile is still found.
        result.append({from.addSecs(span * part / parts), last && !search.to ? std::nullopt : std::optional(end)});
    }
    return result;
}

WorkLogHistory merge(std::optional<WorkLogHistory> existing, const QString &org, const Plan &plan,
                     const QList<WorkLogPullRequest> &fetched, const QDateTime &now)
{
    WorkLogHistory history = existing ? std::move(*existing)
                                      : WorkLogHistory{WorkLogHistory::currentVersion, org, plan.from, now, {}};
    for (const WorkLogPullRequest &pull : fetched)
        history.pullRequests.insert(pull.id, pull);
    history.version = WorkLogHistory::currentVersion;
    history.coveredFrom = std::min(history.coveredFrom, plan.from);
    // A back-fill alone says nothing of what changed since the last refresh: only a search that
    // reached the present makes the history fresh.
    if (plan.reachesPresent())
        history.fetchedAt = now;
    return history;
}

} // namespace worklogsync

WorkLogStore::WorkLogStore(AuthStore &auth, SyncActivity &activity, QString folder,
                           std::function<OwnerKind(const QString &)> ownerKind, QObject *parent)
    : QObject(parent)
    , OrgHistoryStore({.owner = this, .auth = auth, .activity = activity, .category = lcWorkLog,
                       .folder = fixedFolder(std::move(folder), defaultFolder()), .ownerKind = std::move(ownerKind)})
{
    tellThrough(this, &WorkLogStore::historyChanged, &WorkLogStore::errorChanged, &WorkLogStore::syncingChanged);
}

void WorkLogStore::load(const QString &org)
{
    readCacheNow(org, worklogcache::decode, u"work-log");
}

QCoro::Task<QList<worklogsync::Search>> WorkLogStore::countAndSplit(GitHubAPI api, QString org,
                                                                   QList<worklogsync::Search> searches, QDateTime now,
                                                                   CancellationToken token, std::shared_ptr<SyncRun> run)
{
    const OwnerKind owner = ownerKind(org);
    QList<std::optional<qint64>> counts(searches.size());
    QList<bool> asked(searches.size(), false);
    // The counts are the run's overhead, not the step's.
    const RequestContext ctx{std::move(token), SyncContext::Step{run.get(), QString()}};
    for (int round = 0; round <= worklogsync::maxSplitRounds; ++round) {
        QMap<QString, QString> texts;
        for (qsizetype i = 0; i < searches.size(); ++i)
            if (!asked[i])
                texts.insert(QStringLiteral("w") + QString::number(i),
                             worklogqueries::searchQuery(org, owner, searches[i].from, searches[i].to));
        if (texts.isEmpty())
            break;
        auto request = fetchCounts(api, texts, std::nullopt, owner, ctx);
        const QMap<QString, qint64> answer = co_await std::move(request);
        QList<worklogsync::Search> nextSearches;
        QList<std::optional<qint64>> nextCounts;
        QList<bool> nextAsked;
        for (qsizetype i = 0; i < searches.size(); ++i) {
            if (!asked[i]) {
                const auto it = answer.constFind(QStringLiteral("w") + QString::number(i));
                counts[i] = it == answer.cend() ? std::nullopt : std::optional<qint64>(*it);
                if (counts[i] && round < worklogsync::maxSplitRounds) {
                    if (const auto parts = worklogsync::split(searches[i], *counts[i], now)) {
                        for (const worklogsync::Search &part : *parts) {
                            nextSearches.append(part);
                            nextCounts.append(std::nullopt);
                            nextAsked.append(false);
                        }
                        continue;
                    }
                }
            }
            nextSearches.append(searches[i]);
            nextCounts.append(counts[i]);
            nextAsked.append(true);
        }
        searches = std::move(nextSearches);
        counts = std::move(nextCounts);
        asked = std::move(nextAsked);
    }
    qint64 total = 0;
    for (const std::optional<qint64> &count : std::as_const(counts))
        total += std::min(count.value_or(0), worklogqueries::searchLimit);
    if (run)
        run->setStepTotal(prsStep, total);
    co_return searches;
}

QCoro::Task<QList<WorkLogPullRequest>> WorkLogStore::runSearches(GitHubAPI api, QStringList texts, CancellationToken token,
                                                                 std::shared_ptr<SyncRun> run)
{
    // The pull requests in the order the searches finished; the tally sums each search's count.
    QList<WorkLogPullRequest> result;
    QMap<qsizetype, qint64> tally;
    qsizetype next = 0;
    const SyncContext::Step step{run.get(), prsStep};
    const auto report = [&] {
        qint64 sum = 0;
        for (qint64 count : std::as_const(tally))
            sum += count;
        if (run)
            run->setStepCount(prsStep, sum);
    };
    TaskGroup group(token);
    const qsizetype workers = std::min<qsizetype>(inFlight, texts.size());
    for (qsizetype w = 0; w < workers; ++w) {
        group.spawn([&](CancellationToken childToken) -> QCoro::Task<> {
            while (next < texts.size()) {
                const qsizetype index = next++;
                auto searching = worklogqueries::searchPullRequests(
                    api, texts[index],
                    [&, index](qint64 gathered) {
                        tally[index] = gathered;
                        report();
                    },
                    RequestContext{childToken, step});
                QList<WorkLogPullRequest> found = co_await std::move(searching);
                result.append(std::move(found));
            }
        });
    }
    co_await group.wait();
    co_return result;
}

QCoro::Task<> WorkLogStore::sync(QString org, std::optional<QDateTime> since, bool force, CancellationToken token)
{
    m_askedFor.insert(org);
    load(org);
    const async::Guard guard = this->guard();
    // A page may ask before the token has been read from the keychain at start-up.
    auto readying = auth().readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(readying);
    if (!api || !guard || isSyncing(org))
        co_return;

    const QDateTime now = wholeSeconds(this->now());
    const WorkLogHistory *existing = history(org);
    const worklogsync::Plan plan = worklogsync::plan(
        existing, {now, since, force, AuthStore::isBudgetLow(auth().rateLimit(), now), m_zone});
    if (plan.isEmpty())
        co_return;

    setSyncing(org, true);
    const std::shared_ptr<SyncRun> run = activity().begin(SyncRun::Kind::WorkLog, org);
    run->addStep(prsStep, QStringLiteral("PR activity"), plan.detail);
    const OwnerKind owner = ownerKind(org);
    // The work ends with its asker, a clear or the store, whichever comes first.
    const CancellationToken work = m_untilCleared.child();
    const CancellationRegistration following = token.onCancel([work] { work.cancel(); });

    std::exception_ptr failure;
    try {
        QList<worklogsync::Search> searches = plan.searches;
        std::exception_ptr countFailure;
        try {
            auto counting = countAndSplit(*api, org, searches, now, work, run);
            searches = co_await std::move(counting);
        } catch (const CancelledError &) {
            throw;
        } catch (...) {
            // Counting only sets the total and splits what is too large: the sync goes on.
            countFailure = std::current_exception();
        }
        if (countFailure)
            qCInfo(lcWorkLog) << "The work-log searches could not be counted:"
                              << SyncStep::failureText(countFailure).value_or(QString());
        if (!guard) {
            // Gone, signed out or cleared while counting: nothing more is asked or written (the
            // clear has dropped its mark already).
            run->finish();
            co_return;
        }
        QStringList texts;
        for (const worklogsync::Search &search : std::as_const(searches))
            texts.append(worklogqueries::searchQuery(org, owner, search.from, search.to));

        auto searching = run->performStep(
            prsStep, work, [&](SyncContext::Step) { return runSearches(*api, texts, work, run); },
            [](const QList<WorkLogPullRequest> &all) { return std::optional<qint64>(all.size()); });
        QList<WorkLogPullRequest> fetched = co_await std::move(searching);
        if (!guard) {
            // Cleared while it ran (a sign-out or the storage pane): nothing of it is kept.
            run->finish();
            co_return;
        }
        const WorkLogHistory *held = history(org);
        // The run ends once the history is on disk, with the write's failure as its warning.
        auto keeping = keepSynced(
            org, worklogsync::merge(held ? std::optional(*held) : std::nullopt, org, plan, fetched, now), run);
        co_await std::move(keeping);
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused token is asked about again before the session ends; a confirmed refusal keeps no
    // sentence, as the sign-in screen says it.
    auto failing = endFailed(*this, failure, org, QStringLiteral("The work-log sync of ") + org, run, guard);
    co_await std::move(failing);
    // A clear has dropped the mark of a sync it cancelled; a sync started after it has its own.
    if (guard)
        setSyncing(org, false);
}

std::optional<WorkLogPullRequest> WorkLogStore::cachedPullRequest(const QUrl &url, const QString &org) const
{
    if (const WorkLogHistory *held = history(org))
        for (const WorkLogPullRequest &pull : held->pullRequests)
            if (pull.url == url)
                return pull;
    const auto it = m_linked.constFind(url);
    return it == m_linked.cend() ? std::nullopt : std::optional(*it);
}

QCoro::Task<> WorkLogStore::loadPullRequests(QList<QUrl> urls, QString org)
{
    QList<QUrl> kept;
    for (const QUrl &url : std::as_const(urls))
        if (!cachedPullRequest(url, org) && !m_fetchingLinked.contains(url) && !kept.contains(url))
            kept.append(url);
    const std::optional<GitHubAPI> api = auth().api();
    if (!api || kept.isEmpty())
        co_return;
    const async::Guard guard = this->guard();
    for (const QUrl &url : std::as_const(kept))
        m_fetchingLinked.insert(url);
    QList<WorkLogPullRequest> fetched;
    try {
        auto fetching = worklogqueries::fetchPullRequests(*api, kept);
        fetched = co_await std::move(fetching);
    } catch (const std::exception &error) {
        // A later call asks again.
        qCInfo(lcWorkLog) << "Pull requests by address not fetched:" << error.what();
    } catch (...) {
        qCInfo(lcWorkLog) << "Pull requests by address not fetched";
    }
    if (!guard.ownerAlive())
        co_return;
    for (const QUrl &url : std::as_const(kept))
        m_fetchingLinked.remove(url);
    if (!guard || fetched.isEmpty())
        co_return;
    for (WorkLogPullRequest &pull : fetched)
        m_linked.insert(pull.url, std::move(pull));
    Q_EMIT linkedChanged();
}

void WorkLogStore::clearCache()
{
    ++m_clearCount;
    const auto forgotten = forget();
    // The syncs under way stop now rather than after their searches, so that a page can ask
    // again at once.
    m_untilCleared.cancel();
    m_untilCleared = lifetime().child();
    const QSet<QString> syncing = dropSyncing();
    m_linked.clear();
    m_fetchingLinked.clear();
    QDir(folder()).removeRecursively();
    for (const QString &org : forgotten.histories)
        Q_EMIT historyChanged(org);
    for (const QString &org : forgotten.errors)
        Q_EMIT errorChanged(org);
    for (const QString &org : syncing)
        Q_EMIT syncingChanged(org);
    Q_EMIT linkedChanged();
}
