// The first show of a page over the large organisation's data: the page, made with its figures,
// shown at the main window's size and settled (its widgets polished, laid out and painted once),
// as the main thread does it in the turn after the sidebar made the page. One frame is 16 ms; a page switch
// should stay within 50. Beside it, the floor measured in the same run: one repaint of the page
// as it then stands. And End then Home on the issue flow page once shown, each key painted, beside
// the same floor: its charts are in sight at the page's top and out of it at its end; and the first
// End on a page just shown in the walk's window, its lower part never painted before.
#include "FloorRatio.h"
#include "KeyTurns.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "app/FeatureSlices.h"
#include "flow/IssuesStatsView.h"
#include "github/AuthStore.h"
#include "investments/views/InvestmentsPage.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "ui/AvatarCache.h"
#include "ui/KeptText.h"
#include "ui/PageScrollArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const QString orgLogin = QStringLiteral("acme");

IssueHistory g_history;
floorratio::Summaries g_summaries;

void prepare()
{
    g_history = largehistory::make(orgLogin);
    std::printf("History: %lld issues\n", static_cast<long long>(g_history.issues.size()));
    std::fflush(stdout);
}

//! Runs the events the page's first show posted (polish, layouts, deferred calls) and paints it.
void settle(QWidget &page)
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    page.repaint();
}

//! The stores a page reads, holding the large history.
struct Stores
{
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
    OrgConfigStore configs{database, preferences};
    AvatarCache avatars;

    Stores()
    {
        configs.addSlices(features::registerSlices);
        IssueHistory history = g_history;
        issues.setHistory(std::move(history));
    }
};

//! Times the first show at 1400×900 of a page `make` built (its polish, layout and first paint),
//! beside a repaint of the page shown in the iteration before.
template <typename Make>
void firstShow(benchmark::State &state, Make make, const char *what, const QString &over)
{
    std::unique_ptr<QWidget> shown;
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        if (shown) {
            const auto floorStart = std::chrono::steady_clock::now();
            shown->repaint();
            floors.push_back(floorratio::secondsSince(floorStart));
            shown.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        shown = make();
        shown->resize(1400, 900);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        shown->show();
        settle(*shown);
        times.push_back(floorratio::secondsSince(start));
    }
    if (floors.empty() && shown) {
        const auto floorStart = std::chrono::steady_clock::now();
        shown->repaint();
        floors.push_back(floorratio::secondsSince(floorStart));
    }
    g_summaries.report(state, times, floors, what, over);
}

