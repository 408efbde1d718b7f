// The Actions requests and store against the simulated GitHub: the repositories page in both
// owner forms (which the simulator checks against GitHub's schema), runs by creation range with
// the split of dense ranges, a run's jobs of every attempt, and the store's sync, tolerated
// failures, job batches and the notice of a low REST budget.
#include "actions/ActionsLogging.h"
#include "actions/ActionsRequests.h"
#include "actions/ActionsStore.h"
#include "actions/ActionsSummary.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "StoreGoing.h"
#include "foundation/Async.h"
#include "foundation/FilesTesting.h"
#include "foundation/IsoCalendar.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/SyncStatus.h"
#include "support/QtPrinters.h"
#include "foundation/Dates.h"
#include "sync/SyncRun.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the Actions requests and the store against a simulated GitHub, then judges them by three
// things: the simulator's request log, the history the store holds, and the file a second store
// reads back. The store's clock is the test's own value, started at the simulator's "now", so
// minutes and months pass by assignment. Faults added to the simulator shape its next replies: a
// status, a delay, a spent REST budget. Requests and store calls are coroutines, run to their end
// or detached so that two can overlap. A test reads the cache file after waiting for the store's
// write as well as for its sync or fetch.
QDateTime simNow(GitHubSim &sim)
{
    return QDateTime::fromString(sim.info().value(QStringLiteral("now")).toString(), Qt::ISODate).toUTC();
}

// The store is built from references to the auth store, the activity and the preferences, and from
// the folder's path. Members are built in the order of declaration and destroyed in reverse, so
// the store has to stay last: it then starts after everything it uses and goes before it.
class ActionsSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base only returns from the base's function, so its outcome has to
        // be asked for before going on with a simulator that may not be there.
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
        m_now = simNow(m_sim);
        ASSERT_TRUE(m_now.isValid());
        m_auth.setToken(m_token);
        // The clock reads m_now at the moment of each call, so a test moves the store's time by
        // assigning m_now, without waiting.
        m_store.setClock([this] { return m_now; });
    }

    // Gives the Actions run now listed for acme, or a null pointer when there is none. Tests
    // compare these pointers: a different one means that a new run was started.
    std::shared_ptr<SyncRun> run() const
    {
        return m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Actions);
    }

    // Waits for the sync and then for the write it leaves behind. Without the second wait a test
    // that looks at the cache file could come too early.
    void sync(qint64 days, bool force)
    {
        async::runToCompletion(m_store.sync(QStringLiteral("acme"), days, {}, force));
        async::runToCompletion(m_store.written(QStringLiteral("acme")));
    }

    QDateTime m_now;
    QTemporaryDir m_folder;
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    ActionsStore m_store{m_auth, m_activity, m_preferences, m_folder.path()};
};

TEST_F(ActionsSimTest, RepositoriesOfBothKindsOfOwner)
{
    // The log covers everything sent since the simulator started, so the test remembers where its
    // own requests begin.
    const qsizetype logged = m_sim.requestLog().size();
    auto listing = actionsrequests::fetchRepositories(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation,
                                                      m_now.addDays(-400));
    const QList<ActionsRepository> repositories = async::runToCompletion(std::move(listing));
    ASSERT_FALSE(repositories.isEmpty());
    for (const ActionsRepository &repository : repositories) {
        EXPECT_TRUE(repository.name.startsWith(u"acme/"));
        // A repository just listed covers nothing yet. "Covered from the distant future" says so
        // without an optional, since no run is created that late, and the distant past makes it
        // older than any sync.
        EXPECT_EQ(repository.coveredFrom, actionsdates::distantFuture());
        EXPECT_EQ(repository.syncedAt, actionsdates::distantPast());
    }
    EXPECT_TRUE(std::any_of(repositories.cbegin(), repositories.cend(), [](const auto &r) { return r.defaultBranch.has_value(); }));
    auto personal = actionsrequests::fetchRepositories(GitHubAPI(m_token), m_sim.viewerLogin(), OwnerKind::PersonalAccount,
                                                       m_now.addDays(-400));
    async::runToCompletion(std::move(personal));
    // Two requests in all: one page for the organisation and one for the personal account.
    const QList<QJsonObject> sent = m_sim.requestLog(logged, QStringLiteral("path"), QStringLiteral("/graphql"));
    ASSERT_EQ(sent.size(), 2);
    for (const QJsonObject &entry : sent)
        EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 200) << "GitHub's schema accepts the page";
    // The first page is asked for without the variable, rather than with an empty or null cursor.
    EXPECT_FALSE(sent[0].value(QStringLiteral("variables")).toObject().contains(QStringLiteral("cursor")));

    auto none = actionsrequests::fetchRepositories(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation,
                                                   m_now.addDays(365));
    EXPECT_TRUE(async::runToCompletion(std::move(none)).isEmpty()) << "nothing pushed since a future date";
}

