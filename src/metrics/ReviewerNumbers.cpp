/*
 * Builds the reviewer rows from two sources: the window's pull requests give request outcomes and
 * counts of unasked reviews, and the open ones give pending reviews. makeReviewerMetrics() then
 * joins the three by login, while answeredShare() reads the outcomes alone. The join expects the
 * pending list in the order makePendingReviews() leaves it, earliest first. The overloads for
 * lists and for references share one template each, so both forms follow the same rules.
 */
#include "metrics/ReviewerNumbers.h"

#include "metrics/PullRequestTiming.h"
#include "foundation/TextNumbers.h"
#include "org/RepoProject.h"

#include <algorithm>

bool reviewAnswersRequest(const MetricReview &review, const MetricReviewRequest &request, const QDateTime &limit)
{
    // Both ends are inclusive: a review at the very instant of the request or of the limit still
    // answers it.
    return review.login == request.login && request.requestedAt <= review.submittedAt && review.submittedAt <= limit;
}

RequestAnswer answerRequest(const MetricPullRequest &pr, const MetricReviewRequest &request)
{
    // A withdrawal replaces the merge as the limit. A request made at 9:00 and withdrawn at 12:00
    // is not answered by a review at 13:00, and it then drops out of the counts.
    const QDateTime &limit = request.removedAt ? *request.removedAt : pr.mergedAt;
    for (const MetricReview &review : pr.reviews) {
        // Nothing marks a review as used, so one review can answer several requests to the same
        // login, each giving its own outcome.
        if (reviewAnswersRequest(review, request, limit))
            return RequestAnswer{true, review.submittedAt};
    }
    // Withdrawn before any answer: neither answered nor left waiting.
    return RequestAnswer{!request.removedAt, std::nullopt};
}

namespace {

template<typename Range>
QList<ReviewRequestOutcome> outcomesOf(const Range &windowPullRequests, const std::optional<QSet<QString>> &team)
{
    QList<ReviewRequestOutcome> outcomes;
    // At most one per request: reserved, as each outcome carries its whole pull request.
    qsizetype requests = 0;
    // This sum ignores the team scope and withdrawn requests, so it is an upper bound and the list
    // may end up shorter.
    for (const auto &item : windowPullRequests)
        requests += deref(item).reviewRequests.size();
    outcomes.reserve(requests);
    const auto prAt = [&windowPullRequests](qsizetype i) -> const MetricPullRequest & { return deref(windowPullRequests[i]); };
    appendCopies(outcomes, windowPullRequests.size(), prAt, [&](QList<ReviewRequestOutcome> &out, qsizetype i) {
        const MetricPullRequest &pr = prAt(i);
        for (const MetricReviewRequest &request : pr.reviewRequests) {
            if (!passesTeamScope(request.login, team))
                continue;
            const RequestAnswer answer = answerRequest(pr, request);
            // A standing request without an answer is kept with an empty time. It must stay in the
            // list, as it counts in the requested total and lowers the answered share.
            if (answer.counts)
                out.append(ReviewRequestOutcome{pr, request.login, request.requestedAt, answer.answeredAt});
        }
    });
    return outcomes;
}

template<typename Range>
QHash<QString, qint64> unrequestedOf(const Range &windowPullRequests, const std::optional<QSet<QString>> &team)
{
    TextCounts counts;
    forEachPrefetched(windowPullRequests, [&](const MetricPullRequest &pr) {
        // A pull request asks few people: a walk over its requests beats a set.
        const auto asked = [&pr](const QString &login) {
            // Only the login is compared, not removedAt, so someone whose request was withdrawn
            // still counts as asked and their review is not an unrequested one.
            return std::any_of(pr.reviewRequests.cbegin(), pr.reviewRequests.cend(),
                               [&login](const MetricReviewRequest &r) { return r.login == login; });
        };
        pr.forEachReviewerLogin([&](const QString &login) {
            if (!asked(login) && passesTeamScope(login, team))
                counts.add(login);
        });
    });
    return counts.byText();
}

} // namespace

QList<ReviewRequestOutcome> makeReviewRequestOutcomes(const QList<MetricPullRequest> &windowPullRequests,
                                                      const std::optional<QSet<QString>> &team)
{
    return outcomesOf(windowPullRequests, team);
}

QList<ReviewRequestOutcome> makeReviewRequestOutcomes(const PullRequestRefs &windowPullRequests,
                                                      const std::optional<QSet<QString>> &team)
{
    return outcomesOf(windowPullRequests, team);
}

QHash<QString, qint64> countUnrequestedReviews(const QList<MetricPullRequest> &windowPullRequests,
                                               const std::optional<QSet<QString>> &team)
{
    return unrequestedOf(windowPullRequests, team);
}

QHash<QString, qint64> countUnrequestedReviews(const PullRequestRefs &windowPullRequests,
                                               const std::optional<QSet<QString>> &team)
{
    return unrequestedOf(windowPullRequests, team);
}

