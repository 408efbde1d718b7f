// The prioritisation page's figures and its two lists over 30,000 issues, as a worker works them
// out again on every change of a store the page reads, and the page itself: its first build, its
// opening with every turn after it, a rebuild, one issue changing and the Present toggle, each with
// its views laid out and painted as the real page is; the longest turn is what holds the window;
// and End then Home, and the first End on a page just shown.
// One frame is 16 ms. Beside it, the floor: one pass over the same records comparing one string
// with each title.
#include "FloorRatio.h"
#include "KeyTurns.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "SettleTurns.h"
#include "fieldnotes/Capture.h"
#include "fieldnotes/PrioritisationFigures.h"
#include "fieldnotes/views/PrioritisationPage.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "issues/IssueWorkflowSettings.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "org/OrgConfig.h"
#include "ui/KeptText.h"
#include "ui/PageScrollArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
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

// One render of the page's figures and lists, as the worker works them out: the summary's figures,
// the open issues in scope, the triage list, the committed-date list and the date field choices,
// copied out of the history.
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
        inputs.board = 1;
        inputs.dateField = QStringLiteral("Committed");
        inputs.now = QDateTime::currentDateTimeUtc();
        const fieldnotes::PrioritisationWork work = fieldnotes::prioritisationWork(&g_history, config, inputs, std::nullopt);
        times.push_back(secondsSince(start));
        benchmark::DoNotOptimize(work);
    }
    g_summaries.report(state, times, floors, "Prioritisation figures and both lists, one render (on a worker)",
                       QStringLiteral("%1 issues").arg(g_records.size()));
}

//! The stores a page reads, over the large history, with the workflow board set.
struct PageWorld
{
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
    OrgConfigStore configs{database, preferences};
    HiddenStore hidden{database};
    FieldNotesStore notes{preferences};

    PageWorld()
    {
        configs.addSlices(issueworkflow::registerSlices);
        IssueHistory history = g_history;
        history.orgLogin = orgLogin;
        issues.setHistory(std::move(history));
        configs.updateSlice<IssueWorkflowSettings>(orgLogin, [](IssueWorkflowSettings &settings) {
            IssueWorkflow workflow;
            workflow.projectNumber = 1;
            settings.issueWorkflow = workflow;
        });
    }

    std::unique_ptr<fieldnotes::PrioritisationPage> page()
    {
        PageEnvironment environment;
        environment.org = orgLogin;
        return std::make_unique<fieldnotes::PrioritisationPage>(fieldnotes::PrioritisationPage::Inputs{
            notes, issues, configs, hidden, preferences, nullptr, nullptr, environment, {}, {},
            [] { return std::optional<QSet<QString>>(); }, [] { return QDateTime::currentDateTimeUtc(); }});
    }
};

//! What the next turns of the event loop do after a change: the layout the widgets ask for, the
//! widgets let go, and the frame painted (the page drawn as the window would draw it).
void settleAndPaint(QWidget &page)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    benchmark::DoNotOptimize(page.grab());
}

//! The figures have landed and both lists hold all their rows.
bool allRows(const fieldnotes::PrioritisationPage &page)
{
    return !page.workingOut() && page.triageView() && page.triageView()->model()->rowCount() == page.triageList().size()
        && (page.committedView() ? page.committedView()->model()->rowCount() : 0) == page.committedList().size();
}

std::unique_ptr<fieldnotes::PrioritisationPage> shownPage(PageWorld &world)
{
    auto page = world.page();
    page->resize(1400, 900);
    page->show();
    QCoreApplication::processEvents();
    if (page->state() != QStringLiteral("page"))
        benchFail(QStringLiteral("the page shows no board"));
    settleTurns(*page, [&] { return allRows(*page); });
    if (!page->triageView() || page->triageView()->model()->rowCount() != page->triageList().size())
        benchFail(QStringLiteral("the triage list never got all its rows"));
    return page;
}

// The first visit: the page made over the history, shown, laid out and painted, as opening it
// from the sidebar does; the turn that holds the window when the page is opened (the rows out of
// sight are made by the turns after it, each a few milliseconds, not timed here).
void BM_PrioritisationPageFirstBuild(benchmark::State &state)
{
    PageWorld world;
    qsizetype rows = 0;
    qsizetype firstTurnRows = 0;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            auto page = world.page();
            page->resize(1400, 900);
            page->show();
            settleAndPaint(*page);
            rows = page->triageList().size();
            firstTurnRows = page->triageView() ? page->triageView()->model()->rowCount() : 0;
            state.PauseTiming();
            page.reset();
            state.ResumeTiming();
        },
        timeFloor, "Prioritisation page first built, shown, laid out and painted (its first turn)",
        QStringLiteral("%1 issues").arg(g_records.size()));
    state.counters["triage_rows"] = double(rows);
    state.counters["first_turn_rows"] = double(firstTurnRows);
}

