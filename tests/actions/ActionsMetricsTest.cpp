// The Actions numbers as tables of cases: percentiles, histogram buckets, rates, a workflow's
// re-runs, mixed commits and slowdown, default-branch health, the attention list and its
// messages, event labels, job groups and their statistics, stacked run time, time buckets, and the
// metrics of a window with its bounds, filters and orders.
#include "actions/ActionsMetrics.h"

#include "foundation/IsoCalendar.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QLocale>
#include <QSet>

#include <functional>
#include <limits>

namespace {

// Texts carry a Z, so the moments do not depend on the zone of the machine running the tests.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Meant for designated initializers, which C++ requires in declaration order. Moving a field here
// breaks the calls that name it together with its neighbours.
struct RunSpec
{
    qint64 id = 0;
    const char *repo = "acme/api";
    qint64 workflow = 1;
    const char *conclusion = "success"; // "" for a running run
    // There is no useful default: a test that leaves this out gets an invalid time.
    QDateTime created;
    double seconds = 60;
    qint64 attempt = 1;
    // An empty text makes the run's id stand in for the commit, so runs are on separate commits
    // unless a test says otherwise.
    const char *sha = "";
    // An empty text leaves the run without a branch.
    const char *branch = "main";
    const char *event = "push";
};

// Turns the short form into a full record. The run starts the moment it is created, so its
// duration is exactly the given seconds and there is no wait to account for.
WorkflowRun make(const RunSpec &spec)
{
    WorkflowRun run;
    run.id = spec.id;
    run.repo = QString::fromLatin1(spec.repo);
    run.workflowID = spec.workflow;
    // The name and path follow from the workflow's number, and tests rely on both: workflow 7
    // appears as "W7" in a stacked series, and workflow 1 has an address ending in w1.yml.
    run.name = QStringLiteral("W") + QString::number(spec.workflow);
    run.path = QStringLiteral(".github/workflows/w") + QString::number(spec.workflow) + QStringLiteral(".yml");
    run.event = QString::fromLatin1(spec.event);
    if (*spec.branch)
        run.branch = QString::fromLatin1(spec.branch);
    // If runs shared an empty commit, a failure and a success among them would look like one
    // commit that both failed and passed.
    run.headSha = *spec.sha ? QString::fromLatin1(spec.sha) : QString::number(spec.id);
    run.attempt = spec.attempt;
    // A run in progress still gets start and update times below, so it is the status, not a
    // missing time, that denies it a duration.
    run.status = *spec.conclusion ? QStringLiteral("completed") : QStringLiteral("in_progress");
    if (*spec.conclusion)
        run.conclusion = QString::fromLatin1(spec.conclusion);
    run.createdAt = spec.created;
    run.startedAt = spec.created;
    // Working in milliseconds keeps fractions of a second. Negative seconds put the update before
    // the start, which is how a test makes a run with no valid duration.
    run.updatedAt = spec.created.addMSecs(qint64(spec.seconds * 1000));
    return run;
}

// The position of a percentile is its fraction times one less than the count, and the value is
// interpolated between the two neighbours there. For {1, 2, 3, 4}, p90 sits at 0.9 * 3 = 2.7,
// which gives 3.7.
TEST(ActionsMetricsTest, PercentilesInterpolateBetweenNeighbours)
{
    struct Case
    {
        QList<double> durations;
        std::optional<double> median, p75, p90;
    };
    // The last row is out of order on purpose: sorted to 10, 20, 30, its p75 is at position 1.5
    // and so 25. With no durations the three figures are absent, not zero; with one, they are all
    // that one.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, std::nullopt},
        {{42}, 42, 42, 42},
        {{10, 20}, 15, 17.5, 19},
        {{1, 2, 3, 4}, 2.5, 3.25, 3.7},
        {{30, 10, 20}, 20, 25, 28},
    };
    for (const Case &c : cases) {
        const PercentileStat stat = PercentileStat::of(c.durations);
        EXPECT_EQ(stat.count, c.durations.size());
        EXPECT_EQ(stat.median.has_value(), c.median.has_value());
        // The expected values are given together or not at all, so the median stands for all three
        // before they are dereferenced.
        if (c.median) {
            EXPECT_DOUBLE_EQ(*stat.median, *c.median);
            EXPECT_DOUBLE_EQ(*stat.p75, *c.p75);
            EXPECT_DOUBLE_EQ(*stat.p90, *c.p90);
        }
    }
}

// A duration equal to a bound belongs to the bucket that ends there, and the last bucket takes
// whatever is beyond 3600.
TEST(ActionsMetricsTest, HistogramBoundsAreIncluded)
{
    // 60 falls in the first bucket, while 60.5 goes to the second and joins 300 there. 3600 is
    // still in the fifth, and 3600.5 is the only one in the last.
    const QList<double> durations{60, 300, 600, 1200, 3600, 3600.5, 60.5};
    EXPECT_EQ(DurationHistogram::of(durations).counts, (std::array<qint64, 6>{1, 2, 1, 1, 1, 1}));
    EXPECT_EQ(DurationHistogram::of({}).counts, (std::array<qint64, 6>{}));
    // NaN compares false with every bound and so falls through to the last bucket. Zero and
    // negative values are under the first bound.
    const QList<double> odd{std::numeric_limits<double>::quiet_NaN(), 0, -5};
    EXPECT_EQ(DurationHistogram::of(odd).counts, (std::array<qint64, 6>{2, 0, 0, 0, 0, 1})) << "a NaN counts as longest";
}

