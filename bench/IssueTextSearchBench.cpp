// A full-text search over 30,000 issues, as the capture panel asks for it while the user types:
// the match expression built from the typed text, the ranked query, and marked excerpts of the 20
// best hits, handed from the index's worker thread back to the main thread. Beside it, the floor:
// a bare FTS5 MATCH count of the same expression on the same table, on a connection of its own
// that reads the file as the index's does (through a memory map).
//
// The issues are synthesised once per run with realistic words and lengths (titles of a few words,
// descriptions of a few sentences to a few paragraphs, up to 20 comments each), written through the
// index in batches of 50 as the text sync writes them, and the pass then marked complete.
#include "LargeWorld.h"
#include "foundation/Async.h"
#include "issuetext/IssueTextDatabase.h"
#include "issuetext/IssueTextIndex.h"
#include "issuetext/MatchExpression.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int issueCount = 30'000;
constexpr int batchSize = 50;
constexpr int hitLimit = 20;
const QString orgLogin = QStringLiteral("acme");

// --- The synthesised issues ---------------------------------------------------------------------

const char *const titleVerbs[] = {"Fix", "Add", "Remove", "Refactor", "Speed up", "Document", "Migrate",
    "Harden", "Simplify", "Support", "Clean up", "Rework", "Split", "Cache", "Validate"};
const char *const titleNouns[] = {"login flow", "invoice export", "search ranking", "rate limiter", "retry logic",
    "settings page", "webhook delivery", "CSV import", "session timeout", "dark mode", "onboarding checklist",
    "audit log", "billing emails", "image uploads", "feature flags", "error pages", "pagination", "date pickers",
    "push notifications", "health checks", "database indexes", "build cache", "deploy pipeline", "API tokens",
    "team permissions", "report filters", "timezone handling", "password reset", "cookie banner", "usage metrics"};
const char *const bugPhrases[] = {"crashes when", "is slow when", "shows the wrong total when", "fails silently when",
    "times out when", "loses input when", "double-submits when"};
const char *const bugContexts[] = {"the list is empty", "a user has no avatar", "the network drops",
    "two tabs are open", "the locale is Japanese", "a filter is applied", "the token expires",
    "the file is larger than 10 MB"};

// Prose words, most frequent first: drawn with a Zipf-like weight, as words are in real text.
const char *const proseWords[] = {"the", "to", "and", "a", "of", "in", "is", "it", "we", "that", "on", "for",
    "this", "when", "with", "not", "be", "should", "user", "can", "page", "from", "but", "error", "are", "if",
    "after", "now", "request", "then", "data", "api", "test", "shows", "still", "fix", "change", "server",
    "version", "list", "value", "release", "need", "team", "report", "issue", "wrong", "customer", "build", "new",
    "update", "field", "button", "click", "load", "time", "empty", "because", "expected", "actual", "steps",
    "reproduce", "response", "status", "browser", "mobile", "android", "ios", "chrome", "safari", "firefox",
    "timeout", "retry", "cache", "query", "index", "database", "migration", "schema", "deploy", "staging",
    "production", "rollback", "latency", "memory", "leak", "crash", "stack", "trace", "exception", "null",
    "undefined", "console", "network", "offline", "sync", "token", "session", "cookie", "header", "redirect",
    "login", "logout", "password", "email", "invite", "permission", "role", "admin", "owner", "billing", "invoice",
    "payment", "refund", "currency", "tax", "export", "import", "csv", "upload", "download", "image", "thumbnail",
    "preview", "search", "filter", "sort", "pagination", "scroll", "modal", "dialog", "tooltip", "dropdown",
    "checkbox", "form", "validation", "locale", "translation", "timezone", "calendar", "date", "notification",
    "webhook", "queue", "worker", "job", "cron", "schedule", "metric", "dashboard", "chart", "graph", "alert",
    "monitor", "log", "audit", "flag", "experiment", "rollout", "config", "setting", "theme", "dark", "contrast",
    "accessibility", "keyboard", "focus", "screen", "reader", "performance", "slow", "fast", "regression",
    "flaky", "ci", "pipeline", "docker", "kubernetes", "helm", "terraform", "region", "replica", "shard",
    "backup", "restore", "encryption", "certificate", "dependency", "upgrade", "deprecated", "warning",
    "onboarding", "checklist", "tenant", "workspace", "project", "board", "sprint", "estimate", "priority",
    "design", "spec", "review", "approve", "merge", "branch", "commit", "hotfix", "patch", "changelog"};

