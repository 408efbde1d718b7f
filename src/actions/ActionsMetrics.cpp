/*
 * Turns a flat history of workflow runs into the figures of one window and the period before it.
 * ActionsMetrics::compute drives the work: it filters the runs, groups pointers to them by
 * workflow, builds the workflow figures, then folds those into repository figures and finally
 * derives the attention list. The order matters, because repositories take their runs from
 * finished workflows and their share from the window's total run time. The static `of` functions
 * share a few helpers, so outcomes, percentiles and run time are worked out alike at every level.
 * ActionsMetricsCache sits in front of compute and reuses a result while its inputs match and it
 * is under a minute old.
 */
#include "actions/ActionsMetrics.h"

#include "foundation/Memory.h"
#include "foundation/NaturalOrder.h"

#include "metrics/DurationFormat.h"
#include "metrics/GoalEvaluation.h"
#include "org/RepoProject.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Runs without a duration are left out, so the result can be shorter than `runs`. Every percentile
// count built from it counts durations, not runs.
QList<double> durationsOf(std::span<const WorkflowRun> runs)
{
    QList<double> durations;
    durations.reserve(qsizetype(runs.size()));
    for (const WorkflowRun &run : runs)
        if (const std::optional<double> d = run.duration())
            durations.append(*d);
    return durations;
}

double sumOf(const QList<double> &values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum;
}

// Takes a fraction, not a percentage: 0.375 becomes 37.5, rounds to 38 and goes on as 0.38, while
// 0.125 becomes 12.5 and rounds down to 12. This relies on the default floating-point rounding
// mode.
QString wholePercent(double fraction)
{
    // A tie rounds to the even whole number, as a percent formatter does.
    return formatPercent(std::nearbyint(fraction * 100) / 100);
}

} // namespace

void OutcomeCounts::add(RunOutcome outcome)
{
    // There is no default case, so a compiler that checks enum switches can point at an outcome
    // added later but not counted here.
    switch (outcome) {
    case RunOutcome::Success:
        ++succeeded;
        break;
    case RunOutcome::Failure:
        ++failed;
        break;
    case RunOutcome::Cancelled:
        ++cancelled;
        break;
    case RunOutcome::Skipped:
        ++skipped;
        break;
    case RunOutcome::Running:
        ++running;
        break;
    }
}

// None means nothing was decided, which is different from a rate of zero. With 3 passed, 1 failed
// and 6 cancelled the rate is 1 / 4 = 0.25; the cancelled runs don't dilute it.
std::optional<double> OutcomeCounts::failureRate() const
{
    if (decided() == 0)
        return std::nullopt;
    return double(failed) / double(decided());
}

std::optional<double> OutcomeCounts::passRate() const
{
    // The same guard as in failureRate: without it a period of only cancelled or running runs
    // would divide zero by zero.
    if (decided() == 0)
        return std::nullopt;
    return 1.0 - double(failed) / double(decided());
}

OutcomeCounts OutcomeCounts::of(std::span<const WorkflowRun> runs)
{
    OutcomeCounts counts;
    for (const WorkflowRun &run : runs)
        counts.add(run.outcome());
    return counts;
}

// `sorted` must already be ascending and `p` must lie between 0 and 1, since neither is checked
// and a larger `p` would index past the end.
std::optional<double> interpolatedPercentile(std::span<const double> sorted, double p)
{
    // This has to come before the subtraction below: the size is unsigned, so an empty span would
    // wrap round to a huge index.
    if (sorted.empty())
        return std::nullopt;
    // The position is counted in gaps between values, not in values. For 10, 20, 30, 40 and p =
    // 0.75, x is 2.25, so lo is 2, hi is 3 and the result is 30 + 0.25 * 10 = 32.5.
    const double x = p * double(sorted.size() - 1);
    const auto lo = std::size_t(std::floor(x));
    const auto hi = std::size_t(std::ceil(x));
    // When x is a whole number lo and hi are equal and the second term is zero, so a single value
    // is its own percentile for each p.
    return sorted[lo] + (x - double(lo)) * (sorted[hi] - sorted[lo]);
}

// The list is taken by value because it is sorted in place: a caller can pass one it still needs,
// or move in one it is done with. An empty list gives three empty percentiles and a count of 0.
PercentileStat PercentileStat::of(QList<double> durations)
{
    std::sort(durations.begin(), durations.end());
    const std::span<const double> sorted(durations.constData(), std::size_t(durations.size()));
    return {interpolatedPercentile(sorted, 0.5), interpolatedPercentile(sorted, 0.75),
            interpolatedPercentile(sorted, 0.9), durations.size()};
}

PeriodSummary PeriodSummary::of(std::span<const WorkflowRun> runs)
{
    const QList<double> durations = durationsOf(runs);
    // The run count includes runs that have no duration, so it can be larger than the count inside
    // the percentiles.
    return {qint64(runs.size()), sumOf(durations), OutcomeCounts::of(runs), PercentileStat::of(durations)};
}

