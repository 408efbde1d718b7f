// Loading a large organisation's issue history from its cache file, beside a bare parse of the same
// bytes: the ratio between the two is what decoding into records costs on top of reading JSON.
//
// The history is the large one of LargeIssueHistory.h (30,000 issues in the shape of the simulated
// GitHub's large world), written by the store as the application writes it, then only read.
#include "CacheLoadRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>

namespace {

const QString orgLogin = QStringLiteral("acme");

struct CacheFile
{
    QString path;
    QByteArray bytes; // with room behind it, as the store reads it
    qsizetype issues = 0;
};

CacheFile g_cache;

//! Writes the history through the store, as a sync would, and keeps the file's bytes.
void makeCacheFile()
{
    if (const std::optional<QString> error = largehistory::writeCache(orgLogin))
        benchFail(QStringLiteral("the history could not be written: %1").arg(*error));
    const QString path = IssueStore::cachePath(orgLogin);
    g_cache.path = path;
    g_cache.bytes = cacheBytes(path);
    g_cache.issues = json::decode<IssueHistory>(g_cache.bytes).issues.size();
    std::printf("Cache file: %lld bytes, %lld issues\n", static_cast<long long>(g_cache.bytes.size()),
                static_cast<long long>(g_cache.issues));
    std::fflush(stdout);
}

// The baseline: the codec's parse of the file's bytes, with no records made.
void BM_BareParse(benchmark::State &state)
{
    runBareParse(state, g_cache.bytes);
    state.counters["issues"] = double(g_cache.issues);
}

// What the store does on its worker: read the file, parse it and decode the history, beside a bare
// parse of the same bytes.
void BM_DecodeHistory(benchmark::State &state)
{
    runDecodeLoads<IssueHistory>(state, g_cache.path, g_cache.bytes, g_cache.issues,
                                 [](const IssueHistory &history) { return history.issues.size(); });
    state.counters["issues"] = double(g_cache.issues);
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
        state, g_cache.bytes, g_cache.issues,
        [&] { return std::make_unique<IssueStore>(auth, activity, preferences, accounts); },
        [](IssueStore &store) {
            async::runToCompletion(store.load(orgLogin), std::chrono::minutes(2));
            const IssueHistory *history = store.history(orgLogin);
            return history ? history->issues.size() : qsizetype(-1);
        });
    state.counters["issues"] = double(g_cache.issues);
}

// The same decode with every array and object on one thread: what the helper threads save.
void BM_DecodeHistoryOnOneThread(benchmark::State &state)
{
    const OneThreadDecoding oneThread;
    BM_DecodeHistory(state);
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeHistory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeHistoryOnOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreLoadHistory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeCacheFile);
}