TEST(ActionsMetricsTest, JobsGoToTheWeekTheyStartedInElseTheWeekTheyWereMade)
{
    const IsoCalendar &calendar = IsoCalendar::shared();
    // Wednesday noon in the middle of a week, so the week is the same in every time zone's reading.
    const QDateTime wednesday = at("2025-03-12T12:00:00Z");
    // Week keys are computed through the same calendar that jobsByWeek is checked against, so the
    // test holds no fixed zone of its own.
    const QDateTime monday = calendar.weekStart(wednesday);
    // The weekday has to be read in the calendar's zone: in a zone east of UTC, Monday's midnight
    // is still Sunday in UTC.
    ASSERT_EQ(monday.toTimeZone(calendar.zone).date().dayOfWeek(), Qt::Monday);
    const auto job = [](qint64 id, std::optional<QDateTime> created, std::optional<QDateTime> started) {
        WorkflowJob made;
        made.id = id;
        made.createdAt = created;
        made.startedAt = started;
        return made;
    };
    // The start decides when there is one. Job 1 was made on the 3rd, the week before, yet is
    // filed with the 12th; jobs 2 and 5 each have only one of the two times and land in that same
    // week.
    const QList<WorkflowJob> jobs{
        job(1, wednesday.addDays(-9), wednesday),      // started this week, made the one before
        job(2, wednesday, std::nullopt),                 // never started: the week it was made
        job(3, std::nullopt, std::nullopt),              // neither: the week of the distant past
        job(4, wednesday.addDays(-7), wednesday.addDays(-7)),
        job(5, std::nullopt, wednesday.addDays(1)),
    };
    const QHash<QDateTime, QList<WorkflowJob>> weeks = jobsByWeek(jobs);
    // A key with no jobs gives an empty list instead of failing, so a misplaced job shows as a
    // difference in ids.
    const auto ids = [&weeks](const QDateTime &key) {
        QList<qint64> found;
        for (const WorkflowJob &each : weeks.value(key))
            found.append(each.id);
        return found;
    };
    EXPECT_EQ(weeks.size(), 3);
    EXPECT_EQ(ids(monday), (QList<qint64>{1, 2, 5})) << "in input order";
    EXPECT_EQ(ids(calendar.weekStart(wednesday.addDays(-7))), (QList<qint64>{4}));
    // A job without any time is not dropped. It is filed under the week that holds the first day
    // of year 1, so callers that add up the weeks still see it.
    const QDateTime past = calendar.weekStart(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(ids(past), (QList<qint64>{3}));
    EXPECT_TRUE(jobsByWeek({}).isEmpty());
}

// Cancelled, skipped and running runs are left out of the denominator, so a burst of cancellations
// moves neither rate.
TEST(ActionsMetricsTest, RatesCountOnlyPassedAndFailed)
{
    // The five numbers are succeeded, failed, cancelled, skipped and running, in the order the
    // outcomes have elsewhere. Here 1 of 4 decided runs failed.
    const OutcomeCounts mixed{3, 1, 0, 0, 0};
    EXPECT_EQ(mixed.decided(), 4);
    EXPECT_EQ(mixed.failureRate(), 0.25);
    EXPECT_EQ(mixed.passRate(), 0.75);
    const OutcomeCounts cancelledOnly{0, 0, 5, 0, 0};
    // With nothing decided the rate would be 0 / 0. It is absent, so that it cannot be mistaken
    // for a workflow that never fails.
    EXPECT_EQ(cancelledOnly.failureRate(), std::nullopt);
    EXPECT_EQ(cancelledOnly.passRate(), std::nullopt);
    EXPECT_EQ(cancelledOnly.total(), 5);

    // Each run tests a separate rule: a cancelled run has a duration, a neutral one counts as
    // skipped and has none, and one that ends before it starts has an outcome but no time.
    const QList<WorkflowRun> runs{make({.id = 1, .conclusion = "cancelled", .created = at("2025-03-01T10:00:00Z")}),
                                  make({.id = 2, .conclusion = "neutral", .created = at("2025-03-01T10:00:00Z")}),
                                  make({.id = 3, .conclusion = "success", .created = at("2025-03-01T10:00:00Z"), .seconds = -5})};
    const PeriodSummary summary = PeriodSummary::of(runs);
    EXPECT_EQ(summary.runs, 3);
    EXPECT_EQ(summary.runTime, 60) << "the cancelled run's minute; neither the skipped nor the backwards one";
    EXPECT_EQ(summary.duration.count, 1);
    // The backwards run still counts as a success here although it added nothing to the run time:
    // outcomes and durations are gathered independently.
    EXPECT_EQ(summary.counts, (OutcomeCounts{1, 0, 1, 1, 0}));
}

// A fixed window of thirty days from 1 March, split at 16 March, with the thirty days from 30
// January as the period before. The previous period ends exactly where the window starts, so no
// run belongs to both.
ActionsPeriods thirtyDays()
{
    const QDateTime start = at("2025-03-01T00:00:00Z");
    const QDateTime end = at("2025-03-31T00:00:00Z");
    return {start, end, start.addSecs(start.secsTo(end) / 2), at("2025-01-30T00:00:00Z"), start};
}

// The change is the newer half's median over the older half's, less one. It is withheld where a
// few runs or very short ones would make the ratio meaningless.
TEST(ActionsMetricsTest, AWorkflowsSlowdownNeedsFiveTimedRunsInEachHalfAndAHalfMinuteMedian)
{
    struct Case
    {
        int older, newer;
        double olderSeconds, newerSeconds;
        std::optional<double> change;
    };
    // Four older runs are one too few, however many newer ones there are. 90 against 60 seconds
    // gives 0.5, and 45 against 60 gives -0.25. An older median of 29 seconds is just under the
    // half minute, so even a tenfold rise is not reported.
    const Case cases[] = {
        {4, 20, 60, 90, std::nullopt},
        {5, 5, 60, 90, 0.5},
        {5, 5, 60, 45, -0.25},
        {5, 5, 29, 300, std::nullopt},
    };
    const ActionsPeriods periods = thirtyDays();
    for (const Case &c : cases) {
        QList<WorkflowRun> runs;
        // The older runs fall on 2 March and the newer ones on 30 March, well clear of the middle
        // on the 16th.
        for (int i = 0; i < c.older; ++i)
            runs.append(make({.id = i + 1, .created = periods.windowStart.addDays(1), .seconds = c.olderSeconds}));
        // Ids start at 100 so that they cannot meet those of the older runs, of which there are at
        // most five.
        for (int i = 0; i < c.newer; ++i)
            runs.append(make({.id = 100 + i, .created = periods.windowEnd.addDays(-1), .seconds = c.newerSeconds}));
        const std::optional<WorkflowStats> stats = WorkflowStats::of(QStringLiteral("acme/api#1"), runs, {}, periods);
        ASSERT_TRUE(stats.has_value());
        EXPECT_EQ(stats->durationChange.has_value(), c.change.has_value()) << c.older << ' ' << c.olderSeconds;
        if (c.change) {
            EXPECT_DOUBLE_EQ(*stats->durationChange, *c.change);
        }
    }
    // A run on 31 January lies in the period before. That alone does not give a workflow figures:
    // it needs a run in the window itself.
    EXPECT_EQ(WorkflowStats::of(QStringLiteral("acme/api#1"),
                                QList{make({.id = 1, .created = periods.previousStart.addDays(1)})}, {}, periods),
              std::nullopt)
        << "no run in the window";
}

// Two signs of flakiness are told apart: separate runs of one commit with opposite results, and a
// single run that passed on a later attempt.
TEST(ActionsMetricsTest, ReRunsAndMixedCommits)
{
    const ActionsPeriods periods = thirtyDays();
    const QDateTime day = periods.windowStart.addDays(3);
    // Commit a failed and passed, so it is mixed. Commit b failed and was cancelled, which proves
    // nothing. Runs 5 and 6 are later attempts, and only run 6 passed. Run 7 is the newest and has
    // not finished.
    const QList<WorkflowRun> runs{
        make({.id = 1, .conclusion = "failure", .created = day, .sha = "a"}),
        make({.id = 2, .conclusion = "success", .created = day.addSecs(60), .sha = "a"}),
        make({.id = 3, .conclusion = "failure", .created = day, .sha = "b"}),
        make({.id = 4, .conclusion = "cancelled", .created = day, .sha = "b"}),
        make({.id = 5, .conclusion = "failure", .created = day, .attempt = 3, .sha = "c"}),
        make({.id = 6, .conclusion = "success", .created = day, .attempt = 2, .sha = "d"}),
        make({.id = 7, .conclusion = "", .created = day.addSecs(120), .sha = "e"}),
    };
    const std::optional<WorkflowStats> stats = WorkflowStats::of(QStringLiteral("acme/api#1"), runs, {}, periods);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->mixedCommits, 1);
    // Retried counts attempts above one whatever their result, so the failed third attempt is
    // included.
    EXPECT_EQ(stats->retried, 2);
    EXPECT_EQ(stats->passedOnRetry, 1);
    EXPECT_EQ(stats->runs.first().id, 7) << "newest first";
    EXPECT_EQ(stats->counts.running, 1);
    // The cancelled run is timed and the running one is not, which leaves six of seven.
    EXPECT_EQ(stats->duration.count, 6);
    EXPECT_EQ(stats->repoName(), QStringLiteral("api"));
    // The short name is the last part that is not empty: a trailing slash does not produce an
    // empty name, and a name without an owner stays as it is.
    for (const auto &[repo, name] : {std::pair{"acme/", "acme"}, std::pair{"web", "web"}, std::pair{"", ""}})
        EXPECT_EQ(shortRepoName(QString::fromLatin1(repo)), QString::fromLatin1(name)) << repo;
    EXPECT_EQ(stats->events(), QStringList{QStringLiteral("push")});
    // The address is built from the file name at the end of the workflow's path, not from the
    // workflow's numeric id.
    EXPECT_EQ(stats->actionsURL()->toString(), QStringLiteral("https://github.com/acme/api/actions/workflows/w1.yml"));
}

