/*
 * Breaks merged pull requests down by week, person and repository, and sums stored weekly counts
 * of opened ones. People rows go through a shared grouping step that gathers durations per key,
 * turns them into statistics and is then joined with the review counts. Repository rows start from
 * references grouped by repository. Groupings and author numbers hold pointers into the caller's
 * pull requests, so those lists must stay alive and unchanged while such results are in use.
 */
#include "metrics/DeliveryBreakdowns.h"

#include "metrics/PullRequestTiming.h"
#include "foundation/TextNumbers.h"

#include <algorithm>

QList<double> cycleTimes(const PullRequestRefs &pullRequests)
{
    QList<double> times;
    times.reserve(pullRequests.size());
    for (const MetricPullRequest *pr : pullRequests)
        times.append(cycleTime(*pr));
    return times;
}

// Merges are placed by calendar week, not checked against the window's start: with a window from
// Wednesday, a merge on that week's Monday still counts in the first row if the coverage holds it.
QList<WeekMetrics> makeWeekMetrics(const QList<MetricPullRequest> &coverage, const QDateTime &windowStart,
                                   const QDateTime &windowEnd, const QMap<QDateTime, qint64> &openedPerWeek,
                                   const IsoCalendar &calendar)
{
    const QList<QDateTime> starts = calendar.weekStarts(windowStart, windowEnd);
    // The search below needs these in ascending order, as the calendar's consecutive week starts
    // are.
    std::vector<qint64> bounds;
    bounds.reserve(std::size_t(starts.size()));
    for (const QDateTime &start : starts)
        bounds.push_back(start.toMSecsSinceEpoch());
    // Consecutive week starts bound the weeks, so a merge falls in the last week starting at or
    // before it: the week its own week start names, found without asking the calendar per pull request.
    const qint64 lastWeekEnd = starts.isEmpty() ? 0 : calendar.addDays(starts.back(), 7).toMSecsSinceEpoch();
    std::vector<PullRequestRefs> byWeek(bounds.size());
    for (const MetricPullRequest &pr : coverage) {
        const qint64 merged = pr.mergedAt.toMSecsSinceEpoch();
        // With starts at 0, 100 and 200 and the last week ending at 300, a merge at 100 finds the
        // bound 200 and goes to the second week, one at 99 to the first, and one at 300 is
        // dropped. Without any starts the search returns the beginning, so each merge is skipped
        // before the placeholder end of 0 matters.
        const auto after = std::upper_bound(bounds.cbegin(), bounds.cend(), merged);
        if (after == bounds.cbegin() || merged >= lastWeekEnd)
            continue;
        byWeek[std::size_t(after - bounds.cbegin()) - 1].append(&pr);
    }
    QList<WeekMetrics> weeks;
    weeks.reserve(starts.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        WeekMetrics week;
        week.start = starts[qsizetype(i)];
        // The count is found by the exact week start, so the stored keys must come from the same
        // calendar; a week without one keeps the field's initial value.
        if (const auto stored = openedPerWeek.constFind(week.start); stored != openedPerWeek.cend())
            week.opened = *stored;
        week.merged = byWeek[i].size();
        week.cycleTime = makeDurationStat(cycleTimes(byWeek[i]));
        weeks.append(std::move(week));
    }
    return weeks;
}

namespace {

// Adds one for each login the pull request hands over, so counting a reviewer once per pull
// request rests on forEachReviewerLogin not repeating a login.
template<typename Range>
QHash<QString, qint64> reviewsGivenOf(const Range &windowPullRequests, const std::optional<QSet<QString>> &team)
{
    TextCounts counts;
    forEachPrefetched(windowPullRequests, [&](const MetricPullRequest &pr) {
        pr.forEachReviewerLogin([&](const QString &login) {
            if (passesTeamScope(login, team))
                counts.add(login);
        });
    });
    return counts.byText();
}

} // namespace

QHash<QString, qint64> countReviewsGiven(const QList<MetricPullRequest> &windowPullRequests,
                                         const std::optional<QSet<QString>> &team)
{
    return reviewsGivenOf(windowPullRequests, team);
}

QHash<QString, qint64> countReviewsGiven(const PullRequestRefs &windowPullRequests,
                                         const std::optional<QSet<QString>> &team)
{
    return reviewsGivenOf(windowPullRequests, team);
}

QList<PersonMetrics> makePersonMetrics(const QList<MetricPullRequest> &merged, const QHash<QString, qint64> &reviewsGiven,
                                       const QHash<QString, Person> &people, const QSet<QString> &hiddenKeys)
{
    std::vector<PullRequestTimes> times;
    times.reserve(std::size_t(merged.size()));
    std::vector<TimedPullRequest> timed;
    timed.reserve(std::size_t(merged.size()));
    for (const MetricPullRequest &pr : merged)
        times.push_back(pullRequestTimes(pr));
    // Addresses are taken only once the list of times is complete, because a growing vector may
    // move its elements and leave earlier pointers dangling.
    for (qsizetype i = 0; i < merged.size(); ++i)
        timed.push_back(TimedPullRequest{&merged[i], &times[std::size_t(i)]});
    return makePersonMetrics(numbersByAuthor(timed), reviewsGiven, people, hiddenKeys);
}

