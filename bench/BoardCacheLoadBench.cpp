// Loading the biggest board of the large organisation from its cache file, beside a bare parse of
// the same bytes: the ratio is what decoding into board records costs on top of reading JSON.
// (Arranging the board's items is timed in BoardLayoutBench.)
#include "CacheLoadRatio.h"
#include "LargeBoard.h"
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

const QString owner = largeBoardOwner;

LargeBoardFile g_cache;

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

// The same decode with every array and object on one thread: what the helper threads save.
void BM_DecodeBoardOnOneThread(benchmark::State &state)
{
    const OneThreadDecoding oneThread;
    BM_DecodeBoard(state);
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeBoardOnOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreLoadBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [] { g_cache = fetchLargestBoard(); });
}