// A workflow's default-branch health needs its repository and that repository's default branch;
// its events are its runs' distinct events in order; a repository counts its red workflows; an
// event whose runs all still run has counts but no time.
TEST(ActionsMetricsTest, BranchHealthNeedsTheRepositorysDefaultBranchAndEventsAreDistinct)
{
    const ActionsPeriods periods = thirtyDays();
    const QDateTime day = periods.windowStart.addDays(3);
    // The input is not in order of time, so the results below cannot come from input order. Run 4
    // is the newest but is a pull request.
    const QList<WorkflowRun> runs{
        make({.id = 1, .conclusion = "failure", .created = day.addSecs(120), .event = "schedule"}),
        make({.id = 2, .conclusion = "success", .created = day.addSecs(60), .event = "push"}),
        make({.id = 3, .conclusion = "success", .created = day, .event = "schedule"}),
        make({.id = 4, .conclusion = "failure", .created = day.addSecs(180), .event = "pull_request"}),
    };
    ActionsRepository known;
    known.name = QStringLiteral("acme/api");
    known.defaultBranch = QStringLiteral("main");
    ActionsRepository noBranch = known;
    noBranch.defaultBranch.reset();
    // The same runs are used for each row, so any difference in health comes from what is known
    // about the repository.
    const struct
    {
        const char *what;
        QMap<QString, ActionsRepository> repositories;
        bool hasHealth;
    } cases[] = {
        {"the repository and its default branch are known", {{known.name, known}}, true},
        {"the repository is missing", {}, false},
        {"the repository has no default branch recorded", {{noBranch.name, noBranch}}, false},
    };
    for (const auto &c : cases) {
        const std::optional<WorkflowStats> stats = WorkflowStats::of(QStringLiteral("acme/api#1"), runs, c.repositories, periods);
        ASSERT_TRUE(stats.has_value()) << c.what;
        EXPECT_EQ(stats->defaultBranch.has_value(), c.hasHealth) << c.what;
        // The events are sorted and the second schedule run adds no second entry. They do not
        // depend on the default branch being known.
        EXPECT_EQ(stats->events(), (QStringList{QStringLiteral("pull_request"), QStringLiteral("push"), QStringLiteral("schedule")}))
            << c.what;
        if (stats->defaultBranch) {
            // The pull request's failure is newest but not considered: the schedule's failure is.
            EXPECT_TRUE(stats->defaultBranch->isRed) << c.what;
            // Of the runs considered, the push passed at 60 seconds and the schedule failed at
            // 120, so the branch has been red since the latter.
            EXPECT_EQ(stats->defaultBranch->redSince, day.addSecs(120)) << c.what;
            // The same workflow is passed twice to get two red ones. Their joint run time is twice
            // stats->runTime against a total of four times that, hence a share of one half.
            const RepoStats repo = RepoStats::of(known.name, {*stats, *stats}, {}, periods.windowStart, periods.windowEnd,
                                                 stats->runTime * 4);
            EXPECT_EQ(repo.redWorkflowCount(), 2) << c.what;
            EXPECT_DOUBLE_EQ(repo.share, 0.5) << c.what;
        }
    }

    // Runs that have not finished are still counted under their event, but the sum of their times
    // is zero and there is nothing to take a percentile of.
    const QList<WorkflowRun> running{make({.id = 5, .conclusion = "", .created = day}),
                                     make({.id = 6, .conclusion = "", .created = day.addSecs(60)})};
    const EventStats event = EventStats::of(QStringLiteral("push"), running);
    EXPECT_EQ(event.counts.running, 2);
    EXPECT_EQ(event.duration.count, 0);
    EXPECT_EQ(event.runTime, 0.0);
}

// Equality is deliberately narrower than the record. Code that compares two of these to detect a
// change will not see one in labels, weeks, queue, re-runs or share.
TEST(ActionsMetricsTest, AJobsFiguresAreOneByNameCountsAndRunTimeAlone)
{
    JobStats test;
    test.name = QStringLiteral("test");
    test.counts = {4, 1, 0, 0, 0};
    test.runTime = 600;
    test.labels = {QStringLiteral("ubuntu-latest")};
    // Every field that takes no part in equality is changed at once; if any of them were compared,
    // the next check would fail.
    JobStats sameJobElsewhere = test;
    sameJobElsewhere.labels = {QStringLiteral("gpu"), QStringLiteral("macos-14")};
    sameJobElsewhere.weeks = {{QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC), PercentileStat::of({30})}};
    sameJobElsewhere.queue = PercentileStat::of({5, 9});
    sameJobElsewhere.passedOnRetry = 2;
    sameJobElsewhere.share = 0.4;
    EXPECT_EQ(sameJobElsewhere, test) << "labels, weeks, queue, re-runs and share take no part";
    // Equal values must have equal hashes, or a QSet or QHash could hold the same job twice.
    EXPECT_EQ(qHash(sameJobElsewhere), qHash(test));

    struct Case
    {
        const char *name;
        std::function<void(JobStats &)> change;
    };
    // The reverse direction: each of these changes one compared field and must be enough to make
    // the jobs unequal.
    const Case differing[] = {
        {"name", [](JobStats &j) { j.name = QStringLiteral("lint"); }},
        {"a count", [](JobStats &j) { j.counts.running = 1; }},
        {"run time", [](JobStats &j) { j.runTime = 601; }},
    };
    for (const Case &c : differing) {
        JobStats other = test;
        c.change(other);
        EXPECT_NE(other, test) << c.name;
    }
    // Only the name is hashed: a job whose counts moved still hashes where it was.
    JobStats moved = test;
    // The two jobs are now unequal and still share a hash. That is allowed, since a hash table
    // settles collisions with the equality operator.
    moved.counts.succeeded = 9;
    EXPECT_EQ(qHash(moved), qHash(test));
}

