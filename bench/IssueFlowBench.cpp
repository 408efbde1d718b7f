// The issue flow page's numbers on the large organisation's 30,000 issues: the window's metrics with
// their daily samples, the week buckets, the breakdown and its bar scale, as the page works them out
// once per change of the history, window, team or workflow. One frame is 16 ms. Beside it, the floor
// measured in the same run: one pass over every record comparing one string with its title.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "flow/IssueMetrics.h"
#include "foundation/Json.h"
#include "issues/IssueRecords.h"
#include "stats/StatsCells.h"

#include <benchmark/benchmark.h>

namespace {

IssueHistory g_history;
floorratio::Summaries g_summaries;
// Now as the program reads the clock: in UTC.
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC);

double historyFloor()
{
    return floorratio::titleScanFloor(g_history.issues);
}

void pageNumbers(qint64 window)
{
    const IssueMetrics metrics(g_history.issues, MetricsWindow{window}, std::nullopt, OrgConfig{}, kNow);
    const QList<IssueMetrics::Bucket> buckets = metrics.buckets(Granularity::Week, kNow);
    const QList<IssueMetrics::Group> groups = metrics.groups(IssueMetrics::Grouping::Type);
    QList<double> medians;
    for (const IssueMetrics::Group &group : groups) {
        if (group.cycleTime.median)
            medians.append(*group.cycleTime.median);
    }
    const BarScale scale = BarScale::of(medians);
    benchmark::DoNotOptimize(buckets.size());
    benchmark::DoNotOptimize(scale.full);
}

void BM_IssueFlowNumbers(benchmark::State &state, qint64 window, const char *what)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pageNumbers(window);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        floors.push_back(historyFloor());
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, what, QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

BENCHMARK_CAPTURE(BM_IssueFlowNumbers, last30days, 30, "Issue flow page numbers, last 30 days")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_IssueFlowNumbers, last90days, 90, "Issue flow page numbers, last 90 days (on a worker)")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            // Through the cache file's codec, as the store holds a history it loaded: its instants
            // in UTC, as the program reads them, rather than in a named zone.
            g_history = json::decode<IssueHistory>(json::encode(largehistory::make(QStringLiteral("large"))));
        },
        [] {
            g_summaries.print();
            g_history = {};
        });
}
