// The inbox of one person of a large organisation (20,000 pull requests, 30,000 issues), all
// seven sections' sources built, made into rows and put in order, as the page does once per change
// of its inputs, and as it does when only the pull requests changed (its issue sections kept);
// the pull-request page's search index made anew and made again; and the pull-request table's
// sections from that index with its four menus' counts after a filter change. Beside each, the floor measured in the same run: one pass over the same items reading
// one field of each. Then the inbox page itself, shown offscreen with its usual sections, at the
// two changes it hears most while its issue sync runs and drawers open over it (a change of the
// history, a drawer's detail), beside a floor of one pass over the history's titles; and a key
// typed into the search of the inbox page and of the pull-request page, each drawn. One frame is
// 16 ms. End then Home on its table, beside a repaint of the page; and on the pull-request page
// as the page walk sends them.
#include "FloorRatio.h"
#include "KeyTurns.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "app/FeatureSlices.h"
#include "details/DetailStore.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfig.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "pullrequests/Inbox.h"
#include "pullrequests/InboxPage.h"
#include "pullrequests/PullRequestSearchIndex.h"
#include "pullrequests/PullRequestTable.h"
#include "pullrequests/PullRequestsPage.h"
#include "issues/IssueFilterBar.h"
#include "sessions/SessionStore.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "workload/Workload.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

constexpr int peopleCount = 200;
constexpr int repoCount = 80;
constexpr int openPullCount = 4000;
constexpr int mergedPullCount = 16000;

OrgSnapshot g_snapshot;
IssueHistory g_history;
floorratio::Summaries g_summaries;

QString login(int i)
{
    return QStringLiteral("person-%1").arg(i);
}

OrgSnapshot makeSnapshot()
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
    snapshot.lookbackDays = 60;
    QList<Person> people;
    for (int i = 0; i < peopleCount; ++i)
        people.append(Person{login(i), QStringLiteral("Person %1").arg(i), std::nullopt});
    snapshot.members = people;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < openPullCount + mergedPullCount; ++i) {
        PullRequest pull;
        const bool open = i < openPullCount;
        pull.id = QStringLiteral("PR_%1").arg(i);
        pull.number = i + 1;
        pull.title = QStringLiteral("Pull request %1").arg(i);
        pull.repo = QStringLiteral("acme/repo-%1").arg(i % repoCount);
        pull.author = people.at(i % peopleCount);
        pull.isDraft = open && i % 9 == 0;
        pull.state = open ? QStringLiteral("OPEN") : QStringLiteral("MERGED");
        pull.createdAt = now.addDays(-(i % 60));
        pull.updatedAt = now.addDays(-(i % 20));
        if (!open)
            pull.mergedAt = now.addDays(-(i % 60));
        if (i % 4 == 0)
            pull.assignees = {people.at((i + 3) % peopleCount)};
        if (open) {
            pull.requestedReviewers = {people.at((i + 7) % peopleCount), people.at((i + 11) % peopleCount)};
            pull.reviewRequestedAt.insert(pull.requestedReviewers.first().login, now.addDays(-(i % 10)));
        }
        pull.reviewers = {people.at((i + 13) % peopleCount)};
        if (i % 5 == 0)
            pull.reviewDecision = PullRequest::ReviewState::ChangesRequested;
        (open ? snapshot.openPullRequests : snapshot.mergedPullRequests).append(pull);
    }
    return snapshot;
}

