// What the pages of a workflow, repository, run and job show, as values: outcome symbols, links
// kept to the web host, the example runs, the tiles, the jobs section's texts, the distribution's
// buckets, the scatter's and the timeline's hit rules, the step list, a run's jobs and earlier
// attempts, and a job's instances and slowest steps.
#include "actions/ActionsPages.h"
#include "actions/ActionsSelections.h"

#include "support/QtPrinters.h"
#include "ui/ChartScale.h"
#include "ui/OutsideName.h"

#include "platform/Theme.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

namespace {

// The moment the helpers below count from. Being fixed, it lets the tests state exact offsets and
// durations without reading the real clock.
const QDateTime t0 = QDateTime::fromString(QStringLiteral("2025-03-10T09:00:00Z"), Qt::ISODate).toUTC();
// Passed wherever a text is formatted, so that the expected strings do not depend on the locale of
// the machine.
const QLocale english(QLocale::English, QLocale::UnitedKingdom);

// Makes a run whose duration is exactly seconds, as it starts when it is created and its last
// update serves as its end. run(1, "success", 100, 1) starts at 08:00:00 and ends at 08:01:40. A
// null conclusion gives a run in progress with no conclusion set. The run number equals the id, so
// run 4 reads as "#4" in texts.
WorkflowRun run(qint64 id, const char *conclusion, double seconds, int hoursAgo = 0)
{
    WorkflowRun r;
    r.id = id;
    r.repo = QStringLiteral("acme/api");
    r.workflowID = 7;
    r.name = QStringLiteral("CI");
    r.event = QStringLiteral("push");
    r.branch = QStringLiteral("main");
    r.headSha = QStringLiteral("0123456789abcdef");
    r.runNumber = id;
    r.status = conclusion ? QStringLiteral("completed") : QStringLiteral("in_progress");
    if (conclusion)
        r.conclusion = QString::fromLatin1(conclusion);
    r.createdAt = t0.addSecs(-3600 * hoursAgo);
    r.startedAt = r.createdAt;
    r.updatedAt = r.createdAt.addMSecs(qint64(seconds * 1000));
    return r;
}

// Makes a job created at t0 that waits queuedSeconds and then runs ranSeconds: 12 and 240 give a
// start at t0 + 12 s and an end at t0 + 252 s. With a null conclusion there is no end and
// ranSeconds is ignored. The start is set even for a skipped job, so tests that need a job without
// one reset it themselves.
WorkflowJob job(qint64 id, const QString &name, const char *conclusion, int queuedSeconds, int ranSeconds,
                qint64 attempt = 1, qint64 runID = 1)
{
    WorkflowJob j;
    j.id = id;
    j.runID = runID;
    j.runAttempt = attempt;
    j.name = name;
    j.status = conclusion ? QStringLiteral("completed") : QStringLiteral("in_progress");
    if (conclusion)
        j.conclusion = QString::fromLatin1(conclusion);
    j.createdAt = t0;
    j.startedAt = t0.addSecs(queuedSeconds);
    if (conclusion)
        j.completedAt = j.startedAt->addSecs(ranSeconds);
    return j;
}

// Makes a step that starts at t0. Without seconds it has no end, even if it has a conclusion; a
// negative value puts the end before the start, which the tests use for a step with no usable
// duration.
WorkflowStep step(const QString &name, const char *conclusion, std::optional<int> seconds, qint64 number = 1)
{
    WorkflowStep s;
    s.name = name;
    s.number = number;
    if (conclusion)
        s.conclusion = QString::fromLatin1(conclusion);
    s.startedAt = t0;
    if (seconds)
        s.completedAt = t0.addSecs(*seconds);
    return s;
}

} // namespace

// The status is judged before the conclusion: a run in progress shows the clock even when it
// carries "success". Among completed runs, a time-out and a failed start count as failures, while
// a missing or unrecognised conclusion falls back to the neutral mark.
TEST(OutcomeMarks, EveryOutcomeHasItsSymbolAndColour)
{
    struct Case
    {
        const char *status;
        std::optional<const char *> conclusion;
        const char *symbol;
        QColor color;
    };
    const QList<Case> cases{
        {"completed", "success", "checkmark.circle.fill", actionscolors::successGreen()},
        {"completed", "failure", "xmark.circle.fill", actionscolors::failureRed()},
        {"completed", "timed_out", "xmark.circle.fill", actionscolors::failureRed()},
        {"completed", "startup_failure", "xmark.circle.fill", actionscolors::failureRed()},
        {"completed", "cancelled", "slash.circle", actionscolors::neutralGray()},
        {"completed", "neutral", "minus.circle", actionscolors::neutralGray()},
        {"completed", "Success", "minus.circle", actionscolors::neutralGray()}, // words compare exactly
        {"completed", std::nullopt, "minus.circle", actionscolors::neutralGray()},
        {"queued", std::nullopt, "clock", actionscolors::runningBlue()},
        {"in_progress", "success", "clock", actionscolors::runningBlue()},
    };
    for (const Case &c : cases) {
        // A missing conclusion has to stay an empty optional and not become an empty string, since
        // the two are different inputs to the outcome.
        const std::optional<QString> conclusion = c.conclusion ? std::optional(QString::fromLatin1(*c.conclusion)) : std::nullopt;
        const RunOutcome outcome = runoutcome::of(QString::fromLatin1(c.status), conclusion);
        EXPECT_EQ(outcomemarks::symbolName(outcome), QString::fromLatin1(c.symbol)) << c.status;
        EXPECT_EQ(outcomemarks::color(outcome), c.color) << c.status;
    }
}

