#include "metrics/DeliveryComputation.h"

#include "metrics/DeliveryBreakdowns.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/PullRequestTiming.h"
#include "metrics/ReviewerNumbers.h"
#include "org/RepoProject.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// A period's cycle time, time to first review and stages, the same way for the window and for the
// comparison period so the two compare like with like.
struct PeriodNumbers
{
    DurationStat cycleTime;
    DurationStat timeToFirstReview;
    StageSummaries stages;
};

template<typename Range>
PeriodNumbers periodNumbers(const Range &pullRequests)
{
    PeriodNumbers numbers;
    QList<double> cycles;
    QList<double> firstReviews;
    std::array<QList<double>, cycleStageCount> stageValues;
    cycles.reserve(pullRequests.size());
    for (const auto &item : pullRequests) {
        const MetricPullRequest &pr = deref(item);
        cycles.append(cycleTime(pr));
        if (const auto seconds = timeToFirstReview(pr))
            firstReviews.append(*seconds);
        for (const CycleStage stage : allCycleStages) {
            if (const auto seconds = stageDuration(pr, stage))
                stageValues[std::size_t(stage)].append(*seconds);
        }
    }
    numbers.cycleTime = makeDurationStat(std::move(cycles));
    numbers.timeToFirstReview = makeDurationStat(std::move(firstReviews));
    for (const CycleStage stage : allCycleStages)
        numbers.stages[stage] = makeStageSummary(std::move(stageValues[std::size_t(stage)]));
    return numbers;
}

bool mergedWithoutReview(const MetricPullRequest &pr, const NameSet &reposWithoutReview)
{
    return !firstReviewBeforeMerge(pr) && !reposWithoutReview.contains(pr.repo);
}

QMap<QString, MergedCount> byRepo(const PullRequestRefs &merged)
{
    return summarizeMergedByKey(merged, [](const MetricPullRequest &pr) { return pr.repo; });
}

QMap<QString, MergedCount> byAuthor(const PullRequestRefs &merged)
{
    return summarizeMergedByKey(merged, authorLogin);
}

// Whether a login is left out, asked once per login: the same few people review thousands of pull
// requests.
class AuthorRule
{
public:
    explicit AuthorRule(const OrgFilters &filters) : m_filters(filters) {}

    bool excludes(const QString &login)
    {
        const auto found = m_known.constFind(login);
        if (found != m_known.cend())
            return *found;
        const bool excluded = m_filters.excludesAuthor(login);
        m_known.insert(login, excluded);
        return excluded;
    }

    //! Whether a review or request of the pull request is by a left-out login.
    bool leavesOutSomeone(const MetricPullRequest &pr)
    {
        return std::any_of(pr.reviews.cbegin(), pr.reviews.cend(), [this](const MetricReview &r) { return excludes(r.login); })
            || std::any_of(pr.reviewRequests.cbegin(), pr.reviewRequests.cend(),
                           [this](const MetricReviewRequest &r) { return excludes(r.login); });
    }

    //! Removes the reviews and requests of left-out logins.
    void clean(MetricPullRequest &pr)
    {
        pr.reviews.removeIf([this](const MetricReview &r) { return excludes(r.login); });
        pr.reviewRequests.removeIf([this](const MetricReviewRequest &r) { return excludes(r.login); });
    }

private:
    const OrgFilters &m_filters;
    QHash<QString, bool> m_known;
};