TEST_F(ActionsSimTest, RunsOfARangeAndTheJobsOfEveryAttempt)
{
    auto listing = actionsrequests::fetchRepositories(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation,
                                                      m_now.addDays(-400));
    const QList<ActionsRepository> repositories = async::runToCompletion(std::move(listing));
    ASSERT_FALSE(repositories.isEmpty());
    // Shared with the fetch, which adds to it as pages arrive, so the caller can read the total
    // afterwards.
    auto fetched = std::make_shared<qint64>(0);
    // The last report has to equal the number of runs, so a report is a running total. With 250
    // runs there would be (250 + 99) / 100 = 3 reports, and with 200 runs 2.
    QList<qint64> pages;
    auto fetching = actionsrequests::fetchRuns(GitHubAPI(m_token), repositories.first().name, m_now.addDays(-200), m_now,
                                               fetched, [&](qint64 count) { pages.append(count); });
    const QList<WorkflowRun> runs = async::runToCompletion(std::move(fetching));
    // Has to come before the reports are looked at: last() on an empty list is not allowed.
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(*fetched, runs.size());
    EXPECT_EQ(pages.last(), runs.size());
    // A page of 100 each, the last one short, or full when the runs fill it exactly: the count is
    // known from the first page, so no empty page follows.
    EXPECT_EQ(pages.size(), (runs.size() + 99) / 100);
    // Only a run on its second attempt can show that the jobs of the first attempt are fetched
    // too.
    const auto rerun = std::find_if(runs.cbegin(), runs.cend(), [](const WorkflowRun &r) { return r.attempt == 2; });
    ASSERT_NE(rerun, runs.cend()) << "the world re-runs some runs";

    auto jobsFetch = actionsrequests::fetchRunJobs(GitHubAPI(m_token), rerun->repo, rerun->id);
    const QList<WorkflowJob> jobs = async::runToCompletion(std::move(jobsFetch));
    ASSERT_FALSE(jobs.isEmpty());
    // Collects the attempts the jobs belong to; a fetch of just the latest attempt would leave {2}
    // here instead of {1, 2}.
    QSet<qint64> attempts;
    for (const WorkflowJob &job : jobs) {
        attempts.insert(job.runAttempt);
        EXPECT_EQ(job.runID, rerun->id);
        ASSERT_FALSE(job.steps.isEmpty()) << "steps with fractions and offsets decode";
        EXPECT_TRUE(job.steps.first().startedAt.has_value());
    }
    EXPECT_EQ(attempts, (QSet<qint64>{1, 2}));

    // The repository is real and the run's number is not, so the 404 is about the run.
    auto gone = actionsrequests::fetchRunJobs(GitHubAPI(m_token), rerun->repo, 1);
    // The error thrown inside the coroutine comes out of runToCompletion, so it can be caught here
    // like that of a plain call. The ADD_FAILURE covers a fetch that ends without throwing.
    try {
        async::runToCompletion(std::move(gone));
        ADD_FAILURE() << "an unknown run fails";
    } catch (const APIError &error) {
        EXPECT_EQ(error.status(), 404);
    }
}

TEST_F(ActionsSimTest, ASyncFillsTheHistoryAndItsFileAndAFreshOneIsLeftAlone)
{
    // Nothing is held yet, so the sync goes ahead without being forced.
    sync(30, false);
    ASSERT_TRUE(run() && run()->isFinished());
    EXPECT_EQ(run()->failure(), std::nullopt);
    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->runs.isEmpty());
    EXPECT_EQ(history->syncedAt, m_now);
    EXPECT_EQ(run()->step(QStringLiteral("runs"))->count, history->runs.size());
    const std::optional<SyncStep::Parts> parts = run()->step(QStringLiteral("runs"))->parts;
    ASSERT_TRUE(parts.has_value());
    // Progress is counted in repositories while the step's count is in runs, so the two are
    // checked against different lists.
    EXPECT_EQ(parts->done, parts->of);
    EXPECT_EQ(parts->of, history->repositories.size());
    // A window of 30 days is compared with the 30 before it, so the fetch reaches 2 × 30 = 60 days
    // back, and from there to the start of that week.
    const QDateTime since = IsoCalendar::shared().weekStartDaysBefore(60, m_now).toUTC();
    // The start as a date with its month by name, no time of day.
    EXPECT_EQ(run()->step(QStringLiteral("runs"))->detail,
              QStringLiteral("Created since ") + dates::abbreviatedDate(since.toTimeZone(IsoCalendar::shared().zone).date())
                  + QStringLiteral(", the window and the one before"));
    EXPECT_FALSE(run()->step(QStringLiteral("runs"))->detail->contains(u'/'));
    for (const WorkflowRun &r : history->runs)
        EXPECT_GE(r.createdAt, since);
    // Coverage is kept per repository. Here all were fetched, so they share the same start and the
    // same synced time.
    for (const ActionsRepository &repository : history->repositories) {
        EXPECT_EQ(repository.coveredFrom, since);
        EXPECT_EQ(repository.syncedAt, m_now);
    }
    ASSERT_TRUE(QFileInfo::exists(m_store.cachePath(QStringLiteral("acme"))));
    EXPECT_TRUE(m_store.cachePath(QStringLiteral("acme")).startsWith(m_folder.path()));

    // A second store reads the file back as it was written.
    ActionsStore reader{m_auth, m_activity, m_preferences, m_folder.path()};
    // Given the same folder, the reader has only the file to go by: what it holds afterwards must
    // have been written by the first store.
    reader.load(QStringLiteral("acme"));
    ASSERT_NE(reader.history(QStringLiteral("acme")), nullptr);
    EXPECT_EQ(reader.history(QStringLiteral("acme"))->runs.size(), history->runs.size());

    // Holding the pointer also keeps the old run alive, so a new run can't be given the same
    // address and pass for the old one.
    const std::shared_ptr<SyncRun> first = run();
    // One second short of the ten minutes for which a sync counts as fresh.
    m_now = m_now.addSecs(599);
    sync(30, false);
    EXPECT_EQ(run(), first) << "covered and fresh: no new run";
    sync(30, true);
    EXPECT_NE(run(), first) << "forced";
    // The forced sync above set the synced time anew, so the ten minutes are counted from there:
    // 600 seconds on is exactly the edge, and it already syncs.
    m_now = m_now.addSecs(600);
    const std::shared_ptr<SyncRun> second = run();
    sync(30, false);
    EXPECT_NE(run(), second) << "ten minutes on, it syncs again";
}

