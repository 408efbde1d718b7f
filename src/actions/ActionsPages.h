#pragma once

#include "github/GitHubHosts.h"
#include "actions/ActionsHistory.h"
#include "actions/ActionsMetrics.h"
#include "actions/ActionsStore.h"
#include "overview/StatTiles.h"
#include "ui/ChartModel.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <optional>

// What the pages of one workflow, repository, run and job show, as values worked out from the
// metrics and the cached history: their tiles, lines, charts and the hit rules of the charts. The
// views lay these out and nothing more, so everything here is tested without a window.

//! The colours of outcomes, shared by every Actions page.
namespace actionscolors {
QColor successGreen();
QColor failureRed();
QColor runningBlue();
QColor neutralGray();
QColor warningAmber();
} // namespace actionscolors

namespace outcomemarks {

//! "checkmark.circle.fill", "xmark.circle.fill", "slash.circle", "minus.circle", "clock".
QString symbolName(RunOutcome outcome);
QColor color(RunOutcome outcome);

//! A step's symbol and colour, by its raw conclusion: steps keep their own table (an unknown word,
//! "startup_failure" among them, is an open circle).
struct StepMark
{
    QString symbol;
    QColor color;
};
StepMark stepMark(const std::optional<QString> &conclusion);

} // namespace outcomemarks

//! The ticks of a strip of run outcomes and the marks of the attention list's kinds.
namespace outcomestrip {

//! 9 points for a success, 16 for a failure, 12 while running, 5 for a cancelled or skipped run.
double tickHeight(RunOutcome outcome);
//! "Last 20 runs, oldest first: 15 succeeded, 3 failed, 1 cancelled, 1 skipped" (skipped only when
//! any were).
QString summary(const QList<WorkflowRun> &runs);

} // namespace outcomestrip

//! The CI page's workflows gathered by repository.
namespace workflowgroups {

struct Group
{
    QString repo;
    QList<WorkflowStats> workflows;
    qint64 runs = 0;
    //! Workflows whose default branch is red.
    qint64 red = 0;
    friend bool operator==(const Group &, const Group &) = default;
};
//! One group per repository, the workflows in their given order; the most runs first, equal totals
//! by repository name.
QList<Group> groups(const QList<WorkflowStats> &workflows);
//! How many of a workflow's latest runs its row and its attention item show as a strip.
inline constexpr qsizetype latestRunsShown = 20;
//! Whether the first `count` runs of each list are the same runs (equal records, in order).
bool sameLatestRuns(const QList<WorkflowRun> &a, const QList<WorkflowRun> &b, qsizetype count);
//! Whether two lists of groups make the same headers and tables: what a workflow's row shows
//! (its figures, its run count and its latest runs) rather than every run it holds. New figures of
//! a large history hold the same workflows in new copies, and comparing each of their runs held
//! this thread longer than a frame.
bool sameShown(const QList<Group> &a, const QList<Group> &b);
//! "1 workflow · 1 runs", "3 workflows · 40 runs".
QString countsText(const Group &group);

} // namespace workflowgroups

namespace attentionmarks {

//! "Red", "Flaky", "Slower", "Often failing".
QString word(ActionsAttention::Kind kind);
QString symbolName(ActionsAttention::Kind kind);
//! Red for a red branch, amber for flaky or often failing; none for slower (the secondary colour).
std::optional<QColor> color(ActionsAttention::Kind kind);

} // namespace attentionmarks

namespace actionslinks {

//! The one check of a link from GitHub's replies (see github::onWebHost).
using github::onWebHost;
//! A repository's Actions tab ("<host>/owner/name/actions"); none when it forms no valid address.
std::optional<QUrl> repositoryActions(const QString &repo, const QUrl &webHost);

} // namespace actionslinks

//! One entry of a distribution chart: a group (workflow, job) and a duration in seconds.
struct DistributionItem
{
    QString group;
    double duration = 0;
    friend bool operator==(const DistributionItem &, const DistributionItem &) = default;
};

