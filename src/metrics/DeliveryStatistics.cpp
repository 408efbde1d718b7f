#include "metrics/DeliveryStatistics.h"

#include "metrics/PullRequestTiming.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the p-th percentile of n sorted values lies: between the elements `lo` and `hi`, `fraction`
// of the way (type 7).
struct PercentilePlace
{
    qsizetype lo;
    qsizetype hi;
    double fraction;
};

PercentilePlace percentilePlace(qsizetype n, double p)
{
    const double x = p * double(n - 1);
    const auto lo = qsizetype(std::floor(x));
    return PercentilePlace{lo, qsizetype(std::ceil(x)), x - double(lo)};
}

// The k-th smallest value, with every value after position k no smaller; reorders `values`. Only
// positions from `from` on are looked at: those before must hold values no larger than any after,
// as a selection at `from` or later leaves them.
template<typename T>
T selectAt(QList<T> &values, qsizetype k, qsizetype from = 0)
{
    std::nth_element(values.begin() + from, values.begin() + k, values.end());
    return values[k];
}

// As percentile() of the sorted values, from the two order statistics it reads: selecting them is
// linear where sorting a window's thousands of durations is not. Returns where the lower one was
// selected, so a higher percentile can look only above it.
std::optional<double> selectedPercentile(QList<double> &values, double p, qsizetype from = 0,
                                         qsizetype *selectedAt = nullptr)
{
    if (values.isEmpty())
        return std::nullopt;
    const PercentilePlace at = percentilePlace(values.size(), p);
    if (selectedAt)
        *selectedAt = at.lo;
    const double low = selectAt(values, at.lo, from);
    const double high = at.hi == at.lo ? low : *std::min_element(values.cbegin() + at.lo + 1, values.cend());
    return low + at.fraction * (high - low);
}

} // namespace

std::optional<double> percentile(const QList<double> &ascending, double p)
{
    if (ascending.isEmpty())
        return std::nullopt;
    const PercentilePlace at = percentilePlace(ascending.size(), p);
    return ascending[at.lo] + at.fraction * (ascending[at.hi] - ascending[at.lo]);
}

DurationStat makeDurationStat(QList<double> seconds)
{
    qsizetype medianAt = 0;
    const std::optional<double> median = selectedPercentile(seconds, 0.5, 0, &medianAt);
    // The 75th percentile lies at or above the median's place, among the values the first
    // selection left there.
    const std::optional<double> p75 = selectedPercentile(seconds, 0.75, medianAt);
    return DurationStat{median, p75, seconds.size()};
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
QList<qint64> sizesOf(const Range &pullRequests)
{
    QList<qint64> sizes;
    sizes.reserve(pullRequests.size());
    for (const auto &pr : pullRequests)
        sizes.append(changedLines(deref(pr)));
    return sizes;
}

} // namespace

SizeStat makeSizeStat(const QList<MetricPullRequest> &pullRequests)
{
    SizeStat stat;
    QList<qint64> sizes = sizesOf(pullRequests);
    const qsizetype n = sizes.size();
    if (n > 0) {
        stat.median = selectAt(sizes, n / 2);
        stat.p75 = selectAt(sizes, std::min(3 * n / 4, n - 1));
    }
    // Ordered by reference, then copied once.
    PullRequestRefs large;
    for (const MetricPullRequest &pr : pullRequests) {
        if (isLarge(pr))
            large.append(&pr);
    }
    std::stable_sort(large.begin(), large.end(), [](const MetricPullRequest *a, const MetricPullRequest *b) {
        return changedLines(*a) > changedLines(*b);
    });
    stat.large = copiesOf(large);
    return stat;
}

std::optional<qint64> upperMedianSize(const PullRequestRefs &pullRequests)
{
    QList<qint64> sizes = sizesOf(pullRequests);
    if (sizes.isEmpty())
        return std::nullopt;
    return selectAt(sizes, sizes.size() / 2);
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
    appendCopies(copies, refs.size(), [&refs](qsizetype i) -> const MetricPullRequest & { return *refs[i]; });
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
