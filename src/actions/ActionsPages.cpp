/*
 * Turns runs, jobs and statistics into finished texts, tiles, lists and chart items, with no state
 * kept between calls. Most functions either format one record or walk a list of runs and look up
 * their jobs in a hash keyed by run id. Such a hash entry can hold jobs of several attempts, so
 * the walks compare a job's runAttempt with the run's attempt. Absent durations, rates and
 * branches travel as empty optionals and become a dash, an empty text or a skipped item only at
 * the end. For the job page, instances feeds stepSummaries, whose result feeds longest.
 */
#include "actions/ActionsPages.h"

#include "actions/ActionsPagesCommon.h"
#include "metrics/DurationFormat.h"
#include "overview/OverviewTexts.h"
#include "ui/OutsideName.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace actionspagescommon;

namespace {

//! Counted runs: every outcome but skipped.
qint64 ranCount(const OutcomeCounts &counts)
{
    // Running jobs count here but not in a failure rate, so the two figures can differ: 5
    // succeeded, 1 failed, 1 cancelled and 1 running make 8 runs, while jobTiles takes its rate
    // from 6.
    return counts.succeeded + counts.failed + counts.cancelled + counts.running;
}

// Decides which runs jobRuns keeps. A completed run with a conclusion outside the set, such as
// "skipped", is left out.
bool isFinishedConclusion(const WorkflowRun &run)
{
    // Built once, on the first call, then shared by all later ones.
    static const QSet<QString> finished{QStringLiteral("success"), QStringLiteral("failure"), QStringLiteral("timed_out"),
                                        QStringLiteral("startup_failure"), QStringLiteral("cancelled")};
    // The conclusion is tested before it is dereferenced, so a completed run without one gives
    // false.
    return run.isCompleted() && run.conclusion && finished.contains(*run.conclusion);
}

//! The details of the run time, runs and failure rate tiles.
struct PeriodDetails
{
    // Callers fill these three by position in a braced list. All are strings, so a changed order
    // would still compile and put the texts under the wrong tiles.
    QString runTime;
    QString runs;
    QString failures;
};

//! Run time, runs, typical run (p90) and failure rate of a period, each against the period
//! before when there is one to compare with.
QList<StatTile> periodTiles(const PeriodSummary &current, const PeriodSummary *previous, const PeriodDetails &details,
                            const QLocale &locale)
{
    // The tiles are appended in display order, and the summaryTiles functions add their own behind
    // them. A null previous leaves every change unset.
    QList<StatTile> tiles;
    StatTile runTime{QStringLiteral("Run time"), formatDuration(current.runTime, locale), details.runTime};
    if (previous)
        runTime.change = StatChange::percent(true, current.runTime, previous->runTime);
    tiles.append(runTime);

    StatTile runs{QStringLiteral("Runs"), QString::number(current.runs), details.runs};
    if (previous)
        runs.change = StatChange::percent(std::nullopt, double(current.runs), double(previous->runs));
    tiles.append(runs);

    StatTile typical{QStringLiteral("Typical run (p90)"), durationOrDash(current.duration.p90, locale)};
    if (current.duration.median)
        typical.detail = QStringLiteral("Median ") + formatDuration(*current.duration.median, locale);
    // Having a period before is not enough: either period may lack a p90, and both are
    // dereferenced here.
    if (previous && current.duration.p90 && previous->duration.p90)
        typical.change = StatChange::percent(true, *current.duration.p90, *previous->duration.p90);
    tiles.append(typical);

    // Built from decided() and not from the number of runs, so the rate and the Runs tile rest on
    // different totals.
    const std::optional<double> rate = rateOf(current.counts.failed, current.counts.decided());
    StatTile failures{QStringLiteral("Failure rate"), overviewtext::percentText(rate, locale), details.failures};
    if (previous)
        failures.change = StatChange::points(rate, rateOf(previous->counts.failed, previous->counts.decided()), true);
    tiles.append(failures);
    return tiles;
}

} // namespace