// Equality and hash are checked side by side: a field added to one and forgotten in the other
// would either split equal records or make distinct ones collide.
TEST(ActionsMetricsTest, EqualRecordsHashAlikeAndEachFieldTakesPart)
{
    const ActionsPeriods periods = thirtyDays();
    const QDateTime day = periods.windowStart.addDays(3);
    QList<WorkflowRun> runs;
    // Runs 3 and 6 fail and the others pass, with durations from 60 to 360 seconds, so the base
    // record has real values in its counts, percentiles and histogram.
    for (qint64 id = 1; id <= 6; ++id)
        runs.append(make({.id = id, .conclusion = id % 3 ? "success" : "failure", .created = day.addSecs(id * 600),
                          .seconds = 60.0 * double(id)}));
    QMap<QString, ActionsRepository> repositories;
    // Without this repository the record would have no default-branch health, and the changes to
    // it below would have nothing to act on.
    repositories.insert(QStringLiteral("acme/api"), {QStringLiteral("acme/api"), QStringLiteral("main"), day.addDays(-60), day});
    const std::optional<WorkflowStats> made = WorkflowStats::of(QStringLiteral("acme/api#1"), runs, repositories, periods);
    ASSERT_TRUE(made.has_value());
    ASSERT_TRUE(made->defaultBranch.has_value());
    const WorkflowStats base = *made;
    const WorkflowStats copy = base;
    EXPECT_EQ(qHash(copy), qHash(base));
    // The seed must be handled consistently too, since Qt's containers hash with a seed of their
    // own.
    EXPECT_EQ(qHash(copy, 7), qHash(base, 7));

    struct Change
    {
        const char *what;
        std::function<void(WorkflowStats &)> apply;
    };
    // Each change touches one field, some of them nested several levels down. The duration change
    // is absent in the base because all six runs are in the older half, so setting it to 0.0 tests
    // absent against zero.
    const QList<Change> changes{
        {"name", [](WorkflowStats &w) { w.name += u'!'; }},
        {"a run", [](WorkflowStats &w) { w.runs[0].attempt = 2; }},
        {"counts", [](WorkflowStats &w) { ++w.counts.cancelled; }},
        {"a percentile", [](WorkflowStats &w) { w.duration.p90 = *w.duration.p90 + 1; }},
        {"run time", [](WorkflowStats &w) { w.runTime += 1; }},
        {"the default branch's recoveries", [](WorkflowStats &w) { w.defaultBranch->recoveries.append(60); }},
        {"no default branch", [](WorkflowStats &w) { w.defaultBranch.reset(); }},
        {"a duration change", [](WorkflowStats &w) { w.durationChange = 0.0; }},
        {"the period before", [](WorkflowStats &w) { w.previous.runs = 3; }},
        {"the histogram", [](WorkflowStats &w) { ++w.histogram.counts[5]; }},
        {"a week", [](WorkflowStats &w) { w.weeks[0].runTime += 1; }},
    };
    for (const Change &change : changes) {
        // Starting from a fresh copy keeps the changes from adding up.
        WorkflowStats changed = base;
        change.apply(changed);
        // Checked first, because a change that left the records equal would make the comparison of
        // hashes wrong rather than merely weak.
        ASSERT_NE(changed, base) << change.what;
        EXPECT_NE(qHash(changed), qHash(base)) << change.what;
    }

    // 0 and -0 are one number; absent and present 0 are not the same value.
    PeriodSummary zero;
    PeriodSummary negativeZero;
    // -0.0 equals 0.0 but differs from it in its sign bit, so a hash taken over the raw bytes
    // would break the rule that equal values hash alike.
    negativeZero.runTime = -0.0;
    ASSERT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    PercentileStat absent;
    // The count is 0 in both records, so only the presence of the three percentiles tells them
    // apart.
    PercentileStat atZero{0.0, 0.0, 0.0, 0};
    ASSERT_NE(absent, atZero);
    EXPECT_NE(qHash(absent), qHash(atZero));

    // The records hash in sets and as keys, as values do.
    const ActionsAttention red{ActionsAttention::Kind::Red, base, QStringLiteral("Failing")};
    // The workflow and message are the same as in the item above, so only the kind can keep the
    // two apart in the set.
    const ActionsAttention failing{ActionsAttention::Kind::Failing, base, QStringLiteral("Failing")};
    const QSet<ActionsAttention> attention{red, failing, red};
    EXPECT_EQ(attention.size(), 2);
    const RepoStats repo = RepoStats::of(QStringLiteral("acme/api"), {base}, {}, periods.windowStart, periods.windowEnd,
                                         base.runTime);
    EXPECT_EQ(qHash(repo), qHash(RepoStats(repo)));
    // Two records computed separately from the same runs are equal, so the set keeps one.
    EXPECT_EQ(QSet<EventStats>({EventStats::of(QStringLiteral("push"), runs), EventStats::of(QStringLiteral("push"), runs)}).size(), 1);
}

// A recovery spans from the first failure of a red stretch to the end of the run that passes.
// Further failures and cancellations in between neither restart nor close it.
TEST(ActionsMetricsTest, DefaultBranchHealthWalksFailuresToTheirFix)
{
    const QDateTime day = at("2025-03-10T00:00:00Z");
    // Failures at 9:00 and 10:00 are fixed by the run that starts at 11:30 and ends at 12:00. The
    // pull request and the feature branch failed as well, but neither says anything about the
    // default branch.
    QList<WorkflowRun> runs{
        make({.id = 1, .conclusion = "success", .created = day.addSecs(8 * 3600)}),
        make({.id = 2, .conclusion = "failure", .created = day.addSecs(9 * 3600)}),
        make({.id = 3, .conclusion = "failure", .created = day.addSecs(10 * 3600)}),
        make({.id = 4, .conclusion = "cancelled", .created = day.addSecs(11 * 3600)}),
        make({.id = 5, .conclusion = "success", .created = day.addSecs(11 * 3600 + 1800), .seconds = 1800}),
        make({.id = 6, .conclusion = "failure", .created = day.addSecs(9 * 3600), .event = "pull_request"}),
        make({.id = 7, .conclusion = "failure", .created = day.addSecs(9 * 3600), .branch = "feature"}),
    };
    std::optional<BranchHealth> health = BranchHealth::of(runs, QStringLiteral("main"), day);
    ASSERT_TRUE(health.has_value());
    EXPECT_FALSE(health->isRed);
    EXPECT_EQ(health->redSince, std::nullopt);
    // From 9:00 to 12:00 is three hours: the first failure counts, not the second, and the end of
    // the fixing run, not its start.
    EXPECT_EQ(health->recoveries, QList<double>{3 * 3600.0});
    // The cancelled run is missing from the counts and from the recent runs: it decided nothing
    // about the branch.
    EXPECT_EQ(health->counts, (OutcomeCounts{2, 2, 0, 0, 0}));
    EXPECT_EQ(health->recent.size(), 4);
    EXPECT_EQ(health->recent.first().id, 5);
    // Recoveries belong to the window in which the fix came, so one that was complete a day before
    // the window is left out.
    EXPECT_TRUE(BranchHealth::of(runs, QStringLiteral("main"), day.addDays(1))->recoveries.isEmpty())
        << "fixed before the window";

    // A failure after the fix opens a new red stretch, dated from itself and not from the earlier
    // failures.
    runs.append(make({.id = 8, .conclusion = "failure", .created = day.addSecs(13 * 3600)}));
    health = BranchHealth::of(runs, QStringLiteral("main"), day);
    EXPECT_TRUE(health->isRed);
    EXPECT_EQ(health->redSince, day.addSecs(13 * 3600));
    // These two are the pull request and the feature branch run. With no run that qualifies there
    // is no health at all, which differs from a branch that is healthy.
    EXPECT_EQ(BranchHealth::of(QList{runs[5], runs[6]}, QStringLiteral("main"), day), std::nullopt);
}

// A branch's whole history is walked for its state and counts, but only its newest runs are kept
// for the strip: a copy of every run made each window's figures far larger than they need be.
TEST(ActionsMetricsTest, DefaultBranchHealthKeepsOnlyItsNewestRunsButCountsThemAll)
{
    const QDateTime day = at("2025-03-10T00:00:00Z");
    // Three times the limit, so that the cap on kept runs clearly takes effect and the counts
    // cannot be derived from the kept ones.
    const qsizetype total = BranchHealth::recentKept * 3;
    QList<WorkflowRun> runs;
    // Success and failure alternate a minute apart, beginning with a success, so each failure but
    // the last is fixed by the run after it.
    for (qsizetype i = 0; i < total; ++i)
        runs.append(make({.id = i + 1, .conclusion = i % 2 ? "failure" : "success", .created = day.addSecs(i * 60)}));
    const QDateTime windowStart = day.addSecs(10 * 60); // the first ten before the window
    const std::optional<BranchHealth> health = BranchHealth::of(runs, QStringLiteral("main"), windowStart);
    ASSERT_TRUE(health.has_value());
    ASSERT_EQ(health->recent.size(), BranchHealth::recentKept);
    EXPECT_EQ(health->recent.first().id, total) << "newest first";
    // The kept runs are the newest ones without gaps: ids run from the total down to the total
    // less the limit, plus one.
    EXPECT_EQ(health->recent.last().id, total - BranchHealth::recentKept + 1);
    EXPECT_EQ(health->counts.total(), total - 10) << "every run in the window is counted";
    EXPECT_TRUE(health->isRed);
    // The first fix in the window, at minute ten, ends a failure from minute nine, before the
    // window. It still counts, because the fix decides. The last failure has no fix.
    EXPECT_EQ(health->recoveries.size(), (total - 10) / 2) << "every fix in the window";

    // The same runs go through the whole computation, to show that the totals over all workflows
    // are summed from the counts and not from the capped list.
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    ActionsRepository repository;
    repository.name = QStringLiteral("acme/api");
    repository.defaultBranch = QStringLiteral("main");
    repository.coveredFrom = day.addDays(-400);
    history.repositories.insert(repository.name, repository);
    for (const WorkflowRun &run : std::as_const(runs))
        history.runs.insert(run.id, run);
    // The moment given is one minute after the last run was created, so the window's excluded end
    // does not cut off any run.
    const ActionsMetrics metrics = ActionsMetrics::compute(history, MetricsWindow{30}, {}, day.addSecs(total * 60));
    ASSERT_EQ(metrics.workflows.size(), 1);
    EXPECT_EQ(metrics.defaultBranchCounts, metrics.workflows.first().defaultBranch->counts);
    EXPECT_EQ(metrics.defaultBranchCounts.total(), total) << "the window's default-branch runs, all of them";
}

