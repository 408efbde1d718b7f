// Loading a large organisation's delivery history from its cache file, beside a bare parse of the
// same bytes: the ratio between the two is what decoding into records costs on top of reading JSON.
//
// The history is the large one of LargeMetricsHistory.h, written by the store as the application
// writes it, then only read.
#include "CacheLoadRatio.h"
#include "LargeMetricsHistory.h"
#include "LargeWorld.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "metrics/MetricsStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString orgLogin = QStringLiteral("acme");

struct CacheFile
{
    QString path;
    QByteArray bytes; // with room behind it, as the store reads it
    qsizetype pullRequests = 0;
};

CacheFile g_cache;

//! Writes the history where the store keeps it, and keeps the file's bytes.
void makeCacheFile()
{
    // Written as the store's worker writes it: the codec's form, atomically, at the store's path.
    QDir().mkpath(MetricsStore::cacheFolder());
    files::writeAtomically(MetricsStore::cachePath(orgLogin), json::encode(largemetrics::make(orgLogin)));
    const QString path = MetricsStore::cachePath(orgLogin);
    g_cache.path = path;
    g_cache.bytes = cacheBytes(path);
    g_cache.pullRequests = json::decode<MetricsHistory>(g_cache.bytes).pullRequests.size();
    std::printf("Cache file: %lld bytes, %lld merged pull requests\n", static_cast<long long>(g_cache.bytes.size()),
                static_cast<long long>(g_cache.pullRequests));
    std::fflush(stdout);
}

// The baseline: a bare parse of the file's bytes, with no records made.
void BM_BareParse(benchmark::State &state)
{
    runBareParse(state, g_cache.bytes);
    state.counters["pullRequests"] = double(g_cache.pullRequests);
}

// The codec's own parse of the bytes, with no records made, beside a bare parse: how much of a load's
// ratio is the parse of a large document (whose parser buffers the codec gets afresh) rather than
// the making of records.
void BM_CodecParse(benchmark::State &state)
{
    BareParseRatio ratio(state, g_cache.bytes);
    for (auto _ : state) {
        ratio.parseBeside();
        ratio.timeLoad([] {
            json::Document document = json::parse(g_cache.bytes);
            benchmark::DoNotOptimize(document);
            return 0;
        });
    }
    ratio.report();
}

// What the store does on its worker: read the file, parse it and decode the history, beside a bare
// parse of the same bytes.
void BM_DecodeHistory(benchmark::State &state)
{
    runDecodeLoads<MetricsHistory>(state, g_cache.path, g_cache.bytes, g_cache.pullRequests,
                                   [](const MetricsHistory &history) { return history.pullRequests.size(); });
    state.counters["pullRequests"] = double(g_cache.pullRequests);
}

// The store's whole load: a fresh store reads the file on a worker and applies the history on this
// thread, as a page sees it.
void BM_StoreLoadHistory(benchmark::State &state)
{
    Preferences preferences;
    AuthStore auth(preferences);
    SyncActivity activity;
    PersonalAccounts accounts(preferences);
    runStoreLoads(
        state, g_cache.bytes, g_cache.pullRequests,
        [&] { return std::make_unique<MetricsStore>(auth, activity, accounts); },
        [](MetricsStore &store) {
            async::runToCompletion(store.load(orgLogin), std::chrono::minutes(2));
            const MetricsHistory *history = store.history(orgLogin);
            return history ? history->pullRequests.size() : qsizetype(-1);
        });
    state.counters["pullRequests"] = double(g_cache.pullRequests);
}

// The same decode with every array and object on one thread: what the helper threads save.
void BM_DecodeHistoryOnOneThread(benchmark::State &state)
{
    const OneThreadDecoding oneThread;
    BM_DecodeHistory(state);
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CodecParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeHistory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeHistoryOnOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreLoadHistory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeCacheFile);
}