RunLine RunLine::of(const WorkflowRun &run, const QLocale &locale)
{
    // Optional parts stay unset or empty here: no attempt for a first try, no actor suffix without
    // an actor. A missing duration gives an empty text, not the dash that the tiles and facts
    // show.
    RunLine line;
    const RunOutcome outcome = run.outcome();
    line.symbol = outcomemarks::symbolName(outcome);
    line.color = outcomemarks::color(outcome);
    line.symbolTip = run.conclusion.value_or(run.status);
    line.number = u'#' + QString::number(run.runNumber);
    line.branch = outside::name(run.branch.value_or(QString()), outside::wholeName);
    if (run.attempt >= 2)
        line.attempt = QStringLiteral("attempt ") + QString::number(run.attempt);
    line.trigger = workflowEventLabel(run.event);
    if (run.actor)
        line.trigger += QStringLiteral(" \u00b7 ") + outside::name(*run.actor);
    const std::optional<double> duration = run.duration();
    line.duration = duration ? formatDuration(*duration, locale) : QString();
    return line;
}

namespace steplist {

QStringList summary(const WorkflowJob &job, const QLocale &locale)
{
    QStringList items{QStringLiteral("Took ") + durationOrDash(job.duration(), locale),
                      QStringLiteral("Waited ") + durationOrDash(job.queueTime(), locale) + QStringLiteral(" for a runner")};
    // All labels go into one item, so the result has two items without labels and three with them,
    // however many there are.
    if (!job.labels.isEmpty())
        items.append(job.labels.join(QStringLiteral(", ")));
    return items;
}

// Steps without a duration are passed over. The 1.0 also replaces a longest duration of 0, so the
// result is above zero and can serve as the divisor in barWidth.
double longest(const QList<WorkflowStep> &steps)
{
    std::optional<double> most;
    for (const WorkflowStep &step : steps)
        if (const std::optional<double> duration = step.duration(); duration && (!most || *duration > *most))
            most = duration;
    return most && *most > 0 ? *most : 1.0;
}

double barWidth(std::optional<double> duration, double longest)
{
    // Written as a negation so that a NaN longest is caught as well as zero and negative values.
    // The division below is then never by zero.
    if (!duration || !(longest > 0))
        return 2;
    // With a longest step of 120 seconds, one of 30 seconds gets 30 * 200 / 120 = 50 points. One
    // of 0.6 seconds would get 1 point and is raised to 2.
    return std::max(2.0, *duration * 200.0 / longest);
}

} // namespace steplist