// One rebuild of the inbox's sections a loop; with `keepIssueRows` the section read from the whole
// issue history is made once beforehand, as the page keeps it while the history stays the same.
void timeInbox(benchmark::State &state, bool keepIssueRows, const char *what)
{
    const Workload workload(g_snapshot, std::nullopt, WorkloadOptions{});
    const QString me = login(0);
    const IssueWorkflow workflow;
    const OrgFilters filters;
    const auto openedRows = [&] {
        QList<InboxRow> rows;
        for (const IssueRecord *record : inbox::openedIssues(inbox::issueRecordsInScope(g_history, filters, {}), me))
            rows.append(inboxrows::issueRow(*record, QStringLiteral("acme")));
        return rows;
    };
    const QList<InboxRow> kept = keepIssueRows ? openedRows() : QList<InboxRow>();
    std::vector<double> times, floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Inbox inbox = Inbox::build(me, workload, &g_history, workflow, now);
        std::array<QList<InboxRow>, 7> rows;
        for (const Inbox::Review &review : inbox.reviews)
            rows[size_t(InboxSection::Reviews)].append(inboxrows::reviewRow(review, {}));
        for (const PullRequest *pull : inbox.pullRequests)
            rows[size_t(InboxSection::PullRequests)].append(inboxrows::pullRequestRow(*pull, true, {}, now));
        for (const Inbox::AssignedIssue &issue : inbox.issues)
            rows[size_t(InboxSection::Issues)].append(inboxrows::assignedIssueRow(issue, QStringLiteral("acme")));
        rows[size_t(InboxSection::Opened)] = keepIssueRows ? kept : openedRows();
        const QList<InboxTableSection> sections(inbox::assemble(
            {inbox::allSections.begin(), inbox::allSections.end()}, {inbox::allSections.begin(), inbox::allSections.end()}, rows, {}));
        benchmark::DoNotOptimize(sections);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        const auto floorStart = std::chrono::steady_clock::now();
        qint64 sum = 0;
        for (const PullRequest *pull : workload.openPullRequests())
            sum += pull->number;
        for (const IssueRecord &record : g_history.issues)
            sum += record.number;
        benchmark::DoNotOptimize(sum);
        floors.push_back(floorratio::secondsSince(floorStart));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, what, QStringLiteral("the open pull requests and the issue history"));
}

void BM_Inbox(benchmark::State &state)
{
    timeInbox(state, false, "The inbox of one person, all seven sections");
}

// A rebuild for what is not the issue history (a session, a pull request's checks).
void BM_InboxWithKeptIssueRows(benchmark::State &state)
{
    timeInbox(state, true, "The inbox of one person, its issue-history sections kept");
}

//! The floor of the pull-request benchmarks: one pass over the workload's pull requests' numbers.
double pullRequestFloor(const Workload &workload)
{
    const auto start = std::chrono::steady_clock::now();
    qint64 sum = 0;
    for (const QList<const PullRequest *> *list : {&workload.openPullRequests(), &workload.mergedPullRequests()})
        for (const PullRequest *pull : *list)
            sum += pull->number;
    benchmark::DoNotOptimize(sum);
    return floorratio::secondsSince(start);
}

// The pull-request page's search index over 20,000 pull requests: made anew; made again over the
// same pull requests (a workload of the same snapshot); and over a new snapshot's copies of them
// with the same texts (a sync that changed none).
void BM_PullRequestSearchIndex(benchmark::State &state)
{
    enum Case { Anew, Same, Copies };
    const auto which = Case(state.range(0));
    const Workload workload(g_snapshot, std::nullopt, WorkloadOptions{});
    OrgSnapshot copied = g_snapshot;
    copied.openPullRequests.detach();
    copied.mergedPullRequests.detach();
    const Workload copies(copied, std::nullopt, WorkloadOptions{});
    if (copies.openPullRequests().first() == workload.openPullRequests().first())
        benchFail(QStringLiteral("the copies are the same pull requests"));
    const Workload &next = which == Copies ? copies : workload;
    PullRequestSearchIndex kept;
    kept.update(workload.openPullRequests(), workload.mergedPullRequests());
    std::vector<double> times, floors;
    for (auto _ : state) {
        PullRequestSearchIndex index = which == Anew ? PullRequestSearchIndex() : kept;
        const auto start = std::chrono::steady_clock::now();
        index.update(next.openPullRequests(), next.mergedPullRequests());
        times.push_back(floorratio::secondsSince(start));
        benchmark::DoNotOptimize(index);
        if (index.madeTexts() != (which == Anew ? index.pulls().size() : 0))
            benchFail(QStringLiteral("the index made %1 texts").arg(index.madeTexts()));
        state.PauseTiming();
        floors.push_back(pullRequestFloor(workload));
        state.ResumeTiming();
    }
    static const char *const what[]{"The pull-request search index made anew", "The pull-request search index made again, same pull requests",
                                    "The pull-request search index made again, a new snapshot's unchanged copies"};
    g_summaries.report(state, times, floors, what[which], QStringLiteral("20,000 pull requests"));
}

