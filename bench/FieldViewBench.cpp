// What a field view's page works out on a change of the view (a filter ticked) and on a keystroke
// in its search, over the large organisation's 30,000 issues: the view's issues selected and
// sorted by a key, the search applied, the groups two levels deep, and the four quick chips'
// values with their counts; and the keystroke as the page makes it, over the selection it keeps.
// One frame is 16 ms. Beside each, the floor: one pass over the same
// records comparing one string with each title.
//
// The view takes the open issues of every board whose type is Bug or Feature, sorted by label,
// grouped by repository and then assignee.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"
#include "fieldviews/FieldViewModels.h"
#include "fieldviews/FieldViewPageRules.h"
#include "issues/IssueWorkflow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

const QString orgLogin = QStringLiteral("acme");
const QDateTime historyNow(QDate(2025, 6, 2), QTime(9, 0), QTimeZone::utc());

IssueHistory g_history;
QList<IssueRecord> g_records;
FieldView g_view;
floorratio::Summaries g_summaries;

void prepare()
{
    g_history = largehistory::make(orgLogin);
    g_records = g_history.issues.values();
    g_view = FieldView::named(QUuid::createUuid(), QStringLiteral("Bugs and features"));
    g_view.dimensions = {FieldKey::of(FieldKey::Case::repository), FieldKey::of(FieldKey::Case::assignee)};
    FieldFilter types{QUuid::createUuid(), FieldKey::of(FieldKey::Case::issueType), {}};
    types.values.insert(QStringLiteral("Bug"));
    types.values.insert(QStringLiteral("Feature"));
    g_view.filters = {types};
    g_view.sort = FieldSort{FieldSortBy::byKey(FieldKey::of(FieldKey::Case::label)), false};
    std::printf("History: %lld issues\n", static_cast<long long>(g_records.size()));
    std::fflush(stdout);
}

double timeFloor()
{
    return floorratio::titleScanFloor(g_records);
}

// One drawing of the page, as it follows a change: one context, the view's issues searched, their
// groups and the quick chips' counts.
void render(const FieldView &view, const QString &search)
{
    FieldContext context(view.projectNumber, IssueWorkflow{}, historyNow, &g_history);
    const QList<IssueRecord> issues = fieldviewpage::searched(fieldviewmodels::viewIssues(view, &g_history, context), search);
    const QList<FieldGroup> groups
        = fieldviewmodels::buildFieldGroups(issues, view.dimensions, context, view.groupOrder, view.measure);
    benchmark::DoNotOptimize(groups.size());
    for (const FieldKey &key : fieldviewpage::quickFilterKeys()) {
        const auto values = fieldviewpage::quickFilterValues(view, key, &g_history, context);
        benchmark::DoNotOptimize(values.size());
    }
}

const QString over = QStringLiteral("30,000 issues");

void BM_FilterChange(benchmark::State &state)
{
    // Each change ticks a label in or out of the view's label filter.
    FieldView withLabel = fieldviewpage::withFilterValue(g_view, FieldKey::of(FieldKey::Case::label), QStringLiteral("bug"), true);
    bool on = false;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            on = !on;
            render(on ? withLabel : g_view, QString());
        },
        timeFloor, "Field view, selected, sorted, grouped two levels, quick chips; a filter change", over);
}

void BM_Keystroke(benchmark::State &state)
{
    const QStringList typed{QStringLiteral("f"), QStringLiteral("fi"), QStringLiteral("fix")};
    qsizetype at = 0;
    floorratio::timedAgainstFloor(
        state, g_summaries, [&] { render(g_view, typed.at(at++ % typed.size())); }, timeFloor,
        "Field view, selected, sorted, grouped two levels, quick chips; a keystroke", over);
}

// What the page does at a keystroke now: the view's selection, its context and the folded titles
// are kept from the last change of the view, so only the search and the groups are worked out.
void BM_KeystrokeOverKeptSelection(benchmark::State &state)
{
    FieldContext context(g_view.projectNumber, IssueWorkflow{}, historyNow, &g_history);
    const QList<IssueRecord> selected = fieldviewmodels::viewIssues(g_view, &g_history, context);
    const QStringList keys = fieldviewpage::searchKeys(selected);
    const QStringList typed{QStringLiteral("f"), QStringLiteral("fi"), QStringLiteral("fix")};
    qsizetype at = 0;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            const QList<IssueRecord> issues = fieldviewpage::searched(selected, keys, typed.at(at++ % typed.size()));
            const QList<FieldGroup> groups
                = fieldviewmodels::buildFieldGroups(issues, g_view.dimensions, context, g_view.groupOrder, g_view.measure);
            benchmark::DoNotOptimize(groups.size());
        },
        timeFloor, "Field view, kept selection searched and grouped two levels; a keystroke", over);
}

BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_KeystrokeOverKeptSelection)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_records.clear();
        g_history = IssueHistory{};
    });
}
