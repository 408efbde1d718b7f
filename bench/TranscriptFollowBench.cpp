// Following a session's transcript: a 200 MB transcript of Claude Code lines read from the start
// (as a session found with a long history is caught up, 4,000,000 bytes a read), then the same file
// growing while it is followed, one read a second as the session store reads it. Beside each, the
// floor: a bare read of the same new bytes from the file (open, size, read, close), so the ratio is
// what parsing and summing up costs on top of getting the bytes. The growing case also prints the
// share of one core that following takes: the median time of a read of one second's growth.
#include "FloorRatio.h"
#include "LargeWorld.h"
#include "sessions/TranscriptReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 transcriptBytes = 200 * 1000 * 1000;
// A busy session's second: a few tool calls with their output, replies and a cost line.
constexpr qsizetype growthPerSecond = 64 * 1024;

std::unique_ptr<QTemporaryDir> g_dir;
QString g_path;
std::unique_ptr<TranscriptFile> g_followed;
int g_block = 0;
floorratio::Summaries g_summaries;
using floorratio::secondsSince;

// One exchange as Claude Code writes it: a prompt, a shell call with a few kilobytes of output, an
// edit, a reply and the run's cost.
QByteArray exchange(int n)
{
    const QByteArray id = QByteArray::number(n);
    const QByteArray stamp = "2026-03-02T10:" + QByteArray::number(10 + n % 50) + ":"
        + QByteArray::number(10 + n % 49) + ".123Z";
    const QByteArray head = R"j({"parentUuid":"p-)j" + id
        + R"j(","isSidechain":false,"userType":"external","cwd":"/home/dev/Dovrin/acme/api.worktrees/fix-login","sessionId":"0f0e0d0c-1111-4222-8333-444455556666","version":"2.0.0",)j";
    const QByteArray usage
        = R"j("usage":{"input_tokens":6,"cache_creation_input_tokens":1200,"cache_read_input_tokens":)j" + id
        + R"j(,"output_tokens":80})j";
    QByteArray output;
    for (int line = 0; output.size() < 3000; ++line)
        output += "    ok " + QByteArray::number(line) + " - handles the case of a login that expired\\n";
    QByteArray out;
    out += head + R"j("type":"user","message":{"role":"user","content":"Now look at the token refresh, step )j" + id
        + R"j(."},"uuid":"u-)j" + id + R"j(","timestamp":")j" + stamp + "\"}\n";
    out += head + R"j("type":"assistant","message":{"id":"msg_)j" + id
        + R"j(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[{"type":"tool_use","id":"toolu_b)j"
        + id + R"j(","name":"Bash","input":{"command":"npm test -- auth","description":"Run the auth tests"}}],"stop_reason":null,)j"
        + usage + R"j(},"uuid":"a-)j" + id + R"j(","timestamp":")j" + stamp + "\"}\n";
    out += head + R"j("type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_b)j" + id
        + R"j(","content":")j" + output + R"j(","is_error":false}]},"uuid":"r-)j" + id + R"j(","timestamp":")j" + stamp + "\"}\n";
    out += head + R"j("type":"assistant","message":{"id":"msg_e)j" + id
        + R"j(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[{"type":"tool_use","id":"toolu_e)j"
        + id + R"j(","name":"Edit","input":{"file_path":"/home/dev/Dovrin/acme/api.worktrees/fix-login/src/auth/refresh.ts","old_string":"if (expired)","new_string":"if (expired && !refreshing)"}}],"stop_reason":null,)j"
        + usage + R"j(},"uuid":"e-)j" + id + R"j(","timestamp":")j" + stamp + "\"}\n";
    out += head + R"j("type":"assistant","message":{"id":"msg_t)j" + id
        + R"j(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[{"type":"text","text":"The refresh no longer races the expiry check; the auth tests pass. Next I would look at the logout path, which has the same pattern."}],"stop_reason":"end_turn",)j"
        + usage + R"j(},"uuid":"t-)j" + id + R"j(","timestamp":")j" + stamp + "\"}\n";
    out += R"j({"type":"cost-state","startTime":1767225600000,"totalCostUSD":)j" + QByteArray::number(0.01 * n)
        + R"j(,"modelUsage":{"claude-sonnet-4-5-20250929":{"inputTokens":1200,"outputTokens":80}}})j" "\n";
    return out;
}

