// The workload of a large organisation (200 people, 30,000 issues, 20,000 pull requests) worked out
// from its snapshot's numbers, as the window does once per change of the team, hidden items or
// settings, and the numbering itself, which it does once per change of the snapshot (a snapshot
// change costs both); and the epics (from the history's tree, made once per history revision: its
// making is measured on its own, in full as after a sync or a load and following the last one as
// after a change in place) and the issues on no board worked out from the large issue history, as
// their pages do once per change of the history. One frame is 16 ms. Beside each, the floor measured
// in the same run: one pass over the same items reading one field of each. Each runs twice: on
// inputs as the cache files give them (equal texts shared), and as a fetch gives them (every text
// its own copy).
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeSnapshot.h"
#include "LargeWorld.h"
#include "foundation/Json.h"
#include "workload/Epics.h"
#include "workload/OffBoard.h"
#include "workload/SnapshotNumbers.h"
#include "workload/Workload.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using largesnapshot::peopleCount;

OrgSnapshot g_snapshot;
IssueHistory g_history;
OrgSnapshot g_freshSnapshot;
IssueHistory g_freshHistory;
std::shared_ptr<const SnapshotNumbers> g_numbers;
std::shared_ptr<const SnapshotNumbers> g_freshNumbers;
std::shared_ptr<const IssueTree> g_tree;
std::shared_ptr<const IssueTree> g_freshTree;
std::map<std::string, QString> g_summaries;

// Texts as a fetch from the network gives them: each record's its own copy, shared with no other.
void own(QString &text)
{
    if (!text.isNull())
        text = QString(text.constData(), text.size());
}

void own(std::optional<QString> &text)
{
    if (text)
        own(*text);
}

void own(QStringList &texts)
{
    for (QString &text : texts)
        own(text);
}

void own(Person &person)
{
    own(person.login);
    own(person.name);
}

void own(std::optional<Person> &person)
{
    if (person)
        own(*person);
}

void own(QList<Person> &people)
{
    for (Person &person : people)
        own(person);
}

void own(QList<LinkedItem> &items)
{
    for (LinkedItem &item : items) {
        own(item.id);
        own(item.title);
        own(item.repo);
        own(item.state);
    }
}

OrgSnapshot fresh(OrgSnapshot snapshot)
{
    own(snapshot.members);
    for (Team &team : snapshot.teams)
        own(team.members);
    for (QList<PullRequest> *pulls : {&snapshot.openPullRequests, &snapshot.mergedPullRequests})
        for (PullRequest &pull : *pulls) {
            own(pull.id);
            own(pull.title);
            own(pull.repo);
            own(pull.author);
            own(pull.state);
            own(pull.assignees);
            own(pull.requestedReviewers);
            own(pull.reviewers);
            own(pull.linkedIssues);
        }
    for (Issue &issue : snapshot.issues) {
        own(issue.id);
        own(issue.title);
        own(issue.repo);
        own(issue.author);
        own(issue.state);
        own(issue.assignees);
        own(issue.linkedPullRequests);
    }
    return snapshot;
}

//! The records' texts each their own (board field values aside, which nothing here reads).
IssueHistory fresh(const IssueHistory &history)
{
    IssueHistory out = history;
    out.issues.clear();
    for (IssueRecord record : history.issues) {
        own(record.id);
        own(record.title);
        own(record.repo);
        own(record.author);
        own(record.assignees);
        own(record.labels);
        own(record.issueType);
        own(record.milestone);
        own(record.parentID);
        own(record.stateReason);
        for (IssueStatusChange &change : record.statusChanges) {
            own(change.status);
            own(change.projectTitle);
        }
        for (IssueLinkedPullRequest &pull : record.linkedPullRequests)
            own(pull.state);
        for (IssueProjectFields &fields : record.projectFields)
            own(fields.projectTitle);
        const QString key = record.id;
        out.issues.insert(key, std::move(record));
    }
    return out;
}

void prepare()
{
    // Through the codec, as the app gets both from their cache files: equal texts (logins,
    // repositories, states) come out shared, as they are in the app.
    g_snapshot = json::decode<OrgSnapshot>(json::encode(largesnapshot::make()));
    g_history = json::decode<IssueHistory>(json::encode(largehistory::make(QStringLiteral("acme"))));
    g_freshSnapshot = fresh(g_snapshot);
    g_freshHistory = fresh(g_history);
    g_numbers = std::make_shared<const SnapshotNumbers>(g_snapshot);
    g_freshNumbers = std::make_shared<const SnapshotNumbers>(g_freshSnapshot);
    g_tree = std::make_shared<const IssueTree>(g_history);
    g_freshTree = std::make_shared<const IssueTree>(g_freshHistory);
    std::printf("Snapshot: %d people, %lld issues, %lld pull requests; history: %lld issues\n", peopleCount,
                static_cast<long long>(g_snapshot.issues.size()),
                static_cast<long long>(g_snapshot.openPullRequests.size() + g_snapshot.mergedPullRequests.size()),
                static_cast<long long>(g_history.issues.size()));
    std::fflush(stdout);
}

using floorratio::secondsSince;

//! The snapshot's floor: one pass over every item comparing one string with its id.
double snapshotFloor(const OrgSnapshot &snapshot)
{
    static const QString probe = QStringLiteral("PR_nothing");
    const auto start = std::chrono::steady_clock::now();
    qsizetype equal = 0;
    for (const PullRequest &pull : std::as_const(snapshot.openPullRequests))
        equal += pull.id == probe ? 1 : 0;
    for (const PullRequest &pull : std::as_const(snapshot.mergedPullRequests))
        equal += pull.id == probe ? 1 : 0;
    for (const Issue &issue : std::as_const(snapshot.issues))
        equal += issue.id == probe ? 1 : 0;
    benchmark::DoNotOptimize(equal);
    return secondsSince(start);
}