// Success and failure keep one colour in both appearances; running, cancelled and skipped have a
// light and a dark one. The colour is asked for again after each switch, as it is worked out for
// the appearance in force at the time of the call.
TEST(OutcomeMarks, TheOutcomeColoursAreTheSharedOnesInEitherAppearance)
{
    struct Case
    {
        RunOutcome outcome;
        QColor light;
        QColor dark;
    };
    const Case cases[] = {
        {RunOutcome::Success, QColor(12, 163, 12), QColor(12, 163, 12)},
        {RunOutcome::Failure, QColor(208, 59, 59), QColor(208, 59, 59)},
        {RunOutcome::Running, QColor(42, 120, 214), QColor(57, 135, 229)},
        {RunOutcome::Cancelled, QColor(185, 184, 178), QColor(90, 89, 85)},
        {RunOutcome::Skipped, QColor(185, 184, 178), QColor(90, 89, 85)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(outcomemarks::symbolName(c.outcome).toStdString());
        theme::setAppearanceOverride(Appearance::Light);
        EXPECT_EQ(outcomemarks::color(c.outcome), c.light);
        theme::setAppearanceOverride(Appearance::Dark);
        EXPECT_EQ(outcomemarks::color(c.outcome), c.dark);
    }
    // The override outlives the test, so it is cleared here or later colour checks in this process
    // would run in the dark appearance. The checks in the loop are EXPECTs, so a failed one still
    // reaches this line.
    theme::setAppearanceOverride(std::nullopt);
}

// A step is marked from its conclusion alone, with no status to consult, so a missing conclusion
// means the clock, where a completed run without one gets the neutral mark. The tables differ in
// other places too: "startup_failure" is a failure for a run but a plain circle for a step, as is
// a word in other capitals.
TEST(OutcomeMarks, StepsKeepTheirOwnTableByTheRawWord)
{
    struct Case
    {
        std::optional<const char *> conclusion;
        const char *symbol;
        QColor color;
    };
    for (const Case &c : QList<Case>{{std::nullopt, "clock", actionscolors::runningBlue()},
                                     {"success", "checkmark.circle.fill", actionscolors::successGreen()},
                                     {"failure", "xmark.circle.fill", actionscolors::failureRed()},
                                     {"timed_out", "xmark.circle.fill", actionscolors::failureRed()},
                                     {"skipped", "minus.circle", actionscolors::neutralGray()},
                                     {"cancelled", "slash.circle", actionscolors::neutralGray()},
                                     {"startup_failure", "circle", actionscolors::neutralGray()},
                                     {"SUCCESS", "circle", actionscolors::neutralGray()}}) {
        const outcomemarks::StepMark mark
            = outcomemarks::stepMark(c.conclusion ? std::optional(QString::fromLatin1(*c.conclusion)) : std::nullopt);
        EXPECT_EQ(mark.symbol, QString::fromLatin1(c.symbol)) << (c.conclusion ? *c.conclusion : "none");
        EXPECT_EQ(mark.color, c.color);
    }
}

// A link must agree with the host in scheme, host name and port, and carry no user name. Capitals
// in the scheme or host make no difference, and port 443 equals none given under https. The host
// is compared whole, so a longer name that merely begins with it is refused, as are relative and
// empty URLs.
TEST(ActionsLinks, OnlyLinksOnTheConfiguredWebHostOpen)
{
    const QUrl host(QStringLiteral("https://github.example.com"));
    struct Case
    {
        const char *url;
        bool opens;
    };
    for (const Case &c : QList<Case>{{"https://github.example.com/acme/api/actions/runs/1", true},
                                     {"HTTPS://GITHUB.EXAMPLE.COM/acme/api/actions/runs/1", true},
                                     {"https://github.example.com:443/acme/api", true},
                                     {"http://github.example.com/acme/api", false},    // another scheme
                                     {"https://github.example.com:8443/acme", false},  // another port
                                     {"https://evil.example.com/acme/api", false},     // another host
                                     {"https://github.example.com.evil.com/", false},
                                     {"https://user@github.example.com/acme", false},  // credentials
                                     {"javascript:alert(1)", false},
                                     {"/acme/api/actions/runs/1", false},
                                     {"", false}}) {
        const std::optional<QUrl> checked = actionslinks::onWebHost(QUrl(QString::fromLatin1(c.url)), host);
        EXPECT_EQ(checked.has_value(), c.opens) << c.url;
    }
    EXPECT_FALSE(actionslinks::onWebHost(std::nullopt, host));
    // The simulated GitHub serves plain http on loopback, and its links open there.
    EXPECT_TRUE(actionslinks::onWebHost(QUrl(QStringLiteral("http://127.0.0.1:8123/acme/x")),
                                        QUrl(QStringLiteral("http://127.0.0.1:8123"))));

    EXPECT_EQ(actionslinks::repositoryActions(QStringLiteral("acme/api"), host),
              QUrl(QStringLiteral("https://github.example.com/acme/api/actions")));
    // With no repository name there is no address to build, so the result is empty and not a link
    // to the bare host.
    EXPECT_FALSE(actionslinks::repositoryActions(QString(), host));

    // The workflow's link uses only the file name at the end of its path:
    // ".github/workflows/ci.yml" gives ".../actions/workflows/ci.yml". A path ending in a slash
    // has no file name, so the link falls back to the repository's Actions page.
    WorkflowStats workflow;
    workflow.repo = QStringLiteral("acme/api");
    workflow.path = QStringLiteral(".github/workflows/ci.yml");
    EXPECT_EQ(workflow.actionsURL(QUrl(QStringLiteral("http://127.0.0.1:9000"))),
              QUrl(QStringLiteral("http://127.0.0.1:9000/acme/api/actions/workflows/ci.yml")));
    workflow.path = QStringLiteral(".github/workflows/");
    EXPECT_EQ(workflow.actionsURL(host), QUrl(QStringLiteral("https://github.example.com/acme/api/actions")));
}

// The examples are real runs picked by distance from a percentile, which itself need not match any
// run. At each pick a tie goes to the run that comes first in the list, so the order of
// workflow.runs is part of the result.
TEST(WorkflowPageValues, ExampleRunsAreTheNearestToTheMedianAndP90AndTheSlowest)
{
    WorkflowStats workflow;
    workflow.runs = {run(1, "success", 100, 1), run(2, "success", 300, 2), run(3, "failure", 500, 3),
                     run(4, "cancelled", 900, 4), run(5, nullptr, 0, 5), run(6, "success", 900, 6)};
    workflow.duration.median = 200; // 1 and 2 are as near: the newer (first) wins
    // No run took 520 s. Run 3 at 500 s is 20 s away, while run 2 is 220 s and the 900 s runs are
    // 380 s away, so run 3 is the slow example.
    workflow.duration.p90 = 520;
    const QList<workflowpage::ExampleRun> examples = workflowpage::exampleRuns(workflow);
    ASSERT_EQ(examples.size(), 3);
    EXPECT_EQ(examples[0].title, QStringLiteral("Typical"));
    EXPECT_EQ(examples[0].run.id, 1);
    EXPECT_EQ(examples[1].title, QStringLiteral("Slow (p90)"));
    EXPECT_EQ(examples[1].run.id, 3);
    EXPECT_EQ(examples[2].title, QStringLiteral("Slowest"));
    EXPECT_EQ(examples[2].run.id, 4) << "a cancelled run that ran counts; of two as slow, the earlier";

    EXPECT_FALSE(workflowpage::nearestRun({}, 10));
    EXPECT_FALSE(workflowpage::nearestRun(workflow.runs, std::nullopt));
    // Clearing the durations removes the median and p90 targets. The slowest run is found from the
    // runs themselves, so that example remains.
    workflow.duration = {};
    EXPECT_EQ(workflowpage::exampleRuns(workflow).size(), 1) << "only the slowest without percentiles";

    WorkflowRun branchless = run(9, "success", 10);
    branchless.branch.reset();
    EXPECT_EQ(workflowpage::exampleTip(branchless), QStringLiteral("Open run #9 on ?"));
    EXPECT_EQ(workflowpage::exampleTip(run(4, "success", 10)), QStringLiteral("Open run #4 on main"));
}

// A change needs a value on both sides as well as permission to compare. Run time goes from 60 s
// to 120 s, giving +100%. The earlier period has a failure rate, 1 of 4, but the present one holds
// only cancelled runs and so has none, which leaves that tile without a change.
TEST(WorkflowPageValues, TilesShowChangesOnlyWithAPeriodBeforeAndAMissingRateAsADash)
{
    WorkflowStats workflow;
    workflow.runs = {run(1, "cancelled", 60), run(2, "cancelled", 60)};
    workflow.counts.cancelled = 2;
    workflow.runTime = 120;
    workflow.previous.runs = 4;
    workflow.previous.runTime = 60;
    workflow.previous.counts.succeeded = 3;
    workflow.previous.counts.failed = 1;

    const QList<StatTile> without = workflowpage::summaryTiles(workflow, false, english);
    ASSERT_EQ(without.size(), 6);
    for (const StatTile &tile : without)
        EXPECT_FALSE(tile.change) << tile.title.toStdString();
    EXPECT_EQ(without[3].title, QStringLiteral("Failure rate"));
    EXPECT_EQ(without[3].value, QStringLiteral("-"));
    // With no rate to explain, the detail line tells of the cancelled runs instead of a number of
    // failures.
    EXPECT_EQ(without[3].detail, QStringLiteral("2 cancelled"));
    EXPECT_EQ(without[2].value, QStringLiteral("-"));
    EXPECT_FALSE(without[2].detail);

    const QList<StatTile> with = workflowpage::summaryTiles(workflow, true, english);
    ASSERT_TRUE(with[0].change);
    EXPECT_EQ(with[0].change->text, QStringLiteral("+100%"));
    EXPECT_EQ(with[0].change->isWorse, true);
    ASSERT_TRUE(with[1].change);
    // A change in the number of runs is neither good nor bad, so its direction is left unset. That
    // is a third state, distinct from false, which stands for an improvement.
    EXPECT_EQ(with[1].change->isWorse, std::nullopt);
    EXPECT_FALSE(with[2].change) << "no p90 on either side";
    EXPECT_FALSE(with[3].change) << "no passed or failed run in the window";
    EXPECT_EQ(with[4].detail, QStringLiteral("0 passed only on a re-run"));
    EXPECT_EQ(with[5].detail, QStringLiteral("Both failed and passed"));
}

// The figures are chosen so that each change can be worked out by hand: run time 3600 s to 7200 s,
// runs 5 to 10 and p90 300 s to 600 s each double. The failure rate falls from 4 of 8 to 2 of 8,
// shown as 25 percentage points down and not as a halving.
TEST(RepositoryPageValues, TilesNameTheShareTheWorkflowsTheFailuresAndWhatIsRedNow)
{
    WorkflowStats green;
    green.name = QStringLiteral("CI");
    green.defaultBranch = BranchHealth{};
    WorkflowStats red = green;
    red.name = QStringLiteral("Deploy");
    red.defaultBranch->isRed = true;

    RepoStats repo;
    repo.repo = QStringLiteral("acme/api");
    // The third workflow has no default-branch health. It still counts among the three workflows
    // but is not red, so the tile must cope with a missing value.
    repo.workflows = {green, red, WorkflowStats{}};
    repo.share = 0.25;
    repo.current.runs = 10;
    repo.current.runTime = 7200;
    repo.current.counts.succeeded = 6;
    repo.current.counts.failed = 2;
    repo.current.duration.median = 300;
    repo.current.duration.p90 = 600;
    repo.previous.runs = 5;
    repo.previous.runTime = 3600;
    repo.previous.counts.succeeded = 4;
    repo.previous.counts.failed = 4;
    repo.previous.duration.p90 = 300;

    const QList<StatTile> with = repositorypage::summaryTiles(repo, true, english);
    // Fatal, because the loop below uses the same index for the tiles and for the five expected
    // rows; a sixth tile would read past the end of the array.
    ASSERT_EQ(with.size(), 5);
    struct Shown
    {
        const char *title;
        const char *value;
        const char *detail; // nullptr: no detail line
        const char *change; // nullptr: no change
        std::optional<bool> worse;
    };
    // The last tile has no change although a period before is given, as it describes the present
    // state of the branch. More red workflows or more run time is not judged alike for the plain
    // number of runs, whose direction stays unset.
    const Shown expected[] = {
        {"Run time", "2.0h", "25% of the org's", "+100%", true},
        {"Runs", "10", "3 workflows", "+100%", std::nullopt},
        {"Typical run (p90)", "10m", "Median 5m", "+100%", true},
        {"Failure rate", "25%", "2 failed", "-25 pp", false},
        {"Red now", "1", "Failing on the default branch", nullptr, std::nullopt},
    };
    for (qsizetype i = 0; i < with.size(); ++i) {
        const StatTile &tile = with[i];
        const Shown &want = expected[i];
        SCOPED_TRACE(want.title);
        EXPECT_EQ(tile.title, QString::fromUtf8(want.title));
        EXPECT_EQ(tile.value, QString::fromUtf8(want.value));
        EXPECT_EQ(tile.detail, want.detail ? std::optional(QString::fromUtf8(want.detail)) : std::nullopt);
        EXPECT_FALSE(tile.opens) << "no tile drills down";
        if (want.change) {
            ASSERT_TRUE(tile.change);
            EXPECT_EQ(tile.change->text, QString::fromUtf8(want.change));
            EXPECT_EQ(tile.change->isWorse, want.worse);
        } else {
            EXPECT_FALSE(tile.change);
        }
    }

    // Without a period before no tile compares; without a red workflow the branch is green.
    repo.workflows = {green};
    // One healthy workflow is left and comparison is turned off, while the earlier figures stay in
    // place. The missing changes therefore come from the flag and not from missing data.
    const QList<StatTile> without = repositorypage::summaryTiles(repo, false, english);
    for (const StatTile &tile : without)
        EXPECT_FALSE(tile.change) << tile.title.toStdString();
    EXPECT_EQ(without[4].value, QStringLiteral("0"));
    EXPECT_EQ(without[4].detail, QStringLiteral("Default branch green"));

    // Only cancelled and skipped runs: no rate and so no change; no median, no p90.
    repo.current.counts = {};
    repo.current.counts.cancelled = 3;
    repo.current.counts.skipped = 1;
    repo.current.duration = {};
    // Comparison is on again, so the dashes and missing changes here come from the present period:
    // nothing passed or failed to divide by, and no percentiles. The earlier period still has
    // both.
    const QList<StatTile> undecided = repositorypage::summaryTiles(repo, true, english);
    EXPECT_EQ(undecided[3].value, QStringLiteral("-"));
    EXPECT_FALSE(undecided[3].change);
    EXPECT_EQ(undecided[2].value, QStringLiteral("-"));
    EXPECT_FALSE(undecided[2].detail) << "no median, no detail line";
    EXPECT_FALSE(undecided[2].change) << "no p90 now";
}

// A run is plotted when it passed, failed or was cancelled and has a duration of zero or more.
// That keeps runs 1, 2, 3, 8 and 9, the last with 0 s. Run 4 has not finished, 5 was skipped, 10
// is neutral, 6 has no start, and 7 ends before it starts.
TEST(RepositoryPageValues, TheDistributionHoldsOnlyFinishedRunsWithADurationByWorkflow)
{
    WorkflowStats ci;
    ci.name = QStringLiteral("CI");
    WorkflowRun noStart = run(6, "success", 30);
    noStart.startedAt.reset();
    WorkflowRun backwards = run(7, "failure", 30);
    backwards.updatedAt = backwards.startedAt->addSecs(-5);
    ci.runs = {run(1, "success", 60), run(2, "failure", 90), run(3, "cancelled", 15), run(4, nullptr, 40),
               run(5, "skipped", 20), noStart, backwards, run(8, "timed_out", 120), run(9, "startup_failure", 0),
               run(10, "neutral", 45)};
    WorkflowStats nightly;
    nightly.name = QStringLiteral("Nightly");
    nightly.runs = {run(11, "success", 600)};
    RepoStats repo;
    repo.repo = QStringLiteral("acme/api");
    repo.workflows = {ci, nightly};

    const QList<DistributionItem> items = repositorypage::distribution(repo);
    // The order is part of the expectation: workflows in the repository's order, and within each
    // its runs in list order. Items are not merged or sorted at this stage.
    const QList<DistributionItem> expected{{QStringLiteral("CI"), 60},        {QStringLiteral("CI"), 90},
                                           {QStringLiteral("CI"), 15},        {QStringLiteral("CI"), 120},
                                           {QStringLiteral("CI"), 0},         {QStringLiteral("Nightly"), 600}};
    EXPECT_EQ(items, expected);
}

// The same health is shown first as red and then as green. The length of the failure is measured
// up to the time passed in, so 7200 s before t0 reads as 2.0h, and the success rate is 3 of 3 + 1,
// or 75%.
TEST(WorkflowPageValues, TheDefaultBranchSaysSinceWhenItFailsAndHowFastItRecovers)
{
    BranchHealth health;
    health.isRed = true;
    health.redSince = t0.addSecs(-7200);
    health.counts.succeeded = 3;
    health.counts.failed = 1;
    // One run more than the strip holds, to show that its length is capped at 60.
    for (int i = 0; i < 61; ++i)
        health.recent.append(run(i + 1, "success", 10));
    workflowpage::BranchSection section = workflowpage::branchSection(health, t0, english);
    EXPECT_TRUE(section.failing);
    EXPECT_EQ(section.symbol, QStringLiteral("xmark.octagon.fill"));
    // Only the two ends of the text are compared; the written form of the moment between them is
    // left open.
    EXPECT_TRUE(section.status.startsWith(u"Failing since "));
    EXPECT_TRUE(section.status.endsWith(u" (2.0h)")) << section.status.toStdString();
    EXPECT_EQ(section.successRate, QStringLiteral("75%"));
    EXPECT_EQ(section.breakages, QStringLiteral("0 fixed in the window"));
    EXPECT_EQ(section.backToGreen, QStringLiteral("-"));
    EXPECT_EQ(section.strip.size(), 60);

    health.isRed = false;
    // Given out of order on purpose. Sorted they are 60, 600 and 1800 s, so the median is 600 s,
    // or 10m; taking the middle entry as given would yield 1m. The number of entries is also the
    // number of fixed breakages.
    health.recoveries = {600, 60, 1800};
    section = workflowpage::branchSection(health, t0, english);
    EXPECT_EQ(section.status, QStringLiteral("Passing"));
    EXPECT_EQ(section.symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(section.breakages, QStringLiteral("3 fixed in the window"));
    EXPECT_EQ(section.backToGreen, QStringLiteral("10m median, first failure to next success"));
}

// Runs 1 and 3 are passed over, one still going and one skipped; the others can have jobs worth
// fetching however they ended. The limit is applied after that choice, so a limit of 2 gives runs
// 2 and 4. Zero and negative limits both mean no limit.
TEST(WorkflowPageValues, TheJobsSectionLoadsFinishedRunsWithinTheLimitAndSaysSo)
{
    WorkflowStats workflow;
    workflow.id = QStringLiteral("acme/api#7");
    workflow.runs = {run(1, nullptr, 0), run(2, "success", 60), run(3, "skipped", 0), run(4, "cancelled", 60),
                     run(5, "timed_out", 60), run(6, "startup_failure", 60)};
    const auto ids = [](const QList<WorkflowRun> &runs) {
        QList<qint64> out;
        for (const WorkflowRun &r : runs)
            out.append(r.id);
        return out;
    };
    EXPECT_EQ(ids(workflowpage::jobRuns(workflow, 0)), (QList<qint64>{2, 4, 5, 6}));
    EXPECT_EQ(ids(workflowpage::jobRuns(workflow, -3)), (QList<qint64>{2, 4, 5, 6}));
    EXPECT_EQ(ids(workflowpage::jobRuns(workflow, 2)), (QList<qint64>{2, 4}));

    EXPECT_EQ(workflowpage::jobsCaption(0),
              QStringLiteral("Jobs of every run in the window. Queue is the wait for a runner. Click a job for its runs and steps."));
    EXPECT_EQ(workflowpage::jobsCaption(25),
              QStringLiteral("Jobs of the latest 25 runs, as set in Settings. Queue is the wait for a runner. Click a job "
                             "for its runs and steps."));
    EXPECT_EQ(workflowpage::progressText({0, 0}), QStringLiteral("Fetching jobs: 0 of 0 runs"));
    // The key changes with the start of the window and with the limit, as either changes which
    // runs' jobs are wanted. If one were left out of the key, a new setting would look like a load
    // already done.
    EXPECT_NE(workflowpage::loadKey(workflow.id, t0, 0), workflowpage::loadKey(workflow.id, t0.addDays(1), 0));
    EXPECT_NE(workflowpage::loadKey(workflow.id, t0, 0), workflowpage::loadKey(workflow.id, t0, 50));

    // Run 2 re-ran: its earlier attempt's jobs count as fetched and add nothing to the chart.
    QList<WorkflowRun> runs{run(2, "success", 60), run(4, "cancelled", 60)};
    runs[0].attempt = 2;
    QHash<qint64, QList<WorkflowJob>> jobs;
    jobs[2] = {job(20, QStringLiteral("test (a)"), "success", 5, 30, 1, 2)};
    jobs[4] = {job(40, QStringLiteral("test (b)"), "failure", 5, 90, 1, 4), job(41, QStringLiteral("lint"), "skipped", 0, 0, 1, 4)};
    // A skipped job that never started has no running time, so "lint" gets no place in the
    // distribution and is not counted in the tiles.
    jobs[4][1].startedAt.reset();
    // A run counts as fetched once it has an entry in the cache, whichever attempt the jobs belong
    // to. That is why run 2 counts here but gives no chart item: its job is from attempt 1 and the
    // run is at attempt 2.
    EXPECT_EQ(workflowpage::fetchedCount(runs, jobs), 2);
    EXPECT_EQ(workflowpage::jobDistribution(runs, jobs), (QList<DistributionItem>{{QStringLiteral("test"), 90}}));

    // What remains is job 40, grouped as "test" without its "(b)". One failure in one counted job
    // makes the rate 100%, and its 90 s are rounded to "2m".
    const QList<JobStats> stats = jobStats(runs, jobs, t0.addDays(-30), t0);
    // The numbers in "From 2 of 6 runs" are the two arguments passed here, not something worked
    // out from the job statistics.
    const QList<StatTile> tiles = workflowpage::jobTiles(stats, 2, 6, english);
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].value, QStringLiteral("1")) << "the skipped job does not count";
    EXPECT_EQ(tiles[0].detail, QStringLiteral("From 2 of 6 runs"));
    EXPECT_EQ(tiles[1].value, QStringLiteral("100%"));
    EXPECT_EQ(tiles[1].detail, QStringLiteral("1 failed"));
    EXPECT_EQ(tiles[2].value, QStringLiteral("2m"));
    // With no jobs there is nothing to divide by, so the rate is a dash and not 0%.
    EXPECT_EQ(workflowpage::jobTiles({}, 0, 0, english)[1].value, QStringLiteral("-"));
}