DurationHistogram DurationHistogram::of(std::span<const double> durations)
{
    // Upper bounds in seconds. They must stay ascending, because the search below stops at the
    // first one that fits, and there must be one fewer than there are counters.
    static constexpr std::array<double, 5> bounds{60, 300, 600, 1200, 3600};
    DurationHistogram histogram;
    for (double d : durations) {
        // Starts at the last bucket, which keeps whatever exceeds all bounds. A duration of 60
        // lands in bucket 0, 60.5 in bucket 1, 3600 in bucket 4 and 3601 stays in bucket 5.
        std::size_t index = 5;
        for (std::size_t i = 0; i < bounds.size(); ++i)
            if (d <= bounds[i]) {
                index = i;
                break;
            }
        ++histogram.counts[index];
    }
    return histogram;
}

// Groups the runs by the start of their period once, then walks a cursor over the periods and
// looks each one up. Runs whose period the cursor never reaches are left out.
QList<ActionsBucket> actionsBuckets(std::span<const WorkflowRun> runs, Granularity granularity, const QDateTime &from,
                                    const QDateTime &through)
{
    // The first bucket starts at the beginning of the period that holds `from`, so it can start
    // earlier than `from` itself.
    QDateTime cursor = granularity::bucketStart(granularity, from);
    if (cursor > through)
        return {};
    // Keyed by the period's start in milliseconds, the same number the cursor is turned into
    // below. The pointers refer to the caller's runs and live only for this call.
    QHash<qint64, QList<const WorkflowRun *>> groups;
    for (const WorkflowRun &run : runs)
        groups[granularity::bucketStart(granularity, run.createdAt).toMSecsSinceEpoch()].append(&run);
    QList<ActionsBucket> buckets;
    while (cursor <= through) {
        ActionsBucket bucket;
        bucket.start = cursor;
        QList<double> durations;
        // A period without runs looks up an empty list and still yields a bucket, with zero counts
        // and no percentiles, so the result has no gaps.
        for (const WorkflowRun *run : groups.value(cursor.toMSecsSinceEpoch())) {
            bucket.counts.add(run->outcome());
            if (const std::optional<double> d = run->duration())
                durations.append(*d);
        }
        // The sum has to be taken first, because the next statement moves the list away.
        bucket.runTime = sumOf(durations);
        bucket.duration = PercentileStat::of(std::move(durations));
        buckets.append(std::move(bucket));
        QDateTime next = granularity::nextBucket(granularity, cursor);
        // Makes sure the loop ends: if the next period is invalid or not later than this one, the
        // cursor moves on by a day of 86400 seconds instead of standing still.
        if (!next.isValid() || next <= cursor)
            next = cursor.addSecs(86400);
        cursor = next;
    }
    return buckets;
}

// Works in two passes: the first totals each series to find the largest, the second adds each
// value to its point under the series' own name or under the shared remainder.
StackedRunTime StackedRunTime::of(std::span<const Value> values, Granularity granularity, qsizetype limit)
{
    Q_ASSERT(limit >= 0);
    QHash<QString, double> totals;
    for (const Value &value : values)
        totals[value.series] += value.value;
    QList<std::pair<QString, double>> ranked;
    // The hash gives its entries in no fixed order, so the sort below needs a complete order, ties
    // included, to give the same legend each time.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        ranked.append({it.key(), it.value()});
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        // Ties by plain text order, so a name beyond U+FFFF or an accent typed either way ranks
        // the same on every machine.
        return a.second != b.second ? a.second > b.second : plainTextLess(a.first, b.first);
    });
    StackedRunTime stacked;
    QSet<QString> top;
    // With limit 2 and totals A 50, B 30, C 30 and D 5, the series become A, B and the remainder.
    // C loses the tie to B by name and is merged with D.
    for (qsizetype i = 0; i < std::min(limit, ranked.size()); ++i) {
        stacked.series.append(ranked[i].first);
        top.insert(ranked[i].first);
    }
    if (ranked.size() > limit)
        stacked.series.append(others);
    // Maps a period and label to a position in `points`. A position stays right when the list
    // grows and moves its elements; a pointer would not.
    QHash<std::pair<qint64, QString>, qsizetype> index;
    for (const Value &value : values) {
        const QString label = top.contains(value.series) ? value.series : others;
        const QDateTime period = granularity::bucketStart(granularity, value.at);
        const std::pair<qint64, QString> key{period.toMSecsSinceEpoch(), label};
        const auto it = index.constFind(key);
        if (it == index.cend()) {
            // The size before the append is the index the new point is about to get, so these two
            // statements must keep their order.
            index.insert(key, stacked.points.size());
            stacked.points.append({period, label, value.value});
        } else {
            stacked.points[*it].value += value.value;
        }
    }
    return stacked;
}

namespace {

// Lets the overloads that take runs by value share the pointer versions. The pointers are good
// only while the caller's span is.
QList<const WorkflowRun *> pointersTo(std::span<const WorkflowRun> runs)
{
    QList<const WorkflowRun *> pointers;
    pointers.reserve(qsizetype(runs.size()));
    for (const WorkflowRun &run : runs)
        pointers.append(&run);
    return pointers;
}

} // namespace

std::optional<BranchHealth> BranchHealth::of(std::span<const WorkflowRun> runs, const QString &branch,
                                             const QDateTime &windowStart)
{
    const QList<const WorkflowRun *> pointers = pointersTo(runs);
    return of(std::span<const WorkflowRun *const>(pointers.constData(), std::size_t(pointers.size())), branch, windowStart);
}

