// What a paint of a whole 1600×1000 window costs on the platform it runs on: run once offscreen
// (the default) and once under X (QT_QPA_PLATFORM=xcb with a DISPLAY), the two tell what the
// window system adds to each frame: the copy of the painted pixels to the screen.
// - a bare window, filled with the window colour: the floor, painting next to nothing;
// - the Epics page over the large issue history (30,000 issues), a list of rows filling the window;
// - one step of the wheel over that list and the window's paint that follows: what a scroll step
//   costs when only what comes into sight is drawn, with the pointer over the list and the pixels
//   painted per step as a counter.
// Beside the times, what makes the two platforms differ: the points a step moves, the window's
// paint passes (each one a flush to the screen) per step, the font the rows are drawn in (family and
// pixel size, in the label), the screen's logical dots per inch and the backing store's format.
#include "FloorRatio.h"
#include "HistoryStores.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "support/PaintCount.h"

#include "org/OrgConfigStore.h"
#include "ui/AvatarCache.h"
#include "workload/EpicsPage.h"

#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QCursor>
#include <QFontInfo>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

const QString acme = QStringLiteral("acme");
constexpr QSize windowSize{1600, 1000};
IssueHistory g_history;

struct Stores : HistoryStores
{
    Stores()
        : HistoryStores(g_history)
    {
    }

    AvatarCache avatars;
};

qint64 pixelsOf(const QRegion &region)
{
    qint64 sum = 0;
    for (const QRect &rect : region)
        sum += qint64(rect.width()) * rect.height();
    return sum;
}

//! Counts the paint passes of a window: each update request its top-level widget is sent paints
//! what is dirty and flushes it to the screen.
class PassCount final : public QObject
{
public:
    explicit PassCount(QWidget *window)
    {
        window->installEventFilter(this);
    }

    int passes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++passes;
        return QObject::eventFilter(watched, event);
    }
};

//! What tells the platforms apart beside the times: the screen's logical dots per inch, the
//! backing store's image format, and the font `widget` draws in.
void describePlatform(benchmark::State &state, QWidget &widget)
{
    const bool xcb = QGuiApplication::platformName() == u"xcb";
    state.counters["platform_xcb"] = xcb ? 1 : 0;
    state.counters["logical_dpi"] = widget.logicalDpiY();
    // A QImage::Format (4 RGB32, 6 ARGB32_Premultiplied); -1 where the store paints no image.
    double format = -1;
    if (QBackingStore *store = widget.backingStore())
        if (auto *image = dynamic_cast<QImage *>(store->paintDevice()))
            format = int(image->format());
    state.counters["store_format"] = format;
    const QFontInfo font(widget.font());
    state.counters["font_pixels"] = font.pixelSize();
    state.SetLabel(QStringLiteral("%1 %2 %3px")
                       .arg(QGuiApplication::platformName(), font.family())
                       .arg(font.pixelSize())
                       .toStdString());
}

std::unique_ptr<EpicsPage> shownEpics(Stores &stores)
{
    auto page = std::make_unique<EpicsPage>(stores.issues, stores.configs, nullptr, stores.preferences, stores.avatars,
                                            acme, QString(), EpicsPage::Navigate(), EpicsPage::StartSync());
    page->resize(windowSize);
    page->show();
    EpicsPage *shown = page.get();
    settleTurns(*page, [shown] { return !shown->model().isComputing() && shown->model().rowCount() > 0; });
    if (page->model().rowCount() == 0)
        benchFail(QStringLiteral("the epics page shows no epic"));
    page->closedToggle()->setChecked(true);
    settleTurns(*page);
    return page;
}

void BM_BareWindowRepaint(benchmark::State &state)
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(windowSize);
    window.show();
    settleTurns(window);
    for (auto _ : state)
        window.repaint();
    describePlatform(state, window);
}

void BM_PageRepaint(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<EpicsPage> page = shownEpics(stores);
    for (auto _ : state)
        page->repaint();
    describePlatform(state, *page->list()->viewport());
}

void BM_PageWheelStep(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<EpicsPage> page = shownEpics(stores);
    QListView *list = page->list();
    QWidget *viewport = list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    PaintCount paints(viewport);
    PassCount passes(page.get());
    // The pointer over the list, where a wheel is turned (and where the rows under it change at
    // each step); left where the platform put it, it is over the window under X and not offscreen.
    QCursor::setPos(viewport->mapToGlobal(viewport->rect().center()));
    int down = -120;
    qint64 painted = 0;
    int steps = 0;
    int wholes = 0;
    qint64 moved = 0;
    for (auto _ : state) {
        if (bar->value() + 400 >= bar->maximum())
            down = 120;
        else if (bar->value() < 400)
            down = -120;
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, down), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        const QRect firstBefore = list->visualRect(list->model()->index(0, 0));
        QCoreApplication::sendEvent(viewport, &wheel);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const qint64 step = pixelsOf(paints.takePainted());
        painted += step;
        wholes += 2 * step > qint64(viewport->width()) * viewport->height() ? 1 : 0;
        moved += std::abs(list->visualRect(list->model()->index(0, 0)).top() - firstBefore.top());
        ++steps;
    }
    state.counters["painted_per_step"] = double(painted) / std::max(1, steps);
    state.counters["drawn_whole"] = double(wholes) / std::max(1, steps);
    state.counters["viewport_pixels"] = double(viewport->width()) * viewport->height();
    state.counters["moved_per_step"] = double(moved) / std::max(1, steps);
    state.counters["passes_per_step"] = double(passes.passes) / std::max(1, steps);
    state.counters["row_height"] = list->sizeHintForRow(0);
    describePlatform(state, *viewport);
}

} // namespace

BENCHMARK(BM_BareWindowRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PageRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PageWheelStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, [] { g_history = largehistory::make(acme); },
                                         [] { g_history = {}; });
}