const char *const repositories[] = {"api", "web", "mobile", "infra", "data-pipeline", "design-system", "docs"};

const char *const commenters[] = {"mara", "jonas", "priya", "tomas", "aiko", "femi", "lena", "ravi", "sofia",
    "dmitri", "kwame", "ines", "oskar", "mei", "hugo", "amara"};

// The rest of what issues say: names of code, files, errors and versions, each rare. Made from
// pieces, so that the vocabulary has the long tail real texts have.
const char *const codeStems[] = {"Invoice", "Session", "Token", "Export", "Import", "Webhook", "Retry", "Cache",
    "Search", "Report", "Billing", "Audit", "Upload", "Image", "Tenant", "Workspace", "Queue", "Worker", "Schema",
    "Locale", "Calendar", "Payment", "Refund", "Permission", "Role", "Invite", "Notification", "Metric", "Chart",
    "Filter", "Sort", "Page", "Dialog", "Button", "Form", "Field", "Config", "Flag", "Rollout", "Deploy"};
const char *const codeSuffixes[] = {"Service", "Controller", "Handler", "Manager", "Store", "View", "Model",
    "Client", "Provider", "Factory", "Job", "Spec", "Test", "Util", "Hook", "Query", "Mutation", "Resolver",
    "Adapter", "Mapper"};

class Synthesiser
{
public:
    Synthesiser()
        : m_random(20240501)
    {
        std::vector<double> weights;
        for (std::size_t rank = 0; rank < std::size(proseWords); ++rank)
            weights.push_back(1.0 / double(rank + 2));
        m_word = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
        // About 20,000 rare words, themselves drawn unevenly.
        for (const char *stem : codeStems)
            for (const char *suffix : codeSuffixes) {
                m_rare.append(QLatin1String(stem) + QLatin1String(suffix));
                m_rare.append(QLatin1String(stem).toString().toLower() + QLatin1Char('_') + QLatin1String(suffix).toString().toLower());
            }
        for (int code = 100; code < 600; ++code)
            m_rare.append(QStringLiteral("E%1").arg(code));
        // Most rare words look like nothing else: names, places, product words, typos.
        const char *const syllables[] = {"ka", "no", "ra", "ve", "ster", "lin", "do", "mi", "quo", "tar", "sen",
            "bel", "gri", "fu", "zan", "pol", "hex", "ur", "ith", "mo", "bra", "cle", "dre", "ny", "sca", "wel"};
        while (m_rare.size() < 20'000) {
            QString made;
            for (int part = between(2, 4); part > 0; --part)
                made += QLatin1String(syllables[uniform(std::size(syllables))]);
            m_rare.append(made);
        }
        // Shuffled, so that how rare a word is does not depend on how it was made.
        std::shuffle(m_rare.begin(), m_rare.end(), m_random);
        std::vector<double> rareWeights;
        for (qsizetype rank = 0; rank < m_rare.size(); ++rank)
            rareWeights.push_back(1.0 / double(rank + 10));
        m_rareWord = std::discrete_distribution<std::size_t>(rareWeights.begin(), rareWeights.end());
    }