void BM_IssueFlowFirstShow(benchmark::State &state)
{
    Stores stores;
    // Last year: the large history ends in June 2025, so that window holds five months of it.
    stores.preferences.setValue(QStringLiteral("metricsWindowDays"), -6);
    firstShow(
        state,
        [&stores] {
            auto page = std::make_unique<IssuesStatsView>(IssuesStatsView::Inputs{
                stores.issues, stores.configs, stores.preferences, stores.avatars, orgLogin, QString(), {}, {}, {}});
            if (page->state() != QStringLiteral("sections"))
                benchFail(QStringLiteral("the issue flow page shows no sections"));
            // The figures come from a worker; the page is first shown when they have landed, as
            // when the sidebar opens it after the report was asked for.
            QElapsedTimer waited;
            waited.start();
            while (!page->report().metrics()) {
                if (waited.elapsed() > 120000)
                    benchFail(QStringLiteral("the issue flow figures never arrived"));
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            return page;
        },
        "Issue flow page, first show (last year)", QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

void BM_IssueFlowEndAndHome(benchmark::State &state)
{
    Stores stores;
    stores.preferences.setValue(QStringLiteral("metricsWindowDays"), -6);
    IssuesStatsView page(IssuesStatsView::Inputs{stores.issues, stores.configs, stores.preferences, stores.avatars,
                                                 orgLogin, QString(), {}, {}, {}});
    page.resize(1400, 900);
    page.show();
    settleTurns(page, [&page] { return page.report().metrics() != nullptr; });
    auto *area = page.findChild<PageScrollArea *>();
    if (page.state() != QStringLiteral("sections") || !area || area->verticalScrollBar()->maximum() <= 0)
        benchFail(QStringLiteral("the issue flow page shows no sections to scroll"));
    keyturns::endAndHomeOn(state, g_summaries, *area, *area->viewport(), page, "Issue flow page, End then Home (last year)",
                           QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

// The first End on the issue flow page just shown in the walk's window (1280x800, which leaves the
// page 1040x740): its lower sections, their charts and texts, drawn for the first time. Each
// iteration makes and shows a page anew, its texts at the top drawn, nothing of its end kept.
void BM_IssueFlowFirstEnd(benchmark::State &state)
{
    Stores stores;
    stores.preferences.setValue(QStringLiteral("metricsWindowDays"), -6);
    std::vector<double> times, floors;
    for (auto _ : state) {
        state.PauseTiming();
        IssuesStatsView page(IssuesStatsView::Inputs{stores.issues, stores.configs, stores.preferences, stores.avatars,
                                                     orgLogin, QString(), {}, {}, {}});
        page.resize(1040, 740);
        page.show();
        settleTurns(page, [&page] { return page.report().metrics() != nullptr; });
        // The reader looks at the page a moment before the key, as the walk waits for it to be quiet.
        QElapsedTimer looked;
        looked.start();
        while (looked.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settleTurns(page);
        auto *area = page.findChild<PageScrollArea *>();
        if (page.state() != QStringLiteral("sections") || !area || area->verticalScrollBar()->maximum() <= 0)
            benchFail(QStringLiteral("the issue flow page shows no sections to scroll"));
        keptext::forget();
        state.ResumeTiming();
        times.push_back(keyturns::pressed(*area->viewport(), page, Qt::Key_End));
        state.PauseTiming();
        if (area->verticalScrollBar()->value() == 0)
            benchFail(QStringLiteral("End did not move the page"));
        const auto floorStart = std::chrono::steady_clock::now();
        page.repaint();
        floors.push_back(floorratio::secondsSince(floorStart));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "Issue flow page, first End once shown (last year)",
                       QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

// A search key in the issue flow page's list of issues in progress, the list in sight at the
// walk's size: the key, then the turns that filter the list, lay it out and paint it once the run
// of keys has settled, each a turn of the event loop. Keys alternate between a digit and
// Backspace, so every other one brings the whole list back. What is timed is the longest of those
// turns (what the next key would wait behind), not the pause before the list follows; beside it,
// the floor of one pass over the history's titles.
void BM_IssueFlowSearchKey(benchmark::State &state)
{
    Stores stores;
    stores.preferences.setValue(QStringLiteral("metricsWindowDays"), -6);
    IssuesStatsView page(IssuesStatsView::Inputs{stores.issues, stores.configs, stores.preferences, stores.avatars,
                                                 orgLogin, QString(), {}, {}, {}});
    page.resize(1040, 740);
    page.show();
    settleTurns(page, [&page] { return page.report().metrics() != nullptr; });
    auto *area = page.findChild<PageScrollArea *>();
    const int all = page.inProgress().rowCount();
    if (page.state() != QStringLiteral("sections") || !area || all < 50)
        benchFail(QStringLiteral("the issue flow page shows no long list in progress"));
    area->ensureWidgetVisible(page.inProgressList(), 0, 0);
    page.searchField()->setFocus();
    settleTurns(page);
    bool typed = false;
    int narrowed = all;
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        typed = !typed;
        const int key = typed ? Qt::Key_7 : Qt::Key_Backspace;
        const QString text = typed ? QStringLiteral("7") : QString();
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(page.searchField(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(page.searchField(), &release);
        const double first = floorratio::secondsSince(start);
        times.push_back(std::max(first, turnsUntil([&page] { return !page.searchPending(); })));
        state.PauseTiming();
        if (typed)
            narrowed = std::min(narrowed, page.inProgress().rowCount());
        floors.push_back(floorratio::titleScanFloor(g_history.issues));
        state.ResumeTiming();
    }
    if (narrowed >= all)
        benchFail(QStringLiteral("the search did not narrow the list"));
    g_summaries.report(state, times, floors, "Issue flow page, the longest turn of a search key and the list after it",
                       QStringLiteral("%1 issues in progress").arg(all));
}

//! The Investments page's environment with a custom range over the large history's last three
//! months, kept by the page's window.
PageEnvironment threeMonths(Stores &stores)
{
    const QString window = QStringLiteral("w1");
    const auto stored = [&](const char *name, const QVariant &value) {
        stores.preferences.setValue(WindowState::storedKey(window, QString::fromLatin1(name)), value);
    };
    stored("investmentRange", QStringLiteral("Custom"));
    stored("investmentFrom", double(QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch()));
    stored("investmentTo", double(QDateTime(QDate(2025, 5, 31), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch()));
    PageEnvironment environment;
    environment.org = orgLogin;
    environment.windowId = window;
    return environment;
}

void BM_InvestmentsFirstShow(benchmark::State &state)
{
    Stores stores;
    const PageEnvironment environment = threeMonths(stores);
    firstShow(
        state,
        [&stores, &environment] {
            auto page = std::make_unique<InvestmentsPage>(stores.issues, stores.configs, stores.preferences, stores.avatars,
                                                          environment, [] { return std::optional<Team>(); });
            QElapsedTimer waited;
            waited.start();
            while (page->computing()) {
                if (waited.elapsed() > 120000)
                    benchFail(QStringLiteral("the investment balance never arrived"));
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            return page;
        },
        "Investments page, first show (three months)", QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

// A new balance landing on the Investments page shown with the same categories and sections (a sync
// that completed a few more issues): from the result's arrival to the page settled and painted. The
// balances are worked out before, so the worker only hands one over; `worst_turn_ms` is the longest
// main-thread turn of the landing.
void BM_InvestmentsNewBalanceLandsInPlace(benchmark::State &state)
{
    Stores stores;
    const PageEnvironment environment = threeMonths(stores);
    InvestmentsPage page(stores.issues, stores.configs, stores.preferences, stores.avatars, environment,
                         [] { return std::optional<Team>(); });
    page.resize(1400, 900);
    page.show();
    settleTurns(page, [&page] { return !page.computing(); });
    // Two balances of the same categories, one a day longer than the other.
    const InvestmentBalance::Range range = page.range();
    const QDateTime now = range.end;
    const OrgConfig config = stores.configs.config(orgLogin);
    const auto balances = std::make_shared<std::array<InvestmentBalance, 2>>(std::array<InvestmentBalance, 2>{
        InvestmentBalance::compute(g_history, config, nullptr, range, Granularity::Week, now),
        InvestmentBalance::compute(g_history, config, nullptr, {range.start, range.end.addDays(-1)}, Granularity::Week,
                                   now)});
    int landed = 0;
    std::vector<double> worst;
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        const int next = ++landed % 2;
        const auto start = std::chrono::steady_clock::now();
        page.setBalanceFunction([balances, next](const IssueHistory &, const OrgConfig &, const Team *,
                                                 const InvestmentBalance::Range &, Granularity, const QDateTime &) {
            return (*balances)[std::size_t(next)];
        });
        worst.push_back(settleTurns(page, [&page] { return !page.computing(); }));
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        const auto floorStart = std::chrono::steady_clock::now();
        page.repaint();
        floors.push_back(floorratio::secondsSince(floorStart));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "Investments page, a new balance lands (three months)",
                       QStringLiteral("%1 issues").arg(g_history.issues.size()));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
    state.counters["builds"] = page.builds();
    state.counters["fills"] = page.fills();
}

BENCHMARK(BM_InvestmentsFirstShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InvestmentsNewBalanceLandsInPlace)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK(BM_IssueFlowFirstShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IssueFlowEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IssueFlowFirstEnd)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_IssueFlowSearchKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The pages are built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_history = {};
    });
}