// A forced sync (the footer's Refresh) that fetches the runs as they are held tells no page: the
// revision stays, so every figure made from the history stands, while the synced time moves on and
// is written. One that prunes runs (a long time on) is told.
TEST_F(ActionsSimTest, ARefreshThatFindsTheRunsAsHeldTellsNoPage)
{
    const QString acme = QStringLiteral("acme");
    // The first sync fills the history and changes the revision. The revision is read and the spy
    // set up after it, so that only the later syncs count.
    sync(30, true);
    ASSERT_NE(m_store.history(acme), nullptr);
    const quint64 revision = m_store.revision(acme);
    QSignalSpy changed(&m_store, &ActionsStore::historyChanged);
    // The clock has to move, or an unchanged synced time would look the same as an updated one.
    m_now = m_now.addSecs(60);
    sync(30, true);
    EXPECT_EQ(run()->failure(), std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_store.revision(acme), revision);
    EXPECT_EQ(m_store.history(acme)->syncedAt, m_now);
    ActionsStore reader{m_auth, m_activity, m_preferences, m_folder.path()};
    reader.load(acme);
    ASSERT_NE(reader.history(acme), nullptr);
    EXPECT_EQ(reader.history(acme)->syncedAt, m_now) << "the new time is on disk";

    const qsizetype held = m_store.history(acme)->runs.size();
    // Moves the clock so that the limit for kept runs falls 20 days before the first sync: (now +
    // keptDays - 20) - keptDays = now - 20. Of the roughly 60 days held, the older part has to go.
    m_now = m_now.addDays(ActionsStore::keptDays - 20);
    sync(30, true);
    ASSERT_LT(m_store.history(acme)->runs.size(), held) << "runs older than kept are gone";
    // The spy has been listening since before the quiet refresh, so one signal in all means that
    // just the pruning sync told the pages.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NE(m_store.revision(acme), revision);
}

// A history that could not be written ends the run with the "Cache" step's warning, not green.
TEST_F(ActionsSimTest, AHistoryThatCouldNotBeWrittenEndsTheRunWithAWarning)
{
    {
        // The fault lasts until the closing brace, and sync() waits for the write inside it, so
        // the write meets the full disk.
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        sync(30, false);
    }
    ASSERT_TRUE(run() && run()->isFinished());
    // A failed write leaves the run without a failure: the fetched history is good and held in
    // memory, and only its Cache step carries the warning.
    EXPECT_EQ(run()->failure(), std::nullopt);
    const std::optional<SyncStep> cache = run()->step(QStringLiteral("cache"));
    ASSERT_TRUE(cache) << "a Cache row";
    EXPECT_EQ(cache->state.status, SyncStep::Status::Warning);
    EXPECT_TRUE(cache->state.message.endsWith(QStringLiteral("The disk is full."))) << cache->state.message.toStdString();
    // A write that failed before it was complete leaves nothing at the cache path, so a later load
    // can't take a partial file for a history.
    EXPECT_FALSE(QFileInfo::exists(m_store.cachePath(QStringLiteral("acme"))));
}

TEST_F(ActionsSimTest, ARepositoryAnswering404KeepsItsOldCoverageAndIsNamed)
{
    // 15 days first and 30 next: the second sync has to reach further back, from about 30 days to
    // about 60, and that is what makes a kept or a moved coverage visible.
    sync(15, true);
    // A copy, because the next sync changes the history that the store's pointer leads to.
    const ActionsHistory before = *m_store.history(QStringLiteral("acme"));
    ASSERT_FALSE(before.repositories.isEmpty());
    const QString missing = before.repositories.firstKey();
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 404},
                                {QStringLiteral("path"), QStringLiteral("/repos/") + missing + QStringLiteral("/actions/runs")}}));
    sync(30, true);
    ASSERT_TRUE(run()->isFinished());
    // One repository answering 404 is tolerated: the run as a whole has no failure, while its
    // "runs" step has one.
    EXPECT_EQ(run()->failure(), std::nullopt);
    const ActionsHistory *after = m_store.history(QStringLiteral("acme"));
    EXPECT_EQ(after->repositories.value(missing).coveredFrom, before.repositories.value(missing).coveredFrom)
        << "its gap is asked for again next time";
    // A fetch that failed, not a save: named where fetch failures are, never under "Not saved".
    const std::optional<SyncStep> runsStep = run()->step(QStringLiteral("runs"));
    EXPECT_EQ(runsStep->state.status, SyncStep::Status::Failed);
    EXPECT_TRUE(runsStep->state.message.contains(missing));
    EXPECT_EQ(syncstatus::notSavedLines({run()}, {}), QStringList{});
    EXPECT_EQ(syncstatus::firstFailure({run()}), runsStep->state.message);
    // The other repositories were fetched over the longer window, so their coverage starts earlier
    // than before.
    for (auto it = after->repositories.cbegin(); it != after->repositories.cend(); ++it)
        if (it.key() != missing) {
            EXPECT_LT(it->coveredFrom, before.repositories.value(it.key()).coveredFrom);
        }
    EXPECT_EQ(m_store.error(QStringLiteral("acme")), std::nullopt);
}

TEST_F(ActionsSimTest, ARepositoryNeverFetchedIsHeldUncoveredAndEveryWindowSaysItIsMissing)
{
    const QString docs = QStringLiteral("acme/docs");
    // Set before the first sync, so the repository has no earlier coverage to fall back on, unlike
    // one that was fetched once and failed later.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 404},
                                {QStringLiteral("path"), QStringLiteral("/repos/") + docs + QStringLiteral("/actions/runs")}}));
    sync(200, true);
    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    ASSERT_NE(history, nullptr);
    // Checked before value() is used, which gives a default-made repository for a missing key and
    // would hide that it isn't held.
    ASSERT_TRUE(history->repositories.contains(docs));
    EXPECT_GE(history->repositories.value(docs).coveredFrom, actionsdates::distantFuture());
    EXPECT_EQ(run()->step(QStringLiteral("runs"))->state.status, SyncStep::Status::Failed);
    // The last 30 days and last quarter alike.
    for (const qint64 window : {qint64(30), qint64(-4)}) {
        // Computed with the test's clock, the one the history was synced by, so the windows lie
        // where the runs are.
        const ActionsMetrics metrics = ActionsMetrics::compute(*history, MetricsWindow{window}, OrgFilters{}, m_now);
        const std::optional<QString> note = actionssummary::coverageNote(*history, metrics, OrgFilters{});
        ASSERT_TRUE(note.has_value()) << window;
        EXPECT_TRUE(note->contains(QStringLiteral("Missing: ") + docs)) << note->toStdString();
    }
    // Fetched at last, it counts like the others and the note has nothing more to say of it.
    ASSERT_TRUE(m_sim.clearFaults());
    sync(200, true);
    EXPECT_LT(m_store.history(QStringLiteral("acme"))->repositories.value(docs).coveredFrom, actionsdates::distantFuture());
    EXPECT_EQ(run()->step(QStringLiteral("runs"))->state.status, SyncStep::Status::Done);
}

