// The Recap, Epics and "Not on a board" pages, offscreen, over the large issue history (30,000
// issues, about 3,000 of them sub-issues of some 2,800 epics), at what a user does on them: the
// Recap's first visit to a period with its closed issues and a change of grouping; the Epics page's
// first visit, a key typed into its search, the "Closed too" toggle and scrolling its list to the
// end; a key typed into the "Not on a board" search, a press of its state switch, and End then Home
// on its list; a key typed into the "All issues" search. Each interaction is
// run as the event loop would run it, one turn at a time until the page has settled and painted;
// the benchmark's time is the whole interaction, and `worst_turn_ms` the longest single turn, which
// is what holds the window (a frame is 16 ms; an interaction should hold it at most 50 ms). Beside
// each, the floor measured in the same run: one pass over the history's titles.
#include "FloorRatio.h"
#include "KeyTurns.h"
#include "HistoryStores.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "app/FeatureSlices.h"
#include "claude/ClaudeRunner.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "insights/views/ClosedIndexKeeper.h"
#include "insights/views/RecapPage.h"
#include "issues/IssueFilterBar.h"
#include "issues/OpenIssuesPage.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "ui/AvatarCache.h"
#include "workload/EpicsPage.h"
#include "workload/OffBoardPage.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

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

    HiddenStore hidden{database};
    AvatarCache avatars;
    claude::ClaudeRunner runner{{}};
    //! As the shell keeps it for every Recap page.
    recap::ClosedIndexKeeper closedIndexes{issues};
};

double titleFloor()
{
    return floorratio::titleScanFloor(g_history.issues);
}

//! Times `work` (which returns its worst turn) beside the floor; the median worst turn becomes a counter.
template <typename Work>
void timedTurns(benchmark::State &state, const char *what, Work work)
{
    ::timedTurns(state, g_summaries, what, titleFloor, QStringLiteral("%1 issues").arg(g_history.issues.size()), work);
}

//! A first visit: the page made and shown in the turn of the click that opens it (by `open`, which
//! returns it), then the turns it leaves until `ready` holds of it; the page's rows become a counter.
template <typename Page>
void firstVisits(benchmark::State &state, const char *what, const std::function<std::unique_ptr<Page>()> &open,
                 const std::function<bool(Page &)> &ready, const std::function<int(Page &)> &rows)
{
    int shownRows = 0;
    timedTurns(state, what, [&] {
        std::unique_ptr<Page> page;
        const double worst = turnsOf([&] { page = open(); }, [&]() -> QWidget & { return *page; },
                                     [&] { return ready(*page); });
        shownRows = rows(*page);
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return worst;
    });
    state.counters["rows"] = double(shownRows);
}

// --- Recap ---------------------------------------------------------------------------------------

//! The offset of the period that holds the history's last fortnight but one: the large history
//! ends on a fixed day, and the page opens on the period before today.
int recapOffset(const OrgConfigStore &configs)
{
    const RecapCadence cadence = recap::effectiveCadence(configs.config(acme));
    const QDateTime target = g_history.syncedAt.addDays(-10);
    int offset = -1;
    while (recap::period(cadence, QDateTime::currentDateTime(), offset).start > target)
        --offset;
    return offset;
}

//! A page as the shell makes it, sharing the stores' closed-issue index; or, `ownIndex`, one that
//! indexes the history itself on its first build.
std::unique_ptr<RecapPage> makeRecap(Stores &stores, bool ownIndex = false)
{
    auto page = std::make_unique<RecapPage>(
        RecapPage::Stores{stores.issues, stores.configs, stores.orgs, &stores.auth, stores.preferences, &stores.avatars,
                          ownIndex ? nullptr : &stores.closedIndexes},
        std::function<NotesSheet::Services()>(), stores.runner, acme, QString(), [](const DetailSelection &) {});
    page->resize(1280, 800);
    return page;
}

bool recapShowsIssues(RecapPage &page)
{
    return page.model()->rowCount() > 1 && page.model()->issueAt(1);
}

// The page made, moved to a period with its closed issues (as "Earlier" does) and shown: what a
// first visit costs once the history is cached and (`ownIndex` false) indexed on a worker as it
// landed; with `ownIndex`, what it costs a page that indexes the history in the click's turn.
void recapFirstVisits(benchmark::State &state, bool ownIndex)
{
    Stores stores;
    while (stores.closedIndexes.indexing(acme))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const int offset = recapOffset(stores.configs);
    // The offset stands in for the period the page remembers.
    firstVisits<RecapPage>(
        state, ownIndex ? "Recap, first visit, the page indexing the history" : "Recap, first visit to a period with its closed issues",
        [&] {
            std::unique_ptr<RecapPage> page = makeRecap(stores, ownIndex);
            page->setOffset(offset);
            page->show();
            return page;
        },
        recapShowsIssues, [](RecapPage &page) { return page.model()->rowCount(); });
}