// The upper edge belongs to its bucket: 60 s is still in "60s" and 60.5 s is in "5min". The last
// bucket has no upper edge, so 3601 s and beyond fall in "60min+".
TEST(DistributionChartValues, DurationsFallInSixBucketsAndGroupsPastSevenAreOthers)
{
    struct Case
    {
        double seconds;
        const char *bucket;
    };
    for (const Case &c : QList<Case>{{0, "60s"}, {60, "60s"}, {60.5, "5min"}, {300, "5min"}, {600, "10min"},
                                     {1200, "20min"}, {3600, "60min"}, {3601, "60min+"}})
        EXPECT_EQ(actionspagecharts::durationBucketLabels()[actionspagecharts::durationBucket(c.seconds)],
                  QString::fromLatin1(c.bucket))
            << c.seconds;

    QList<DistributionItem> items;
    for (int g = 0; g < 9; ++g)
        items.append({QStringLiteral("g%1").arg(g), 1000.0 - g * 10});
    // There are now ten groups. Ordered by summed seconds, and by name on a tie, the first seven
    // are g0 (1000), b-tie and g1 (990 each), then g2 to g5. The remaining g6, g7 and g8 become
    // "Others", one item each, hence the count of 3 below.
    items.append({QStringLiteral("b-tie"), 990}); // ties g1 on summed duration; sorts first by name
    const actionspagecharts::Distribution distribution = actionspagecharts::distribution(items);
    EXPECT_EQ(distribution.series, (QStringList{"g0", "b-tie", "g1", "g2", "g3", "g4", "g5", "Others"}));
    // Added up over the points, since "Others" can have a point in more than one bucket.
    qint64 others = 0;
    for (const actionspagecharts::DistributionPoint &point : distribution.points)
        if (point.series == QStringLiteral("Others"))
            others += point.count;
    EXPECT_EQ(others, 3);

    const chart::Chart empty = actionspagecharts::distributionChart(actionspagecharts::distribution({}));
    EXPECT_TRUE(empty.bars.isEmpty());
    EXPECT_TRUE(empty.legend.isEmpty());
    ASSERT_EQ(empty.timeLabels.size(), 6) << "every bucket keeps its place";
    EXPECT_EQ(empty.timeLabels.last().text, QStringLiteral("60min+"));

    const chart::Chart stacked = actionspagecharts::distributionChart(actionspagecharts::distribution(
        {{QStringLiteral("a"), 30}, {QStringLiteral("b"), 40}, {QStringLiteral("a"), 50}}));
    ASSERT_EQ(stacked.bars.size(), 2);
    EXPECT_EQ(stacked.bars[1].base, stacked.bars[0].value) << "one bucket's groups stack";
    // A bar's value is its upper edge, not its own height. Group a has two runs and fills 0 to 2;
    // group b has one and fills 2 to 3.
    EXPECT_EQ(stacked.bars[1].value, 3);
}

