#include "metrics/PullRequestTiming.h"

#include <cmath>

namespace {

double secondsBetween(const QDateTime &start, const QDateTime &end)
{
    return double(end.toMSecsSinceEpoch() - start.toMSecsSinceEpoch()) / 1000.0;
}

double clampedSpan(const QDateTime &start, const QDateTime &end)
{
    const double span = secondsBetween(start, end);
    return std::isnan(span) || span < 0 ? 0.0 : span;
}

} // namespace

std::optional<double> nonNegativeInterval(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    if (!start || !end)
        return std::nullopt;
    return clampedSpan(*start, *end);
}

QDateTime readyTime(const MetricPullRequest &pr)
{
    return pr.readyAt.value_or(pr.createdAt);
}

QDateTime cycleStart(const MetricPullRequest &pr)
{
    const QDateTime &firstCommit = pr.firstCommitAt ? *pr.firstCommitAt : pr.createdAt;
    return pr.createdAt < firstCommit ? pr.createdAt : firstCommit;
}

double cycleTime(const MetricPullRequest &pr)
{
    return secondsBetween(cycleStart(pr), pr.mergedAt);
}

qint64 changedLines(const MetricPullRequest &pr)
{
    return pr.additions + pr.deletions;
}

bool isLarge(const MetricPullRequest &pr)
{
    return changedLines(pr) >= 401;
}

const MetricReview *firstReviewBeforeMerge(const MetricPullRequest &pr)
{
    for (const MetricReview &review : pr.reviews) {
        if (review.submittedAt <= pr.mergedAt)
            return &review;
    }
    return nullptr;
}

std::optional<double> stageDuration(const MetricPullRequest &pr, CycleStage stage)
{
    const MetricReview *first = firstReviewBeforeMerge(pr);
    const std::optional<QDateTime> firstReview = first ? std::optional(first->submittedAt) : std::nullopt;
    switch (stage) {
    case CycleStage::Coding:
        return clampedSpan(cycleStart(pr), readyTime(pr));
    case CycleStage::Waiting:
        return nonNegativeInterval(readyTime(pr), firstReview);
    case CycleStage::Rework:
        return nonNegativeInterval(firstReview, pr.finalApproval());
    case CycleStage::Merging:
        return nonNegativeInterval(pr.finalApproval(), pr.mergedAt);
    }
    return std::nullopt;
}

std::optional<double> timeToFirstReview(const MetricPullRequest &pr)
{
    const MetricReview *first = firstReviewBeforeMerge(pr);
    if (!first)
        return std::nullopt;
    return clampedSpan(readyTime(pr), first->submittedAt);
}

bool isRushed(const MetricPullRequest &pr)
{
    if (!isLarge(pr))
        return false;
    const MetricReview *first = firstReviewBeforeMerge(pr);
    if (!first)
        return true;
    // Not clamped: an approval given before the ready time is the quickest of all.
    const double span = secondsBetween(readyTime(pr), first->submittedAt);
    return first->state == u"APPROVED" && span < 900;
}

std::optional<double> responseTime(const ReviewRequestOutcome &outcome)
{
    if (!outcome.respondedAt)
        return std::nullopt;
    const QDateTime ready = readyTime(outcome.pr);
    const QDateTime &start = outcome.requestedAt < ready ? ready : outcome.requestedAt;
    return clampedSpan(start, *outcome.respondedAt);
}
