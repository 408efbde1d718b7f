/*
 * Checks how a sync is recorded and shown: runs and their steps, the list of the latest run per
 * organisation and kind, the footer and panel texts derived from those runs, and the registry
 * behind a manual refresh. Work goes into a run as a coroutine that receives a step handle;
 * requests charge their cost through that handle, and the tests then read state, counts and cost
 * back from the run. async::runToCompletion drives each coroutine to its end, so the expectations
 * after it see finished work. Text functions take the time and the locale as arguments, which lets
 * the tests pin both.
 */
#include "foundation/Async.h"
#include "foundation/Dates.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "github/RateLimit.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"
#include "storage/SyncStatus.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

const QString org = QStringLiteral("acme");
// Passed explicitly because the expected texts contain a decimal point, a thousands comma and
// English month names, which would otherwise follow the machine's settings.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// What the GitHub client does with a reply's budget block: charge its cost to the step the request
// was sent for, when it was sent for one.
void chargeReply(const std::optional<SyncContext::Step> &step, qint64 cost)
{
    // A handle whose run tests false is passed over like a missing handle, so such a reply is
    // dropped quietly. The id is not checked here: addCost decides whether it names a step or
    // counts as overhead.
    if (step && step->run)
        step->run->addCost(cost, step->id);
}

// A request that waits for the event loop once before its reply is charged, as a real one would.
// Callers make the task before awaiting it (GCC 12 may destroy temporaries of an awaited
// expression twice).
QCoro::Task<> fakeRequest(std::optional<SyncContext::Step> step, qint64 cost)
{
    // A sleep of zero still suspends, so the charge happens in a later turn of the event loop,
    // after the caller has moved on. The step is a by-value parameter and lives in the coroutine
    // frame across that pause.
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
    chargeReply(step, cost);
}

// Lets tests pass a plain handle without building an optional inside an awaited expression; both
// the optional and the task become named locals of this frame.
QCoro::Task<> fakeRequest(SyncContext::Step step, qint64 cost)
{
    // The type of this variable selects the other overload. Passing the Step itself on would match
    // this function again and recurse without end.
    std::optional<SyncContext::Step> sent = std::move(step);
    QCoro::Task<> reply = fakeRequest(sent, cost);
    co_await std::move(reply);
}

// The exception is stored under its static type, so pass the concrete error (AppError,
// CancelledError) and not a reference to a base class, which would slice it.
std::exception_ptr errorOf(const auto &error)
{
    return std::make_exception_ptr(error);
}

// Builds a step that belongs to no run, for functions that only look at a step's values. Tests
// that need another state overwrite the state afterwards and keep the rest.
SyncStep runningStep(std::optional<qint64> count, std::optional<qint64> total, std::optional<SyncStep::Parts> parts)
{
    SyncStep step;
    step.id = QStringLiteral("s");
    step.title = QStringLiteral("Step");
    step.state = SyncStep::State::running();
    step.count = count;
    step.total = total;
    step.parts = parts;
    return step;
}

} // namespace

TEST(SyncRunSteps, CostsGoToTheStepTheWorkRunsInOrToTheOverhead)
{
    SyncRun run(SyncRun::Kind::Metrics);
    run.addStep(QStringLiteral("merged"), QStringLiteral("Merged pull requests"));
    run.addStep(QStringLiteral("opened"), QStringLiteral("Opened pull requests"));

    // The work captures the run by reference; that holds because runToCompletion does not return
    // before the task has ended, while the run is still in scope.
    async::runToCompletion(run.perform([&](SyncContext::Step overhead) -> QCoro::Task<> {
        co_await fakeRequest(overhead, 2); // outside every step: the run's overhead
        co_await run.performStep(QStringLiteral("merged"), {}, [&](SyncContext::Step step) -> QCoro::Task<> {
            // Children started by a step's work carry the same handle.
            TaskGroup group;
            // QCoro tasks start when they are called, so both requests are already waiting for the
            // event loop before the group is awaited. Their costs arrive later and must still find
            // the step.
            group.spawn(fakeRequest(step, 3));
            group.spawn(fakeRequest(step, 4));
            co_await group.wait();
        });
    }));
    // A step with an id the run does not have: its work runs, its cost is overhead.
    const int answer = async::runToCompletion(run.performStep(
        QStringLiteral("nobody"), {}, [&](SyncContext::Step step) -> QCoro::Task<int> {
            co_await fakeRequest(step, 5);
            co_return 42;
        }));
    // A request made outside every step and every run charges nothing.
    async::runToCompletion(fakeRequest(std::nullopt, 100));

    // The result of the work passes through performStep unchanged even though no step was found
    // for the id.
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(run.steps().at(0).cost, 7);
    EXPECT_EQ(run.steps().at(0).state, SyncStep::State::done());
    EXPECT_EQ(run.steps().at(1).cost, 0);
    // Performing a run does not close the steps nobody started: this one stays pending, because
    // only finish() turns leftovers into skipped ones.
    EXPECT_EQ(run.steps().at(1).state, SyncStep::State::pending());
    // Overhead is 2 from outside the steps plus 5 from the unknown id. The merged step got 3 + 4,
    // which is also 7, so the total is 14 and the unattached 100 shows up nowhere.
    EXPECT_EQ(run.overheadCost(), 7);
    EXPECT_EQ(run.totalCost(), 14);
    EXPECT_EQ(run.steps().size(), 2);
}

