// The CI page's numbers on a history the size of the large organisation's (50,000 runs over 190
// days in 80 repositories, four workflows each): the 30-day window's metrics with the page's week
// buckets and stacked run time, as the page works them out once per change of the history, window,
// settings or granularity; and the job statistics with the duration histogram of one workflow of
// 1,000 runs whose jobs were fetched. One frame is 16 ms. Beside each, the floor measured in the
// same run: one pass over every run comparing one string with its repository.
#include "FloorRatio.h"
#include "LargeActionsHistory.h"
#include "LargeWorld.h"

#include "actions/ActionsMetrics.h"
#include "actions/ActionsStore.h"
#include "storage/OrgHistories.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QThreadPool>


namespace {

ActionsHistory g_history;
QHash<qint64, QList<WorkflowJob>> g_jobs;
QList<WorkflowRun> g_workflowRuns;
floorratio::Summaries g_summaries;
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC);

void makeHistory()
{
    QRandomGenerator random(7);
    g_history = largeactions::make(QStringLiteral("acme"), 50000, kNow);
    for (qint64 id = 1; g_workflowRuns.size() < 1000; ++id) {
        WorkflowRun run = g_history.runs.value(id);
        run.attempt = id % 10 == 0 ? 2 : 1;
        g_workflowRuns.append(run);
        QList<WorkflowJob> jobs;
        for (qint64 attempt = 1; attempt <= run.attempt; ++attempt)
            for (int k = 0; k < 6; ++k) {
                WorkflowJob job;
                job.id = id * 100 + attempt * 10 + k;
                job.runID = id;
                job.runAttempt = attempt;
                job.name = k < 3 ? QStringLiteral("test (os-%1)").arg(k) : QStringLiteral("job %1").arg(k);
                job.status = QStringLiteral("completed");
                job.conclusion = attempt < run.attempt && k == 0 ? QStringLiteral("failure") : QStringLiteral("success");
                job.createdAt = run.createdAt;
                job.startedAt = run.createdAt.addSecs(5 + k);
                job.completedAt = job.startedAt->addSecs(30 + random.bounded(600));
                job.labels = {QStringLiteral("ubuntu-latest")};
                jobs.append(job);
            }
        g_jobs.insert(id, jobs);
    }
}

double runsFloor()
{
    return largeactions::runsFloor(g_history);
}

template<typename Work>
void timed(benchmark::State &state, Work work, const char *what, const QString &over)
{
    floorratio::timedAgainstFloor(state, g_summaries, std::move(work), runsFloor, what, over);
}

void BM_ActionsPageNumbers(benchmark::State &state)
{
    timed(
        state,
        [] {
            const ActionsMetrics metrics = ActionsMetrics::compute(g_history, MetricsWindow{30}, OrgFilters{}, kNow);
            const QList<ActionsBucket> buckets = actionsBuckets(metrics.windowRuns, Granularity::Week, metrics.windowStart, metrics.now);
            const StackedRunTime stacked = metrics.stackedRunTime(Granularity::Week);
            benchmark::DoNotOptimize(buckets.size());
            benchmark::DoNotOptimize(stacked.points.size());
        },
        "CI page numbers, last 30 days", QStringLiteral("%1 runs").arg(g_history.runs.size()));
}

void BM_ActionsJobStats(benchmark::State &state)
{
    timed(
        state,
        [] {
            const QList<JobStats> stats = jobStats(g_workflowRuns, g_jobs, kNow.addDays(-190), kNow);
            QList<double> durations;
            for (const WorkflowRun &run : std::as_const(g_workflowRuns))
                if (const std::optional<double> d = run.duration())
                    durations.append(*d);
            benchmark::DoNotOptimize(stats.size());
            benchmark::DoNotOptimize(DurationHistogram::of(durations).counts[0]);
        },
        "Job statistics and distribution of a workflow", QStringLiteral("1,000 runs with their jobs"));
}

// The trend charts' figures of one period length over the 30-day window's runs: what a Day/Week
// switch worked out on the main thread; the page now works out both lengths with its metrics on
// the worker, and the switch only draws them.
void BM_ActionsTrendOfAGranularity(benchmark::State &state)
{
    const ActionsMetrics metrics = ActionsMetrics::compute(g_history, MetricsWindow{30}, OrgFilters{}, kNow);
    timed(
        state,
        [&metrics] {
            const ActionsTrend daily = ActionsTrend::of(metrics, Granularity::Day);
            benchmark::DoNotOptimize(daily.buckets.size());
        },
        "CI page trend by day, last 30 days (on the worker)", QStringLiteral("%1 runs in the window").arg(metrics.windowRuns.size()));
}

// A Refresh's Actions sync plans each listed repository's windows on the main thread, between the
// repository list landing and the runs' requests: once a pass over the runs for each of the 80
// repositories, now one pass for all of them.
template<bool onePass>
void BM_ActionsSyncPlan(benchmark::State &state)
{
    const QDateTime since = kNow.addDays(-60);
    timed(
        state,
        [since] {
            qsizetype windows = 0;
            if constexpr (onePass) {
                const QHash<QString, QDateTime> oldest = ActionsStore::oldestUnfinishedRuns(g_history);
                for (const ActionsRepository &repository : std::as_const(g_history.repositories))
                    windows += ActionsStore::fetchWindows(g_history, repository.name, since, kNow, &oldest).size();
            } else {
                for (const ActionsRepository &repository : std::as_const(g_history.repositories))
                    windows += ActionsStore::fetchWindows(g_history, repository.name, since, kNow).size();
            }
            benchmark::DoNotOptimize(windows);
        },
        onePass ? "Actions sync plan, one pass over the runs" : "Actions sync plan, a pass per repository (before)",
        QStringLiteral("%1 runs, %2 repositories").arg(g_history.runs.size()).arg(g_history.repositories.size()));
}

// What the main thread spends when a sync's history is put in place of the one held, neither
// sharing the other's runs: a history put was copied in and the one it replaced freed in that turn
// (tens of milliseconds on this size); now it is moved in and the old one freed on a worker.
void BM_ActionsHistoryPutInPlace(benchmark::State &state)
{
    OrgHistories<ActionsHistory> histories;
    const QString org = QStringLiteral("acme");
    for (auto _ : state) {
        state.PauseTiming();
        histories.put(org, largeactions::make(org, 50000, kNow));
        ActionsHistory synced = largeactions::make(org, 50000, kNow);
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
        histories.put(org, std::move(synced));
        benchmark::DoNotOptimize(histories.find(org));
    }
    state.SetLabel("main thread, 50,000 runs replaced");
}

BENCHMARK(BM_ActionsHistoryPutInPlace)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ActionsPageNumbers)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ActionsTrendOfAGranularity)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ActionsJobStats)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_ActionsSyncPlan, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_TEMPLATE(BM_ActionsSyncPlan, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeHistory, [] {
        g_summaries.print();
        g_history = {};
    });
}