QList<PendingReview> makePendingReviews(const QList<PullRequest> &openPullRequests,
                                        const std::optional<QSet<QString>> &team, const OrgFilters &filters,
                                        const QSet<QString> &hiddenKeys)
{
    QList<PendingReview> pending;
    for (const PullRequest &pr : openPullRequests) {
        // A pull request without an author skips the author filter and stays in. These tests
        // concern the pull request as a whole; the reviewers are filtered one by one below.
        if (pr.isDraft || hiddenKeys.contains(pr.id) || isRepoExcluded(pr.repo, filters.excludedRepos, filters.focusRepos)
            || (pr.author && filters.excludesAuthor(pr.author->login)))
            continue;
        for (const Person &reviewer : pr.requestedReviewers) {
            if (!passesTeamScope(reviewer.login, team) || filters.excludesAuthor(reviewer.login))
                continue;
            // When no request time is recorded for this login, the wait is counted from the
            // opening of the pull request.
            pending.append(PendingReview{pr, reviewer.login, pr.reviewRequestedAt.value(reviewer.login, pr.createdAt)});
        }
    }
    // The sort runs over all reviewers together, yet each reviewer's own entries come out earliest
    // first too. makeReviewerMetrics() relies on that when it takes the front entry as the oldest.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingReview &a, const PendingReview &b) { return a.since < b.since; });
    return pending;
}

QList<ReviewerMetrics> makeReviewerMetrics(const QList<ReviewRequestOutcome> &outcomes,
                                           const QList<PendingReview> &pending,
                                           const QHash<QString, qint64> &unrequested,
                                           const QHash<QString, Person> &people, const QSet<QString> &hiddenKeys)
{
    // Grouped by reference: an outcome carries its whole pull request.
    QHash<QString, QList<const ReviewRequestOutcome *>> byReviewer;
    // The pointers refer to elements of the caller's lists, which stay unchanged during this call;
    // they must not be kept beyond it. Appending in list order keeps each group in the order of
    // its input.
    for (const ReviewRequestOutcome &outcome : outcomes)
        byReviewer[outcome.login].append(&outcome);
    QHash<QString, QList<const PendingReview *>> pendingByReviewer;
    for (const PendingReview &waiting : pending)
        pendingByReviewer[waiting.login].append(&waiting);
    // The union of both groups gives a row to someone with only past requests or only pending
    // ones. A login found only in unrequested gets no row.
    QSet<QString> logins;
    for (auto it = byReviewer.cbegin(); it != byReviewer.cend(); ++it)
        logins.insert(it.key());
    for (auto it = pendingByReviewer.cbegin(); it != pendingByReviewer.cend(); ++it)
        logins.insert(it.key());

    QList<ReviewerMetrics> rows;
    rows.reserve(logins.size());
    for (const QString &login : excludingHiddenPeople(logins, hiddenKeys)) {
        // A login missing from one of the groups yields an empty list here, so its counts become 0
        // without a special case.
        const QList<const ReviewRequestOutcome *> mine = byReviewer.value(login);
        const QList<const PendingReview *> waiting = pendingByReviewer.value(login);
        ReviewerMetrics row;
        // The entry in people wins; failing that, the reviewer named on the longest-waiting pull
        // request is used, and the bare login is the last resort.
        if (const auto member = people.constFind(login); member != people.cend()) {
            row.person = *member;
        } else {
            row.person = Person{login, std::nullopt, std::nullopt};
            // The open pull request's requested reviewer carries the name and picture.
            if (!waiting.isEmpty()) {
                const QList<Person> &asked = waiting.front()->pr.requestedReviewers;
                const auto found = std::find_if(asked.cbegin(), asked.cend(),
                                                [&](const Person &p) { return p.login == login; });
                if (found != asked.cend())
                    row.person = *found;
            }
        }
        row.requested = mine.size();
        QList<double> responses;
        for (const ReviewRequestOutcome *outcome : mine) {
            // The count and the list grow together, so the statistic covers just the answered
            // requests: with five requests and three answers, requested is 5, answered is 3 and
            // three times are summarised.
            if (const auto seconds = responseTime(*outcome)) {
                ++row.answered;
                responses.append(*seconds);
            }
        }
        row.responseTime = makeDurationStat(std::move(responses));
        row.pending = waiting.size();
        // The front entry is the earliest only because pending arrives sorted by since; with no
        // entry the field is left untouched.
        if (!waiting.isEmpty())
            row.oldestPendingSince = waiting.front()->since;
        row.unrequested = unrequested.value(login, 0);
        rows.append(std::move(row));
    }
    // Four requested and one pending rank level with five requested and none pending. The logins
    // were gathered in a hash set, which has no fixed order, so the comparison by login is what
    // settles such ties.
    std::sort(rows.begin(), rows.end(), [](const ReviewerMetrics &a, const ReviewerMetrics &b) {
        return largerSumThenLogin(a.requested + a.pending, a.person.login, b.requested + b.pending, b.person.login);
    });
    return rows;
}

std::optional<double> answeredShare(const QList<ReviewRequestOutcome> &outcomes)
{
    // No outcomes means no share, which differs from a share of 0, where requests exist but none
    // was answered. It also avoids dividing by zero.
    if (outcomes.isEmpty())
        return std::nullopt;
    const auto answered = std::count_if(outcomes.cbegin(), outcomes.cend(),
                                        [](const ReviewRequestOutcome &o) { return o.respondedAt.has_value(); });
    // Converted before dividing, since whole-number division would turn 3 of 4 into 0 instead of
    // 0.75.
    return double(answered) / double(outcomes.size());
}
