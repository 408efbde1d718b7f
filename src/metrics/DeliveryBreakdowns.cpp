#include "metrics/DeliveryBreakdowns.h"

#include "metrics/DeliveryStatistics.h"
#include "metrics/PullRequestTiming.h"

#include <algorithm>

namespace {

QList<double> cycleTimes(const QList<MetricPullRequest> &pullRequests)
{
    QList<double> times;
    times.reserve(pullRequests.size());
    for (const MetricPullRequest &pr : pullRequests)
        times.append(cycleTime(pr));
    return times;
}

} // namespace

QList<WeekMetrics> makeWeekMetrics(const QList<MetricPullRequest> &coverage, const QDateTime &windowStart,
                                   const QDateTime &windowEnd, const QMap<QDateTime, qint64> &openedPerWeek,
                                   const IsoCalendar &calendar)
{
    const QHash<QDateTime, QList<MetricPullRequest>> byWeek = groupPullRequestsByWeek(coverage, calendar);
    QList<WeekMetrics> weeks;
    for (const QDateTime &start : calendar.weekStarts(windowStart, windowEnd)) {
        WeekMetrics week;
        week.start = start;
        if (const auto stored = openedPerWeek.constFind(start); stored != openedPerWeek.cend())
            week.opened = *stored;
        const QList<MetricPullRequest> merged = byWeek.value(start);
        week.merged = merged.size();
        week.cycleTime = makeDurationStat(cycleTimes(merged));
        weeks.append(std::move(week));
    }
    return weeks;
}

QHash<QString, qint64> countReviewsGiven(const QList<MetricPullRequest> &windowPullRequests,
                                         const std::optional<QSet<QString>> &team)
{
    QHash<QString, qint64> counts;
    for (const MetricPullRequest &pr : windowPullRequests) {
        for (const QString &login : pr.reviewerLogins()) {
            if (passesTeamScope(login, team))
                ++counts[login];
        }
    }
    return counts;
}

QList<PersonMetrics> makePersonMetrics(const QList<MetricPullRequest> &merged, const QHash<QString, qint64> &reviewsGiven,
                                       const QHash<QString, Person> &people, const QSet<QString> &hiddenKeys)
{
    const Grouping<MetricPullRequest> byAuthor = groupPullRequestsByAuthor(merged);
    QSet<QString> logins;
    for (auto it = byAuthor.cbegin(); it != byAuthor.cend(); ++it)
        logins.insert(it.key());
    for (auto it = reviewsGiven.cbegin(); it != reviewsGiven.cend(); ++it)
        logins.insert(it.key());
    logins.remove(QString());

    QList<PersonMetrics> rows;
    for (const QString &login : excludingHiddenPeople(logins, hiddenKeys)) {
        const QList<MetricPullRequest> prs = byAuthor.value(login);
        PersonMetrics row;
        if (const auto member = people.constFind(login); member != people.cend())
            row.person = *member;
        else if (!prs.isEmpty() && prs.front().author)
            row.person = *prs.front().author;
        else
            row.person = Person{login, std::nullopt, std::nullopt};
        row.merged = prs.size();
        row.cycleTime = makeDurationStat(cycleTimes(prs));
        QList<double> firstReviews;
        for (const MetricPullRequest &pr : prs) {
            if (const auto seconds = timeToFirstReview(pr))
                firstReviews.append(*seconds);
        }
        row.timeToFirstReview = makeDurationStat(std::move(firstReviews));
        row.reviewsGiven = reviewsGiven.value(login, 0);
        rows.append(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), [](const PersonMetrics &a, const PersonMetrics &b) {
        const qint64 sumA = a.merged + a.reviewsGiven;
        const qint64 sumB = b.merged + b.reviewsGiven;
        if (sumA != sumB)
            return sumA > sumB;
        return a.person.login < b.person.login;
    });
    return rows;
}

QList<RepoMetrics> makeRepoMetrics(const QList<MetricPullRequest> &merged)
{
    const Grouping<MetricPullRequest> byRepo = groupPullRequestsByRepo(merged);
    QList<RepoMetrics> rows;
    rows.reserve(byRepo.size());
    for (auto it = byRepo.cbegin(); it != byRepo.cend(); ++it)
        rows.append(RepoMetrics{it.key(), it.value().size(), makeDurationStat(cycleTimes(it.value()))});
    std::sort(rows.begin(), rows.end(), [](const RepoMetrics &a, const RepoMetrics &b) {
        if (a.merged != b.merged)
            return a.merged > b.merged;
        return a.repo < b.repo;
    });
    return rows;
}

QList<RepoRisk> makeRepoRisks(const QList<MetricPullRequest> &merged)
{
    QList<MetricPullRequest> large;
    for (const MetricPullRequest &pr : merged) {
        if (isLarge(pr))
            large.append(pr);
    }
    const Grouping<MetricPullRequest> byRepo = groupPullRequestsByRepo(large);
    QList<RepoRisk> rows;
    for (auto it = byRepo.cbegin(); it != byRepo.cend(); ++it) {
        RepoRisk risk;
        risk.repo = it.key();
        risk.large = it.value().size();
        for (const MetricPullRequest &pr : it.value()) {
            if (isRushed(pr))
                risk.rushed.append(pr);
        }
        QList<MetricPullRequest> all;
        for (const MetricPullRequest &pr : merged) {
            if (pr.repo == risk.repo)
                all.append(pr);
        }
        risk.medianSize = upperMedianSize(all).value_or(0);
        rows.append(std::move(risk));
    }
    // Rows equal in both counts go by name, so the order never depends on the hash.
    std::sort(rows.begin(), rows.end(), [](const RepoRisk &a, const RepoRisk &b) {
        if (a.rushed.size() != b.rushed.size())
            return a.rushed.size() > b.rushed.size();
        if (a.large != b.large)
            return a.large > b.large;
        return a.repo < b.repo;
    });
    return rows;
}

QMap<QString, MergedCount> summarizeMergedByKey(const QList<MetricPullRequest> &merged,
                                                const std::function<QString(const MetricPullRequest &)> &key)
{
    const Grouping<MetricPullRequest> groups = groupPullRequestsByKey(merged, key);
    QMap<QString, MergedCount> summary;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        summary.insert(it.key(), MergedCount{it.value().size(), makeDurationStat(cycleTimes(it.value())).median});
    return summary;
}

std::optional<qint64> sumOpenedPerWeek(const QMap<QDateTime, qint64> &openedPerWeek, const QDateTime &lowest,
                                       const QDateTime &bound)
{
    std::optional<qint64> sum;
    for (auto it = openedPerWeek.lowerBound(lowest); it != openedPerWeek.cend() && it.key() < bound; ++it)
        sum = sum.value_or(0) + it.value();
    return sum;
}
