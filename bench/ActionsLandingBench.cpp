// An Actions sync landing on the main thread, over the large organisation's 100,000 runs in 80
// repositories: what this thread does from the history's change until what it shows is laid out
// and painted again; the CI page's first landing (the page made, its first figures shown and
// painted); and a Page Down on it, the key and the repaint that follows it (the turns after it,
// where the page may get ready what lies ahead, are each reported by their longest). This thread's own CPU time is summed, so the figures made meanwhile on a
// worker do not count. The overview's CI card as it is now (its figures from a worker) and as it
// was (worked out at its redraw, the "before"); the CI page shown (its figures from a worker, then
// its sections brought up to date and painted) and hidden (it only notes it is stale). One frame
// is 16 ms. Beside each, the floor: one pass over every run comparing one string with its
// repository.
#include "FloorRatio.h"
#include "LargeActionsHistory.h"
#include "LargeWorld.h"
#include "MainThreadBusy.h"

#include "actions/ActionsCardCache.h"
#include "actions/ActionsMetrics.h"
#include "actions/ActionsStore.h"
#include "actions/ActionsSummary.h"
#include "actions/views/ActionsPage.h"
#include "app/FeatureSlices.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "overview/OverviewSections.h"
#include "overview/StatTileView.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString orgLogin = QStringLiteral("acme");
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 0), QTimeZone::utc());
constexpr qint64 runCount = 100000;

ActionsHistory g_history;
floorratio::Summaries g_summaries;

double runsFloor()
{
    return largeactions::runsFloor(g_history);
}

//! The stores the card and the page read, the large history held.
struct Stores
{
    Stores()
    {
        configs.addSlices(features::registerSlices);
        files::makeFolder(store.folder());
        files::writeAtomically(store.cachePath(orgLogin), actionscache::encode(g_history));
        store.load(orgLogin);
        if (!store.history(orgLogin) || store.history(orgLogin)->runs.size() != g_history.runs.size())
            benchFail(QStringLiteral("the history did not load"));
    }

    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    ActionsStore store{auth, activity, preferences};
};

QString over()
{
    return QStringLiteral("%1 runs in %2 repositories").arg(g_history.runs.size()).arg(g_history.repositories.size());
}

template <typename Land>
void timedLandings(benchmark::State &state, Land land, const char *what)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(runsFloor());
        state.ResumeTiming();
        const double seconds = land();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    g_summaries.report(state, times, floors, what, over());
}

//! The stores and the overview's CI card, shown, on the window the preferences choose.
struct CardStage
{
    CardStage()
    {
        card.resize(700, 400);
        card.show();
    }

    Stores stores;
    ActionsSummaryCard card;
    MetricsWindow window = chosenMetricsWindow(stores.preferences, {});
    quint64 revision = 0;
};

// The card as the overview has it now: a landing asks for figures, which a worker makes from a copy;
// their arrival redraws the card.
void BM_ActionsLandingCard(benchmark::State &state)
{
    CardStage stage;
    auto &[stores, card, window, revision] = stage;
    ActionsCardCache cards;
    const auto redraw = [&] {
        card.setContent(cards.content(orgLogin, revision, stores.store.history(orgLogin), false, std::nullopt, window,
                                      OrgFilters(stores.configs.config(orgLogin)), kNow),
                        window);
    };
    QObject::connect(&cards, &ActionsCardCache::ready, &card, redraw);
    MainThreadBusy busy;
    timedLandings(
        state,
        [&] {
            ++revision;
            busy.start();
            const bool arrived = busy.runUntil([&](std::function<void()> done) {
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = QObject::connect(&cards, &ActionsCardCache::ready, &card, [connection, done] {
                    QObject::disconnect(*connection);
                    // After the card's own redraw, connected first.
                    QTimer::singleShot(0, done);
                });
                redraw();
            });
            if (!arrived || card.tiles()->tiles().isEmpty())
                benchFail(QStringLiteral("the card's figures never arrived"));
            settle(card);
            return busy.stop();
        },
        "Actions sync landing, the overview's CI card (figures from a worker)");
}

// The card as it was: its redraw worked the figures out on this thread.
void BM_ActionsLandingCardInPlace(benchmark::State &state)
{
    CardStage stage;
    auto &[stores, card, window, revision] = stage;
    ActionsMetricsCache kept;
    MainThreadBusy busy;
    timedLandings(
        state,
        [&] {
            ++revision;
            busy.start();
            const ActionsHistory *history = stores.store.history(orgLogin);
            const auto metrics
                = kept.metrics(orgLogin, *history, revision, window, OrgFilters(stores.configs.config(orgLogin)), kNow);
            card.setContent(actionssummary::cardContent(history, false, std::nullopt, metrics.get(), kNow), window);
            settle(card);
            return busy.stop();
        },
        "Actions sync landing, the overview's CI card (before: worked out at its redraw)");
}