TEST(SyncRunSteps, AStepRunsReportsAndEndsWithTheCountOfItsResult)
{
    SyncRun run(SyncRun::Kind::Issues);
    run.addStep(QStringLiteral("issues"), QStringLiteral("Issues"), QStringLiteral("last 30 days"));
    run.addStep(QStringLiteral("open"), QStringLiteral("Open issues"));

    std::optional<SyncStep> seenWhileRunning;
    // The work here also takes a reporter, and the last argument derives the step's final count
    // from the work's result.
    const QStringList fetched = async::runToCompletion(run.performStep(
        QStringLiteral("issues"), {},
        [&](SyncContext::Step step, SyncRun::Reporter report) -> QCoro::Task<QStringList> {
            // A handle is the run plus the step's id, the same two things a reply needs to charge
            // its cost.
            EXPECT_EQ(step, (SyncContext::Step{&run, QStringLiteral("issues")}));
            report(10, 40);
            report(30, std::nullopt); // the total stays
            // Takes a copy in the middle of the work. Reading the step afterwards would show the
            // final count, not the reported one.
            seenWhileRunning = run.step(QStringLiteral("issues"));
            co_return QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        },
        [](const QStringList &items) { return std::optional<qint64>(items.size()); }));

    EXPECT_EQ(fetched.size(), 3);
    ASSERT_TRUE(seenWhileRunning);
    EXPECT_EQ(seenWhileRunning->state, SyncStep::State::running());
    EXPECT_TRUE(seenWhileRunning->startedAt.has_value());
    EXPECT_EQ(seenWhileRunning->count, 30);
    EXPECT_EQ(seenWhileRunning->total, 40);
    EXPECT_DOUBLE_EQ(seenWhileRunning->progress(), 0.75);

    const SyncStep done = *run.step(QStringLiteral("issues"));
    EXPECT_EQ(done.state, SyncStep::State::done());
    // The count function has the last word: 3 items replace the reported 30. The total is left at
    // 40, so a finished step may have a count below its total.
    EXPECT_EQ(done.count, 3);
    EXPECT_EQ(done.total, 40);
    // Must be an ASSERT, since the next line dereferences both times.
    ASSERT_TRUE(done.finishedAt && done.startedAt);
    EXPECT_GE(*done.finishedAt, *done.startedAt);
    EXPECT_TRUE(done.duration().has_value());

    // A count function that gives nothing leaves no count, whatever was reported.
    async::runToCompletion(run.performStep(QStringLiteral("open"), {},
                                           [&](SyncContext::Step, SyncRun::Reporter report) -> QCoro::Task<> {
                                               report(5, std::nullopt);
                                               co_return;
                                           }));
    EXPECT_EQ(run.step(QStringLiteral("open"))->count, std::nullopt);
    EXPECT_EQ(run.step(QStringLiteral("open"))->state, SyncStep::State::done());
}

// Runs each kind of error through performStep and checks two separate effects: the state the step
// is left in and the exception that still reaches the caller.
TEST(SyncRunSteps, AFailedStepRecordsTheSentenceAndCancellationIsSkipped)
{
    struct Case
    {
        const char *name;
        // Called inside the work's coroutine, so the exception takes the path a failing request's
        // would.
        std::function<void()> fail;
        bool cancelTokenFirst;
        // The failed state carries its sentence and takes part in the comparison, so a case also
        // fails when only the wording differs.
        SyncStep::State expected;
    };
    const Case cases[] = {
        {"an app error", [] { throw AppError(QStringLiteral("GitHub timed out.")); }, false,
         SyncStep::State::failed(QStringLiteral("GitHub timed out."))},
        // Its text was written for programmers: the log has it, the step says something went wrong.
        {"another exception", [] { throw std::runtime_error("disk full"); }, false,
         SyncStep::State::failed(async::genericFailureSentence())},
        {"the cancellation", [] { throw CancelledError(); }, false, SyncStep::State::skipped()},
        {"any error after a cancel", [] { throw AppError(QStringLiteral("late")); }, true,
         SyncStep::State::skipped()},
    };
    for (const Case &c : cases) {
        SyncRun run(SyncRun::Kind::Actions);
        run.addStep(QStringLiteral("runs"), QStringLiteral("Workflow runs"));
        CancellationToken token;
        bool passedOn = false;
        try {
            async::runToCompletion(run.performStep(QStringLiteral("runs"), token,
                                                   [&](SyncContext::Step) -> QCoro::Task<> {
                                                       // With the token cancelled, even an AppError counts
                                                       // as a consequence of the cancellation: the step
                                                       // ends as skipped and the sentence "late" is not
                                                       // recorded.
                                                       if (c.cancelTokenFirst)
                                                           token.cancel();
                                                       // Suspends once before failing, so the error is
                                                       // thrown from a resumed coroutine and not during the
                                                       // first call. Without a step it charges nothing.
                                                       co_await fakeRequest(std::nullopt, 0);
                                                       c.fail();
                                                   }));
        } catch (...) {
            passedOn = true;
        }
        const SyncStep step = *run.step(QStringLiteral("runs"));
        // Recording the outcome does not swallow the error: the exception is passed on in all four
        // cases, cancellation included, so callers of performStep must be ready to catch.
        EXPECT_TRUE(passedOn) << c.name;
        EXPECT_EQ(step.state, c.expected) << c.name;
        EXPECT_TRUE(step.finishedAt.has_value()) << c.name;
        EXPECT_FALSE(run.failure().has_value()) << c.name; // the run's failure is the caller's business
    }
}