// The axis is in minutes. The largest value is the later week's p90 of 2400 s, or 40 minutes, and
// 40 × 1.15 = 46. Having the scale follow the largest of the three percentiles keeps the highest
// line inside the plot.
TEST(PercentileTrendValues, TheScaleReachesOnePointOneFiveTimesTheLargestAndTheReadoutNamesEachPercentile)
{
    ActionsBucket week;
    week.start = QDateTime::fromString(QStringLiteral("2025-03-03T00:00:00Z"), Qt::ISODate);
    week.duration.median = 600;
    week.duration.p75 = 1200;
    week.duration.count = 12;
    // A copy, so the later week has the same median and p75 and differs in its start and its p90.
    // The three lines then hold 2, 2 and 1 points, which makes the five dots expected by week.
    ActionsBucket later = week;
    later.start = week.start.addDays(7);
    later.duration.p90 = 2400; // 40 minutes
    const QList<ActionsBucket> buckets{week, later};

    const chart::Chart trend = actionspagecharts::percentileTrendChart(buckets, Granularity::Week);
    EXPECT_DOUBLE_EQ(trend.y.upper, 46);
    ASSERT_EQ(trend.lines.size(), 3);
    EXPECT_EQ(trend.lines[2].points.size(), 1) << "a week without p90 has no point";
    EXPECT_EQ(trend.points.size(), 5) << "by week every point has a dot";
    EXPECT_TRUE(trend.rules.isEmpty());
    // The hovered first week has a median and a p75 but no p90, so two enlarged dots appear, along
    // with one rule marking the period.
    const chart::Chart hovered = actionspagecharts::percentileTrendChart(buckets, Granularity::Day, week.start);
    EXPECT_EQ(hovered.points.size(), 2) << "by day only the hovered period's dots";
    EXPECT_EQ(hovered.points[0].size, 70);
    EXPECT_EQ(hovered.rules.size(), 1);
    // With no data the scale takes 1 minute as its largest value, so the axis keeps a height above
    // zero.
    EXPECT_DOUBLE_EQ(actionspagecharts::percentileTrendChart({}, Granularity::Week).y.upper, 1.15);

    // A missing percentile is written as a dash in the readout, so the three names keep their
    // places. The number of runs comes from the bucket's duration count.
    const chart::Caption readout = actionspagecharts::percentileTrendCaption(buckets, Granularity::Week, week.start, english);
    EXPECT_FALSE(readout.isHint);
    EXPECT_TRUE(readout.text.endsWith(u": p50 10m, p75 20m, p90 - over 12 runs")) << readout.text.toStdString();
    EXPECT_EQ(actionspagecharts::percentileTrendCaption(buckets, Granularity::Week, std::nullopt).text,
              QStringLiteral("Hover for values."));
}

