// A session's changes read and shown: a status report of 2,000 changed files and a 4,000-row diff
// of the selected one parsed, and the changes pane (its file list and diff rows) rebuilt from them,
// as one reload of the changes model does it. Beside it, the floor: one pass over the same bytes
// counting line feeds. One frame is 16 ms.

#include "FloorRatio.h"
#include "foundation/Async.h"
#include "platform/Preferences.h"
#include "sessions/SessionChanges.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionChangesPane.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

floorratio::Summaries g_summaries;

//! A status report of `files` changed files in one worktree; `variant` changes every count, so that
//! each reload has something new to show.
QByteArray statusReport(int files, int variant)
{
    QByteArray numstat = "\x1enumstat\n";
    QByteArray status = "\x1estatus\n";
    QByteArray staged = "\x1estaged\n";
    for (int i = 0; i < files; ++i) {
        const QByteArray path = "src/module" + QByteArray::number(i % 40) + "/file" + QByteArray::number(i) + ".cpp";
        status += (i % 7 == 0 ? "A\t" : i % 11 == 0 ? "D\t" : "M\t") + path + '\n';
        numstat += QByteArray::number(i % 50 + variant) + '\t' + QByteArray::number(i % 9) + '\t' + path + '\n';
        if (i % 5 == 0)
            staged += path + '\n';
    }
    return "\x1eworktree\t.\n\x1e" "base\tHEAD\t\n\x1epush\t2\n" + staged + status + numstat + "\x1euntracked\n";
}

QByteArray diffText(int rows, int variant)
{
    QByteArray text = "diff --git a/src/module0/file0.cpp b/src/module0/file0.cpp\nindex 1..2 100644\n"
                      "--- a/src/module0/file0.cpp\n+++ b/src/module0/file0.cpp\n";
    int written = 0;
    int line = 1;
    while (written < rows) {
        text += "@@ -" + QByteArray::number(line) + ",30 +" + QByteArray::number(line) + ",31 @@ void f()\n";
        ++written;
        for (int i = 0; i < 32 && written < rows; ++i, ++written)
            text += (i % 8 == 3 ? "-" : i % 8 == 4 || i % 8 == 5 ? "+" : " ") + QByteArray("    value = compute(") +
                    QByteArray::number(line + i + variant) + ");\n";
        line += 40;
    }
    return text;
}

double timeFloor(const QByteArray &status, const QByteArray &diff)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(status.count('\n') + diff.count('\n'));
    return floorratio::secondsSince(start);
}

void BM_ReloadAndShow(benchmark::State &state)
{
    QTemporaryDir folder;
    qputenv("DOVRIN_DATA_DIR", folder.filePath(QStringLiteral("data")).toUtf8());
    qputenv("DOVRIN_CONFIG_DIR", folder.filePath(QStringLiteral("config")).toUtf8());
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    CodeSession session;
    session.id = QUuid::createUuid();
    session.repo = QStringLiteral("api");
    session.branch = QStringLiteral("42-fix");
    session.remoteWorkspace = QStringLiteral("/w");
    const QByteArray statuses[2] = {statusReport(2000, 0), statusReport(2000, 1)};
    const QByteArray diffs[2] = {diffText(4000, 0), diffText(4000, 1)};
    int variant = 0;
    SessionChanges changes(preferences);
    changes.setScriptRunner([&](QString script, SessionChanges::Runner) -> QCoro::Task<SessionChanges::ShellResult> {
        const QByteArray bytes = script.contains(u"report()") ? statuses[variant] : diffs[variant];
        co_return SessionChanges::ShellResult{true, bytes, {}};
    });
    SessionsEnvironment environment{store, preferences};
    SessionChangesPane pane(environment, session, changes);
    pane.resize(480, 900);
    pane.show();
    async::runToCompletion(changes.reload(session));
    changes.setSelected(QStringLiteral("/w/api.worktrees/42-fix\nsrc/module0/file0.cpp"));
    async::runToCompletion(changes.reload(session));
    QCoreApplication::processEvents();

    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        variant = 1 - variant;
        floors.push_back(timeFloor(statuses[variant], diffs[variant]));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        async::runToCompletion(changes.reload(session));
        // What a frame does next: lay the rebuilt lists out and paint them.
        pane.repaint();
        times.push_back(floorratio::secondsSince(start));
    }
    if (changes.diff().size() != 4000 || changes.changedFileCount() != 2000)
        state.SkipWithError("the reload did not show the whole report");
    g_summaries.report(state, times, floors, "Reload of 2,000 files and a 4,000-row diff, shown",
                       QStringLiteral("%1 status bytes and %2 diff bytes").arg(statuses[0].size()).arg(diffs[0].size()));
}

BENCHMARK(BM_ReloadAndShow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_summaries.print();
    return 0;
}