// Gives finish() one step that is done, one that is running and one that was never started, and
// checks that each is settled by its own rule whatever error is passed.
TEST(SyncRunFinish, UnfinishedStepsAreSkippedAndOnlyRealErrorsAreFailures)
{
    struct Case
    {
        const char *name;
        // A null pointer means the run ended without an error.
        std::exception_ptr error;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"no error", nullptr, std::nullopt},
        {"cancellation", errorOf(CancelledError()), std::nullopt},
        {"an error", errorOf(AppError(QStringLiteral("Rate limit exceeded."))), QStringLiteral("Rate limit exceeded.")},
    };
    for (const Case &c : cases) {
        SyncRun run(SyncRun::Kind::Workload);
        run.addStep(QStringLiteral("members"), QStringLiteral("Members"));
        run.addStep(QStringLiteral("repos"), QStringLiteral("Repositories"));
        run.addStep(QStringLiteral("prs"), QStringLiteral("Pull requests"));
        async::runToCompletion(run.performStep(QStringLiteral("members"), {},
                                               [](SyncContext::Step) -> QCoro::Task<> { co_return; }));
        // Started by hand and not through performStep, so nothing ends the step and it is still
        // running when the run finishes.
        run.startStep(QStringLiteral("repos"));
        run.setStepCount(QStringLiteral("repos"), 4);
        // Created after the steps are prepared, so the single signal expected below can only come
        // from finish().
        QSignalSpy finished(&run, &SyncRun::finishedAtChanged);
        EXPECT_FALSE(run.isFinished());

        run.finish(c.error);

        EXPECT_EQ(finished.count(), 1) << c.name;
        EXPECT_TRUE(run.finishedAt().has_value()) << c.name;
        EXPECT_EQ(run.failure(), c.failure) << c.name;
        EXPECT_EQ(run.steps().at(0).state, SyncStep::State::done()) << c.name;
        // The interrupted step keeps its start time and its count of 4, but it reports no
        // duration, as that would suggest completed work.
        EXPECT_EQ(run.steps().at(1).state, SyncStep::State::skipped()) << c.name;
        EXPECT_TRUE(run.steps().at(1).startedAt.has_value()) << c.name;
        EXPECT_EQ(run.steps().at(1).count, 4) << c.name;
        EXPECT_EQ(run.steps().at(1).duration(), std::nullopt) << c.name;
        EXPECT_EQ(run.steps().at(2).state, SyncStep::State::skipped()) << c.name;
        EXPECT_EQ(run.steps().at(2).startedAt, std::nullopt) << c.name;
    }

    // A cancellation after a failure keeps the failure.
    SyncRun run(SyncRun::Kind::Workload);
    // finish() may be called more than once. The later cancellation brings no failure of its own
    // and must not erase the recorded one.
    run.finish(errorOf(AppError(QStringLiteral("first"))));
    run.finish(errorOf(CancelledError()));
    EXPECT_EQ(run.failure(), QStringLiteral("first"));
}

TEST(SyncRunSteps, StepOperationsChangeOnlyWhatTheySay)
{
    SyncRun run(SyncRun::Kind::WorkLog);
    run.addStep(QStringLiteral("search"), QStringLiteral("Search"));
    // Watches from after addStep on, so the count covers only the operations below.
    QSignalSpy changed(&run, &SyncRun::stepsChanged);
    run.setStepTotal(QStringLiteral("search"), 20);
    // Setting a count without a total leaves the total of 20 in place.
    run.setStepCount(QStringLiteral("search"), 5);
    EXPECT_EQ(run.step(QStringLiteral("search"))->total, 20);
    EXPECT_EQ(run.step(QStringLiteral("search"))->count, 5);
    run.setStepParts(QStringLiteral("search"), 2, 8);
    EXPECT_EQ(run.step(QStringLiteral("search"))->parts, (SyncStep::Parts{2, 8}));
    run.updateStep(QStringLiteral("search"), [](SyncStep &step) { step.title = QStringLiteral("Renamed"); });
    EXPECT_EQ(run.step(QStringLiteral("search"))->title, QStringLiteral("Renamed"));
    // One signal for each effective operation: total, count, parts and updateStep.
    EXPECT_EQ(changed.count(), 4);

    // An id that names no step changes nothing and announces nothing.
    run.startStep(QStringLiteral("missing"));
    // Operations on an unknown id are silent no-ops, so a misspelt id shows up as a step that
    // never moves and not as an error.
    run.setStepCount(QStringLiteral("missing"), 1, 2);
    run.failStep(QStringLiteral("missing"), errorOf(AppError(QStringLiteral("x"))));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(run.steps().size(), 1);

    // The reporter holds its run weakly.
    SyncRun::Reporter report;
    {
        SyncRun gone(SyncRun::Kind::WorkLog);
        gone.addStep(QStringLiteral("search"), QStringLiteral("Search"));
        // The reporter is assigned to a variable outside the block, so it outlives its run. That
        // is the situation of a slow request which reports after the run has been dropped.
        report = gone.reporter(QStringLiteral("search"));
        report(1, 2);
        EXPECT_EQ(gone.step(QStringLiteral("search"))->count, 1);
    }
    report(3, 4); // ignored, no crash
}