// Walks the branch's decided runs from oldest to newest: a failure opens a red spell if none is
// open, and the next success closes it and records how long it took. The same list is then read
// backwards for the counts and the recent runs.
std::optional<BranchHealth> BranchHealth::of(std::span<const WorkflowRun *const> runs, const QString &branch,
                                             const QDateTime &windowStart)
{
    QList<const WorkflowRun *> considered;
    for (const WorkflowRun *run : runs) {
        // The prefix test also drops pull_request_target and other events that begin the same way.
        // A run without a branch never matches.
        if (!run->branch || *run->branch != branch || run->event.startsWith(QLatin1String("pull_request")))
            continue;
        const RunOutcome outcome = run->outcome();
        // Cancelled, skipped and running runs neither start nor end a red spell.
        if (outcome == RunOutcome::Success || outcome == RunOutcome::Failure)
            considered.append(run);
    }
    if (considered.isEmpty())
        return std::nullopt;
    // The walk below depends on this order. Runs created at the same moment keep the order they
    // came in.
    std::stable_sort(considered.begin(), considered.end(),
                     [](const WorkflowRun *a, const WorkflowRun *b) { return a->createdAt < b->createdAt; });
    BranchHealth health;
    std::optional<QDateTime> redStart;
    for (const WorkflowRun *run : std::as_const(considered)) {
        if (run->outcome() == RunOutcome::Failure) {
            // Only the first failure of a spell sets the start; later ones must not move it, or
            // the spell would look shorter than it was.
            if (!redStart)
                redStart = run->createdAt;
            continue;
        }
        if (redStart) {
            const std::optional<double> d = run->duration();
            // The branch counts as fixed when the passing run finished, not when it was created:
            // its start plus its duration. Without both, the run's last update stands in.
            // Durations are in seconds, hence the factor of 1000.
            const QDateTime fixed = run->startedAt && d ? run->startedAt->addMSecs(qint64(*d * 1000)) : run->updatedAt;
            // A recovery belongs to the window in which it ended and keeps its full length. A
            // spell that began 48 hours before the window and was fixed one hour into it is
            // recorded as 49 hours, or 176400 seconds.
            if (fixed >= windowStart)
                health.recoveries.append(double(redStart->msecsTo(fixed)) / 1000.0);
            redStart.reset();
        }
    }
    health.isRed = considered.last()->outcome() == RunOutcome::Failure;
    // A start is left over only if no success followed it, so redSince is set exactly when isRed
    // is true.
    health.redSince = redStart;
    health.recent.reserve(std::min(considered.size(), recentKept));
    // The counts stop at the window's start but the recent runs may reach further back. There is
    // no upper bound here: leaving out runs after the window is up to the caller, as compute does.
    for (auto it = considered.crbegin(); it != considered.crend(); ++it) {
        if ((*it)->createdAt >= windowStart)
            health.counts.add((*it)->outcome());
        if (health.recent.size() < recentKept)
            health.recent.append(**it);
    }
    return health;
}

EventStats EventStats::of(const QString &event, std::span<const WorkflowRun> runs)
{
    const QList<double> durations = durationsOf(runs);
    return {event, OutcomeCounts::of(runs), PercentileStat::of(durations), sumOf(durations)};
}

std::optional<WorkflowStats> WorkflowStats::of(const QString &key, std::span<const WorkflowRun> runs,
                                               const QMap<QString, ActionsRepository> &repositories,
                                               const ActionsPeriods &periods)
{
    const QList<const WorkflowRun *> pointers = pointersTo(runs);
    return of(key, std::span<const WorkflowRun *const>(pointers.constData(), std::size_t(pointers.size())), repositories,
              periods);
}

