// Arranging 5,000 board items as a board's page does, each arrangement beside a floor of one pass
// over the same items reading each one's Status, with the median in milliseconds: the page works
// an arrangement out once per change of the board or of the layout's choices, and it must fit in a
// frame (16 ms).
//
// The items are the large organisation's biggest board, repeated until there are 5,000, each
// repeat's titles numbered apart ("Fix login (2)") so that titles still differ as on a real board.
// "First" is the first arrangement after a new version of the board, when every field sorted by
// is ranked afresh; "ranked" is another sort of the same version, the ranks already made.
#include "CacheLoadRatio.h"
#include "FloorRatio.h"
#include "LargeBoard.h"
#include "boards/BoardLayout.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr qsizetype targetItems = 5000;

struct LargeBoard
{
    Board board;
    QList<BoardItem> items;
};

LargeBoard g_board;
floorratio::Summaries g_summaries;

void makeBoard()
{
    const LargeBoardFile file = fetchLargestBoard();
    std::optional<BoardCache> cache = readAndDecode<BoardCache>(file.path);
    if (!cache || cache->items.isEmpty() || cache->items.first().items.isEmpty())
        benchFail(QStringLiteral("the biggest board's cache holds no items"));
    g_board.board = cache->board;
    const QList<BoardItem> &source = cache->items.first().items;
    g_board.items.reserve(targetItems);
    for (qsizetype i = 0; g_board.items.size() < targetItems; ++i) {
        BoardItem item = source.at(i % source.size());
        if (const qsizetype round = i / source.size()) {
            item.id += QStringLiteral("-%1").arg(round);
            item.title += QStringLiteral(" (%1)").arg(round + 1);
        }
        g_board.items.append(std::move(item));
    }
    std::printf("Arranging %lld items made from %lld\n", static_cast<long long>(g_board.items.size()),
                static_cast<long long>(source.size()));
    std::fflush(stdout);
}

//! The floor: one pass over every item, reading its Status.
double timeStatusPass(const QList<const BoardItem *> &items)
{
    const auto start = std::chrono::steady_clock::now();
    qsizetype set = 0;
    for (const BoardItem *item : items)
        set += item->value(QStringLiteral("Status")).has_value() ? 1 : 0;
    benchmark::DoNotOptimize(set);
    return floorratio::secondsSince(start);
}

//! Times `work` on the items, each time beside the floor; `prepare` runs untimed before each.
template <typename Prepare, typename Work>
void arrangeBesideFloor(benchmark::State &state, const char *what, Prepare prepare, Work work)
{
    const QList<const BoardItem *> items = boardlayout::pointers(g_board.items);
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeStatusPass(items));
        auto prepared = prepare(items);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        work(prepared);
        times.push_back(floorratio::secondsSince(start));
    }
    g_summaries.report(state, times, floors, what, QStringLiteral("%1 items").arg(items.size()));
}

const auto freshOrder = [](const QList<const BoardItem *> &items) { return boardlayout::ItemOrder(items); };

const QList<BoardView::Sort> tableSort{{QStringLiteral("Title"), true}, {QStringLiteral("Status"), false}};
const QList<BoardView::Sort> titleSort{{QStringLiteral("Title"), false}};

// A table grouped by Status, ordered by title descending then Status.
void BM_TableFirst(benchmark::State &state)
{
    arrangeBesideFloor(state, "Table grouped by Status, two sort keys, first", freshOrder,
                       [](boardlayout::ItemOrder &order) {
                           const QList<const BoardItem *> sorted = order.sorted(tableSort);
                           benchmark::DoNotOptimize(boardlayout::groups(sorted, QStringLiteral("Status"), g_board.board, false));
                       });
}

void BM_TitleSortFirst(benchmark::State &state)
{
    arrangeBesideFloor(state, "Title sort, first", freshOrder,
                       [](boardlayout::ItemOrder &order) { benchmark::DoNotOptimize(order.sorted(titleSort)); });
}

// The table again with its fields ranked: what a new sort or grouping of the same version costs.
void BM_TableRanked(benchmark::State &state)
{
    arrangeBesideFloor(
        state, "Table grouped by Status, two sort keys, ranked",
        [](const QList<const BoardItem *> &items) {
            boardlayout::ItemOrder order(items);
            benchmark::DoNotOptimize(order.sorted(tableSort));
            return order;
        },
        [](boardlayout::ItemOrder &order) {
            const QList<const BoardItem *> sorted = order.sorted(tableSort);
            benchmark::DoNotOptimize(boardlayout::groups(sorted, QStringLiteral("Status"), g_board.board, false));
        });
}

// Board columns by Status in swimlanes by Sprint, with the empty columns, in the board's order.
void BM_ColumnsInSwimlanes(benchmark::State &state)
{
    arrangeBesideFloor(state, "Columns by Status in swimlanes by Sprint", freshOrder, [](boardlayout::ItemOrder &order) {
        const QList<boardlayout::Group> lanes =
            boardlayout::groups(order.items(), QStringLiteral("Sprint"), g_board.board, false);
        for (const boardlayout::Group &lane : lanes)
            benchmark::DoNotOptimize(boardlayout::groups(lane.items, QStringLiteral("Status"), g_board.board, true));
    });
}

BENCHMARK(BM_TableFirst)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TitleSortFirst)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableRanked)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ColumnsInSwimlanes)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, makeBoard, [] { g_summaries.print(); });
}