// Checks progress() on bare steps: the state is looked at first, then the total, then the parts.
TEST(SyncStepProgress, FollowsStateCountsAndParts)
{
    struct Case
    {
        const char *name;
        SyncStep step;
        double progress;
    };
    // Has a count of 5 out of 10 on purpose: a pending step must give 0 and not 0.5.
    SyncStep pending = runningStep(5, 10, std::nullopt);
    pending.state = SyncStep::State::pending();
    SyncStep failed = runningStep(std::nullopt, std::nullopt, std::nullopt);
    failed.state = SyncStep::State::failed(QStringLiteral("x"));
    SyncStep skipped = failed;
    skipped.state = SyncStep::State::skipped();
    // A non-zero total wins over parts: with a total of 20, no count and parts 1 of 2 the result
    // is 0, not 0.5. Only without a usable total do parts decide, as in 2 of 8 giving 0.25. Failed
    // and skipped steps give 1, so they do not hold overall progress below full.
    const Case cases[] = {
        {"pending", pending, 0},
        {"count over total", runningStep(30, 120, std::nullopt), 0.25},
        {"count above total is capped", runningStep(30, 20, std::nullopt), 1},
        {"no count with a total", runningStep(std::nullopt, 20, SyncStep::Parts{1, 2}), 0},
        {"parts without total", runningStep(std::nullopt, std::nullopt, SyncStep::Parts{2, 8}), 0.25},
        {"zero total falls back to parts", runningStep(3, 0, SyncStep::Parts{1, 4}), 0.25},
        {"neither", runningStep(40, std::nullopt, std::nullopt), 0},
        {"failed", failed, 1},
        {"skipped", skipped, 1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.step.progress(), c.progress) << c.name;
}

TEST(SyncActivityRuns, LatestRunPerOrganisationAndKindInKindOrder)
{
    SyncActivity activity;
    QSignalSpy changed(&activity, &SyncActivity::orgChanged);
    EXPECT_TRUE(activity.orgRuns(org).isEmpty());
    EXPECT_FALSE(activity.isSyncing(org));

    const std::shared_ptr<SyncRun> actions = activity.begin(SyncRun::Kind::Actions, org);
    const std::shared_ptr<SyncRun> workload = activity.begin(SyncRun::Kind::Workload, org);
    // The returned pointer is dropped at once, yet the run stays listed because the activity holds
    // its own reference. This gives the second organisation a run that is not open.
    activity.begin(SyncRun::Kind::Metrics, QStringLiteral("other"))->finish();
    // Actions began first but is listed second: the order comes from the kind and not from the
    // start time.
    EXPECT_EQ(activity.orgRuns(org), (QList<std::shared_ptr<SyncRun>>{workload, actions}));
    EXPECT_TRUE(activity.isSyncing(org));
    EXPECT_FALSE(activity.isSyncing(QStringLiteral("other")));

    actions->finish();
    workload->finish();
    EXPECT_FALSE(activity.isSyncing(org));

    // A new run of a kind replaces the listed one, even while the old one is under way; the old
    // one can still be worked on, unseen.
    const std::shared_ptr<SyncRun> first = activity.begin(SyncRun::Kind::Issues, org);
    const std::shared_ptr<SyncRun> second = activity.begin(SyncRun::Kind::Issues, org);
    EXPECT_NE(first->id(), second->id());
    EXPECT_EQ(activity.orgRuns(org), (QList<std::shared_ptr<SyncRun>>{workload, second, actions}));
    second->finish();
    EXPECT_FALSE(activity.isSyncing(org)); // the replaced run is still open, and no longer counts
    EXPECT_FALSE(first->isFinished());

    // Discards the signals of the setup, so the counts below belong to the replaced run and then
    // to its successor.
    changed.clear();
    first->addStep(QStringLiteral("x"), QStringLiteral("X"));
    first->finish();
    // A replaced run no longer announces anything through the activity, neither a new step nor its
    // end.
    EXPECT_EQ(changed.count(), 0);
    // The id names no step, so this is plain overhead; even that is a change the listed run's
    // organisation is told about.
    second->addCost(3, QString());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), org);

    changed.clear();
    activity.removeAll();
    EXPECT_TRUE(activity.runs().isEmpty());
    EXPECT_TRUE(activity.orgRuns(org).isEmpty());
    // One signal per organisation and not per run: three runs were listed for the first
    // organisation and one for the other.
    EXPECT_EQ(changed.count(), 2); // both organisations hear of it
    // The local pointer keeps the removed run alive and usable, but the activity has stopped
    // passing on its changes.
    second->addCost(1, QString());
    EXPECT_EQ(changed.count(), 2);
}