TEST_F(ActionsSimTest, ARateLimited403FailsTheSyncAndKeepsTheHistory)
{
    sync(15, true);
    // The count is taken as a number now, since the history behind the pointer may be replaced by
    // the next sync.
    const qsizetype runs = m_store.history(QStringLiteral("acme"))->runs.size();
    // Covers the REST paths under /repos/, so the listing over GraphQL still answers and the sync
    // fails at the runs. A 403 for the budget would hit one repository after another, so it ends
    // the sync, where a 404 is noted and passed over.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 403}, {QStringLiteral("path"), QStringLiteral("/repos/")}}));
    sync(30, true);
    EXPECT_TRUE(run()->failure().has_value());
    EXPECT_TRUE(m_store.error(QStringLiteral("acme")).has_value());
    // What was held before stays whole: nothing of the failed sync is mixed in.
    EXPECT_EQ(m_store.history(QStringLiteral("acme"))->runs.size(), runs);
    EXPECT_FALSE(m_store.isSyncing(QStringLiteral("acme")));
}

TEST_F(ActionsSimTest, JobsAreFetchedOnceForAFinishedRunAndALowBudgetStopsWithANotice)
{
    sync(30, true);
    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    const auto finished = std::find_if(history->runs.cbegin(), history->runs.cend(), [](const WorkflowRun &r) {
        return r.outcome() == RunOutcome::Success;
    });
    ASSERT_NE(finished, history->runs.cend());
    // Copied, because loading the jobs changes the store's history and the iterator into its runs
    // may not outlast that. The history is asked for again below for the same reason.
    const WorkflowRun chosen = *finished;
    async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), chosen));
    history = m_store.history(QStringLiteral("acme"));
    ASSERT_TRUE(history->jobs.contains(chosen.id));
    EXPECT_EQ(history->jobsAttempt.value(chosen.id), chosen.attempt);
    // The same key serves loading state, progress and notice. Once the fetch has ended, the first
    // two are gone.
    EXPECT_FALSE(m_store.isLoadingJobs(ActionsStore::runJobsKey(chosen.id)));
    EXPECT_EQ(m_store.jobProgress(ActionsStore::runJobsKey(chosen.id)), std::nullopt);

    // Equal log sizes before and after show that nothing was sent, whatever the kind of request.
    const qsizetype logged = m_sim.requestLog().size();
    async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), chosen));
    EXPECT_EQ(m_sim.requestLog().size(), logged) << "final jobs are not fetched again";

    // Spend the REST budget down to 299 and let one reply tell the store.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("remaining"), 300}, {QStringLiteral("resource"), QStringLiteral("rest")}}));
    // It has to be a run whose jobs are not final. For any other the store would send nothing, and
    // no reply would bring the new budget.
    const auto other = std::find_if(history->runs.cbegin(), history->runs.cend(), [&](const WorkflowRun &r) {
        return r.id != chosen.id && !history->hasFinalJobs(r);
    });
    ASSERT_NE(other, history->runs.cend());
    async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), *other));
    ASSERT_TRUE(m_auth.restRateLimit().has_value());
    // The fault sets 300 and the request itself takes one.
    EXPECT_EQ(m_auth.restRateLimit()->remaining, 299);

    const QString workflow = chosen.workflowKey();
    // The fetch for a whole workflow goes by the workflow's key, under which its notice is then
    // found.
    async::runToCompletion(m_store.loadJobs(QStringLiteral("acme"), workflow, m_now.addDays(-60)));
    const std::optional<QString> notice = m_store.jobNotice(workflow);
    ASSERT_TRUE(notice.has_value());
    // The budget is looked at before the first batch, so the fetch stops with none of its runs
    // done.
    EXPECT_TRUE(notice->startsWith(u"Stopped at 0 of ")) << notice->toStdString();
    EXPECT_FALSE(m_store.isLoadingJobs(workflow));
    EXPECT_EQ(m_store.jobProgress(workflow), std::nullopt);
}

// A page made again while its jobs load cancels its fetch in the second batch and asks again
// at once: the second ask waits for the first to end and fetches every run the first left.
TEST_F(ActionsSimTest, AFetchAskedAgainWhileTheCancelledOneEndsFetchesTheRest)
{
    sync(30, true);
    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    QList<WorkflowRun> runs;
    // Up to 60 completed runs, which make a batch of 40 and one of at most 20.
    for (const WorkflowRun &r : history->runs)
        if (r.isCompleted() && runs.size() < 60)
            runs.append(r);
    ASSERT_GT(runs.size(), 45) << "more than one batch";
    const QString key = QStringLiteral("workflow");
    CancellationToken first;
    // Detached, so that the test can go on and cancel it midway; it moves forward while the test
    // waits in the event loop.
    async::detach(m_store.fetchJobs(QStringLiteral("acme"), runs, key, first), lcActions(), QStringLiteral("the first fetch"));
    // Progress moves on when a batch is done, so 40 means that the first batch is stored and the
    // second has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto progress = m_store.jobProgress(key);
        return progress && progress->done >= 40;
    }, 30000));
    ASSERT_TRUE(m_store.isLoadingJobs(key)) << "the second batch is under way";
    // Nothing runs between the cancel and the new request, so the cancelled fetch still holds the
    // key when the second one asks. If the second took that for "already loading" and returned,
    // the runs left over would not be fetched.
    first.cancel();
    async::runToCompletion(m_store.fetchJobs(QStringLiteral("acme"), runs, key));

    history = m_store.history(QStringLiteral("acme"));
    qsizetype held = 0;
    // Counts the runs of both fetches: the 40 of the first batch were stored before the cancel and
    // the second fetch brings the others.
    for (const WorkflowRun &r : runs)
        held += history->hasFinalJobs(r) ? 1 : 0;
    EXPECT_EQ(held, runs.size());
    EXPECT_FALSE(m_store.isLoadingJobs(key));
    EXPECT_EQ(m_store.error(QStringLiteral("acme")), std::nullopt) << "a cancelled fetch records nothing";

    // A caller that gives up while it waits ends with nothing fetched.
    CancellationToken waiting;
    // With the attempt raised by one, the jobs held belong to an older attempt and are no longer
    // final, so the fetch has work to do again.
    QList<WorkflowRun> again = runs;
    for (WorkflowRun &r : again)
        ++r.attempt;
    CancellationToken running;
    async::detach(m_store.fetchJobs(QStringLiteral("acme"), again, key, running), lcActions(), QStringLiteral("a re-run's fetch"));
    // The key is marked as loading as soon as the fetch starts, without a turn of the event loop,
    // so a second request made right after it finds it taken.
    ASSERT_TRUE(m_store.isLoadingJobs(key));
    bool ended = false;
    // The coroutine takes what it needs as parameters, which are kept in its frame. Captures would
    // live in the lambda, a temporary that is gone by the time the coroutine resumes. The store
    // and the flag go in as references, and both outlive the wait below.
    async::detach([](ActionsStore &store, QList<WorkflowRun> list, QString k, CancellationToken t, bool &flag) -> QCoro::Task<> {
        co_await store.fetchJobs(QStringLiteral("acme"), std::move(list), std::move(k), std::move(t));
        flag = true;
    }(m_store, again, key, waiting, ended), lcActions(), QStringLiteral("a waiting fetch"));
    waiting.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000)) << "it stopped waiting";
    EXPECT_TRUE(m_store.isLoadingJobs(key)) << "the running one goes on";
    // The detached fetch is ended and waited for, so that it isn't still running when the fixture
    // and its store are taken down.
    running.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_store.isLoadingJobs(key); }, 10000));
}

