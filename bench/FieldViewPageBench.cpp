// A saved field view's page over the large issue history (30,000 issues), offscreen, at what the
// user does on it: the page opened on its Board layout; each of the toolbar's layout switches and
// back; the first switch to each on a page just opened; End on the board; a letter typed into the
// search; the first card clicked, which opens the inspector, and a step of its slide; a wheel step.
// Each interaction runs as the event loop runs it, a turn at a time until the page has settled and painted; `worst_turn_ms` is the longest turn
// (what holds the window: a click should hold it at most 50 ms, a key 16 ms). Beside each, the floor:
// one pass over the history's titles.
//
// The views are the demo's: "Board by status" (board 1 by Status, with Priority lanes) and "Status
// by assignee" (the same board, a lane per assignee: hundreds of lanes).
#include "FloorRatio.h"
#include "HistoryStores.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "boards/ProjectStore.h"
#include "fieldviews/FieldViewSettings.h"
#include "fieldviews/views/FieldViewPage.h"
#include "harness/HarnessStore.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");
IssueHistory g_history;
floorratio::Summaries g_summaries;

struct Stores : HistoryStores
{
    Stores()
        : HistoryStores(g_history)
    {
    }

    ProjectStore projects{auth, activity, accounts};
    HarnessStore harness{auth};
};

double titleFloor()
{
    return floorratio::titleScanFloor(g_history.issues);
}

template <typename Work>
void timedTurns(benchmark::State &state, const char *what, Work work)
{
    ::timedTurns(state, g_summaries, what, titleFloor, QStringLiteral("%1 issues").arg(g_history.issues.size()), work);
}

FieldView demoView(const QString &name, FieldKey lanes, FieldViewLayout layout)
{
    FieldView view = FieldView::named(QUuid::createUuid(), name);
    view.projectNumber = 1;
    view.layout = layout;
    view.dimensions = {FieldKey::boardField(QStringLiteral("Status")), std::move(lanes)};
    view.shownFields = {FieldKey::of(FieldKey::Case::assignee)};
    return view;
}

FieldView boardByStatus()
{
    return demoView(QStringLiteral("Board by status"), FieldKey::boardField(QStringLiteral("Priority")), FieldViewLayout::board);
}

FieldView statusByAssignee()
{
    return demoView(QStringLiteral("Status by assignee"), FieldKey::of(FieldKey::Case::assignee), FieldViewLayout::grid);
}

// The inspector's panel stands in for the issue's sheet, which is the issue pages' own work: what is
// timed is the page's.
std::unique_ptr<FieldViewPage> makePage(Stores &stores, const FieldView &view)
{
    auto page = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
        stores.issues, stores.configs, stores.projects, stores.harness, stores.auth, stores.orgs, stores.preferences,
        acme, view.id, {}, [](const IssueRecord &) {},
        [](const IssueReference &, const IssueViews::SheetActions &, QWidget *parent) { return new QWidget(parent); }});
    page->resize(1280, 800);
    return page;
}

std::unique_ptr<FieldViewPage> shownPage(Stores &stores, const FieldView &view)
{
    stores.configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    std::unique_ptr<FieldViewPage> page = makePage(stores, view);
    page->show();
    settleTurns(*page);
    return page;
}

void click(QAbstractButton *button)
{
    button->click();
}

// The page of `view` made (at `size`, if any) and shown, as the sidebar opens it, until it settles;
// its longest turn.
double openedTurns(Stores &stores, const FieldView &view, std::optional<QSize> size = std::nullopt)
{
    std::unique_ptr<FieldViewPage> page;
    const double worst = turnsOf(
        [&] {
            page = makePage(stores, view);
            if (size)
                page->resize(*size);
            page->show();
        },
        [&]() -> QWidget & { return *page; });
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return worst;
}

// The page made and shown on its Board layout, as the sidebar opens it, until it settles.
void BM_PageOpenOnBoard(benchmark::State &state)
{
    Stores stores;
    const FieldView view = boardByStatus();
    stores.configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    timedTurns(state, "Field view page, opened on the Board by Status and Priority", [&] { return openedTurns(stores, view); });
}

// Another view of the same board opened while the first stays open (as the page stack keeps it),
// made and shown at the size a 1600×1000 window leaves a page, until it settles: the board's issues
// are the first view's, taken without a pass over the history.
void BM_SecondViewOfTheBoardOpened(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<FieldViewPage> first = shownPage(stores, boardByStatus());
    const FieldView second = demoView(QStringLiteral("Board by status, mine"), FieldKey::boardField(QStringLiteral("Priority")),
                                      FieldViewLayout::board);
    stores.configs.updateSlice<FieldViewSettings>(acme, [&second](FieldViewSettings &s) { s.saveFieldView(second); });
    timedTurns(state, "A second field view of the board, opened on its Board layout",
               [&] { return openedTurns(stores, second, QSize(1360, 940)); });
}

