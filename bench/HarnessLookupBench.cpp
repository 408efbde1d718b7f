// The Harness page's issue lookup with 30,000 issues: on a change of the page (a filter, a new
// index) the Issues column of 1,000 plans names each plan's issue from the organisation's history
// through the lookup kept for the history's revision; and, once per revision, the making of that
// lookup; and the repositories the Draft Issues sheet offers, worked out from the history when it
// opens. One frame is 16 ms. Beside each, its floor: one pass over the same plans (or issues)
// comparing one number with each.
//
// The history is the large one of LargeIssueHistory.h, held by an issue store as the application
// holds it.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "harness/DraftIssues.h"
#include "harness/HarnessParsing.h"
#include "harness/IssueLookup.h"
#include "issues/IssueStore.h"
#include "org/OrgConfig.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString orgLogin = QStringLiteral("acme");

struct Stores
{
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
};

std::unique_ptr<Stores> g_stores;
QList<HarnessDocument> g_plans;
floorratio::Summaries g_summaries;

void prepare()
{
    g_stores = std::make_unique<Stores>();
    g_stores->issues.setHistory(largehistory::make(orgLogin));
    const IssueHistory *history = g_stores->issues.history(orgLogin);
    if (!history || history->issues.size() < largehistory::issueCount)
        benchFail(QStringLiteral("the large history was not made"));
    // Each plan names an issue of the history; one in ten names one it does not hold.
    const QList<IssueRecord> records = history->issues.values();
    for (int i = 0; i < 1000; ++i) {
        const IssueRecord &record = records.at((qsizetype(i) * 29) % records.size());
        const qint64 number = i % 10 == 0 ? record.number + 1000000 : record.number;
        const QString text = QStringLiteral("---\nstatus: draft\nissue: %1#%2\n---\n# Plan %3\n").arg(record.repo).arg(number).arg(i);
        g_plans.append(harnessparse::parseDocument(QStringLiteral("plans/plan-%1.md").arg(i), QStringLiteral("sha"),
                                                   HarnessKind::plans, text));
    }
    std::printf("History: %lld issues, %lld plans\n", static_cast<long long>(history->issues.size()),
                static_cast<long long>(g_plans.size()));
    std::fflush(stdout);
}

// The Issues column's text of every plan, as the page draws it after a change.
qsizetype issuesColumn()
{
    const std::shared_ptr<const IssueLookup> lookup = IssueLookup::of(&g_stores->issues, orgLogin);
    qsizetype named = 0;
    for (const HarnessDocument &plan : g_plans) {
        for (const HarnessReference &subject : plan.subjectReferences()) {
            QString part = u'#' + QString::number(subject.number);
            if (const IssueLookup::Entry *record = lookup->record(subject.repo, subject.number)) {
                part += u' ' + record->title;
                ++named;
            }
            benchmark::DoNotOptimize(part);
        }
    }
    return named;
}

double planFloor()
{
    const auto start = std::chrono::steady_clock::now();
    qsizetype n = 0;
    for (const HarnessDocument &plan : g_plans)
        n += plan.tasks == 7;
    benchmark::DoNotOptimize(n);
    return floorratio::secondsSince(start);
}

double issueFloor()
{
    const auto start = std::chrono::steady_clock::now();
    qsizetype n = 0;
    for (const IssueRecord &record : g_stores->issues.history(orgLogin)->issues)
        n += record.number == 7;
    benchmark::DoNotOptimize(n);
    return floorratio::secondsSince(start);
}

void BM_Change(benchmark::State &state)
{
    issuesColumn();
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(planFloor());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(issuesColumn());
        times.push_back(floorratio::secondsSince(start));
    }
    g_summaries.report(state, times, floors, "Harness page, issue lookup on a change", QStringLiteral("1,000 plans, 30,000 issues"));
}

void BM_NewRevision(benchmark::State &state)
{
    const IssueHistory *history = g_stores->issues.history(orgLogin);
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(issueFloor());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        IssueLookup lookup(history);
        benchmark::DoNotOptimize(lookup.size());
        times.push_back(floorratio::secondsSince(start));
    }
    g_summaries.report(state, times, floors, "Issue lookup, made for a new history revision", QStringLiteral("30,000 issues"));
}

void BM_DraftRepos(benchmark::State &state)
{
    const IssueHistory *history = g_stores->issues.history(orgLogin);
    const OrgConfig config;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            const QStringList repos = draftissues::offeredRepos(history, config);
            benchmark::DoNotOptimize(repos.size());
        },
        issueFloor, "Draft Issues sheet, its repositories on a change", QStringLiteral("30,000 issues"));
}

BENCHMARK(BM_Change)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NewRevision)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DraftRepos)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_plans.clear();
        g_stores->issues.removeAll();
        g_stores.reset();
    });
}
