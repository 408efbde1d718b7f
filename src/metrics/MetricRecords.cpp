#include "metrics/MetricRecords.h"

#include <QAnyStringView>
#include <QTimeZone>
#include <QUtf8StringView>

#include <map>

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
        if (it->submittedAt <= mergedAt && it->state == u"APPROVED")
            return it->submittedAt;
    }
    return std::nullopt;
}

QStringList MetricPullRequest::reviewerLogins() const
{
    QStringList logins;
    for (const MetricReview &review : reviews) {
        if (!logins.contains(review.login))
            logins.append(review.login);
    }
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

void MetricPullRequestsById::decode(const json::Value &v, QMap<QString, MetricPullRequest> &out) const
{
    // Built as a std::map, which takes keys and records by moving them, and handed over whole.
    std::map<QString, MetricPullRequest> prs;
    for (const json::Member &member : v.members()) {
        MetricPullRequest record;
        json::Codec<MetricPullRequest>::decode(member.value, record);
        const QUtf8StringView key(member.key.data(), qsizetype(member.key.size()));
        QString id = QAnyStringView::equal(key, record.id) ? record.id : key.toString();
        prs.insert_or_assign(prs.cend(), std::move(id), std::move(record));
    }
    out = prs.empty() ? QMap<QString, MetricPullRequest>() : QMap<QString, MetricPullRequest>(std::move(prs));
}

void WeeklyCountPairs::decode(const json::Value &v, QMap<QDateTime, qint64> &out) const
{
    out.clear();
    if (v.size() % 2 != 0)
        v.fail(QStringLiteral("expected pairs of a week start and a count"));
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
