// A Refresh of the large organisation (its snapshot of 30,000 open issues and 20,000 pull requests)
// landing, as the window's readers of the workload meet it: the sidebar's counts from the whole
// organisation's workload and a page narrowed to one team, each read again when the workload
// cache says it changed. Timed a turn of the event loop at a time, as the application runs it,
// from the sync's merge to the readers holding the new snapshot's workloads: the longest turn
// (`worst_turn_ms`) is what holds the window. Each Refresh alternates between two snapshots (the
// second lacks one open pull request), so that each has its own workload to work out. With
// `hidden_pages` above 0, as many kept pages wait behind the one in front, each a frame with its
// count badges around a page remade for each workload, as a person's or repository's page is.
// Beside it, the floor measured in the same run: one pass over the snapshot's items reading one
// field of each.
#include "FloorRatio.h"
#include "LargeSnapshot.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "app/AppSidebarSources.h"
#include "app/FeatureSlices.h"
#include "app/PageTable.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "ui/AvatarCache.h"
#include "workload/PeoplePage.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace {

const QString acme = QStringLiteral("acme");
floorratio::Summaries g_summaries;
//! The two snapshots a Refresh alternates between.
std::array<OrgSnapshot, 2> g_snapshots;

struct Stores
{
    Stores()
    {
        configs.addSlices(features::registerSlices);
        auth.setToken(QStringLiteral("bench-token"));
        // As the window's cache does.
        workloads.setWorksAhead(true);
    }

    //! The next Refresh's answer: the other snapshot.
    int next = 0;
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    OrgStore orgs{auth, activity, database, preferences, accounts,
                  OrgStore::Fetchers{[this](GitHubAPI, QString, OwnerKind, qint64, std::optional<OrgSnapshot>,
                                            OrgStore::Plan, std::shared_ptr<SyncRun>,
                                            CancellationToken) -> QCoro::Task<OrgSnapshot> {
                                         // The answer lands in a later turn, as from the network.
                                         co_await async::sleepFor(std::chrono::milliseconds(1));
                                         // A copy: what a fetch returns is the store's to keep.
                                         OrgSnapshot answer = g_snapshots.at(std::exchange(next, 1 - next));
                                         co_return answer;
                                     },
                                     {}}};
    HiddenStore hidden{database};
    WorkloadCache workloads{orgs, configs, hidden, preferences};
};

//! The window's readers: the sidebar's counts and a team's page, read again at each change.
struct Readers
{
    explicit Readers(Stores &stores)
        : stores(stores)
        , team(g_snapshots.at(0).teams.at(0).id)
    {
        QObject::connect(&stores.workloads, &WorkloadCache::changed, &context, [this](const QString &org) {
            if (org.isEmpty() || org == acme)
                read();
        });
        read();
    }

    void read()
    {
        const std::optional<Workload> whole = stores.workloads.workload(acme);
        const std::optional<Workload> narrowed = stores.workloads.workload(acme, team);
        if (!whole || !narrowed)
            return;
        counts = sidebar::sidebarWorkload(*whole, QDateTime::currentDateTimeUtc());
        open = whole->openPullRequests().size();
        teamPeople = narrowed->people().size();
    }

    Stores &stores;
    QString team;
    QObject context;
    SidebarWorkload counts;
    qsizetype open = -1;
    qsizetype teamPeople = -1;
};

//! Pages kept behind the one in front: each was shown once and is hidden now.
struct HiddenPages
{
    HiddenPages(Stores &stores, int count)
    {
        host.resize(1280, 800);
        auto *column = new QVBoxLayout(&host);
        for (int i = 0; i < count; ++i) {
            auto *frame = new WorkloadFrame(
                stores.workloads, stores.orgs, acme, std::nullopt, pageids::repositories,
                [&stores, this](QWidget *parent) {
                    ++made;
                    return new PeoplePage(stores.workloads, avatars, acme, std::nullopt, {}, parent);
                },
                {}, &host);
            frame->setRemakesPage(true);
            column->addWidget(frame);
            frames.append(frame);
        }
        host.show();
        QApplication::processEvents();
        for (WorkloadFrame *frame : frames)
            frame->hide();
    }

    AvatarCache avatars;
    QWidget host;
    QList<WorkloadFrame *> frames;
    int made = 0;
};

//! A Refresh run to its end, the readers holding the workloads of the snapshot it gave.
double refreshTurns(Stores &stores, Readers &readers, qsizetype expectedOpen)
{
    const auto start = std::chrono::steady_clock::now();
    QCoro::Task<> refreshing = stores.orgs.refresh(acme, OrgStore::RefreshMode::Manual);
    const double first = floorratio::secondsSince(start);
    return std::max(first, turnsUntil([&] { return refreshing.isReady() && readers.open == expectedOpen; }));
}

//! One pass over the snapshot's pull requests and issues reading one field of each.
double itemsFloor(const OrgSnapshot &snapshot)
{
    const auto start = std::chrono::steady_clock::now();
    qint64 sum = 0;
    for (const PullRequest &pull : snapshot.openPullRequests)
        sum += pull.number;
    for (const PullRequest &pull : snapshot.mergedPullRequests)
        sum += pull.number;
    for (const Issue &issue : snapshot.issues)
        sum += issue.number;
    benchmark::DoNotOptimize(sum);
    return floorratio::secondsSince(start);
}

void BM_RefreshLandsOnWorkloadReaders(benchmark::State &state)
{
    Stores stores;
    async::runToCompletion(stores.orgs.refresh(acme, OrgStore::RefreshMode::Manual), std::chrono::minutes(2));
    if (!stores.orgs.snapshot(acme))
        benchFail(QStringLiteral("the first Refresh gave no snapshot"));
    Readers readers(stores);
    HiddenPages hidden(stores, int(state.range(0)));
    state.counters["hidden_pages"] = double(state.range(0));
    // What the readers see of each snapshot, worked out apart from the cache.
    std::array<qsizetype, 2> expected{};
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected.at(i) = Workload(g_snapshots.at(i), std::nullopt, stores.workloads.options(acme)).openPullRequests().size();
    if (expected.at(0) == expected.at(1) || readers.open != expected.at(0))
        benchFail(QStringLiteral("the readers do not tell the two snapshots apart"));
    timedTurns(state, g_summaries, "A Refresh landing on the workload's readers", [&] { return itemsFloor(g_snapshots.at(0)); },
               QStringLiteral("%1 open pull requests").arg(g_snapshots.at(0).openPullRequests.size()),
               [&] { return refreshTurns(stores, readers, expected.at(std::size_t(stores.next))); });
    if (readers.teamPeople <= 0)
        benchFail(QStringLiteral("the team's page read no people"));
    // A hidden page shown again shows the last snapshot's people.
    for (WorkloadFrame *frame : hidden.frames) {
        frame->show();
        const auto *people = qobject_cast<const PeoplePage *>(frame->page());
        if (!people || people->model().rowCount() == 0)
            benchFail(QStringLiteral("a hidden page shown again shows no people"));
    }
}

BENCHMARK(BM_RefreshLandsOnWorkloadReaders)->ArgName("hidden_pages")->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(12);

void prepare()
{
    g_snapshots.at(0) = largesnapshot::make();
    g_snapshots.at(1) = g_snapshots.at(0);
    g_snapshots.at(1).openPullRequests.removeLast();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_snapshots = {};
    });
}
