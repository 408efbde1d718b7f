// The People page over the large organisation's delivery numbers (200 people, 20,000 merged pull
// requests; the last 30 days), offscreen at the size a 1280×800 window leaves a page: End, then
// Home, each with the window's paint of what it left to draw, as one turn; and, at the size a
// 1600×1000 window leaves a page, End to rows never painted before (nothing kept of their texts),
// as the first End on a page finds them. Beside each, the floor measured in the same run: one
// repaint of a bare widget of the page's size. One frame is 16 ms. And the first End on the People
// and the Repositories pages just shown in the walk's window, their end never painted before; and
// the first End on the People page with everyone's picture to fetch from a loopback server, as a
// page shown before the pictures came finds them; and the pictures of a page just shown arriving.
// And the first paint of the page at both window sizes with nothing of it shaped or cut round
// before (everyone's picture in memory, as the pages before it leave them), and a change of the
// metrics window on a page just shown: the longest turn of each.
#include "BaseStores.h"
#include "FloorRatio.h"
#include "KeyTurns.h"
#include "LargeMetricsHistory.h"
#include "LargeWorld.h"
#include "PictureServer.h"
#include "SettleTurns.h"

#include "metrics/DeliveryComputation.h"
#include "metrics/MetricsStore.h"
#include "stats/StatsPages.h"
#include "stats/StatsTable.h"
#include "ui/AvatarCache.h"
#include "ui/KeptText.h"
#include "ui/PageScrollArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");
constexpr QSize pageArea{1040, 740};
constexpr QSize largePageArea{1360, 940};
std::shared_ptr<const OrgMetrics> g_metrics;
//! The same numbers with everyone's picture at `g_pictures`.
std::shared_ptr<const OrgMetrics> g_metricsWithPictures;
std::unique_ptr<PictureServer> g_pictures;
//! The same people's numbers over the last 90 days, as a change of the metrics window brings them.
std::shared_ptr<const OrgMetrics> g_widerWithPictures;
floorratio::Summaries g_summaries;

//! The people page over the large numbers, shown at `size` and settled, beside a bare widget of
//! the same size for the floor.
struct ShownPage
{
    explicit ShownPage(QSize size, StatsPage::Kind kind = StatsPage::Kind::People, AvatarCache *avatars = nullptr)
        : page(StatsPage::Inputs{kind, metrics, stores.configs, stores.preferences, acme, QString(), {}, {}, {}})
    {
        page.table()->setAvatars(avatars);
        page.setMetrics(avatars ? g_metricsWithPictures : g_metrics);
        page.resize(size);
        page.show();
        settleTurns(page);
        area = page.findChild<PageScrollArea *>();
        if (page.state() != QStringLiteral("table") || !area || area->verticalScrollBar()->maximum() <= 0)
            benchFail(QStringLiteral("the people page shows no table to scroll"));
        bare.resize(size);
        bare.show();
        settleTurns(bare);
    }

    QString rows() const { return QStringLiteral("%1 rows").arg(page.findChild<StatsTable *>()->displayedIDs().size()); }

    BaseStores stores;
    MetricsStore metrics{stores.auth, stores.activity, stores.accounts};
    StatsPage page;
    PageScrollArea *area = nullptr;
    QWidget bare;
};

void BM_PeoplePageEndAndHome(benchmark::State &state)
{
    ShownPage shown(pageArea);
    const int reached
        = keyturns::endAndHomeJumped(state, g_summaries, *shown.area, shown.bare, "People page, End then Home", shown.rows());
    if (reached == 0)
        state.SkipWithError("End did not move the page");
}