TEST_F(ActionsSimTest, ARunThatIsGoneIsSkippedAndTheRestOfItsBatchIsKept)
{
    sync(30, true);
    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    QList<WorkflowRun> runs;
    for (const WorkflowRun &r : history->runs)
        if (runs.size() < 3)
            runs.append(r);
    ASSERT_EQ(runs.size(), 3);
    // A copy of a real run with another number, so the repository exists and the request fails
    // just for the run.
    WorkflowRun gone = runs.first();
    gone.id = 1;
    // Added at the end, so that the first three places still hold the real runs checked below.
    runs.append(gone);
    // Four runs fit in one batch, so the missing one fails among the requests whose results have
    // to be kept.
    async::runToCompletion(m_store.fetchJobs(QStringLiteral("acme"), runs, QStringLiteral("some")));
    history = m_store.history(QStringLiteral("acme"));
    EXPECT_EQ(m_store.error(QStringLiteral("acme")), std::nullopt);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_TRUE(history->jobs.contains(runs[i].id));
    // The run that is gone gets no entry, not even an empty list of jobs, which would look like a
    // run without any.
    EXPECT_FALSE(history->jobs.contains(1));
    // The fetch ends before its write does, so the reader has to wait for the file.
    async::runToCompletion(m_store.written(QStringLiteral("acme")));
    ActionsStore reader{m_auth, m_activity, m_preferences, m_folder.path()};
    reader.load(QStringLiteral("acme"));
    EXPECT_TRUE(reader.history(QStringLiteral("acme"))->jobs.contains(runs[0].id)) << "saved at its end";
}

// Completed runs of the synced history whose jobs are not held yet, at most `count`, after the
// first `skip` of them.
QList<WorkflowRun> pendingRuns(const ActionsHistory &history, qsizetype count, qsizetype skip = 0)
{
    // Takes the runs in the order of the history. With five pending runs, a count of 2 and a skip
    // of 1, the second and the third come back. There may be fewer than asked for, so callers
    // check the size.
    QList<WorkflowRun> runs;
    for (const WorkflowRun &r : history.runs) {
        if (!r.isCompleted() || history.hasFinalJobs(r))
            continue;
        // Counts only runs that passed the check above, so skip is a place among the pending runs
        // and not in the history.
        if (skip > 0) {
            --skip;
            continue;
        }
        if (runs.size() == count)
            break;
        runs.append(r);
    }
    return runs;
}

// Counts the requests for jobs logged from the given place on. The place is a log size taken
// earlier, so it lies within the log, and equals its end when nothing was sent since, which gives
// 0. Other requests, such as those for runs, are left out.
qsizetype jobRequestsSince(const GitHubSim &sim, qsizetype from)
{
    const QList<QJsonObject> log = sim.requestLog();
    return std::count_if(log.cbegin() + from, log.cend(), [](const QJsonObject &entry) {
        return entry.value(QStringLiteral("path")).toString().endsWith(u"/jobs");
    });
}