TEST(SyncActivityTest, RemovingOneKindKeepsTheOtherKindsRuns)
{
    SyncActivity activity;
    const QString other = QStringLiteral("globex");
    const std::shared_ptr<SyncRun> workload = activity.begin(SyncRun::Kind::Workload, org);
    const std::shared_ptr<SyncRun> metrics = activity.begin(SyncRun::Kind::Metrics, org);
    // The only run of this organisation, so removing the kind empties its entry altogether.
    activity.begin(SyncRun::Kind::Metrics, other);
    QSignalSpy changed(&activity, &SyncActivity::orgChanged);

    activity.removeRuns(SyncRun::Kind::Metrics);
    EXPECT_EQ(activity.orgRuns(org), QList<std::shared_ptr<SyncRun>>{workload});
    EXPECT_FALSE(activity.runs().contains(other)) << "an organisation left with no run is forgotten";
    // One signal for each organisation that lost a run, even though the first one still has its
    // workload run.
    EXPECT_EQ(changed.count(), 2);
    metrics->addCost(1, QString());
    EXPECT_EQ(changed.count(), 2) << "a removed run's changes are no news";
    // No organisation has a run of this kind, so nothing is removed and nobody is notified.
    activity.removeRuns(SyncRun::Kind::Actions);
    EXPECT_EQ(changed.count(), 2);
}

// The footer's derivations over the runs of an organisation.

namespace {

// Begins a run for the shared organisation with one step per given status. Beginning a kind again
// replaces its listed run, so use a different kind for each run that should count.
std::shared_ptr<SyncRun> runWithSteps(SyncActivity &activity, SyncRun::Kind kind, const QList<SyncStep::Status> &states)
{
    std::shared_ptr<SyncRun> run = activity.begin(kind, org);
    for (qsizetype i = 0; i < states.size(); ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        run->addStep(id, id);
        // Writes only the status, past the usual start and end operations, so these steps have no
        // times, counts or totals and each weighs 1 in the progress.
        run->updateStep(id, [&](SyncStep &step) { step.state.status = states.at(i); });
    }
    return run;
}

} // namespace

TEST(SyncFooterStatus, CountsTheStepsOfTheRefreshUnderWay)
{
    using S = SyncStep::Status;
    SyncActivity activity;
    // Two done, one running in the snapshot run; two pending in the metrics run; both open.
    runWithSteps(activity, SyncRun::Kind::Workload, {S::Done, S::Done, S::Running});
    runWithSteps(activity, SyncRun::Kind::Metrics, {S::Pending, S::Pending});
    const syncstatus::RunList current = syncstatus::currentRuns(activity.orgRuns(org));
    EXPECT_EQ(current.size(), 2);
    // The first number counts finished steps only; the running step is part of the 5 but not of
    // the 2.
    EXPECT_EQ(syncstatus::syncingText(syncstatus::tally(current)), QStringLiteral("Syncing 2 of 5"));
    // Weights 1 each: (1 + 1 + 0 + 0 + 0) / 5.
    EXPECT_DOUBLE_EQ(syncstatus::progress(current), 0.4);
}

TEST(SyncFooterStatus, RunsOfAnEarlierRefreshAreLeftOut)
{
    using S = SyncStep::Status;
    SyncActivity activity;
    // Kept in a variable because the run must be finished before the wait below, while the open
    // run must start after it.
    const auto earlier = runWithSteps(activity, SyncRun::Kind::Actions, {S::Done});
    earlier->finish(); // finishes before the open runs start
    // Time must move on for "before" to mean anything.
    QTest::qWait(5);
    const auto open = runWithSteps(activity, SyncRun::Kind::Workload, {S::Done, S::Running});
    const auto sameRefresh = runWithSteps(activity, SyncRun::Kind::Metrics, {S::Done});
    sameRefresh->finish(); // of this refresh: finished after the open run started

    const syncstatus::RunList current = syncstatus::currentRuns(activity.orgRuns(org));
    EXPECT_EQ(current, (syncstatus::RunList{open, sameRefresh}));
    // Each of the two current runs has one finished step, out of three in all. Had the earlier run
    // been let in, this would be 3 of 4.
    EXPECT_EQ(syncstatus::tally(current), (syncstatus::StepTally{2, 3}));

    open->finish();
    // Without an open run there is no refresh under way, so the result is empty although all three
    // runs are still listed.
    EXPECT_TRUE(syncstatus::currentRuns(activity.orgRuns(org)).isEmpty());
}