namespace actionspagecharts {

//! "60s", "5min", "10min", "20min", "60min", "60min+".
const QStringList &durationBucketLabels();
//! The bucket of a duration: up to 60, 300, 600, 1200 and 3600 seconds (each bound included), longer.
qsizetype durationBucket(double seconds);

struct DistributionPoint
{
    QString bucket;
    QString series;
    qint64 count = 0;
    friend bool operator==(const DistributionPoint &, const DistributionPoint &) = default;
};
//! The series (the seven largest groups by summed duration, then "Others") and the counts per
//! bucket and series.
struct Distribution
{
    QStringList series;
    QList<DistributionPoint> points;
};
Distribution distribution(const QList<DistributionItem> &items);
//! The six buckets side by side, each bucket's series stacked; counts on the value axis.
chart::Chart distributionChart(const Distribution &distribution);

//! The p50, p75 and p90 lines of the buckets in minutes, 0 to 1.15 × the largest (at least 1); a
//! dot on every point by week, on the hovered period's only by day.
chart::Chart percentileTrendChart(const QList<ActionsBucket> &buckets, Granularity granularity,
                                  std::optional<QDateTime> hovered = std::nullopt, const QLocale &locale = QLocale());
//! "Week of 3 Mar: p50 4m, p75 6m, p90 9m over 12 runs", or "Hover for values." (a hint).
chart::Caption percentileTrendCaption(const QList<ActionsBucket> &buckets, Granularity granularity,
                                      const std::optional<QDateTime> &hovered, const QLocale &locale = QLocale());

//! Runs per period stacked by outcome: succeeded, failed, cancelled; the hovered period's stand out.
chart::Chart runsChart(const QList<ActionsBucket> &buckets, Granularity granularity,
                       std::optional<QDateTime> hovered = std::nullopt, const QLocale &locale = QLocale());
//! "Week of 3 Mar: 5 succeeded, 1 failed, 0 cancelled · failure rate 17%", or "Hover for values.".
chart::Caption runsCaption(const QList<ActionsBucket> &buckets, Granularity granularity,
                           const std::optional<QDateTime> &hovered, const QLocale &locale = QLocale());
//! The median and p90 lines per period in minutes, dots as the percentile trend has them (50, 90).
chart::Chart durationChart(const QList<ActionsBucket> &buckets, Granularity granularity,
                           std::optional<QDateTime> hovered = std::nullopt, const QLocale &locale = QLocale());
//! "Week of 3 Mar: median 4m, p90 9m over 12 runs", or a blank line.
chart::Caption durationCaption(const QList<ActionsBucket> &buckets, Granularity granularity,
                               const std::optional<QDateTime> &hovered, const QLocale &locale = QLocale());
//! The period the pointer's time `at` is in: the last start at or before it; none before the first.
std::optional<QDateTime> hoveredPeriod(const QList<ActionsBucket> &buckets, std::optional<double> at);

} // namespace actionspagecharts

//! The scatter of every run that passed or failed: created across, minutes up.
namespace durationscatter {

inline constexpr double reach = 20;
inline const QString hint = QStringLiteral("Hover a run for details, click to open it. Dashed line is the median.");

//! The runs drawn, in their order: those that succeeded or failed with a duration.
QList<WorkflowRun> points(const QList<WorkflowRun> &runs);
//! Green circles and red crosses (size 80 for the hovered run, 30 otherwise), the dashed median.
chart::Chart chart(const QList<WorkflowRun> &points, std::optional<double> median, std::optional<qint64> hovered,
                   const QLocale &locale = QLocale());
//! The index of the drawn run nearest `location` and less than 20 points from it; of two as near,
//! the earlier.
std::optional<qsizetype> runAt(const chart::ChartLayout &layout, const chart::Chart &chart, const QPointF &location);
//! "#12 on main, 3 Mar 2025, 10:00: 4m, succeeded", or the hint.
chart::Caption caption(const std::optional<WorkflowRun> &hovered, const QLocale &locale = QLocale());

} // namespace durationscatter

//! The timeline of a run's jobs: one row per job that started, its wait for a runner faint and its
//! run in its outcome's colour, minutes from the first job's creation across.
namespace jobtimeline {

inline const QString caption = QStringLiteral("Faint bars are the wait for a runner. Click a job for its steps.");

//! The earliest creation (or start, where a job has no creation) among the jobs; `now` for none.
QDateTime origin(const QList<WorkflowJob> &jobs, const QDateTime &now);
//! 26 points per job, every job counted, and 30.
int height(qsizetype jobs);
//! The job of each row, top to bottom: every job with a start, each on a row of its own even when
//! two share a name.
QList<qint64> rowJobs(const QList<WorkflowJob> &jobs);
chart::Chart chart(const QList<WorkflowJob> &jobs, std::optional<qint64> selected, const QDateTime &now,
                   const QLocale &locale = QLocale());
//! The selection after a click at `location`: the row's job, or none when it was selected; the
//! selection unchanged off every row.
std::optional<qint64> clicked(const chart::ChartLayout &layout, const QList<WorkflowJob> &jobs,
                              std::optional<qint64> selected, const QPointF &location);

} // namespace jobtimeline

//! The one line of a run in a list of runs.
struct RunLine
{
    QString symbol;
    QColor color;
    //! The raw conclusion, or the status when there is none.
    QString symbolTip;
    QString number;
    QString branch;
    //! "attempt 2"; none for a first attempt.
    std::optional<QString> attempt;
    QString trigger;
    QString duration;

    static RunLine of(const WorkflowRun &run, const QLocale &locale = QLocale());
};

//! The step list of one job.
namespace steplist {

//! "Took 4m", "Waited 12s for a runner" and the runner labels when the job asked for any.
QStringList summary(const WorkflowJob &job, const QLocale &locale = QLocale());
//! The longest step's duration; 1 second when no step has one.
double longest(const QList<WorkflowStep> &steps);
//! A bar in a 200-point slot: in proportion to the longest, never under 2 points.
double barWidth(std::optional<double> duration, double longest);

} // namespace steplist