// The numbers of a window from the pull requests `visit` hands over as (record, merge time in
// milliseconds), from `lowest` (inclusive) to `end` (exclusive) or more.
template<typename Visit>
OrgMetrics computeFrom(const MetricsHistory &history, Visit visitInRange, const DeliveryInputs &inputs,
                       const QDateTime &now, const IsoCalendar &calendar)
{
    OrgMetrics m;
    m.window = inputs.window;
    m.interval = inputs.window.interval(now, calendar);
    const MetricsWindow::Interval previous = inputs.window.previousInterval(now, calendar);
    m.windowStart = m.interval.start;
    m.syncedAt = history.syncedAt;
    m.isTeamScoped = inputs.team.has_value();
    const QDateTime firstWeekStart = calendar.weekStart(m.windowStart);

    std::optional<QSet<QString>> team;
    if (inputs.team)
        team = QSet<QString>(inputs.team->members.cbegin(), inputs.team->members.cend());
    const auto inScope = [&team](const MetricPullRequest &pr) {
        return !team || (pr.author && team->contains(pr.author->login));
    };

    // Candidates of both periods, looked at in the history; a candidate with reviews or requests by
    // left-out logins is copied once without them.
    const qint64 lowest = std::min(previous.start, firstWeekStart).toMSecsSinceEpoch();
    const qint64 end = m.interval.end.toMSecsSinceEpoch();
    const qint64 firstWeek = firstWeekStart.toMSecsSinceEpoch();
    const qint64 start = m.windowStart.toMSecsSinceEpoch();
    const OrgFilters &filters = inputs.filters;
    AuthorRule rule(filters);
    std::deque<MetricPullRequest> cleaned;
    struct Candidate
    {
        const MetricPullRequest *pr;
        qint64 merged;
    };
    std::vector<Candidate> candidates;
    visitInRange(lowest, end, [&](const MetricPullRequest &pr, qint64 merged) {
        if (merged < lowest || merged >= end || pr.authorIsBot || inputs.hiddenKeys.contains(pr.id))
            return;
        if (isRepoExcluded(pr.repo, filters.excludedRepos, filters.focusRepos) || rule.excludes(authorLogin(pr)))
            return;
        const MetricPullRequest *kept = &pr;
        if (rule.leavesOutSomeone(pr)) {
            cleaned.push_back(pr);
            rule.clean(cleaned.back());
            kept = &cleaned.back();
        }
        candidates.push_back(Candidate{kept, merged});
    });

    // The window, from the Monday of its first week.
    PullRequestRefs windowPullRequests;
    std::vector<Candidate> merged;
    for (const Candidate &c : candidates) {
        if (c.merged < firstWeek)
            continue;
        const bool scoped = inScope(*c.pr);
        if (scoped)
            m.coverage.append(*c.pr);
        if (c.merged >= start) {
            windowPullRequests.append(c.pr);
            if (scoped)
                merged.push_back(c);
        }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Candidate &a, const Candidate &b) { return a.merged > b.merged; });
    m.merged.reserve(qsizetype(merged.size()));
    for (const Candidate &c : merged)
        m.merged.append(*c.pr);
    m.coverageIndex.reserve(m.coverage.size());
    for (qsizetype i = 0; i < m.coverage.size(); ++i) {
        if (!m.coverageIndex.contains(m.coverage[i].id))
            m.coverageIndex.insert(m.coverage[i].id, i);
    }

    m.opened = sumOpenedPerWeek(history.openedPerWeek, firstWeekStart, m.interval.end).value_or(0);
    PeriodNumbers numbers = periodNumbers(m.merged);
    m.cycleTime = numbers.cycleTime;
    m.timeToFirstReview = numbers.timeToFirstReview;
    m.stages = numbers.stages;
    for (const MetricPullRequest &pr : m.merged) {
        if (mergedWithoutReview(pr, filters.reposWithoutReview))
            m.mergedWithoutReview.append(pr);
    }
    m.weeks = makeWeekMetrics(m.coverage, m.windowStart, m.interval.end, history.openedPerWeek, calendar);

    const QHash<QString, Person> people = peopleByLogin(inputs.members);
    m.people = makePersonMetrics(m.merged, countReviewsGiven(windowPullRequests, team), people, inputs.hiddenKeys);
    m.reviewOutcomes = makeReviewRequestOutcomes(windowPullRequests, team);
    m.pendingReviews = makePendingReviews(inputs.openPullRequests, team, filters);
    m.reviewers = makeReviewerMetrics(m.reviewOutcomes, m.pendingReviews,
                                      countUnrequestedReviews(windowPullRequests, team), people, inputs.hiddenKeys);
    m.repos = makeRepoMetrics(m.merged);
    m.prSize = makeSizeStat(m.merged);
    m.repoRisks = makeRepoRisks(m.merged);
    m.answeredShare = answeredShare(m.reviewOutcomes);

    if (history.coveredFrom <= previous.start) {
        const qint64 from = previous.start.toMSecsSinceEpoch();
        const qint64 to = previous.end.toMSecsSinceEpoch();
        PullRequestRefs period;
        qint64 requested = 0;
        qint64 answered = 0;
        for (const Candidate &c : candidates) {
            if (c.merged < from || c.merged > to)
                continue;
            const MetricPullRequest &pr = *c.pr;
            if (c.merged < to && inScope(pr))
                period.append(&pr);
            // Requests count by the same rule as the window's outcomes, with both ends included.
            for (const MetricReviewRequest &request : pr.reviewRequests) {
                if (!passesTeamScope(request.login, team))
                    continue;
                const RequestAnswer answer = answerRequest(pr, request);
                requested += answer.counts ? 1 : 0;
                answered += answer.answeredAt ? 1 : 0;
            }
        }
        DeliverySummary summary;
        const PeriodNumbers before = periodNumbers(period);
        summary.merged = period.size();
        summary.cycleTime = before.cycleTime;
        summary.timeToFirstReview = before.timeToFirstReview;
        summary.stages = before.stages;
        if (!period.isEmpty()) {
            summary.reworkShare = before.stages[CycleStage::Rework].share;
            const auto unreviewed = std::count_if(period.cbegin(), period.cend(), [&](const MetricPullRequest *pr) {
                return mergedWithoutReview(*pr, filters.reposWithoutReview);
            });
            summary.unreviewedShare = double(unreviewed) / double(period.size());
        }
        summary.prSizeMedian = upperMedianSize(period);
        if (requested > 0)
            summary.answeredShare = double(answered) / double(requested);
        summary.opened = sumOpenedPerWeek(history.openedPerWeek, calendar.weekStart(previous.start), firstWeekStart);
        summary.repos = byRepo(period);
        summary.authors = byAuthor(period);
        m.previous = std::move(summary);
    }
    return m;
}

} // namespace