BENCHMARK(BM_PeoplePageEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PeoplePageFirstEnd(benchmark::State &state)
{
    ShownPage shown(largePageArea);
    std::vector<double> times, floors;
    for (auto _ : state) {
        state.PauseTiming();
        keyturns::jumpedAndDrawn(*shown.area, Qt::Key_Home);
        keptext::forget();
        state.ResumeTiming();
        times.push_back(keyturns::jumpedAndDrawn(*shown.area, Qt::Key_End));
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        shown.bare.repaint();
        floors.push_back(floorratio::secondsSince(start));
        state.ResumeTiming();
    }
    if (shown.area->verticalScrollBar()->value() == 0)
        state.SkipWithError("End did not move the page");
    g_summaries.report(state, times, floors, "People page at 1600x1000, End to rows not painted before", shown.rows());
}

BENCHMARK(BM_PeoplePageFirstEnd)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first End on the page just shown in the walk's window (1280x800, which leaves the page
// 1040x740), after the reader looked at it a moment: the rows at its end painted for the first
// time. Each iteration makes and shows a page anew; with pictures, a picture cache too, so that
// the rows End brings into sight each ask for theirs.
void BM_StatsPageEndOnceShown(benchmark::State &state, StatsPage::Kind kind, const char *what, bool pictures = false)
{
    std::vector<double> times, floors;
    QString over;
    for (auto _ : state) {
        state.PauseTiming();
        auto avatars = pictures ? std::make_unique<AvatarCache>() : nullptr;
        auto shown = std::make_unique<ShownPage>(pageArea, kind, avatars.get());
        QElapsedTimer looked;
        looked.start();
        while (looked.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settleTurns(shown->page);
        keptext::forget();
        state.ResumeTiming();
        times.push_back(keyturns::pressed(*shown->area->viewport(), shown->page, Qt::Key_End));
        state.PauseTiming();
        if (shown->area->verticalScrollBar()->value() == 0)
            benchFail(QStringLiteral("End did not move the page"));
        const auto start = std::chrono::steady_clock::now();
        shown->bare.repaint();
        floors.push_back(floorratio::secondsSince(start));
        over = shown->rows();
        shown.reset();
        avatars.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, what, over);
}

BENCHMARK_CAPTURE(BM_StatsPageEndOnceShown, people, StatsPage::Kind::People, "People page, first End once shown")
    ->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK_CAPTURE(BM_StatsPageEndOnceShown, repositories, StatsPage::Kind::Repositories,
                  "Repositories page, first End once shown")
    ->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK_CAPTURE(BM_StatsPageEndOnceShown, people_pictures, StatsPage::Kind::People,
                  "People page, first End once shown, asking for pictures", true)
    ->Unit(benchmark::kMillisecond)->Iterations(12);

//! The stores the page reads, and a bare widget of the size a 1600x1000 window leaves a page,
//! shown, for the floor.
struct LargePageStores
{
    LargePageStores()
    {
        bare.resize(largePageArea);
        bare.show();
        settleTurns(bare);
    }

    BaseStores stores;
    MetricsStore metrics{stores.auth, stores.activity, stores.accounts};
    QWidget bare;
};

//! The people page over the window's numbers, with everyone's picture when given a cache for them,
//! made and shown at the size a 1600x1000 window leaves a page, and painted.
std::unique_ptr<StatsPage> shownLargePage(LargePageStores &world, AvatarCache *avatars)
{
    auto page = std::make_unique<StatsPage>(StatsPage::Inputs{StatsPage::Kind::People, world.metrics, world.stores.configs,
                                                              world.stores.preferences, acme, QString(), {}, {}, {}});
    page->table()->setAvatars(avatars);
    page->setMetrics(avatars ? g_metricsWithPictures : g_metrics);
    page->resize(largePageArea);
    page->show();
    // Shown and exposed: an offscreen window not yet exposed paints nothing on a repaint.
    settleTurns(*page);
    return page;
}

//! Lets `page` go, then times the floor beside it: one repaint of `bare`.
void letGoBesideFloor(std::unique_ptr<StatsPage> &page, QWidget &bare, std::vector<double> &floors)
{
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto start = std::chrono::steady_clock::now();
    bare.repaint();
    floors.push_back(floorratio::secondsSince(start));
}

// The turn that shows the page for the first time, as a page switch shows it: made with the
// window's numbers, shown at the size a 1600x1000 window leaves a page, laid out and painted.
void BM_PeoplePageFirstShow(benchmark::State &state)
{
    LargePageStores world;
    std::vector<double> times, floors;
    QString rows;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto page = shownLargePage(world, nullptr);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        if (page->state() != QStringLiteral("table"))
            benchFail(QStringLiteral("the page shows no table"));
        rows = QStringLiteral("%1 rows").arg(page->findChild<StatsTable *>()->displayedIDs().size());
        letGoBesideFloor(page, world.bare, floors);
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "People page at 1600x1000, made, shown and painted", rows);
}

BENCHMARK(BM_PeoplePageFirstShow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The People page at the size a 1600x1000 window leaves a page, shown with nobody's picture yet, as
// the pictures of the rows in sight arrive from a loopback server: every turn from its first paint
// until the last of them is painted, timed one by one (the longest of each iteration counted), and
// the table's area those turns painted again, in screenfuls of the table in sight
// (`repainted_screenfuls`): a picture should repaint its own place, not the whole table.
void BM_PeoplePagePicturesLand(benchmark::State &state)
{
    struct Painted final : QObject
    {
        double area = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                    area += double(rect.width()) * double(rect.height());
            return false;
        }
    };
    LargePageStores world;
    QList<QUrl> pictures;
    for (const QString &login : largemetrics::people())
        pictures.append(QUrl(g_pictures->root() + login));
    std::vector<double> times, floors, screenfuls;
    QString rows;
    for (auto _ : state) {
        state.PauseTiming();
        AvatarCache avatars;
        auto page = shownLargePage(world, &avatars);
        StatsTable *table = page->table();
        const QRect inSight = table->viewport()->visibleRegion().boundingRect();
        Painted painted;
        table->viewport()->installEventFilter(&painted);
        const auto waiting = [&] {
            return std::any_of(pictures.cbegin(), pictures.cend(), [&](const QUrl &url) { return avatars.isLoading(url); });
        };
        state.ResumeTiming();
        double longest = 0;
        QElapsedTimer waited;
        waited.start();
        for (int quiet = 0; quiet < 3 && waited.elapsed() < 20'000;) {
            const auto start = std::chrono::steady_clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, floorratio::secondsSince(start));
            quiet = waiting() ? 0 : quiet + 1;
        }
        state.PauseTiming();
        table->viewport()->removeEventFilter(&painted);
        if (waiting())
            benchFail(QStringLiteral("the pictures never arrived"));
        times.push_back(longest);
        screenfuls.push_back(painted.area / std::max(1.0, double(inSight.width()) * double(inSight.height())));
        rows = QStringLiteral("%1 rows").arg(table->displayedIDs().size());
        letGoBesideFloor(page, world.bare, floors);
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "People page at 1600x1000, its pictures arriving, the longest turn", rows);
    state.counters["repainted_screenfuls"] = floorratio::median(screenfuls);
}

