#pragma once

#include "actions/ActionsHistory.h"
#include "flow/Granularity.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfig.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>
#include <span>

// The Actions numbers of a window and of the period before it, worked out from a history: outcome
// counts, duration percentiles, run time, re-runs, default-branch health, what needs attention,
// time buckets, stacked run time and job statistics. Values only; nothing is stored.

namespace actionshash {

//! A number's part of a hash: 0 and -0 compare equal, so they hash alike.
inline double number(double value)
{
    return value == 0 ? 0.0 : value;
}

} // namespace actionshash

struct OutcomeCounts
{
    qint64 succeeded = 0;
    qint64 failed = 0;
    qint64 cancelled = 0;
    qint64 skipped = 0;
    qint64 running = 0;

    void add(RunOutcome outcome);
    OutcomeCounts &operator+=(const OutcomeCounts &other)
    {
        succeeded += other.succeeded;
        failed += other.failed;
        cancelled += other.cancelled;
        skipped += other.skipped;
        running += other.running;
        return *this;
    }
    qint64 total() const { return succeeded + failed + cancelled + skipped + running; }
    //! Passed or failed: the only ones any rate counts.
    qint64 decided() const { return succeeded + failed; }
    std::optional<double> failureRate() const;
    std::optional<double> passRate() const;

    static OutcomeCounts of(std::span<const WorkflowRun> runs);
    friend bool operator==(const OutcomeCounts &, const OutcomeCounts &) = default;
};
inline size_t qHash(const OutcomeCounts &c, size_t seed = 0)
{
    return qHashMulti(seed, c.succeeded, c.failed, c.cancelled, c.skipped, c.running);
}

//! The value a fraction `p` of the way along `sorted` (ascending), between its neighbours.
std::optional<double> interpolatedPercentile(std::span<const double> sorted, double p);

struct PercentileStat
{
    std::optional<double> median;
    std::optional<double> p75;
    std::optional<double> p90;
    qint64 count = 0;

    //! Durations in any order.
    static PercentileStat of(QList<double> durations);
    friend bool operator==(const PercentileStat &, const PercentileStat &) = default;
};
inline size_t qHash(const PercentileStat &p, size_t seed = 0)
{
    using actionshash::number;
    return qHashMulti(seed, p.median.has_value(), number(p.median.value_or(0)), p.p75.has_value(), number(p.p75.value_or(0)),
                      p.p90.has_value(), number(p.p90.value_or(0)), p.count);
}

struct PeriodSummary
{
    qint64 runs = 0;
    double runTime = 0;
    OutcomeCounts counts;
    PercentileStat duration;

    static PeriodSummary of(std::span<const WorkflowRun> runs);
    friend bool operator==(const PeriodSummary &, const PeriodSummary &) = default;
};
inline size_t qHash(const PeriodSummary &p, size_t seed = 0)
{
    return qHashMulti(seed, p.runs, actionshash::number(p.runTime), p.counts, p.duration);
}

//! Durations in six buckets: up to 1, 5, 10, 20 and 60 minutes (each bound included), and longer.
struct DurationHistogram
{
    std::array<qint64, 6> counts{};

    static DurationHistogram of(std::span<const double> durations);
    friend bool operator==(const DurationHistogram &, const DurationHistogram &) = default;
};
inline size_t qHash(const DurationHistogram &h, size_t seed = 0)
{
    return qHashRange(h.counts.cbegin(), h.counts.cend(), seed);
}

struct ActionsBucket
{
    QDateTime start;
    OutcomeCounts counts;
    PercentileStat duration;
    double runTime = 0;
    friend bool operator==(const ActionsBucket &, const ActionsBucket &) = default;
};
inline size_t qHash(const ActionsBucket &b, size_t seed = 0)
{
    return qHashMulti(seed, b.start, b.counts, b.duration, actionshash::number(b.runTime));
}

