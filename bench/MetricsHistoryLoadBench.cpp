// Loading a large organisation's delivery history from its cache file, beside a bare parse of the
// same bytes: the ratio between the two is what decoding into records costs on top of reading JSON.
//
// The history is made here in the shape the simulated GitHub's large world gives (20,000 merged
// pull requests over 80 repositories and 200 people, a year and a half of weeks, each with its
// first commit, ready time, reviews and review requests), written by the store as the application
// writes it, then only read.
#include "CacheLoadRatio.h"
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
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>

namespace {

const QString orgLogin = QStringLiteral("acme");
constexpr int pullRequestCount = 20000;
constexpr int repoCount = 80;
constexpr int peopleCount = 200;

struct CacheFile
{
    QString path;
    QByteArray bytes; // with room behind it, as the store reads it
    qsizetype pullRequests = 0;
};

CacheFile g_cache;

class Maker
{
public:
    Maker()
        : m_now(QDateTime(QDate(2025, 6, 2), QTime(9, 0), QTimeZone::utc()))
    {
        for (int i = 0; i < repoCount; ++i)
            m_repos.append(QStringLiteral("acme/%1-%2").arg(pick({"api", "web", "ios", "android", "infra", "data", "docs", "billing"})).arg(i));
        for (int i = 0; i < peopleCount; ++i)
            m_people.append(QStringLiteral("%1-%2").arg(pick({"mara", "ola", "sam", "kit", "ren", "ivo", "jan", "lea"})).arg(i));
    }

    MetricsHistory history()
    {
        const IsoCalendar calendar;
        MetricsHistory history = MetricsHistory::empty(orgLogin, m_now.addDays(-540));
        history.syncedAt = m_now;
        for (int i = 0; i < pullRequestCount; ++i) {
            MetricPullRequest pr = pullRequest(i);
            history.pullRequests.insert(pr.id, std::move(pr));
        }
        for (const QDateTime &week : calendar.weekStarts(history.coveredFrom, m_now))
            history.openedPerWeek.insert(week, 200 + below(100));
        return history;
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
    QString pick(std::initializer_list<const char *> texts) { return QString::fromLatin1(texts.begin()[below(int(texts.size()))]); }
    QDateTime after(const QDateTime &from, int maxHours) { return from.addSecs(qint64(below(maxHours * 60 + 1)) * 60); }
    QString person() { return m_people[below(peopleCount)]; }

    MetricPullRequest pullRequest(int i)
    {
        MetricPullRequest pr;
        pr.id = QStringLiteral("PR_kwDOAB%1").arg(i, 8, 10, QLatin1Char('0'));
        pr.repo = m_repos[below(repoCount)];
        pr.number = i / repoCount + 1;
        pr.title = QStringLiteral("%1 the %2 when %3").arg(pick({"Fix", "Add", "Speed up", "Remove", "Document"}),
                                                           pick({"login flow", "export", "billing page", "sync", "search"}),
                                                           pick({"offline", "the token expires", "a user has no team", "paging"}));
        pr.url = QUrl(QStringLiteral("https://github.com/%1/pull/%2").arg(pr.repo).arg(pr.number));
        // One picture per account, as GitHub gives it; the bot's is the one after the people's.
        const int author = below(peopleCount);
        const bool bot = chance(0.04);
        pr.author = Person{bot ? QStringLiteral("renovate[bot]") : m_people[author], std::nullopt,
                           QUrl(QStringLiteral("https://avatars.githubusercontent.com/u/%1?v=4").arg(1000 + (bot ? peopleCount : author)))};
        pr.authorIsBot = bot;
        pr.createdAt = m_now.addSecs(-qint64(below(540 * 24 * 60)) * 60);
        pr.firstCommitAt = pr.createdAt.addSecs(-qint64(below(48 * 60)) * 60);
        if (chance(0.2))
            pr.readyAt = after(pr.createdAt, 24);
        QDateTime at = pr.readyAt.value_or(pr.createdAt);
        for (int r = below(4); r > 0; --r) {
            MetricReviewRequest request{person(), after(at, 2), std::nullopt};
            if (chance(0.1))
                request.removedAt = after(request.requestedAt, 12);
            pr.reviewRequests.append(request);
        }
        for (int v = below(4); v > 0; --v) {
            at = after(at, 20);
            pr.reviews.append(MetricReview{person(), pick({"APPROVED", "APPROVED", "COMMENTED", "CHANGES_REQUESTED"}), at});
        }
        pr.mergedAt = after(at, 10);
        pr.additions = below(800);
        pr.deletions = below(300);
        return pr;
    }

    std::mt19937 m_random{11};
    QDateTime m_now;
    QStringList m_repos;
    QStringList m_people;
};

//! Writes the history where the store keeps it, and keeps the file's bytes.
void makeCacheFile()
{
    // Written as the store's worker writes it: the codec's form, atomically, at the store's path.
    QDir().mkpath(MetricsStore::cacheFolder());
    files::writeAtomically(MetricsStore::cachePath(orgLogin), json::encode(Maker().history()));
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

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CodecParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeHistory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreLoadHistory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeCacheFile);
}
