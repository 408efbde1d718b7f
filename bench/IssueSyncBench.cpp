// A first full issue sync of the large organisation from the simulated GitHub's large world
// (30,000 issues, more than 8,000 of them open): the time it takes, beside what it sends — the
// requests, the GraphQL points its run recorded — and the most searches it had in flight, which
// must never exceed four.
//
// Each iteration starts from an empty history with a fresh token (the world's budget is per token),
// so every one is a first sync of the last 30 days and every open issue.
//
// BM_FirstIssueSyncLongestTurn runs the same sync a turn of the event loop at a time, as the
// application does, and reports its longest turn on the main thread (a frame is 16 ms): what the
// sync holds the window for as its pages land.
#include "LargeWorld.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "issues/IssueQueries.h"
#include "issues/IssueStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString orgLogin = QStringLiteral("acme");
constexpr int periodDays = 30;

std::unique_ptr<LargeWorld> g_world;

//! What one sync sent, counted on the way out.
struct Traffic
{
    qint64 countRequests = 0;
    qint64 pageRequests = 0;
    int inFlight = 0;
    int maxInFlight = 0;
};

//! The store's GitHub reads, as the application makes them, with every request counted.
IssueStore::Dependencies countingDependencies(const std::shared_ptr<Traffic> &traffic)
{
    IssueStore::Dependencies dependencies = IssueStore::defaultDependencies();
    const IssueStore::SearchCountFetch counts = dependencies.fetchCounts;
    dependencies.fetchCounts = [traffic, counts](GitHubAPI api, QMap<QString, QString> searches, OwnerKind owner,
                                                 RequestContext ctx) {
        ++traffic->countRequests;
        return counts(std::move(api), std::move(searches), owner, std::move(ctx));
    };
    dependencies.fetchIssues = [traffic](GitHubAPI api, QString query, RequestContext ctx,
                                         GitHubAPI::ProgressCallback progress) -> QCoro::Task<SearchResult<IssueRecord>> {
        ++traffic->inFlight;
        traffic->maxInFlight = std::max(traffic->maxInFlight, traffic->inFlight);
        // Progress is heard once after every page.
        GitHubAPI::ProgressCallback pages = [traffic, progress](qint64 read, std::optional<qint64> total) {
            ++traffic->pageRequests;
            if (progress)
                progress(read, total);
        };
        try {
            QCoro::Task<SearchResult<IssueRecord>> search
                = fetchIssueRecords(std::move(api), std::move(query), std::move(ctx), std::move(pages));
            SearchResult<IssueRecord> result = co_await std::move(search);
            --traffic->inFlight;
            co_return result;
        } catch (...) {
            --traffic->inFlight;
            throw;
        }
    };
    return dependencies;
}

void BM_FirstIssueSync(benchmark::State &state)
{
    qint64 requests = 0;
    qint64 cost = 0;
    qint64 records = 0;
    int maxInFlight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Preferences preferences;
        AuthStore auth(preferences);
        auth.setToken(g_world->issueToken());
        SyncActivity activity;
        PersonalAccounts accounts(preferences);
        const auto traffic = std::make_shared<Traffic>();
        IssueStore store(auth, activity, preferences, accounts, countingDependencies(traffic));
        store.removeAll();
        store.setTimeZone(QTimeZone::utc());
        state.ResumeTiming();

        async::runToCompletion(store.sync(orgLogin, periodDays), std::chrono::minutes(10));

        state.PauseTiming();
        const IssueHistory *history = store.history(orgLogin);
        const std::shared_ptr<SyncRun> run = activity.runs().value(orgLogin).value(SyncRun::Kind::Issues);
        if (!history || !run || run->failure()) {
            state.SkipWithError("the sync failed");
            break;
        }
        if (traffic->maxInFlight > 4) {
            state.SkipWithError("more than four searches were in flight");
            break;
        }
        requests = traffic->countRequests + traffic->pageRequests;
        cost = run->totalCost();
        records = history->issues.size();
        maxInFlight = traffic->maxInFlight;
        std::printf("First sync: %lld issues, %lld requests (%lld counting, %lld pages), %lld GraphQL points "
                    "(%lld counting), at most %d searches in flight\n",
                    static_cast<long long>(records), static_cast<long long>(requests),
                    static_cast<long long>(traffic->countRequests), static_cast<long long>(traffic->pageRequests),
                    static_cast<long long>(cost), static_cast<long long>(run->overheadCost()), maxInFlight);
        std::fflush(stdout);
        // The history file is written off the main thread; it is not part of the sync's time.
        async::runToCompletion(store.cacheWritten(orgLogin));
        store.removeAll();
        state.ResumeTiming();
    }
    state.counters["issues"] = double(records);
    state.counters["requests"] = double(requests);
    state.counters["graphql_cost"] = double(cost);
    state.counters["max_in_flight"] = double(maxInFlight);
}
BENCHMARK(BM_FirstIssueSync)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_FirstIssueSyncLongestTurn(benchmark::State &state)
{
    std::vector<double> worst;
    for (auto _ : state) {
        Preferences preferences;
        AuthStore auth(preferences);
        auth.setToken(g_world->issueToken());
        SyncActivity activity;
        PersonalAccounts accounts(preferences);
        IssueStore store(auth, activity, preferences, accounts);
        store.removeAll();
        store.setTimeZone(QTimeZone::utc());
        bool finished = false;
        const auto follow = [](QCoro::Task<> sync, bool &done) -> QCoro::Task<> {
            co_await std::move(sync);
            done = true;
        };
        QCoro::Task<> following = follow(store.sync(orgLogin, periodDays), finished);
        double longest = 0;
        const auto began = std::chrono::steady_clock::now();
        while (!finished) {
            const auto start = std::chrono::steady_clock::now();
            const bool busy = QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!busy)
                QThread::usleep(200);
            if (std::chrono::steady_clock::now() - began > std::chrono::minutes(10))
                break;
        }
        if (!finished || !store.history(orgLogin)) {
            state.SkipWithError("the sync did not finish");
            break;
        }
        worst.push_back(longest);
        async::runToCompletion(store.cacheWritten(orgLogin));
        store.removeAll();
    }
    std::sort(worst.begin(), worst.end());
    if (!worst.empty())
        state.counters["worst_turn_ms"] = worst[worst.size() / 2] * 1e3;
}
BENCHMARK(BM_FirstIssueSyncLongestTurn)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [] { g_world = std::make_unique<LargeWorld>(); }, [] { g_world.reset(); });
}