namespace workflowpage {

QString loadKey(const QString &workflowID, const QDateTime &windowStart, qint64 jobRunLimit)
{
    // The milliseconds keep apart two window starts that fall within the same second.
    return workflowID + u' ' + windowStart.toString(Qt::ISODateWithMs) + u' ' + QString::number(jobRunLimit);
}

QList<WorkflowRun> runsWithDuration(const QList<WorkflowRun> &runs)
{
    QList<WorkflowRun> kept;
    for (const WorkflowRun &run : runs)
        if (run.duration())
            kept.append(run);
    return kept;
}

std::optional<WorkflowRun> nearestRun(const QList<WorkflowRun> &runs, std::optional<double> target)
{
    if (!target || runs.isEmpty())
        return std::nullopt;
    // Points into the caller's list, which outlives the loop. The run is copied only once, on
    // return.
    const WorkflowRun *best = &runs.first();
    double bestDistance = std::abs(best->duration().value_or(0) - *target);
    for (const WorkflowRun &run : runs) {
        const double distance = std::abs(run.duration().value_or(0) - *target);
        // The strict comparison keeps the earlier run on a tie: for a target of 100 and runs of 90
        // and 110 seconds, both are 10 away and the 90 stays.
        if (distance < bestDistance) {
            best = &run;
            bestDistance = distance;
        }
    }
    return *best;
}

// The three examples are chosen independently, so one run can appear under several titles. With a
// single timed run, every title that is present shows that run.
QList<ExampleRun> exampleRuns(const WorkflowStats &workflow)
{
    // Filtering first keeps nearestRun from treating an untimed run as 0 seconds, and lets the
    // loop below dereference each duration unchecked. The slowest pointer refers into this list,
    // so the list has to live until the run is appended.
    const QList<WorkflowRun> timed = runsWithDuration(workflow.runs);
    QList<ExampleRun> examples;
    if (const auto typical = nearestRun(timed, workflow.duration.median))
        examples.append({QStringLiteral("Typical"), *typical});
    if (const auto slow = nearestRun(timed, workflow.duration.p90))
        examples.append({QStringLiteral("Slow (p90)"), *slow});
    const WorkflowRun *slowest = nullptr;
    // Of equally slow runs the first is kept, since only a longer one replaces it.
    for (const WorkflowRun &run : timed)
        if (!slowest || *run.duration() > *slowest->duration())
            slowest = &run;
    if (slowest)
        examples.append({QStringLiteral("Slowest"), *slowest});
    return examples;
}

QString exampleTip(const WorkflowRun &run)
{
    return QStringLiteral("Open run #") + QString::number(run.runNumber) + QStringLiteral(" on ")
           + outside::name(run.branch.value_or(QStringLiteral("?")));
}

QList<StatTile> summaryTiles(const WorkflowStats &workflow, bool hasPrevious, const QLocale &locale)
{
    // The workflow holds these figures as separate fields, so they are gathered by position into
    // the type that periodTiles compares with the period before.
    const PeriodSummary current{qint64(workflow.runs.size()), workflow.runTime, workflow.counts, workflow.duration};
    QList<StatTile> tiles = periodTiles(current, hasPrevious ? &workflow.previous : nullptr,
                                        {QStringLiteral("Wall clock, summed"),
                                         QString::number(workflow.counts.failed) + QStringLiteral(" failed"),
                                         QString::number(workflow.counts.cancelled) + QStringLiteral(" cancelled")},
                                        locale);
    tiles.append({QStringLiteral("Re-run"), QString::number(workflow.retried),
                  QString::number(workflow.passedOnRetry) + QStringLiteral(" passed only on a re-run")});
    tiles.append({QStringLiteral("Flaky commits"), QString::number(workflow.mixedCommits),
                  QStringLiteral("Both failed and passed")});
    // Runs after the last append so that it covers the tiles from periodTiles as well as the two
    // added here.
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

BranchSection branchSection(const BranchHealth &health, const QDateTime &now, const QLocale &locale)
{
    BranchSection section;
    // The date is part of the condition because the failing branch below dereferences it twice.
    section.failing = health.isRed && health.redSince.has_value();
    if (section.failing) {
        section.symbol = QStringLiteral("xmark.octagon.fill");
        section.status = QStringLiteral("Failing since ") + dateTimeText(*health.redSince, locale) + QStringLiteral(" (")
                         + formatDuration(double(health.redSince->secsTo(now)), locale) + u')';
    } else {
        section.symbol = QStringLiteral("checkmark.circle.fill");
        section.status = QStringLiteral("Passing");
    }
    const std::optional<double> failed = rateOf(health.counts.failed, health.counts.decided());
    // The success rate is the complement of the failure rate: 3 failed of 12 decided is 0.25,
    // shown as 75%. An empty rate stays empty, so a branch without a judged run does not appear as
    // 100%.
    section.successRate = overviewtext::percentText(failed ? std::optional(1 - *failed) : std::nullopt, locale);
    section.breakages = QString::number(health.recoveries.size()) + QStringLiteral(" fixed in the window");
    // Sorting needs a copy, as health is const. The percentile is then taken from values in
    // ascending order.
    QList<double> recoveries = health.recoveries;
    std::sort(recoveries.begin(), recoveries.end());
    const std::optional<double> median = interpolatedPercentile(recoveries, 0.5);
    section.backToGreen = median ? formatDuration(*median, locale) + QStringLiteral(" median, first failure to next success")
                                 : QStringLiteral("-");
    // mid stops at the end of the list, so fewer runs than recentKept are simply all returned.
    section.strip = health.recent.mid(0, BranchHealth::recentKept);
    return section;
}

QList<WorkflowRun> jobRuns(const WorkflowStats &workflow, qint64 limit)
{
    QList<WorkflowRun> runs;
    for (const WorkflowRun &run : workflow.runs) {
        // The limit counts the runs kept, not those looked at. With a limit of 2 and the
        // conclusions success, skipped, failure, success, the result is the first and the third
        // run. A limit of 0 or less keeps every finished run.
        if (limit > 0 && runs.size() >= limit)
            break;
        if (isFinishedConclusion(run))
            runs.append(run);
    }
    return runs;
}

qint64 fetchedCount(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs)
{
    // Tests for the key alone, so a run whose cached job list is empty still counts as fetched.
    return std::count_if(runs.cbegin(), runs.cend(), [&jobs](const WorkflowRun &run) { return jobs.contains(run.id); });
}

QList<StatTile> jobTiles(const QList<JobStats> &stats, qint64 fetched, qint64 workflowRuns, const QLocale &locale)
{
    qint64 succeeded = 0;
    qint64 failed = 0;
    qint64 ran = 0;
    double time = 0;
    // Counts are summed first and the rate is taken from the totals, which weighs groups by size.
    // One group with 1 failure in 2 and another with 0 in 8 give 1 of 10, or 10%, where averaging
    // their rates would give 25%.
    for (const JobStats &group : stats) {
        succeeded += group.counts.succeeded;
        failed += group.counts.failed;
        ran += ranCount(group.counts);
        time += group.runTime;
    }
    QList<StatTile> tiles{
        {QStringLiteral("Job runs"), QString::number(ran),
         QStringLiteral("From ") + QString::number(fetched) + QStringLiteral(" of ") + QString::number(workflowRuns)
             + QStringLiteral(" runs")},
        {QStringLiteral("Job failure rate"), overviewtext::percentText(rateOf(failed, succeeded + failed), locale),
         QString::number(failed) + QStringLiteral(" failed")},
        {QStringLiteral("Job time"), formatDuration(time, locale), QStringLiteral("Summed over jobs")}};
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

QList<DistributionItem> jobDistribution(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs)
{
    QList<DistributionItem> items;
    for (const WorkflowRun &run : runs) {
        const auto found = jobs.constFind(run.id);
        if (found == jobs.cend())
            continue;
        // Jobs of earlier attempts stay in the cached list, and counting them would put a re-run
        // job into the chart more than once.
        for (const WorkflowJob &job : *found)
            if (job.runAttempt == run.attempt)
                if (const std::optional<double> duration = job.duration())
                    items.append({jobGroupName(job.name), *duration});
    }
    return items;
}

QString jobsCaption(qint64 jobRunLimit)
{
    const QString rest = QStringLiteral("Queue is the wait for a runner. Click a job for its runs and steps.");
    // The same boundary as in jobRuns, where a limit below 1 means no limit. Both have to change
    // together, or the caption would describe other runs than those loaded.
    if (jobRunLimit < 1)
        return QStringLiteral("Jobs of every run in the window. ") + rest;
    return QStringLiteral("Jobs of the latest ") + QString::number(jobRunLimit) + QStringLiteral(" runs, as set in Settings. ")
           + rest;
}

QString progressText(const ActionsStore::JobProgress &progress)
{
    return QStringLiteral("Fetching jobs: ") + QString::number(progress.done) + QStringLiteral(" of ")
           + QString::number(progress.of) + QStringLiteral(" runs");
}

} // namespace workflowpage

namespace repositorypage {

QList<StatTile> summaryTiles(const RepoStats &repo, bool hasPrevious, const QLocale &locale)
{
    // The details differ from the workflow page: the run time tile shows the repository's share,
    // the runs tile the number of workflows, and the failure rate tile the failed runs instead of
    // the cancelled ones.
    QList<StatTile> tiles = periodTiles(repo.current, hasPrevious ? &repo.previous : nullptr,
                                        {overviewtext::percentText(repo.share, locale) + QStringLiteral(" of the org's"),
                                         QString::number(repo.workflows.size()) + QStringLiteral(" workflows"),
                                         QString::number(repo.current.counts.failed) + QStringLiteral(" failed")},
                                        locale);
    const qint64 red = repo.redWorkflowCount();
    tiles.append({QStringLiteral("Red now"), QString::number(red),
                  red > 0 ? QStringLiteral("Failing on the default branch") : QStringLiteral("Default branch green")});
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

// Items are grouped by the workflow's name, not its id, so workflows with the same name in this
// repository fall into one group.
QList<DistributionItem> distribution(const RepoStats &repo)
{
    QList<DistributionItem> items;
    for (const WorkflowStats &workflow : repo.workflows)
        for (const WorkflowRun &run : workflow.runs)
            if (const std::optional<double> duration = run.duration())
                items.append({workflow.name, *duration});
    return items;
}

} // namespace repositorypage

namespace runpage {

QString loadKey(const WorkflowRun &run)
{
    return QString::number(run.id) + u'-' + QString::number(run.attempt) + u'-' + run.status;
}

QList<WorkflowJob> currentJobs(const ActionsHistory *history, const WorkflowRun &run)
{
    QList<WorkflowJob> current;
    if (!history)
        return current;
    // A run that has no cached jobs yields an empty list here and so an empty result, the same as
    // a null history.
    for (const WorkflowJob &job : history->jobs.value(run.id))
        if (job.runAttempt == run.attempt)
            current.append(job);
    // Jobs with a start sort before those without, and two without one compare as equal both ways,
    // which the sort needs for a consistent order. Being stable, it then leaves equal jobs in
    // their stored order.
    std::stable_sort(current.begin(), current.end(), [](const WorkflowJob &a, const WorkflowJob &b) {
        if (!a.startedAt || !b.startedAt)
            return a.startedAt.has_value() && !b.startedAt.has_value();
        return *a.startedAt < *b.startedAt;
    });
    return current;
}

QList<EarlierAttempt> earlierAttempts(const ActionsHistory *history, const WorkflowRun &run)
{
    QList<EarlierAttempt> attempts;
    if (!history)
        return attempts;
    // A QMap keeps its keys in ascending order, so walking them backwards gives the newest attempt
    // first. For a run at attempt 3 with jobs cached for 1 and 2, the result is 2, then 1.
    QMap<qint64, QList<WorkflowJob>> byAttempt;
    for (const WorkflowJob &job : history->jobs.value(run.id))
        if (job.runAttempt < run.attempt)
            byAttempt[job.runAttempt].append(job);
    const QList<qint64> numbers = byAttempt.keys();
    for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
        const QList<WorkflowJob> &group = byAttempt[*it];
        QStringList failed;
        for (const WorkflowJob &job : group)
            if (job.outcome() == RunOutcome::Failure)
                failed.append(outside::name(job.name));
        // The number covers all cached jobs of that attempt, whatever their outcome, and is shown
        // only when none of them failed.
        attempts.append(EarlierAttempt{*it, failed.isEmpty() ? QString::number(group.size()) + QStringLiteral(" jobs, none failed")
                                                             : QStringLiteral("Failed: ") + failed.join(QStringLiteral(", "))});
    }
    return attempts;
}

QList<Fact> facts(const WorkflowRun &run, const QLocale &locale)
{
    QString trigger = workflowEventLabel(run.event);
    if (run.actor)
        trigger += QStringLiteral(" by ") + outside::name(*run.actor);
    // A run that has not started shows its creation time instead. Without a branch the row still
    // names the commit, as a dash followed by the first seven characters of its hash.
    QList<Fact> rows{
        {QStringLiteral("Repository"), run.repo},
        {QStringLiteral("Branch"),
         (run.branch ? outside::name(*run.branch, outside::wholeName) : QStringLiteral("-")) + QStringLiteral(" at ")
             + run.headSha.left(7)},
        {QStringLiteral("Trigger"), trigger},
        {QStringLiteral("Started"), dateTimeText(run.startedAt.value_or(run.createdAt), locale)},
        {QStringLiteral("Duration"), durationOrDash(run.duration(), locale)}};
    if (run.attempt >= 2)
        rows.append({QStringLiteral("Attempt"), QString::number(run.attempt)});
    return rows;
}

QString title(const WorkflowRun &run)
{
    return outside::name(run.name) + QStringLiteral(" #") + QString::number(run.runNumber);
}

} // namespace runpage

namespace jobpage {

QList<Instance> instances(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs, const QString &name)
{
    QList<Instance> found;
    for (const WorkflowRun &run : runs) {
        const auto cached = jobs.constFind(run.id);
        if (cached == jobs.cend())
            continue;
        // The job's name is reduced by jobGroupName before comparing, so the name passed in must
        // be a group name too, like those jobDistribution produces. Several jobs of one run can
        // match, and each becomes an instance with its own copy of the run.
        for (const WorkflowJob &job : *cached)
            if (job.runAttempt == run.attempt && jobGroupName(job.name) == name)
                found.append({run, job});
    }
    return found;
}

QList<StepSummary> stepSummaries(const QList<Instance> &instances)
{
    QList<StepSummary> summaries;
    // Maps a step's name to its position, which is the same in summaries and durations. The two
    // lists must grow together for that to hold.
    QHash<QString, qsizetype> index;
    QList<QList<double>> durations;
    for (const Instance &instance : instances) {
        for (const WorkflowStep &step : instance.job.steps) {
            auto found = index.constFind(step.name);
            if (found == index.cend()) {
                // The size is read before the append, so it is the position the new summary is
                // about to take: the first name gets 0, the next new one 1.
                found = index.insert(step.name, summaries.size());
                summaries.append(StepSummary{step.name, {}, 0});
                durations.append(QList<double>());
            }
            // A step without a duration adds nothing to the percentiles, but its name is still
            // listed and its failure still counted below.
            if (const std::optional<double> duration = step.duration())
                durations[*found].append(*duration);
            if (step.conclusion == QStringLiteral("failure"))
                ++summaries[*found].failed;
        }
    }
    // Has to come before the sort, which moves the summaries but not the durations. Afterwards
    // position i would no longer mean the same step in both.
    for (qsizetype i = 0; i < summaries.size(); ++i)
        summaries[i].duration = PercentileStat::of(durations[i]);
    std::stable_sort(summaries.begin(), summaries.end(), [](const StepSummary &a, const StepSummary &b) {
        return a.duration.median.value_or(0) > b.duration.median.value_or(0);
    });
    // Cut only after sorting, so that the largest medians survive. A short step can drop out here
    // even when it has failures.
    if (summaries.size() > 12)
        summaries.resize(12);
    return summaries;
}

// Falls back to 1.0 for a largest median of 0 too, so the result is above zero, as
// steplist::barWidth needs of its divisor.
double longest(const QList<StepSummary> &summaries)
{
    std::optional<double> most;
    for (const StepSummary &summary : summaries)
        if (summary.duration.median && (!most || *summary.duration.median > *most))
            most = summary.duration.median;
    return most && *most > 0 ? *most : 1.0;
}

std::optional<JobStats> stats(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs,
                              const QString &name, const QDateTime &now)
{
    // Works out the statistics of all groups and picks one by its exact name. The list is a
    // temporary that lives as long as the loop, and the group is copied out on return.
    for (const JobStats &group : jobStats(runs, jobs, actionsdates::distantPast(), now))
        if (group.name == name)
            return group;
    return std::nullopt;
}

QList<StatTile> tiles(const JobStats &stats, const QLocale &locale)
{
    // The duration and queue tiles show the median as their value and get a detail only when there
    // is a p90. Those details are set by index below, so 1 and 2 must follow any change in the
    // order of this list.
    QList<StatTile> tiles{{QStringLiteral("Runs"), QString::number(ranCount(stats.counts)),
                           QString::number(stats.counts.failed) + QStringLiteral(" failed")},
                          {QStringLiteral("Duration"), durationOrDash(stats.duration.median, locale)},
                          {QStringLiteral("Queue"), durationOrDash(stats.queue.median, locale)},
                          {QStringLiteral("Re-run"), QString::number(stats.passedOnRetry), QStringLiteral("Failed, then passed")}};
    if (stats.duration.p90)
        tiles[1].detail = QStringLiteral("Median \u00b7 p90 ") + formatDuration(*stats.duration.p90, locale);
    if (stats.queue.p90)
        tiles[2].detail = QStringLiteral("Median \u00b7 p90 ") + formatDuration(*stats.queue.p90, locale);
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

} // namespace jobpage