//! The history's floor: one pass over every record comparing one string with its title.
double historyFloor(const IssueHistory &history)
{
    return floorratio::titleScanFloor(history.issues);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

template<typename Floor, typename Work>
void measure(benchmark::State &state, const QString &what, Floor floor, Work work)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(floor());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto result = work();
        times.push_back(secondsSince(start));
        benchmark::DoNotOptimize(result);
    }
    const double ms = median(times) * 1e3;
    const double floorMs = median(floors) * 1e3;
    const double ratio = floorMs > 0 ? ms / floorMs : 0;
    state.counters["median_ms"] = ms;
    state.counters["floor_median_ms"] = floorMs;
    state.counters["ratio"] = ratio;
    g_summaries[what.toStdString()] = QStringLiteral("%1: median %2 ms, %3x the floor (%4 ms); the target is under 16 ms")
                            .arg(what)
                            .arg(ms, 0, 'f', 2)
                            .arg(ratio, 0, 'f', 1)
                            .arg(floorMs, 0, 'f', 3);
}

WorkloadOptions options()
{
    WorkloadOptions options;
    options.excludeDrafts = true;
    options.hidden = {QStringLiteral("PR_12"), QStringLiteral("I_40"), QStringLiteral("person:person-5")};
    options.filters.excludedRepos = NameSet{QStringLiteral("acme/repo-3")};
    return options;
}

//! Which inputs a run works on.
struct Inputs
{
    const OrgSnapshot *snapshot;
    //! The snapshot's numbers, as the workload cache keeps them.
    const std::shared_ptr<const SnapshotNumbers> *numbers;
    const IssueHistory *history;
    //! The history's tree, as the issue store keeps it.
    const std::shared_ptr<const IssueTree> *tree;
    //! Said after the work in the printed line.
    const char *texts;
};

const Inputs sharedTexts{&g_snapshot, &g_numbers, &g_history, &g_tree, "texts shared"};
const Inputs freshTexts{&g_freshSnapshot, &g_freshNumbers, &g_freshHistory, &g_freshTree, "fresh texts"};

QString named(const char *what, const Inputs &inputs)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(what), QString::fromLatin1(inputs.texts));
}

void BM_Workload(benchmark::State &state, const Inputs &inputs)
{
    const WorkloadOptions given = options();
    const OrgSnapshot &snapshot = *inputs.snapshot;
    const auto &numbers = *inputs.numbers;
    measure(state, named("Workload, whole organisation", inputs), [&] { return snapshotFloor(snapshot); },
            [&] { return Workload(numbers, std::nullopt, given); });
}

void BM_WorkloadOfATeam(benchmark::State &state, const Inputs &inputs)
{
    const WorkloadOptions given = options();
    const OrgSnapshot &snapshot = *inputs.snapshot;
    const auto &numbers = *inputs.numbers;
    measure(state, named("Workload, one team", inputs), [&] { return snapshotFloor(snapshot); },
            [&] { return Workload(numbers, snapshot.teams.at(2), given); });
}

void BM_SnapshotNumbers(benchmark::State &state, const Inputs &inputs)
{
    const OrgSnapshot &snapshot = *inputs.snapshot;
    measure(state, named("Numbering the snapshot for workloads", inputs), [&] { return snapshotFloor(snapshot); },
            [&] { return SnapshotNumbers(snapshot); });
}

void BM_Epics(benchmark::State &state, const Inputs &inputs)
{
    const IssueHistory &history = *inputs.history;
    const IssueTree &tree = **inputs.tree;
    measure(state, named("Epics of the history", inputs), [&] { return historyFloor(history); },
            [&] { return epics::allEpics(tree, IssueWorkflow{}); });
}

void BM_IssueTree(benchmark::State &state, const Inputs &inputs)
{
    const IssueHistory &history = *inputs.history;
    measure(state, named("The history's tree, made in full", inputs), [&] { return historyFloor(history); },
            [&] { return IssueTree(history); });
}

void BM_IssueTreeFollowed(benchmark::State &state, const Inputs &inputs)
{
    const IssueHistory &history = *inputs.history;
    const auto &shape = (*inputs.tree)->shape();
    measure(state, named("The history's tree, following a change in place", inputs), [&] { return historyFloor(history); },
            [&] { return IssueTree(history, shape); });
}

void BM_OffBoardCandidates(benchmark::State &state, const Inputs &inputs)
{
    const IssueHistory &history = *inputs.history;
    measure(state, named("Issues on no board", inputs), [&] { return historyFloor(history); },
            [&] { return offboard::candidates(history, IssueFilters::State::Open, OffBoardScope{}); });
}

BENCHMARK_CAPTURE(BM_Workload, shared, sharedTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Workload, fresh, freshTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WorkloadOfATeam, shared, sharedTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WorkloadOfATeam, fresh, freshTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SnapshotNumbers, shared, sharedTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SnapshotNumbers, fresh, freshTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Epics, shared, sharedTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Epics, fresh, freshTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_IssueTree, shared, sharedTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_IssueTree, fresh, freshTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_IssueTreeFollowed, shared, sharedTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_IssueTreeFollowed, fresh, freshTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_OffBoardCandidates, shared, sharedTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_OffBoardCandidates, fresh, freshTexts)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, prepare, [] {
        for (const auto &[what, summary] : g_summaries)
            std::printf("%s\n", qPrintable(summary));
        g_snapshot = {};
        g_history = {};
        g_freshSnapshot = {};
        g_freshHistory = {};
        g_numbers = {};
        g_freshNumbers = {};
        g_tree = {};
        g_freshTree = {};
    });
}
