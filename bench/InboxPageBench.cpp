// The inbox page itself over a large organisation (20,000 pull requests, 30,000 issues), shown
// offscreen with its usual sections, at the two changes it hears most while its issue sync runs
// and drawers open over it: a page of the issue history landing, and the detail of a pull request
// it lists. Beside each, the floor measured in the same run: one pass over the history's records
// comparing one string with each title. One frame is 16 ms.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "app/FeatureSlices.h"
#include "details/DetailStore.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "pullrequests/InboxPage.h"
#include "sessions/SessionStore.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "workload/Workload.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

const QString orgLogin = QStringLiteral("acme");
constexpr int peopleCount = 200;
constexpr int openPullCount = 4000;
constexpr int mergedPullCount = 16000;

IssueHistory g_history;
QList<IssueRecord> g_records;
OrgSnapshot g_snapshot;
floorratio::Summaries g_summaries;

QString login(int i)
{
    return QStringLiteral("person-%1").arg(i);
}

void prepare()
{
    g_history = largehistory::make(orgLogin);
    g_records = g_history.issues.values();
    g_snapshot.orgLogin = orgLogin;
    g_snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
    g_snapshot.lookbackDays = 60;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < openPullCount + mergedPullCount; ++i) {
        PullRequest pull;
        const bool open = i < openPullCount;
        pull.id = QStringLiteral("PR_%1").arg(i);
        pull.number = i + 1;
        pull.title = QStringLiteral("Pull request %1").arg(i);
        pull.repo = QStringLiteral("acme/repo-%1").arg(i % 80);
        pull.author = Person{login(i % peopleCount), std::nullopt, std::nullopt};
        pull.state = open ? QStringLiteral("OPEN") : QStringLiteral("MERGED");
        pull.createdAt = now.addDays(-(i % 60));
        pull.updatedAt = now.addDays(-(i % 20));
        if (!open)
            pull.mergedAt = now.addDays(-(i % 60));
        if (open)
            pull.requestedReviewers = {Person{login((i + 7) % peopleCount), std::nullopt, std::nullopt}};
        (open ? g_snapshot.openPullRequests : g_snapshot.mergedPullRequests).append(pull);
    }
}

double timeFloor()
{
    return floorratio::titleScanFloor(g_records);
}

struct Stores
{
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
    OrgConfigStore configs{database, preferences};
    HarnessStore harnesses{auth};
    SessionStore sessions{preferences, &harnesses};
    DetailStore details{auth};
    HiddenStore hidden{database};
};

//! The page of person 0 shown with the usual sections, the large history and pull requests set.
std::unique_ptr<InboxPage> shownPage(Stores &stores)
{
    stores.configs.addSlices(features::registerSlices);
    stores.auth.saveViewer(Viewer{login(0), std::nullopt, std::nullopt});
    IssueHistory history = g_history;
    stores.issues.setHistory(std::move(history));
    auto page = std::make_unique<InboxPage>(
        InboxPage::Stores{stores.auth, stores.issues, stores.configs, stores.sessions, stores.details, stores.preferences,
                          stores.hidden, &stores.harnesses},
        orgLogin, [](const DetailSelection &) {}, nullptr);
    page->setWorkload(Workload(g_snapshot, std::nullopt, WorkloadOptions{}));
    page->resize(1400, 900);
    page->show();
    QCoreApplication::processEvents();
    if (page->model().rowCount() == 0)
        benchFail(QStringLiteral("the inbox shows no section"));
    return page;
}

// The history's change as the issue store announces it after a page of the sync: the page
// follows it on the next turn of the event loop.
void BM_InboxPageHistoryChange(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<InboxPage> page = shownPage(stores);
    const int before = page->builds();
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&stores] {
            Q_EMIT stores.issues.historyChanged(orgLogin);
            QCoreApplication::processEvents();
        },
        timeFloor, "Inbox page after a change of the issue history, usual sections",
        QStringLiteral("%1 issues").arg(g_records.size()));
    if (page->builds() == before)
        benchFail(QStringLiteral("the inbox did not follow the history"));
    state.counters["issue_section_builds"] = double(page->issueSectionBuilds());
}

// A drawer's item loaded: an issue the inbox does not list, then a pull request it does.
void BM_InboxPageDetailChange(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<InboxPage> page = shownPage(stores);
    const QString listed = g_snapshot.openPullRequests.first().id; // person 0 wrote it
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&stores, &listed] {
            Q_EMIT stores.details.itemChanged(QStringLiteral("I_not_listed"));
            Q_EMIT stores.details.itemChanged(listed);
            QCoreApplication::processEvents();
        },
        timeFloor, "Inbox page after a drawer's detail and a listed pull request's",
        QStringLiteral("%1 issues").arg(g_records.size()));
}

BENCHMARK(BM_InboxPageHistoryChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InboxPageDetailChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    // The page is built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_records.clear();
    });
}