// The runs are default-made and only their number matters here: it breaks ties within one kind of
// attention. The counts are set by each test and need not agree with it.
WorkflowStats workflowWith(const char *id, qsizetype runs)
{
    WorkflowStats stats;
    stats.id = QString::fromLatin1(id);
    stats.runs.resize(runs);
    return stats;
}

TEST(ActionsMetricsTest, TheAttentionListSaysWhyAndOrdersByKindThenRuns)
{
    // The messages contain numbers formatted for the locale, so the default is fixed to US English
    // for the test. It is global to the process and is put back at the end for the tests that
    // follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now = at("2025-03-31T00:00:00Z");

    // This workflow qualifies as red, flaky and slower at once and gets an item for each. Its 9
    // failures in 10 do not add a failing item: being red already covers that.
    WorkflowStats red = workflowWith("acme/a#1", 10);
    red.defaultBranch = BranchHealth{true, now.addSecs(-2 * 3600), {}, {1, 9, 0, 0, 0}, {}};
    red.passedOnRetry = 2;
    red.mixedCommits = 1;
    // 2 passes on a re-run and 1 mixed commit are 3 in 60, exactly 5 percent, which is enough to
    // be listed.
    red.counts = {30, 30, 0, 0, 0};
    red.durationChange = 0.25;
    // Exactly 60 seconds and exactly 25 percent slower are both still enough to be listed as
    // slower.
    red.duration.median = 60;

    WorkflowStats failing = workflowWith("acme/b#2", 40);
    // 3 failures among 15 decided runs are the 20 percent in the message.
    failing.defaultBranch = BranchHealth{false, std::nullopt, {}, {12, 3, 0, 0, 0}, {}};
    WorkflowStats notFailing = workflowWith("acme/c#3", 5);
    // Every decided run failed, but two are too few to draw attention.
    notFailing.defaultBranch = BranchHealth{false, std::nullopt, {}, {0, 2, 0, 0, 0}, {}};
    WorkflowStats barelyNotFlaky = workflowWith("acme/d#4", 61);
    barelyNotFlaky.passedOnRetry = 2;
    barelyNotFlaky.mixedCommits = 1;
    // 3 in 61 is about 4.9 percent, just short of what the red workflow reaches with 3 in 60.
    barelyNotFlaky.counts = {61, 0, 0, 0, 0};
    WorkflowStats flakyBig = workflowWith("acme/e#5", 90);
    flakyBig.passedOnRetry = 5;
    flakyBig.counts = {80, 10, 0, 0, 0};
    WorkflowStats notSlower = workflowWith("acme/f#6", 3);
    notSlower.durationChange = 0.5;
    // Half as slow again, but the median is a tenth of a second too short for the change to be
    // reported.
    notSlower.duration.median = 59.9;

    const QList<ActionsAttention> items
        = ActionsAttention::list({red, failing, notFailing, barelyNotFlaky, flakyBig, notSlower}, now);
    QStringList ids;
    QStringList messages;
    for (const ActionsAttention &item : items) {
        ids.append(item.id());
        messages.append(item.message);
    }
    // An id joins the raw number of its kind to the workflow's key, so a workflow listed three
    // times has three distinct ids. Within kind 1 the workflow with 90 runs comes before the one
    // with 10.
    EXPECT_EQ(ids, (QStringList{"0-acme/a#1", "1-acme/e#5", "1-acme/a#1", "2-acme/a#1", "3-acme/b#2"}));
    EXPECT_EQ(messages, (QStringList{"Failing on the default branch for 2.0h", "5 passed on a re-run, 0 commits both failed and passed",
                                     "2 passed on a re-run, 1 commits both failed and passed",
                                     "25% slower in the second half of the window", "20% of default-branch runs failed"}));
    // Raw values beyond the last kind are refused instead of being cast to a kind that does not
    // exist.
    EXPECT_EQ(ActionsAttention::kindFromRaw(4), std::nullopt);
    EXPECT_EQ(ActionsAttention::kindFromRaw(3), ActionsAttention::Kind::Failing);
    QLocale::setDefault(previous);
}

// Some events have labels of their own. Others are made readable by turning underscores into
// spaces and capitalising each word, so a new kind of event gets a usable label without a change
// here.
TEST(ActionsMetricsTest, EventLabels)
{
    const std::pair<const char *, const char *> cases[] = {
        {"push", "Push"}, {"pull_request_target", "Pull request (target)"}, {"workflow_dispatch", "Manual"},
        {"dynamic", "GitHub (Dependabot, Pages)"}, {"repository_dispatch", "Repository Dispatch"},
        {"pull_request_review", "Pull Request Review"}, {"Push", "Push"}, {"", ""},
    };
    for (const auto &[event, label] : cases)
        EXPECT_EQ(workflowEventLabel(QString::fromLatin1(event)), QString::fromLatin1(label)) << event;
}

// A name ending in a closing bracket is cut at its first opening one and trimmed, so "test (a)
// (b)" becomes "test". If that leaves nothing, as for "(matrix)", or the name does not end in a
// bracket, it stays whole, spaces included.
TEST(ActionsMetricsTest, JobGroupNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"test (ubuntu-latest, 18)", "test"}, {"test (macos-latest, 20)", "test"}, {"test", "test"}, {"Test (a)", "Test"},
        {"deploy  (prod)", "deploy"}, {"test (a) (b)", "test"}, {"a(b)c)", "a"}, {"(matrix)", "(matrix)"},
        {"lint (fast", "lint (fast"}, {"x (a) y", "x (a) y"}, {"build\n(linux)", "build"}, {" \t(x)", " \t(x)"},
    };
    for (const auto &[name, group] : cases)
        EXPECT_EQ(jobGroupName(QString::fromLatin1(name)), QString::fromLatin1(group)) << name;
}

// The job is made ten seconds before it starts, so each has a wait of exactly 10. It is completed
// whatever the conclusion, and skipped jobs get times as well, to show that those are ignored.
WorkflowJob job(qint64 id, const char *name, qint64 attempt, const char *conclusion, const QDateTime &start, double seconds,
                QStringList labels = {})
{
    WorkflowJob j;
    j.id = id;
    j.name = QString::fromLatin1(name);
    j.runAttempt = attempt;
    j.status = QStringLiteral("completed");
    j.conclusion = QString::fromLatin1(conclusion);
    j.createdAt = start.addSecs(-10);
    j.startedAt = start;
    j.completedAt = start.addMSecs(qint64(seconds * 1000));
    j.labels = std::move(labels);
    return j;
}

