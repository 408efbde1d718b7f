// The issue flow page's charts over the large organisation's last 90 days (offscreen, 1000 points
// wide): a repaint with nothing changed, as a drawer moving or an animation beside them asks for,
// and the numbers set again unchanged (a sync that brought nothing new) followed by a repaint. One
// frame is 16 ms.
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "flow/IssueFlowChartViews.h"
#include "flow/IssueMetrics.h"
#include "foundation/Json.h"
#include "ui/ChartView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

IssueHistory g_history;
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC);

struct Charts
{
    std::unique_ptr<IssueMetrics> metrics;
    QList<IssueMetrics::Bucket> buckets;
    std::unique_ptr<QWidget> window;
    OpenClosedCharts *openClosed = nullptr;
    WipChart *wip = nullptr;
    CycleScatter *scatter = nullptr;

    Charts()
        : metrics(std::make_unique<IssueMetrics>(g_history.issues, MetricsWindow{90}, std::nullopt, OrgConfig{}, kNow))
        , buckets(metrics->buckets(Granularity::Week, kNow))
        , window(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(window.get());
        openClosed = new OpenClosedCharts(window.get());
        wip = new WipChart(window.get());
        scatter = new CycleScatter(window.get());
        layout->addWidget(openClosed);
        layout->addWidget(wip);
        layout->addWidget(scatter);
        set();
        window->resize(1000, 1000);
        window->show();
        // A repaint of a window not yet exposed paints nothing.
        for (int i = 0; i < 1000 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!window->windowHandle() || !window->windowHandle()->isExposed())
            benchFail(QStringLiteral("the charts' window was never exposed"));
        repaint();
        if (drawings() < 4)
            benchFail(QStringLiteral("a repaint did not draw the charts"));
    }

    void set()
    {
        openClosed->setBuckets(buckets, Granularity::Week);
        wip->setDays(metrics->wip);
        scatter->setIssues(&metrics->completed, metrics->cycleTime.median);
    }

    void repaint()
    {
        for (ChartView *view : {openClosed->openIssuesView(), openClosed->openedClosedView(), wip->chartView(),
                                scatter->chartView()})
            view->repaint();
    }

    int drawings() const
    {
        return openClosed->openIssuesView()->drawings() + openClosed->openedClosedView()->drawings()
            + wip->chartView()->drawings() + scatter->chartView()->drawings();
    }
};

void report(benchmark::State &state, const Charts &charts, int drawingsBefore)
{
    state.counters["dots"] = double(charts.scatter->chartView()->chart().points.size());
    state.counters["drawings_per_turn"] =
        benchmark::Counter(double(charts.drawings() - drawingsBefore), benchmark::Counter::kAvgIterations);
}

void BM_IssueFlowChartsRepaintUnchanged(benchmark::State &state)
{
    Charts charts;
    const int before = charts.drawings();
    for (auto _ : state)
        charts.repaint();
    report(state, charts, before);
}

void BM_IssueFlowChartsSetAgainUnchanged(benchmark::State &state)
{
    Charts charts;
    const int before = charts.drawings();
    for (auto _ : state) {
        charts.set();
        charts.repaint();
    }
    report(state, charts, before);
}

// The pointer moved from one dot of the scatter to another, as a hover does, and the scatter
// repainted: the hovered dot stands out of the others, and the readout names it.
void BM_IssueFlowScatterHover(benchmark::State &state)
{
    Charts charts;
    ChartView *view = charts.scatter->chartView();
    const chart::ChartLayout layout = view->chartLayout();
    QList<QPointF> dots;
    for (const chart::PointMark &point : view->chart().points)
        dots.append(layout.position(point.x, point.y));
    if (dots.size() < 2)
        benchFail(QStringLiteral("the scatter has no dots"));
    qsizetype next = 0;
    for (auto _ : state) {
        const QPointF at = dots[next];
        next = (next + dots.size() / 7 + 1) % dots.size();
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        view->repaint();
    }
    if (!charts.scatter->hoveredId())
        benchFail(QStringLiteral("no dot was hovered"));
}

// The charts drawn afresh, as a change of their numbers or of the window's width asks for.
void BM_IssueFlowChartsDrawn(benchmark::State &state)
{
    Charts charts;
    int width = 1000;
    for (auto _ : state) {
        width = width == 1000 ? 1001 : 1000;
        charts.window->resize(width, 1000);
        QCoreApplication::sendPostedEvents();
        charts.repaint();
    }
}

BENCHMARK(BM_IssueFlowChartsRepaintUnchanged)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_IssueFlowChartsSetAgainUnchanged)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_IssueFlowScatterHover)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_IssueFlowChartsDrawn)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(
        argc, argv,
        [] {
            // Through the cache file's codec, as the store holds a history it loaded.
            g_history = json::decode<IssueHistory>(json::encode(largehistory::make(QStringLiteral("large"))));
        },
        [] { g_history = {}; });
}
