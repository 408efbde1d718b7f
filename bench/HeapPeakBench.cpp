// The most the process holds while a sync's replies are decoded on several workers: the runs of an
// Actions history the size of the large organisation's (50,000) arrive in replies of a few
// megabytes each, on eight threads at once, and each thread keeps the runs it decoded and lets go
// of the reply and what decoding it made. Reported: the resident peak over what the kept runs hold
// (peak_vs_held). First with the C library's own heap settings, then with the program's
// (memory::configureHeap, which its main calls first thing).
#include "LargeActionsHistory.h"
#include "LargeWorld.h"

#include "actions/ActionsHistory.h"
#include "foundation/Memory.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

//! The replies, each a history of some of the runs in the cache's form.
QList<QByteArray> g_replies;
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC);
constexpr qint64 runs = 50000;
constexpr qint64 runsPerReply = 5000;
constexpr int threads = 8;

void makeReplies()
{
    const ActionsHistory history = largeactions::make(QStringLiteral("acme"), runs, kNow);
    QList<qint64> ids = history.runs.keys();
    std::sort(ids.begin(), ids.end());
    for (qsizetype from = 0; from < ids.size(); from += runsPerReply) {
        ActionsHistory reply;
        reply.orgLogin = history.orgLogin;
        reply.repositories = history.repositories;
        for (qsizetype i = from; i < std::min(ids.size(), from + runsPerReply); ++i)
            reply.runs.insert(ids[i], history.runs.value(ids[i]));
        g_replies.append(actionscache::encode(reply));
    }
}

//! Starts the kernel's peak resident size (VmHWM) again from the present size.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

//! What the C library has handed out and not had back, in MB.
double inUseMegabytes()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

//! The replies of every `threads`-th place from `first`, each decoded and its runs kept.
QList<WorkflowRun> decodeReplies(qsizetype first)
{
    QList<WorkflowRun> kept;
    for (qsizetype i = first; i < g_replies.size(); i += threads) {
        // The reply's bytes as they arrive: a buffer of this thread's own.
        const QByteArray bytes(g_replies[i].constData(), g_replies[i].size());
        std::optional<ActionsHistory> page = actionscache::decode(bytes);
        if (!page)
            benchFail(QStringLiteral("a reply did not decode"));
        for (WorkflowRun &run : page->runs)
            kept.append(std::move(run));
    }
    return kept;
}

void measure(benchmark::State &state, const char *what)
{
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        memory::returnFreedPages();
        if (!resetPeak()) {
            state.SkipWithError("the kernel's peak resident size cannot be started again here");
            return;
        }
        const double base = memory::residentMegabytes();
        const double inUseBefore = inUseMegabytes();
        std::vector<QList<WorkflowRun>> kept(threads);
        {
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back([&kept, t] { kept[std::size_t(t)] = decodeReplies(t); });
            for (std::thread &worker : workers)
                worker.join();
        }
        held = inUseMegabytes() - inUseBefore;
        peak = memory::peakResidentMegabytes() - base;
        qsizetype count = 0;
        for (const QList<WorkflowRun> &each : kept)
            count += each.size();
        if (count != runs) {
            state.SkipWithError("the replies decoded a different number of runs");
            return;
        }
        kept.clear();
    }
    state.counters["peak_mb"] = peak;
    state.counters["held_mb"] = held;
    state.counters["peak_vs_held"] = held > 0 ? peak / held : 0;
    std::printf("%s: the resident peak is %.0f MB, %.2fx the %.0f MB the kept runs hold\n", what, peak,
                held > 0 ? peak / held : 0, held);
}

// Registered first: the C library's settings can be changed for the run, not undone.
void BM_RepliesOnEightThreadsWithTheLibrarysHeap(benchmark::State &state)
{
    measure(state, "the C library's heap");
}

void BM_RepliesOnEightThreadsWithTheProgramsHeap(benchmark::State &state)
{
    memory::configureHeap();
    measure(state, "the program's heap");
}

BENCHMARK(BM_RepliesOnEightThreadsWithTheLibrarysHeap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RepliesOnEightThreadsWithTheProgramsHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeReplies);
}