// The budget is looked at before a batch: at 299 or less with its reset ahead the fetch stops with
// the notice and sends nothing; above 299, or once the reset has passed, the batch goes.
TEST_F(ActionsSimTest, TheRESTBudgetIsCheckedBeforeABatchAtItsEdges)
{
    sync(30, true);
    struct Case
    {
        const char *name;
        qint64 remaining;
        bool resetPassed;
        bool fetched;
    };
    const Case cases[] = {
        {"299 left, reset ahead", 299, false, false},
        {"300 left", 300, false, true},
        {"299 left, reset passed", 299, true, true},
        {"none left, reset passed", 0, true, true},
    };
    // How many pending runs to pass over. It grows by 26 a case, though fetched runs leave the
    // pending list. After the second case has fetched its 25, the third skips 52: the 27 still
    // pending from the first two cases and 25 more. Runs may be left out between cases, but no run
    // is used twice.
    qsizetype used = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
        ASSERT_NE(history, nullptr);
        // One request for the reading, then the runs the fetch is given.
        const QList<WorkflowRun> runs = pendingRuns(*history, 26, used);
        used += runs.size();
        ASSERT_EQ(runs.size(), 26);
        // An earlier case may have left the clock past its reset, so it is set back before the
        // reading.
        m_store.setClock([this] { return m_now; });
        // Whatever this reading request spends, the simulator's hour is left at the case's number
        // only after it: set one more, and the request takes it.
        ASSERT_TRUE(m_sim.addFault({{QStringLiteral("remaining"), c.remaining + 1},
                                    {QStringLiteral("resource"), QStringLiteral("rest")}}));
        // Sent through m_auth's own client, so the budget in the reply ends up in m_auth. The
        // store is passed by, so it doesn't hold the jobs of this run.
        async::runToCompletion(actionsrequests::fetchRunJobs(*m_auth.api(), runs[0].repo, runs[0].id));
        ASSERT_TRUE(m_auth.restRateLimit().has_value());
        ASSERT_EQ(m_auth.restRateLimit()->remaining, c.remaining);
        // Kept now, because the replies of the batch will replace the reading, and the notice
        // checked below has to name the reset that was known when the fetch stopped.
        const QDateTime resetAt = m_auth.restRateLimit()->resetAt;
        ASSERT_GT(resetAt, m_now) << "the simulator's reset is ahead of its clock";
        if (c.resetPassed)
            m_store.setClock([resetAt] { return resetAt.addSecs(1); });
        // Back to a full hour, so the requests of the batch are answered; the store still holds
        // the reading above until a reply tells it otherwise.
        ASSERT_TRUE(m_sim.addFault({{QStringLiteral("remaining"), 5000}, {QStringLiteral("resource"), QStringLiteral("rest")}}));

        // The first run was spent on the reading, which leaves the 25 that the notice counts.
        const QList<WorkflowRun> given = runs.mid(1);
        // A key of its own for each case, from budget-26 to budget-104, so no notice of an earlier
        // case can be taken for this one's.
        const QString key = QStringLiteral("budget-") + QString::number(used);
        const qsizetype logged = m_sim.requestLog().size();
        async::runToCompletion(m_store.fetchJobs(QStringLiteral("acme"), given, key));
        history = m_store.history(QStringLiteral("acme"));
        qsizetype held = 0;
        // Asks whether jobs are held at all, so in the case that stops, even a single stored run
        // would show.
        for (const WorkflowRun &r : given)
            held += history->jobs.contains(r.id) ? 1 : 0;
        EXPECT_FALSE(m_store.isLoadingJobs(key));
        EXPECT_EQ(m_store.jobProgress(key), std::nullopt);
        if (c.fetched) {
            EXPECT_EQ(held, given.size());
            EXPECT_EQ(jobRequestsSince(m_sim, logged), given.size());
            EXPECT_EQ(m_store.jobNotice(key), std::nullopt);
        } else {
            EXPECT_EQ(held, 0);
            EXPECT_EQ(jobRequestsSince(m_sim, logged), 0) << "nothing is sent";
            // The whole sentence is compared, with the reset time in local time as the user reads
            // it.
            EXPECT_EQ(m_store.jobNotice(key),
                      QStringLiteral("Stopped at 0 of 25 runs to save the GitHub API budget; the rest are fetched after it "
                                     "resets at ")
                          + dates::shortTime(resetAt.toLocalTime().time()) + u'.');
        }
    }
}

// 41 pending runs go as a batch of 40 and one of 1, the progress telling each.
TEST_F(ActionsSimTest, FortyOneRunsAreFetchedInBatchesOfFortyAndOne)
{
    sync(30, true);
    const QList<WorkflowRun> runs = pendingRuns(*m_store.history(QStringLiteral("acme")), 41);
    ASSERT_EQ(runs.size(), 41);
    const QString key = QStringLiteral("forty-one");
    // Holds what a page would see at each signal. An empty optional stands for "no progress", so
    // the end is recorded as well.
    QList<std::optional<ActionsStore::JobProgress>> told;
    // The signal carries the key it is about, so signals for other keys are passed over.
    QObject::connect(&m_store, &ActionsStore::jobsStateChanged, &m_store, [&](const QString &changed) {
        if (changed == key)
            told.append(m_store.jobProgress(key));
    });
    const qsizetype logged = m_sim.requestLog().size();
    async::runToCompletion(m_store.fetchJobs(QStringLiteral("acme"), runs, key));
    using P = ActionsStore::JobProgress;
    // The start is told before the first batch, then the total after 40 and after 41, and at the
    // end that there is nothing under way. The full 41 of 41 is told before it disappears.
    EXPECT_EQ(told, (QList<std::optional<P>>{P{0, 41}, P{40, 41}, P{41, 41}, std::nullopt}));
    EXPECT_EQ(jobRequestsSince(m_sim, logged), 41);
    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    for (const WorkflowRun &r : runs)
        EXPECT_EQ(history->jobsAttempt.value(r.id), r.attempt) << r.id;
}

// A request that fails in the third batch drops that batch and ends the fetch with its sentence;
// the two batches before it stay, in memory and in the cache file.
TEST_F(ActionsSimTest, AFailureInTheThirdBatchKeepsTheFirstTwo)
{
    // A longer window than in the other tests, so that 100 pending runs can be found.
    sync(60, true);
    const QList<WorkflowRun> runs = pendingRuns(*m_store.history(QStringLiteral("acme")), 100);
    ASSERT_EQ(runs.size(), 100) << "three batches";
    // Batches of 40 put places 0 to 39 in the first, 40 to 79 in the second and 80 to 99 in the
    // third, so 85 fails inside the third with runs before and after it.
    const WorkflowRun &failing = runs[85];
    // The path names this one run's jobs and the count is 1, so a single request fails and the
    // other 99 are left alone.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 500},
                                {QStringLiteral("count"), 1},
                                {QStringLiteral("path"), QStringLiteral("/repos/") + failing.repo + QStringLiteral("/actions/runs/")
                                                             + QString::number(failing.id) + QStringLiteral("/jobs")}}));
    const QString key = QStringLiteral("three-batches");
    async::runToCompletion(m_store.fetchJobs(QStringLiteral("acme"), runs, key));
    EXPECT_FALSE(m_store.isLoadingJobs(key));
    EXPECT_EQ(m_store.jobProgress(key), std::nullopt);
    const std::optional<QString> error = m_store.error(QStringLiteral("acme"));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(u"500")) << error->toStdString();

    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    // Runs 80 to 84 come before the failing one in the same batch and still have to be missing: a
    // batch is stored whole or not at all.
    for (qsizetype i = 0; i < runs.size(); ++i)
        EXPECT_EQ(history->jobs.contains(runs[i].id), i < 80) << "run " << i;

    async::runToCompletion(m_store.written(QStringLiteral("acme")));
    ActionsStore reader{m_auth, m_activity, m_preferences, m_folder.path()};
    reader.load(QStringLiteral("acme"));
    ASSERT_NE(reader.history(QStringLiteral("acme")), nullptr);
    EXPECT_TRUE(reader.history(QStringLiteral("acme"))->jobs.contains(runs[0].id));
    // 79 is the last run of the second batch and 80 the first of the third, so the two checks lie
    // on either side of the border.
    EXPECT_TRUE(reader.history(QStringLiteral("acme"))->jobs.contains(runs[79].id));
    EXPECT_FALSE(reader.history(QStringLiteral("acme"))->jobs.contains(runs[80].id));
}