// Figures come from the jobs of each run's current attempt. Earlier attempts serve only to tell
// whether a pass followed a failure.
TEST(ActionsMetricsTest, JobStatisticsFoldMatrixVariantsAndCountPassesOnARetry)
{
    const QDateTime day = at("2025-03-12T10:00:00Z");
    const WorkflowRun rerun = make({.id = 1, .created = day, .attempt = 2});
    const WorkflowRun stale = make({.id = 2, .created = day, .attempt = 2});
    const WorkflowRun timedOut = make({.id = 3, .created = day, .attempt = 2});
    QHash<qint64, QList<WorkflowJob>> jobs;
    // All three runs are at attempt 2. Of this one's jobs, the first attempt's failure is not
    // counted but makes the later pass on ubuntu a pass on a retry. The macos variant has no
    // earlier failure.
    jobs.insert(1, {job(10, "test (ubuntu)", 1, "failure", day, 100), job(11, "test (ubuntu)", 2, "success", day, 120, {"ubuntu-latest"}),
                    job(12, "test (macos)", 2, "success", day, 300, {"macos-latest", "ubuntu-latest"}),
                    job(13, "lint", 2, "skipped", day, 5)});
    // Only jobs of the first attempt are stored for a run now at its second, so they are out of
    // date and add nothing.
    jobs.insert(2, {job(20, "test (ubuntu)", 1, "success", day, 50)});
    // Two kinds of first attempt are compared: a time-out and a cancellation, each followed by a
    // pass.
    jobs.insert(3, {job(30, "build", 1, "timed_out", day, 10), job(31, "build", 2, "success", day, 400),
                    job(32, "deploy (x)", 1, "cancelled", day, 10), job(33, "deploy (x)", 2, "success", day, 0)});
    const QList<JobStats> stats = jobStats(QList{rerun, stale, timedOut}, jobs, actionsdates::distantPast(), day);
    QStringList names;
    for (const JobStats &s : stats)
        names.append(s.name);
    // test has 120 + 300 = 420 seconds and build has 400. deploy and lint both have none, so their
    // names decide.
    EXPECT_EQ(names, (QStringList{"test", "build", "deploy", "lint"})) << "run time, then name";
    const JobStats &test = stats[0];
    EXPECT_EQ(test.counts, (OutcomeCounts{2, 0, 0, 0, 0})) << "only the current attempt, stale run none";
    EXPECT_EQ(test.passedOnRetry, 1);
    // Labels of all variants are merged without duplicates and sorted: ubuntu-latest appears on
    // two jobs but once here.
    EXPECT_EQ(test.labels, (QStringList{"macos-latest", "ubuntu-latest"}));
    EXPECT_EQ(test.runTime, 420);
    EXPECT_EQ(test.queue.median, 10);
    // The total of 820 is 420 for test, 400 for build and nothing for the other two.
    EXPECT_DOUBLE_EQ(test.share, 420.0 / 820.0);
    EXPECT_EQ(stats[1].passedOnRetry, 1) << "a time-out is a failure";
    EXPECT_EQ(stats[2].passedOnRetry, 0) << "a cancellation is not";
    EXPECT_EQ(stats[3].counts.skipped, 1);
    // The skipped job had five seconds between its times, but they are not measured.
    EXPECT_EQ(stats[3].duration.count, 0);
    EXPECT_TRUE(test.weeks.isEmpty()) << "the distant past asks for no weeks";

    const QDateTime monday = IsoCalendar::shared().weekStart(day);
    // The span from the Monday before to this Wednesday touches two weeks, and each of them gets
    // an entry.
    const QList<JobStats> weekly = jobStats(QList{rerun}, jobs, monday.addDays(-7), day);
    ASSERT_EQ(weekly.first().weeks.size(), 2);
    EXPECT_EQ(weekly.first().weeks[0].second.count, 0) << "a week without a run keeps its entry";
    // The ubuntu and macos jobs of the second attempt fall in the current week.
    EXPECT_EQ(weekly.first().weeks[1].second.count, 2);
    // A start after the end gives no weeks, while the other figures are still worked out.
    EXPECT_TRUE(jobStats(QList{rerun}, jobs, day.addDays(14), day).first().weeks.isEmpty());
    // The runs select the jobs: with no runs, the stored jobs are not looked at.
    EXPECT_TRUE(jobStats({}, jobs, monday, day).isEmpty());
}

// The largest series are chosen by their total over the whole span, not point by point, so a
// series keeps its identity from one period to the next.
TEST(ActionsMetricsTest, StackedRunTimeKeepsTheSevenLargestAndFoldsTheRest)
{
    const QDateTime day = at("2025-03-12T10:00:00Z");
    QList<StackedRunTime::Value> values;
    // Eight series from 100 down to 93 are one more than the limit, so only r7 is folded.
    for (int i = 0; i < 8; ++i)
        values.append({day, QStringLiteral("r%1").arg(i), double(100 - i)});
    // A minute later is still the same day, so this adds to r7's 93 there instead of making a
    // point of its own.
    values.append({day.addSecs(60), QStringLiteral("r7"), 1});
    const StackedRunTime stacked = StackedRunTime::of(values, Granularity::Day, 7);
    EXPECT_EQ(stacked.series, (QStringList{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "Others"}));
    // One day with seven named series and the folded one makes eight points.
    EXPECT_EQ(stacked.points.size(), 8);
    const auto others = std::find_if(stacked.points.cbegin(), stacked.points.cend(),
                                     [](const StackedRunTime::Point &p) { return p.series == StackedRunTime::others; });
    ASSERT_NE(others, stacked.points.cend());
    EXPECT_EQ(others->value, 94);
    // Removing the last two values removes r7 altogether. Seven series fit the limit exactly, and
    // then there is no entry for the rest.
    values.removeLast();
    values.removeLast();
    EXPECT_FALSE(StackedRunTime::of(values, Granularity::Day, 7).series.contains(StackedRunTime::others));
    // The totals are equal and b comes first in the input, so a is kept because of its name and
    // not its place.
    const QList<StackedRunTime::Value> tie{{day, QStringLiteral("b"), 5}, {day, QStringLiteral("a"), 5}};
    EXPECT_EQ(StackedRunTime::of(tie, Granularity::Day, 1).series, (QStringList{"a", "Others"}));
    // Plain text order decides a tie: by scalar value (U+FF21 before U+1F680, which UTF-16 units
    // would swap) and the same for an accent composed or typed as a letter and a mark.
    const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80" "ci");
    const QString wide = QString::fromUtf8("\xEF\xBC\xA1" "pp");
    const QList<StackedRunTime::Value> beyond{{day, rocket, 5}, {day, wide, 5}};
    EXPECT_EQ(StackedRunTime::of(beyond, Granularity::Day, 1).series, (QStringList{wide, "Others"}));
    // The literals are split after the escapes because a hex escape takes in every hex digit that
    // follows, and a and b are hex digits.
    const QString composed = QString::fromUtf8("\xC3\xA9" "a"); // "éa", composed
    const QString decomposed = QString::fromUtf8("e\xCC\x81" "b"); // "éb", a letter and a mark
    // Compared raw, the plain e of the second form would sort before the composed letter. Treated
    // as the same letter, the names differ only in a and b, and the composed one comes first.
    const QList<StackedRunTime::Value> accents{{day, decomposed, 5}, {day, composed, 5}};
    EXPECT_EQ(StackedRunTime::of(accents, Granularity::Day, 1).series, (QStringList{composed, "Others"}));
    EXPECT_EQ(StackedRunTime::of({}, Granularity::Day, 7), StackedRunTime{});
}

// The periods are laid out from the two bounds and then filled, so a chart has no gaps on days
// without runs.
TEST(ActionsMetricsTest, BucketsCoverEveryPeriodFromTheFirstThroughTheLast)
{
    const QDateTime from = at("2025-03-03T12:00:00Z");
    const QList<WorkflowRun> runs{make({.id = 1, .created = from}), make({.id = 2, .conclusion = "", .created = from.addDays(2)})};
    // A first moment after the last gives no buckets.
    EXPECT_TRUE(actionsBuckets(runs, Granularity::Day, from.addDays(3), from).isEmpty());
    EXPECT_EQ(actionsBuckets(runs, Granularity::Month, from, from.addDays(1)).size(), 1);
    // The 3rd through the 6th makes four days: the one holding the last moment is included.
    const QList<ActionsBucket> days = actionsBuckets(runs, Granularity::Day, from, from.addDays(3));
    ASSERT_EQ(days.size(), 4);
    EXPECT_EQ(days[0].counts.succeeded, 1);
    EXPECT_EQ(days[0].runTime, 60);
    EXPECT_EQ(days[1].counts.total(), 0);
    // An empty day has no median, which a chart can tell from a day whose runs took no time.
    EXPECT_EQ(days[1].duration.median, std::nullopt);
    EXPECT_EQ(days[2].counts.running, 1);
    EXPECT_EQ(days[2].duration.count, 0);
    const QList<ActionsBucket> quarter = actionsBuckets(runs, Granularity::Quarter, at("2025-05-15T12:00:00Z"),
                                                        at("2025-05-16T12:00:00Z"));
    ASSERT_EQ(quarter.size(), 1);
    // The quarter starts before the requested span, at its own first day. The date is read in the
    // calendar's zone, as in UTC it could still be the day before.
    EXPECT_EQ(quarter[0].start.toTimeZone(IsoCalendar::shared().zone).date(), QDate(2025, 4, 1));
}

