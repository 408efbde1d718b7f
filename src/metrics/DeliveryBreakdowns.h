#pragma once

#include "metrics/MetricRecords.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/MetricStats.h"
#include "metrics/PullRequestTiming.h"
#include "foundation/IsoCalendar.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A window's numbers by week, person and repository, the size risk of each repository, and the
// opened totals taken from the stored weekly counts (organisation-wide whatever the team scope).

//! One row per week start from the week of `windowStart` through `windowEnd` (a week starting
//! exactly at the end included), each a whole calendar week cut only by the window's end.
QList<WeekMetrics> makeWeekMetrics(const QList<MetricPullRequest> &coverage, const QDateTime &windowStart,
                                   const QDateTime &windowEnd, const QMap<QDateTime, qint64> &openedPerWeek,
                                   const IsoCalendar &calendar);
//! Per scoped login, the window's pull requests the login reviewed (once each, reviews after the
//! merge included).
QHash<QString, qint64> countReviewsGiven(const QList<MetricPullRequest> &windowPullRequests,
                                         const std::optional<QSet<QString>> &team);
QHash<QString, qint64> countReviewsGiven(const PullRequestRefs &windowPullRequests,
                                         const std::optional<QSet<QString>> &team);
//! One row per author or reviewer who is not hidden, by merged + reviews given (largest first), then
//! login in code-point order.
QList<PersonMetrics> makePersonMetrics(const QList<MetricPullRequest> &merged, const QHash<QString, qint64> &reviewsGiven,
                                       const QHash<QString, Person> &people, const QSet<QString> &hiddenKeys);

//! One author's merged pull requests, as both the people rows and the summary read them.
struct AuthorNumbers
{
    //! The author's first pull request in the merged order, for a name the members list lacks.
    const MetricPullRequest *first = nullptr;
    qsizetype merged = 0;
    DurationStat cycleTime;
    DurationStat timeToFirstReview;
};
//! A merged pull request with its durations worked out already.
struct TimedPullRequest
{
    const MetricPullRequest *pr;
    const PullRequestTimes *times;
};
//! Per author login ("" without an author), from the merged pull requests in their order.
QHash<QString, AuthorNumbers> numbersByAuthor(const std::vector<TimedPullRequest> &merged);
//! The same per key (an author login, a repository…).
QHash<QString, AuthorNumbers> numbersByKey(const std::vector<TimedPullRequest> &merged,
                                           QString (*key)(const MetricPullRequest &));
//! The same rows from the authors' numbers (numbersByAuthor).
QList<PersonMetrics> makePersonMetrics(const QHash<QString, AuthorNumbers> &byAuthor,
                                       const QHash<QString, qint64> &reviewsGiven, const QHash<QString, Person> &people,
                                       const QSet<QString> &hiddenKeys);
//! Per key, how many merged and their median cycle time (numbersByKey).
QMap<QString, MergedCount> mergedCountsOf(const QHash<QString, AuthorNumbers> &byAuthor);
//! One row per repository, most merged first, then by name in code-point order.
QList<RepoMetrics> makeRepoMetrics(const QList<MetricPullRequest> &merged);
//! The same rows from the pull requests grouped by repository already (groupPullRequestRefsByRepo).
QList<RepoMetrics> makeRepoMetrics(const Grouping<const MetricPullRequest *> &byRepo);
//! One row per repository with a large pull request: most rushed first, then most large, then by
//! name.
QList<RepoRisk> makeRepoRisks(const QList<MetricPullRequest> &merged);
//! The same rows from the pull requests grouped by repository already (groupPullRequestRefsByRepo).
QList<RepoRisk> makeRepoRisks(const Grouping<const MetricPullRequest *> &byRepo);
//! References to the pull requests by repository, each group in input order.
Grouping<const MetricPullRequest *> groupPullRequestRefsByRepo(const QList<MetricPullRequest> &pullRequests);
//! Per key, how many merged and their median cycle time.
QMap<QString, MergedCount> summarizeMergedByKey(const QList<MetricPullRequest> &merged,
                                                const std::function<QString(const MetricPullRequest &)> &key);
QMap<QString, MergedCount> summarizeMergedByKey(const PullRequestRefs &merged,
                                                const std::function<QString(const MetricPullRequest &)> &key);
//! The cycle times of the pull requests, in their order.
QList<double> cycleTimes(const PullRequestRefs &pullRequests);

//! The counts of the weeks `lowest` ≤ week < `bound`; none when no stored week lies there.
std::optional<qint64> sumOpenedPerWeek(const QMap<QDateTime, qint64> &openedPerWeek, const QDateTime &lowest,
                                       const QDateTime &bound);