void BM_RecapFirstVisit(benchmark::State &state)
{
    recapFirstVisits(state, false);
}

void BM_RecapFirstVisitUnindexed(benchmark::State &state)
{
    recapFirstVisits(state, true);
}

// A change of the grouping on the shown page, from Category to Person and back.
void BM_RecapGrouping(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<RecapPage> page = makeRecap(stores);
    page->setOffset(recapOffset(stores.configs));
    page->show();
    RecapPage *shown = page.get();
    settleTurns(*page, [shown] { return recapShowsIssues(*shown); });
    bool byPerson = false;
    timedTurns(state, "Recap, a change of grouping", [&] {
        byPerson = !byPerson;
        return turnsOf([&] { page->setGrouping(byPerson ? recap::Grouping::Person : recap::Grouping::Category); },
                       [&]() -> QWidget & { return *page; }, [shown] { return recapShowsIssues(*shown); });
    });
}

// --- Epics ---------------------------------------------------------------------------------------

bool epicsShown(EpicsPage &page)
{
    return !page.model().isComputing() && page.model().rowCount() > 0;
}

std::unique_ptr<EpicsPage> shownEpics(Stores &stores)
{
    auto page = std::make_unique<EpicsPage>(stores.issues, stores.configs, nullptr, stores.preferences, stores.avatars,
                                            acme, QString(), EpicsPage::Navigate(), EpicsPage::StartSync());
    page->resize(1280, 800);
    page->show();
    settleTurns(*page, [&page] { return epicsShown(*page); });
    if (page->model().rowCount() == 0)
        benchFail(QStringLiteral("the epics page shows no epic"));
    return page;
}

void BM_EpicsFirstVisit(benchmark::State &state)
{
    Stores stores;
    firstVisits<EpicsPage>(
        state, "Epics, first visit",
        [&] {
            auto page = std::make_unique<EpicsPage>(stores.issues, stores.configs, nullptr, stores.preferences,
                                                    stores.avatars, acme, QString(), EpicsPage::Navigate(),
                                                    EpicsPage::StartSync());
            page->resize(1280, 800);
            page->show();
            return page;
        },
        epicsShown, [](EpicsPage &page) { return page.model().rowCount(); });
}

// One key typed into the search, then taken back: the list narrows and widens again.
void BM_EpicsSearchKey(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<EpicsPage> page = shownEpics(stores);
    page->searchField()->setText(QStringLiteral("sync"));
    settleTurns(*page);
    bool typed = false;
    timedTurns(state, "Epics, a key typed into the search", [&] {
        typed = !typed;
        return turnsOf([&] { page->searchField()->setText(typed ? QStringLiteral("sync o") : QStringLiteral("sync")); },
                       [&]() -> QWidget & { return *page; });
    });
    state.counters["rows"] = double(page->model().rowCount());
}

// "Closed too" toggled on and off: every closed epic joins the list and leaves it again.
void BM_EpicsClosedToggle(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<EpicsPage> page = shownEpics(stores);
    timedTurns(state, "Epics, \"Closed too\" toggled", [&] {
        return turnsOf([&] { page->closedToggle()->toggle(); }, [&]() -> QWidget & { return *page; });
    });
    state.counters["rows"] = double(page->model().rowCount());
}

// The list scrolled from its top to its end a page at a time, as Page Down does.
void BM_EpicsScroll(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<EpicsPage> page = shownEpics(stores);
    page->closedToggle()->setChecked(true);
    settleTurns(*page);
    QScrollBar *bar = page->list()->verticalScrollBar();
    timedTurns(state, "Epics, the list scrolled a page", [&] {
        return turnsOf(
            [&] {
                if (bar->value() >= bar->maximum())
                    bar->setValue(0);
                bar->setValue(bar->value() + bar->pageStep());
            },
            [&]() -> QWidget & { return *page; });
    });
}

// --- Not on a board ------------------------------------------------------------------------------

//! The page shown with its history indexed and its rows painted.
std::unique_ptr<OffBoardPage> shownOffBoard(Stores &stores)
{
    auto page = std::make_unique<OffBoardPage>(stores.issues, stores.hidden, stores.auth, stores.preferences,
                                               stores.avatars, acme, std::nullopt,
                                               [](const QString &) { return QList<OrgBoard>{}; },
                                               OffBoardPage::Navigate(), OffBoardPage::StartSync());
    page->resize(1280, 800);
    page->show();
    OffBoardPage *shown = page.get();
    settleTurns(*page, [shown] { return shown->model().hasHistory() && shown->model().rowCount() > 0; });
    if (page->model().rowCount() == 0)
        benchFail(QStringLiteral("the off-board page lists no issue"));
    return page;
}

//! A key pressed in `field` as the window system delivers it.
void pressKey(QWidget *field, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
}