// One history carries a run for each rule of the window, so a change in any one rule moves several
// of the totals below.
TEST(ActionsMetricsTest, AWindowsNumbersHonourItsBoundsFiltersAndOrders)
{
    const QDateTime now = at("2025-03-31T12:00:00Z");
    const MetricsWindow window{30};
    const MetricsWindow::Interval current = window.interval(now);
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    // Coverage starts exactly where the previous period does, the latest start that still allows a
    // comparison.
    for (const char *repo : {"acme/api", "acme/web", "acme/old"})
        history.repositories.insert(QString::fromLatin1(repo), {QString::fromLatin1(repo), QStringLiteral("main"),
                                                                window.previousInterval(now).start, now});
    // Run 1 is on the start and counts, run 6 is on the end and does not. Run 5 is a second too
    // early and belongs to the period before. Run 7 is in the excluded repository. The other six
    // are within the window.
    const QList<WorkflowRun> runs{
        make({.id = 1, .repo = "acme/api", .workflow = 7, .created = current.start, .seconds = 3600}),
        make({.id = 2, .repo = "acme/web", .workflow = 3, .created = current.start.addDays(1), .seconds = 1800}),
        make({.id = 3, .repo = "acme/web", .workflow = 3, .created = current.start.addDays(2), .seconds = 100, .attempt = 2}),
        make({.id = 4, .repo = "acme/api", .workflow = 7, .created = current.start.addDays(3), .attempt = 2}),
        make({.id = 5, .repo = "acme/api", .workflow = 8, .created = current.start.addSecs(-1)}),
        make({.id = 6, .repo = "acme/api", .workflow = 7, .created = current.end}),
        make({.id = 7, .repo = "acme/old", .workflow = 9, .created = current.start.addDays(1), .event = "schedule"}),
        make({.id = 8, .repo = "acme/api", .workflow = 7, .conclusion = "skipped", .created = current.start.addDays(4),
              .event = "schedule"}),
        make({.id = 9, .repo = "acme/api", .workflow = 7, .conclusion = "skipped", .created = current.start.addDays(4),
              .event = "schedule"}),
        make({.id = 10, .repo = "acme/api", .workflow = 7, .conclusion = "failure", .created = current.start.addDays(5),
              .event = "pull_request"}),
    };
    for (const WorkflowRun &r : runs)
        history.runs.insert(r.id, r);
    OrgFilters filters;
    filters.excludedRepos.insert(QStringLiteral("acme/old"));
    const ActionsMetrics metrics = ActionsMetrics::compute(history, window, filters, now);
    EXPECT_EQ(metrics.now, current.end);
    EXPECT_EQ(metrics.windowRuns.size(), 7) << "start included, end and the excluded repository left out";
    EXPECT_EQ(metrics.repoCount, 2);
    QStringList workflows;
    for (const WorkflowStats &w : metrics.workflows)
        workflows.append(w.id);
    // Ordered by the number of runs in the window: five against two. Workflow 8 ran only before
    // the window and gets no entry.
    EXPECT_EQ(workflows, (QStringList{"acme/api#7", "acme/web#3"}));
    QStringList repos;
    for (const RepoStats &r : metrics.repos)
        repos.append(r.repo);
    // api has 3600 + 60 + 60 = 3720 seconds, with the skipped runs adding nothing, and web has
    // 1800 + 100 = 1900.
    EXPECT_EQ(repos, (QStringList{"acme/api", "acme/web"})) << "run time, not runs";
    EXPECT_EQ(metrics.repo(QStringLiteral("acme/api"))->previous.runs, 1) << "a workflow that ran only before still counts";
    EXPECT_EQ(metrics.previous.runs, 1);
    EXPECT_TRUE(metrics.hasPrevious);
    EXPECT_EQ(metrics.retried, 2);
    EXPECT_EQ(metrics.passedOnRetry, 2);
    // Runs 1 to 4 count. The two skipped schedule runs decide nothing, and the failed pull request
    // does not count although its branch is main.
    EXPECT_EQ(metrics.defaultBranchCounts, (OutcomeCounts{4, 0, 0, 0, 0}));
    QStringList events;
    for (const EventStats &e : metrics.events)
        events.append(e.event);
    // schedule has two runs and pull_request one, but both of the former were skipped, so they
    // weigh nothing and schedule comes last.
    EXPECT_EQ(events, (QStringList{"push", "pull_request", "schedule"})) << "skipped runs do not count towards the order";
    EXPECT_EQ(metrics.workflow(QStringLiteral("acme/api#99")), nullptr);
    // The lookup takes the full name with its owner. The short name is for display only, as in the
    // series below.
    EXPECT_EQ(metrics.repo(QStringLiteral("web")), nullptr);
    EXPECT_DOUBLE_EQ(metrics.repos[0].share + metrics.repos[1].share, 1.0);
    EXPECT_EQ(metrics.stackedRunTime(Granularity::Week).series, (QStringList{"api", "web"}));
    // Within one repository the series are its workflows by name; across repositories they are the
    // short repository names.
    EXPECT_EQ(metrics.repoStackedRunTime(QStringLiteral("acme/api"), Granularity::Week).series, QStringList{"W7"});

    // One second of missing history in a single repository is enough to withdraw the comparison.
    history.repositories[QStringLiteral("acme/old")].coveredFrom = window.previousInterval(now).start.addSecs(1);
    EXPECT_FALSE(ActionsMetrics::compute(history, window, filters, now).hasPrevious)
        << "every repository must reach back, the excluded one too";
    // A focus that is set but empty differs from one that is not set: the former matches no
    // repository, the latter does not restrict them.
    filters.focusRepos = NameSet{};
    EXPECT_TRUE(ActionsMetrics::compute(history, window, filters, now).windowRuns.isEmpty()) << "an empty focus leaves all out";
    // With no repositories there is nothing that reaches back, so no comparison is offered either.
    const ActionsMetrics empty = ActionsMetrics::compute(ActionsHistory{}, window, {}, now);
    EXPECT_FALSE(empty.hasPrevious);
    EXPECT_EQ(empty.duration.count, 0);
}

