// The sync footer in a sidebar beside a heavy page, offscreen: what a sync costs the window while
// the user works on the page. A step done (new words in the footer), a change elsewhere in the run,
// and the panel opening and closing, each run as the event loop runs it until the footer's
// animations have ended; the figures are the main thread's busy time, its longest turn and the
// page's repaints. Beside them, the open panel left to itself while steps of three runs are under
// way (their spinners turning): the main thread's busy time and the window's repaints per second.

#include "LargeWorld.h"

#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "storage/SyncPanel.h"
#include "storage/SyncRefresh.h"

#include <benchmark/benchmark.h>

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

const QString org = QStringLiteral("acme");

// A page that is slow to paint: a full table of text cells.
class HeavyPage final : public QTableView
{
public:
    explicit HeavyPage(QWidget *parent)
        : QTableView(parent)
    {
        auto *model = new QStandardItemModel(2000, 14, this);
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                model->setItem(row, column, new QStandardItem(QStringLiteral("Issue %1 · field %2").arg(row).arg(column)));
        setModel(model);
        viewport()->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == viewport() && event->type() == QEvent::Paint)
            ++paints;
        return QTableView::eventFilter(watched, event);
    }
};

struct Window
{
    Window()
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *sidebar = new QWidget(&window);
        sidebar->setMinimumWidth(220);
        sidebar->setMaximumWidth(340);
        sidebar->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(sidebar);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *list = new QTreeView(sidebar);
        list->setHeaderHidden(true);
        auto *rows = new QStandardItemModel(list);
        for (int i = 0; i < 400; ++i)
            rows->appendRow(new QStandardItem(QStringLiteral("Sidebar row %1").arg(i)));
        list->setModel(rows);
        column->addWidget(list, 1);
        footer = new SyncFooter(activity, auth, refresh, org, sidebar);
        column->addWidget(footer);
        row->addWidget(sidebar);
        page = new HeavyPage(&window);
        row->addWidget(page, 1);
        window.resize(1600, 1000);
        window.show();
    }

    bool animating() const
    {
        const QList<QAbstractAnimation *> animations = footer->findChildren<QAbstractAnimation *>();
        return std::any_of(animations.begin(), animations.end(),
                           [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Running; });
    }

    SyncActivity activity;
    Preferences preferences;
    AuthStore auth{preferences};
    ManualRefresh refresh;
    QWidget window;
    SyncFooter *footer = nullptr;
    HeavyPage *page = nullptr;
};

struct Turns
{
    double busy = 0;
    double longest = 0;
};

// Runs the event loop a turn at a time until the footer's animations have ended and nothing is left
// to do; the time spent in turns that did something, and the longest of them.
Turns settle(Window &w, Turns turns = {})
{
    int quiet = 0;
    while (quiet < 3) {
        const auto start = std::chrono::steady_clock::now();
        const bool busy = QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (busy) {
            turns.busy += took;
            turns.longest = std::max(turns.longest, took);
        }
        const bool moving = w.animating();
        quiet = (!busy && !moving) ? quiet + 1 : 0;
        if (!busy)
            QThread::usleep(500);
    }
    return turns;
}