BENCHMARK(BM_PeoplePagePicturesLand)->Unit(benchmark::kMillisecond)->Iterations(12);

//! Everyone's picture loaded from the loopback server into `avatars`, as the pages a user saw
//! before leave them in memory.
void loadEveryPicture(AvatarCache &avatars)
{
    QList<QUrl> pictures;
    for (const QString &login : largemetrics::people()) {
        pictures.append(QUrl(g_pictures->root() + login));
        avatars.load(pictures.last());
    }
    QElapsedTimer waited;
    waited.start();
    while (std::any_of(pictures.cbegin(), pictures.cend(), [&](const QUrl &url) { return avatars.isLoading(url); })) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (waited.elapsed() > 20'000)
            benchFail(QStringLiteral("the pictures never arrived"));
    }
}

//! A shown page of `size` and a bare widget of the same size beside it for the floor, with
//! everyone's picture in memory.
struct PicturedPages
{
    explicit PicturedPages(QSize size)
        : size(size)
    {
        loadEveryPicture(avatars);
        bare.resize(size);
        bare.show();
        settleTurns(bare);
    }

    //! Made as a sidebar click makes it and shown, not yet laid out or painted.
    std::unique_ptr<StatsPage> make(std::shared_ptr<const OrgMetrics> metrics,
                                    StatsPage::Kind kind = StatsPage::Kind::People)
    {
        auto page = std::make_unique<StatsPage>(StatsPage::Inputs{kind, world.metrics, world.stores.configs,
                                                                  world.stores.preferences, acme, QString(), {}, {}, {}});
        page->table()->setAvatars(&avatars);
        page->setMetrics(std::move(metrics));
        page->resize(size);
        page->show();
        return page;
    }

    QSize size;
    LargePageStores world;
    AvatarCache avatars;
    QWidget bare;
};

QSize pageAreaOf(const benchmark::State &state)
{
    return state.range(0) == 1600 ? largePageArea : pageArea;
}

//! Times, per iteration, `act` on the page `prepare` made (none: `act` makes it) and every turn
//! after it until the page is painted, nothing of it left for later: the longest turn
//! (`worst_turn_ms`, the median of each iteration's longest) and all of them together
//! (`median_ms`), beside the floor of one repaint of a bare widget of the page's size.
template <typename Prepare, typename Act>
void timedUntilPainted(benchmark::State &state, const char *what, Prepare prepare, Act act)
{
    PicturedPages pages(pageAreaOf(state));
    std::vector<double> times, worst, floors;
    QString rows;
    for (auto _ : state) {
        state.PauseTiming();
        keptext::forget();
        std::unique_ptr<StatsPage> page = prepare(pages);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        worst.push_back(turnsOf([&] { act(pages, page); }, [&]() -> QWidget & { return *page; },
                                [&] { return !page->table()->hasRowsToPaint(); }));
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        if (page->state() != QStringLiteral("table"))
            benchFail(QStringLiteral("the page shows no table"));
        rows = QStringLiteral("%1 rows").arg(page->table()->displayedIDs().size());
        letGoBesideFloor(page, pages.bare, floors);
        state.ResumeTiming();
    }
    const std::string title = std::string(what) + (state.range(0) == 1600 ? " at 1600x1000" : " at 1280x800");
    g_summaries.report(state, times, floors, title.c_str(), rows);
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
}

