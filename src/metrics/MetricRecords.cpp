/*
 * Answers questions about a pull request's reviews, creates new histories, and converts weekly
 * counts to and from their stored array. The review queries read the list as stored and measure it
 * against mergedAt. WeeklyCountPairs' decode and encode mirror each other, so a change to the pair
 * order must be made in both.
 */
#include "metrics/MetricRecords.h"

#include <QTimeZone>

QList<MetricReview> MetricPullRequest::reviewsBeforeMerge() const
{
    QList<MetricReview> before;
    for (const MetricReview &review : reviews) {
        if (review.submittedAt <= mergedAt)
            before.append(review);
    }
    return before;
}

std::optional<QDateTime> MetricPullRequest::finalApproval() const
{
    // The last approval in stored order, whatever its time: reviews are stored earliest first.
    for (auto it = reviews.crbegin(); it != reviews.crend(); ++it) {
        // Approvals sent after the merge are passed over, so an earlier one can still be the
        // result.
        if (it->submittedAt <= mergedAt && it->state == u"APPROVED")
            return it->submittedAt;
    }
    return std::nullopt;
}

QStringList MetricPullRequest::reviewerLogins() const
{
    QStringList logins;
    forEachReviewerLogin([&logins](const QString &login) { logins.append(login); });
    return logins;
}

QDateTime MetricsHistory::neverSynced()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

MetricsHistory MetricsHistory::empty(const QString &org, const QDateTime &now)
{
    MetricsHistory history;
    history.orgLogin = org;
    history.coveredFrom = now;
    history.syncedAt = neverSynced();
    return history;
}

void WeeklyCountPairs::decode(const json::Value &v, QMap<QDateTime, qint64> &out) const
{
    out.clear();
    // An even length guarantees that each week start is followed by its count.
    if (v.size() % 2 != 0)
        v.fail(QStringLiteral("expected pairs of a week start and a count"));
    // The week is kept from one element to the next: the count after it is stored under it.
    QDateTime week;
    bool atWeek = true;
    for (const json::Value &element : v.elements()) {
        if (atWeek)
            element.readDateTime(week);
        else
            out.insert(week, element.toInt64());
        atWeek = !atWeek;
    }
}

void WeeklyCountPairs::encode(json::Writer &w, const QMap<QDateTime, qint64> &counts) const
{
    w.beginArray();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        w.writeDateTime(it.key());
        w.writeInt(it.value());
    }
    w.endArray();
}