namespace workflowpage {

//! What the job load is keyed by: the workflow, the window's start and the limit.
QString loadKey(const QString &workflowID, const QDateTime &windowStart, qint64 jobRunLimit);
//! The runs with a duration, in their order.
QList<WorkflowRun> runsWithDuration(const QList<WorkflowRun> &runs);
//! The run nearest `target` seconds (a run without a duration counts as 0); the earlier of two as
//! near; none without a target or runs.
std::optional<WorkflowRun> nearestRun(const QList<WorkflowRun> &runs, std::optional<double> target);

struct ExampleRun
{
    QString title;
    WorkflowRun run;
};
//! "Typical", "Slow (p90)" and "Slowest", each only when it has a run.
QList<ExampleRun> exampleRuns(const WorkflowStats &workflow);
//! "Open run #12 on main" ("?" without a branch).
QString exampleTip(const WorkflowRun &run);

//! Run time, runs, typical run, failure rate, re-run, flaky commits; changes only with a period
//! before.
QList<StatTile> summaryTiles(const WorkflowStats &workflow, bool hasPrevious, const QLocale &locale = QLocale());

struct BranchSection
{
    bool failing = false;
    QString symbol;
    QString status;
    QString successRate;
    QString breakages;
    QString backToGreen;
    //! The newest 60 judged runs.
    QList<WorkflowRun> strip;
};
BranchSection branchSection(const BranchHealth &health, const QDateTime &now, const QLocale &locale = QLocale());

//! The finished runs whose jobs the page loads, newest first, the first `limit` when it is above 0.
QList<WorkflowRun> jobRuns(const WorkflowStats &workflow, qint64 limit);
//! How many of `runs` have cached jobs of any attempt.
qint64 fetchedCount(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs);
//! Job runs, job failure rate and job time.
QList<StatTile> jobTiles(const QList<JobStats> &stats, qint64 fetched, qint64 workflowRuns,
                         const QLocale &locale = QLocale());
//! Each latest-attempt job with a duration, by its group.
QList<DistributionItem> jobDistribution(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs);
QString jobsCaption(qint64 jobRunLimit);
//! "Fetching jobs: 3 of 25 runs".
QString progressText(const ActionsStore::JobProgress &progress);

} // namespace workflowpage

namespace repositorypage {

QList<StatTile> summaryTiles(const RepoStats &repo, bool hasPrevious, const QLocale &locale = QLocale());
//! Each run with a duration, by its workflow's name.
QList<DistributionItem> distribution(const RepoStats &repo);

} // namespace repositorypage

namespace runpage {

//! "42-2-completed": the run, its attempt and its status, so a newer attempt or status loads again.
QString loadKey(const WorkflowRun &run);
//! The jobs of the run's latest attempt by start, those without one last, otherwise as stored.
QList<WorkflowJob> currentJobs(const ActionsHistory *history, const WorkflowRun &run);

struct EarlierAttempt
{
    qint64 attempt = 0;
    QString detail;
    friend bool operator==(const EarlierAttempt &, const EarlierAttempt &) = default;
};
//! The earlier attempts with cached jobs, the highest first: the failed jobs' names, or how many
//! jobs ran and none failed.
QList<EarlierAttempt> earlierAttempts(const ActionsHistory *history, const WorkflowRun &run);

struct Fact
{
    QString label;
    QString value;
    friend bool operator==(const Fact &, const Fact &) = default;
};
//! Repository, branch at commit, trigger, started, duration, and the attempt from the second on.
QList<Fact> facts(const WorkflowRun &run, const QLocale &locale = QLocale());
//! "CI #12".
QString title(const WorkflowRun &run);

} // namespace runpage

namespace jobpage {

struct Instance
{
    WorkflowRun run;
    WorkflowJob job;
};
//! The jobs of the group `name` in the runs' latest attempts, run by run in the workflow's order.
QList<Instance> instances(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs,
                          const QString &name);

struct StepSummary
{
    QString name;
    PercentileStat duration;
    qint64 failed = 0;
};
//! The twelve steps with the largest medians (a missing median counts as 0).
QList<StepSummary> stepSummaries(const QList<Instance> &instances);
//! The largest median of the summaries; 1 second when none has one.
double longest(const QList<StepSummary> &summaries);
//! The group's statistics over the workflow's runs, no weeks; none when no job of a latest attempt
//! is in it.
std::optional<JobStats> stats(const QList<WorkflowRun> &runs, const QHash<qint64, QList<WorkflowJob>> &jobs,
                              const QString &name, const QDateTime &now);
//! Runs, duration, queue and re-run.
QList<StatTile> tiles(const JobStats &stats, const QLocale &locale = QLocale());

} // namespace jobpage