    IssueText issue(int number)
    {
        IssueText text;
        text.id = QStringLiteral("I_kwDO%1").arg(number, 8, 10, QLatin1Char('0'));
        text.org = orgLogin;
        text.repo = QStringLiteral("acme/%1").arg(QLatin1String(repositories[uniform(std::size(repositories))]));
        text.number = number;
        text.title = title();
        text.body = paragraphs(text.title);
        text.comments = comments();
        text.updatedAt = QDateTime::fromSecsSinceEpoch(1700000000 + number * 97, Qt::UTC);
        return text;
    }

private:
    std::size_t uniform(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    //! A count with a long tail: most are short, a few are long.
    int lengthAround(double median, int most)
    {
        const double drawn = std::lognormal_distribution<double>(std::log(median), 0.7)(m_random);
        return std::clamp(int(drawn), 1, most);
    }
    //! Six words in ten are common ones; the others come from the long tail.
    QString word()
    {
        if (uniform(10) < 6)
            return QLatin1String(proseWords[m_word(m_random)]);
        return m_rare.at(qsizetype(m_rareWord(m_random)));
    }

    QString title()
    {
        const QString noun = QLatin1String(titleNouns[uniform(std::size(titleNouns))]);
        if (uniform(3) == 0)
            return QStringLiteral("%1 %2 %3").arg(noun.left(1).toUpper() + noun.mid(1),
                QLatin1String(bugPhrases[uniform(std::size(bugPhrases))]),
                QLatin1String(bugContexts[uniform(std::size(bugContexts))]));
        return QStringLiteral("%1 %2").arg(QLatin1String(titleVerbs[uniform(std::size(titleVerbs))]), noun);
    }

    QString sentence(int words)
    {
        QStringList out;
        for (int i = 0; i < words; ++i)
            out.append(word());
        QString text = out.join(u' ');
        text[0] = text[0].toUpper();
        return text + u'.';
    }

    QString prose(int words)
    {
        QStringList sentences;
        while (words > 0) {
            const int length = std::min(words, between(6, 18));
            sentences.append(sentence(length));
            words -= length;
        }
        return sentences.join(u' ');
    }

    QString paragraphs(const QString &title)
    {
        QString body = title + QStringLiteral(".\n\n") + prose(lengthAround(80, 600));
        if (uniform(2) == 0)
            body += QStringLiteral("\n\n### Steps\n- [ ] Investigate\n- [ ] Fix\n- [ ] Verify\n");
        return body;
    }

    QString comments()
    {
        QStringList out;
        const int count = std::min(20, int(std::lround(std::exp(std::normal_distribution<double>(0.7, 0.9)(m_random)))) - 1);
        for (int i = 0; i < count; ++i)
            out.append(QLatin1String(commenters[uniform(std::size(commenters))]) + QStringLiteral(": ")
                       + prose(lengthAround(25, 200)));
        return out.join(QStringLiteral("\n\n"));
    }

    std::mt19937 m_random;
    std::discrete_distribution<std::size_t> m_word;
    QStringList m_rare;
    std::discrete_distribution<std::size_t> m_rareWord;
};

// What people type into the search: whole words and words still being typed, common and rare,
// several words, a phrase.
const QString typedQueries[] = {
    QStringLiteral("login timeout"), QStringLiteral("fix login"), QStringLiteral("invoice export"),
    QStringLiteral("\"session timeout\""), QStringLiteral("crash"), QStringLiteral("webhook"),
    QStringLiteral("rate limit"), QStringLiteral("csv import fails"), QStringLiteral("dark mode"),
    QStringLiteral("tok"), QStringLiteral("deploy pipeline slow"), QStringLiteral("password reset email"),
    QStringLiteral("error"), QStringLiteral("pagination"), QStringLiteral("timezone"), QStringLiteral("retry"),
    QStringLiteral("flaky test"), QStringLiteral("memory leak"), QStringLiteral("cache invalidation"),
    QStringLiteral("push notif"), QStringLiteral("search ranking"), QStringLiteral("team permissions"),
    QStringLiteral("audit"), QStringLiteral("image upload"), QStringLiteral("the"),
    QStringLiteral("\"times out when\" network"), QStringLiteral("japanese locale"), QStringLiteral("kubernetes helm"),
    QStringLiteral("refund currency"), QStringLiteral("c++"),
};

struct Index
{
    std::unique_ptr<IssueTextIndex> index;
    sqlite3 *floor = nullptr; // the bare connection
    std::vector<QString> expressions;
    qint64 fileBytes = 0;
};

Index g_index;
std::map<std::string, QString> g_summaries;

//! Synthesises the issues and writes them through the index as the text sync does.
void write()
{
    Synthesiser synthesiser;
    qint64 textBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    QList<IssueText> batch;
    for (int number = 1; number <= issueCount; ++number) {
        batch.append(synthesiser.issue(number));
        textBytes += batch.back().title.size() + batch.back().body.size() + batch.back().comments.size();
        if (batch.size() == batchSize || number == issueCount) {
            async::runToCompletion(g_index.index->write(std::exchange(batch, {})));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The pass is complete, as the text sync then says; the index merges what the writes left.
    const auto marking = std::chrono::steady_clock::now();
    async::runToCompletion(g_index.index->markSynced(orgLogin, QDateTime::currentDateTimeUtc()));
    const double marked = std::chrono::duration<double>(std::chrono::steady_clock::now() - marking).count();
    g_index.fileBytes = QFileInfo(g_index.index->path()).size();
    std::printf("Index: %d issues, %.1f MB of text, written in batches of %d in %.1f s, marked synced (merged) in "
                "%.1f s; file %.1f MB\n",
        issueCount, double(textBytes) / 1e6, batchSize, seconds, marked, double(g_index.fileBytes) / 1e6);
}

void build()
{
    g_index.index = std::make_unique<IssueTextIndex>();
    // DOVRIN_BENCH_ISSUE_INDEX names a file that keeps the index between runs, for profiling the
    // searches alone: copied in when it exists, else written there (as one file) after the build.
    const QString kept = qEnvironmentVariable("DOVRIN_BENCH_ISSUE_INDEX");
    const bool reuse = !kept.isEmpty() && QFileInfo::exists(kept);
    if (reuse) {
        QDir().mkpath(QFileInfo(g_index.index->path()).absolutePath());
        if (!QFile::copy(kept, g_index.index->path()))
            benchFail(QStringLiteral("could not copy %1").arg(kept));
        std::printf("Index: copied from %s\n", qPrintable(kept));
    } else {
        write();
    }

    if (sqlite3_open_v2(QFile::encodeName(g_index.index->path()).constData(), &g_index.floor, SQLITE_OPEN_READONLY,
            nullptr) != SQLITE_OK)
        benchFail(QStringLiteral("the index could not be opened for the floor"));
    // Read through a memory map, as the index's own connection reads.
    if (sqlite3_exec(g_index.floor, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr) != SQLITE_OK)
        benchFail(QStringLiteral("the floor's connection could not map the index"));
    if (!kept.isEmpty() && !reuse) {
        const QByteArray into = "VACUUM INTO '" + QFile::encodeName(kept).replace('\'', "''") + "'";
        if (sqlite3_exec(g_index.floor, into.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            benchFail(QStringLiteral("could not keep the index in %1").arg(kept));
    }
    for (const QString &typed : typedQueries)
        g_index.expressions.push_back(issuetext::matchExpression(typed).value_or(QString()));
    std::fflush(stdout);
}

//! The floor: how many rows of the table match, and nothing else.
qint64 bareMatchCount(const QString &expression)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(g_index.floor, "SELECT count(*) FROM fts WHERE fts MATCH ?", -1, &statement, nullptr);
    const QByteArray utf8 = expression.toUtf8();
    sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    qint64 count = -1;
    if (sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double percentile(std::vector<double> samples, double share)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t at = std::min(samples.size() - 1, std::size_t(std::ceil(share * double(samples.size()))) - 1);
    return samples[at];
}

//! Times the floor of the query at `next` outside the benchmark's own timing.
void timeFloor(benchmark::State &state, std::size_t next, std::vector<double> &floors)
{
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bareMatchCount(g_index.expressions[next]));
    floors.push_back(secondsSince(start));
    state.ResumeTiming();
}

//! Median and 95th percentile in milliseconds, and the same of the floor, as counters.
void report(benchmark::State &state, const std::vector<double> &searches, const std::vector<double> &floors,
            const char *what)
{
    const double median = percentile(searches, 0.5) * 1e3;
    const double p95 = percentile(searches, 0.95) * 1e3;
    const double floorMedian = percentile(floors, 0.5) * 1e3;
    const double floorP95 = percentile(floors, 0.95) * 1e3;
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = p95;
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["floor_p95_ms"] = floorP95;
    state.counters["ratio_median"] = floorMedian > 0 ? median / floorMedian : 0;
    state.counters["ratio_p95"] = floorP95 > 0 ? p95 / floorP95 : 0;
    // Google Benchmark runs each benchmark a few times to settle its iteration count; the last run's
    // figures are the ones printed at the end.
    // The machine is shared: how busy it was goes beside the figures.
    double load[1] = {0};
    getloadavg(load, 1);
    g_summaries[what] = QString::asprintf("%s over %d issues: median %.3f ms (target under 2), p95 %.3f ms "
                                          "(target under 5); bare MATCH count: median %.3f ms, p95 %.3f ms; "
                                          "ratio %.1f (median), %.1f (p95); load average %.1f",
        what, issueCount, median, p95, floorMedian, floorP95, floorMedian > 0 ? median / floorMedian : 0,
        floorP95 > 0 ? p95 / floorP95 : 0, load[0]);
}

// The floor alone: a bare count of the matches of each query's expression.
void BM_BareMatchCount(benchmark::State &state)
{
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareMatchCount(g_index.expressions[next]));
        next = (next + 1) % g_index.expressions.size();
    }
}

// What the user waits for: IssueTextIndex::search from the typed text to the hits on the main
// thread. The floor of the same query is timed beside each search, outside the benchmark's own
// timing, so that a busy machine slows both alike.
void BM_IndexSearch(benchmark::State &state)
{
    std::vector<double> searches;
    std::vector<double> floors;
    std::size_t next = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        timeFloor(state, next, floors);

        const auto start = std::chrono::steady_clock::now();
        const QList<IssueTextHit> found
            = async::runToCompletion(g_index.index->search(orgLogin, typedQueries[next], hitLimit));
        searches.push_back(secondsSince(start));
        hits += std::size_t(found.size());
        next = (next + 1) % std::size(typedQueries);
    }
    if (hits == 0)
        state.SkipWithError("no search found anything");
    report(state, searches, floors, "Search through the index");
}

// The same on this thread with a connection of its own, without the hand-over to the worker: what
// the hand-over adds is the difference.
void BM_DatabaseSearch(benchmark::State &state)
{
    IssueTextDatabase database(g_index.index->path());
    std::vector<double> searches;
    std::vector<double> floors;
    std::size_t next = 0;
    for (auto _ : state) {
        timeFloor(state, next, floors);

        const auto start = std::chrono::steady_clock::now();
        const std::optional<QStringList> phrases = issuetext::matchPhrases(typedQueries[next]);
        benchmark::DoNotOptimize(database.search(phrases.value_or(QStringList()), orgLogin, hitLimit));
        searches.push_back(secondsSince(start));
        next = (next + 1) % std::size(typedQueries);
    }
    report(state, searches, floors, "Search on this thread");
}

BENCHMARK(BM_BareMatchCount)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_IndexSearch)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_DatabaseSearch)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, build, [] {
        for (const auto &[what, summary] : g_summaries)
            std::printf("%s\n", qPrintable(summary));
        sqlite3_close(g_index.floor);
        g_index.index.reset();
    });
}