// Each layout switch of the toolbar from the view's own layout, and the switch back: the worst of
// the two. The argument is the layout switched to.
void layoutSwitch(benchmark::State &state, const FieldView &view)
{
    Stores stores;
    std::unique_ptr<FieldViewPage> page = shownPage(stores, view);
    const auto to = FieldViewLayout(state.range(0));
    QAbstractButton *there = page->layoutButton(to);
    QAbstractButton *back = page->layoutButton(view.layout);
    const std::string what = "Field view page, " + view.name.toStdString() + ", a switch to "
        + fieldview::rawText(to).toStdString() + " and back";
    timedTurns(state, what.c_str(), [&] {
        const double go = turnsOf([&] { click(there); }, [&]() -> QWidget & { return *page; });
        const double come = turnsOf([&] { click(back); }, [&]() -> QWidget & { return *page; });
        return std::max(go, come);
    });
    state.SetLabel(fieldview::rawText(to).toStdString());
}

void BM_BoardByStatusLayoutSwitch(benchmark::State &state)
{
    layoutSwitch(state, boardByStatus());
}

void BM_StatusByAssigneeLayoutSwitch(benchmark::State &state)
{
    layoutSwitch(state, statusByAssignee());
}

// The first switch to each layout on a page just opened, as the page walk makes it: what the
// layout is made from is worked out and its widgets made, none kept from an earlier switch. The
// page is opened again before each, outside the worst turn.
void firstSwitch(benchmark::State &state, const FieldView &view)
{
    Stores stores;
    const auto to = FieldViewLayout(state.range(0));
    const std::string what = "Field view page, " + view.name.toStdString() + ", the first switch to "
        + fieldview::rawText(to).toStdString();
    timedTurns(state, what.c_str(), [&] {
        std::unique_ptr<FieldViewPage> page = shownPage(stores, view);
        // The walk scrolls and types for seconds before it switches: what the page works out on a
        // worker meanwhile has landed.
        FieldAgingView *aging = page->agingView();
        settleTurns(*page, [aging] { return !aging->isPreparing(); });
        QAbstractButton *there = page->layoutButton(to);
        const double worst = turnsOf([&] { click(there); }, [&]() -> QWidget & { return *page; });
        if (page->view()->layout != to)
            benchFail(QStringLiteral("the switch did not change the layout"));
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return worst;
    });
    state.SetLabel(fieldview::rawText(to).toStdString());
}

void BM_BoardByStatusFirstSwitch(benchmark::State &state)
{
    firstSwitch(state, boardByStatus());
}

void BM_StatusByAssigneeFirstSwitch(benchmark::State &state)
{
    firstSwitch(state, statusByAssignee());
}

