// A keystroke in the Harness page's search and a tick in one of its filter menus over 1,000 plans:
// the searched list, the filter keys, every menu's counts, the rows and their order worked out
// again, as the page does on every change of its filters. One frame is 16 ms. Beside it, the
// floor: one pass over the same documents comparing one string with each title.
#include "FloorRatio.h"

#include "harness/HarnessParsing.h"
#include "harness/HarnessTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

// The index is made under this name and the search in workOut is given the same one, so the two
// must stay equal.
const QString harnessRepo = QStringLiteral("acme/harness");

// Writes each plan as Markdown text and runs it through the parser, so the page's functions get
// documents as parsing leaves them. Values cycle by index: five statuses against four owners
// repeat every 20 plans, so each pairing is on 50 of the 1,000.
HarnessIndex makeIndex()
{
    const QStringList statuses{QStringLiteral("draft"), QStringLiteral("in-progress"), QStringLiteral("done"),
                               QStringLiteral("Blocked"), QStringLiteral("agreed")};
    const QStringList owners{QStringLiteral("mara"), QStringLiteral("theo"), QStringLiteral("lin"), QStringLiteral("sam")};
    const QStringList domains{QStringLiteral("search"), QStringLiteral("billing"), QStringLiteral("web"), QStringLiteral("api"),
                              QStringLiteral("data-platform")};
    HarnessIndex index;
    index.repo = harnessRepo;
    for (int i = 0; i < 1000; ++i) {
        // Month and day are padded to two digits, and 28 days at most keeps the date valid in any
        // month: i = 13 gives plans/2025-02-14-plan-13.md.
        const QString path = QStringLiteral("plans/2025-%1-%2-plan-%3.md").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0')).arg(i);
        // A marker used more than once, such as %3, is filled everywhere by its one arg. Plan 7 is
        // done, owned by sam, in the domains web and billing, and names issue 8. The second domain
        // moves on every five plans, so some plans list one domain twice: plan 6 has billing both
        // times.
        const QString text = QStringLiteral("---\nstatus: %1\nsummary: Plan number %2 for the %3 work\nowner: %4\n"
                                            "domains: [%3, %5]\ntouches: [src/%3/file%6.cpp:12, docs/%3.md]\n"
                                            "issue: acme/app#%7\n---\n# Plan %2 login flow\n\n- [x] one\n- [ ] two\n")
                                 .arg(statuses[i % statuses.size()]).arg(i).arg(domains[i % domains.size()])
                                 .arg(owners[i % owners.size()]).arg(domains[(i / 5) % domains.size()]).arg(i % 40)
                                 .arg(1 + i % 3000);
        index.documents.append(harnessparse::parseDocument(path, QStringLiteral("sha"), HarnessKind::plans, text));
    }
    return index;
}

const HarnessIndex &largeIndex()
{
    // Made on the first call and kept until the program ends, so references into it stay valid
    // across benchmarks.
    static const HarnessIndex index = makeIndex();
    return index;
}

floorratio::Summaries g_summaries;

// Everything the page works out on one change of its filters.
qsizetype workOut(const HarnessFilters &filters)
{
    // The menus are counted over the searched list and the rows picked from that same list, so the
    // search must run first.
    const QList<HarnessDocument> searched = harnesstable::searched(largeIndex(), HarnessKind::plans, filters, harnessRepo);
    qsizetype options = 0;
    for (const QString &key : harnesstable::filterKeys(searched))
        options += harnesstable::filterOptions(key, searched, filters.picked, {}).size();
    QList<HarnessDocument> rows = harnesstable::picked(searched, filters.picked);
    std::stable_sort(rows.begin(), rows.end(), harnesstable::documentOrder);
    // The sum depends on both the menus and the rows, which gives the caller one value to keep the
    // work from being optimised away.
    return rows.size() + options;
}

double timeFloor()
{
    const auto start = std::chrono::steady_clock::now();
    qsizetype n = 0;
    const QString probe = QStringLiteral("login");
    for (const HarnessDocument &document : largeIndex().documents)
        n += document.title.compare(probe, Qt::CaseInsensitive) == 0;
    benchmark::DoNotOptimize(n);
    return floorratio::secondsSince(start);
}

// The floor and the next filters are made while the clock is paused and before the start is taken,
// so neither measure includes them. Steps restart at 0 on each call, and a later report under the
// same text replaces the earlier line.
void timeChanges(benchmark::State &state, const char *what, const std::function<HarnessFilters(int step)> &filtersAt)
{
    std::vector<double> times;
    std::vector<double> floors;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeFloor());
        const HarnessFilters filters = filtersAt(step++);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(workOut(filters));
        times.push_back(floorratio::secondsSince(start));
    }
    g_summaries.report(state, times, floors, what, QStringLiteral("1,000 plans"));
}

void BM_Keystroke(benchmark::State &state)
{
    const QStringList keystrokes{QStringLiteral("l"), QStringLiteral("lo"), QStringLiteral("log"), QStringLiteral("login"),
                                 QStringLiteral("login b"), QStringLiteral("login bi"), QStringLiteral("#1"),
                                 QStringLiteral("#12"), QString()};
    timeChanges(state, "Harness page, one keystroke", [&keystrokes](int step) {
        HarnessFilters filters;
        // Nine texts taken in turn: step 8 takes the last and step 9 begins again with "l".
        filters.search = keystrokes[step % keystrokes.size()];
        return filters;
    });
}

void BM_MenuTick(benchmark::State &state)
{
    timeChanges(state, "Harness page, one menu tick", [](int step) {
        HarnessFilters filters;
        // The status comes and goes every step and the owner is mara on every third, so no two
        // steps in a row have the same filters: step 0 is done with mara, step 1 theo alone, step
        // 2 done with theo, step 3 mara alone.
        if (step % 2 == 0)
            filters.picked.insert(QStringLiteral("status"), {QStringLiteral("done")});
        filters.picked.insert(QStringLiteral("owner"), {step % 3 == 0 ? QStringLiteral("mara") : QStringLiteral("theo")});
        return filters;
    });
}

BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MenuTick)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Parses the 1,000 plans now; otherwise the first floor measured would include it.
    largeIndex();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The lines exist only once the benchmarks have reported, so this comes after the run.
    g_summaries.print();
    return 0;
}