// Checks the weighted mean: each step's progress times its weight, divided by the sum of the
// weights.
TEST(SyncFooterStatus, ProgressWeighsStepsByTheirTotals)
{
    SyncActivity activity;
    struct Case
    {
        const char *name;
        QList<SyncStep> steps;
        double progress;
    };
    SyncStep done = runningStep(std::nullopt, std::nullopt, std::nullopt);
    done.state = SyncStep::State::done();
    SyncStep pending = done;
    pending.state = SyncStep::State::pending();
    const Case cases[] = {
        {"no steps at all", {}, 0},
        {"steps without counts weigh 1", {done, pending, pending, pending}, 0.25},
        // Weight 100 at 30%, weight 1 done: (30 + 1) / 101.
        {"a total weighs its size", {runningStep(30, 100, std::nullopt), done}, 31.0 / 101.0},
        // A count without total weighs the count, and without a total its progress is 0.
        {"a count without total", {runningStep(9, std::nullopt, std::nullopt), done}, 1.0 / 10.0},
        // A zero total weighs 1; parts give its progress.
        {"a zero total", {runningStep(0, 0, SyncStep::Parts{1, 2}), pending}, 0.25},
    };
    for (const Case &c : cases) {
        // Begins a fresh run for each case, so steps do not pile up from one case to the next. The
        // run is handed to progress() directly, so the activity's list plays no part in the
        // result.
        std::shared_ptr<SyncRun> distinct = activity.begin(SyncRun::Kind::Projects, org);
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            SyncStep step = c.steps.at(i);
            // Steps built by runningStep share one id, and the run looks steps up by id, so each
            // needs its own. It is set on the copy first because the assignment below overwrites
            // the whole step, id included.
            step.id = QStringLiteral("step%1").arg(i);
            distinct->addStep(step.id, step.title);
            distinct->updateStep(step.id, [&](SyncStep &added) { added = step; });
        }
        EXPECT_DOUBLE_EQ(syncstatus::progress({distinct}), c.progress) << c.name;
        // A run with no steps adds nothing.
        EXPECT_DOUBLE_EQ(syncstatus::progress({distinct, activity.begin(SyncRun::Kind::Actions, org)}), c.progress)
            << c.name;
    }
}