//! Runs the loop until the page's first figures are shown, then lays it out and paints it.
void awaitFirstFigures(ActionsPage &page, MainThreadBusy &busy)
{
    const bool first = busy.runUntil([&](std::function<void()> done) {
        QObject::connect(&page, &ActionsPage::metricsChanged, &page, done, Qt::SingleShotConnection);
    });
    if (!first || !page.metrics() || page.metrics()->workflows.isEmpty())
        benchFail(QStringLiteral("the CI page shows no figures"));
    settle(page);
}

template <bool shown>
void BM_ActionsLandingPage(benchmark::State &state)
{
    Stores stores;
    ActionsPage page(stores.store, stores.configs, stores.preferences, {orgLogin, {}, {}, [] { return kNow; }});
    page.resize(1400, 900);
    page.show();
    MainThreadBusy busy;
    awaitFirstFigures(page, busy);
    if (!shown) {
        page.hide();
        settle(page);
    }
    timedLandings(
        state,
        [&] {
            busy.start();
            if constexpr (shown) {
                const bool arrived = busy.runUntil([&](std::function<void()> done) {
                    QObject::connect(&page, &ActionsPage::metricsChanged, &page, done, Qt::SingleShotConnection);
                    Q_EMIT stores.store.historyChanged(orgLogin);
                });
                if (!arrived)
                    benchFail(QStringLiteral("the CI page's figures never arrived"));
            } else {
                Q_EMIT stores.store.historyChanged(orgLogin);
            }
            settle(page);
            return busy.stop();
        },
        shown ? "Actions sync landing, the CI page shown (figures from a worker, then shown and painted)"
              : "Actions sync landing, the CI page hidden (marked stale)");
}

// The page made and shown, its first figures from a worker, then laid out and painted: all of the
// main thread's part, the page's own making included.
void BM_ActionsFirstLandingPage(benchmark::State &state)
{
    Stores stores;
    MainThreadBusy busy;
    timedLandings(
        state,
        [&] {
            busy.start();
            auto page = std::make_unique<ActionsPage>(stores.store, stores.configs, stores.preferences,
                                                      ActionsPage::Environment{orgLogin, {}, {}, [] { return kNow; }});
            page->resize(1400, 900);
            page->show();
            awaitFirstFigures(*page, busy);
            const double seconds = busy.stop();
            page.reset();
            return seconds;
        },
        "The CI page's first landing (made, figures from a worker, shown and painted)");
}

//! Runs the turns that follow a keystroke one at a time; returns the longest in seconds.
double longestTurnAfter(int turns)
{
    MainThreadBusy turn;
    double longest = 0;
    for (int i = 0; i < turns; ++i) {
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.stop());
    }
    return longest;
}

// Page Down down the CI page, from its top to its end and again: each step is the key's turn and
// the repaint of the page after it.
void BM_ActionsPageScrollDown(benchmark::State &state)
{
    Stores stores;
    ActionsPage page(stores.store, stores.configs, stores.preferences, {orgLogin, {}, {}, [] { return kNow; }});
    page.resize(1400, 900);
    page.show();
    MainThreadBusy busy;
    awaitFirstFigures(page, busy);
    QScrollBar *bar = page.verticalScrollBar();
    double worstStep = 0;
    double worstAfter = 0;
    int steps = 0;
    timedLandings(
        state,
        [&] {
            if (bar->value() >= bar->maximum()) {
                bar->setValue(0);
                settle(page);
            }
            busy.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&page, &press);
            page.repaint();
            const double seconds = busy.stop();
            worstStep = std::max(worstStep, seconds);
            ++steps;
            worstAfter = std::max(worstAfter, longestTurnAfter(40));
            return seconds;
        },
        "Page Down on the CI page (the key's turn and the repaint after it)");
    state.counters["worst_step_ms"] = worstStep * 1e3;
    state.counters["worst_turn_after_ms"] = worstAfter * 1e3;
    state.counters["steps"] = steps;
    if (bar->maximum() <= 0)
        benchFail(QStringLiteral("the CI page does not scroll"));
}

// A fixed count of landings: each waits for a worker's figures, far longer than the main thread's
// part that is timed, which would otherwise ask for hundreds of them.
BENCHMARK(BM_ActionsLandingCard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BM_ActionsLandingCardInPlace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK_TEMPLATE(BM_ActionsLandingPage, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK_TEMPLATE(BM_ActionsLandingPage, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_ActionsFirstLandingPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
// About two passes down the page, its end seen twice.
BENCHMARK(BM_ActionsPageScrollDown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

} // namespace

int main(int argc, char **argv)
{
    // The card and the page are built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(
        argc, argv,
        [] {
            g_history = largeactions::make(orgLogin, runCount, kNow);
            std::printf("History: %lld runs\n", static_cast<long long>(g_history.runs.size()));
            std::fflush(stdout);
        },
        [] {
            g_summaries.print();
            g_history = {};
        });
}
