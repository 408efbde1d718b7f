// Loading the biggest board of the large organisation from its cache file, beside a bare parse of
// the same bytes: the ratio is what decoding into board records costs on top of reading JSON.
//
// Beside it, arranging that board's items as its page does (grouped by Status and ordered by a
// sort key, and the columns of a board layout) against a floor of one pass reading each item's
// Status: the page works this out once per change of the board or of the layout's choices, so it
// must fit well inside a frame.
//
// The board is fetched once from the simulated GitHub's large world and written by the project
// store as the application writes it, then only read.
#include "CacheLoadRatio.h"
#include "FloorRatio.h"
#include "boards/BoardLayout.h"
#include "LargeWorld.h"
#include "boards/ProjectStore.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QString owner = QStringLiteral("acme");

struct CacheFile
{
    QString path;
    QByteArray bytes;
    qint64 number = 0;
    qsizetype items = 0;
};

CacheFile g_cache;
floorratio::Summaries g_summaries;

qsizetype itemCount(const BoardCache &cache)
{
    qsizetype count = 0;
    for (const BoardItems &items : cache.items)
        count += items.items.size();
    return count;
}

//! Fetches every board's items once and keeps the file of the one with the most.
void makeCacheFile()
{
    LargeWorld world;
    Preferences preferences;
    AuthStore auth(preferences);
    auth.setToken(world.issueToken());
    SyncActivity activity;
    PersonalAccounts accounts(preferences);
    ProjectStore store(auth, activity, accounts);
    async::runToCompletion(store.loadBoardList(owner), std::chrono::minutes(2));
    if (!store.boardList(owner) || store.boardList(owner)->isEmpty())
        benchFail(QStringLiteral("the large world lists no boards"));
    for (const OrgProject &board : *store.boardList(owner)) {
        async::runToCompletion(store.loadItems(owner, board.number, QString(), true), std::chrono::minutes(5));
        const BoardCache *cache = store.cache(owner, board.number);
        if (cache && itemCount(*cache) > g_cache.items) {
            g_cache.items = itemCount(*cache);
            g_cache.number = board.number;
        }
    }
    if (g_cache.items == 0)
        benchFail(QStringLiteral("no board of the large world has items"));
    g_cache.path = files::bundleFolder() + u'/' + ProjectStore::boardLocation(owner, g_cache.number);
    g_cache.bytes = cacheBytes(g_cache.path);
    std::printf("Board %lld: %lld bytes, %lld items\n", static_cast<long long>(g_cache.number),
                static_cast<long long>(g_cache.bytes.size()), static_cast<long long>(g_cache.items));
    std::fflush(stdout);
}

void BM_BareParse(benchmark::State &state)
{
    runBareParse(state, g_cache.bytes);
    state.counters["items"] = double(g_cache.items);
}

// Reading the file and decoding the board with its items.
void BM_DecodeBoard(benchmark::State &state)
{
    runDecodeLoads<BoardCache>(state, g_cache.path, g_cache.bytes, g_cache.items, itemCount);
    state.counters["items"] = double(g_cache.items);
}

// A fresh store (signed out, so it only reads) putting the board's file in memory.
void BM_StoreLoadBoard(benchmark::State &state)
{
    Preferences preferences;
    AuthStore auth(preferences);
    SyncActivity activity;
    PersonalAccounts accounts(preferences);
    runStoreLoads(
        state, g_cache.bytes, g_cache.items, [&] { return std::make_unique<ProjectStore>(auth, activity, accounts); },
        [](ProjectStore &store) {
            async::runToCompletion(store.loadBoard(owner, g_cache.number, false));
            const BoardCache *cache = store.cache(owner, g_cache.number);
            return cache ? itemCount(*cache) : qsizetype(-1);
        });
    state.counters["items"] = double(g_cache.items);
}

//! The floor: one pass over every item, reading its Status.
double timeStatusPass(const QList<const BoardItem *> &items)
{
    const auto start = std::chrono::steady_clock::now();
    qsizetype set = 0;
    for (const BoardItem *item : items)
        set += item->value(QStringLiteral("Status")).has_value() ? 1 : 0;
    benchmark::DoNotOptimize(set);
    return floorratio::secondsSince(start);
}

template <typename Work>
void arrangeBesideFloor(benchmark::State &state, const char *what, Work work)
{
    const std::optional<BoardCache> cache = readAndDecode<BoardCache>(g_cache.path);
    if (!cache || cache->items.isEmpty()) {
        state.SkipWithError("the board's cache file went away");
        return;
    }
    const QList<const BoardItem *> items = boardlayout::pointers(cache->items.first().items);
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeStatusPass(items));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        work(cache->board, items);
        times.push_back(floorratio::secondsSince(start));
    }
    g_summaries.report(state, times, floors, what, QStringLiteral("%1 items").arg(items.size()));
}

// A table grouped by Status, ordered by title descending then Status.
void BM_ArrangeTable(benchmark::State &state)
{
    const QList<BoardView::Sort> sortBy{{QStringLiteral("Title"), true}, {QStringLiteral("Status"), false}};
    arrangeBesideFloor(state, "Table grouped by Status, two sort keys", [&](const Board &board, const QList<const BoardItem *> &items) {
        const QList<const BoardItem *> sorted = boardlayout::sorted(items, sortBy);
        benchmark::DoNotOptimize(boardlayout::groups(sorted, QStringLiteral("Status"), board, false));
    });
}

// Board columns by Status in swimlanes by Sprint, with the empty columns.
void BM_ArrangeColumns(benchmark::State &state)
{
    arrangeBesideFloor(state, "Columns by Status in swimlanes by Sprint", [](const Board &board, const QList<const BoardItem *> &items) {
        const QList<boardlayout::Group> lanes = boardlayout::groups(items, QStringLiteral("Sprint"), board, false);
        for (const boardlayout::Group &lane : lanes)
            benchmark::DoNotOptimize(boardlayout::groups(lane.items, QStringLiteral("Status"), board, true));
    });
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreLoadBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ArrangeTable)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ArrangeColumns)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeCacheFile, [] { g_summaries.print(); });
}