// Opening the page as the window does: made and shown in one turn, then every turn it leaves behind
// (polish, the rows made turn by turn, the figures landing) until its lists hold all their rows;
// the longest turn is what holds the window.
void BM_PrioritisationPageOpened(benchmark::State &state)
{
    PageWorld world;
    timedTurns(state, g_summaries, "Prioritisation page opened, its longest turn", timeFloor,
               QStringLiteral("%1 issues").arg(g_records.size()), [&] {
                   std::unique_ptr<fieldnotes::PrioritisationPage> page;
                   const double worst = turnsOf(
                       [&] {
                           page = world.page();
                           page->resize(1400, 900);
                           page->show();
                       },
                       [&]() -> QWidget & { return *page; }, [&] { return allRows(*page); });
                   page.reset();
                   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                   return worst;
               });
}

// The turns after the first, which make the rest of the rows of a page just opened: the longest.
void BM_PrioritisationPageLaterTurn(benchmark::State &state)
{
    PageWorld world;
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(timeFloor());
        auto page = world.page();
        page->resize(1400, 900);
        page->show();
        settleAndPaint(*page);
        // The figures come from a worker first; the rows are made after they land.
        while (page->workingOut())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        double longest = 0;
        int turns = 0;
        while (page->triageView() && page->triageView()->model()->rowCount() < page->triageList().size() && turns < 1000) {
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            page->continueLists();
            settleAndPaint(*page);
            longest = std::max(longest, secondsSince(start));
            state.PauseTiming();
            ++turns;
        }
        times.push_back(longest);
        page.reset();
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "Prioritisation page's longest later turn making its rows",
                       QStringLiteral("%1 issues").arg(g_records.size()));
}

// One rebuild of the page itself over the same history, its figures worked out on a worker, its views
// given their rows, laid out and painted: the longest turn it costs the main thread at each change
// it hears while shown.
void BM_PrioritisationPageRebuild(benchmark::State &state)
{
    PageWorld world;
    auto page = shownPage(world);
    timedTurns(state, g_summaries, "Prioritisation page rebuilt until its figures land, its longest turn", timeFloor,
               QStringLiteral("%1 issues").arg(g_records.size()), [&page] {
                   return turnsOf([&page] { page->rebuild(); }, [&page]() -> QWidget & { return *page; },
                                  [&page] { return allRows(*page); });
               });
    state.counters["triage_rows"] = double(page->triageList().size());
}

// One issue of the triage list changes its title while the page is shown: the store's change, the
// page's rebuild, the figures landing and the frames after them; the longest turn.
void BM_PrioritisationOneIssueChanges(benchmark::State &state)
{
    PageWorld world;
    auto page = shownPage(world);
    if (page->triageList().isEmpty())
        benchFail(QStringLiteral("nothing to triage"));
    const QString id = page->triageList().first()->id;
    IssueHistory history = *world.issues.history(orgLogin);
    const QString title = history.issues.value(id).title;
    int turn = 0;
    timedTurns(state, g_summaries, "Prioritisation page after one issue changed until its figures land, its longest turn",
               timeFloor, QStringLiteral("%1 issues").arg(g_records.size()), [&] {
                   state.PauseTiming();
                   history.issues[id].title = title + (++turn % 2 ? QStringLiteral(" (edited)") : QString());
                   IssueHistory changed = history;
                   state.ResumeTiming();
                   return turnsOf([&] { world.issues.setHistory(std::move(changed)); }, [&page]() -> QWidget & { return *page; },
                                  [&page] { return allRows(*page); });
               });
    if (page->triageView()->rows().rowAt(page->triageView()->model()->index(0, 0))->title.startsWith(title) == false)
        benchFail(QStringLiteral("the changed issue is not first in the triage list"));
}

// The Present toggle pressed while the page is shown, and the frame after it.
void BM_PrioritisationPresentToggle(benchmark::State &state)
{
    PageWorld world;
    auto page = shownPage(world);
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&page] {
            page->presentToggle()->click();
            settleAndPaint(*page);
        },
        timeFloor, "Prioritisation page's Present toggled, laid out and painted", QStringLiteral("%1 issues").arg(g_records.size()));
}