// Last month's numbers end where this month begins: runs of this month count nowhere, and the
// figures are of that first moment. Workflows with as many runs sort by their key, and a re-run
// that failed is retried but did not pass on its retry.
TEST(ActionsMetricsTest, LastMonthEndsAtThisMonthAndEqualWorkflowsSortByTheirKey)
{
    const QDateTime now = at("2025-03-18T12:00:00Z");
    const MetricsWindow lastMonth{-2};
    const QDateTime thisMonth = calendarPeriodStart(CalendarPeriod::Month, now);
    const MetricsWindow::Interval window = lastMonth.interval(now);
    ASSERT_EQ(window.end, thisMonth);
    ActionsHistory history;
    // Counts up across all calls of add, so each run has a fresh id and the last two can be found
    // again at the end.
    qint64 id = 0;
    const auto add = [&](const char *repo, qint64 workflow, const QDateTime &created, const char *conclusion = "success",
                         qint64 attempt = 1) {
        ++id;
        const WorkflowRun run = make({.id = id, .repo = repo, .workflow = workflow, .conclusion = conclusion,
                                      .created = created, .attempt = attempt});
        history.runs.insert(run.id, run);
    };
    // Twelve runs each for two workflows, with web always added first, so an order of api before
    // web can only come from sorting.
    for (int i = 0; i < 12; ++i) {
        add("acme/web", 3, window.start.addDays(i));
        add("acme/api", 7, window.start.addDays(i).addSecs(60));
    }
    // These three are on the first moment of this month or after it. The workflow acme/new#5 ran
    // only then and so must not appear at all.
    add("acme/api", 7, thisMonth);
    add("acme/web", 3, thisMonth.addDays(2));
    add("acme/new", 5, thisMonth.addSecs(1));
    // These two have to be the last runs added: they are removed by id further down to even out
    // the counts.
    add("acme/web", 3, window.start.addDays(13), "failure", 2);
    add("acme/web", 3, window.start.addDays(14), "success", 2);

    const ActionsMetrics metrics = ActionsMetrics::compute(history, lastMonth, {}, now);
    EXPECT_EQ(metrics.now, thisMonth) << "the figures are of the first moment of this month";
    EXPECT_EQ(metrics.windowStart, window.start);
    // Twice twelve runs plus the two re-runs.
    EXPECT_EQ(metrics.windowRuns.size(), 26) << "this month's runs count nowhere";
    EXPECT_EQ(metrics.repoCount, 2);
    QStringList workflows;
    for (const WorkflowStats &w : metrics.workflows)
        workflows.append(w.id + QStringLiteral(" ") + QString::number(w.runs.size()));
    EXPECT_EQ(workflows, (QStringList{"acme/web#3 14", "acme/api#7 12"}));
    EXPECT_EQ(metrics.retried, 2);
    EXPECT_EQ(metrics.passedOnRetry, 1) << "the failed re-run is retried, not passed";
    EXPECT_EQ(metrics.counts.failed, 1);
    EXPECT_EQ(metrics.workflow(QStringLiteral("acme/new#5")), nullptr);

    // With as many runs in the window, the key decides: acme/api#7 before acme/web#3.
    history.runs.remove(id);
    // Together with the removal above this takes out both re-runs and leaves each workflow with
    // twelve runs.
    history.runs.remove(id - 1);
    const ActionsMetrics even = ActionsMetrics::compute(history, lastMonth, {}, now);
    QStringList keys;
    for (const WorkflowStats &w : even.workflows)
        keys.append(w.id);
    EXPECT_EQ(keys, (QStringList{"acme/api#7", "acme/web#3"}));
}

} // namespace

// Results are handed out as shared pointers, so comparing pointers shows whether the figures were
// reused, and the counter shows how often they were computed.
TEST(ActionsMetricsCacheTest, TheMetricsAreWorkedOutOncePerRevisionWindowFiltersAndMinute)
{
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    const WorkflowRun run = make({.id = 1, .conclusion = "failure", .created = at("2025-03-10T10:00:00Z")});
    history.runs.insert(run.id, run);
    const QDateTime now = at("2025-03-20T10:00:00Z");
    ActionsMetricsCache cache;

    const auto first = cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{30}, {}, now);
    ASSERT_TRUE(first);
    // Read again at every repaint: the same numbers, not worked out again.
    EXPECT_EQ(cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{30}, {}, now.addSecs(59)), first);
    EXPECT_EQ(cache.computations(), 1);

    struct Change
    {
        const char *what;
        quint64 revision;
        qint64 days;
        OrgFilters filters;
        QDateTime at;
    };
    OrgFilters withoutApi;
    withoutApi.excludedRepos.insert(QStringLiteral("acme/api"));
    // The changes build on each other: each row keeps what the one before it had and alters one
    // part of the key. A single new computation per row therefore shows that this part matters.
    const QList<Change> changes{{"a new history revision", 2, 30, {}, now},
                                {"another window", 2, 7, {}, now},
                                {"other filters", 2, 7, withoutApi, now},
                                {"a minute later", 2, 7, withoutApi, now.addSecs(60)}};
    int expected = 1;
    for (const Change &change : changes) {
        cache.metrics(QStringLiteral("acme"), history, change.revision, MetricsWindow{change.days}, change.filters, change.at);
        EXPECT_EQ(cache.computations(), ++expected) << change.what;
    }
    // Another organisation is kept apart.
    cache.metrics(QStringLiteral("globex"), history, 2, MetricsWindow{7}, withoutApi, now.addSecs(60));
    EXPECT_EQ(cache.computations(), expected + 1);
}

// Figures of a history that moved on are never handed out again: forgotten, they go at once
// (on a worker) instead of staying until the next page asks.
TEST(ActionsMetricsCacheTest, ForgottenFiguresAreLetGoOfAndWorkedOutAgain)
{
    const QDateTime now = at("2025-03-10T12:00:00Z");
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    history.runs.insert(1, make({.id = 1, .created = now.addDays(-1)}));
    ActionsMetricsCache cache;
    for (const QString &forgotten : {QStringLiteral("acme"), QString()}) {
        // The returned pointer is a temporary and is gone after this statement, so the weak one
        // stays valid only as long as the cache itself holds the figures.
        std::weak_ptr<const ActionsMetrics> held = cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{30}, {}, now);
        // Held strongly for the whole pass. The address cannot be reused for new figures
        // meanwhile, which makes the comparison of pointers below reliable.
        const auto other = cache.metrics(QStringLiteral("globex"), history, 1, MetricsWindow{30}, {}, now);
        ASSERT_FALSE(held.expired()) << "kept by the cache";
        cache.forget(forgotten);
        // The release happens on another thread, so the test waits for it, up to ten seconds,
        // instead of checking at once.
        EXPECT_TRUE(QTest::qWaitFor([&held] { return held.expired(); }, 10000)) << forgotten.toStdString();
        const int before = cache.computations();
        EXPECT_TRUE(cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{30}, {}, now));
        EXPECT_EQ(cache.computations(), before + 1) << "worked out again";
        // Asked for after the counter has been checked, since in the pass that forgets everything
        // this request is itself a new computation.
        const bool globexKept = cache.metrics(QStringLiteral("globex"), history, 1, MetricsWindow{30}, {}, now) == other;
        EXPECT_EQ(globexKept, !forgotten.isEmpty()) << "another organisation's stay unless every one is forgotten";
        // Empties the cache so that the next pass starts without figures from this one.
        cache.forget(QString());
    }
}

// The cache keeps several windows of one revision side by side, so switching back and forth costs
// nothing. A new revision makes all of them outdated.
TEST(ActionsMetricsCacheTest, AWindowChangedAndChangedBackFindsItsFiguresUntilTheHistoryMovesOn)
{
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    const WorkflowRun run = make({.id = 1, .conclusion = "failure", .created = at("2025-03-10T10:00:00Z")});
    history.runs.insert(run.id, run);
    const QDateTime now = at("2025-03-20T10:00:00Z");
    ActionsMetricsCache cache;
    const auto thirty = cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{30}, {}, now);
    const auto seven = cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{7}, {}, now);
    EXPECT_EQ(cache.computations(), 2);
    // The requests stay within the same minute, so that only the window differs between them.
    EXPECT_EQ(cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{30}, {}, now.addSecs(5)), thirty);
    EXPECT_EQ(cache.metrics(QStringLiteral("acme"), history, 1, MetricsWindow{7}, {}, now.addSecs(6)), seven);
    EXPECT_EQ(cache.computations(), 2);
    // A new revision: both are worked out again.
    cache.metrics(QStringLiteral("acme"), history, 2, MetricsWindow{7}, {}, now.addSecs(7));
    // The old pointer is still held here, so different figures are certain to have a different
    // address.
    EXPECT_NE(cache.metrics(QStringLiteral("acme"), history, 2, MetricsWindow{30}, {}, now.addSecs(8)), thirty);
    // Two windows at each of two revisions: the figures of the first revision did not serve the
    // second.
    EXPECT_EQ(cache.computations(), 4);
}