std::optional<WorkflowStats> WorkflowStats::of(const QString &key, std::span<const WorkflowRun *const> runs,
                                               const QMap<QString, ActionsRepository> &repositories,
                                               const ActionsPeriods &periods)
{
    QList<WorkflowRun> inWindow;
    QList<WorkflowRun> before;
    for (const WorkflowRun *run : runs) {
        // Both periods include their start and exclude their end, so a run created exactly at a
        // shared boundary belongs to one of them only. Runs in neither period still matter, for
        // the branch health below.
        if (run->createdAt >= periods.windowStart && run->createdAt < periods.windowEnd)
            inWindow.append(*run);
        if (run->createdAt >= periods.previousStart && run->createdAt < periods.previousEnd)
            before.append(*run);
    }
    if (inWindow.isEmpty())
        return std::nullopt;
    // Newest first, so the first run supplies the current name and path of a workflow that was
    // renamed or moved.
    std::stable_sort(inWindow.begin(), inWindow.end(),
                     [](const WorkflowRun &a, const WorkflowRun &b) { return a.createdAt > b.createdAt; });
    WorkflowStats stats;
    // Refers into inWindow, which therefore must not be reordered or moved away until the last use
    // of this reference.
    const WorkflowRun &newest = inWindow.first();
    stats.id = key;
    stats.repo = newest.repo;
    stats.workflowID = newest.workflowID;
    stats.name = newest.name;
    stats.path = newest.path;
    const QList<double> durations = durationsOf(inWindow);
    stats.counts = OutcomeCounts::of(inWindow);
    stats.duration = PercentileStat::of(durations);
    stats.runTime = sumOf(durations);
    stats.histogram = DurationHistogram::of(durations);
    stats.weeks = actionsBuckets(inWindow, Granularity::Week, periods.windowStart, periods.windowEnd);

    QHash<QString, std::pair<bool, bool>> commits; // failed, passed
    QList<double> older;
    QList<double> newer;
    for (const WorkflowRun &run : std::as_const(inWindow)) {
        const RunOutcome outcome = run.outcome();
        // An attempt of 2 or more is a re-run. Each run adds at most one here, however many
        // attempts it had.
        if (run.attempt >= 2) {
            ++stats.retried;
            if (outcome == RunOutcome::Success)
                ++stats.passedOnRetry;
        }
        // Gathers per commit whether some run failed and some run passed. A commit with two
        // failures and one pass counts once as mixed; outcomes other than pass and fail leave no
        // mark.
        if (outcome == RunOutcome::Success)
            commits[run.headSha].second = true;
        else if (outcome == RunOutcome::Failure)
            commits[run.headSha].first = true;
        // Splits the durations at the middle of the window to compare its halves; a run created
        // exactly at the midpoint goes to the newer half.
        if (const std::optional<double> d = run.duration())
            (run.createdAt < periods.midpoint ? older : newer).append(*d);
    }
    for (const auto &[failed, passed] : std::as_const(commits))
        if (failed && passed)
            ++stats.mixedCommits;
    // Five durations on each side keep a single odd run from looking like a trend, and an older
    // median of at least 30 seconds keeps tiny durations from giving huge ratios. Medians of 200
    // and 260 give about 0.3, that is 30% slower; a negative value means faster.
    if (older.size() >= 5 && newer.size() >= 5) {
        const std::optional<double> m1 = PercentileStat::of(older).median;
        const std::optional<double> m2 = PercentileStat::of(newer).median;
        if (m1 && m2 && *m1 >= 30)
            stats.durationChange = *m2 / *m1 - 1;
    }
    const auto repository = repositories.constFind(newest.repo);
    // Gets all the runs rather than those in the window, so a branch that turned red before the
    // window keeps its true start.
    if (repository != repositories.cend() && repository->defaultBranch)
        stats.defaultBranch = BranchHealth::of(runs, *repository->defaultBranch, periods.windowStart);
    stats.previous = PeriodSummary::of(before);
    // Moved last, since the statistics above all read this list.
    stats.runs = std::move(inWindow);
    return stats;
}

// Empty pieces are skipped, so "owner/tool" and "owner/tool/" both give "tool". A text with
// nothing but slashes, or an empty one, comes back unchanged.
QString shortRepoName(const QString &repo)
{
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? repo : pieces.last();
}

QString WorkflowStats::repoName() const
{
    return shortRepoName(repo);
}

QStringList WorkflowStats::events() const
{
    QSet<QString> seen;
    for (const WorkflowRun &run : runs)
        seen.insert(run.event);
    QStringList list(seen.cbegin(), seen.cend());
    // The set has no fixed order, so without the sort the list could differ from one call to the
    // next.
    std::sort(list.begin(), list.end());
    return list;
}