QHash<QString, AuthorNumbers> numbersByAuthor(const std::vector<TimedPullRequest> &merged)
{
    return numbersByKey(merged, authorLogin);
}

QHash<QString, AuthorNumbers> numbersByKey(const std::vector<TimedPullRequest> &merged,
                                           QString (*key)(const MetricPullRequest &))
{
    // Each key gets a slot on first sight, and the lists are sized before they are filled:
    // growing many small lists value by value costs more than the grouping itself.
    struct Gathered
    {
        QString login;
        const MetricPullRequest *first = nullptr;
        qsizetype count = 0;
        QList<double> cycles;
        QList<double> firstReviews;
    };
    TextNumbers keys;
    std::vector<Gathered> groups;
    std::vector<std::size_t> slots;
    slots.reserve(merged.size());
    const auto recordAt = [&merged](qsizetype i) -> const MetricPullRequest & { return *merged[std::size_t(i)].pr; };
    visitPrefetched(qsizetype(merged.size()), recordAt, [&](qsizetype i) {
        const TimedPullRequest &item = merged[std::size_t(i)];
        const QString login = key(*item.pr);
        // A key's number doubles as its index in the groups: exactly one group is added for each
        // new number, so the two must stay in step.
        int number = keys.find(login);
        if (number < 0) {
            // Numbered through the group's own copy, which lives as long as the numbers.
            groups.push_back(Gathered{login, item.pr, 0, {}, {}});
            number = keys.number(groups.back().login);
        }
        const auto slot = std::size_t(number);
        ++groups[slot].count;
        // Slots are matched to the pull requests by position later on, so the visit has to run in
        // input order; the group's first pull request depends on that too.
        slots.push_back(slot);
    });
    // The counts are known now: the lists are cut back and written through their storage.
    std::vector<double *> cycleOut(groups.size());
    std::vector<double *> firstReviewOut(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Both lists get the full count, an upper limit for first reviews since some pull requests
        // have none. The write pointers are taken after resizing, which may reallocate, and no
        // group is added from here on.
        groups[i].cycles.resize(groups[i].count);
        groups[i].firstReviews.resize(groups[i].count);
        cycleOut[i] = groups[i].cycles.data();
        firstReviewOut[i] = groups[i].firstReviews.data();
    }
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const PullRequestTimes &times = *merged[i].times;
        *cycleOut[slots[i]]++ = times.cycleTime;
        if (times.timeToFirstReview)
            *firstReviewOut[slots[i]]++ = *times.timeToFirstReview;
    }
    QHash<QString, AuthorNumbers> numbers;
    numbers.reserve(qsizetype(groups.size()));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Gathered &group = groups[i];
        // The write pointer's distance from the start is the number of values written. For three
        // pull requests, one without a review, it is 2, and the list shrinks to 2; otherwise the
        // unused third entry would enter the statistics as a duration.
        group.firstReviews.resize(firstReviewOut[i] - group.firstReviews.constData());
        numbers.insert(group.login, AuthorNumbers{group.first, group.count, makeDurationStat(std::move(group.cycles)),
                                                  makeDurationStat(std::move(group.firstReviews))});
    }
    return numbers;
}

QList<PersonMetrics> makePersonMetrics(const QHash<QString, AuthorNumbers> &byAuthor,
                                       const QHash<QString, qint64> &reviewsGiven, const QHash<QString, Person> &people,
                                       const QSet<QString> &hiddenKeys)
{
    // Logins come from both sides, so someone who only reviewed still gets a row, with no merges.
    QSet<QString> logins;
    for (auto it = byAuthor.cbegin(); it != byAuthor.cend(); ++it)
        logins.insert(it.key());
    for (auto it = reviewsGiven.cbegin(); it != reviewsGiven.cend(); ++it)
        logins.insert(it.key());
    // Pull requests without an author are grouped under the empty login, which is no person and
    // gets no row.
    logins.remove(QString());

    QList<PersonMetrics> rows;
    rows.reserve(logins.size());
    for (const QString &login : excludingHiddenPeople(logins, hiddenKeys)) {
        const auto authored = byAuthor.constFind(login);
        const AuthorNumbers numbers = authored != byAuthor.cend() ? *authored : AuthorNumbers{};
        PersonMetrics row;
        // The members list wins, then the author recorded on the first merged pull request, and
        // last a bare login, which is what remains for a reviewer outside the list who merged
        // nothing.
        if (const auto member = people.constFind(login); member != people.cend())
            row.person = *member;
        else if (numbers.first && numbers.first->author)
            row.person = *numbers.first->author;
        else
            row.person = Person{login, std::nullopt, std::nullopt};
        row.merged = numbers.merged;
        row.cycleTime = numbers.cycleTime;
        row.timeToFirstReview = numbers.timeToFirstReview;
        row.reviewsGiven = reviewsGiven.value(login, 0);
        rows.append(std::move(row));
    }
    // Two merges with three reviews rank level with five merges; the login then decides, as the
    // set of logins has no order of its own.
    std::sort(rows.begin(), rows.end(), [](const PersonMetrics &a, const PersonMetrics &b) {
        return largerSumThenLogin(a.merged + a.reviewsGiven, a.person.login, b.merged + b.reviewsGiven, b.person.login);
    });
    return rows;
}