// Jobs that may still change are fetched every time: a run still going (no attempt is noted for
// it), and a finished run re-run since its jobs were fetched.
TEST_F(ActionsSimTest, JobsThatMayStillChangeAreFetchedAgain)
{
    sync(30, true);
    const QList<WorkflowRun> runs = pendingRuns(*m_store.history(QStringLiteral("acme")), 2);
    ASSERT_EQ(runs.size(), 2);
    // A changed copy: the store goes by the run it is given, so the history itself can keep the
    // finished one.
    WorkflowRun going = runs[0];
    going.status = QStringLiteral("in_progress");
    // A run still going has no conclusion, so status and conclusion are changed together.
    going.conclusion.reset();
    // Twice the same: the first pass stores jobs, and the second shows that jobs held without an
    // attempt don't stop the next request.
    for (int time = 0; time < 2; ++time) {
        const qsizetype logged = m_sim.requestLog().size();
        async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), going));
        EXPECT_EQ(jobRequestsSince(m_sim, logged), 1);
        EXPECT_TRUE(m_store.history(QStringLiteral("acme"))->jobs.contains(going.id));
        EXPECT_FALSE(m_store.history(QStringLiteral("acme"))->jobsAttempt.contains(going.id));
    }

    WorkflowRun rerun = runs[1];
    async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), rerun));
    qsizetype logged = m_sim.requestLog().size();
    async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), rerun));
    EXPECT_EQ(jobRequestsSince(m_sim, logged), 0) << "final for its attempt";
    // Stands for a re-run started on GitHub: the attempt noted with the jobs is now one behind, so
    // they are fetched again and the new attempt is noted.
    ++rerun.attempt;
    logged = m_sim.requestLog().size();
    async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), rerun));
    EXPECT_EQ(jobRequestsSince(m_sim, logged), 1);
    EXPECT_EQ(m_store.history(QStringLiteral("acme"))->jobsAttempt.value(rerun.id), rerun.attempt);
}

TEST_F(ActionsSimTest, ClearingDropsASyncUnderWayAndDeletesTheFolder)
{
    sync(15, true);
    ASSERT_TRUE(QFileInfo::exists(m_store.cachePath(QStringLiteral("acme"))));
    // Started but not waited for, so the sync is under way when the cache is cleared.
    auto syncing = m_store.sync(QStringLiteral("acme"), 30, {}, true);
    m_store.clearCache();
    // The sync is left to end by itself. What it brings belongs to the time before the clearing,
    // so storing it would bring back the history just dropped.
    async::runToCompletion(std::move(syncing));
    EXPECT_EQ(m_store.history(QStringLiteral("acme")), nullptr) << "the sync under way stores nothing";
    EXPECT_FALSE(m_store.isSyncing(QStringLiteral("acme")));
    // A write queued by the sync would put the file back after the folder was deleted, so the
    // check waits for it.
    async::runToCompletion(m_store.written(QStringLiteral("acme")));
    EXPECT_FALSE(QFileInfo::exists(m_store.cachePath(QStringLiteral("acme"))));
}

TEST_F(ActionsSimTest, WithoutATokenTheCacheIsStillRead)
{
    sync(15, true);
    // No token is set on this one, so the sync below can't ask GitHub, and the runs it ends with
    // come from the file.
    AuthStore signedOut{m_preferences};
    ActionsStore other{signedOut, m_activity, m_preferences, m_folder.path()};
    async::runToCompletion(other.sync(QStringLiteral("acme"), 15, {}, true));
    ASSERT_NE(other.history(QStringLiteral("acme")), nullptr);
    EXPECT_FALSE(other.history(QStringLiteral("acme"))->runs.isEmpty());
}

// One simulator for all tests of the suite, with the larger "demo" world. Tests here share its
// request log, so they count from where they began.
class ActionsDenseSimTest : public testing::Test
{
protected:
    // The pointer is released from its owner to live in a static, and the suite's teardown deletes
    // it. When the simulator doesn't start, the pointer is null, which the test asserts against
    // before using it.
    static void SetUpTestSuite() { s_sim = GitHubSim::startWithPreset(QStringLiteral("demo")).release(); }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    static GitHubSim *s_sim;
};
GitHubSim *ActionsDenseSimTest::s_sim = nullptr;

