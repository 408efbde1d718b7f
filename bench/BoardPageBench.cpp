// The board page's main-thread work on the large organisation's biggest board, each interaction
// beside a floor of one repaint of the page as it stands, with the median in milliseconds: opening
// the page, switching its layout (Table, Board, Insights), grouping, sorting, a key typed into its
// filter, scrolling a layout to its end, and End then Home on the Board layout. An interaction is
// timed until the events it posted have run and the page has painted again, as the next turns of
// the event loop would do it. Each layout switch is timed on a page that has not made that layout
// yet: what a reader meets first (the board's first view is in the Board layout, so the page is hidden and shown again in the
// layout it starts from, which lets go of the others). Also the Board layout painted again as it
// stands (a hover, a scroll back), and what opening a card's item in a drawer asks of the board.
//
// Two more: a first visit as the board's items land on a page that showed none (from the moment
// the store says so until the page has painted them), and one column of cards made and painted
// at two lengths, which should cost the same: a column is laid out from a sample of its cards.
//
// The page is built offscreen over the board's cache file as the application writes it; no token
// is given, so the page reads the cache and asks GitHub for nothing. The issue history is not
// loaded: the insights show their table of statuses without the times.
#include "FloorRatio.h"
#include "LoopTurns.h"
#include "KeyTurns.h"
#include "LargeBoard.h"
#include "LargeWorld.h"

#include "boards/ProjectBoardView.h"
#include "boards/ProjectStore.h"
#include "boardtools/views/BoardCards.h"
#include "boardtools/views/BoardLayoutViews.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "ui/AvatarCache.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QMouseEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using Mode = BoardPageModel::Mode;

struct World
{
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    ProjectStore projects{auth, activity, accounts};
    IssueStore issues{auth, activity, preferences, accounts};
    AvatarCache avatars;
};

std::unique_ptr<World> g_world;
LargeBoardFile g_file;
floorratio::Summaries g_summaries;

//! Runs the events the page's work posted (layouts, deferred deletions, queued calls) and paints it.
void settle(QWidget &page)
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    page.repaint();
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

//! The page opened as the Projects page opens it, its first view's items shown.
std::unique_ptr<ProjectBoardView> openPage(ProjectBoardView::Navigate navigate = {})
{
    auto page = std::make_unique<ProjectBoardView>(g_world->projects, g_world->avatars, largeBoardOwner, g_file.number,
                                                   std::move(navigate), ProjectBoardView::OpenUrl());
    page->resize(1600, 1000);
    page->show();
    ProjectBoardView *shown = page.get();
    if (!waitFor([shown] { return shown->model().board() && !shown->model().isLoading(); }))
        benchFail(QStringLiteral("the board page never showed the board"));
    // Without GitHub, only the whole board's items are cached: a first view with a filter of its
    // own is shown with the empty one.
    if (!shown->model().items() && shown->model().currentView()) {
        BoardView whole = *shown->model().currentView();
        whole.filter.clear();
        shown->model().select(whole);
    }
    if (!shown->model().items())
        benchFail(QStringLiteral("the board page shows no items"));
    settle(*page);
    return page;
}

double repaintFloor(QWidget &page)
{
    const auto start = std::chrono::steady_clock::now();
    page.repaint();
    return floorratio::secondsSince(start);
}

//! The floor beside a timed run: a repaint of what the run made, which then goes.
template <typename Widget>
void floorThenDiscard(std::vector<double> &floors, std::unique_ptr<Widget> &made)
{
    floors.push_back(repaintFloor(*made));
    made.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QAbstractScrollArea *paneScroller(ProjectBoardView &page)
{
    BoardLayoutPane *pane = page.currentPane();
    return pane ? pane->findChild<QAbstractScrollArea *>() : nullptr;
}

//! Times `work` on a page made ready by `prepare`, a new page each time, beside the floor.
template <typename Prepare, typename Work>
void onFreshPage(benchmark::State &state, const char *what, Prepare prepare, Work work, ProjectBoardView::Navigate navigate = {})
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ProjectBoardView> page = openPage(navigate);
        prepare(*page);
        settle(*page);
        floors.push_back(repaintFloor(*page));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        work(*page);
        settle(*page);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, what, QStringLiteral("%1 items").arg(g_file.items));
}

