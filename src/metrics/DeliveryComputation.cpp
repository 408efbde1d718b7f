#include "metrics/DeliveryComputation.h"

#include "metrics/DeliveryBreakdowns.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/PullRequestTiming.h"
#include "metrics/ReviewerNumbers.h"
#include "foundation/TextNumbers.h"
#include "org/RepoProject.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <utility>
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

// One pull request of the candidates, with its merge time and its durations worked out once for
// every number that reads them.
struct Candidate
{
    const MetricPullRequest *pr;
    qint64 merged;
    PullRequestTimes times;
};

PeriodNumbers periodNumbers(const std::vector<const Candidate *> &pullRequests)
{
    // Each list is sized for every pull request, written through its storage and cut to what was
    // written: appending value by value costs more than the rest of the pass.
    PeriodNumbers numbers;
    const auto count = qsizetype(pullRequests.size());
    QList<double> cycles(count);
    QList<double> firstReviews(count);
    std::array<QList<double>, cycleStageCount> stageValues;
    std::array<double *, cycleStageCount> stageOut{};
    for (std::size_t stage = 0; stage < cycleStageCount; ++stage) {
        stageValues[stage].resize(count);
        stageOut[stage] = stageValues[stage].data();
    }
    double *cycleOut = cycles.data();
    double *firstReviewOut = firstReviews.data();
    for (const Candidate *c : pullRequests) {
        *cycleOut++ = c->times.cycleTime;
        if (c->times.timeToFirstReview)
            *firstReviewOut++ = *c->times.timeToFirstReview;
        for (std::size_t stage = 0; stage < cycleStageCount; ++stage) {
            if (const std::optional<double> &seconds = c->times.stages[stage])
                *stageOut[stage]++ = *seconds;
        }
    }
    firstReviews.resize(firstReviewOut - firstReviews.constData());
    for (std::size_t stage = 0; stage < cycleStageCount; ++stage)
        stageValues[stage].resize(stageOut[stage] - stageValues[stage].constData());
    numbers.cycleTime = makeDurationStat(std::move(cycles));
    numbers.timeToFirstReview = makeDurationStat(std::move(firstReviews));
    for (const CycleStage stage : allCycleStages)
        numbers.stages[stage] = makeStageSummary(std::move(stageValues[std::size_t(stage)]));
    return numbers;
}

bool mergedWithoutReview(const Candidate &c, const NameSet &reposWithoutReview)
{
    return !c.times.reviewedBeforeMerge && !reposWithoutReview.contains(c.pr->repo);
}

std::vector<TimedPullRequest> timed(const std::vector<const Candidate *> &candidates)
{
    std::vector<TimedPullRequest> items;
    items.reserve(candidates.size());
    for (const Candidate *c : candidates)
        items.push_back(TimedPullRequest{c->pr, &c->times});
    return items;
}

QString repoOf(const MetricPullRequest &pr)
{
    return pr.repo;
}

// Yes-or-no answers about texts, kept by their numbers among the texts met.
class AnswersByText
{
public:
    template<typename Ask>
    bool answer(const QString &text, Ask ask)
    {
        const auto slot = std::size_t(m_numbers.number(text));
        if (slot >= m_answers.size())
            m_answers.resize(slot + 1, Unknown);
        if (m_answers[slot] == Unknown)
            m_answers[slot] = ask(text) ? Yes : No;
        return m_answers[slot] == Yes;
    }

private:
    enum Answer : quint8 { Unknown, Yes, No };
    TextNumbers m_numbers;
    std::vector<Answer> m_answers;
};

// Whether a login is left out, asked once per login: the same few people review thousands of pull
// requests.
class AuthorRule
{
public:
    explicit AuthorRule(const OrgFilters &filters) : m_filters(filters) {}

    bool excludes(const QString &login)
    {
        return m_known.answer(login, [this](const QString &text) { return m_filters.excludesAuthor(text); });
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
    AnswersByText m_known;
};

// Whether a repository is left out, asked once per repository.
class RepoRule
{
public:
    explicit RepoRule(const OrgFilters &filters) : m_filters(filters) {}