// The empty key is kept here, unlike in the people rows.
QMap<QString, MergedCount> mergedCountsOf(const QHash<QString, AuthorNumbers> &byAuthor)
{
    QMap<QString, MergedCount> counts;
    for (auto it = byAuthor.cbegin(); it != byAuthor.cend(); ++it)
        counts.insert(it.key(), MergedCount{it->merged, it->cycleTime.median});
    return counts;
}

namespace {

QString repoOf(const MetricPullRequest &pr)
{
    return pr.repo;
}

} // namespace

// The groups point into the given list and must not outlive it.
Grouping<const MetricPullRequest *> groupPullRequestRefsByRepo(const QList<MetricPullRequest> &pullRequests)
{
    return groupRefsByKey(refsOf(pullRequests), repoOf);
}

QList<RepoMetrics> makeRepoMetrics(const QList<MetricPullRequest> &merged)
{
    return makeRepoMetrics(groupPullRequestRefsByRepo(merged));
}

QList<RepoMetrics> makeRepoMetrics(const Grouping<const MetricPullRequest *> &byRepo)
{
    QList<RepoMetrics> rows;
    rows.reserve(byRepo.size());
    for (auto it = byRepo.cbegin(); it != byRepo.cend(); ++it)
        rows.append(RepoMetrics{it.key(), it.value().size(), makeDurationStat(cycleTimes(it.value()))});
    // The name settles equal counts, because std::sort doesn't keep equal rows in their earlier
    // order.
    std::sort(rows.begin(), rows.end(), [](const RepoMetrics &a, const RepoMetrics &b) {
        if (a.merged != b.merged)
            return a.merged > b.merged;
        return a.repo < b.repo;
    });
    return rows;
}

QList<RepoRisk> makeRepoRisks(const QList<MetricPullRequest> &merged)
{
    return makeRepoRisks(groupPullRequestRefsByRepo(merged));
}

QList<RepoRisk> makeRepoRisks(const Grouping<const MetricPullRequest *> &byRepo)
{
    QList<RepoRisk> rows;
    for (auto it = byRepo.cbegin(); it != byRepo.cend(); ++it) {
        // Only a repository with a large pull request has a row.
        RepoRisk risk;
        for (const MetricPullRequest *pr : it.value()) {
            if (!isLarge(*pr))
                continue;
            ++risk.large;
            // Rushed ones are a subset of the large ones, and are copied so that the row doesn't
            // depend on the grouped pointers.
            if (isRushed(*pr))
                risk.rushed.append(*pr);
        }
        if (risk.large == 0)
            continue;
        risk.repo = it.key();
        // The median covers the repository's whole group, small pull requests included.
        risk.medianSize = upperMedianSize(it.value()).value_or(0);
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

QMap<QString, MergedCount> summarizeMergedByKey(const PullRequestRefs &merged,
                                                const std::function<QString(const MetricPullRequest &)> &key)
{
    // Only the cycle times of each group are read: gathered in one pass.
    QHash<QString, QList<double>> cycles;
    for (const MetricPullRequest *pr : merged)
        cycles[key(*pr)].append(cycleTime(*pr));
    QMap<QString, MergedCount> summary;
    for (auto it = cycles.begin(); it != cycles.end(); ++it) {
        // The count is read before the list is moved into the statistic, after which its size can
        // no longer be relied on.
        const qsizetype count = it.value().size();
        summary.insert(it.key(), MergedCount{count, makeDurationStat(std::move(it.value())).median});
    }
    return summary;
}

QMap<QString, MergedCount> summarizeMergedByKey(const QList<MetricPullRequest> &merged,
                                                const std::function<QString(const MetricPullRequest &)> &key)
{
    return summarizeMergedByKey(refsOf(merged), key);
}

// A stored zero differs from no stored week. With 4 on 1 June, 0 on 8 June and 7 on 15 June, the
// range from 1 to 15 June gives 4, the range from 8 to 15 June gives 0, and one starting after 15
// June gives none.
std::optional<qint64> sumOpenedPerWeek(const QMap<QDateTime, qint64> &openedPerWeek, const QDateTime &lowest,
                                       const QDateTime &bound)
{
    std::optional<qint64> sum;
    for (auto it = openedPerWeek.lowerBound(lowest); it != openedPerWeek.cend() && it.key() < bound; ++it)
        sum = sum.value_or(0) + it.value();
    return sum;
}
