#pragma once

#include "metrics/MetricRecords.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/MetricStats.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The reviewer side of a window: which review requests count and when each was answered, reviews
// given unasked, open pull requests waiting on someone now, and one row per reviewer. A team scope
// applies to the person asked or reviewing, never to the pull request's author. The pull requests
// come with the reviews and requests of left-out logins already removed.

//! Whether the review answers the request: same login, submitted at or after the request and at or
//! before `limit`. Any state answers.
bool reviewAnswersRequest(const MetricReview &review, const MetricReviewRequest &request, const QDateTime &limit);

//! How one request stands: answered (at a time), standing unanswered, or withdrawn unanswered (which
//! does not count at all).
struct RequestAnswer
{
    bool counts = false;
    std::optional<QDateTime> answeredAt;
};
//! The first review in stored order that answers the request before its withdrawal, or before the
//! merge while it stands.
RequestAnswer answerRequest(const MetricPullRequest &pr, const MetricReviewRequest &request);

//! One outcome per counting request to a scoped login, in pull request order and, within one,
//! request order.
QList<ReviewRequestOutcome> makeReviewRequestOutcomes(const QList<MetricPullRequest> &windowPullRequests,
                                                      const std::optional<QSet<QString>> &team);
QList<ReviewRequestOutcome> makeReviewRequestOutcomes(const PullRequestRefs &windowPullRequests,
                                                      const std::optional<QSet<QString>> &team);
//! Per scoped login, the pull requests reviewed without ever having been asked on them.
QHash<QString, qint64> countUnrequestedReviews(const QList<MetricPullRequest> &windowPullRequests,
                                               const std::optional<QSet<QString>> &team);
QHash<QString, qint64> countUnrequestedReviews(const PullRequestRefs &windowPullRequests,
                                               const std::optional<QSet<QString>> &team);
//! One entry per ready open pull request and scoped, not left-out requested reviewer, earliest
//! `since` first (ties in input order). Pull requests that are hidden, in a repository left out or
//! not focused, or by a left-out author wait on nobody, as they count nowhere else.
QList<PendingReview> makePendingReviews(const QList<PullRequest> &openPullRequests,
                                        const std::optional<QSet<QString>> &team, const OrgFilters &filters,
                                        const QSet<QString> &hiddenKeys = {});
//! One row per requested or pending reviewer who is not hidden, by requested + pending (largest
//! first), then login in code-point order.
QList<ReviewerMetrics> makeReviewerMetrics(const QList<ReviewRequestOutcome> &outcomes,
                                           const QList<PendingReview> &pending,
                                           const QHash<QString, qint64> &unrequested,
                                           const QHash<QString, Person> &people, const QSet<QString> &hiddenKeys);
//! Answered ÷ all outcomes (hidden people included); none without outcomes.
std::optional<double> answeredShare(const QList<ReviewRequestOutcome> &outcomes);
