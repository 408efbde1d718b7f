// The Scorecard's data and the cells of the seven computed measurables, weekly, All time, from the
// large delivery history (20,000 merged pull requests): what the page works out once per change of
// the history, settings, cadence, range or hidden items. One frame is 16 ms. And the weekly
// digest's text from the same history, which its sheet builds when it opens (50 ms). Beside each,
// the floor: one pass over the same history reading each pull request's merge time.
#include "FloorRatio.h"
#include "LargeMetricsHistory.h"
#include "LargeWorld.h"
#include "foundation/Json.h"
#include "insights/Scorecard.h"
#include "insights/WeeklyDigest.h"
#include "metrics/DeliveryComputation.h"
#include "metrics/GoalEvaluation.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const QString orgLogin = QStringLiteral("acme");

MetricsHistory g_history;
QList<Person> g_members;
QList<Measurable> g_measurables;
floorratio::Summaries g_summaries;

void prepare()
{
    g_history = json::decode<MetricsHistory>(json::encode(largemetrics::make(orgLogin)));
    for (const QString &login : largemetrics::people())
        g_members.append(Person{login, login.toUpper(), std::nullopt});
    MetricGoals goals;
    goals.org = MetricGoals::Targets{24, 4, 0.3, 0.1, 400, 0.8, 50};
    g_measurables = scorecard::measurablesFromGoals(goals);
    std::printf("History: %lld merged pull requests from %s; %lld measurables\n",
                static_cast<long long>(g_history.pullRequests.size()),
                qPrintable(g_history.coveredFrom.toString(Qt::ISODate)), static_cast<long long>(g_measurables.size()));
    std::fflush(stdout);
}

//! Times `work` beside one pass over the history's merge times, and reports the medians and their ratio.
template <typename Work>
void runBesideFloor(benchmark::State &state, const char *what, Work work)
{
    floorratio::timedAgainstFloor(state, g_summaries, std::move(work), [] { return largemetrics::mergeTimesFloor(g_history); },
                                  what, QStringLiteral("%1 pull requests").arg(g_history.pullRequests.size()));
}

void BM_Floor(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(largemetrics::mergeTimesFloor(g_history));
}

// Weekly, All time: the periods back to the history's first week, the data and every row's cells.
void BM_ScorecardWeeklyAllTime(benchmark::State &state)
{
    const QDateTime now = largemetrics::syncedAt();
    runBesideFloor(state, "Scorecard, weekly, All time, seven computed measurables", [&] {
        const QList<scorecard::Period> periods = scorecard::periods(
            0, scorecard::dataStart(g_measurables, std::nullopt, g_history.coveredFrom), now, ScorecardCadence::Weekly);
        const scorecard::Data data(&g_history, periods, OrgConfig{}, {}, {});
        qsizetype cells = 0;
        for (const Measurable &m : g_measurables)
            cells += data.cells(m, now).size();
        benchmark::DoNotOptimize(cells);
        state.counters["periods"] = double(periods.size());
    });
}

// The digest's text as its sheet builds it: the week's numbers, the goals and the Markdown.
void BM_WeeklyDigest(benchmark::State &state)
{
    const QDateTime now = largemetrics::syncedAt();
    MetricGoals goals;
    goals.org = MetricGoals::Targets{24, 4, 0.3, 0.1, 400, 0.8, 50};
    runBesideFloor(state, "Weekly digest text", [&] {
        DeliveryInputs inputs;
        inputs.window = MetricsWindow{7};
        inputs.members = g_members;
        DigestInputs digestInputs;
        digestInputs.orgName = orgLogin;
        digestInputs.metrics = computeOrgMetrics(g_history, inputs, now);
        digestInputs.members = g_members;
        digestInputs.goals = evaluateGoals(goals.org, digestInputs.metrics);
        digestInputs.now = now;
        const QString text = digest::weeklyDigestText(digestInputs);
        benchmark::DoNotOptimize(text.size());
    });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ScorecardWeeklyAllTime)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WeeklyDigest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_history = {};
    });
}
