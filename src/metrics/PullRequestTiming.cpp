/*
 * Times one merged pull request from its opening, first commit, ready, review and merge instants.
 * pullRequestTimes() walks the reviews once and derives the cycle time and the four stages;
 * stageDuration() and timeToFirstReview() run that whole walk again for one value, so a caller
 * that needs several should keep the struct. Stages and waiting times are clamped at 0, while the
 * cycle time and the rush test keep negative spans.
 */
#include "metrics/PullRequestTiming.h"

#include <algorithm>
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

double secondsFromMSecs(qint64 start, qint64 end)
{
    return double(end - start) / 1000.0;
}

double clampedMSecs(qint64 start, qint64 end)
{
    const double span = secondsFromMSecs(start, end);
    return span < 0 ? 0.0 : span;
}

// cycleStart() as milliseconds, without making instants.
qint64 cycleStartMSecs(const MetricPullRequest &pr)
{
    const qint64 created = pr.createdAt.toMSecsSinceEpoch();
    return pr.firstCommitAt ? std::min(created, pr.firstCommitAt->toMSecsSinceEpoch()) : created;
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
    return secondsFromMSecs(cycleStartMSecs(pr), pr.mergedAt.toMSecsSinceEpoch());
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
    // The list is not sorted here, so "first" depends on the stored order. The result points into
    // pr.reviews and is valid only while that list lives unchanged.
    for (const MetricReview &review : pr.reviews) {
        if (review.submittedAt <= pr.mergedAt)
            return &review;
    }
    return nullptr;
}

PullRequestTimes pullRequestTimes(const MetricPullRequest &pr)
{
    const qint64 created = pr.createdAt.toMSecsSinceEpoch();
    const qint64 merged = pr.mergedAt.toMSecsSinceEpoch();
    const qint64 start = cycleStartMSecs(pr);
    const qint64 ready = pr.readyAt ? pr.readyAt->toMSecsSinceEpoch() : created;
    // The first review at or before the merge and the last approval before it, in stored order.
    std::optional<qint64> firstReview;
    std::optional<qint64> finalApproval;
    for (const MetricReview &review : pr.reviews) {
        const qint64 submitted = review.submittedAt.toMSecsSinceEpoch();
        if (submitted > merged)
            continue;
        // The first review is set once, but each later approval overwrites finalApproval, so the
        // last one in the list wins. A lone approving review fills both, which makes the rework 0
        // rather than absent.
        if (!firstReview)
            firstReview = submitted;
        if (review.state == u"APPROVED")
            finalApproval = submitted;
    }

    PullRequestTimes times;
    times.cycleTime = secondsFromMSecs(start, merged);
    times.reviewedBeforeMerge = firstReview.has_value();
    // With the start at 0 h, ready at 2 h, first review at 5 h, final approval at 9 h and merge at
    // 10 h, the stages are 2, 3, 4 and 1 h and add up to the cycle time. Clamping can break that
    // sum: a review at 1 h, before ready at 2 h, makes waiting 0 while rework still counts from 1
    // h.
    times.stages[std::size_t(CycleStage::Coding)] = clampedMSecs(start, ready);
    if (firstReview) {
        times.timeToFirstReview = clampedMSecs(ready, *firstReview);
        times.stages[std::size_t(CycleStage::Waiting)] = clampedMSecs(ready, *firstReview);
        if (finalApproval)
            times.stages[std::size_t(CycleStage::Rework)] = clampedMSecs(*firstReview, *finalApproval);
    }
    // An approval is itself a review, so merging is never set without waiting and rework. With
    // reviews but no approval, both rework and merging stay absent.
    if (finalApproval)
        times.stages[std::size_t(CycleStage::Merging)] = clampedMSecs(*finalApproval, merged);
    return times;
}

std::optional<double> stageDuration(const MetricPullRequest &pr, CycleStage stage)
{
    return pullRequestTimes(pr).stage(stage);
}

std::optional<double> timeToFirstReview(const MetricPullRequest &pr)
{
    return pullRequestTimes(pr).timeToFirstReview;
}

bool isRushed(const MetricPullRequest &pr)
{
    if (!isLarge(pr))
        return false;
    const MetricReview *first = firstReviewBeforeMerge(pr);
    // A large pull request with no review up to its merge is rushed, whatever time it took.
    if (!first)
        return true;
    // Not clamped: an approval given before the ready time is the quickest of all.
    const double span = secondsBetween(readyTime(pr), first->submittedAt);
    // An approval ten minutes before the ready time gives -600, which is below 900 and counts. A
    // first review in any other state rules the rush out, even if an approval follows at once.
    return first->state == u"APPROVED" && span < 900;
}

std::optional<double> responseTime(const ReviewRequestOutcome &outcome)
{
    if (!outcome.respondedAt)
        return std::nullopt;
    // Held in a local because start may refer to it. For a request at 9:00, ready at 11:00 and an
    // answer at 12:00, the time runs from 11:00 and is 3600 seconds.
    const QDateTime ready = readyTime(outcome.pr);
    const QDateTime &start = outcome.requestedAt < ready ? ready : outcome.requestedAt;
    return clampedSpan(start, *outcome.respondedAt);
}
