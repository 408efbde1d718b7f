// The prioritisation page's figures and its two lists over 30,000 issues, as worked out again on
// every change of a store the page reads. One frame is 16 ms. Beside it, the floor: one pass over
// the same records comparing one string with each title.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "fieldnotes/Capture.h"
#include "fieldnotes/PrioritisationFigures.h"
#include "org/OrgConfig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

const QString orgLogin = QStringLiteral("acme");

IssueHistory g_history;
QList<IssueRecord> g_records;
QList<const IssueRecord *> g_pointers;
floorratio::Summaries g_summaries;
using floorratio::secondsSince;

void prepare()
{
    g_history = largehistory::make(orgLogin);
    g_records = g_history.issues.values();
    for (const IssueRecord &record : g_history.issues)
        g_pointers.append(&record);
    std::printf("History: %lld issues\n", static_cast<long long>(g_records.size()));
    std::fflush(stdout);
}

double timeFloor()
{
    return floorratio::titleScanFloor(g_records);
}

// One render of the page: the summary's figures, the open issues in scope, the triage list and
// the committed-date list.
void BM_PrioritisationRender(benchmark::State &state)
{
    const OrgConfig config;
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeFloor());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        fieldnotes::PrioritisationInputs inputs;
        inputs.issues.reserve(g_pointers.size());
        for (const IssueRecord &record : g_history.issues)
            inputs.issues.append(&record);
        inputs.config = &config;
        inputs.board = 1;
        inputs.dateField = QStringLiteral("Committed");
        inputs.now = QDateTime::currentDateTimeUtc();
        const fieldnotes::PrioritisationFigures figures = fieldnotes::prioritisationFigures(inputs);
        const QList<const IssueRecord *> open = fieldnotes::openIssues(&g_history, config, {}, std::nullopt);
        const auto triage = fieldnotes::triageIssues(open, 1);
        const auto committed = fieldnotes::committedIssues(open, 1, QStringLiteral("Committed"));
        times.push_back(secondsSince(start));
        benchmark::DoNotOptimize(figures);
        benchmark::DoNotOptimize(triage);
        benchmark::DoNotOptimize(committed);
    }
    g_summaries.report(state, times, floors, "Prioritisation figures and both lists, one render",
                       QStringLiteral("%1 issues").arg(g_records.size()));
}

BENCHMARK(BM_PrioritisationRender)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_records.clear();
    });
}