//! One bucket per period from the one that holds `from` through `through`, empty ones included.
QList<ActionsBucket> actionsBuckets(std::span<const WorkflowRun> runs, Granularity granularity, const QDateTime &from,
                                    const QDateTime &through);

struct StackedRunTime
{
    struct Point
    {
        QDateTime start;
        QString series;
        double value = 0;
        friend bool operator==(const Point &, const Point &) = default;
    };
    struct Value
    {
        QDateTime at;
        QString series;
        double value = 0;
    };
    static inline const QString others = QStringLiteral("Others");

    //! Series names in legend order: the largest `limit`, then "Others" when there are more.
    QStringList series;
    //! One per period and series that received a value; in no particular order.
    QList<Point> points;

    static StackedRunTime of(std::span<const Value> values, Granularity granularity, qsizetype limit);
    friend bool operator==(const StackedRunTime &, const StackedRunTime &) = default;
};
inline size_t qHash(const StackedRunTime::Point &p, size_t seed = 0)
{
    return qHashMulti(seed, p.start, p.series, actionshash::number(p.value));
}
inline size_t qHash(const StackedRunTime &s, size_t seed = 0)
{
    return qHashMulti(seed, s.series, s.points);
}

struct BranchHealth
{
    bool isRed = false;
    std::optional<QDateTime> redSince;
    QList<double> recoveries;
    OutcomeCounts counts;
    //! The newest considered default-branch runs, newest first, at most recentKept: the strip shows
    //! no more, and a copy of every run on the branch made each window's figures tens of
    //! megabytes larger on a large organisation.
    QList<WorkflowRun> recent;
    static constexpr qsizetype recentKept = 60;

    //! None when no run on the branch passed or failed outside pull requests.
    static std::optional<BranchHealth> of(std::span<const WorkflowRun> runs, const QString &branch,
                                          const QDateTime &windowStart);
    //! The same over runs held elsewhere (a history's), copied only into `recent`.
    static std::optional<BranchHealth> of(std::span<const WorkflowRun *const> runs, const QString &branch,
                                          const QDateTime &windowStart);
    friend bool operator==(const BranchHealth &, const BranchHealth &) = default;
};
inline size_t qHash(const BranchHealth &b, size_t seed = 0)
{
    seed = qHashMulti(seed, b.isRed, b.redSince.has_value(), b.redSince.value_or(QDateTime()));
    for (double recovery : b.recoveries)
        seed = qHashMulti(seed, actionshash::number(recovery));
    return qHashMulti(seed, b.counts, b.recent);
}

struct EventStats
{
    QString event;
    OutcomeCounts counts;
    PercentileStat duration;
    double runTime = 0;

    static EventStats of(const QString &event, std::span<const WorkflowRun> runs);
    friend bool operator==(const EventStats &, const EventStats &) = default;
};
inline size_t qHash(const EventStats &e, size_t seed = 0)
{
    return qHashMulti(seed, e.event, e.counts, e.duration, actionshash::number(e.runTime));
}

//! Where the window lies, as the statistics of one workflow need it.
struct ActionsPeriods
{
    QDateTime windowStart;
    QDateTime windowEnd;
    QDateTime midpoint;
    QDateTime previousStart;
    QDateTime previousEnd;
};

struct WorkflowStats
{
    QString id;
    QString repo;
    qint64 workflowID = 0;
    QString name;
    QString path;
    QList<WorkflowRun> runs;
    OutcomeCounts counts;
    PercentileStat duration;
    double runTime = 0;
    qint64 retried = 0;
    qint64 passedOnRetry = 0;
    qint64 mixedCommits = 0;
    std::optional<BranchHealth> defaultBranch;
    std::optional<double> durationChange;
    PeriodSummary previous;
    DurationHistogram histogram;
    QList<ActionsBucket> weeks;

