// A change of a preference as a page switch makes one (the window remembers its page): the main
// thread's share of its write, made on this thread or on a worker, beside the floor of the change
// alone with its write held back.

#include "platform/Preferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

enum class Written { held, here, background };

void changeAndTurn(benchmark::State &state, Written written)
{
    QTemporaryDir folder;
    QThreadPool pool;
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    // A file of the size a real one reaches: the organisations' snapshots and the windows' state.
    for (int i = 0; i < 200; ++i)
        preferences.setValue(QStringLiteral("window.%1.selectedTab").arg(i), QStringLiteral("Page Inbox"));
    preferences.sync();
    if (written == Written::held)
        preferences.holdWrites(true);
    if (written == Written::background)
        preferences.writeInBackground(&pool);
    int n = 0;
    for (auto _ : state) {
        preferences.setValue(QStringLiteral("window.1.selectedTab"), QStringLiteral("Page %1").arg(++n));
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The worker's write ends before the next change, so each change starts one write.
        while (preferences.isWriting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.ResumeTiming();
    }
    preferences.holdWrites(false);
    preferences.writeInBackground(nullptr);
}

// Keys a page reads for the first time (its layout, its widths) right after a change whose write
// has begun: on a worker, that write holds the lock Qt's settings share per file until the disk has
// flushed, which a busy disk makes long. The floor reads them with the write held back.
void firstReadsDuringAWrite(benchmark::State &state, Written written)
{
    QTemporaryDir folder;
    {
        Preferences seeded(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
        for (int i = 0; i < 200; ++i)
            seeded.setValue(QStringLiteral("window.%1.selectedTab").arg(i), QStringLiteral("Page Inbox"));
        seeded.sync();
    }
    QThreadPool pool;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto preferences = std::make_unique<Preferences>(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
        if (written == Written::held)
            preferences->holdWrites(true);
        else
            preferences->writeInBackground(&pool);
        preferences->setValue(QStringLiteral("window.0.selectedTab"), QStringLiteral("Page %1").arg(++n));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int i = 1; i < 200; i += 10)
            benchmark::DoNotOptimize(preferences->stringValue(QStringLiteral("window.%1.selectedTab").arg(i)));
        state.PauseTiming();
        while (preferences->isWriting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        preferences->holdWrites(false);
        preferences->writeInBackground(nullptr);
        preferences.reset();
        state.ResumeTiming();
    }
}

void BM_PreferenceChangeFloorWriteHeld(benchmark::State &state) { changeAndTurn(state, Written::held); }
void BM_PreferenceFirstReadsFloorWriteHeld(benchmark::State &state) { firstReadsDuringAWrite(state, Written::held); }
void BM_PreferenceFirstReadsWhileAWriteRuns(benchmark::State &state) { firstReadsDuringAWrite(state, Written::background); }
void BM_PreferenceChangeWrittenOnTheMainThread(benchmark::State &state) { changeAndTurn(state, Written::here); }
void BM_PreferenceChangeWrittenInTheBackground(benchmark::State &state) { changeAndTurn(state, Written::background); }

} // namespace

BENCHMARK(BM_PreferenceChangeFloorWriteHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreferenceChangeWrittenOnTheMainThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreferenceChangeWrittenInTheBackground)->Unit(benchmark::kMicrosecond);
// The timed part is a few microseconds and each round writes the file: a fixed count of rounds.
BENCHMARK(BM_PreferenceFirstReadsFloorWriteHeld)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PreferenceFirstReadsWhileAWriteRuns)->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
