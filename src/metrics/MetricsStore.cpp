#include "metrics/MetricsStore.h"

#include "foundation/AsyncWork.h"
#include "foundation/Files.h"
#include "foundation/KeyedValues.h"
#include "github/AuthStore.h"
#include "github/KeptSentences.h"
#include "metrics/MetricsLogging.h"
#include "org/OrgListQuery.h"
#include "storage/StorageSettings.h"
#include "storage/CacheStep.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>


#include <algorithm>

namespace {

const QString mergedStep = QStringLiteral("merged");
const QString openedStep = QStringLiteral("opened");

CacheEntry metricsCache()
{
    return CacheEntry{
        .id = QStringLiteral("Metrics"),
        .title = QStringLiteral("Merged PR history"),
        .detail = QStringLiteral("Merged PRs with their review timings, behind the delivery and people stats"),
        .location = QStringLiteral("Metrics"),
    };
}

// Runs on a worker: reads and decodes one cache file. A file of another format is no history; the
// next sync writes over it.
std::optional<MetricsHistory> readCacheFile(const QString &path)
{
    std::optional<MetricsHistory> history = decodeCacheFile<MetricsHistory>(path, lcMetrics());
    if (history && !history->hasCurrentFormat())
        return std::nullopt;
    return history;
}

QString weeksText(qint64 weeks)
{
    return weeks == 1 ? QStringLiteral("1 week") : QStringLiteral("%1 weeks").arg(weeks);
}

// What a window that could not be read whole adds to the step's detail.
QString uncoveredNote(const QList<QDate> &days)
{
    const QString which = days.size() == 1 ? QStringLiteral("1 day (%1)").arg(days.first().toString(Qt::ISODate))
                                           : QStringLiteral("%1 days").arg(days.size());
    return QStringLiteral("Incomplete: %1 had more merged pull requests in one repository than GitHub's search returns")
        .arg(which);
}

} // namespace

//! What one sync fetches, decided before its run opens.
struct MetricsStore::SyncPlan
{
    QList<metricqueries::SearchWindow> backfill;
    QList<metricqueries::SearchWindow> topUp;
    QList<QDateTime> weeks;
};

MetricsStore::Dependencies MetricsStore::defaultDependencies()
{
    return Dependencies{
        [](GitHubAPI api, QString query, RequestContext ctx, GitHubAPI::ProgressCallback progress, bool stop) {
            return searchMergedPullRequests(std::move(api), std::move(query), std::move(ctx), std::move(progress), stop);
        },
        [](GitHubAPI api, QMap<QString, QString> searches, OwnerKind owner, RequestContext ctx) {
            return fetchCounts(std::move(api), std::move(searches), std::nullopt, owner, std::move(ctx));
        },
        [](GitHubAPI api, QString login, OwnerKind owner, QList<QDateTime> weeks, IsoCalendar calendar,
           RequestContext ctx, std::function<void(qint64, qint64)> progress) {
            return fetchOpenedPerWeek(std::move(api), std::move(login), owner, std::move(weeks), std::move(calendar),
                                      std::move(ctx), std::move(progress));
        },
        [](const QString &path, const QByteArray &bytes) { files::writeAtomically(path, bytes); },
    };
}

MetricsStore::MetricsStore(AuthStore &auth, SyncActivity &activity, const PersonalAccounts &accounts, QObject *parent)
    : MetricsStore(auth, activity, accounts, defaultDependencies(), parent)
{
}