    //! None when the workflow has no run in the window.
    static std::optional<WorkflowStats> of(const QString &key, std::span<const WorkflowRun> runs,
                                           const QMap<QString, ActionsRepository> &repositories,
                                           const ActionsPeriods &periods);
    //! The same over runs held elsewhere (a history's): only the window's and the branch's are copied.
    static std::optional<WorkflowStats> of(const QString &key, std::span<const WorkflowRun *const> runs,
                                           const QMap<QString, ActionsRepository> &repositories,
                                           const ActionsPeriods &periods);
    QString repoName() const;
    //! Its trigger events, each once, ascending.
    QStringList events() const;
    //! The workflow's Actions page on `webHost` (GitHub's by default).
    std::optional<QUrl> actionsURL(const QUrl &webHost = QUrl(QStringLiteral("https://github.com"))) const;
    friend bool operator==(const WorkflowStats &, const WorkflowStats &) = default;
};
inline size_t qHash(const WorkflowStats &w, size_t seed = 0)
{
    seed = qHashMulti(seed, w.id, w.repo, w.workflowID, w.name, w.path, w.runs, w.counts, w.duration,
                      actionshash::number(w.runTime), w.retried, w.passedOnRetry, w.mixedCommits);
    seed = qHashMulti(seed, w.defaultBranch.has_value());
    if (w.defaultBranch)
        seed = qHash(*w.defaultBranch, seed);
    return qHashMulti(seed, w.durationChange.has_value(), actionshash::number(w.durationChange.value_or(0)), w.previous,
                      w.histogram, w.weeks);
}

struct RepoStats
{
    QString repo;
    QList<WorkflowStats> workflows;
    PeriodSummary current;
    PeriodSummary previous;
    DurationHistogram histogram;
    QList<ActionsBucket> weeks;
    double share = 0;

    static RepoStats of(const QString &repo, QList<WorkflowStats> workflows, std::span<const WorkflowRun> previousRuns,
                        const QDateTime &windowStart, const QDateTime &windowEnd, double windowRunTime);
    QString repoName() const;
    qint64 redWorkflowCount() const;
    friend bool operator==(const RepoStats &, const RepoStats &) = default;
};
inline size_t qHash(const RepoStats &r, size_t seed = 0)
{
    return qHashMulti(seed, r.repo, r.workflows, r.current, r.previous, r.histogram, r.weeks, actionshash::number(r.share));
}

struct ActionsAttention
{
    enum class Kind : quint8 { Red = 0, Flaky = 1, Slower = 2, Failing = 3 };

    Kind kind = Kind::Red;
    WorkflowStats workflow;
    QString message;

    static std::optional<Kind> kindFromRaw(int raw);
    //! "<kind>-<workflow id>".
    QString id() const { return QString::number(int(kind)) + u'-' + workflow.id; }
    //! The workflows (in the metrics' order) that need a look, and why; red first, then flaky,
    //! slower and failing, more runs first within each.
    static QList<ActionsAttention> list(const QList<WorkflowStats> &workflows, const QDateTime &now);
    friend bool operator==(const ActionsAttention &, const ActionsAttention &) = default;
};
inline size_t qHash(const ActionsAttention &a, size_t seed = 0)
{
    return qHashMulti(seed, int(a.kind), a.workflow, a.message);
}

//! "Push", "Pull request", "Manual", …; other events word by word ("Repository Dispatch").
QString workflowEventLabel(const QString &event);

//! "(repo part)": the text after the last "/", or the whole text when there is none.
QString shortRepoName(const QString &repo);

struct JobStats
{
    QString name;
    OutcomeCounts counts;
    PercentileStat duration;
    PercentileStat queue;
    qint64 passedOnRetry = 0;
    QStringList labels;
    double runTime = 0;
    DurationHistogram histogram;
    QList<std::pair<QDateTime, PercentileStat>> weeks;
    double share = 0;