    bool excludes(const QString &repo)
    {
        if (m_filters.excludedRepos.isEmpty() && !m_filters.focusRepos)
            return false;
        return m_known.answer(repo, [this](const QString &text) {
            return isRepoExcluded(text, m_filters.excludedRepos, m_filters.focusRepos);
        });
    }

private:
    const OrgFilters &m_filters;
    AnswersByText m_known;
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
    RepoRule repoRule(filters);
    std::deque<MetricPullRequest> cleaned;
    std::vector<Candidate> candidates;
    visitInRange(lowest, end, [&](const MetricPullRequest &pr, qint64 merged) {
        if (merged < lowest || merged >= end || pr.authorIsBot || inputs.hiddenKeys.contains(pr.id))
            return;
        if (repoRule.excludes(pr.repo) || rule.excludes(authorLogin(pr)))
            return;
        if (rule.leavesOutSomeone(pr)) {
            // Without those reviews the durations may change: timed again.
            cleaned.push_back(pr);
            rule.clean(cleaned.back());
            candidates.push_back(Candidate{&cleaned.back(), merged, pullRequestTimes(cleaned.back())});
        } else {
            candidates.push_back(Candidate{&pr, merged, pullRequestTimes(pr)});
        }
    });

    // The window, from the Monday of its first week.
    PullRequestRefs windowPullRequests;
    PullRequestRefs covered;
    std::vector<const Candidate *> merged;
    covered.reserve(qsizetype(candidates.size()));
    merged.reserve(candidates.size());
    windowPullRequests.reserve(qsizetype(candidates.size()));
    for (const Candidate &c : candidates) {
        if (c.merged < firstWeek)
            continue;
        const bool scoped = inScope(*c.pr);
        if (scoped)
            covered.append(c.pr);
        if (c.merged >= start) {
            windowPullRequests.append(c.pr);
            if (scoped)
                merged.push_back(&c);
        }
    }
    m.coverage = copiesOf(covered);
    std::stable_sort(merged.begin(), merged.end(), [](const Candidate *a, const Candidate *b) { return a->merged > b->merged; });
    appendCopies(m.merged, qsizetype(merged.size()),
                 [&merged](qsizetype i) -> const MetricPullRequest & { return *merged[std::size_t(i)]->pr; });
    // Put in from the last, so that the first of a repeated id is the one that stays.
    m.coverageIndex.reserve(m.coverage.size());
    for (qsizetype i = m.coverage.size() - 1; i >= 0; --i)
        m.coverageIndex.insert(m.coverage[i].id, i);

    m.opened = sumOpenedPerWeek(history.openedPerWeek, firstWeekStart, m.interval.end).value_or(0);
    PeriodNumbers numbers = periodNumbers(merged);
    m.cycleTime = numbers.cycleTime;
    m.timeToFirstReview = numbers.timeToFirstReview;
    m.stages = numbers.stages;
    PullRequestRefs withoutReview;
    for (const Candidate *c : merged) {
        if (mergedWithoutReview(*c, filters.reposWithoutReview))
            withoutReview.append(c->pr);
    }
    m.mergedWithoutReview = copiesOf(withoutReview);
    m.weeks = makeWeekMetrics(m.coverage, m.windowStart, m.interval.end, history.openedPerWeek, calendar);

    const QHash<QString, Person> people = peopleByLogin(inputs.members);
    // One grouping by author for the people rows and the summary, from the durations worked out
    // already; `merged` and `m.merged` hold the same pull requests in the same order.
    const QHash<QString, AuthorNumbers> authors = numbersByAuthor(timed(merged));
    m.people = makePersonMetrics(authors, countReviewsGiven(windowPullRequests, team), people, inputs.hiddenKeys);
    m.mergedByAuthor = mergedCountsOf(authors);
    m.reviewOutcomes = makeReviewRequestOutcomes(windowPullRequests, team);
    m.pendingReviews = makePendingReviews(inputs.openPullRequests, team, filters, inputs.hiddenKeys);
    m.reviewers = makeReviewerMetrics(m.reviewOutcomes, m.pendingReviews,
                                      countUnrequestedReviews(windowPullRequests, team), people, inputs.hiddenKeys);
    const Grouping<const MetricPullRequest *> byRepoGroups = groupPullRequestRefsByRepo(m.merged);
    m.repos = makeRepoMetrics(byRepoGroups);
    m.prSize = makeSizeStat(m.merged);
    m.repoRisks = makeRepoRisks(byRepoGroups);
    m.answeredShare = answeredShare(m.reviewOutcomes);

