// Decoding a large document through the codec, beside a bare simdjson parse of the same bytes: the
// ratio between the two is the codec's own cost. Encoding the same records is measured too.
#include "foundation/Json.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

namespace {

// The corpus builder fills this type and BenchLabel by position from braces, as in {login, id}, so
// reordering the members would put values in the wrong place or stop the build.
struct BenchUser
{
    QString login;
    qint64 id = 0;

    // The table has to follow the members it names: a static initialiser inside a class sees only
    // what is declared above it.
    static constexpr auto fields = std::tuple{json::field("login", &BenchUser::login), json::field("id", &BenchUser::id)};
};

struct BenchLabel
{
    QString name;
    QString color;
    std::optional<QString> description;

    static constexpr auto fields = std::tuple{json::field("name", &BenchLabel::name),
                                              json::field("color", &BenchLabel::color),
                                              json::orNull("description", &BenchLabel::description)};
};

struct BenchIssue
{
    qint64 id = 0;
    int number = 0;
    QString title;
    std::optional<QString> body;
    QString state;
    bool locked = false;
    BenchUser author;
    QList<BenchUser> assignees;
    QList<BenchLabel> labels;
    int comments = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Unlike the optionals beside it, this is given three forms in makeIssues: a date, an explicit
    // nullptr, or nothing at all.
    json::Presence<QDateTime> closedAt;
    std::optional<QString> milestone;
    double score = 0;
    QUrl url;