// End then Home on the page's own scroll area, the page as large as a 1280x800 window leaves it, as
// a reader jumps over the summary and both lists: the keys, what they posted, and the page painted.
void BM_PrioritisationEndAndHome(benchmark::State &state)
{
    PageWorld world;
    auto page = shownPage(world);
    page->resize(1060, 700);
    settleAndPaint(*page);
    QScrollArea *area = page->findChild<PageScrollArea *>();
    if (!area)
        benchFail(QStringLiteral("the page has no scroll area"));
    keyturns::endAndHomeOn(state, g_summaries, *area, *area->viewport(), *page, "Prioritisation, End then Home on the page",
                           QStringLiteral("%1 triage rows").arg(page->triageList().size()));
}

// The first End on the page just shown in the walk's window (1280x800, which leaves the page
// 1040x740), after the reader looked at it a moment: its end never painted before, nothing kept of
// its texts. Each iteration makes and shows a page anew.
void BM_PrioritisationFirstEndOnceShown(benchmark::State &state)
{
    PageWorld world;
    std::vector<double> times, floors;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = shownPage(world);
        page->resize(1040, 740);
        settleAndPaint(*page);
        QElapsedTimer looked;
        looked.start();
        while (looked.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settleTurns(*page);
        QScrollArea *area = page->findChild<PageScrollArea *>();
        if (!area)
            benchFail(QStringLiteral("the page has no scroll area"));
        keptext::forget();
        state.ResumeTiming();
        times.push_back(keyturns::pressed(*area->viewport(), *page, Qt::Key_End));
        state.PauseTiming();
        if (area->verticalScrollBar()->value() == 0)
            benchFail(QStringLiteral("End did not move the page"));
        floors.push_back(timeFloor());
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "Prioritisation, first End once shown", QStringLiteral("%1 issues").arg(g_records.size()));
}

// A point typed into the capture form key by key over the large history, as a team lead takes it
// down in the meeting: "fix" and three Backspaces, each key delivered, what it posted run and the
// page painted; the slowest key of each word is timed (`key_ms` the median of all keys). The
// matches landing after the keys, until they show what was typed, are the turns counted in
// `landing_ms` (the median of their longest turn).
void BM_PrioritisationCaptureTyped(benchmark::State &state)
{
    PageWorld world;
    auto page = shownPage(world);
    page->resize(1280, 800);
    settleAndPaint(*page);
    fieldnotes::FieldCapturePanel *panel = page->capturePanel();
    QPlainTextEdit *text = panel->textField();
    text->setFocus();
    const QString typed = QStringLiteral("fix");
    const IssueHistory *history = world.issues.history(orgLogin);
    const QList<fieldnotes::CaptureMatch> expected = fieldnotes::captureMatches(typed, {}, history);
    if (expected.isEmpty())
        benchFail(QStringLiteral("nothing matches the typed word"));
    const auto shows = [&](const QList<fieldnotes::CaptureMatch> &matches) {
        const QList<fieldnotes::CaptureMatch> &shown = panel->shownMatches();
        if (shown.size() != matches.size())
            return false;
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown.at(i).record.id != matches.at(i).record.id)
                return false;
        return true;
    };
    std::vector<double> slowestKeys, keys, landings, floors;
    for (auto _ : state) {
        double slowest = 0;
        for (const QChar letter : typed) {
            const double key = keyturns::pressed(*text, *page, Qt::Key_A + (letter.toLatin1() - 'a'), QString(letter));
            keys.push_back(key);
            slowest = std::max(slowest, key);
        }
        state.PauseTiming();
        landings.push_back(settleTurns(*page, [&] { return shows(expected); }));
        if (!shows(expected))
            benchFail(QStringLiteral("the typed word's matches never showed"));
        state.ResumeTiming();
        for (int i = 0; i < 3; ++i) {
            const double key = keyturns::pressed(*text, *page, Qt::Key_Backspace);
            keys.push_back(key);
            slowest = std::max(slowest, key);
        }
        state.PauseTiming();
        landings.push_back(settleTurns(*page, [&] { return panel->shownMatches().isEmpty(); }));
        slowestKeys.push_back(slowest);
        if (floors.size() < floorratio::floorsBesideEach)
            floors.push_back(timeFloor());
        state.ResumeTiming();
    }
    g_summaries.report(state, slowestKeys, floors, "Prioritisation, a point typed into the capture form, its slowest key",
                       QStringLiteral("%1 issues").arg(g_records.size()));
    if (!text->toPlainText().isEmpty())
        benchFail(QStringLiteral("the Backspaces left text behind"));
    state.counters["key_ms"] = floorratio::median(keys) * 1e3;
    state.counters["landing_ms"] = floorratio::median(landings) * 1e3;
}

BENCHMARK(BM_PrioritisationRender)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationPageFirstBuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationPageOpened)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationPageLaterTurn)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationPageRebuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationOneIssueChanges)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationPresentToggle)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationCaptureTyped)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PrioritisationFirstEndOnceShown)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    // The page is built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_records.clear();
    });
}