void append(qint64 atLeast)
{
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        benchFail(QStringLiteral("cannot write %1").arg(g_path));
    QByteArray bytes;
    while (bytes.size() < atLeast)
        bytes += exchange(g_block++);
    file.write(bytes);
}

qint64 fileSize()
{
    return QFile(g_path).size();
}

//! The floor: the bytes from `from` to the end of the file, read as the follower reads them.
double timeBareRead(qint64 from, qint64 portion)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> buffer(std::size_t(std::min<qint64>(portion, fileSize() - from) + 1));
    qint64 at = from;
    for (;;) {
        const int fd = ::open(QFile::encodeName(g_path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat status = {};
        ::fstat(fd, &status);
        const qint64 wanted = std::min<qint64>(status.st_size - at, portion);
        if (wanted <= 0) {
            ::close(fd);
            break;
        }
        const ssize_t got = ::pread(fd, buffer.data(), std::size_t(wanted), at);
        ::close(fd);
        if (got <= 0)
            break;
        at += got;
    }
    benchmark::DoNotOptimize(buffer.data());
    return secondsSince(start);
}

void prepare()
{
    g_dir = std::make_unique<QTemporaryDir>();
    g_path = g_dir->filePath(QStringLiteral("0f0e0d0c-1111-4222-8333-444455556666.jsonl"));
    append(transcriptBytes);
    std::printf("Transcript: %.1f MB, %d exchanges of %lld bytes\n", double(fileSize()) / 1e6, g_block,
                static_cast<long long>(exchange(0).size()));
    std::fflush(stdout);
}

// A session with 200 MB of history, read from the start, 4,000,000 bytes a read.
void BM_CatchUp(benchmark::State &state)
{
    std::vector<double> times;
    std::vector<double> floors;
    const qint64 size = fileSize();
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeBareRead(0, TranscriptReader::maxReadBytes));
        TranscriptFile file(g_path);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        while (file.readTo() < size)
            file.follow();
        times.push_back(secondsSince(start));
        if (file.summary().events.size() != SessionTranscript::maxEvents)
            benchFail(QStringLiteral("the catch-up kept %1 events").arg(file.summary().events.size()));
        state.counters["MB_per_s"] = double(size) / 1e6 / times.back();
    }
    g_summaries.report(state, times, floors, "Catching up with a 200 MB transcript",
                       QStringLiteral("%1 MB in reads of 4,000,000 bytes").arg(size / 1000000));
}

// The same transcript growing by a busy session's second between reads, followed once a second.
void BM_Growing(benchmark::State &state)
{
    if (!g_followed) {
        g_followed = std::make_unique<TranscriptFile>(g_path);
        while (g_followed->readTo() < fileSize())
            g_followed->follow();
    }
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 from = fileSize();
        append(growthPerSecond);
        floors.push_back(timeBareRead(from, TranscriptReader::maxReadBytes));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool changed = g_followed->follow();
        times.push_back(secondsSince(start));
        if (!changed || g_followed->readTo() != fileSize())
            benchFail(QStringLiteral("a read of the new bytes missed them"));
    }
    g_summaries.report(state, times, floors, "Following a growing 200 MB transcript",
                       QStringLiteral("%1 KB of new lines a read").arg(growthPerSecond / 1024));
    const double share = floorratio::median(times) * 100.0; // one read a second
    std::printf("Following, one read a second of %lld KB growth: %.3f%% of a core (the target is under 1%%)\n",
                static_cast<long long>(growthPerSecond / 1024), share);
    state.counters["core_percent"] = share;
}

// A second in which the session wrote nothing: what a read costs when there is nothing new.
void BM_Quiet(benchmark::State &state)
{
    if (!g_followed)
        benchFail(QStringLiteral("run BM_Growing first"));
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeBareRead(fileSize(), TranscriptReader::maxReadBytes));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(g_followed->follow());
        times.push_back(secondsSince(start));
    }
    g_summaries.report(state, times, floors, "A read with nothing new", QStringLiteral("no new bytes"));
}

BENCHMARK(BM_CatchUp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Growing)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_Quiet)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_followed.reset();
        g_dir.reset();
    });
}
