// Everything the Overview shows of a window, computed from a loaded delivery history: the window's
// numbers and the comparison period's, the goals, the people, repository and reviewer rows and the
// weekly series, as DeliveryReport computes them once per change of its inputs (a window, team or
// settings change from the history's merge order, a new history revision with that order made
// first). One frame is 16 ms. Beside it, the floor: one pass over the same history reading each
// pull request's merge time.
//
// The history is the large one of LargeMetricsHistory.h (20,000 merged pull requests, 200 people),
// read back from its stored form.
#include "FloorRatio.h"
#include "LargeMetricsHistory.h"
#include "LargeWorld.h"
#include "MainThreadBusy.h"
#include "foundation/Json.h"
#include "metrics/DeliveryReport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString orgLogin = QStringLiteral("acme");

MetricsHistory g_history;
std::unique_ptr<MergeOrder> g_order;
QList<Person> g_members;
MetricGoals g_goals;
floorratio::Summaries g_summaries;

void prepare()
{
    // Loaded as the application loads it: through the cache file's form, whose dates are plain UTC
    // instants.
    g_history = json::decode<MetricsHistory>(json::encode(largemetrics::make(orgLogin)));
    g_order = std::make_unique<MergeOrder>(g_history, 1);
    for (const QString &login : largemetrics::people())
        g_members.append(Person{login, login.toUpper(), std::nullopt});
    g_goals.org = MetricGoals::Targets{24, 4, 0.3, 0.1, 400, 0.8, 50};
    std::printf("History: %lld merged pull requests, %lld members\n",
                static_cast<long long>(g_history.pullRequests.size()), static_cast<long long>(g_members.size()));
    std::fflush(stdout);
}

//! Times `work` beside one pass over the history's merge times, and reports the medians and their ratio.
template <typename Work>
void runBesideFloor(benchmark::State &state, const char *what, Work work)
{
    floorratio::timedAgainstFloor(state, g_summaries, std::move(work), [] { return largemetrics::mergeTimesFloor(g_history); },
                                  what, QStringLiteral("%1 pull requests").arg(g_history.pullRequests.size()));
}

void computeOverview(benchmark::State &state, const char *what, DeliveryInputs inputs)
{
    inputs.members = g_members;
    runBesideFloor(state, what, [&] {
        DeliveryNumbers numbers = computeDeliveryNumbers(*g_order, inputs, g_goals, largemetrics::syncedAt(),
                                                         IsoCalendar::shared());
        benchmark::DoNotOptimize(numbers);
        state.counters["merged"] = double(numbers.metrics.merged.size());
    });
}

// The floor alone, for the record.
void BM_Floor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(largemetrics::mergeTimesFloor(g_history));
}

// The Overview's default: the last 30 days and the 30 before, the whole organisation.
void BM_Overview30Days(benchmark::State &state)
{
    computeOverview(state, "Overview, last 30 days", DeliveryInputs{MetricsWindow{30}, {}, {}, {}, {}, {}});
}

// A longer window: every number over three months and the three before.
void BM_Overview90Days(benchmark::State &state)
{
    computeOverview(state, "Overview, last 90 days", DeliveryInputs{MetricsWindow{90}, {}, {}, {}, {}, {}});
}

// Scoped to a team of twenty.
void BM_Overview30DaysTeam(benchmark::State &state)
{
    const QStringList people = largemetrics::people();
    const Team team{QStringLiteral("T_1"), QStringLiteral("core"), QStringLiteral("Core"), people.mid(0, 20)};
    computeOverview(state, "Overview, last 30 days, a team of 20",
                    DeliveryInputs{MetricsWindow{30}, team, {}, {}, {}, {}});
}

// What a new history revision adds once, before its first computation: its pull requests put in
// merge order.
void BM_MergeOrder(benchmark::State &state)
{
    runBesideFloor(state, "Merge order of a new history revision", [] {
        MergeOrder order(g_history, 2);
        benchmark::DoNotOptimize(order.entries().data());
    });
}

// The whole computation of a new history revision: its merge order, then the Overview's numbers.
void BM_Overview30DaysNewHistory(benchmark::State &state)
{
    DeliveryInputs inputs{MetricsWindow{30}, {}, g_members, {}, {}, {}};
    runBesideFloor(state, "Overview, last 30 days, from a new history revision", [&] {
        const MergeOrder order(g_history, 2);
        DeliveryNumbers numbers = computeDeliveryNumbers(order, inputs, g_goals, largemetrics::syncedAt(),
                                                         IsoCalendar::shared());
        benchmark::DoNotOptimize(numbers);
    });
}

// What a repaint costs the report once its numbers are there: the page hands it the same inputs
// again and reads the cached numbers.
void BM_ReportUnchangedInputs(benchmark::State &state)
{
    DeliveryReport report;
    report.setClock([] { return largemetrics::syncedAt(); });
    report.setHistory(&g_history, 1);
    report.setMembers(g_members);
    report.setGoals(g_goals);
    report.settle();
    runBesideFloor(state, "Report asked again with unchanged inputs", [&] {
        report.setHistory(&g_history, 1);
        report.setWindow(MetricsWindow{30});
        report.setMembers(g_members);
        report.setGoals(g_goals);
        benchmark::DoNotOptimize(report.numbers().get());
        if (report.isComputing())
            benchFail(QStringLiteral("unchanged inputs started a computation"));
    });
}

// A window change's numbers landing, as a page showing them meets it: the main thread's own time
// from the change (the report copies its inputs and starts its worker) until the new numbers are
// applied and the ones they replace let go. The worker's computation is not counted; one turn of
// this must stay within a frame however large the window's numbers.
void landWindow(benchmark::State &state, const char *what, MetricsWindow from, MetricsWindow to)
{
    DeliveryReport report;
    report.setClock([] { return largemetrics::syncedAt(); });
    report.setHistory(&g_history, 1);
    report.setMembers(g_members);
    report.setGoals(g_goals);
    report.setWindow(from);
    report.settle();
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        MainThreadBusy busy;
        QMetaObject::Connection landed;
        busy.start();
        const bool arrived = busy.runUntil([&](std::function<void()> done) {
            landed = QObject::connect(&report, &DeliveryReport::numbersChanged, std::move(done));
            report.setWindow(to);
        });
        times.push_back(busy.stop());
        QObject::disconnect(landed);
        if (!arrived)
            benchFail(QStringLiteral("the numbers of the new window never landed"));
        state.PauseTiming();
        report.setWindow(from);
        report.settle();
        floors.push_back(largemetrics::mergeTimesFloor(g_history));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, what, QStringLiteral("%1 pull requests").arg(g_history.pullRequests.size()));
}

void BM_WiderWindowLands(benchmark::State &state)
{
    landWindow(state, "Window 30 -> 90 days landing on the main thread", MetricsWindow{30}, MetricsWindow{90});
}

void BM_NarrowerWindowLands(benchmark::State &state)
{
    landWindow(state, "Window 90 -> 30 days landing on the main thread", MetricsWindow{90}, MetricsWindow{30});
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_Overview30Days)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Overview90Days)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Overview30DaysTeam)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MergeOrder)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Overview30DaysNewHistory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReportUnchangedInputs)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_WiderWindowLands)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NarrowerWindowLands)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_order.reset();
        g_history = {};
    });
}