// Three of the six runs are plotted: 1, 2 and 6. Run 3 was cancelled, run 4 has not finished, and
// run 5 ends before it starts, so it has no duration even though it passed.
TEST(DurationScatterValues, OnlyPassedAndFailedRunsWithADurationArePlottedAndHitWithinTwentyPoints)
{
    WorkflowRun backwards = run(5, "success", 60, 5);
    backwards.updatedAt = backwards.startedAt->addSecs(-1);
    WorkflowRun branchless = run(2, "failure", 120, 30);
    branchless.branch.reset();
    const QList<WorkflowRun> runs{run(1, "success", 60, 10), branchless, run(3, "cancelled", 60, 20),
                                  run(4, nullptr, 0, 40), backwards, run(6, "success", 60, 10)};
    const QList<WorkflowRun> points = durationscatter::points(runs);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[1].id, 2);

    // The median is given in seconds and drawn in minutes, so 90 becomes a rule at 1.5. The last
    // argument is a run's id and not an index: 2 enlarges points[1], which is run 2.
    const chart::Chart c = durationscatter::chart(points, 90, 2);
    ASSERT_EQ(c.points.size(), 3);
    EXPECT_EQ(c.points[0].shape, chart::PointShape::Circle);
    EXPECT_EQ(c.points[1].shape, chart::PointShape::Cross);
    EXPECT_EQ(c.points[1].color, actionscolors::failureRed());
    EXPECT_EQ(c.points[1].size, 80) << "the hovered run";
    EXPECT_EQ(c.points[0].size, 30);
    ASSERT_EQ(c.valueRules.size(), 1);
    EXPECT_DOUBLE_EQ(c.valueRules[0].value, 1.5);
    EXPECT_EQ(c.valueRules[0].dash, (QList<double>{4, 3}));
    EXPECT_TRUE(durationscatter::chart(points, std::nullopt, std::nullopt).valueRules.isEmpty());
    ASSERT_EQ(c.legend.size(), 2);
    EXPECT_EQ(c.legend[1].shape, chart::PointShape::Cross);

    const QFont font;
    // Positions are taken from this same layout, so the hit tests hold whatever size the default
    // font gives the axis labels.
    const chart::ChartLayout layout(c, QRectF(0, 0, 600, 180), QFontMetricsF(font));
    const QPointF first = layout.position(c.points[0].x, c.points[0].y);
    // Runs 1 and 6 share their place: the earlier in the list is hit.
    EXPECT_EQ(durationscatter::runAt(layout, c, first), 0);
    // Strictly within 20 points, straight up from the dot where nothing else lies.
    EXPECT_EQ(durationscatter::runAt(layout, c, first - QPointF(0, 19.9)), 0);
    EXPECT_FALSE(durationscatter::runAt(layout, c, first - QPointF(0, 20)));
    // An empty rectangle leaves no plot area, so a pointer at its corner must hit nothing even
    // though the chart has points.
    const chart::ChartLayout unlaid(c, QRectF(), QFontMetricsF(font));
    EXPECT_FALSE(durationscatter::runAt(unlaid, c, QPointF(0, 0)));

    EXPECT_EQ(durationscatter::caption(std::nullopt).text, durationscatter::hint);
    EXPECT_TRUE(durationscatter::caption(std::nullopt).isHint);
    const QString readout = durationscatter::caption(branchless, english).text;
    EXPECT_TRUE(readout.startsWith(u"#2 on ?, ")) << readout.toStdString();
    EXPECT_TRUE(readout.endsWith(u": 2m, failed")) << readout.toStdString();

    // Nothing plotted: the two categories stay in the legend, the median line still stands.
    const chart::Chart none = durationscatter::chart({}, 60, std::nullopt);
    // The legend and the median rule do not depend on the points, so an empty chart still explains
    // its two marks.
    EXPECT_TRUE(none.points.isEmpty());
    EXPECT_EQ(none.legend.size(), 2);
    EXPECT_EQ(none.valueRules.size(), 1);
}

// The step between marks depends on the length. Up to a minute it may be part of one: 40 s is
// marked every 6 s. Beyond that it is a whole number of minutes: 234 s gets one each minute, 1200
// s one every five. The last mark lies at or past the end, so 234 s runs on to "4m" and 40 s to
// "42s".
TEST(JobTimelineValues, MarksPastAMinuteFallOnWholeMinutesSoNoTwoReadTheSame)
{
    struct Case
    {
        int ranSeconds;
        QStringList labels;
    };
    // 3m 54s: marks every half minute would read 90 s as "2m" beside 2 minutes.
    const QList<Case> cases{{234, {"0s", "1m", "2m", "3m", "4m"}},
                            {40, {"0s", "6s", "12s", "18s", "24s", "30s", "36s", "42s"}},
                            {20 * 60, {"0s", "5m", "10m", "15m", "20m"}}};
    for (const Case &c : cases) {
        // The job starts at t0 without waiting and has finished, so the span marked is its running
        // time; the much later time passed as now does not stretch the axis.
        const chart::Chart timeline = jobtimeline::chart({job(1, QStringLiteral("build"), "success", 0, c.ranSeconds)},
                                                         std::nullopt, t0.addSecs(3600));
        QStringList labels;
        for (const chart::AxisLabel &label : timeline.timeLabels)
            labels.append(label.text);
        EXPECT_EQ(labels, c.labels) << c.ranSeconds;
    }
    // The duration scatter's minute axis follows the same rule.
    const chart::Chart scatter = durationscatter::chart({run(1, "success", 150, 2), run(2, "success", 60, 1)}, std::nullopt,
                                                        std::nullopt);
    // The longest run takes 150 s, or 2.5 minutes, and the marks stay on whole minutes, ending at
    // "2m" below the highest point.
    QStringList values;
    for (const chart::ValueTick &tick : scatter.valueTicks)
        values.append(tick.label);
    EXPECT_EQ(values, (QStringList{"0s", "1m", "2m"}));
}

// Rows are tied to jobs by position and id, not by name, so two jobs called "build" stay apart.
// rowJobs lists the ids in row order and must leave out the same unstarted jobs as the chart does,
// because a click is turned into a job through that list.
TEST(JobTimelineValues, EachStartedJobGetsARowOfItsOwnEvenWhenTwoShareAName)
{
    WorkflowJob setup = job(1, QStringLiteral("build"), "success", 30, 120);
    WorkflowJob twin = job(2, QStringLiteral("build"), "failure", 60, 0); // ends when it starts
    WorkflowJob queued = job(3, QStringLiteral("deploy"), nullptr, 0, 0);
    queued.startedAt.reset();
    queued.createdAt = t0.addSecs(-60); // sets the origin though it has no bar
    WorkflowJob running = job(4, QStringLiteral("test"), nullptr, 10, 0);
    running.createdAt.reset(); // its start counts, and it has no queue bar
    const QList<WorkflowJob> jobs{setup, twin, queued, running};
    const QDateTime now = t0.addSecs(300);

    // The origin is the earliest creation time, or a job's start where it has no creation time.
    // With no jobs it is the time passed in, so there is still a moment to measure from.
    EXPECT_EQ(jobtimeline::origin(jobs, now), t0.addSecs(-60));
    EXPECT_EQ(jobtimeline::origin({}, now), now);
    // 26 points a job and 30 more. The height is taken from the number of jobs given, so the
    // unstarted one adds to it although it has no row.
    EXPECT_EQ(jobtimeline::height(jobs.size()), 26 * 4 + 30);
    EXPECT_EQ(jobtimeline::height(0), 30);
    EXPECT_EQ(jobtimeline::rowJobs(jobs), (QList<qint64>{1, 2, 4}));

    const chart::Chart c = jobtimeline::chart(jobs, 2, now);
    EXPECT_EQ(c.rows, (QStringList{"build", "build", "test"}));
    // The bars go job by job, the wait before the run: indices 0 and 1 belong to the first
    // "build", 2 and 3 to the second, and 4 is the run of "test", which has no wait to draw. The
    // checks below rely on that order.
    ASSERT_EQ(c.rangeBars.size(), 5); // two queue bars, three run bars
    EXPECT_EQ(c.rangeBars[0].row, 0);
    // Times are minutes from the origin at t0 - 60 s. The first job is created at t0, hence 1, and
    // starts 30 s later, hence 1.5.
    EXPECT_DOUBLE_EQ(c.rangeBars[0].from, 1);    // created a minute after the origin
    EXPECT_DOUBLE_EQ(c.rangeBars[0].to, 1.5);
    EXPECT_EQ(c.rangeBars[0].opacity, 0.5) << "a queue bar is never dimmed further";
    EXPECT_EQ(c.rangeBars[1].opacity, 0.45) << "another job is selected";
    EXPECT_EQ(c.rangeBars[1].color, actionscolors::successGreen());
    EXPECT_EQ(c.rangeBars[3].row, 1);
    // The second "build" ends in the second it starts. Its bar is given one second of width, 1/60
    // of a minute, so that it can still be seen.
    EXPECT_NEAR(c.rangeBars[3].to - c.rangeBars[3].from, 1.0 / 60, 1e-9) << "never shorter than a second";
    EXPECT_EQ(c.rangeBars[3].opacity, 1);
    EXPECT_EQ(c.rangeBars[4].color, actionscolors::runningBlue());
    // The job has no end, so its bar runs up to now: t0 + 300 s lies 360 s after the origin, or 6
    // minutes.
    EXPECT_DOUBLE_EQ(c.rangeBars[4].to, 6) << "a running job ends now";
    EXPECT_TRUE(c.timeGridLines);
    EXPECT_TRUE(jobtimeline::chart({}, std::nullopt, now).rangeBars.isEmpty());

    // The second "build" row selects the second job; a click on the selected row clears it.
    const QFont font;
    const chart::ChartLayout layout(c, QRectF(0, 0, 500, jobtimeline::height(jobs.size())), QFontMetricsF(font));
    const QPointF second = layout.rowBand(1).center();
    // clicked returns the new selection. A row of another job selects that job, the selected job's
    // own row gives an empty result, and a point below the plot leaves the selection as it was.
    EXPECT_EQ(jobtimeline::clicked(layout, jobs, std::nullopt, second), 2);
    EXPECT_EQ(jobtimeline::clicked(layout, jobs, 2, second), std::nullopt);
    EXPECT_EQ(jobtimeline::clicked(layout, jobs, 2, layout.rowBand(0).center()), 1);
    EXPECT_EQ(jobtimeline::clicked(layout, jobs, 4, QPointF(10, layout.plot().bottom() + 5)), 4) << "off every row";
}

