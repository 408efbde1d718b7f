// What the Investments page, the Board Hygiene page and a board's Insights work out again on a
// change of the issue history, the settings or the range, over the large organisation's 30,000
// issues: the investment balance (every issue placed in a category and timed, over the last 90
// days by week), the five board checks of the workflow board, and the time in each status of the
// biggest board with its items' counts. One frame is 16 ms. Beside each, the floor: one pass over
// the same records comparing one string with each title.
//
// The history is the large one of LargeIssueHistory.h; the board is its first, with the Status
// options its issues move through and one item per issue on it.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "boards/BoardModel.h"
#include "boardtools/BoardChecks.h"
#include "boardtools/BoardInsights.h"
#include "investments/InvestmentBalance.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

const QString orgLogin = QStringLiteral("acme");
// The instant the large history was made at, so that its ranges hold its work.
const QDateTime historyNow(QDate(2025, 6, 2), QTime(9, 0), QTimeZone::utc());

IssueHistory g_history;
QList<IssueRecord> g_records;
OrgConfig g_config;
Board g_board;
QList<BoardItem> g_items;
floorratio::Summaries g_summaries;

void prepare()
{
    g_history = largehistory::make(orgLogin);
    g_records = g_history.issues.values();

    // The workflow board is the first; the investments keep their default categories.
    IssueWorkflow workflow;
    workflow.projectNumber = 1;
    g_config.set(IssueWorkflowSettings{workflow});

    g_board.id = QStringLiteral("PVT_1");
    g_board.number = 1;
    g_board.title = QStringLiteral("Board 1");
    BoardField status{QStringLiteral("F_status"), QStringLiteral("Status"), QStringLiteral("SINGLE_SELECT"), {}, std::nullopt};
    const QStringList names{QStringLiteral("Backlog"), QStringLiteral("Ready"), QStringLiteral("In Progress"),
                            QStringLiteral("In Review"), QStringLiteral("Done")};
    const QStringList colors{QStringLiteral("GRAY"), QStringLiteral("BLUE"), QStringLiteral("YELLOW"), QStringLiteral("PURPLE"),
                             QStringLiteral("GREEN")};
    for (qsizetype i = 0; i < names.size(); ++i)
        status.options.append(BoardOption{QStringLiteral("O_%1").arg(i), names.at(i), colors.at(i), std::nullopt, std::nullopt, std::nullopt});
    g_board.boardFields.append(status);
    for (const IssueRecord &record : std::as_const(g_records)) {
        const IssueProjectFields *fields = record.fieldsInProject(1);
        if (!fields)
            continue;
        BoardItem item;
        item.id = QStringLiteral("PVTI_") + record.id;
        item.contentID = record.id;
        item.title = record.title;
        item.number = record.number;
        item.repo = record.repo;
        item.state = record.closedAt ? QStringLiteral("CLOSED") : QStringLiteral("OPEN");
        if (const IssueFieldValue *value = fields->values.get(u"Status"))
            item.values.insert(QStringLiteral("Status"), *value);
        g_items.append(std::move(item));
    }
    std::printf("History: %lld issues; board 1: %lld items\n", static_cast<long long>(g_records.size()),
                static_cast<long long>(g_items.size()));
    std::fflush(stdout);
}

double timeFloor()
{
    return floorratio::titleScanFloor(g_records);
}

const QString over = QStringLiteral("30,000 issues");

void BM_InvestmentBalance(benchmark::State &state)
{
    const InvestmentBalance::Range range{historyNow.addDays(-90), historyNow};
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&range] {
            const InvestmentBalance balance
                = InvestmentBalance::compute(g_history, g_config, nullptr, range, Granularity::Week, historyNow);
            benchmark::DoNotOptimize(balance.placements.size());
        },
        timeFloor, "Investment balance, last 90 days by week, on a change", over);
}

void BM_BoardChecks(benchmark::State &state)
{
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [] {
            const boardchecks::CheckGroups checks = boardchecks::checkGroups(g_config, &g_history, historyNow);
            benchmark::DoNotOptimize(checks.total);
        },
        timeFloor, "Board checks of the workflow board, on a change", over);
}

void BM_BoardInsights(benchmark::State &state)
{
    const QDateTime windowStart = historyNow.addDays(-90);
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&windowStart] {
            const QList<boardinsights::Row> rows = boardinsights::rows(g_board, g_items, &g_history, windowStart);
            benchmark::DoNotOptimize(rows.size());
        },
        timeFloor, "Board insights, time in each status over 90 days, on a change",
        QStringLiteral("30,000 issues, %1 items").arg(g_items.size()));
}

BENCHMARK(BM_InvestmentBalance)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardChecks)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardInsights)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        g_summaries.print();
        g_items.clear();
        g_records.clear();
        g_history = IssueHistory{};
    });
}