std::optional<QUrl> WorkflowStats::actionsURL(const QUrl &webHost) const
{
    // Without a slash the position is -1 and the whole path is taken as the file name;
    // ".github/workflows/ci.yml" gives "ci.yml".
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString file = path.mid(slash + 1);
    QUrl url;
    // The configured host's own scheme: an Enterprise server or the simulated GitHub may serve http.
    url.setScheme(webHost.scheme().isEmpty() ? QStringLiteral("https") : webHost.scheme());
    url.setHost(webHost.host());
    // The port is -1 when the host names none, and then the scheme's default applies.
    if (webHost.port() > 0)
        url.setPort(webHost.port());
    // A workflow without a file name links to the repository's general Actions page. Only the
    // scheme, host and port of `webHost` are used; a path in it is ignored.
    url.setPath(u'/' + repo + (file.isEmpty() ? QStringLiteral("/actions") : QStringLiteral("/actions/workflows/") + file));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The workflows bring their runs of the window along, but only a summary of the earlier period.
// The earlier runs are passed separately because percentiles can't be merged from summaries, and
// because a workflow with no run in the window has no entry here at all.
RepoStats RepoStats::of(const QString &repo, QList<WorkflowStats> workflows, std::span<const WorkflowRun> previousRuns,
                        const QDateTime &windowStart, const QDateTime &windowEnd, double windowRunTime)
{
    QList<WorkflowRun> runs;
    for (const WorkflowStats &workflow : std::as_const(workflows))
        runs.append(workflow.runs);
    RepoStats stats;
    stats.repo = repo;
    stats.current = PeriodSummary::of(runs);
    stats.previous = PeriodSummary::of(previousRuns);
    const QList<double> durations = durationsOf(runs);
    stats.histogram = DurationHistogram::of(durations);
    stats.weeks = actionsBuckets(runs, Granularity::Week, windowStart, windowEnd);
    // The repository's part of the run time of the whole window: 1800 of 7200 seconds gives 0.25.
    // It is 0 when nothing in the window has run time.
    stats.share = windowRunTime > 0 ? stats.current.runTime / windowRunTime : 0;
    stats.workflows = std::move(workflows);
    return stats;
}

QString RepoStats::repoName() const
{
    return shortRepoName(repo);
}

qint64 RepoStats::redWorkflowCount() const
{
    // A workflow without branch health, because its default branch is unknown or has no decided
    // run, is not counted as red.
    return std::count_if(workflows.cbegin(), workflows.cend(),
                         [](const WorkflowStats &w) { return w.defaultBranch && w.defaultBranch->isRed; });
}

std::optional<ActionsAttention::Kind> ActionsAttention::kindFromRaw(int raw)
{
    // The limits mirror the values of Kind, so a new kind needs a higher upper limit here before
    // it can be read back.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Kind(raw);
}

// One workflow can give up to three items: red or failing, but not both, and besides that flaky
// and slower. Each item holds its own copy of the workflow's statistics.
QList<ActionsAttention> ActionsAttention::list(const QList<WorkflowStats> &workflows, const QDateTime &now)
{
    QList<ActionsAttention> items;
    for (const WorkflowStats &workflow : workflows) {
        bool red = false;
        if (workflow.defaultBranch && workflow.defaultBranch->isRed && workflow.defaultBranch->redSince) {
            red = true;
            const double seconds = double(workflow.defaultBranch->redSince->msecsTo(now)) / 1000.0;
            items.append({Kind::Red, workflow, QStringLiteral("Failing on the default branch for ") + formatDuration(seconds)});
        }
        // Skipped when the workflow is already listed as red, so the same failures aren't reported
        // twice.
        if (!red && workflow.defaultBranch) {
            const OutcomeCounts &counts = workflow.defaultBranch->counts;
            const qint64 n = counts.succeeded + counts.failed;
            // Needs a failure rate of a fifth and at least three failures: 3 of 15 is listed, 3 of
            // 16 is not, and neither is 1 of 2.
            if (n > 0 && double(counts.failed) / double(n) >= 0.2 && counts.failed >= 3)
                items.append({Kind::Failing, workflow,
                              wholePercent(double(counts.failed) / double(n)) + QStringLiteral(" of default-branch runs failed")});
        }
        // Adds two signs of flakiness of different kinds, runs that passed on a re-run and commits
        // that both failed and passed, then compares them with the decided runs on all branches.
        // One re-run pass and two mixed commits among 60 decided runs just qualify, at 3 / 60 =
        // 0.05.
        const qint64 r = workflow.passedOnRetry + workflow.mixedCommits;
        const qint64 n = workflow.counts.succeeded + workflow.counts.failed;
        if (r >= 3 && n > 0 && double(r) / double(n) >= 0.05)
            items.append({Kind::Flaky, workflow,
                          QString::number(workflow.passedOnRetry) + QStringLiteral(" passed on a re-run, ")
                              + QString::number(workflow.mixedCommits) + QStringLiteral(" commits both failed and passed")});
        // The typical run must also take at least a minute, so a short workflow that grew by a few
        // seconds is not listed.
        if (workflow.durationChange && *workflow.durationChange >= 0.25 && workflow.duration.median
            && *workflow.duration.median >= 60)
            items.append({Kind::Slower, workflow,
                          wholePercent(*workflow.durationChange) + QStringLiteral(" slower in the second half of the window")});
    }
    std::stable_sort(items.begin(), items.end(), [](const ActionsAttention &a, const ActionsAttention &b) {
        // The numeric value of the kind is its rank, so renumbering the enum changes the order of
        // the list as well as the items' ids.
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.workflow.runs.size() > b.workflow.runs.size();
    });
    return items;
}

QString workflowEventLabel(const QString &event)
{
    // Built once, on the first call, and shared by the later ones.
    static const QHash<QString, QString> labels{
        {QStringLiteral("push"), QStringLiteral("Push")},
        {QStringLiteral("pull_request"), QStringLiteral("Pull request")},
        {QStringLiteral("pull_request_target"), QStringLiteral("Pull request (target)")},
        {QStringLiteral("schedule"), QStringLiteral("Schedule")},
        {QStringLiteral("workflow_dispatch"), QStringLiteral("Manual")},
        {QStringLiteral("merge_group"), QStringLiteral("Merge queue")},
        {QStringLiteral("workflow_run"), QStringLiteral("After another workflow")},
        {QStringLiteral("workflow_call"), QStringLiteral("Called")},
        {QStringLiteral("release"), QStringLiteral("Release")},
        {QStringLiteral("dynamic"), QStringLiteral("GitHub (Dependabot, Pages)")},
    };
    const auto known = labels.constFind(event);
    if (known != labels.cend())
        return *known;
    // Works on a copy, one character at a time: underscores become spaces, the first letter after
    // each space goes up and the rest go down. "REPO_sync" becomes "Repo Sync".
    QString text = QString(event).replace(u'_', u' ');
    bool wordStart = true;
    for (QChar &c : text) {
        if (c == u' ') {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return text;
}

QString jobGroupName(const QString &name)
{
    const qsizetype open = name.indexOf(u'(');
    // Only a bracket that runs to the end of the name counts as a variant: "deploy (eu) now" stays
    // as it is. The cut is at the first bracket, so "build (a) (b)" becomes "build".
    if (open < 0 || !name.endsWith(u')'))
        return name;
    // White space of every kind goes, not only blanks: a name may break its line before the variant.
    const QString base = name.left(open).trimmed();
    // A name that is nothing but a bracket, such as "(lint)", keeps its full text, so it doesn't
    // end up in a group without a name.
    return base.isEmpty() ? name : base;
}

QHash<QDateTime, QList<WorkflowJob>> jobsByWeek(std::span<const WorkflowJob> jobs)
{
    QHash<QDateTime, QList<WorkflowJob>> weeks;
    for (const WorkflowJob &job : jobs) {
        // A job that hasn't started is placed by when it was created, and one with neither date
        // still gets a group, so no job is dropped.
        const QDateTime date = job.startedAt ? *job.startedAt : job.createdAt ? *job.createdAt : actionsdates::distantPast();
        weeks[IsoCalendar::shared().weekStart(date)].append(job);
    }
    return weeks;
}

// First sorts the jobs of each run's current attempt into groups, then works out each group's
// figures, and last the shares, which need the total over all groups.
QList<JobStats> jobStats(std::span<const WorkflowRun> runs, const QHash<qint64, QList<WorkflowJob>> &jobs,
                         const QDateTime &windowStart, const QDateTime &now)
{
    QHash<QString, QList<WorkflowJob>> groups;
    QHash<QString, qint64> passed;
    for (const WorkflowRun &run : runs) {
        const auto found = jobs.constFind(run.id);
        // A run whose jobs are not in the hash adds nothing, so the figures cover only runs with
        // known jobs.
        if (found == jobs.cend())
            continue;
        // Filled in a pass of its own, because the jobs of a run may be listed with a later
        // attempt before an earlier one.
        QSet<QString> failedEarlier;
        for (const WorkflowJob &job : *found)
            if (job.runAttempt < run.attempt && job.outcome() == RunOutcome::Failure)
                failedEarlier.insert(job.name);
        for (const WorkflowJob &job : *found) {
            // Earlier attempts serve only to spot recoveries; counting them too would count a
            // re-run job twice.
            if (job.runAttempt != run.attempt)
                continue;
            const QString group = jobGroupName(job.name);
            groups[group].append(job);
            // Compares full names, variant included, but counts under the group. If "test (18)"
            // failed in attempt 1 and passes in attempt 2, "test" gains one; "test (20)", which
            // never failed, adds nothing.
            if (job.status == QLatin1String("completed") && job.conclusion == QStringLiteral("success")
                && failedEarlier.contains(job.name))
                ++passed[group];
        }
    }
    const QList<QDateTime> weekStarts = windowStart == actionsdates::distantPast()
                                            ? QList<QDateTime>()
                                            : IsoCalendar::shared().weekStarts(windowStart, now);
    QList<JobStats> result;
    double total = 0;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        JobStats stats;
        stats.name = it.key();
        QList<double> durations;
        QList<double> queues;
        QSet<QString> labels;
        for (const WorkflowJob &job : *it) {
            stats.counts.add(job.outcome());
            if (const std::optional<double> d = job.duration())
                durations.append(*d);
            if (const std::optional<double> q = job.queueTime())
                queues.append(*q);
            for (const QString &label : job.labels)
                labels.insert(label);
        }
        stats.runTime = sumOf(durations);
        stats.histogram = DurationHistogram::of(durations);
        stats.duration = PercentileStat::of(durations);
        stats.queue = PercentileStat::of(queues);
        stats.passedOnRetry = passed.value(it.key());
        stats.labels = QStringList(labels.cbegin(), labels.cend());
        std::sort(stats.labels.begin(), stats.labels.end());
        if (!weekStarts.isEmpty()) {
            const QHash<QDateTime, QList<WorkflowJob>> byWeek = jobsByWeek(*it);
            // Walks the calendar's weeks rather than the groups found, so a week without jobs
            // appears with empty percentiles. The lookup works because both sides take their week
            // starts from the same calendar.
            for (const QDateTime &week : weekStarts) {
                QList<double> weekDurations;
                for (const WorkflowJob &job : byWeek.value(week))
                    if (const std::optional<double> d = job.duration())
                        weekDurations.append(*d);
                stats.weeks.append({week, PercentileStat::of(std::move(weekDurations))});
            }
        }
        total += stats.runTime;
        result.append(std::move(stats));
    }
    // Needs a second loop, as the total is known only after the last group.
    for (JobStats &stats : result)
        stats.share = total > 0 ? stats.runTime / total : 0;
    // Names are the hash's keys and so differ between entries, which makes this a complete order
    // that doesn't depend on the hash.
    std::sort(result.begin(), result.end(), [](const JobStats &a, const JobStats &b) {
        return a.runTime != b.runTime ? a.runTime > b.runTime : a.name < b.name;
    });
    return result;
}

ActionsMetrics ActionsMetrics::compute(const ActionsHistory &history, const MetricsWindow &window,
                                       const OrgFilters &filters, const QDateTime &now)
{
    ActionsMetrics metrics;
    const MetricsWindow::Interval current = window.interval(now);
    const MetricsWindow::Interval before = window.previousInterval(now);
    // The midpoint is half the window's length in milliseconds after its start: 3.5 days into a
    // window of 7 days.
    ActionsPeriods periods{current.start, current.end, current.start.addMSecs(current.start.msecsTo(current.end) / 2),
                           before.start, before.end};
    metrics.window = window;
    metrics.windowStart = current.start;
    metrics.previousStart = before.start;
    // Holds the end of the window's interval; the ages in the attention list and the trend's last
    // bucket are measured from it.
    metrics.now = current.end;

    // Holds pointers into history.runs, which must stay unchanged during the call. Runs older than
    // both periods are kept here as well, since branch health has to look back past the window.
    QHash<qint64, QList<const WorkflowRun *>> byWorkflowId;
    QList<WorkflowRun> previousRuns;
    // Remembers the answer per repository, so the filters are checked once for each and not for
    // each run.
    QHash<QString, bool> excluded;
    for (const WorkflowRun &run : history.runs) {
        auto seen = excluded.constFind(run.repo);
        if (seen == excluded.cend())
            seen = excluded.insert(run.repo, isRepoExcluded(run.repo, filters.excludedRepos, filters.focusRepos));
        // Runs from the window's end onwards are dropped before any grouping, which is why the
        // statistics of a branch need no upper bound of their own.
        if (*seen || run.createdAt >= current.end)
            continue;
        if (run.createdAt >= current.start)
            metrics.windowRuns.append(run);
        if (run.createdAt >= before.start && run.createdAt < before.end)
            previousRuns.append(run);
        // Workflow ids are GitHub's, unique across repositories; the key text is made once per workflow.
        byWorkflowId[run.workflowID].append(&run);
    }

    for (auto it = byWorkflowId.cbegin(); it != byWorkflowId.cend(); ++it) {
        // Runs of one id from two repositories (never on GitHub) are kept apart by their key.
        QHash<QString, QList<const WorkflowRun *>> byRepo;
        for (const WorkflowRun *run : *it)
            byRepo[run->repo].append(run);
        // A group exists only once a run was appended, so taking its first run is valid. A
        // workflow without runs in the window gives none and is left out.
        for (auto group = byRepo.cbegin(); group != byRepo.cend(); ++group)
            if (std::optional<WorkflowStats> stats = WorkflowStats::of(
                    group->first()->workflowKey(),
                    std::span<const WorkflowRun *const>(group->constData(), std::size_t(group->size())),
                    history.repositories, periods))
                metrics.workflows.append(std::move(*stats));
    }
    // Most runs first. The id settles ties, because the workflows arrive in the hash's order,
    // which is not fixed.
    std::stable_sort(metrics.workflows.begin(), metrics.workflows.end(), [](const WorkflowStats &a, const WorkflowStats &b) {
        return a.runs.size() != b.runs.size() ? a.runs.size() > b.runs.size() : a.id < b.id;
    });

    metrics.previous = PeriodSummary::of(previousRuns);
    // The comparison is offered only when the known history reaches back to the start of the
    // earlier period for each repository fetched. The emptiness test is needed because all_of is
    // true for an empty range.
    metrics.hasPrevious = !history.repositories.isEmpty()
        && std::all_of(history.repositories.cbegin(), history.repositories.cend(),
                       [&](const ActionsRepository &repository) {
                           // One never fetched is missing from both periods alike; the page says so.
                           return repository.coveredFrom <= before.start
                                  || repository.coveredFrom >= actionsdates::distantFuture();
                       });

    const QList<double> durations = durationsOf(metrics.windowRuns);
    metrics.runTime = sumOf(durations);
    metrics.duration = PercentileStat::of(durations);
    metrics.counts = OutcomeCounts::of(metrics.windowRuns);

    // Notes the repositories in the order the sorted workflows first name them, so the hash's own
    // order plays no part.
    QList<QString> repoOrder;
    QHash<QString, QList<WorkflowStats>> workflowsByRepo;
    for (const WorkflowStats &workflow : std::as_const(metrics.workflows)) {
        if (!workflowsByRepo.contains(workflow.repo))
            repoOrder.append(workflow.repo);
        workflowsByRepo[workflow.repo].append(workflow);
    }
    QHash<QString, QList<WorkflowRun>> previousByRepo;
    for (const WorkflowRun &run : std::as_const(previousRuns))
        previousByRepo[run.repo].append(run);
    // Uses the run time set above for the shares. A repository with runs only in the earlier
    // period has no workflow here and gets no entry, though its runs do count in the overall
    // earlier figures.
    for (const QString &repo : std::as_const(repoOrder))
        metrics.repos.append(RepoStats::of(repo, workflowsByRepo.value(repo), previousByRepo.value(repo), current.start,
                                           current.end, metrics.runTime));
    std::stable_sort(metrics.repos.begin(), metrics.repos.end(), [](const RepoStats &a, const RepoStats &b) {
        return a.current.runTime != b.current.runTime ? a.current.runTime > b.current.runTime : a.repo < b.repo;
    });

    QSet<QString> repos;
    QHash<QString, QList<WorkflowRun>> byEvent;
    for (const WorkflowRun &run : std::as_const(metrics.windowRuns)) {
        if (run.attempt >= 2) {
            ++metrics.retried;
            if (run.outcome() == RunOutcome::Success)
                ++metrics.passedOnRetry;
        }
        repos.insert(run.repo);
        byEvent[run.event].append(run);
    }
    metrics.repoCount = repos.size();
    // Each branch's counts are of its runs in the window, as the organisation's are.
    for (const WorkflowStats &workflow : std::as_const(metrics.workflows))
        if (workflow.defaultBranch)
            metrics.defaultBranchCounts += workflow.defaultBranch->counts;
    for (auto it = byEvent.cbegin(); it != byEvent.cend(); ++it)
        metrics.events.append(EventStats::of(it.key(), *it));
    // Skipped runs don't count towards the order: an event with 40 skipped and 2 passed runs ranks
    // as 2, below one with 3 passed.
    std::stable_sort(metrics.events.begin(), metrics.events.end(), [](const EventStats &a, const EventStats &b) {
        const qint64 left = a.counts.succeeded + a.counts.failed + a.counts.cancelled + a.counts.running;
        const qint64 right = b.counts.succeeded + b.counts.failed + b.counts.cancelled + b.counts.running;
        return left != right ? left > right : a.event < b.event;
    });
    // Comes after the workflows are sorted and their figures are final, since ties in the
    // attention list keep the workflows' order.
    metrics.attention = ActionsAttention::list(metrics.workflows, metrics.now);
    return metrics;
}

QList<WorkflowStats> ActionsMetrics::redWorkflows() const
{
    QList<WorkflowStats> red;
    for (const WorkflowStats &workflow : workflows)
        if (workflow.defaultBranch && workflow.defaultBranch->isRed)
            red.append(workflow);
    return red;
}

// The pointer leads into this object's own list, so it is valid only while the metrics live and
// the list is unchanged. An unknown key gives null.
const WorkflowStats *ActionsMetrics::workflow(const QString &key) const
{
    for (const WorkflowStats &stats : workflows)
        if (stats.id == key)
            return &stats;
    return nullptr;
}

// Matches the full repository name, not the short one, and the pointer has the same lifetime as
// that of workflow().
const RepoStats *ActionsMetrics::repo(const QString &name) const
{
    for (const RepoStats &stats : repos)
        if (stats.repo == name)
            return &stats;
    return nullptr;
}

// Each run's whole duration is booked to the period in which it was created, even if it ran on
// into the next. Runs without a duration add nothing.
StackedRunTime ActionsMetrics::stackedRunTime(Granularity granularity) const
{
    QList<StackedRunTime::Value> values;
    for (const WorkflowRun &run : windowRuns)
        if (const std::optional<double> d = run.duration())
            values.append({run.createdAt, shortRepoName(run.repo), *d});
    return StackedRunTime::of(values, granularity, 7);
}

StackedRunTime ActionsMetrics::repoStackedRunTime(const QString &repo, Granularity granularity) const
{
    QList<StackedRunTime::Value> values;
    for (const WorkflowRun &run : windowRuns)
        if (run.repo == repo)
            if (const std::optional<double> d = run.duration())
                values.append({run.createdAt, run.name, *d});
    return StackedRunTime::of(values, granularity, 7);
}

ActionsTrend ActionsTrend::of(const ActionsMetrics &metrics, Granularity granularity)
{
    // Both charts are built from the same runs and the same period length, so their time axes
    // agree.
    return {metrics.stackedRunTime(granularity), actionsBuckets(metrics.windowRuns, granularity, metrics.windowStart, metrics.now)};
}

void ActionsMetricsCache::forget(const QString &org)
{
    if (org.isEmpty()) {
        // The exchange leaves the cache empty at once, before the old figures are handed over to
        // be freed.
        memory::letGoOnWorker(std::exchange(m_entries, {}));
        return;
    }
    const auto held = m_entries.find(org);
    if (held == m_entries.end())
        return;
    // Moved out before the erase, so that erasing destroys only an emptied list and the large
    // figures are freed elsewhere. A caller that still holds a shared pointer keeps its metrics
    // alive.
    memory::letGoOnWorker(std::move(*held));
    m_entries.erase(held);
}

std::shared_ptr<const ActionsMetrics> ActionsMetricsCache::metrics(const QString &org, const ActionsHistory &history,
                                                                   quint64 revision, const MetricsWindow &window,
                                                                   const OrgFilters &filters, const QDateTime &now)
{
    // Adds an empty list for an organisation seen for the first time. The reference holds only
    // while nothing is inserted into or removed from the hash, and nothing below does so.
    QList<Entry> &entries = m_entries[org];
    // A new revision makes every figure of the organisation stale.
    entries.removeIf([revision](const Entry &entry) { return entry.revision != revision; });
    // An entry made 59 seconds ago is used again; at 60 seconds it is worked out anew. The test
    // against `now` rejects entries from the future, as after the clock was set back.
    for (const Entry &kept : std::as_const(entries))
        if (kept.window == window.code && kept.filters == filters && kept.madeAt.isValid() && kept.madeAt <= now
            && kept.madeAt.secsTo(now) < 60)
            return kept.metrics;
    // Counts only the calls that found nothing to reuse.
    ++m_computations;
    auto made = std::make_shared<const ActionsMetrics>(ActionsMetrics::compute(history, window, filters, now));
    // Drops the expired entry for this window and these filters, so each pair is held at most once
    // and doesn't crowd out the others.
    entries.removeIf([&](const Entry &entry) { return entry.window == window.code && entry.filters == filters; });
    entries.prepend(Entry{revision, window.code, filters, now, made});
    // Cuts off the tail, which holds the oldest entries. Reuse doesn't move an entry forward, so
    // age since it was made decides, not how recently it was read.
    if (entries.size() > keptPerOrg)
        entries.resize(keptPerOrg);
    return made;
}
