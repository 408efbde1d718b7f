#include "metrics/DeliveryComputation.h"

#include "metrics/DeliveryBreakdowns.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/PullRequestTiming.h"
#include "metrics/ReviewerNumbers.h"
#include "org/RepoProject.h"

#include <algorithm>

namespace {

// A period's cycle time, time to first review and stages, the same way for the window and for the
// comparison period so the two compare like with like.
struct PeriodNumbers
{
    DurationStat cycleTime;
    DurationStat timeToFirstReview;
    StageSummaries stages;
};

PeriodNumbers periodNumbers(const QList<MetricPullRequest> &pullRequests)
{
    PeriodNumbers numbers;
    QList<double> cycles;
    QList<double> firstReviews;
    std::array<QList<double>, cycleStageCount> stageValues;
    cycles.reserve(pullRequests.size());
    for (const MetricPullRequest &pr : pullRequests) {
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

QMap<QString, MergedCount> byRepo(const QList<MetricPullRequest> &merged)
{
    return summarizeMergedByKey(merged, [](const MetricPullRequest &pr) { return pr.repo; });
}

QMap<QString, MergedCount> byAuthor(const QList<MetricPullRequest> &merged)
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

    //! The pull request without the reviews and requests of left-out logins; untouched (and unshared)
    //! when there are none.
    void clean(MetricPullRequest &pr)
    {
        const auto reviewLeftOut = [this](const MetricReview &r) { return excludes(r.login); };
        const auto requestLeftOut = [this](const MetricReviewRequest &r) { return excludes(r.login); };
        if (std::any_of(pr.reviews.cbegin(), pr.reviews.cend(), reviewLeftOut))
            pr.reviews.removeIf(reviewLeftOut);
        if (std::any_of(pr.reviewRequests.cbegin(), pr.reviewRequests.cend(), requestLeftOut))
            pr.reviewRequests.removeIf(requestLeftOut);
    }

private:
    const OrgFilters &m_filters;
    QHash<QString, bool> m_known;
};

} // namespace

OrgMetrics computeOrgMetrics(const MetricsHistory &history, const DeliveryInputs &inputs, const QDateTime &now,
                             const IsoCalendar &calendar)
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

    // Candidates of both periods, cleaned of left-out reviewers.
    const qint64 lowest = std::min(previous.start, firstWeekStart).toMSecsSinceEpoch();
    const qint64 end = m.interval.end.toMSecsSinceEpoch();
    const OrgFilters &filters = inputs.filters;
    AuthorRule rule(filters);
    QList<MetricPullRequest> candidates;
    for (const MetricPullRequest &pr : history.pullRequests) {
        if (pr.authorIsBot || inputs.hiddenKeys.contains(pr.id))
            continue;
        const qint64 merged = pr.mergedAt.toMSecsSinceEpoch();
        if (merged < lowest || merged >= end)
            continue;
        if (isRepoExcluded(pr.repo, filters.excludedRepos, filters.focusRepos) || rule.excludes(authorLogin(pr)))
            continue;
        candidates.append(pr);
        rule.clean(candidates.back());
    }

    // The window, from the Monday of its first week.
    QList<MetricPullRequest> windowPullRequests;
    for (const MetricPullRequest &pr : candidates) {
        if (pr.mergedAt < firstWeekStart)
            continue;
        if (inScope(pr))
            m.coverage.append(pr);
        if (pr.mergedAt >= m.windowStart) {
            windowPullRequests.append(pr);
            if (inScope(pr))
                m.merged.append(pr);
        }
    }
    std::stable_sort(m.merged.begin(), m.merged.end(),
                     [](const MetricPullRequest &a, const MetricPullRequest &b) { return a.mergedAt > b.mergedAt; });
    m.coverageIndex.reserve(m.coverage.size());
    for (qsizetype i = 0; i < m.coverage.size(); ++i)
        if (!m.coverageIndex.contains(m.coverage[i].id))
            m.coverageIndex.insert(m.coverage[i].id, i);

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
        QList<MetricPullRequest> period;
        qint64 requested = 0;
        qint64 answered = 0;
        for (const MetricPullRequest &pr : candidates) {
            if (pr.mergedAt < previous.start || pr.mergedAt > previous.end)
                continue;
            if (pr.mergedAt < previous.end && inScope(pr))
                period.append(pr);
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
            const auto unreviewed = std::count_if(period.cbegin(), period.cend(), [&](const MetricPullRequest &pr) {
                return mergedWithoutReview(pr, filters.reposWithoutReview);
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
    s.repos = byRepo(merged);
    s.authors = byAuthor(merged);
    return s;
}
