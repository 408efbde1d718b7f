// A keystroke in the "All issues" search, and a toggle of a filter, over 30,000 issues: the shown
// list and the option counts of the three menus worked out again, as the list does on every change
// of its filters. One frame is 16 ms. Beside it, the floor: one pass over the same records comparing
// one string with each title.
//
// The history is the large one of LargeIssueHistory.h; the list model reads it from an issue store,
// with organisation settings, hidden items and a snapshot as the application has them.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueFilters.h"
#include "issues/IssueStore.h"
#include "issues/OpenIssuesModel.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace {

const QString orgLogin = QStringLiteral("acme");

//! What each keystroke leaves in the search field: typing a word, a second word, and deleting back.
const QStringList keystrokes{
    QStringLiteral("l"),       QStringLiteral("lo"),       QStringLiteral("log"),        QStringLiteral("logi"),
    QStringLiteral("login"),   QStringLiteral("login "),   QStringLiteral("login f"),    QStringLiteral("login fl"),
    QStringLiteral("login fl"), QStringLiteral("login f"), QStringLiteral("login "),     QStringLiteral("login"),
    QStringLiteral("logi"),    QStringLiteral("log"),      QStringLiteral("lo"),         QStringLiteral("l"),
    QStringLiteral(""),        QStringLiteral("#1"),       QStringLiteral("#12"),        QStringLiteral("mara"),
};

struct Stores
{
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
    OrgConfigStore configs{database, preferences};
    HiddenStore hidden{database};
    OrgStore orgs{auth, activity, database, preferences, accounts};
};

std::unique_ptr<Stores> g_stores;
QList<const IssueRecord *> g_records;
floorratio::Summaries g_summaries;
using floorratio::secondsSince;

void prepare()
{
    g_stores = std::make_unique<Stores>();
    g_stores->configs.addSlices(orgsettings::registerSlices);
    g_stores->issues.setHistory(largehistory::make(orgLogin));
    for (const IssueRecord &record : g_stores->issues.history(orgLogin)->issues)
        g_records.append(&record);
    std::printf("History: %lld issues\n", static_cast<long long>(g_records.size()));
    std::fflush(stdout);
}

//! The floor: one pass over every record comparing one string.
double timeFloor()
{
    return floorratio::titleScanFloor(g_records);
}

void report(benchmark::State &state, const std::vector<double> &times, const std::vector<double> &floors,
            const char *what)
{
    g_summaries.report(state, times, floors, what, QStringLiteral("%1 issues").arg(g_records.size()));
}

// The floor alone, for the record.
void BM_Floor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(timeFloor());
}

// The shown list and the three menus' options in one pass over every record (open and closed), as
// typed, over an index made once.
void BM_FilterAndCount(benchmark::State &state)
{
    const IssueFilters::Names names = [](const QString &login) { return login; };
    const IssueFilterIndex index(g_records, names);
    QList<int> pool(g_records.size());
    std::iota(pool.begin(), pool.end(), 0);
    std::vector<double> times;
    std::vector<double> floors;
    IssueFilters filters;
    qsizetype next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeFloor());
        filters.search = keystrokes[next];
        next = (next + 1) % keystrokes.size();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        IssueFilterResult result = filterIssues(filters, index, pool, names, QStringLiteral("mara-8"));
        times.push_back(secondsSince(start));
        benchmark::DoNotOptimize(result);
    }
    report(state, times, floors, "Filter and count, one keystroke");
}

// Indexing the whole history for filtering: what a new history (a sync's end) or new names cost
// once, not per keystroke.
void BM_IndexHistory(benchmark::State &state)
{
    const IssueFilters::Names names = [](const QString &login) { return login; };
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeFloor());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        IssueFilterIndex index(g_records, names);
        times.push_back(secondsSince(start));
        benchmark::DoNotOptimize(index);
    }
    report(state, times, floors, "Indexing the history for filtering, once per history");
}

//! Times the list model taking the filters that `next` makes from its current ones, once per
//! iteration, beside the floor.
void timeListEdits(benchmark::State &state, const QString &windowId, const char *what,
                   const std::function<IssueFilters(IssueFilters current, int step)> &next)
{
    OpenIssuesModel model(g_stores->issues, g_stores->configs, g_stores->hidden, g_stores->orgs, g_stores->auth,
                          g_stores->preferences, orgLogin, WindowState(windowId, g_stores->preferences));
    // A history this large is indexed on a worker: time the edits once the list has it.
    while (!model.hasHistory())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::vector<double> times;
    std::vector<double> floors;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeFloor());
        const IssueFilters filters = next(model.filters(), step++);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        model.setFilters(filters);
        times.push_back(secondsSince(start));
    }
    report(state, times, floors, what);
}

// The list itself: a keystroke stored with the window and worked out through the model (the pool
// of open issues, names from the snapshot, the model reset the view reads).
void BM_ListKeystroke(benchmark::State &state)
{
    timeListEdits(state, QStringLiteral("bench-1"), "All issues list, one keystroke", [](IssueFilters filters, int step) {
        filters.search = keystrokes[step % keystrokes.size()];
        return filters;
    });
}

// Toggles of the filter menus and the state switch through the model: a label, an assignee, the
// state (which works the pool out again), each on and off.
void BM_ListToggle(benchmark::State &state)
{
    timeListEdits(state, QStringLiteral("bench-2"), "All issues list, one filter toggle", [](IssueFilters filters, int step) {
        switch (step % 3) {
        case 0:
            filters.labels = filters.labels.isEmpty() ? QSet<QString>{QStringLiteral("bug")} : QSet<QString>{};
            break;
        case 1:
            filters.assignees = filters.assignees.isEmpty() ? QSet<QString>{QStringLiteral("mara-8"), QString()}
                                                            : QSet<QString>{};
            break;
        default:
            filters.state = filters.state == IssueFilters::State::Open ? IssueFilters::State::All
                                                                       : IssueFilters::State::Open;
            break;
        }
        return filters;
    });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_FilterAndCount)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IndexHistory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListKeystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListToggle)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_records.clear();
        g_stores->issues.removeAll();
        g_stores.reset();
    });
}
