// What a field view's page works out on a change of the view (a filter ticked) and on a keystroke
// in its search, over the large organisation's 30,000 issues: the view's issues selected and
// sorted by a key, the search applied, the groups two levels deep, and the four quick chips'
// values with their counts; and the keystroke as the page makes it, over the selection it keeps;
// a filter chip as the page makes it now, over the scope and values it keeps; the switches to the
// Table and Board layouts, made and painted offscreen; the Board's first drawing until it settles, a
// chip picked on it, and one repaint of it. One frame is 16 ms. Beside each, the floor: one pass
// over the same records comparing one string with each title.
//
// The view takes the open issues of every board whose type is Bug or Feature, sorted by label,
// grouped by repository and then assignee.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"
#include "fieldviews/FieldViewModels.h"
#include "fieldviews/FieldViewIndex.h"
#include "fieldviews/FieldViewPageRules.h"
#include "fieldviews/views/FieldLayoutViews.h"
#include "issues/IssueWorkflow.h"
#include "platform/Preferences.h"

#include <QApplication>
#include <QScrollBar>
#include <QWindow>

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

// A chip ticked as the page makes it now: the scope (the board's and state's issues) and each
// key's values are kept from the view's first drawing, so the selection, the groups and the four
// chips' counts are read from them.
void BM_ChipOverKeptIndex(benchmark::State &state)
{
    auto context = std::make_shared<FieldContext>(g_view.projectNumber, IssueWorkflow{}, historyNow, &g_history);
    FieldViewIndex index(g_view.projectNumber, g_view.state, &g_history, context);
    const FieldView withLabel
        = fieldviewpage::withFilterValue(g_view, FieldKey::of(FieldKey::Case::label), QStringLiteral("bug"), true);
    const auto draw = [&](const FieldView &view) {
        const QList<IssueRecord> issues = index.viewIssues(view.filters, view.sort);
        const QList<FieldGroup> groups
            = fieldviewmodels::buildFieldGroups(issues, view.dimensions, *context, view.groupOrder, view.measure);
        benchmark::DoNotOptimize(groups.size());
        for (const FieldKey &key : fieldviewpage::quickFilterKeys())
            benchmark::DoNotOptimize(index.quickFilterValues(view.filters, key).size());
    };
    // The view's first drawing, which fills the index, is not the chip.
    draw(g_view);
    bool on = false;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            on = !on;
            draw(on ? withLabel : g_view);
        },
        timeFloor, "Field view, a chip over the kept scope: selected, grouped two levels, quick chips", over);
}

// The switch to the Table layout over the kept selection: the table's rows made for the view's
// issues and the table painted at a window's size.
void BM_TableSwitch(benchmark::State &state)
{
    FieldContext context(g_view.projectNumber, IssueWorkflow{}, historyNow, &g_history);
    const QList<IssueRecord> selected = fieldviewmodels::viewIssues(g_view, &g_history, context);
    Preferences preferences;
    FieldTableView table(preferences, FieldActions{}, FieldAvatars{});
    table.resize(1400, 900);
    table.show();
    FieldView view = g_view;
    view.layout = FieldViewLayout::table;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            table.setInputs(selected, view, context);
            QCoreApplication::sendPostedEvents();
            table.repaint();
        },
        timeFloor, "Field view, the Table layout made and painted over the kept selection", over);
    std::printf("Table rows: %d\n", table.rows().rowCount());
}

// Shows `window` and waits until the platform has exposed it: a repaint before then paints nothing.
void showExposed(QWidget &window)
{
    window.show();
    for (int i = 0; i < 200 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// The first board's open issues by Status with Priority lanes, as the demo's saved view has it.
FieldView boardByStatus()
{
    FieldView view = FieldView::named(QUuid::createUuid(), QStringLiteral("Board by status"));
    view.projectNumber = 1;
    view.layout = FieldViewLayout::board;
    view.dimensions = {FieldKey::boardField(QStringLiteral("Status")), FieldKey::boardField(QStringLiteral("Priority"))};
    view.shownFields = {FieldKey::of(FieldKey::Case::assignee)};
    return view;
}

// A board bench's world: the view's issues selected once, and a window of the given size shown.
struct BoardSetup
{
    BoardSetup(FieldView shown, QSize size)
        : view(std::move(shown))
        , context(view.projectNumber, IssueWorkflow{}, historyNow, &g_history)
        , selected(fieldviewmodels::viewIssues(view, &g_history, context))
    {
        window.resize(size);
        showExposed(window);
    }

    //! A board of the view made in the window at its size, shown and painted once.
    std::unique_ptr<FieldBoardView> draw()
    {
        auto board = std::make_unique<FieldBoardView>(&window);
        board->resize(window.size());
        board->setInputs({selected, view, std::nullopt, FieldActions{}, FieldAvatars{}}, context);
        board->show();
        QCoreApplication::sendPostedEvents();
        board->repaint();
        return board;
    }

    FieldView view;
    FieldContext context;
    QList<IssueRecord> selected;
    QWidget window;
};

// The switch to the Board layout of that view: the board of cells made, measured and painted,
// each time on a page that has not drawn it yet.
void BM_BoardSwitch(benchmark::State &state)
{
    BoardSetup setup(boardByStatus(), QSize(1400, 900));
    floorratio::timedAgainstFloor(
        state, g_summaries, [&] { setup.draw(); }, timeFloor,
        "Field view, the Board layout by Status and Priority made and painted", over);
    std::printf("Board cards: %lld\n", static_cast<long long>(setup.selected.size()));
}

// The same board with a lane per assignee ("Status by assignee"): hundreds of lanes, of which a
// window shows a few.
FieldView boardByStatusAndAssignee()
{
    FieldView view = boardByStatus();
    view.dimensions = {FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(FieldKey::Case::assignee)};
    return view;
}

qsizetype madeLanes(const FieldBoardView &board)
{
    qsizetype made = 0;
    for (qsizetype lane = 0; lane < board.layout().lanes.size(); ++lane)
        made += board.cell(int(lane), 0) != nullptr ? 1 : 0; // a lane's cells are there once it is made
    return made;
}

// The switch to the Board layout of that view, made and painted on a page that has not drawn it.
void BM_BoardSwitchByAssignee(benchmark::State &state)
{
    BoardSetup setup(boardByStatusAndAssignee(), QSize(1400, 900));
    qsizetype lanes = 0;
    qsizetype made = 0;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            const std::unique_ptr<FieldBoardView> board = setup.draw();
            lanes = board->layout().lanes.size();
            made = madeLanes(*board);
        },
        timeFloor, "Field view, the Board layout by Status and assignee made and painted", over);
    std::printf("Board cards: %lld, lanes: %lld, made at the switch: %lld\n", static_cast<long long>(setup.selected.size()),
                static_cast<long long>(lanes), static_cast<long long>(made));
}

