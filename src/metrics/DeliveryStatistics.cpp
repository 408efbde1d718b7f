#include "metrics/DeliveryStatistics.h"

#include "metrics/PullRequestTiming.h"

#include <algorithm>
#include <cmath>

std::optional<double> percentile(const QList<double> &ascending, double p)
{
    const qsizetype n = ascending.size();
    if (n == 0)
        return std::nullopt;
    const double x = p * double(n - 1);
    const auto lo = qsizetype(std::floor(x));
    const auto hi = qsizetype(std::ceil(x));
    return ascending[lo] + (x - double(lo)) * (ascending[hi] - ascending[lo]);
}

DurationStat makeDurationStat(QList<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return DurationStat{percentile(seconds, 0.5), percentile(seconds, 0.75), seconds.size()};
}

StageSummary makeStageSummary(QList<double> durations)
{
    StageSummary summary;
    QList<double> kept;
    kept.reserve(durations.size());
    for (const double d : durations) {
        if (d >= 60.0)
            kept.append(d);
    }
    if (!durations.isEmpty())
        summary.share = double(kept.size()) / double(durations.size());
    summary.overall = makeDurationStat(std::move(durations));
    summary.whenItHappens = makeDurationStat(std::move(kept));
    return summary;
}

namespace {

template<typename Range>
QList<qint64> ascendingSizes(const Range &pullRequests)
{
    QList<qint64> sizes;
    sizes.reserve(pullRequests.size());
    for (const auto &pr : pullRequests)
        sizes.append(changedLines(deref(pr)));
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

} // namespace

SizeStat makeSizeStat(const QList<MetricPullRequest> &pullRequests)
{
    SizeStat stat;
    const QList<qint64> sizes = ascendingSizes(pullRequests);
    const qsizetype n = sizes.size();
    if (n > 0) {
        stat.median = sizes[n / 2];
        stat.p75 = sizes[std::min(3 * n / 4, n - 1)];
    }
    for (const MetricPullRequest &pr : pullRequests) {
        if (isLarge(pr))
            stat.large.append(pr);
    }
    std::stable_sort(stat.large.begin(), stat.large.end(), [](const MetricPullRequest &a, const MetricPullRequest &b) {
        return changedLines(a) > changedLines(b);
    });
    return stat;
}

std::optional<qint64> upperMedianSize(const PullRequestRefs &pullRequests)
{
    const QList<qint64> sizes = ascendingSizes(pullRequests);
    if (sizes.isEmpty())
        return std::nullopt;
    return sizes[sizes.size() / 2];
}

namespace {

template<typename Key, typename T, typename KeyOf>
QHash<Key, QList<T>> groupBy(const QList<T> &items, KeyOf keyOf)
{
    QHash<Key, QList<T>> groups;
    for (const T &item : items)
        groups[keyOf(item)].append(item);
    return groups;
}

} // namespace

PullRequestRefs refsOf(const QList<MetricPullRequest> &pullRequests)
{
    PullRequestRefs refs;
    refs.reserve(pullRequests.size());
    for (const MetricPullRequest &pr : pullRequests)
        refs.append(&pr);
    return refs;
}

QList<MetricPullRequest> copiesOf(const PullRequestRefs &refs)
{
    QList<MetricPullRequest> copies;
    copies.reserve(refs.size());
    for (const MetricPullRequest *pr : refs)
        copies.append(*pr);
    return copies;
}

Grouping<const MetricPullRequest *> groupRefsByKey(const PullRequestRefs &refs,
                                                   const std::function<QString(const MetricPullRequest &)> &key)
{
    return groupBy<QString>(refs, [&key](const MetricPullRequest *pr) { return key(*pr); });
}

Grouping<MetricPullRequest> groupPullRequestsByKey(const QList<MetricPullRequest> &pullRequests,
                                                   const std::function<QString(const MetricPullRequest &)> &key)
{
    return groupBy<QString>(pullRequests, key);
}

Grouping<MetricPullRequest> groupPullRequestsByRepo(const QList<MetricPullRequest> &pullRequests)
{
    return groupBy<QString>(pullRequests, [](const MetricPullRequest &pr) { return pr.repo; });
}

Grouping<MetricPullRequest> groupPullRequestsByAuthor(const QList<MetricPullRequest> &pullRequests)
{
    return groupBy<QString>(pullRequests, authorLogin);
}

QHash<QDateTime, QList<MetricPullRequest>> groupPullRequestsByWeek(const QList<MetricPullRequest> &pullRequests,
                                                                   const IsoCalendar &calendar)
{
    return groupBy<QDateTime>(pullRequests,
                              [&calendar](const MetricPullRequest &pr) { return calendar.weekStart(pr.mergedAt); });
}

QString authorLogin(const MetricPullRequest &pr)
{
    return pr.author ? pr.author->login : QString();
}

QString hiddenPersonKey(const QString &login)
{
    return QStringLiteral("person:") + login;
}

QSet<QString> excludingHiddenPeople(const QSet<QString> &logins, const QSet<QString> &hiddenKeys)
{
    if (hiddenKeys.isEmpty())
        return logins;
    QSet<QString> kept;
    for (const QString &login : logins) {
        if (!hiddenKeys.contains(hiddenPersonKey(login)))
            kept.insert(login);
    }
    return kept;
}

QHash<QString, Person> peopleByLogin(const QList<Person> &members)
{
    QHash<QString, Person> byLogin;
    byLogin.reserve(members.size());
    for (const Person &member : members)
        if (!byLogin.contains(member.login))
            byLogin.insert(member.login, member);
    return byLogin;
}