// The people page of the page area a 1280x800 or a 1600x1000 window leaves, with everyone's
// picture already in memory, made in one turn as a sidebar click makes it, then painted. Nothing
// of the page was shaped or cut round before (no text kept, no round picture), as its first visit
// finds it.
void BM_PeoplePageFirstPaint(benchmark::State &state)
{
    timedUntilPainted(
        state, "People page's first paint, nothing shaped before",
        [](PicturedPages &) {
            QPixmapCache::clear();
            return std::unique_ptr<StatsPage>();
        },
        [](PicturedPages &pages, std::unique_ptr<StatsPage> &page) { page = pages.make(g_metricsWithPictures); });
}

BENCHMARK(BM_PeoplePageFirstPaint)->ArgName("window")->Arg(1280)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(12);

// The people page just shown with the last 30 days' numbers, then given the last 90 days' (the
// metrics window changed and its numbers landed), painted again. The 90 days' texts were never
// shaped before.
void BM_PeoplePageWindowChange(benchmark::State &state)
{
    timedUntilPainted(
        state, "People page, the metrics window widened to 90 days",
        [](PicturedPages &pages) {
            std::unique_ptr<StatsPage> page = pages.make(g_metricsWithPictures);
            settleTurns(*page, [&] { return !page->table()->hasRowsToPaint(); });
            return page;
        },
        [](PicturedPages &, std::unique_ptr<StatsPage> &page) { page->setMetrics(g_widerWithPictures); });
}

BENCHMARK(BM_PeoplePageWindowChange)->ArgName("window")->Arg(1280)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(12);

// The repositories page shown with its numbers, then given the same window's numbers again, made
// anew (a Refresh's sync landed), painted again: the turn the numbers' arrival runs and those after
// it.
void BM_RepositoriesPageNumbersLand(benchmark::State &state)
{
    timedUntilPainted(
        state, "Repositories page, the numbers of a Refresh landed",
        [](PicturedPages &pages) {
            std::unique_ptr<StatsPage> page = pages.make(g_metricsWithPictures, StatsPage::Kind::Repositories);
            settleTurns(*page, [&] { return !page->table()->hasRowsToPaint(); });
            return page;
        },
        [](PicturedPages &, std::unique_ptr<StatsPage> &page) {
            page->setMetrics(std::make_shared<const OrgMetrics>(*g_metricsWithPictures));
        });
}

BENCHMARK(BM_RepositoriesPageNumbersLand)->ArgName("window")->Arg(1280)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(12);


} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DOVRIN_GITHUB_WEB_URL", "http://127.0.0.1:9");
    return runBenchmarksIn<QApplication>(
        argc, argv,
        [] {
            QList<Person> members;
            for (const QString &login : largemetrics::people())
                members.append(Person{login, login.toUpper(), std::nullopt});
            g_metrics = std::make_shared<const OrgMetrics>(
                computeOrgMetrics(largemetrics::make(acme), DeliveryInputs{MetricsWindow{30}, {}, members, {}, {}, {}},
                                  largemetrics::syncedAt()));
            g_pictures = std::make_unique<PictureServer>();
            for (Person &member : members)
                member.avatarUrl = QUrl(g_pictures->root() + member.login);
            g_metricsWithPictures = std::make_shared<const OrgMetrics>(
                computeOrgMetrics(largemetrics::make(acme), DeliveryInputs{MetricsWindow{30}, {}, members, {}, {}, {}},
                                  largemetrics::syncedAt()));
            g_widerWithPictures = std::make_shared<const OrgMetrics>(
                computeOrgMetrics(largemetrics::make(acme), DeliveryInputs{MetricsWindow{90}, {}, members, {}, {}, {}},
                                  largemetrics::syncedAt()));
        },
        [] {
            g_summaries.print();
            g_metrics.reset();
            g_metricsWithPictures.reset();
            g_widerWithPictures.reset();
            g_pictures.reset();
        });
}