void BM_PullRequestTable(benchmark::State &state)
{
    const Workload workload(g_snapshot, std::nullopt, WorkloadOptions{});
    PullRequestFilters filters;
    filters.state = PullRequestFilters::State::All;
    filters.setPicked(PullRequestFilters::Key::Author, {login(3), login(4)});
    filters.search = QStringLiteral("request");
    const std::optional<QString> me = login(0);
    // Kept by the page while its workload stays the same.
    PullRequestSearchIndex index;
    index.update(workload.openPullRequests(), workload.mergedPullRequests());
    std::vector<double> times, floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const PullRequestTableContent content = pullrequesttable::build(index, 60, filters);
        for (PullRequestFilters::Key key : PullRequestFilters::allKeys)
            benchmark::DoNotOptimize(pullrequesttable::options(key, content.statePool, content.passes, me));
        benchmark::DoNotOptimize(content);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        floors.push_back(pullRequestFloor(workload));
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "The pull-request table's sections and four menus after a filter change",
                       QStringLiteral("20,000 pull requests"));
}

//! The floor of the page benchmarks: one pass over the history's records.
double titleFloor()
{
    return floorratio::titleScanFloor(g_history.issues);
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
        QStringLiteral("acme"), [](const DetailSelection &) {}, nullptr);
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
            Q_EMIT stores.issues.historyChanged(QStringLiteral("acme"));
            QCoreApplication::processEvents();
        },
        titleFloor, "Inbox page after a change of the issue history, usual sections",
        QStringLiteral("%1 issues").arg(g_history.issues.size()));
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
        titleFloor, "Inbox page after a drawer's detail and a listed pull request's",
        QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

// End then Home on the inbox's table with no current row: the jump a reader makes, painted.
void BM_InboxPageEndAndHome(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<InboxPage> page = shownPage(stores);
    page->resize(1280, 800);
    keyturns::endAndHome(state, g_summaries, *page->table(), *page, "Inbox page, End then Home on its table",
                         QStringLiteral("%1 rows").arg(page->model().rowCount()));
}

// The texts one word is typed as, a key each, then the field cleared: what the page hears while
// someone searches. Each iteration is the next key.
const QStringList typedKeys{QStringLiteral("p"), QStringLiteral("pe"), QStringLiteral("per"), QStringLiteral("pers"),
                            QStringLiteral("perso"), QStringLiteral("person"), QStringLiteral("person-"),
                            QStringLiteral("person-1"), QString()};

//! One key a loop into `field`, the page then drawn as the event loop draws it; the longest key as
//! a counter beside the median.
template <typename Floor>
void typeKeys(benchmark::State &state, FilterSearchField &field, Floor floor, const char *what, const QString &over)
{
    qsizetype next = 0;
    double longest = 0;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            const QString text = typedKeys[next++ % typedKeys.size()];
            field.field()->setText(text);
            Q_EMIT field.textEdited(text);
            QCoreApplication::processEvents();
            longest = std::max(longest, floorratio::secondsSince(start));
        },
        floor, what, over);
    state.counters["longest_key_ms"] = longest * 1e3;
}