// The iteration's time is the busy time; beside it, the longest turn and the page's repaints.
void report(benchmark::State &state, double longest, int paints)
{
    state.counters["longest_turn_ms"] = benchmark::Counter(longest * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["page_paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

// What `change` did and the turns it left behind, timed as one iteration.
struct Totals
{
    double longest = 0;
    int paints = 0;
};
void timeChange(benchmark::State &state, Window &w, Totals &totals, const std::function<void()> &change)
{
    w.page->paints = 0;
    const auto start = std::chrono::steady_clock::now();
    change();
    Turns turns;
    turns.busy = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    turns.longest = turns.busy;
    turns = settle(w, turns);
    state.SetIterationTime(turns.busy);
    totals.longest += turns.longest;
    totals.paints += w.page->paints;
}

std::shared_ptr<SyncRun> beginRun(Window &w, int steps)
{
    std::shared_ptr<SyncRun> run = w.activity.begin(SyncRun::Kind::Workload, org);
    for (int i = 0; i < steps; ++i)
        run->addStep(QStringLiteral("s%1").arg(i), QStringLiteral("Step %1").arg(i));
    run->startStep(QStringLiteral("s0"));
    return run;
}

// A step of the sync done and the next started: the footer's count and bar move.
void BM_SyncStepBesidePage(benchmark::State &state)
{
    Window w;
    settle(w);
    constexpr int steps = 400;
    std::shared_ptr<SyncRun> run = beginRun(w, steps);
    settle(w);
    int step = 0;
    Totals totals;
    for (auto _ : state) {
        if (step + 1 == steps) {
            run->finish();
            run = beginRun(w, steps);
            settle(w);
            step = 0;
        }
        timeChange(state, w, totals, [&] {
            run->updateStep(QStringLiteral("s%1").arg(step), [](SyncStep &s) { s.state = SyncStep::State::done(); });
            run->startStep(QStringLiteral("s%1").arg(++step));
        });
    }
    report(state, totals.longest, totals.paints);
}

// A change elsewhere in the run (a later step's count, as each GraphQL page of it tells): the
// running step's highlight has nowhere new to go.
void BM_OtherStepChangeBesidePage(benchmark::State &state)
{
    Window w;
    settle(w);
    const std::shared_ptr<SyncRun> run = beginRun(w, 8);
    run->setStepCount(QStringLiteral("s0"), 40, 100);
    settle(w);
    int count = 0;
    Totals totals;
    for (auto _ : state)
        timeChange(state, w, totals, [&] { run->setStepCount(QStringLiteral("s7"), ++count, 1000000); });
    report(state, totals.longest, totals.paints);
}

// The panel opened and closed by its toggle, each until its animation has ended.
void BM_PanelOpenCloseBesidePage(benchmark::State &state)
{
    Window w;
    settle(w);
    const std::shared_ptr<SyncRun> run = beginRun(w, 8);
    settle(w);
    if (w.footer->isExpanded())
        w.footer->toggleExpanded();
    settle(w);
    double longest = 0;
    int paints = 0;
    for (auto _ : state) {
        w.page->paints = 0;
        Turns turns;
        for (int i = 0; i < 2; ++i) {
            const auto start = std::chrono::steady_clock::now();
            w.footer->toggleExpanded();
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            turns.busy += took;
            turns.longest = std::max(turns.longest, took);
            turns = settle(w, turns);
        }
        state.SetIterationTime(turns.busy);
        longest += turns.longest;
        paints += w.page->paints;
    }
    report(state, longest, paints);
}

// Runs of six kinds shown in the open panel, 60 steps each, and a run of the issues beginning anew
// (as opening an issue fetches its details): the panel takes the new run's section, the others
// stay as they are.
void BM_RunBeginsBesidePage(benchmark::State &state)
{
    Window w;
    settle(w);
    for (SyncRun::Kind kind : {SyncRun::Kind::Workload, SyncRun::Kind::Metrics, SyncRun::Kind::WorkLog,
                               SyncRun::Kind::Projects, SyncRun::Kind::Actions, SyncRun::Kind::IssueText}) {
        const std::shared_ptr<SyncRun> run = w.activity.begin(kind, org);
        for (int i = 0; i < 60; ++i)
            run->addStep(QStringLiteral("s%1").arg(i), QStringLiteral("Step %1 of a long run").arg(i));
        run->startStep(QStringLiteral("s0"));
    }
    settle(w);
    if (!w.footer->isExpanded())
        benchFail(QStringLiteral("the panel did not open for the runs"));
    Totals totals;
    for (auto _ : state)
        timeChange(state, w, totals, [&] {
            const std::shared_ptr<SyncRun> issues = w.activity.begin(SyncRun::Kind::Issues, org);
            issues->addStep(QStringLiteral("issue"), QStringLiteral("Issue"));
            issues->startStep(QStringLiteral("issue"));
        });
    state.counters["sections"] = double(w.footer->panel()->sections().size());
    report(state, totals.longest, totals.paints);
}

// Three runs under way in the open panel, each with a step running, and nothing else happening:
// the spinners' turns are all the window paints. The iteration is a second of the event loop; its
// time is the main thread's busy time in it, beside the window's repaints and the pixels painted.
void BM_RunningStepsTickBesidePage(benchmark::State &state)
{
    Window w;
    settle(w);
    std::vector<std::shared_ptr<SyncRun>> runs;
    for (SyncRun::Kind kind : {SyncRun::Kind::Workload, SyncRun::Kind::Metrics, SyncRun::Kind::Issues}) {
        std::shared_ptr<SyncRun> run = w.activity.begin(kind, org);
        for (int i = 0; i < 8; ++i)
            run->addStep(QStringLiteral("s%1").arg(i), QStringLiteral("Step %1 of the run").arg(i));
        run->startStep(QStringLiteral("s0"));
        run->setStepCount(QStringLiteral("s0"), 40, 100);
        runs.push_back(std::move(run));
    }
    settle(w);
    if (!w.footer->isExpanded())
        benchFail(QStringLiteral("the panel did not open for the runs"));

    struct Repaints final : QObject
    {
        int windows = 0;
        qint64 pixels = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()
                && static_cast<QWidget *>(watched)->isWindow())
                ++windows;
            if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("qt_scrollarea_viewport")) {
                for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                    pixels += qint64(rect.width()) * rect.height();
            }
            return false;
        }
    } repaints;
    QApplication::instance()->installEventFilter(&repaints);
    for (auto _ : state) {
        double busy = 0;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            const auto turn = std::chrono::steady_clock::now();
            if (QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents))
                busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - turn).count();
            else
                QThread::usleep(500);
        }
        state.SetIterationTime(busy);
    }
    QApplication::instance()->removeEventFilter(&repaints);
    state.counters["window_repaints_per_s"] = benchmark::Counter(repaints.windows, benchmark::Counter::kAvgIterations);
    state.counters["kpixels_painted_per_s"]
        = benchmark::Counter(double(repaints.pixels) / 1000, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_SyncStepBesidePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_OtherStepChangeBesidePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_PanelOpenCloseBesidePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BM_RunBeginsBesidePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK(BM_RunningStepsTickBesidePage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, [] {});
}
