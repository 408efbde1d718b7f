// The Board Hygiene page's main-thread work over the large organisation's 30,000 issues: the
// checks of the workflow board arrive from the worker and the page shows them (its list's rows,
// their columns and the sections' headers laid out and painted), as at every change of the history
// or the settings while the page is shown. The worker hands back checks worked out once
// beforehand, so what is timed is what the main thread does with them. One frame is 16 ms. Beside
// it, the floor: one repaint of the page as it stands.
#include "FloorRatio.h"
#include "KeyTurns.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "app/FeatureSlices.h"
#include "boards/ProjectStore.h"
#include "boardtools/views/BoardHygieneView.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "issues/IssueWorkflowSettings.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

const QString orgLogin = QStringLiteral("acme");
// The instant the large history was made at, so that its checks hold its issues.
const QDateTime historyNow(QDate(2025, 6, 2), QTime(9, 0), QTimeZone::utc());

IssueHistory g_history;
floorratio::Summaries g_summaries;

void prepare()
{
    g_history = largehistory::make(orgLogin);
    std::printf("History: %lld issues\n", static_cast<long long>(g_history.issues.size()));
    std::fflush(stdout);
}

//! Runs the events the page's work posted (layouts, deferred deletions, queued calls) and paints it.
void settle(QWidget &page)
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    page.repaint();
}

bool settled(BoardHygieneView &page)
{
    QElapsedTimer waited;
    waited.start();
    while (page.computing()) {
        if (waited.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

//! The stores over the large history with a workflow board, and the page over them, its checks
//! worked out once and handed back by its worker at each ask.
struct Shown
{
    explicit Shown(QSize size)
    {
        configs.addSlices(features::registerSlices);
        IssueHistory history = g_history;
        issues.setHistory(std::move(history));
        configs.updateSlice<IssueWorkflowSettings>(orgLogin, [](IssueWorkflowSettings &settings) {
            IssueWorkflow workflow;
            workflow.projectNumber = 1;
            settings.issueWorkflow = workflow;
        });
        checks = boardhygiene::compute(configs.config(orgLogin), g_history, historyNow);
        page.setChecksFunction([this](const OrgConfig &, const IssueHistory &, const QDateTime &) { return checks; });
        page.resize(size);
        page.show();
        if (!settled(page) || page.state() != QStringLiteral("list"))
            benchFail(QStringLiteral("the page shows no checks"));
        settle(page);
    }

    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
    OrgConfigStore configs{database, preferences};
    ProjectStore projects{auth, activity, accounts};
    boardhygiene::Checks checks;
    BoardHygieneView page{{issues, configs, projects, auth, preferences, orgLogin, {}, {}}};
};

void BM_BoardHygieneShowChecks(benchmark::State &state)
{
    Shown shown(QSize(1400, 900));
    BoardHygieneView &page = shown.page;
    const boardhygiene::Checks &checks = shown.checks;

    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        const auto floorStart = std::chrono::steady_clock::now();
        page.repaint();
        floors.push_back(floorratio::secondsSince(floorStart));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Asked again from scratch: the result arrives as a new one does after a change.
        page.setChecksFunction([checks](const OrgConfig &, const IssueHistory &, const QDateTime &) { return checks; });
        if (!settled(page))
            benchFail(QStringLiteral("the checks never arrived"));
        settle(page);
        times.push_back(floorratio::secondsSince(start));
    }
    g_summaries.report(state, times, floors, "Board Hygiene page shows new checks, laid out and painted",
                       QStringLiteral("%1 issues in %2 checks").arg(checks.checks.total).arg(checks.checks.groups.size()));
}

// End then Home on the list of checks with no current row: the jump a reader makes, painted, on a
// page of the size given (the walk's window, and the larger one it is resized to).
void BM_BoardHygieneEndAndHome(benchmark::State &state)
{
    Shown shown(QSize(int(state.range(0)), int(state.range(1))));
    keyturns::endAndHome(state, g_summaries, *shown.page.list(), shown.page, "Board Hygiene, End then Home on its list",
                         QStringLiteral("%1 issues in %2 checks").arg(shown.checks.checks.total).arg(shown.checks.checks.groups.size()));
}

// What an issue's drawer opening asks of the page beneath: the board store announces a load (the
// drawer's board fields), and the page follows it while shown, laid out and painted.
void BM_BoardHygieneBoardLoadWhileShown(benchmark::State &state)
{
    Shown shown(QSize(1280, 800));
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&shown] {
            Q_EMIT shown.projects.cacheChanged(orgLogin);
            settle(shown.page);
        },
        [&shown] {
            const auto start = std::chrono::steady_clock::now();
            shown.page.repaint();
            return floorratio::secondsSince(start);
        },
        "Board Hygiene, a board load heard while shown", QStringLiteral("%1 checks").arg(shown.checks.checks.groups.size()));
}

BENCHMARK(BM_BoardHygieneShowChecks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardHygieneEndAndHome)->Args({1280, 800})->Args({1600, 1000})->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardHygieneBoardLoadWhileShown)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    // The page is built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_history = {};
    });
}