    // A member left out of this tuple would be neither written nor read. The entries mix five
    // kinds (field, orNull, defaulted, lossy, presence), so the timings cover more than the plain
    // path.
    static constexpr auto fields = std::tuple{
        json::field("id", &BenchIssue::id),
        json::field("number", &BenchIssue::number),
        json::field("title", &BenchIssue::title),
        json::orNull("body", &BenchIssue::body),
        json::field("state", &BenchIssue::state),
        json::defaulted("locked", &BenchIssue::locked),
        json::field("author", &BenchIssue::author),
        json::field("assignees", &BenchIssue::assignees),
        json::lossy("labels", &BenchIssue::labels),
        json::defaulted("comments", &BenchIssue::comments),
        json::field("createdAt", &BenchIssue::createdAt),
        json::field("updatedAt", &BenchIssue::updatedAt),
        json::presence("closedAt", &BenchIssue::closedAt),
        json::orNull("milestone", &BenchIssue::milestone),
        json::defaulted("score", &BenchIssue::score),
        json::field("url", &BenchIssue::url)};
};

// Decimal megabytes, compared with a running estimate and not with the encoded size.
constexpr qsizetype targetBytes = 40 * 1000 * 1000;

// Issue-like records with escapes, non-ASCII text, 64-bit ids, dates, nested lists and nulls.
QList<BenchIssue> makeIssues()
{
    // With a fixed seed and plain remainders instead of a standard distribution, whose results
    // differ between libraries, the same records come out on each run. Adding, removing or
    // reordering a draw changes everything drawn after it.
    std::mt19937_64 random(20240301);
    // Gives 0 to n - 1. n must be positive, since a remainder by zero is undefined.
    const auto pick = [&](int n) { return int(random() % quint64(n)); };
    const QStringList words = {QStringLiteral("crash"),      QStringLiteral("on"),   QStringLiteral("start"),
                               QStringLiteral("\"quoted\""), QStringLiteral("über"), QStringLiteral("path\\to"),
                               QStringLiteral("line\nbreak"), QStringLiteral("tab\t"), QStringLiteral("naïve"),
                               QStringLiteral("🐛"),          QStringLiteral("the"),  QStringLiteral("board")};
    const auto sentence = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += u' ';
            text += words[pick(int(words.size()))];
        }
        return text;
    };
    QList<BenchUser> people;
    for (int i = 0; i < 200; ++i)
        people.push_back({QStringLiteral("member-%1").arg(i), 1'000'000'000'000LL + i});
    QList<BenchLabel> labels;
    for (int i = 0; i < 30; ++i) {
        // The colour is padded to six hex digits: i = 1 gives 7919, written 001eef. Every third
        // label, starting with the first, has no description, which makes 10 of the 30.
        labels.push_back({QStringLiteral("area: %1").arg(i), QStringLiteral("%1").arg(i * 7919 % 0xFFFFFF, 6, 16, QChar(u'0')),
                          i % 3 == 0 ? std::nullopt : std::optional<QString>(sentence(4))});
    }
    // UTC keeps the dates independent of the time zone of the machine.
    const QDateTime epoch(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);

    QList<BenchIssue> issues;
    qsizetype estimate = 0;
    // The estimate is tested before an issue is built, so the last one carries it to the target or
    // just past it.
    for (int n = 1; estimate < targetBytes; ++n) {
        BenchIssue issue;
        // Far above 2^53, where a double no longer holds every integer, yet below the qint64 limit
        // of about 9.22e18. An id that passed through a double could come back changed.
        issue.id = 9'000'000'000'000'000'000LL - n;
        issue.number = n;
        issue.title = sentence(3 + pick(8));
        // About one issue in five keeps an empty body; the others get 20 to 139 words.
        if (pick(5) != 0)
            issue.body = sentence(20 + pick(120));
        issue.state = pick(3) == 0 ? QStringLiteral("CLOSED") : QStringLiteral("OPEN");
        issue.locked = pick(20) == 0;
        issue.author = people[pick(int(people.size()))];
        // None to two assignees, each drawn independently, so the same person can appear twice.
        // The labels below are drawn likewise, none to four.
        for (int i = pick(3); i > 0; --i)
            issue.assignees.push_back(people[pick(int(people.size()))]);
        for (int i = pick(5); i > 0; --i)
            issue.labels.push_back(labels[pick(int(labels.size()))]);
        issue.comments = pick(40);
        issue.createdAt = epoch.addSecs(qint64(random() % 100'000'000));
        // Adds at most 999,999 seconds, under 12 days, so an update never precedes its creation.
        issue.updatedAt = issue.createdAt.addSecs(pick(1'000'000));
        // A closed issue takes its last update as closing date. Of the open ones, about half get
        // an explicit null and the rest stay as constructed.
        if (issue.state == QStringLiteral("CLOSED"))
            issue.closedAt = issue.updatedAt;
        else if (pick(2) == 0)
            issue.closedAt = nullptr;
        if (pick(2) == 0)
            issue.milestone = QStringLiteral("Q%1").arg(1 + pick(4));
        // Only multiples of 7 come out whole; the others give long fractions, such as 1 / 7 =
        // 0.142857..., so the number code has real digits to handle.
        issue.score = double(random() % 1'000'000) / 7.0;
        issue.url = QUrl(QStringLiteral("https://github.example/org/repo/issues/%1").arg(n));
        // Counts UTF-16 units plus flat allowances for the other fields and for each label.
        // Escapes and non-ASCII letters take more bytes than this in the JSON, so the real size
        // only approximates the target. It must be computed before the issue is moved from.
        estimate += 420 + (issue.body ? issue.body->size() : 0) + issue.title.size() + issue.labels.size() * 60;
        issues.push_back(std::move(issue));
    }
    return issues;
}

struct Corpus
{
    QList<BenchIssue> issues;
    QByteArray json;
};

const Corpus &corpus()
{
    // Built once, by whichever benchmark asks first. Each asks before its loop, so the building is
    // not timed.
    static const Corpus data = [] {
        Corpus c;
        c.issues = makeIssues();
        c.json = json::encode(c.issues);
        // The bare parses pass false for simdjson's realloc_if_needed, which then reads the buffer
        // in place and needs allocated padding after its end. Hence this follows the encoding, and
        // the benchmarks take the bytes by const reference.
        json::reserveForParse(c.json);
        return c;
    }();
    return data;
}

