// The pages of one repository and of one person of a large organisation (200 people, 80
// repositories, 30,000 open issues, 4,000 open and 16,000 merged pull requests), shown offscreen at
// the size a 1280×800 window leaves a page, every picture loaded (from a server on loopback): the
// page scrolled by a key (End, then Home, as a user and the page walk press them) and by one turn
// of the wheel, each painted as the frame after it paints; and, at the size a 1600×1000 window
// leaves a page, End to rows never painted before (nothing kept of their texts), as the first End
// on a page finds them; and the turn that opens a person's page as the page stack opens it (made
// from the window's workload, shown and painted). Beside each, the floor measured in the same run:
// the repaint of a bare widget of the page's size. One frame is 16 ms.
#include "FloorRatio.h"
#include "LargeSnapshot.h"
#include "LargeWorld.h"
#include "PictureServer.h"

#include "app/DetailPages.h"
#include "details/DetailColumns.h"
#include "details/DetailStore.h"
#include "details/PersonColumn.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "ui/AvatarCache.h"
#include "ui/KeptText.h"
#include "workload/Workload.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

constexpr QSize pageSize{1040, 740};
constexpr QSize largePageSize{1360, 940};

struct World
{
    PictureServer pictures;
    OrgSnapshot snapshot;
    std::unique_ptr<Workload> workload;
    Preferences preferences;
    AuthStore auth{preferences};
    DetailStore details{auth};
    AvatarCache avatars;
};

std::unique_ptr<World> g;
floorratio::Summaries g_summaries;

ColumnEnvironment environment()
{
    return ColumnEnvironment{g->details, g->avatars, [](const DetailSelection &) {}, [](const QUrl &) {},
                             QStringLiteral("acme"), &g->preferences};
}

//! The scroll area of the page that scrolls furthest: the page's own.
QScrollArea *pageScroll(QWidget &page)
{
    QScrollArea *best = qobject_cast<QScrollArea *>(&page);
    for (QScrollArea *area : page.findChildren<QScrollArea *>())
        if (!best || area->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum())
            best = area;
    return best;
}

//! Runs what the page posted (layouts, pictures arriving) until nothing is left.
void settle()
{
    for (int round = 0; round < 6; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

//! Shows `page` at `size` and waits until every picture it asked for has arrived.
void show(QWidget &page, QSize size = pageSize)
{
    page.resize(size);
    page.show();
    settle();
    QScrollArea *area = pageScroll(page);
    if (!area || area->verticalScrollBar()->maximum() < size.height())
        benchFail(QStringLiteral("the page does not scroll"));
    // Every row painted once, so that every picture is asked for and kept.
    for (int y = 0; y <= area->verticalScrollBar()->maximum(); y += area->viewport()->height()) {
        area->verticalScrollBar()->setValue(y);
        area->viewport()->repaint();
        settle();
    }
    area->verticalScrollBar()->setValue(0);
    settle();
}

//! The floor: one repaint of a bare widget of the page's size (`large`: of the larger page's).
double bareRepaint(bool large = false)
{
    static QWidget *bare[2] = {nullptr, nullptr};
    QWidget *&widget = bare[large ? 1 : 0];
    if (!widget) {
        widget = new QWidget;
        widget->resize(large ? largePageSize : pageSize);
        widget->show();
        settle();
    }
    const auto start = std::chrono::steady_clock::now();
    widget->repaint();
    return floorratio::secondsSince(start);
}

//! Times `scroll` (which moves the page) and the paint that follows it, a loop each, beside the floor.
void timeScroll(benchmark::State &state, QWidget &page, const std::function<void(QScrollArea &)> &scroll,
                const std::function<void(QScrollArea &)> &back, const char *what)
{
    QScrollArea *area = pageScroll(page);
    std::vector<double> times, floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scroll(*area);
        area->viewport()->repaint();
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        back(*area);
        area->viewport()->repaint();
        floors.push_back(bareRepaint());
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, what,
                       QStringLiteral("a page of %1 rows' height").arg(area->verticalScrollBar()->maximum() / 44));
}

void key(QScrollArea &area, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(area.viewport(), &press);
    // A page that does not take the key itself jumps as its scroll bar does.
    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(key == Qt::Key_End ? bar->maximum() : bar->minimum());
}

void wheel(QScrollArea &area)
{
    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(bar->value() + 3 * bar->singleStep());
}

std::unique_ptr<QWidget> repositoryPage(QSize size)
{
    const std::optional<RepositoryItems> repository = g->workload->repository(QStringLiteral("acme/repo-1"));
    if (!repository)
        benchFail(QStringLiteral("no repository acme/repo-1"));
    auto page = std::make_unique<RepositoryColumn>(*repository, *g->workload, environment());
    show(*page, size);
    return page;
}

std::unique_ptr<QWidget> personPage(QSize size)
{
    std::optional<PersonLoad> load = g->workload->personLoad(largesnapshot::login(1));
    if (!load)
        benchFail(QStringLiteral("no person-1"));
    auto page = std::make_unique<PersonColumn>(std::move(*load), *g->workload, environment());
    show(*page, size);
    return page;
}

std::unique_ptr<QWidget> repositoryPage()
{
    return repositoryPage(pageSize);
}

std::unique_ptr<QWidget> personPage()
{
    return personPage(pageSize);
}

using MakePage = std::unique_ptr<QWidget> (*)();
using MakeSizedPage = std::unique_ptr<QWidget> (*)(QSize);

void BM_EndKey(benchmark::State &state, MakePage make, const char *what)
{
    const std::unique_ptr<QWidget> page = make();
    timeScroll(state, *page, [](QScrollArea &a) { key(a, Qt::Key_End); }, [](QScrollArea &a) { key(a, Qt::Key_Home); },
               what);
}
BENCHMARK_CAPTURE(BM_EndKey, repository, repositoryPage, "Repository page, End painted")
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_EndKey, person, personPage, "Person page, End painted")->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_WheelTurn(benchmark::State &state, MakePage make, const char *what)
{
    const std::unique_ptr<QWidget> page = make();
    timeScroll(state, *page, wheel, [](QScrollArea &a) { a.verticalScrollBar()->setValue(0); }, what);
}
BENCHMARK_CAPTURE(BM_WheelTurn, repository, repositoryPage, "Repository page, a turn of the wheel painted")
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WheelTurn, person, personPage, "Person page, a turn of the wheel painted")
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);