// The tooltip is the conclusion when there is one and the status otherwise. The trigger turns the
// event's underscored words into capitalised ones and adds the actor after a dot. The duration is
// rounded to the minute, so 75 s reads as "1m".
TEST(RunLines, ALineSaysHowTheRunEndedWhoStartedItAndHowLongItTook)
{
    WorkflowRun rerun = run(8, "cancelled", 75);
    rerun.attempt = 2;
    rerun.actor = QStringLiteral("lin");
    rerun.event = QStringLiteral("repository_dispatch");
    RunLine line = RunLine::of(rerun, english);
    EXPECT_EQ(line.symbol, QStringLiteral("slash.circle"));
    EXPECT_EQ(line.symbolTip, QStringLiteral("cancelled"));
    EXPECT_EQ(line.number, QStringLiteral("#8"));
    EXPECT_EQ(line.attempt, QStringLiteral("attempt 2"));
    EXPECT_EQ(line.trigger, QStringLiteral("Repository Dispatch \u00b7 lin"));
    EXPECT_EQ(line.duration, QStringLiteral("1m"));

    // A queued run has no conclusion, no actor and no branch. The absent parts come out as empty
    // texts, the trigger drops its dot along with the name, and a first attempt gets no label.
    WorkflowRun queued = run(9, nullptr, 0);
    queued.status = QStringLiteral("queued");
    queued.branch.reset();
    line = RunLine::of(queued, english);
    EXPECT_EQ(line.symbol, QStringLiteral("clock"));
    EXPECT_EQ(line.symbolTip, QStringLiteral("queued"));
    EXPECT_FALSE(line.attempt);
    EXPECT_EQ(line.branch, QString());
    EXPECT_EQ(line.trigger, QStringLiteral("Push"));
    EXPECT_EQ(line.duration, QString());
}

// A bar is the step's share of the longest step times 200 points: 40 s of 40 s fills 200, and 10 s
// gives 50. A step without a usable duration, because it ends before it starts or has no end, gets
// the least width of 2.
TEST(StepListValues, BarsAreInProportionToTheLongestStepAndNeverUnderTwoPoints)
{
    QList<WorkflowStep> steps{step(QStringLiteral("checkout"), "success", 10), step(QStringLiteral("test"), "failure", 40),
                              step(QStringLiteral("backwards"), "success", -5), step(QStringLiteral("upload"), nullptr, std::nullopt)};
    EXPECT_DOUBLE_EQ(steplist::longest(steps), 40);
    EXPECT_DOUBLE_EQ(steplist::barWidth(steps[1].duration(), 40), 200);
    EXPECT_DOUBLE_EQ(steplist::barWidth(steps[0].duration(), 40), 50);
    EXPECT_DOUBLE_EQ(steplist::barWidth(steps[2].duration(), 40), 2);
    EXPECT_DOUBLE_EQ(steplist::barWidth(std::nullopt, 40), 2);
    // When no step has a usable duration the longest is taken as 1, so the division in barWidth
    // has a divisor other than zero.
    EXPECT_DOUBLE_EQ(steplist::longest({steps[2], steps[3]}), 1);

    WorkflowJob labelled = job(1, QStringLiteral("test"), "success", 12, 240);
    labelled.labels = {QStringLiteral("ubuntu-latest"), QStringLiteral("gpu")};
    EXPECT_EQ(steplist::summary(labelled, english),
              (QStringList{"Took 4m", "Waited 12s for a runner", "ubuntu-latest, gpu"}));
    // Both times of this job are set and give 0 s, yet the summary shows dashes. The line for
    // labels is left out when there are none.
    WorkflowJob skipped = job(2, QStringLiteral("deploy"), "skipped", 0, 0);
    EXPECT_EQ(steplist::summary(skipped, english), (QStringList{"Took -", "Waited - for a runner"}));
}

// Attempt 3 is the current one, so jobs 1 to 4 are its jobs, and the rest belong to the two
// attempts before. One cached list holds all attempts, which is why both functions pick by attempt
// number.
TEST(RunPageValues, CurrentJobsGoByStartAndEarlierAttemptsSayWhatFailed)
{
    WorkflowRun r = run(42, "success", 300);
    r.attempt = 3;
    // The key joins id, attempt and status, so a re-run or a run that finishes gets a new key and
    // its jobs can be fetched anew.
    EXPECT_EQ(runpage::loadKey(r), QStringLiteral("42-3-completed"));
    EXPECT_EQ(runpage::title(r), QStringLiteral("CI #42"));

    ActionsHistory history;
    WorkflowJob late = job(1, QStringLiteral("b"), "success", 50, 10, 3, 42);
    WorkflowJob unstarted = job(2, QStringLiteral("c"), "skipped", 0, 0, 3, 42);
    unstarted.startedAt.reset();
    WorkflowJob early = job(3, QStringLiteral("a"), "success", 5, 10, 3, 42);
    WorkflowJob tie = job(4, QStringLiteral("d"), "success", 50, 10, 3, 42);
    history.jobs[42] = {late, unstarted, early, tie, job(5, QStringLiteral("a"), "failure", 5, 10, 1, 42),
                        job(6, QStringLiteral("b"), "timed_out", 5, 10, 1, 42), job(7, QStringLiteral("c"), "cancelled", 5, 10, 1, 42),
                        job(8, QStringLiteral("a"), "success", 5, 10, 2, 42), job(9, QStringLiteral("b"), "skipped", 5, 10, 2, 42),
                        job(10, QStringLiteral("c"), "cancelled", 5, 10, 2, 42)};
    QList<qint64> order;
    for (const WorkflowJob &j : runpage::currentJobs(&history, r))
        order.append(j.id);
    // Job 3 starts at 5 s, jobs 1 and 4 both at 50 s, and job 2 has no start. The two that tie
    // keep the order shown, and the job without a start goes last.
    EXPECT_EQ(order, (QList<qint64>{3, 1, 4, 2}));
    // The newest earlier attempt comes first. A time-out counts as failed beside a plain failure,
    // but a cancelled or skipped job does not: attempt 1 names a and b and leaves out c, and
    // attempt 2 says that none of its three failed.
    EXPECT_EQ(runpage::earlierAttempts(&history, r),
              (QList<runpage::EarlierAttempt>{{2, QStringLiteral("3 jobs, none failed")}, {1, QStringLiteral("Failed: a, b")}}));
    // A missing history is allowed and gives an empty list, so the function can be called before
    // anything has been synced.
    EXPECT_TRUE(runpage::currentJobs(nullptr, r).isEmpty());
    r.attempt = 1;
    EXPECT_TRUE(runpage::earlierAttempts(&history, r).isEmpty());
}

// The rows keep their places when a value is missing, with a dash standing in, so the indices used
// here are stable. The commit is cut to its first seven characters. The attempt row is added at
// the end and only from the second attempt on.
TEST(RunPageValues, FactsShowDashesForWhatARunLacks)
{
    WorkflowRun r = run(5, nullptr, 0);
    r.status = QStringLiteral("queued");
    r.branch.reset();
    r.startedAt.reset();
    const QList<runpage::Fact> facts = runpage::facts(r, english);
    ASSERT_EQ(facts.size(), 5) << "no attempt row for a first attempt";
    EXPECT_EQ(facts[1].value, QStringLiteral("- at 0123456"));
    EXPECT_EQ(facts[2].value, QStringLiteral("Push"));
    EXPECT_FALSE(facts[3].value.isEmpty()) << "the creation time stands for a start";
    EXPECT_EQ(facts[4].value, QStringLiteral("-"));
    r.actor = QStringLiteral("lin");
    r.attempt = 2;
    const QList<runpage::Fact> again = runpage::facts(r, english);
    EXPECT_EQ(again[2].value, QStringLiteral("Push by lin"));
    EXPECT_EQ(again.last(), (runpage::Fact{QStringLiteral("Attempt"), QStringLiteral("2")}));
}

