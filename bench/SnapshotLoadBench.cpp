// Loading a large organisation's snapshot from its cache file, beside a bare parse of the same
// bytes: the ratio between the two is what decoding into records costs on top of reading JSON.
//
// The cache file is made first, once: the simulated GitHub is started with its large world, and the
// organisation store fetches "acme" in full and writes its cache as the application does, into a
// temporary data folder. That takes a while; the benchmarks then only read the file.
#include "CacheLoadRatio.h"
#include "LargeWorld.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "org/OrgRecords.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString orgLogin = QStringLiteral("acme");

struct CacheFile
{
    QString path;
    QByteArray bytes; // with room behind it, as the store reads it
    qsizetype members = 0;
    qsizetype teams = 0;
    qsizetype openPullRequests = 0;
    qsizetype mergedPullRequests = 0;
    qsizetype issues = 0;
    double fetchSeconds = 0;
};

CacheFile g_cache;

//! How many URLs the snapshot holds: its share of the decoding work, which the corpus must keep.
struct UrlShare
{
    qsizetype avatars = 0;
    qsizetype items = 0;
    QSet<QString> people;
};

void countPerson(UrlShare &share, const Person &person)
{
    share.people.insert(person.login);
    if (person.avatarUrl)
        ++share.avatars;
}

void countPeople(UrlShare &share, const QList<Person> &people)
{
    for (const Person &person : people)
        countPerson(share, person);
}

UrlShare urlShare(const OrgSnapshot &snapshot)
{
    UrlShare share;
    countPeople(share, snapshot.members);
    for (const QList<PullRequest> *list : {&snapshot.openPullRequests, &snapshot.mergedPullRequests}) {
        for (const PullRequest &pr : *list) {
            ++share.items;
            share.items += pr.linkedIssues.size();
            if (pr.author)
                countPerson(share, *pr.author);
            countPeople(share, pr.assignees);
            countPeople(share, pr.requestedReviewers);
            countPeople(share, pr.reviewers);
        }
    }
    for (const Issue &issue : snapshot.issues) {
        ++share.items;
        share.items += issue.linkedPullRequests.size();
        if (issue.author)
            countPerson(share, *issue.author);
        countPeople(share, issue.assignees);
    }
    return share;
}

//! Fetches the large organisation in full through the store, which writes its cache file.
void makeCacheFile()
{
    LargeWorld world;
    Preferences preferences;
    AuthStore auth(preferences);
    auth.setToken(world.issueToken());
    SyncActivity activity;
    UserDatabase database(preferences);
    PersonalAccounts accounts(preferences);
    OrgStore store(auth, activity, database, preferences, accounts);

    QElapsedTimer clock;
    clock.start();
    async::runToCompletion(store.refresh(orgLogin, OrgStore::RefreshMode::Full), std::chrono::minutes(10));
    g_cache.fetchSeconds = double(clock.elapsed()) / 1000;
    if (const std::optional<QString> error = store.error(orgLogin))
        benchFail(QStringLiteral("the full fetch failed: %1").arg(*error));

    const QString path = OrgStore::snapshotPath(orgLogin);
    if (!QFileInfo::exists(path))
        benchFail(QStringLiteral("the full fetch wrote no cache file"));
    std::optional<QByteArray> bytes = files::readIfPresent(path);
    if (!bytes)
        benchFail(QStringLiteral("the cache file could not be read"));
    json::reserveForParse(*bytes);
    const OrgSnapshot snapshot = json::decode<OrgSnapshot>(*bytes);
    g_cache.path = path;
    g_cache.bytes = std::move(*bytes);
    g_cache.members = snapshot.members.size();
    g_cache.teams = snapshot.teams.size();
    g_cache.openPullRequests = snapshot.openPullRequests.size();
    g_cache.mergedPullRequests = snapshot.mergedPullRequests.size();
    g_cache.issues = snapshot.issues.size();
    std::printf("Cache file: %lld bytes; %lld members, %lld teams, %lld open and %lld merged pull requests, "
                "%lld issues; fetched in %.1f s\n",
        static_cast<long long>(g_cache.bytes.size()), static_cast<long long>(g_cache.members),
        static_cast<long long>(g_cache.teams), static_cast<long long>(g_cache.openPullRequests),
        static_cast<long long>(g_cache.mergedPullRequests), static_cast<long long>(g_cache.issues),
        g_cache.fetchSeconds);
    const UrlShare share = urlShare(snapshot);
    std::printf("URLs: %lld avatars of %lld people and %lld item addresses\n",
        static_cast<long long>(share.avatars), static_cast<long long>(share.people.size()),
        static_cast<long long>(share.items));
    std::fflush(stdout);
}

void setRecordCounters(benchmark::State &state)
{
    state.counters["records"] = double(g_cache.members + g_cache.teams + g_cache.openPullRequests
        + g_cache.mergedPullRequests + g_cache.issues);
}

// The baseline: the codec's parse of the file's bytes, with no records made.
void BM_BareParse(benchmark::State &state)
{
    runBareParse(state, g_cache.bytes);
    setRecordCounters(state);
}

// What the store does on its worker thread: read the file, parse it and decode the snapshot, beside
// a bare parse of the same bytes.
void BM_DecodeSnapshot(benchmark::State &state)
{
    BareParseRatio ratio(state, g_cache.bytes);
    for (auto _ : state) {
        ratio.parseBeside();
        std::optional<OrgSnapshot> snapshot = ratio.timeLoad([] { return readAndDecode<OrgSnapshot>(g_cache.path); });
        if (!snapshot || snapshot->issues.size() != g_cache.issues) {
            state.SkipWithError("the cache file went away or decoded a different number of issues");
            break;
        }
        benchmark::DoNotOptimize(snapshot);
        state.PauseTiming();
        snapshot.reset(); // freeing is not loading
        state.ResumeTiming();
    }
    ratio.report();
    setRecordCounters(state);
}

// The store's whole load: a fresh store reads the file on a worker thread and applies the snapshot
// on this thread, as the window sees it.
void BM_StoreLoadSnapshot(benchmark::State &state)
{
    Preferences preferences;
    AuthStore auth(preferences);
    SyncActivity activity;
    UserDatabase database(preferences);
    BareParseRatio ratio(state, g_cache.bytes);
    for (auto _ : state) {
        ratio.parseBeside();
        state.PauseTiming();
        PersonalAccounts accounts(preferences);
        auto store = std::make_unique<OrgStore>(auth, activity, database, preferences, accounts);
        state.ResumeTiming();
        const OrgSnapshot *snapshot = ratio.timeLoad([&store] {
            async::runToCompletion(store->loadSnapshot(orgLogin), std::chrono::minutes(2));
            return store->snapshot(orgLogin);
        });
        if (!snapshot || snapshot->issues.size() != g_cache.issues) {
            state.SkipWithError("the store did not load the cached snapshot");
            break;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    ratio.report();
    setRecordCounters(state);
}

// The same decode with every array and object on one thread: what the helper threads save.
void BM_DecodeSnapshotOnOneThread(benchmark::State &state)
{
    const OneThreadDecoding oneThread;
    BM_DecodeSnapshot(state);
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeSnapshotOnOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Real time: the load runs on a worker while this thread waits, so its CPU time would ask for
// thousands of iterations.
BENCHMARK(BM_StoreLoadSnapshot)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeCacheFile);
}