double bareParseSeconds(const QByteArray &bytes)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The parser is constructed before the clock starts, but it allocates its buffers during the
    // parse, so that cost is counted. Freeing them is not.
    const auto start = std::chrono::steady_clock::now();
    if (parser.parse(bytes.constData(), std::size_t(bytes.size()), false).get(root) != simdjson::SUCCESS)
        std::abort();
    benchmark::DoNotOptimize(root);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The baseline: simdjson alone, with a fresh parser per document as the codec has.
void BM_BareParse(benchmark::State &state)
{
    const QByteArray &bytes = corpus().json;
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), std::size_t(bytes.size()), false).get(root) != simdjson::SUCCESS) {
            // SkipWithError does not leave a range-based loop by itself, so the break is needed.
            state.SkipWithError("simdjson could not parse the corpus");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["records"] = double(corpus().issues.size());
}

// simdjson at its best: a parser that already holds buffers big enough. The codec keeps a warm
// parser per thread only for documents of ordinary reply size, so a document this large does not get
// one; this shows what that costs.
void BM_BareParseWarmParser(benchmark::State &state)
{
    const QByteArray &bytes = corpus().json;
    simdjson::dom::parser parser;
    simdjson::dom::element warmUp;
    // This untimed parse makes the parser allocate its buffers. If it fails, the loop below runs
    // no iterations.
    if (parser.parse(bytes.constData(), std::size_t(bytes.size()), false).get(warmUp) != simdjson::SUCCESS)
        state.SkipWithError("simdjson could not parse the corpus");
    for (auto _ : state) {
        // Each parse overwrites the document held by the parser, so an element is valid only until
        // the next one.
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), std::size_t(bytes.size()), false).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson could not parse the corpus");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Parse and decode every record through the codec's field tables. ratio_vs_bare is this time over
// a bare parse's (both with a fresh parser); the bare parse is timed beside each decode, outside the
// benchmark's own timing, so that a busy machine slows both alike.
void BM_Decode(benchmark::State &state)
{
    const QByteArray &bytes = corpus().json;
    double bareSeconds = 0;
    double decodeSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bareSeconds += bareParseSeconds(bytes);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        QList<BenchIssue> issues = json::decode<QList<BenchIssue>>(bytes);
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Checks the outer list only; a difference inside a record would not show here.
        if (issues.size() != corpus().issues.size()) {
            state.SkipWithError("decoded a different number of records");
            break;
        }
        benchmark::DoNotOptimize(issues);
        state.PauseTiming();
        issues = {}; // freeing is not decoding
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["records"] = double(corpus().issues.size());
    // Both sums cover the same iterations, so 60 ms of decoding beside 20 ms of parsing gives 3.
    // Without a measured parse it reports 0 instead of dividing by zero.
    state.counters["ratio_vs_bare"] = bareSeconds > 0 ? decodeSeconds / bareSeconds : 0;
}

// The codec's own share: records from a document parsed once, outside the timing.
void BM_DecodeParsedDocument(benchmark::State &state)
{
    const QByteArray &bytes = corpus().json;
    const json::Document document = json::parse(bytes);
    for (auto _ : state) {
        QList<BenchIssue> issues = document.root().as<QList<BenchIssue>>();
        benchmark::DoNotOptimize(issues);
        // The list is emptied while the clock is paused, so its destructor has nothing left to
        // free in timed code.
        state.PauseTiming();
        issues = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Write every record back to text.
void BM_Encode(benchmark::State &state)
{
    const Corpus &c = corpus();
    qsizetype written = 0;
    for (auto _ : state) {
        // A new writer for each pass, so creating and destroying it belongs to the measured time.
        json::Writer writer(c.json.size());
        writer.value(c.issues);
        written = writer.bytes().size();
        benchmark::DoNotOptimize(writer.bytes().constData());
    }
    state.SetBytesProcessed(state.iterations() * written);
    state.counters["records"] = double(c.issues.size());
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareParseWarmParser)->Unit(benchmark::kMillisecond)->MinTime(0.5);
// The minimum counts measured time only, so the paused bare parses make this run take longer than
// two seconds.
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeParsedDocument)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