TEST(SyncFooterStatus, AgeAndHelpTexts)
{
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    struct Case
    {
        // Negative values lie in the future, as when clocks disagree.
        qint64 secondsAgo;
        QString text;
    };
    // Cases sit on both sides of each border, and units round down: 3599 seconds are still 59
    // minutes and 86399 are still 23 hours. A time slightly in the future reads as just now, and
    // two days back gives a date.
    const Case cases[] = {
        {-30, QStringLiteral("just now")},          {59, QStringLiteral("just now")},
        {60, QStringLiteral("1m ago")},             {3599, QStringLiteral("59m ago")},
        {3600, QStringLiteral("1h ago")},           {86399, QStringLiteral("23h ago")},
        {86400 * 2, QStringLiteral("Dec 14, 2026")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(syncstatus::ageText(now.addSecs(-c.secondsAgo), now, english), c.text) << c.secondsAgo;

    // Closes the help text whether or not there has been a sync. A failure line comes before the
    // age, and the age stays because older data is still on show.
    const QString hint = QStringLiteral("Fetch what's changed on GitHub (Ctrl+R). Alt-click for a full refresh.");
    EXPECT_EQ(syncstatus::refreshHelpText(std::nullopt, std::nullopt, now, english),
              QStringLiteral("Not synced yet.\n") + hint);
    EXPECT_EQ(syncstatus::refreshHelpText(QStringLiteral("Boom."), now.addSecs(-300), now, english),
              QStringLiteral("Last sync failed: Boom.\nUpdated 5m ago.\n") + hint);
}

// Metrics precedes Actions in kind order, so its failure is shown although Actions failed first.
// The workload run comes before both but has no failure and is passed over.
TEST(SyncFooterStatus, TheFirstFailureInKindOrderIsShown)
{
    SyncActivity activity;
    activity.begin(SyncRun::Kind::Actions, org)->finish(errorOf(AppError(QStringLiteral("Actions broke."))));
    activity.begin(SyncRun::Kind::Metrics, org)->finish(errorOf(AppError(QStringLiteral("Metrics broke."))));
    activity.begin(SyncRun::Kind::Workload, org)->finish();
    EXPECT_EQ(syncstatus::firstFailure(activity.orgRuns(org)), QStringLiteral("Metrics broke."));
    activity.begin(SyncRun::Kind::Metrics, org)->finish(); // replaced: its failure is gone
    EXPECT_EQ(syncstatus::firstFailure(activity.orgRuns(org)), QStringLiteral("Actions broke."));
}

TEST(SyncPanelTexts, StepHelpByState)
{
    const QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    SyncStep base;
    base.id = QStringLiteral("merged");
    base.title = QStringLiteral("Merged pull requests");

    struct Case
    {
        const char *name;
        // Changes a fresh copy of the base step, so no case sees values set by another.
        std::function<void(SyncStep &)> shape;
        QString third;
    };
    // Parts count the finished ones, so 2 of 8 reads as week 3, the one being worked on. For a
    // finished step, an unknown count or duration is left out along with its comma, while the cost
    // is printed even at 0 and takes the singular at 1.
    const Case cases[] = {
        {"pending", [](SyncStep &) {}, QStringLiteral("Waiting")},
        {"running with parts and count",
         [](SyncStep &s) {
             s.state = SyncStep::State::running();
             s.parts = SyncStep::Parts{2, 8};
             s.count = 40;
         },
         QStringLiteral("Week 3 of 8\n40 so far")},
        {"running with count and total",
         [](SyncStep &s) {
             s.state = SyncStep::State::running();
             s.count = 30;
             s.total = 120;
         },
         QStringLiteral("30 of 120 so far")},
        {"done with count, duration and cost",
         [&](SyncStep &s) {
             s.state = SyncStep::State::done();
             s.count = 120;
             s.startedAt = start;
             s.finishedAt = start.addMSecs(4240);
             s.cost = 3;
         },
         QStringLiteral("120 fetched, in 4.2s, 3 pts")},
        {"done after minutes, one point",
         [&](SyncStep &s) {
             s.state = SyncStep::State::done();
             s.startedAt = start;
             s.finishedAt = start.addMSecs(125400);
             s.cost = 1;
         },
         QStringLiteral("in 2m 5s, 1 pt")},
        {"done without count or times", [](SyncStep &s) { s.state = SyncStep::State::done(); },
         QStringLiteral("0 pts")},
        {"skipped", [](SyncStep &s) { s.state = SyncStep::State::skipped(); }, QStringLiteral("Skipped")},
        {"failed", [](SyncStep &s) { s.state = SyncStep::State::failed(QStringLiteral("No access.")); },
         QStringLiteral("No access.")},
    };
    for (const Case &c : cases) {
        SyncStep step = base;
        c.shape(step);
        EXPECT_EQ(syncstatus::stepHelpText(step, english), QStringLiteral("Merged pull requests\n") + c.third)
            << c.name;
    }
    SyncStep withDetail = base;
    withDetail.detail = QStringLiteral("since Dec 1");
    withDetail.state = SyncStep::State::running();
    // The detail goes right under the title, and a running step without count or parts adds no
    // further line.
    EXPECT_EQ(syncstatus::stepHelpText(withDetail, english), QStringLiteral("Merged pull requests\nsince Dec 1"));

    EXPECT_EQ(syncstatus::durationText(4.24, english), QStringLiteral("4.2s"));
    EXPECT_EQ(syncstatus::durationText(4.24, QLocale(QLocale::German)), QStringLiteral("4,2s"));
    EXPECT_EQ(syncstatus::durationText(60, english), QStringLiteral("1m 0s"));
    // Below a minute there is one decimal; from 60 seconds on, seconds are rounded to whole ones.
    // So 125.5 gives 2m 6s, while the 125.4 seconds of the step above give 2m 5s.
    EXPECT_EQ(syncstatus::durationText(125.5, english), QStringLiteral("2m 6s"));
}

TEST(SyncPanelTexts, BudgetBadgeFromARateLimit)
{
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(13, 23), Qt::UTC);
    const QDateTime reset = now.addSecs(41 * 60 + 30); // 41.5 minutes: rounds up to 42
    struct Case
    {
        qint64 remaining;
        qint64 limit;
        QDateTime resetAt;
        bool low;
        QString badge;
    };
    // The low mark is not one fixed share: it lies at 500 points for a limit of 5000 but at 250
    // for a limit of 1000. The percentage is rounded, so 499 and 500 both read 10% and only the
    // flag tells them apart. After the reset time the reading is stale, and even 10 points left
    // are not low.
    const Case cases[] = {
        {4350, 5000, reset, false, QStringLiteral("87% · 42m")},
        {499, 5000, reset, true, QStringLiteral("10% · 42m")},
        {500, 5000, reset, false, QStringLiteral("10% · 42m")},
        {249, 1000, reset, true, QStringLiteral("25% · 42m")},
        {250, 1000, reset, false, QStringLiteral("25% · 42m")},
        {10, 5000, now.addSecs(-5), false, QStringLiteral("0% · <1m")}, // the window has renewed
        {5, 0, reset, true, QStringLiteral("500% · 42m")},              // a limit of 0 counts as 1
        {100, 5000, now.addSecs(30), true, QStringLiteral("2% · 1m")},
    };
    for (const Case &c : cases) {
        const RateLimit reading{1, c.remaining, c.limit, c.resetAt};
        EXPECT_EQ(syncstatus::isBudgetLow(reading, now), c.low) << c.remaining << "/" << c.limit;
        EXPECT_EQ(syncstatus::badgeText(reading, now, english), c.badge) << c.remaining << "/" << c.limit;
        // The closing sentence has to appear exactly when the budget is low, so the result is
        // compared with the flag and not just expected to be true.
        EXPECT_EQ(syncstatus::badgeHelpText(reading, now, english).endsWith(
                      QStringLiteral(" Automatic refreshes wait until then.")),
                  c.low)
            << c.remaining << "/" << c.limit;
    }

    const RateLimit reading{1, 450, 5000, reset};
    // The text shows the reset in the machine's time zone, so the expected time goes through the
    // same conversion; a literal would hold in one zone only.
    const QString time = dates::shortTime(reset.toLocalTime().time(), english);
    EXPECT_EQ(syncstatus::badgeHelpText(reading, now, english),
              QStringLiteral("9% of the GitHub API budget left (450 of 5,000 points). Resets in 42m, at ") + time
                  + QStringLiteral(". Automatic refreshes wait until then."));
}

// The manual refresh.

TEST(ManualRefreshRegistry, StartsEveryRefreshAtOnceAndWaitsForAll)
{
    ManualRefresh refresh;
    QStringList events;
    QList<ManualRefresh::Request> seen;
    // A cancellation token used as a gate: cancelling it wakes the slow refresh.
    CancellationToken gate;
    refresh.add(QStringLiteral("slow"), [&](ManualRefresh::Request req) -> QCoro::Task<> {
        seen.push_back(req);
        events.push_back(QStringLiteral("slow started"));
        try {
            // Only the fast refresh opens the gate, so running the refreshes one after another
            // would leave this one waiting for the full hour. The CancelledError is swallowed
            // because waking up is the normal end here.
            co_await async::sleepFor(std::chrono::hours(1), gate); // ends when the gate opens
        } catch (const CancelledError &) {
        }
        events.push_back(QStringLiteral("slow ended"));
    });
    refresh.add(QStringLiteral("failing"), [&](ManualRefresh::Request) -> QCoro::Task<> {
        events.push_back(QStringLiteral("failing started"));
        co_await fakeRequest(std::nullopt, 0);
        // The error must neither stop the other two refreshes nor escape from refresh(), which is
        // awaited below without a try block.
        throw AppError(QStringLiteral("broken store"));
    });
    refresh.add(QStringLiteral("fast"), [&](ManualRefresh::Request req) -> QCoro::Task<> {
        seen.push_back(req);
        events.push_back(QStringLiteral("fast started"));
        co_await fakeRequest(std::nullopt, 0);
        // Both others started before this one ended: they run at once.
        events.push_back(QStringLiteral("fast ended"));
        // Comes after the event is recorded, so the order expected below holds even if cancelling
        // resumes the slow refresh on the spot.
        gate.cancel();
    });
    EXPECT_EQ(refresh.names(), (QStringList{QStringLiteral("slow"), QStringLiteral("failing"), QStringLiteral("fast")}));

    const ManualRefresh::Request asked{org, ManualRefresh::Mode::Full, 90};
    async::runToCompletion(refresh.refresh(asked));

    // Starts follow the order of registration. The slow refresh ending last shows that refresh()
    // waits for all of them, past the failure.
    EXPECT_EQ(events, (QStringList{QStringLiteral("slow started"), QStringLiteral("failing started"),
                                   QStringLiteral("fast started"), QStringLiteral("fast ended"),
                                   QStringLiteral("slow ended")}));
    // Both refreshes that record their request got it whole: organisation, mode and days.
    EXPECT_EQ(seen, (QList<ManualRefresh::Request>{asked, asked}));

    // The days a history reaches back: a positive code's own, none for a calendar period, until the
    // window's own reckoning is set; then whatever it says, calendar periods included.
    EXPECT_EQ(refresh.fetchDays(14), 14);
    EXPECT_EQ(refresh.fetchDays(-3), 0);
    // Replaces the default rule entirely: -3 goes from 0 to 183, and 30 becomes 60 where the
    // default would give 30.
    refresh.setFetchDays([](int windowDays) { return windowDays < 0 ? qint64(183) : qint64(2 * windowDays); });
    EXPECT_EQ(refresh.fetchDays(-3), 183);
    EXPECT_EQ(refresh.fetchDays(30), 60);

    // With no registrant a refresh returns at once; snapshot times come from their source.
    ManualRefresh empty;
    async::runToCompletion(empty.refresh({org, ManualRefresh::Mode::Manual, 30}));
    EXPECT_EQ(empty.snapshotTime(org), std::nullopt);
    const QDateTime fetched = QDateTime::currentDateTimeUtc();
    // Until this is set, the snapshot time is empty for any login. Afterwards the function is
    // asked, and its empty answer for an unknown login is passed through.
    empty.setSnapshotTime([&](const QString &login) {
        return login == org ? std::optional<QDateTime>(fetched) : std::nullopt;
    });
    EXPECT_EQ(empty.snapshotTime(org), fetched);
    EXPECT_EQ(empty.snapshotTime(QStringLiteral("other")), std::nullopt);
}