MetricsStore::MetricsStore(AuthStore &auth, SyncActivity &activity, const PersonalAccounts &accounts,
                           Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , OrgHistoryStore({.owner = this, .auth = auth, .activity = activity, .category = lcMetrics,
                       .folder = &MetricsStore::cacheFolder, .writer = dependencies.writeCache,
                       .ownerKind = [&accounts](const QString &login) { return accounts.ownerKind(login); }})
    , m_dependencies(std::move(dependencies))
{
    tellThrough(this, &MetricsStore::historyChanged, &MetricsStore::errorsChanged, &MetricsStore::syncingChanged,
                &MetricsStore::cacheWriteEnded, &MetricsStore::cacheErrorChanged);
}

// --- State ---------------------------------------------------------------------------------------

std::optional<QDateTime> MetricsStore::coverageShortfall(const QString &login, const QDateTime &neededFrom) const
{
    const MetricsHistory *held = history(login);
    if (!held || held->coveredFrom <= neededFrom)
        return std::nullopt;
    return held->coveredFrom;
}

QString coverageShortfallText(const QDateTime &coveredFrom, const IsoCalendar &calendar)
{
    const QDate day = coveredFrom.toTimeZone(calendar.zone).date();
    return QStringLiteral("History covers only %1 on").arg(QLocale().toString(day, QStringLiteral("d MMMM yyyy")));
}

QString MetricsStore::statusText(qint64 backfillWindows, qint64 topUpWindows)
{
    QStringList parts;
    if (backfillWindows > 0)
        parts.append(weeksText(backfillWindows) + QStringLiteral(" of history"));
    if (topUpWindows > 0)
        parts.append(weeksText(topUpWindows) + QStringLiteral(" since the last sync"));
    return parts.join(QStringLiteral(", "));
}

void MetricsStore::putHistory(MetricsHistory history)
{
    const QString login = history.orgLogin;
    put(login, std::move(history));
    queueWrite(login);
}

// --- Syncing -------------------------------------------------------------------------------------

QCoro::Task<> MetricsStore::refresh(QString org, MetricsWindow window, CancellationToken token)
{
    const async::Guard alive(this);
    auto loading = load(org);
    co_await std::move(loading);
    // The refresh is of the organisation the window shows: one without a history yet gets its
    // first one here, rather than waiting for a page to ask.
    if (!alive)
        co_return;
    auto syncing = sync(org, window.fetchDays(now(), m_calendar), true, std::move(token));
    co_await std::move(syncing);
}

QCoro::Task<> MetricsStore::sync(QString org, qint64 windowDays, bool force, CancellationToken token)
{
    auto readying = readyApi(load(org));
    const std::optional<GitHubAPI> api = co_await std::move(readying);
    if (!api || isSyncing(org))
        co_return;
    // Cancelled while the cache was read: the sync that replaces this one takes the organisation.
    token.throwIfCancelled();

    const QDateTime started = now();
    const QDateTime wantedStart = m_calendar.weekStartDaysBefore(windowDays, started);
    const MetricsHistory *held = history(org);
    MetricsHistory work = held ? *held : MetricsHistory::empty(org, started);
    if (!force) {
        const qint64 age = work.syncedAt.secsTo(started);
        if (age < freshSeconds && work.coveredFrom <= wantedStart)
            co_return;
        // Waiting costs nothing while there is a history to show meanwhile.
        if (held && auth().isRateLimitLow())
            co_return;
    }

    SyncPlan plan;
    if (work.coveredFrom > wantedStart) {
        // A history that begins at a midnight holds that whole day already: the back-fill ends the
        // moment before, or it would ask for that day again in a window of its own.
        const QDateTime backfillTo = work.coveredFrom == m_calendar.startOfDay(work.coveredFrom)
            ? work.coveredFrom.addSecs(-1)
            : work.coveredFrom;
        plan.backfill = metricqueries::mergedSearchWindows(m_calendar, wantedStart, backfillTo);
    }
    if (work.syncedAt != MetricsHistory::neverSynced())
        plan.topUp = metricqueries::mergedSearchWindows(m_calendar, work.syncedAt.addSecs(-topUpOverlapSeconds), started);
    // The current and the previous week are counted again by every sync: they may still grow.
    const QDateTime recount = m_calendar.addDays(m_calendar.weekStart(started), -7);
    for (const QDateTime &week : m_calendar.weekStarts(wantedStart, started)) {
        if (!work.openedPerWeek.contains(week) || week >= recount)
            plan.weeks.append(week);
    }

    const std::shared_ptr<SyncRun> run = activity().begin(SyncRun::Kind::Metrics, org);
    const qint64 windowCount = plan.backfill.size() + plan.topUp.size();
    if (windowCount > 0)
        run->addStep(mergedStep, QStringLiteral("Merged PRs"), statusText(plan.backfill.size(), plan.topUp.size()));
    if (!plan.weeks.isEmpty()) {
        run->addStep(openedStep, QStringLiteral("Opened per week"), weeksText(plan.weeks.size()));
        run->setStepTotal(openedStep, plan.weeks.size());
    }
    const quint64 claimed = claim(org);
    const async::Guard guard = this->guard();
    // A cancelled sync stops claiming the organisation there and then, not once its request has
    // wound down: the sync that replaces it would otherwise find it still syncing and give up.
    // What it back-filled whole stays, as at a checkpoint, so that the sync replacing it (a wider
    // window picked while a narrower one still fills) does not ask for those weeks again.
    // The news goes out from the event loop, though: a cancel often comes from a page or window
    // being destroyed, which must not hear of it while it is taken apart.
    const CancellationRegistration releasing
        = token.onCancel([self = QPointer<MetricsStore>(this), org, claimed, guard, &work, started] {
              if (!self)
                  return;
              if (guard)
                  self->keepBackfilled(org, work, started);
              self->release(org, claimed, Announce::later);
          });

    const OwnerKind owner = ownerKind(org);
    std::exception_ptr failure;
    try {
        QMap<QString, QString> totals;
        if (!plan.backfill.isEmpty())
            totals.insert(QStringLiteral("backfill"), metricqueries::mergedSearch(org, owner, plan.backfill.first().start,
                                                                                  plan.backfill.last().end));
        if (!plan.topUp.isEmpty())
            totals.insert(QStringLiteral("topUp"),
                          metricqueries::mergedSearch(org, owner, plan.topUp.first().start, plan.topUp.last().end));
        if (!totals.isEmpty()) {
            try {
                auto counting = run->perform([&](SyncContext::Step handle) {
                    return m_dependencies.countSearches(*api, totals, owner, RequestContext{token, std::move(handle)});
                });
                const QMap<QString, qint64> counts = co_await std::move(counting);
                qint64 sum = 0;
                for (const qint64 count : counts)
                    sum += count;
                run->setStepTotal(mergedStep, sum);
            } catch (const AppError &error) {
                // The step only lacks its total.
                qCInfo(lcMetrics) << "The totals of the merged pull requests could not be read:" << error.message();
            }
        }

        // Cleared, gone or cancelled while the totals were asked for: nothing of this sync comes back.
        if (!guard)
            throw CancelledError();
        token.throwIfCancelled();
        if (windowCount > 0) {
            auto merging = run->performStep(
                mergedStep, token,
                [&](SyncContext::Step step, SyncRun::Reporter report) {
                    return fetchMergedWindows(*api, org, owner, plan, work, *run, std::move(step), std::move(report),
                                              token, guard);
                },
                [](const qint64 &fetched) { return std::optional<qint64>(fetched); });
            co_await std::move(merging);
        }
        if (!plan.backfill.isEmpty())
            work.coveredFrom = std::min(wantedStart, work.coveredFrom);

        if (!plan.weeks.isEmpty()) {
            if (!guard)
                throw CancelledError();
            token.throwIfCancelled();
            auto counting = run->performStep(
                openedStep, token,
                [&](SyncContext::Step step, SyncRun::Reporter report) {
                    return m_dependencies.countOpened(*api, org, owner, plan.weeks, m_calendar,
                                                      RequestContext{token, std::move(step)},
                                                      [report](qint64 done, qint64 of) { report(done, of); });
                },
                [](const QMap<QDateTime, qint64> &counts) { return std::optional<qint64>(counts.size()); });
            const QMap<QDateTime, qint64> counts = co_await std::move(counting);
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                work.openedPerWeek.insert(it.key(), it.value());
        }

        if (!guard) {
            // Cleared (or the store is gone) meanwhile: nothing of this sync comes back.
            run->finish();
            if (guard.ownerAlive())
                release(org, claimed);
            co_return;
        }
        token.throwIfCancelled();
        work.syncedAt = started;
        putHistory(std::move(work));
        setError(org, std::nullopt);
        release(org, claimed);
        // The sync is done once the history is in memory; its run ends once it is on disk.
        cachestep::finishWhenWritten(writes(), {org}, run);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // The run shows the failure before the store acts on it (which may sign out).
    run->finish(failure);
    if (!guard.ownerAlive())
        co_return;
    release(org, claimed);
    if (token.isCancelled())
        std::rethrow_exception(failure);
    if (!guard)
        co_return; // cleared meanwhile: the checkpoint that noticed it ended the sync quietly
    // A refused token is asked about again first: a confirmed one ends the session, the sign-in
    // screen says so, and the errors are left alone.
    auto recording = keepFailure(failure, org, QStringLiteral("Metrics sync (%1)").arg(org), guard);
    co_await std::move(recording);
}

void MetricsStore::keepBackfilled(const QString &org, const MetricsHistory &work, const QDateTime &started)
{
    // The working copy only ever holds windows fetched whole, and its coverage moves only past
    // them; its syncedAt is still the last finished sync's, so the next top-up misses nothing.
    const MetricsHistory *held = history(org);
    if (work.coveredFrom >= (held ? held->coveredFrom : started))
        return;
    MetricsHistory kept = work;
    // A first history reaches, newest week first, up to the start of this sync: the next top-up
    // begins there, or the days since would be covered by nothing.
    if (!held)
        kept.syncedAt = started;
    putToldLater(org, std::move(kept));
    queueWrite(org);
}

QCoro::Task<qint64> MetricsStore::fetchMergedWindows(GitHubAPI api, QString org, OwnerKind owner, const SyncPlan &plan,
                                                     MetricsHistory &work, SyncRun &run, SyncContext::Step step,
                                                     SyncRun::Reporter report, CancellationToken token,
                                                     async::Guard guard)
{
    // The top-up first, oldest first; then the back-fill newest first, going back in time.
    QList<metricqueries::SearchWindow> windows = plan.topUp;
    for (auto it = plan.backfill.crbegin(); it != plan.backfill.crend(); ++it)
        windows.append(*it);
    const qsizetype topUps = plan.topUp.size();
    const QString scope = ownerSearchQualifier(org, owner);
    // Holds what it calls, not the store: a window's searches go on between the store's checks.
    const MergedSearchFunction search = [searchMerged = m_dependencies.searchMerged, api](
                                            QString query, RequestContext ctx, GitHubAPI::ProgressCallback progress,
                                            bool stop) {
        return searchMerged(api, std::move(query), std::move(ctx), std::move(progress), stop);
    };
    QPointer<SyncRun> watchedRun(&run);
    qint64 total = 0;
    QList<QDate> uncovered;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        run.setStepParts(mergedStep, i, windows.size());
        auto fetching = fetchMergedWindow(search, scope, windows[i], RequestContext{token, step},
                                          [report, total](qint64 read) { report(total + read, std::nullopt); });
        MergedWindowResult fetched = co_await std::move(fetching);
        if (!guard)
            throw CancelledError(); // cleared meanwhile: stop here and put nothing back
        // Cancelled: the sync that replaced this one keeps the history from here.
        token.throwIfCancelled();
        total += fetched.pullRequests.size();
        for (MetricPullRequest &pr : fetched.pullRequests) {
            QString id = pr.id;
            work.pullRequests.insert(std::move(id), std::move(pr));
        }
        uncovered.append(fetched.uncoveredDays);
        if (i < topUps)
            continue;
        work.coveredFrom = std::min(work.coveredFrom, windows[i].start);
        if ((i - topUps) % checkpointEvery == checkpointEvery - 1)
            putHistory(work);
    }
    if (!uncovered.isEmpty() && watchedRun) {
        const QString note = uncoveredNote(uncovered);
        run.updateStep(mergedStep, [&note](SyncStep &s) {
            s.detail = s.detail && !s.detail->isEmpty() ? *s.detail + QStringLiteral(" · ") + note : note;
        });
        qCWarning(lcMetrics) << "Merged pull requests of" << org << "could not all be read:" << note;
    }
    co_return total;
}

// --- The cache -----------------------------------------------------------------------------------

QString MetricsStore::cacheFolder()
{
    return metricsCache().path();
}

QString MetricsStore::cachePath(QStringView login)
{
    return files::cacheFilePath(cacheFolder(), login);
}

QCoro::Task<> MetricsStore::load(QString login)
{
    auto loading = readCache(login, readCacheFile);
    if (co_await std::move(loading))
        Q_EMIT historyChanged(login);
}

void MetricsStore::removeAll()
{
    // The writes still waiting are dropped and the one under way is waited for, so no file comes
    // back after the folder has gone.
    const auto forgotten = forget();
    if (!forgotten.histories.isEmpty())
        Q_EMIT historyChanged(QString());
    if (!forgotten.errors.isEmpty())
        Q_EMIT errorsChanged();
    // Only the metrics runs go: the other stores' runs are theirs to clear.
    activity().removeRuns(SyncRun::Kind::Metrics);
    storage::removeCacheFolder(cacheFolder(), lcMetrics());
}

void MetricsStore::registerStorageHooks(StorageHooks &hooks)
{
    CacheEntry entry = metricsCache();
    entry.clear = [this] { removeAll(); };
    hooks.registerCache(this, std::move(entry));
}

void MetricsStore::registerRefresh(ManualRefresh &refresh)
{
    const QPointer<MetricsStore> self(this);
    refresh.add(QStringLiteral("MetricsStore"), [self](ManualRefresh::Request request) -> QCoro::Task<> {
        if (!self)
            co_return;
        try {
            auto refreshing = self->refresh(request.org, MetricsWindow{request.windowDays});
            co_await std::move(refreshing);
        } catch (const CancelledError &) {
            // A cancelled refresh is no failure of the store.
        }
    });
}