// A job belongs to a group by its name without a closing part in brackets: "build (a)" and "build
// (b)" go under "build". A name with an unclosed bracket, or with nothing before the bracket,
// stays as it is and forms a group of its own.
TEST(JobPageValues, InstancesAreTheGroupsJobsOfLatestAttemptsAndStepsSortByMedian)
{
    QList<WorkflowRun> runs{run(1, "success", 60), run(2, "failure", 60), run(3, "success", 60)};
    runs[2].attempt = 2; // re-run: only attempt 1 is cached
    QHash<qint64, QList<WorkflowJob>> jobs;
    WorkflowJob a = job(11, QStringLiteral("build (a)"), "success", 0, 30, 1, 1);
    WorkflowJob b = job(12, QStringLiteral("build (b)"), "failure", 0, 60, 1, 1);
    a.steps = {step(QStringLiteral("compile"), "success", 20, 1), step(QStringLiteral("link"), "timed_out", 5, 2)};
    b.steps = {step(QStringLiteral("compile"), "failure", 40, 1), step(QStringLiteral("link"), "failure", std::nullopt, 2)};
    jobs[1] = {a, b, job(13, QStringLiteral("(setup)"), "success", 0, 5, 1, 1)};
    jobs[2] = {job(21, QStringLiteral("build"), nullptr, 0, 0, 1, 2), job(22, QStringLiteral("build (linux"), "success", 0, 5, 1, 2)};
    // Run 3 is at attempt 2 and this job is from attempt 1, so it is left out of the instances
    // although its name matches.
    jobs[3] = {job(31, QStringLiteral("build"), "success", 0, 5, 1, 3)};

    const QList<jobpage::Instance> instances = jobpage::instances(runs, jobs, QStringLiteral("build"));
    QList<qint64> ids;
    for (const jobpage::Instance &instance : instances)
        ids.append(instance.job.id);
    EXPECT_EQ(ids, (QList<qint64>{11, 12, 21}));
    EXPECT_EQ(jobpage::instances(runs, jobs, QStringLiteral("(setup)")).size(), 1);
    EXPECT_EQ(jobpage::instances(runs, jobs, QStringLiteral("build (linux")).size(), 1);

    // Steps are put together by name across the instances. "compile" took 20 s and 40 s, a median
    // of 30 s. "link" has one measured time, 5 s, so it has a count of 1 and sorts after it. Job
    // 21 has no steps and adds nothing.
    const QList<jobpage::StepSummary> steps = jobpage::stepSummaries(instances);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].name, QStringLiteral("compile"));
    EXPECT_EQ(steps[0].duration.median, 30);
    EXPECT_EQ(steps[0].failed, 1);
    EXPECT_EQ(steps[1].name, QStringLiteral("link"));
    EXPECT_EQ(steps[1].duration.count, 1);
    EXPECT_EQ(steps[1].failed, 1) << "timed out is not failed; a failure without times still counts";
    EXPECT_DOUBLE_EQ(jobpage::longest(steps), 30);
    // An empty list gives 1 and not 0, so that widths can be divided by it.
    EXPECT_DOUBLE_EQ(jobpage::longest({}), 1);

    QList<WorkflowStep> many;
    // Step si takes i × 10 s, from s0 at 0 s up to s12 at 120 s, and s13 has no end. With 14 names
    // and room for 12, two have to go, and the sort by median decides which.
    for (int i = 0; i < 14; ++i)
        many.append(step(QStringLiteral("s%1").arg(i), "success", i == 13 ? std::nullopt : std::optional(i * 10), i));
    WorkflowJob wide = job(40, QStringLiteral("wide"), "success", 0, 200);
    wide.steps = many;
    const QList<jobpage::StepSummary> kept = jobpage::stepSummaries({{runs[0], wide}});
    ASSERT_EQ(kept.size(), 12);
    EXPECT_EQ(kept.first().name, QStringLiteral("s12"));
    EXPECT_EQ(kept.last().name, QStringLiteral("s1")) << "s0 (0s) and s13 (none, as 0) fall off";

    // Runs: 3 succeeded, 1 failed, 2 skipped gives 4.
    QHash<qint64, QList<WorkflowJob>> counted;
    QList<WorkflowRun> six;
    const char *ends[] = {"success", "success", "success", "failure", "skipped", "skipped"};
    // One job in each of six runs, every one cached under its own run's id. The runs all succeed
    // while the jobs end differently, so the counts below must come from the jobs' conclusions.
    for (int i = 0; i < 6; ++i) {
        six.append(run(100 + i, "success", 60));
        counted[100 + i] = {job(200 + i, QStringLiteral("e2e"), ends[i], 2, 10, 1, 100 + i)};
    }
    const std::optional<JobStats> stats = jobpage::stats(six, counted, QStringLiteral("e2e"), t0);
    ASSERT_TRUE(stats);
    // These statistics are for the group as a whole and come without a weekly breakdown.
    EXPECT_TRUE(stats->weeks.isEmpty());
    const QList<StatTile> tiles = jobpage::tiles(*stats, english);
    EXPECT_EQ(tiles[0].value, QStringLiteral("4"));
    EXPECT_EQ(tiles[0].detail, QStringLiteral("1 failed"));
    // The four jobs that ran took 10 s each, so the p90 is 10 s as well.
    EXPECT_EQ(tiles[1].detail, QStringLiteral("Median \u00b7 p90 10s"));
    EXPECT_EQ(tiles[3].detail, QStringLiteral("Failed, then passed"));
    // A group with no job in the runs gives no statistics at all, which a caller can tell apart
    // from a group whose counts are zero.
    EXPECT_FALSE(jobpage::stats(six, counted, QStringLiteral("nothing"), t0));
}

// The first week has one drawn outcome, 2 cancelled; the second has three. That makes four bars,
// as an outcome with a count of zero gets none. The second week's bars run from 0 to 3, 3 to 4 and
// 4 to 9, so the last has base 4 and value 9.
TEST(PeriodChartValues, RunsStackByOutcomeAndDurationsLeaveRoomAboveTheHighestPoint)
{
    ActionsBucket first;
    first.start = QDateTime::fromString(QStringLiteral("2025-03-03T00:00:00Z"), Qt::ISODate);
    first.counts.cancelled = 2;
    first.counts.skipped = 4;
    first.counts.running = 1;
    first.duration.median = 1200; // 20 minutes
    first.duration.count = 3;
    ActionsBucket second;
    second.start = first.start.addDays(7);
    second.counts.succeeded = 3;
    second.counts.failed = 1;
    second.counts.cancelled = 5;
    const QList<ActionsBucket> buckets{first, second};

    // The second week is the hovered one, so the first week's bar is dimmed and those of the
    // second stay at full opacity.
    const chart::Chart runs = actionspagecharts::runsChart(buckets, Granularity::Week, second.start);
    ASSERT_EQ(runs.bars.size(), 4) << "skipped and running runs are not drawn";
    EXPECT_EQ(runs.bars[0].color, actionscolors::neutralGray());
    EXPECT_EQ(runs.bars[0].opacity, chart::kDimmedOpacity);
    EXPECT_EQ(runs.bars[3].base, 4);
    EXPECT_EQ(runs.bars[3].value, 9);
    EXPECT_EQ(runs.bars[3].opacity, 1);
    // The legend names the three outcomes whether or not a week has bars for each.
    EXPECT_EQ(runs.legend.size(), 3);
    // The failure rate is failed over failed plus succeeded. Cancelled runs are left out of it, so
    // the second week has 1 of 4, or 25%, and the first, with cancelled runs alone, shows a dash.
    EXPECT_TRUE(actionspagecharts::runsCaption(buckets, Granularity::Week, first.start, english)
                    .text.endsWith(u": 0 succeeded, 0 failed, 2 cancelled \u00b7 failure rate -"));
    EXPECT_TRUE(actionspagecharts::runsCaption(buckets, Granularity::Week, second.start, english)
                    .text.endsWith(u": 3 succeeded, 1 failed, 5 cancelled \u00b7 failure rate 25%"));
    EXPECT_EQ(actionspagecharts::runsCaption(buckets, Granularity::Week, std::nullopt, english).text,
              QStringLiteral("Hover for values."));

    const chart::Chart durations = actionspagecharts::durationChart(buckets, Granularity::Day);
    // The highest point is the median of 1200 s, or 20 minutes, and 20 × 1.15 = 23. The week
    // without a median adds nothing.
    EXPECT_DOUBLE_EQ(durations.y.upper, 23);
    EXPECT_TRUE(durations.points.isEmpty()) << "by day only a hovered period has dots";
    EXPECT_DOUBLE_EQ(actionspagecharts::durationChart({}, Granularity::Week).y.upper, 1.15);
    // With nothing hovered this caption is a single space, where the one for the runs gives a
    // hint.
    EXPECT_EQ(actionspagecharts::durationCaption(buckets, Granularity::Week, std::nullopt).text, QStringLiteral(" "));
    EXPECT_TRUE(actionspagecharts::durationCaption(buckets, Granularity::Week, second.start, english)
                    .text.endsWith(u": median -, p90 - over 0 runs"));

    struct Case
    {
        double at;
        std::optional<QDateTime> period;
    };
    // A position belongs to the last period that starts at or before it, so one second before a
    // start is still the period before. Ahead of the first start there is none. The last period
    // has no end here: 30 days after its start it is still the one found.
    for (const Case &c : QList<Case>{{chart::seconds(first.start) - 1, std::nullopt},
                                     {chart::seconds(first.start), first.start},
                                     {chart::seconds(second.start) - 1, first.start},
                                     {chart::seconds(second.start) + 30 * 86400, second.start}})
        EXPECT_EQ(actionspagecharts::hoveredPeriod(buckets, c.at), c.period) << c.at;
    EXPECT_FALSE(actionspagecharts::hoveredPeriod(buckets, std::nullopt));
}