const auto noPreparation = [](ProjectBoardView &) {};

// The page in `mode`, holding that layout only: the board's first view is in the Board layout,
// and a page hidden and shown again lets go of the layouts it made and makes the one shown.
auto inMode(Mode mode, std::optional<QString> groupBy = std::nullopt)
{
    return [mode, groupBy](ProjectBoardView &page) {
        page.model().setMode(mode);
        page.model().setGroupBy(groupBy);
        page.hide();
        page.show();
        // The layout's lanes and the cards in sight made and laid out, before the floor is taken.
        settle(page);
    };
}

void BM_Open(benchmark::State &state)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<ProjectBoardView> page = openPage();
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        floorThenDiscard(floors, page);
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "Board page opened, its first view shown", QStringLiteral("%1 items").arg(g_file.items));
}

void BM_TableToBoard(benchmark::State &state)
{
    onFreshPage(state, "Table to Board", inMode(Mode::Table), [](ProjectBoardView &page) { page.model().setMode(Mode::Board); });
}

void BM_BoardToTable(benchmark::State &state)
{
    onFreshPage(state, "Board to Table", inMode(Mode::Board), [](ProjectBoardView &page) { page.model().setMode(Mode::Table); });
}

void BM_InsightsToBoard(benchmark::State &state)
{
    onFreshPage(state, "Insights to Board", inMode(Mode::Insights),
                [](ProjectBoardView &page) { page.model().setMode(Mode::Board); });
}

void BM_TableGroupedByStatus(benchmark::State &state)
{
    onFreshPage(state, "Table grouped by Status", inMode(Mode::Table),
                [](ProjectBoardView &page) { page.model().setGroupBy(QStringLiteral("Status")); });
}

void BM_BoardInSwimlanesByStatus(benchmark::State &state)
{
    onFreshPage(state, "Board in swimlanes by Status", inMode(Mode::Board),
                [](ProjectBoardView &page) { page.model().setGroupBy(QStringLiteral("Status")); });
}

void BM_TableSortedByTitle(benchmark::State &state)
{
    onFreshPage(state, "Table sorted by Title", inMode(Mode::Table),
                [](ProjectBoardView &page) { page.model().chooseSort(QStringLiteral("Title")); });
}

void BM_FilterKeystroke(benchmark::State &state)
{
    onFreshPage(state, "A key typed into the filter", inMode(Mode::Board), [](ProjectBoardView &page) {
        QLineEdit *field = page.filterField();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::sendEvent(field, &release);
    });
}

void BM_TableToInsights(benchmark::State &state)
{
    onFreshPage(state, "Table to Insights", inMode(Mode::Table), [](ProjectBoardView &page) { page.model().setMode(Mode::Insights); });
}

void BM_BoardToInsights(benchmark::State &state)
{
    onFreshPage(state, "Board to Insights", inMode(Mode::Board), [](ProjectBoardView &page) { page.model().setMode(Mode::Insights); });
}

// The Board layout painted again as it stands, as a hover, a scroll back or a footer growing
// beside it asks for.
void BM_BoardPaintedAgain(benchmark::State &state)
{
    onFreshPage(state, "Board painted again", inMode(Mode::Board), [](ProjectBoardView &page) { page.repaint(); });
}

// What opening a card's item in a drawer asks of the board: the click on the first card, and the
// page painted again under the drawer's clear backdrop and beside its panel, as the page stack
// lays them over the page. The drawer's own content (the issue's sheet) is not part of it.
void BM_CardOpenedInADrawer(benchmark::State &state)
{
    QPointer<QWidget> layer;
    ProjectBoardView::Navigate navigate = [&layer](const DetailSelection &) {
        if (!layer)
            return;
        auto *backdrop = new QWidget(layer);
        backdrop->setGeometry(layer->rect());
        auto *panel = new QFrame(layer);
        panel->setAutoFillBackground(true);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setGeometry(layer->width() * 3 / 5, 0, layer->width() * 2 / 5, layer->height());
        layer->show();
        layer->raise();
        backdrop->show();
        panel->show();
    };
    onFreshPage(
        state, "A card's item opened in a drawer over the board",
        [&layer](ProjectBoardView &page) {
            inMode(Mode::Board)(page);
            layer = new QWidget(&page);
            layer->setGeometry(page.rect());
            layer->hide();
        },
        [&layer](ProjectBoardView &page) {
            BoardLayoutPane *pane = page.currentPane();
            BoardCardList *list = pane ? pane->findChild<BoardCardList *>() : nullptr;
            if (!list || list->cards().rowCount() == 0)
                benchFail(QStringLiteral("the Board layout shows no card"));
            const QPoint at = list->visualRect(list->cards().index(0)).center();
            const QPointF global = list->viewport()->mapToGlobal(QPointF(at));
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &press);
            QCoreApplication::sendEvent(list->viewport(), &release);
            if (!layer || !layer->isVisible())
                benchFail(QStringLiteral("the card opened no drawer"));
        },
        navigate);
}