// A key in the inbox's search: the rows at hand filtered and shown.
void BM_InboxPageKey(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<InboxPage> page = shownPage(stores);
    typeKeys(state, *page->searchField(), titleFloor, "Inbox page, a key in its search, usual sections",
             QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

//! The pull-request page of person 0 shown in `state` over the large snapshot's pull requests.
std::unique_ptr<PullRequestsPage> shownPullRequestsPage(Stores &stores, PullRequestFilters::State pullState)
{
    stores.auth.saveViewer(Viewer{login(0), std::nullopt, std::nullopt});
    auto page = std::make_unique<PullRequestsPage>(stores.auth, stores.hidden, StoredPullRequestFilters(std::nullopt),
                                                   PullRequestsPage::Columns{}, [](const DetailSelection &) {});
    page->setWorkload(Workload(g_snapshot, std::nullopt, WorkloadOptions{}));
    PullRequestFilters filters;
    filters.state = pullState;
    page->applyFilters(filters);
    page->resize(1400, 900);
    page->show();
    QCoreApplication::processEvents();
    if (page->model().rowCount() == 0)
        benchFail(QStringLiteral("the pull-request page lists nothing"));
    return page;
}

// A key in the pull-request page's search, with the page's usual state (open ones) and with all
// 20,000: the table filtered, its menus' titles kept, the table drawn.
void BM_PullRequestsPageKey(benchmark::State &state)
{
    Stores stores;
    const auto pullState = PullRequestFilters::State(state.range(0));
    const std::unique_ptr<PullRequestsPage> page = shownPullRequestsPage(stores, pullState);
    const bool all = pullState == PullRequestFilters::State::All;
    // The floor: one pass over the pull requests' titles.
    const auto floor = [] {
        const auto start = std::chrono::steady_clock::now();
        qsizetype equal = 0;
        for (const QList<PullRequest> *list : {&g_snapshot.openPullRequests, &g_snapshot.mergedPullRequests})
            for (const PullRequest &pull : *list)
                equal += pull.title == typedKeys.first() ? 1 : 0;
        benchmark::DoNotOptimize(equal);
        return floorratio::secondsSince(start);
    };
    typeKeys(state, *page->searchField(), floor,
             all ? "Pull-request page, a key in its search, all pull requests" : "Pull-request page, a key in its search, open ones",
             all ? QStringLiteral("20,000 pull requests") : QStringLiteral("4,000 open pull requests"));
}

// End then Home on the pull-request page's table of open ones with no current row, painted.
void BM_PullRequestsPageEndAndHome(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<PullRequestsPage> page = shownPullRequestsPage(stores, PullRequestFilters::State::Open);
    page->resize(1280, 800);
    keyturns::endAndHome(state, g_summaries, *page->table(), *page, "Pull-request page, End then Home on its table, open ones",
                         QStringLiteral("%1 rows").arg(page->model().rowCount()));
}

// The same at the size a 1600×1000 window leaves the page, End and Home sent as the page walk
// sends them and painted as the event loop paints them.
void BM_PullRequestsPageEndAndHomeAsWalked(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<PullRequestsPage> page = shownPullRequestsPage(stores, PullRequestFilters::State::Open);
    page->resize(1360, 940);
    keyturns::walkedEndAndHome(state, g_summaries, *page->table(), *page, "Pull-request page, End then Home as walked, open ones",
                               QStringLiteral("%1 rows").arg(page->model().rowCount()));
}

BENCHMARK(BM_Inbox)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InboxWithKeptIssueRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PullRequestSearchIndex)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PullRequestTable)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InboxPageHistoryChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InboxPageDetailChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InboxPageEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PullRequestsPageEndAndHome)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PullRequestsPageEndAndHomeAsWalked)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InboxPageKey)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PullRequestsPageKey)
    ->Arg(int(PullRequestFilters::State::Open))
    ->Arg(int(PullRequestFilters::State::All))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page benchmarks build the page offscreen, as the view tests build theirs.
    QApplication app(argc, argv);
    g_snapshot = makeSnapshot();
    g_history = largehistory::make(QStringLiteral("acme"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_summaries.print();
    return 0;
}