void typed(QWidget *target, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// End on the board, as the page walk presses it on the board's viewport, then Home; the worst of
// the two, each until the board settles.
void BM_BoardEndKey(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<FieldViewPage> page = shownPage(stores, boardByStatus());
    FieldBoardView *board = page->boardView();
    int reached = 0;
    timedTurns(state, "Field view page, End then Home on the Board by Status and Priority", [&] {
        const double end = turnsOf([&] { typed(board->viewport(), Qt::Key_End); }, [&]() -> QWidget & { return *page; });
        reached = std::max(reached, board->verticalScrollBar()->value());
        const double home = turnsOf([&] { typed(board->viewport(), Qt::Key_Home); }, [&]() -> QWidget & { return *page; });
        return std::max(end, home);
    });
    if (reached == 0)
        state.SkipWithError("End did not move the board");
}

// A letter typed into the search over the board, then taken back, as the page walk types: the
// board refilled with the issues found; the worst of the two, each until the page settles.
void BM_BoardSearchKeystroke(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<FieldViewPage> page = shownPage(stores, boardByStatus());
    QLineEdit *search = page->searchField();
    search->setFocus(Qt::OtherFocusReason);
    timedTurns(state, "Field view page, a letter typed into the search over the Board by Status and Priority, and taken back", [&] {
        const double letter = turnsOf([&] { typed(search, Qt::Key_A, QStringLiteral("a")); }, [&]() -> QWidget & { return *page; });
        if (search->text() != QStringLiteral("a"))
            benchFail(QStringLiteral("the search took no letter"));
        const double back = turnsOf([&] { typed(search, Qt::Key_Backspace); }, [&]() -> QWidget & { return *page; });
        return std::max(letter, back);
    });
}

// The board's first card clicked, as the page walk clicks the first row: the inspector opens on it.
// Closed again after each, outside the worst turn.
void BM_BoardFirstCardInspected(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<FieldViewPage> page = shownPage(stores, boardByStatus());
    FieldBoardCell *cell = page->boardView()->cell(0, 0);
    if (!cell || cell->model()->rowCount() == 0)
        benchFail(QStringLiteral("the board's first cell has no card"));
    timedTurns(state, "Field view page, the Board's first card clicked: the inspector opens", [&] {
        const double worst = turnsOf([&] { Q_EMIT cell->clicked(cell->model()->index(0, 0)); },
                                     [&]() -> QWidget & { return *page; });
        if (!page->inspected())
            benchFail(QStringLiteral("the card opened no inspector"));
        page->closeInspector();
        settleTurns(*page);
        return worst;
    });
}

// What `action` leaves behind run a turn at a time until a few turns find nothing to do, the paint
// the page asks for among them; the longest turn, in seconds. Unlike turnsOf() no whole page is
// painted at the end: a step's own paint is what is timed.
double stepTurns(const std::function<void()> &action)
{
    auto start = std::chrono::steady_clock::now();
    action();
    double worst = floorratio::secondsSince(start);
    for (int quiet = 0; quiet < 3;) {
        start = std::chrono::steady_clock::now();
        const bool busy = QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        worst = std::max(worst, floorratio::secondsSince(start));
        quiet = busy ? 0 : quiet + 1;
    }
    return worst;
}

// The Board by Status and Priority shown and painted at 1600x1000, the walk's larger window.
std::unique_ptr<FieldViewPage> largeBoardPage(Stores &stores)
{
    std::unique_ptr<FieldViewPage> page = shownPage(stores, boardByStatus());
    page->resize(1280, 800);
    settleTurns(*page);
    return page;
}

// A wheel step on the board at 1600x1000, the page painted, as the page walk scrolls it: what the
// step brings into sight is made and painted. Back to the top outside the worst turn.
void BM_BoardWheelStep(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<FieldViewPage> page = largeBoardPage(stores);
    FieldBoardView *board = page->boardView();
    QWidget *viewport = board->viewport();
    timedTurns(state, "Field view page, a wheel step on the Board by Status and Priority at 1600x1000", [&] {
        const double worst = stepTurns([&] {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent step(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &step);
        });
        if (board->verticalScrollBar()->value() == 0)
            benchFail(QStringLiteral("the wheel did not move the board"));
        board->verticalScrollBar()->setValue(0);
        settleTurns(*page);
        return worst;
    });
}

// The inspector sliding in over the board at 1600x1000, a step of its slide at a time: the worst
// step. The slide is driven by hand so that each step is timed on its own.
void BM_InspectorSlideStep(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<FieldViewPage> page = largeBoardPage(stores);
    FieldBoardCell *cell = page->boardView()->cell(0, 0);
    if (!cell || cell->model()->rowCount() == 0)
        benchFail(QStringLiteral("the board's first cell has no card"));
    timedTurns(state, "Field view page, a step of the inspector's slide over the Board by Status and Priority", [&] {
        Q_EMIT cell->clicked(cell->model()->index(0, 0));
        auto *frame = page->findChild<QWidget *>(QStringLiteral("inspectorFrame"));
        auto *slide = frame ? frame->findChild<QPropertyAnimation *>() : nullptr;
        if (!slide)
            benchFail(QStringLiteral("the inspector did not slide in"));
        slide->pause();
        slide->setCurrentTime(0);
        settleTurns(*page);
        double worst = 0;
        for (int at = 20; at < slide->duration(); at += 20)
            worst = std::max(worst, stepTurns([&] { slide->setCurrentTime(at); }));
        slide->setCurrentTime(slide->duration());
        page->closeInspector();
        settleTurns(*page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return worst;
    });
}

constexpr int64_t outline = int64_t(FieldViewLayout::outline);
constexpr int64_t board = int64_t(FieldViewLayout::board);
constexpr int64_t table = int64_t(FieldViewLayout::table);
constexpr int64_t grid = int64_t(FieldViewLayout::grid);
constexpr int64_t aging = int64_t(FieldViewLayout::aging);

BENCHMARK(BM_PageOpenOnBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SecondViewOfTheBoardOpened)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardByStatusLayoutSwitch)->Arg(outline)->Arg(table)->Arg(grid)->Arg(aging)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StatusByAssigneeLayoutSwitch)->Arg(outline)->Arg(board)->Arg(table)->Arg(aging)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardByStatusFirstSwitch)->Arg(outline)->Arg(table)->Arg(grid)->Arg(aging)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StatusByAssigneeFirstSwitch)->Arg(outline)->Arg(board)->Arg(table)->Arg(aging)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardEndKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardSearchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardFirstCardInspected)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardWheelStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InspectorSlideStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, [] { g_history = largehistory::make(acme); }, [] {
        g_summaries.print();
        g_history = IssueHistory{};
    });
}