TEST_F(ActionsDenseSimTest, ARangeOfMoreThanAThousandRunsIsHalvedUntilEachPartIsServedWhole)
{
    ASSERT_NE(s_sim, nullptr);
    s_sim->useForApplication();
    const QString token = s_sim->issueToken();
    const QDateTime now = simNow(*s_sim);
    auto listing = actionsrequests::fetchRepositories(GitHubAPI(token), QStringLiteral("acme"), OwnerKind::Organisation,
                                                      now.addDays(-400));
    const QList<ActionsRepository> repositories = async::runToCompletion(std::move(listing));
    ASSERT_FALSE(repositories.isEmpty());
    qint64 most = 0;
    QString busiest;
    for (const ActionsRepository &repository : repositories) {
        // One run per page is enough, since the total count comes with the reply whatever the page
        // size.
        const GitHubSim::Reply reply = s_sim->send("GET", QStringLiteral("repos/") + repository.name
                                                              + QStringLiteral("/actions/runs?per_page=1"), {}, token);
        const qint64 total = reply.json().value(QStringLiteral("total_count")).toInteger();
        if (total > most) {
            most = total;
            busiest = repository.name;
        }
    }
    // GitHub serves at most 1,000 results for one search of runs, so a smaller repository would
    // not be split and the test would show nothing.
    ASSERT_GT(most, 1000);
    auto fetched = std::make_shared<qint64>(0);
    qint64 reports = 0;
    const qsizetype logged = s_sim->requestLog().size();
    // The range ends a second after now, so that a run created at this very moment is inside it,
    // and starts two years back, so that the runs found can equal the repository's whole total.
    auto fetching = actionsrequests::fetchRuns(GitHubAPI(token), busiest, now.addYears(-2), now.addSecs(1), fetched,
                                               [&](qint64) { ++reports; });
    const QList<WorkflowRun> runs = async::runToCompletion(std::move(fetching));
    EXPECT_EQ(runs.size(), most) << "every run, though one search serves 1,000";
    EXPECT_EQ(*fetched, most);
    // Size alone could hide a mistake: a run on the border of two halves fetched twice could make
    // up for another one missing.
    QSet<qint64> ids;
    for (const WorkflowRun &r : runs)
        ids.insert(r.id);
    EXPECT_EQ(ids.size(), runs.size()) << "no run twice";
    // A range that turns out too dense has cost a request whose runs are thrown away. Reporting it
    // would count its runs twice, so there must be fewer reports than requests.
    const qsizetype requests = s_sim->requestLog().size() - logged;
    EXPECT_LT(reports, requests) << "the discarded first page of a split range reports nothing";
}

} // namespace

namespace {

class ActionsOverlapSimTest : public ActionsSimTest
{
};

TEST_F(ActionsOverlapSimTest, JobsFetchedWhileASyncRunsAreKeptByTheHistoryItStores)
{
    sync(30, true);
    const ActionsHistory *history = m_store.history(QStringLiteral("acme"));
    ASSERT_NE(history, nullptr);
    // The run must have no jobs yet, so that any jobs it has at the end were fetched while the
    // sync was running.
    const auto finished = std::find_if(history->runs.cbegin(), history->runs.cend(), [history](const WorkflowRun &r) {
        return r.outcome() == RunOutcome::Success && !history->jobs.contains(r.id);
    });
    ASSERT_NE(finished, history->runs.cend());
    const WorkflowRun chosen = *finished;

    // The sync waits on its repositories page while the run's jobs come in over REST.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("delayMs"), 1500}, {QStringLiteral("path"), QStringLiteral("/graphql")}}));
    // Left running on purpose: with its reply held back 1.5 seconds, the jobs have time to arrive
    // in between.
    auto syncing = m_store.sync(QStringLiteral("acme"), 30, {}, true);
    EXPECT_TRUE(m_store.isSyncing(QStringLiteral("acme")));
    async::runToCompletion(m_store.loadRunJobs(QStringLiteral("acme"), chosen));
    ASSERT_TRUE(m_store.history(QStringLiteral("acme"))->jobs.contains(chosen.id));
    // Guards the test itself. Had the sync ended first, the two would not have overlapped and the
    // checks below would pass without showing anything.
    EXPECT_TRUE(m_store.isSyncing(QStringLiteral("acme"))) << "the jobs arrived before the sync ended";
    async::runToCompletion(std::move(syncing));
    async::runToCompletion(m_store.written(QStringLiteral("acme")));

    history = m_store.history(QStringLiteral("acme"));
    // The sync has to put the jobs that arrived meanwhile into the history it stores, instead of
    // replacing the newer one with what it knew at its start.
    EXPECT_TRUE(history->jobs.contains(chosen.id)) << "the sync's own copy, taken at its start, did not drop them";
    EXPECT_EQ(history->jobsAttempt.value(chosen.id), chosen.attempt);
}

// A store that goes while its sync waits on GitHub (the application closing) cancels the request:
// the sync ends at once, not when GitHub answers, and reaches nothing of the store.
TEST_F(ActionsSimTest, AStoreThatGoesEndsItsSyncAtOnce)
{
    // On the heap, so the test can choose the moment it goes, and with a folder of its own, so it
    // doesn't share the fixture store's file.
    auto store = std::make_unique<ActionsStore>(m_auth, m_activity, m_preferences, m_folder.filePath(QStringLiteral("gone")));
    // GitHub's reply takes 30 seconds and the wait below gives up after 10, so a sync that waits
    // for its answer can't pass.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("delayMs"), 30000}}));
    auto syncing = store->sync(QStringLiteral("acme"), 30, {}, false);
    ASSERT_TRUE(store->isSyncing(QStringLiteral("acme")));
    // Taken while the store is alive and held by the test, so the run's end can be read after the
    // store has gone.
    const std::shared_ptr<SyncRun> stopped = run();
    // The coroutine is still suspended in its request here. From now on it may touch nothing of
    // the store when it resumes.
    store.reset();
    async::runToCompletion(std::move(syncing), std::chrono::seconds(10));
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->isFinished());
    EXPECT_EQ(stopped->failure(), std::nullopt) << "stopped, not failed";
}

} // namespace

// Uses the same fixture from outside the unnamed namespace, whose names can still be seen in the
// rest of the file.
TEST_F(ActionsSimTest, ASyncUnderWayEndsAsTheStoreGoes)
{
    // GitHub answers slowly: the store goes while its requests are out.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("delayMs"), 5000}, {QStringLiteral("count"), 50}}));
    auto store = std::make_unique<ActionsStore>(m_auth, m_activity, m_preferences, m_folder.path() + QStringLiteral("/gone"));
    store->setClock([this] { return m_now; });
    auto syncing = store->sync(QStringLiteral("acme"), 30, {}, true);
    // The store is moved in, so the helper alone decides when it goes. The run is passed as a
    // function, to be looked up when the helper needs it.
    expectSyncEndsAsTheStoreGoes(std::move(store), std::move(syncing), [this] { return run(); });
}