//! What is in the search before the key, and the key typed and taken back with Backspace.
struct SearchKey
{
    const char *what;
    QString before;
    Qt::Key key;
    QString text;
};
const SearchKey firstKey{"Not on a board, the first key typed into the search", QString(), Qt::Key_L, QStringLiteral("l")};
const SearchKey narrowingKey{"Not on a board, a key typed after \"lo\"", QStringLiteral("lo"), Qt::Key_G,
                             QStringLiteral("g")};

//! One key typed into `search`, then taken back with Backspace, a loop each: the key's own turn
//! (the key and what it posted, the window drawing what it left to draw: the letter) as
//! `key_turn_ms`, and the longest of the turns after it, once the list has followed the search, as
//! `worst_turn_ms`. A frame is 16 ms; the list's turn should hold the window at most 50 ms.
template <typename Filters>
void searchKeyTurns(benchmark::State &state, QWidget &page, FilterSearchField &search, const SearchKey &key,
                    Filters filters)
{
    QWidget *field = search.field();
    field->setFocus();
    for (const QChar c : key.before)
        pressKey(field, Qt::Key(c.toUpper().unicode()), QString(c));
    const auto followed = [&search] { return !search.editPending(); };
    settleTurns(page, followed);
    if (filters().search != key.before)
        benchFail(QStringLiteral("the keys never reached the search"));
    bool typed = false;
    std::vector<double> keyTurns;
    timedTurns(state, key.what, [&] {
        typed = !typed;
        const auto start = std::chrono::steady_clock::now();
        typed ? pressKey(field, key.key, key.text) : pressKey(field, Qt::Key_Backspace, QString());
        QCoreApplication::sendPostedEvents();
        keyTurns.push_back(floorratio::secondsSince(start));
        return settleTurns(page, followed);
    });
    if (filters().search != key.before && filters().search != key.before + key.text)
        benchFail(QStringLiteral("the keys never reached the search"));
    state.counters["key_turn_ms"] = floorratio::median(keyTurns) * 1e3;
}

// One key typed into the search, then taken back with Backspace: the list narrows and widens again,
// with the three menus' counts. The first key of a search changes the most rows.
void BM_OffBoardSearchKey(benchmark::State &state, const SearchKey &key)
{
    Stores stores;
    std::unique_ptr<OffBoardPage> page = shownOffBoard(stores);
    searchKeyTurns(state, *page, *page->filterBar()->searchField(), key, [&] { return page->model().filters(); });
    state.counters["rows"] = double(page->model().rowCount());
}

// --- All issues ----------------------------------------------------------------------------------

const SearchKey allIssuesKey{"All issues, the first key typed into the search", QString(), Qt::Key_L, QStringLiteral("l")};

// The same on the "All issues" page, whose pool is every open issue of the history.
void BM_AllIssuesSearchKey(benchmark::State &state)
{
    Stores stores;
    OpenIssuesPage page(stores.issues, stores.configs, stores.hidden, stores.orgs, stores.auth, stores.preferences,
                        stores.avatars, acme, std::nullopt, OpenIssuesPage::Navigate(), OpenIssuesPage::StartSync());
    page.resize(1280, 800);
    page.show();
    settleTurns(page, [&page] { return page.model().hasHistory() && page.model().rowCount() > 0; });
    if (page.model().rowCount() == 0)
        benchFail(QStringLiteral("the All issues page lists no issue"));
    searchKeyTurns(state, page, *page.filterBar()->searchField(), allIssuesKey, [&] { return page.model().filters(); });
    state.counters["rows"] = double(page.model().rowCount());
}

// The state switch pressed: Open, Closed, All and round again.
void BM_OffBoardStatePress(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<OffBoardPage> page = shownOffBoard(stores);
    int pressed = 0;
    int most = 0;
    timedTurns(state, "Not on a board, a press of the state switch", [&] {
        pressed = (pressed + 1) % int(IssueFilters::allStates.size());
        const double worst = turnsOf([&] { page->filterBar()->stateButton(IssueFilters::allStates[size_t(pressed)])->click(); },
                                     [&]() -> QWidget & { return *page; });
        most = std::max(most, page->model().rowCount());
        return worst;
    });
    state.counters["rows"] = double(most);
}

// End then Home on the list with no current row: the jump a reader makes, painted.
void BM_OffBoardEndAndHome(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<OffBoardPage> page = shownOffBoard(stores);
    keyturns::endAndHome(state, g_summaries, *page->list(), *page, "Not on a board, End then Home on its list",
                         QStringLiteral("%1 rows").arg(page->model().rowCount()));
}

BENCHMARK(BM_RecapFirstVisit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecapFirstVisitUnindexed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecapGrouping)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EpicsFirstVisit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EpicsSearchKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EpicsClosedToggle)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EpicsScroll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_OffBoardSearchKey, first, firstKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OffBoardSearchKey, narrowing, narrowingKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AllIssuesSearchKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OffBoardStatePress)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OffBoardEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, [] { g_history = largehistory::make(acme); },
                                         [] {
                                             g_summaries.print();
                                             g_history = {};
                                         });
}