template <Mode mode>
void BM_ScrolledToEnd(benchmark::State &state)
{
    onFreshPage(state, mode == Mode::Board ? "Board scrolled to its end" : "Table scrolled to its end", inMode(mode),
                [](ProjectBoardView &page) {
                    if (QAbstractScrollArea *area = paneScroller(page))
                        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                });
}

// End then Home on the Board layout, each key painted, on one page: the first End makes the cards
// at the columns' ends, and the keys after it find them made, as a reader pressing them again does.
void BM_BoardEndAndHome(benchmark::State &state)
{
    std::unique_ptr<ProjectBoardView> page = openPage();
    inMode(Mode::Board)(*page);
    QAbstractScrollArea *area = paneScroller(*page);
    if (!area)
        benchFail(QStringLiteral("the Board layout does not scroll"));
    keyturns::endAndHomeOn(state, g_summaries, *area, *area->viewport(), *page, "Board layout, End then Home",
                           QStringLiteral("%1 items").arg(g_file.items));
}

// End pressed once on a page that has not been scrolled, as the page walk presses it: posted to the
// layout's viewport and run by the window's own event loop, until the page has settled. Timed per
// turn of the loop as the stall watchdog counts turns, in the main thread's processor time: the
// key's turn, and the longest turn after it. With the main thread in a quarter of a processor, the
// key's turn is to stay within a frame (4 ms here) and every other turn within 50 ms (12 ms here).
void endPressedAsTheWalkPresses(benchmark::State &state, Mode mode, std::optional<QString> groupBy, const char *what)
{
    std::vector<double> keyTurns;
    std::vector<double> afterTurns;
    double worstAfter = 0;
    for (auto _ : state) {
        std::unique_ptr<ProjectBoardView> page = openPage();
        inMode(mode, groupBy)(*page);
        QAbstractScrollArea *area = paneScroller(*page);
        if (!area || area->verticalScrollBar()->maximum() <= 0) {
            state.SkipWithError("the layout does not scroll");
            return;
        }
        {
            QWidget *viewport = area->viewport();
            loopturns::Watch watch([viewport](QObject *receiver, QEvent *event) {
                return event->type() == QEvent::KeyPress && receiver == viewport;
            });
            watch.marked = &keyTurns;
            watch.others = &afterTurns;
            QCoreApplication::postEvent(viewport, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
            QCoreApplication::postEvent(viewport, new QKeyEvent(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier));
            QEventLoop loop;
            QTimer::singleShot(400, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (area->verticalScrollBar()->value() != area->verticalScrollBar()->maximum())
            state.SkipWithError("End left the bar short of its end");
        for (double seconds : afterTurns)
            worstAfter = std::max(worstAfter, seconds);
        afterTurns.clear();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(keyTurns.begin(), keyTurns.end());
    const double median = keyTurns.empty() ? 0 : 1000.0 * keyTurns.at(keyTurns.size() / 2);
    const double worst = keyTurns.empty() ? 0 : 1000.0 * keyTurns.back();
    state.counters["key turn cpu median ms"] = median;
    state.counters["key turn cpu worst ms"] = worst;
    state.counters["worst turn after the key cpu ms"] = 1000.0 * worstAfter;
    std::printf("%s: key's turn median %.2f ms, worst %.2f ms; worst turn after it %.2f ms (main thread's processor time)\n",
                what, median, worst, 1000.0 * worstAfter);
}

void BM_BoardEndAsTheWalkPresses(benchmark::State &state)
{
    endPressedAsTheWalkPresses(state, Mode::Board, std::nullopt, "Board layout, End pressed once as the walk presses it");
}

void BM_TableByStatusEndAsTheWalkPresses(benchmark::State &state)
{
    endPressedAsTheWalkPresses(state, Mode::Table, QStringLiteral("Status"),
                               "Table grouped by Status, End pressed once as the walk presses it");
}

// A first visit: the page is made on a store that holds nothing of the board yet, and shown; the
// time runs from the store's announcement that the board and its items are there (heard before
// the page hears it) until the page has drawn them and painted.
void BM_FirstVisitItemsLand(benchmark::State &state)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<ProjectStore>(g_world->auth, g_world->activity, g_world->accounts);
        std::optional<std::chrono::steady_clock::time_point> landed;
        QObject::connect(store.get(), &ProjectStore::cacheChanged, store.get(), [&landed] {
            if (!landed)
                landed = std::chrono::steady_clock::now();
        });
        auto page = std::make_unique<ProjectBoardView>(*store, g_world->avatars, largeBoardOwner, g_file.number,
                                                       ProjectBoardView::Navigate(), ProjectBoardView::OpenUrl());
        page->resize(1600, 1000);
        state.ResumeTiming();
        page->show();
        ProjectBoardView *shown = page.get();
        if (!waitFor([shown] { return shown->model().items() && !shown->model().isLoading(); }))
            benchFail(QStringLiteral("the board's items never landed"));
        settle(*page);
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        times.push_back(std::chrono::duration<double>(end - landed.value_or(end)).count());
        floorThenDiscard(floors, page);
        store.reset();
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "First visit, the items landing", QStringLiteral("%1 items").arg(g_file.items));
}

// One column of the board's first `range(0)` items as cards, as a lane's column holds them, made
// and painted in a scroll area of a window's height, beside a repaint of the same column.
void BM_ColumnOfCards(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    std::unique_ptr<ProjectBoardView> page = openPage();
    const std::shared_ptr<const BoardPaneItems> items = BoardPaneItems::of(page->model());
    // The large world's board holds about 3,000 items, a few less on some days: a longer column
    // takes its first items again.
    if (items->items.isEmpty())
        benchFail(QStringLiteral("the board has no items"));
    const QStringList fields = page->model().currentView() ? page->model().currentView()->visibleFields : QStringList();
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        auto area = std::make_unique<QScrollArea>();
        area->resize(300, 1000);
        area->show();
        settle(*area);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto *list = new BoardCardList(g_world->avatars);
        list->setFixedWidth(274);
        list->setCards(count, [items, fields](qsizetype row) { return BoardCardData::of(items->board, items->items.at(row % items->items.size()), fields); });
        area->setWidget(list);
        settle(*area);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        floorThenDiscard(floors, area);
        state.ResumeTiming();
    }
    const QString what = QStringLiteral("A column of %1 cards made and painted").arg(count);
    g_summaries.report(state, times, floors, what.toUtf8().constData(), QStringLiteral("%1 cards").arg(count));
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoardEndAsTheWalkPresses)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableByStatusEndAsTheWalkPresses)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstVisitItemsLand)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColumnOfCards)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableToBoard)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoardToTable)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsightsToBoard)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableToInsights)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoardToInsights)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoardPaintedAgain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CardOpenedInADrawer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableGroupedByStatus)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoardInSwimlanesByStatus)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableSortedByTitle)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrolledToEnd<Mode::Table>)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrolledToEnd<Mode::Board>)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoardEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void prepare()
{
    g_file = fetchLargestBoard();
    g_world = std::make_unique<World>();
    ProjectBoardView::setLayoutPanes(boardtoolsviews::layoutPanes(g_world->issues, g_world->preferences, g_world->avatars));
    std::unique_ptr<ProjectBoardView> first = openPage();
    std::printf("Board page over %lld items, its first view in the %s layout\n", static_cast<long long>(first->model().items()->items.size()),
                first->model().mode() == Mode::Board ? "Board" : first->model().mode() == Mode::Table ? "Table" : "Insights");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // The page is built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        ProjectBoardView::setLayoutPanes({});
        g_world.reset();
    });
}