OrgMetrics computeOrgMetrics(const MetricsHistory &history, const DeliveryInputs &inputs, const QDateTime &now,
                             const IsoCalendar &calendar)
{
    const auto walkAll = [&history](qint64, qint64, const auto &take) {
        for (const MetricPullRequest &pr : history.pullRequests)
            take(pr, pr.mergedAt.toMSecsSinceEpoch());
    };
    return computeFrom(history, walkAll, inputs, now, calendar);
}

MergeOrder::MergeOrder(MetricsHistory history, quint64 revision) : m_history(std::move(history)), m_revision(revision)
{
    m_entries.reserve(std::size_t(m_history.pullRequests.size()));
    for (const MetricPullRequest &pr : m_history.pullRequests)
        m_entries.push_back(Entry{pr.mergedAt.toMSecsSinceEpoch(), &pr});
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry &a, const Entry &b) { return a.mergedMSecs < b.mergedMSecs; });
}

OrgMetrics computeOrgMetrics(const MergeOrder &order, const DeliveryInputs &inputs, const QDateTime &now,
                             const IsoCalendar &calendar)
{
    const auto walkRange = [&order](qint64 lowest, qint64 end, const auto &take) {
        const std::vector<MergeOrder::Entry> &entries = order.entries();
        auto it = std::lower_bound(entries.cbegin(), entries.cend(), lowest,
                                   [](const MergeOrder::Entry &e, qint64 at) { return e.mergedMSecs < at; });
        for (; it != entries.cend() && it->mergedMSecs < end; ++it)
            take(*it->pr, it->mergedMSecs);
    };
    return computeFrom(order.history(), walkRange, inputs, now, calendar);
}

DeliverySummary OrgMetrics::summary() const
{
    DeliverySummary s;
    s.merged = merged.size();
    s.cycleTime = cycleTime;
    s.timeToFirstReview = timeToFirstReview;
    s.stages = stages;
    s.answeredShare = answeredShare;
    if (!merged.isEmpty()) {
        s.reworkShare = stages[CycleStage::Rework].share;
        s.unreviewedShare = double(mergedWithoutReview.size()) / double(merged.size());
    }
    s.prSizeMedian = prSize.median;
    s.opened = opened;
    const PullRequestRefs refs = refsOf(merged);
    s.repos = byRepo(refs);
    s.authors = byAuthor(refs);
    return s;
}
