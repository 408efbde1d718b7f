// The People page over the large organisation's delivery numbers (200 people, 20,000 merged pull
// requests; the last 30 days), offscreen at the size a 1280×800 window leaves a page: End, then
// Home, each with the window's paint of what it left to draw, as one turn. Beside it, the floor
// measured in the same run: one repaint of a bare widget of the page's size. One frame is 16 ms.
#include "BaseStores.h"
#include "FloorRatio.h"
#include "KeyTurns.h"
#include "LargeMetricsHistory.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "metrics/DeliveryComputation.h"
#include "metrics/MetricsStore.h"
#include "stats/StatsPages.h"
#include "stats/StatsTable.h"
#include "ui/PageScrollArea.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");
constexpr QSize pageArea{1040, 740};
std::shared_ptr<const OrgMetrics> g_metrics;
floorratio::Summaries g_summaries;

void BM_PeoplePageEndAndHome(benchmark::State &state)
{
    BaseStores stores;
    MetricsStore metrics(stores.auth, stores.activity, stores.accounts);
    StatsPage page(StatsPage::Inputs{StatsPage::Kind::People, metrics, stores.configs, stores.preferences, acme, QString(),
                                     {}, {}, {}});
    page.setMetrics(g_metrics);
    page.resize(pageArea);
    page.show();
    settleTurns(page);
    auto *area = page.findChild<PageScrollArea *>();
    if (page.state() != QStringLiteral("table") || !area || area->verticalScrollBar()->maximum() <= 0)
        benchFail(QStringLiteral("the people page shows no table to scroll"));
    QWidget bare;
    bare.resize(pageArea);
    bare.show();
    settleTurns(bare);
    const int reached = keyturns::endAndHomeJumped(
        state, g_summaries, *area, bare, "People page, End then Home",
        QStringLiteral("%1 rows").arg(page.findChild<StatsTable *>()->displayedIDs().size()));
    if (reached == 0)
        state.SkipWithError("End did not move the page");
}

BENCHMARK(BM_PeoplePageEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
        },
        [] {
            g_summaries.print();
            g_metrics.reset();
        });
}