// A failure has the tallest tick, so it stands out in a row of successes by height as well as by
// colour.
TEST(OutcomeStripValues, TicksAreAsTallAsTheirOutcomeAndTheTooltipSumsTheRunsUp)
{
    struct Case
    {
        RunOutcome outcome;
        double height;
    };
    for (const Case &c : QList<Case>{{RunOutcome::Success, 9}, {RunOutcome::Failure, 16}, {RunOutcome::Cancelled, 5},
                                     {RunOutcome::Skipped, 5}, {RunOutcome::Running, 12}})
        EXPECT_EQ(outcomestrip::tickHeight(c.outcome), c.height) << runoutcome::text(c.outcome).toStdString();

    QList<WorkflowRun> runs;
    for (int i = 0; i < 15; ++i)
        runs.append(run(i + 1, "success", 60));
    for (int i = 0; i < 3; ++i)
        runs.append(run(20 + i, "failure", 60));
    runs.append(run(30, "cancelled", 60));
    runs.append(run(31, "skipped", 0));
    // The number is the size of the list passed in: 15 + 3 + 1 + 1 = 20.
    EXPECT_EQ(outcomestrip::summary(runs), QStringLiteral("Last 20 runs, oldest first: 15 succeeded, 3 failed, 1 cancelled, 1 skipped"));
    // Swapping the skipped run for a running one keeps the total at 20, while the named outcomes
    // add up to 19. An outcome with no runs is dropped from the text and not written as 0.
    runs.removeLast();
    runs.append(run(32, nullptr, 0));
    EXPECT_EQ(outcomestrip::summary(runs), QStringLiteral("Last 20 runs, oldest first: 15 succeeded, 3 failed, 1 cancelled"))
        << "running runs count in the number only";

    EXPECT_EQ(attentionmarks::word(ActionsAttention::Kind::Failing), QStringLiteral("Often failing"));
    EXPECT_EQ(attentionmarks::symbolName(ActionsAttention::Kind::Slower), QStringLiteral("tortoise.fill"));
    EXPECT_EQ(attentionmarks::color(ActionsAttention::Kind::Red), actionscolors::failureRed());
    EXPECT_EQ(attentionmarks::color(ActionsAttention::Kind::Flaky), actionscolors::warningAmber());
    // Slower has no colour of its own, so whoever draws the mark has to handle an empty value.
    EXPECT_FALSE(attentionmarks::color(ActionsAttention::Kind::Slower));
}

// The name holds U+202E, which makes the text after it run from right to left. Wrapped in a
// first-strong isolate and its closing mark, it can turn its own letters but not the text drawn
// beside it. Both marks are needed: without the closing one the isolate would reach on into what
// follows.
TEST(OutsideNamesOnThePages, ANameThatCanTurnTheTextsDirectionIsIsolated)
{
    const QString turning = QStringLiteral("deploy \u202Egnp.exe");
    WorkflowJob j = job(1, turning, "success", 0, 10);
    const chart::Chart c = jobtimeline::chart({j}, std::nullopt, t0.addSecs(60));
    ASSERT_EQ(c.rows.size(), 1);
    EXPECT_TRUE(c.rows[0].startsWith(QChar(outside::firstStrongIsolate)));
    EXPECT_TRUE(c.rows[0].endsWith(QChar(outside::popDirectionalIsolate)));

    WorkflowRun r = run(1, "success", 60);
    r.branch = turning;
    // A line break in an actor's name would split the one-line trigger text, so it must not come
    // through.
    r.actor = QStringLiteral("line1\nline2");
    const RunLine line = RunLine::of(r, english);
    EXPECT_TRUE(line.branch.startsWith(QChar(outside::firstStrongIsolate)));
    EXPECT_FALSE(line.trigger.contains(u'\n')) << "on one line";
    EXPECT_TRUE(runpage::facts(r, english)[1].value.startsWith(QChar(outside::firstStrongIsolate)));
}

// A workflow is looked up by its repository and workflow number joined as "acme/app#77", so the
// same number in another repository is not a match. A run is looked up by its id, 5001, but shown
// with its run number, 42. What the history does not hold gets the fixed word.
TEST(ActionsPageTitles, WorkflowsAndRunsAreNamedFromTheHistoryAndFallBackToAFixedWord)
{
    WorkflowRun run;
    run.id = 5001;
    run.repo = QStringLiteral("acme/app");
    run.workflowID = 77;
    run.name = QStringLiteral("CI");
    run.runNumber = 42;
    ActionsHistory history;
    history.runs.insert(run.id, run);
    PageTitles titles;
    // Workflows have no entry of their own in this history; the title "CI" for one is taken from
    // the name of its run.
    actionstitles::add(history, titles);
    const struct
    {
        DetailSelection selection;
        const char *title;
    } cases[] = {
        {WorkflowSelection{QStringLiteral("acme/app#77")}, "CI"},
        {WorkflowSelection{QStringLiteral("acme/app#78")}, "Workflow"},
        {WorkflowSelection{QStringLiteral("acme/web#77")}, "Workflow"},
        {WorkflowRunSelection{5001}, "CI #42"},
        {WorkflowRunSelection{5002}, "Run"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(titles.title(c.selection), QString::fromUtf8(c.title));
    }
}

TEST(WorkflowGroupCounts, OneWorkflowIsSingularAndRunsAreAlwaysPlural)
{
    const struct
    {
        int workflows;
        qint64 runs;
        const char *text;
    } cases[] = {{1, 1, "1 workflow \u00b7 1 runs"}, {2, 0, "2 workflows \u00b7 0 runs"}, {3, 40, "3 workflows \u00b7 40 runs"}};
    for (const auto &c : cases) {
        workflowgroups::Group group;
        // The number of workflows in the text is the length of this list, while the number of runs
        // is the group's own field. Empty workflows are therefore enough here, and the two numbers
        // need not agree.
        group.workflows.resize(c.workflows);
        group.runs = c.runs;
        EXPECT_EQ(workflowgroups::countsText(group), QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(workflowgroups::groups({}).isEmpty());
}

// Equality here is about what is displayed and not about the data: a change may be ignored only if
// neither the header nor a row would look different. A field newly shown in a row has to be
// compared as well, or a change in it would go unnoticed.
TEST(WorkflowGroupsSameShown, GroupsAreTheSameWhenTheirHeadersAndRowsShowTheSame)
{
    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-20T10:00:00Z"), Qt::ISODate);
    WorkflowStats ci;
    ci.id = QStringLiteral("acme/api#7");
    ci.repo = QStringLiteral("acme/api");
    ci.workflowID = 7;
    ci.name = QStringLiteral("CI");
    ci.path = QStringLiteral(".github/workflows/ci.yml");
    // Thirty runs, so that the list has some beyond those a row shows. Index 3 lies among the
    // shown ones and index 25 past them, yet adding a run still matters, as the number of runs
    // differs.
    for (qint64 id = 1; id <= 30; ++id) {
        WorkflowRun r;
        r.id = id;
        r.status = QStringLiteral("completed");
        r.conclusion = QStringLiteral("success");
        r.createdAt = at.addSecs(-id * 3600);
        ci.runs.append(r);
    }
    ci.counts.succeeded = 30;
    // Red since two days before at, with one recovery. The cases below change the red flag and its
    // date, which are shown, and the recent runs, which are not.
    ci.defaultBranch = BranchHealth{true, at.addDays(-2), {600}, {}, {}};
    const QList<workflowgroups::Group> shown{{QStringLiteral("acme/api"), {ci}, 30, 1}};
    const struct
    {
        const char *what;
        std::function<void(workflowgroups::Group &)> change;
        bool same;
    } cases[] = {
        {"a copy", [](workflowgroups::Group &) {}, true},
        {"a run past the latest shown", [](workflowgroups::Group &g) { g.workflows[0].runs[25].conclusion = QStringLiteral("failure"); }, true},
        {"the branch's recent runs", [](workflowgroups::Group &g) { g.workflows[0].defaultBranch->recent.append(WorkflowRun{}); }, true},
        {"one of the latest runs", [](workflowgroups::Group &g) { g.workflows[0].runs[3].conclusion = QStringLiteral("failure"); }, false},
        {"a run more", [](workflowgroups::Group &g) { g.workflows[0].runs.append(WorkflowRun{}); }, false},
        {"other counts", [](workflowgroups::Group &g) { g.workflows[0].counts.failed = 1; }, false},
        {"another name", [](workflowgroups::Group &g) { g.workflows[0].name = QStringLiteral("Build"); }, false},
        {"red since another day", [at](workflowgroups::Group &g) { g.workflows[0].defaultBranch->redSince = at; }, false},
        {"green again", [](workflowgroups::Group &g) { g.workflows[0].defaultBranch->isRed = false; }, false},
        {"the header's red count", [](workflowgroups::Group &g) { g.red = 0; }, false},
        {"a workflow more", [ci](workflowgroups::Group &g) { g.workflows.append(ci); }, false},
    };
    for (const auto &c : cases) {
        // Every case starts from a new copy. The list detaches when changed[0] is written to, so
        // shown stays as built and one case's change does not carry over to the next.
        QList<workflowgroups::Group> changed = shown;
        c.change(changed[0]);
        EXPECT_EQ(workflowgroups::sameShown(shown, changed), c.same) << c.what;
    }
    EXPECT_FALSE(workflowgroups::sameShown(shown, {})) << "a group fewer";
}