    if (history.coveredFrom <= previous.start) {
        const qint64 from = previous.start.toMSecsSinceEpoch();
        const qint64 to = previous.end.toMSecsSinceEpoch();
        std::vector<const Candidate *> periodCandidates;
        PullRequestRefs period;
        qint64 requested = 0;
        qint64 answered = 0;
        const auto candidateAt = [&candidates](qsizetype i) -> const MetricPullRequest & {
            return *candidates[std::size_t(i)].pr;
        };
        visitPrefetched(qsizetype(candidates.size()), candidateAt, [&](qsizetype i) {
            const Candidate &c = candidates[std::size_t(i)];
            if (c.merged < from || c.merged > to)
                return;
            const MetricPullRequest &pr = *c.pr;
            if (c.merged < to && inScope(pr)) {
                periodCandidates.push_back(&c);
                period.append(&pr);
            }
            // Requests count by the same rule as the window's outcomes, with both ends included.
            for (const MetricReviewRequest &request : pr.reviewRequests) {
                if (!passesTeamScope(request.login, team))
                    continue;
                const RequestAnswer answer = answerRequest(pr, request);
                requested += answer.counts ? 1 : 0;
                answered += answer.answeredAt ? 1 : 0;
            }
        });
        DeliverySummary summary;
        const PeriodNumbers before = periodNumbers(periodCandidates);
        summary.merged = period.size();
        summary.cycleTime = before.cycleTime;
        summary.timeToFirstReview = before.timeToFirstReview;
        summary.stages = before.stages;
        if (!period.isEmpty()) {
            summary.reworkShare = before.stages[CycleStage::Rework].share;
            const auto unreviewed = std::count_if(periodCandidates.cbegin(), periodCandidates.cend(), [&](const Candidate *c) {
                return mergedWithoutReview(*c, filters.reposWithoutReview);
            });
            summary.unreviewedShare = double(unreviewed) / double(period.size());
        }
        summary.prSizeMedian = upperMedianSize(period);
        if (requested > 0)
            summary.answeredShare = double(answered) / double(requested);
        summary.opened = sumOpenedPerWeek(history.openedPerWeek, calendar.weekStart(previous.start), firstWeekStart);
        const std::vector<TimedPullRequest> periodTimed = timed(periodCandidates);
        summary.repos = mergedCountsOf(numbersByKey(periodTimed, repoOf));
        summary.authors = mergedCountsOf(numbersByAuthor(periodTimed));
        m.previous = std::move(summary);
    }
    return m;
}

} // namespace

OrgMetrics computeOrgMetrics(const MetricsHistory &history, const DeliveryInputs &inputs, const QDateTime &now,
                             const IsoCalendar &calendar)
{
    const auto walkAll = [&history](qint64 lowest, qint64 end, const auto &take) {
        for (const MetricPullRequest &pr : history.pullRequests) {
            const qint64 merged = pr.mergedAt.toMSecsSinceEpoch();
            if (lowest <= merged && merged < end)
                take(pr, merged);
        }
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
        // The records ahead are asked for early: in merge order they lie all over the history.
        for (; it != entries.cend() && it->mergedMSecs < end; ++it) {
            if (entries.cend() - it > recordAhead)
                prefetchRecord(*it[recordAhead].pr);
            if (entries.cend() - it > sharedAhead)
                prefetchShared(*it[sharedAhead].pr);
            take(*it->pr, it->mergedMSecs);
        }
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
    // The repository rows hold each repository's count and cycle time already.
    for (const RepoMetrics &row : repos)
        s.repos.insert(row.repo, MergedCount{row.merged, row.cycleTime.median});
    s.authors = mergedByAuthor ? *mergedByAuthor : summarizeMergedByKey(refsOf(merged), authorLogin);
    return s;
}
