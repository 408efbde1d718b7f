#include "stats/PullRequestTimeline.h"

#include "metrics/DurationFormat.h"
#include "metrics/PullRequestTiming.h"

namespace timeline {


QString header(const MetricPullRequest &pr)
{
    return QStringLiteral("Cycle time ") + formatDuration(cycleTime(pr));
}

QString stageHelp(CycleStage stage)
{
    switch (stage) {
    case CycleStage::Coding:
        return QStringLiteral("First commit to PR opened (or marked ready)");
    case CycleStage::Waiting:
        return QStringLiteral("Ready for review to first review");
    case CycleStage::Rework:
        return QStringLiteral("First review to final approval. Zero when the first review is an approval");
    case CycleStage::Merging:
        return QStringLiteral("Approval to merge");
    }
    return {};
}

QList<Row> rows(const MetricPullRequest &pr, const std::optional<NameSet> &reposWithoutReview)
{
    const QDateTime start = cycleStart(pr);
    const std::optional<QDateTime> approval = pr.finalApproval();
    QList<Row> list;
    list.append({Row::Kind::Event, QStringLiteral("First commit"), pr.firstCommitAt.value_or(start), {}, {}, {}});
    list.append({Row::Kind::Event, QStringLiteral("Opened"), pr.createdAt, {}, {}, {}});
    if (pr.readyAt)
        list.append({Row::Kind::Event, QStringLiteral("Ready for review"), *pr.readyAt, {}, {}, {}});
    list.append({Row::Kind::Stage, {}, {}, CycleStage::Coding, stageDuration(pr, CycleStage::Coding), {}});
    if (const MetricReview *first = firstReviewBeforeMerge(pr)) {
        list.append({Row::Kind::Event, QStringLiteral("First review by ") + first->login, first->submittedAt,
                     CycleStage::Waiting, stageDuration(pr, CycleStage::Waiting), {}});
    } else if (reposWithoutReview && reposWithoutReview->contains(pr.repo)) {
        list.append({Row::Kind::NoReviewNeeded, QStringLiteral("No review, which ") + pr.repo + QStringLiteral(" doesn't need"),
                     {}, {}, {}, {}});
    } else {
        list.append({Row::Kind::NoReview, QStringLiteral("No review before merge"), {}, {}, {},
                     QStringLiteral("PRs in ") + pr.repo
                         + QStringLiteral(" should have a review. If they don't need one, untick Needs Review for it in "
                                          "the org's Settings, under Repositories.")});
    }
    if (approval) {
        list.append({Row::Kind::Event, QStringLiteral("Approved"), *approval, CycleStage::Rework,
                     stageDuration(pr, CycleStage::Rework), {}});
        list.append({Row::Kind::Event, QStringLiteral("Merged"), pr.mergedAt, CycleStage::Merging,
                     stageDuration(pr, CycleStage::Merging), {}});
    } else {
        list.append({Row::Kind::Event, QStringLiteral("Merged"), pr.mergedAt, {}, {}, {}});
    }
    return list;
}

QString requestStatus(const MetricPullRequest &pr, const MetricReviewRequest &request)
{
    const QDateTime end = request.removedAt.value_or(pr.mergedAt);
    const QDateTime waitStart = std::max(readyTime(pr), request.requestedAt);
    for (const MetricReview &review : pr.reviews) {
        if (review.login == request.login && review.submittedAt >= request.requestedAt && review.submittedAt <= end) {
            const double seconds = std::max(0.0, double(waitStart.msecsTo(review.submittedAt)) / 1000.0);
            return QStringLiteral("reviewed after ") + formatDuration(seconds);
        }
    }
    return request.removedAt ? QStringLiteral("request withdrawn") : QStringLiteral("never reviewed");
}

} // namespace timeline