// End on the larger page, its end rows' texts never drawn before: each turn starts at the top with
// nothing kept, as the first End on a page does.
void BM_FirstEndKey(benchmark::State &state, MakeSizedPage make, const char *what)
{
    const std::unique_ptr<QWidget> page = make(largePageSize);
    QScrollArea *area = pageScroll(*page);
    std::vector<double> times, floors;
    for (auto _ : state) {
        state.PauseTiming();
        key(*area, Qt::Key_Home);
        area->viewport()->repaint();
        keptext::forget();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        key(*area, Qt::Key_End);
        area->viewport()->repaint();
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        floors.push_back(bareRepaint(true));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, what,
                       QStringLiteral("a page of %1 rows' height").arg(area->verticalScrollBar()->maximum() / 44));
}
BENCHMARK_CAPTURE(BM_FirstEndKey, repository, repositoryPage, "Repository page at 1600x1000, End to rows not painted before")
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_FirstEndKey, person, personPage, "Person page at 1600x1000, End to rows not painted before")
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);

//! Opens person-1's page as the page stack does, from `workload`: made, shown at the larger size
//! and painted.
std::unique_ptr<QWidget> openPersonPage(const Workload &workload)
{
    detailpages::Context context{QStringLiteral("acme"), &g->snapshot, [](const DetailSelection &) {}, &g->details,
                                 &g->avatars, &g->preferences};
    context.workload = &workload;
    std::unique_ptr<QWidget> page(detailpages::make(PersonSelection{largesnapshot::login(1)}, context, nullptr));
    page->resize(largePageSize);
    page->show();
    QCoreApplication::sendPostedEvents();
    page->repaint();
    return page;
}

//! Closes what openPersonPage() opened, once it proves to be a person's page.
void closePersonPage(std::unique_ptr<QWidget> page)
{
    if (!qobject_cast<PersonColumn *>(page.get()))
        benchFail(QStringLiteral("no person page"));
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The turn that opens a person's page from a list: made as the page stack makes it, from the
// window's workload, shown at the larger size and painted.
void BM_OpenPersonPage(benchmark::State &state)
{
    std::vector<double> times, floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<QWidget> page = openPersonPage(*g->workload);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        closePersonPage(std::move(page));
        floors.push_back(bareRepaint(true));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "Person page at 1600x1000, opened, shown and painted",
                       QStringLiteral("%1 open issues").arg(g->snapshot.issues.size()));
}
BENCHMARK(BM_OpenPersonPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first person's page opened from a workload just made: made and preloaded as the worker that
// prepares it at launch does (0), or made as a sync's snapshot landing makes it on the main thread,
// its lookups left to a worker that has ended by the time a person is chosen (1); then the page
// opened as above. What the workload works out on first asking, and no worker did, is paid here.
void BM_OpenFirstPersonPage(benchmark::State &state)
{
    std::vector<double> times, floors;
    for (auto _ : state) {
        state.PauseTiming();
        const Workload fresh(g->snapshot, std::nullopt, WorkloadOptions{});
        if (state.range(0) == 0) {
            fresh.preload();
        } else {
            fresh.preloadOnWorker();
            QThreadPool::globalInstance()->waitForDone();
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<QWidget> page = openPersonPage(fresh);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        closePersonPage(std::move(page));
        floors.push_back(bareRepaint(true));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors,
                       state.range(0) == 0
                           ? "First person page at 1600x1000 from a workload prepared at launch, opened, shown and painted"
                           : "First person page at 1600x1000 from a workload a sync's snapshot made, opened, shown and painted",
                       QStringLiteral("%1 open issues").arg(g->snapshot.issues.size()));
}
BENCHMARK(BM_OpenFirstPersonPage)->ArgName("landed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(
        argc, argv,
        [] {
            g = std::make_unique<World>();
            g->snapshot = largesnapshot::make(g->pictures.root());
            g->workload = std::make_unique<Workload>(g->snapshot, std::nullopt, WorkloadOptions{});
        },
        [] {
            g.reset();
            g_summaries.print();
        });
}