// A page of that board scrolled (Page Down), the lanes coming into sight made and painted; at the
// end a new board is made from the top, outside the timing, so that every round makes lanes.
void BM_BoardScrollByAssignee(benchmark::State &state)
{
    BoardSetup setup(boardByStatusAndAssignee(), QSize(1400, 900));
    std::unique_ptr<FieldBoardView> board = setup.draw();
    qsizetype pages = 0;
    for (auto _ : state) {
        QScrollBar *bar = board->verticalScrollBar();
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            board = setup.draw();
            bar = board->verticalScrollBar();
            state.ResumeTiming();
        }
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::sendPostedEvents();
        board->repaint();
        ++pages;
    }
    std::printf("Board lanes: %lld, made: %lld after %lld pages\n", static_cast<long long>(board->layout().lanes.size()),
                static_cast<long long>(madeLanes(*board)), static_cast<long long>(pages));
}

// The view's first drawing in a window of the program's first size: a board made, shown and painted
// until it has settled (the cells' heights follow the cards measured as they come into sight).
void BM_BoardFirstDrawing(benchmark::State &state)
{
    BoardSetup setup(boardByStatus(), QSize(1280, 800));
    qsizetype measured = 0;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            const std::unique_ptr<FieldBoardView> board = setup.draw();
            QCoreApplication::sendPostedEvents();
            board->repaint();
            measured = 0;
            for (qsizetype lane = 0; lane < board->layout().lanes.size(); ++lane)
                for (qsizetype column = 0; column < board->layout().columns.size(); ++column)
                    if (const FieldBoardCell *cell = board->cell(int(lane), int(column))) // lanes out of sight are not made
                        measured += cell->cards().measured();
        },
        timeFloor, "Field view, the Board layout's first drawing at 1280x800, settled", over);
    std::printf("Board cards: %lld, measured at the first drawing: %lld\n", static_cast<long long>(setup.selected.size()),
                static_cast<long long>(measured));
}

// A chip picked on that board: a label ticked in and out, the board's cells refilled with the
// issues the kept scope selects and painted.
void BM_BoardChipPick(benchmark::State &state)
{
    const FieldView view = boardByStatus();
    auto context = std::make_shared<FieldContext>(view.projectNumber, IssueWorkflow{}, historyNow, &g_history);
    FieldViewIndex index(view.projectNumber, view.state, &g_history, context);
    const FieldView withLabel
        = fieldviewpage::withFilterValue(view, FieldKey::of(FieldKey::Case::label), QStringLiteral("bug"), true);
    FieldBoardView board;
    board.resize(1280, 800);
    const auto draw = [&](const FieldView &shown) {
        board.setInputs({index.viewIssues(shown.filters, shown.sort), shown, std::nullopt, FieldActions{}, FieldAvatars{}},
                        *context);
        QCoreApplication::sendPostedEvents();
        board.repaint();
    };
    draw(view);
    showExposed(board);
    board.repaint();
    bool on = false;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            on = !on;
            draw(on ? withLabel : view);
        },
        timeFloor, "Field view, a chip picked on the Board layout: cells refilled and painted", over);
}

// One repaint of that board as it stands, as a hover or a scroll asks for.
void BM_BoardRepaint(benchmark::State &state)
{
    const FieldView view = boardByStatus();
    FieldContext context(view.projectNumber, IssueWorkflow{}, historyNow, &g_history);
    FieldBoardView board;
    board.resize(1400, 900);
    board.setInputs({fieldviewmodels::viewIssues(view, &g_history, context), view, std::nullopt, FieldActions{}, FieldAvatars{}},
                    context);
    board.show();
    QCoreApplication::sendPostedEvents();
    board.repaint();
    floorratio::timedAgainstFloor(
        state, g_summaries, [&] { benchmark::DoNotOptimize(board.grab().width()); }, timeFloor,
        "Field view, the Board layout painted again", over);
}

BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_KeystrokeOverKeptSelection)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ChipOverKeptIndex)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableSwitch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardSwitch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardSwitchByAssignee)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardScrollByAssignee)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardFirstDrawing)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardChipPick)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    // The table is made offscreen, as the view tests make theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_records.clear();
        g_history = IssueHistory{};
    });
}
