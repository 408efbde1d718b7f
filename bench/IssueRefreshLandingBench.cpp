// What a Refresh's issue sync costs the main thread when its results land, on the large
// organisation's history (30,000 issues, more than 8,000 of them open): the footer's Refresh asks
// for what changed and for every open issue again, and on a quiet organisation they come back as
// they are held.
//
// - BM_MergeOnTheMainThread: the merge as the store once ran it at every landing (a copy of the
//   history, the open pass pruned and every fetched record put back), beside its floor, one pass
//   over the records.
// - BM_StoreRefreshLanding: the store's own sync with those results canned, run to its end; the
//   longest turn of the main thread while it ran (the stall watchdog's measure) and the whole sync.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "foundation/Async.h"
#include "foundation/StallWatch.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "issues/IssueSync.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

const QString orgLogin = QStringLiteral("acme");

IssueHistory g_history;
floorratio::Summaries g_summaries;

//! A Refresh's plan over the held history, a little after its last sync.
issuesync::Plan refreshPlan(const QDateTime &now)
{
    return issuesync::plan(&g_history, issuesync::PlanInput{now, 30, true, false, QTimeZone::utc()});
}

//! What the plan's searches bring back on a quiet organisation: the open issues and the few
//! changed ones as they are held.
QList<issuesync::SearchOutcome> quietOutcomes(const issuesync::Plan &plan)
{
    QList<IssueRecord> open;
    for (const IssueRecord &record : std::as_const(g_history.issues))
        if (record.isOpen())
            open.push_back(record);
    QList<issuesync::SearchOutcome> outcomes;
    for (const issuesync::IssueSearch &search : plan.searches) {
        const bool isOpen = search.kind == issuesync::IssueSearch::Kind::Open;
        outcomes.push_back({search, isOpen ? open : open.mid(0, 20), true});
    }
    return outcomes;
}

QDateTime refreshTime()
{
    return g_history.syncedAt.addSecs(120);
}

void BM_MergeOnTheMainThread(benchmark::State &state)
{
    const QDateTime now = refreshTime();
    const issuesync::Plan plan = refreshPlan(now);
    const QList<issuesync::SearchOutcome> outcomes = quietOutcomes(plan);
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            IssueHistory merged = issuesync::merge(g_history, orgLogin, plan, outcomes, now);
            benchmark::DoNotOptimize(merged.issues.size());
        },
        [] { return floorratio::titleScanFloor(g_history.issues); }, "Refresh's merge on the main thread (before)",
        QStringLiteral("%1 issues").arg(g_history.issues.size()));
}
BENCHMARK(BM_MergeOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StoreRefreshLanding(benchmark::State &state)
{
    Preferences preferences;
    AuthStore auth(preferences);
    auth.setToken(QStringLiteral("bench-token"));
    SyncActivity activity;
    PersonalAccounts accounts(preferences);
    const QDateTime now = refreshTime();
    const QList<issuesync::SearchOutcome> outcomes = quietOutcomes(refreshPlan(now));
    IssueStore::Dependencies fakes;
    fakes.writeCache = [](const QString &, const QByteArray &) {};
    fakes.fetchCounts = [](GitHubAPI, QMap<QString, QString> searches, OwnerKind,
                           RequestContext) -> QCoro::Task<QMap<QString, qint64>> {
        QMap<QString, qint64> counts;
        for (auto it = searches.cbegin(); it != searches.cend(); ++it)
            counts.insert(it.key(), 1);
        co_return counts;
    };
    // The searches answer in the plan's order, one per outcome.
    fakes.fetchIssues = [&outcomes](GitHubAPI, QString query, RequestContext,
                                    GitHubAPI::ProgressCallback) -> QCoro::Task<SearchResult<IssueRecord>> {
        SearchResult<IssueRecord> result;
        const bool open = query.contains(QStringLiteral("is:open"));
        for (const issuesync::SearchOutcome &outcome : outcomes)
            if ((outcome.search.kind == issuesync::IssueSearch::Kind::Open) == open)
                result.items = outcome.records;
        result.nodesRead = result.items.size();
        result.total = result.items.size();
        co_return result;
    };
    IssueStore store(auth, activity, preferences, accounts, std::move(fakes));
    store.setTimeZone(QTimeZone::utc());
    store.setClock([now] { return now; });
    stallwatch::start(QString());

    std::vector<double> turns;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        store.setHistory(g_history);
        async::runToCompletion(store.cacheWritten(orgLogin), std::chrono::minutes(2));
        stallwatch::takeLongestTurn();
        state.ResumeTiming();
        async::runToCompletion(store.sync(orgLogin, 30, true), std::chrono::minutes(2));
        state.PauseTiming();
        turns.push_back(stallwatch::takeLongestTurn() / 1e3);
        floors.push_back(floorratio::titleScanFloor(g_history.issues));
        async::runToCompletion(store.cacheWritten(orgLogin), std::chrono::minutes(2));
        state.ResumeTiming();
    }
    stallwatch::stop();
    g_summaries.report(state, turns, floors, "Refresh landing, longest main-thread turn",
                       QStringLiteral("%1 issues").arg(g_history.issues.size()));
}
BENCHMARK(BM_StoreRefreshLanding)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    const int code = runBenchmarks(
        argc, argv, [] { g_history = largehistory::make(orgLogin); }, [] { g_history = {}; });
    g_summaries.print();
    return code;
}
