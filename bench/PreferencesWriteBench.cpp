// A change of a preference as a page switch makes one (the window remembers its page): the main
// thread's share of its write, made on this thread or on a worker, beside the floor of the change
// alone with its write held back.

#include "platform/Preferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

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

void BM_PreferenceChangeFloorWriteHeld(benchmark::State &state) { changeAndTurn(state, Written::held); }
void BM_PreferenceChangeWrittenOnTheMainThread(benchmark::State &state) { changeAndTurn(state, Written::here); }
void BM_PreferenceChangeWrittenInTheBackground(benchmark::State &state) { changeAndTurn(state, Written::background); }

} // namespace

BENCHMARK(BM_PreferenceChangeFloorWriteHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreferenceChangeWrittenOnTheMainThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreferenceChangeWrittenInTheBackground)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
