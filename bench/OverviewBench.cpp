// The Overview page over the large organisation (its snapshot of 200 people and 30,000 open
// issues, 20,000 merged pull requests), offscreen at 1400×900 with every section shown, as its
// cards' figures land: the CI card told of new figures (the same tiles and attention rows, other
// values), and the Investments card told of a new balance (the same categories, other counts).
// Each landing is run as the event loop runs it, a turn at a time until the page has settled and
// painted; the time is the whole landing, and `worst_turn_ms` its longest turn (a frame is 16 ms).
// Beside each, the floor measured in the same run: one repaint of the page as it stands.
#include "BaseStores.h"
#include "FloorRatio.h"
#include "LargeMetricsHistory.h"
#include "LargeSnapshot.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "app/FeatureSlices.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "metrics/MetricsStore.h"
#include "storage/HiddenStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "overview/OverviewView.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");
floorratio::Summaries g_summaries;

//! The stores the page reads, holding the large organisation read from its cache files.
struct Stores : BaseStores
{
    Stores()
    {
        metrics.setClock([] { return largemetrics::syncedAt(); });
        async::runToCompletion(orgs.loadSnapshot(acme), std::chrono::minutes(2));
        async::runToCompletion(metrics.load(acme), std::chrono::minutes(2));
        if (!orgs.snapshot(acme) || !metrics.history(acme))
            benchFail(QStringLiteral("the large organisation's cache files were not read"));
    }

    HiddenStore hidden{database};
    MetricsStore metrics{auth, activity, accounts};
};

void prepare()
{
    QDir().mkpath(MetricsStore::cacheFolder());
    files::writeAtomically(MetricsStore::cachePath(acme), json::encode(largemetrics::make(acme)));
    QDir().mkpath(QFileInfo(OrgStore::snapshotPath(acme)).absolutePath());
    files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(largesnapshot::make()));
}

StatTile tile(const QString &title, const QString &value, const QString &detail)
{
    StatTile made;
    made.title = title;
    made.value = value;
    made.detail = detail;
    return made;
}

//! The CI card's figures, the `n`th of a run: the same tiles and attention rows, other values.
ActionsCardContent actionsContent(int n)
{
    ActionsCardContent content;
    content.hasHistory = true;
    content.hasRuns = true;
    content.tiles = {tile(QStringLiteral("Run time"), QStringLiteral("%1h").arg(400 + n % 7), QStringLiteral("Across 80 repositories")),
                     tile(QStringLiteral("Failure rate"), QStringLiteral("%1%").arg(8 + n % 3), QStringLiteral("Of finished runs")),
                     tile(QStringLiteral("Typical run (p90)"), QStringLiteral("%1m").arg(12 + n % 5), QStringLiteral("Ninety in a hundred")),
                     tile(QStringLiteral("Red now"), QString::number(3 + n % 2), QStringLiteral("Workflows failing on their branch"))};
    for (int i = 0; i < 6; ++i) {
        content.attention.append(QStringLiteral("repo-%1 · CI failed %2 times in a row").arg(i).arg(2 + (n + i) % 4));
        content.attentionWorkflowIds.append(QString::number(100 + i));
    }
    return content;
}

//! The Investments card's figures, the `n`th of a run: the same categories, other counts.
InvestmentsCardContent investmentsContent(int n)
{
    InvestmentsCardContent content;
    content.hasHistory = true;
    content.completed = 1200 + n % 9;
    content.uncategorised = 300 + n % 4;
    content.inProgress = 800;
    const QStringList names{QStringLiteral("New things"), QStringLiteral("Keeping the lights on"), QStringLiteral("Upkeep"),
                            QStringLiteral("Customer asks"), QStringLiteral("Uncategorised")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        InvestmentRow row;
        row.name = names.at(i);
        row.slot = i + 1 < names.size() ? std::optional<int>(int(i)) : std::nullopt;
        row.count = 200 + 10 * i + n % 5;
        row.drill = MetricDrill::week(QDateTime(QDate(2025, 3, 3).addDays(7 * i), QTime(0, 0), QTimeZone::utc()));
        content.rows.append(row);
    }
    return content;
}

//! The Overview shown over the stores, its cards reading `n`'s figures, told of a change through
//! `tell`.
struct ShownOverview
{
    explicit ShownOverview(Stores &stores)
    {
        SummaryCardReads reads;
        reads.actions = [this](const QString &, const MetricsWindow &) { return actionsContent(n); };
        reads.investments = [this](const QString &, const MetricsWindow &) { return investmentsContent(n); };
        reads.watchActions = [this](QObject *, std::function<void(const QString &)> changed) {
            tellActions = [changed] { changed(acme); };
        };
        reads.watchInvestments = [this](QObject *, const std::function<void()> &changed) { tellInvestments = changed; };
        OverviewModel::Sources sources;
        sources.metrics = &stores.metrics;
        sources.orgs = &stores.orgs;
        sources.configs = &stores.configs;
        sources.hidden = &stores.hidden;
        page = std::make_unique<OverviewView>(std::make_unique<OverviewModel>(sources, acme), OverviewPart::Overview,
                                              OverviewView::Environment{acme, {}, {}, reads, {}, {}});
        page->resize(1400, 900);
        page->show();
        page->model().report().settle();
        settleTurns(*page);
        if (!page->model().metrics())
            benchFail(QStringLiteral("the overview shows no delivery numbers"));
    }

    int n = 0;
    std::function<void()> tellActions;
    std::function<void()> tellInvestments;
    std::unique_ptr<OverviewView> page;
};

//! Times each landing `tell` makes (new figures, then the page settled) beside a repaint.
void landings(benchmark::State &state, const char *what, std::function<void()> ShownOverview::*tell)
{
    Stores stores;
    ShownOverview shown(stores);
    std::vector<double> worst;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            ++shown.n;
            const auto start = std::chrono::steady_clock::now();
            (shown.*tell)();
            const double first = floorratio::secondsSince(start);
            worst.push_back(std::max(first, settleTurns(*shown.page)));
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            shown.page->repaint();
            return floorratio::secondsSince(start);
        },
        what, QStringLiteral("the large organisation"));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
}

void BM_OverviewCICardLands(benchmark::State &state)
{
    landings(state, "Overview, the CI card's new figures land", &ShownOverview::tellActions);
}

void BM_OverviewInvestmentsCardLands(benchmark::State &state)
{
    landings(state, "Overview, the Investments card's new balance lands", &ShownOverview::tellInvestments);
}

BENCHMARK(BM_OverviewCICardLands)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverviewInvestmentsCardLands)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The page is built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] { g_summaries.print(); });
}