    friend bool operator==(const JobStats &a, const JobStats &b)
    {
        return a.name == b.name && a.counts == b.counts && a.runTime == b.runTime;
    }
};
inline size_t qHash(const JobStats &stats, size_t seed = 0)
{
    return qHash(stats.name, seed);
}

//! The name of a job with its matrix variant folded away: "test (ubuntu-latest, 18)" is "test".
QString jobGroupName(const QString &name);
//! The jobs of `jobs` by the week each started (or was created), the distant past for neither.
QHash<QDateTime, QList<WorkflowJob>> jobsByWeek(std::span<const WorkflowJob> jobs);
//! Each job of the runs' current attempts, folded by group name, largest run time first. A window
//! start at the distant past asks for no weeks.
QList<JobStats> jobStats(std::span<const WorkflowRun> runs, const QHash<qint64, QList<WorkflowJob>> &jobs,
                         const QDateTime &windowStart, const QDateTime &now);

struct ActionsMetrics
{
    MetricsWindow window;
    QDateTime windowStart;
    QDateTime previousStart;
    QList<WorkflowStats> workflows;
    QList<RepoStats> repos;
    PeriodSummary previous;
    bool hasPrevious = false;
    OutcomeCounts counts;
    PercentileStat duration;
    double runTime = 0;
    qint64 retried = 0;
    qint64 passedOnRetry = 0;
    OutcomeCounts defaultBranchCounts;
    QList<EventStats> events;
    QList<ActionsAttention> attention;
    qint64 repoCount = 0;
    QList<WorkflowRun> windowRuns;
    QDateTime now;

    //! The numbers of `window` at `now`, leaving out what `filters` leave out.
    static ActionsMetrics compute(const ActionsHistory &history, const MetricsWindow &window, const OrgFilters &filters,
                                  const QDateTime &now);

    QList<WorkflowStats> redWorkflows() const;
    const WorkflowStats *workflow(const QString &key) const;
    const RepoStats *repo(const QString &name) const;
    //! Run time by repository, the seven largest and "Others".
    StackedRunTime stackedRunTime(Granularity granularity) const;
    //! Run time of one repository by workflow, the seven largest and "Others".
    StackedRunTime repoStackedRunTime(const QString &repo, Granularity granularity) const;
};

//! The trend charts' figures of one period length: run time by repository and the runs of each
//! period. Walking the window's runs takes longer than a frame on a large history, so a page works
//! both lengths out with its metrics and a switch between Day and Week only draws.
struct ActionsTrend
{
    StackedRunTime runTime;
    QList<ActionsBucket> buckets;

    static ActionsTrend of(const ActionsMetrics &metrics, Granularity granularity);
};

//! The metrics of each organisation's window, kept while the history's revision, the filters and
//! the window stay, for a minute at most (the red-now ages move with the clock): the overview's CI
//! card reads them at every repaint and a large history takes far longer than a frame to walk.
class ActionsMetricsCache final
{
public:
    std::shared_ptr<const ActionsMetrics> metrics(const QString &org, const ActionsHistory &history, quint64 revision,
                                                  const MetricsWindow &window, const OrgFilters &filters, const QDateTime &now);
    //! Lets go of the organisation's figures (none: every organisation's), on a worker: once its history has moved on none of
    //! them is handed out again, and a window's are tens of megabytes on a large organisation.
    void forget(const QString &org);
    //! How often the metrics were worked out.
    int computations() const { return m_computations; }

private:
    struct Entry
    {
        quint64 revision = 0;
        qint64 window = 0;
        OrgFilters filters;
        QDateTime madeAt;
        std::shared_ptr<const ActionsMetrics> metrics;
    };
    //! Each organisation's last few, newest first: a window changed and changed back (the picker
    //! tried, the Overview and the CI page on different windows) finds its figures again.
    static constexpr qsizetype keptPerOrg = 4;
    QHash<QString, QList<Entry>> m_entries;
    int m_computations = 0;
};
