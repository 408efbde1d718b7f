/*
 * Builds timestamps and merged pull requests for tests, so that a test names only what matters to
 * it. A PR starts as a complete record, its setters change one part and return the same object for
 * chaining, and the conversion at the end hands the record to the code under test. Offsets are
 * turned into instants by at(), so 3600 means 2 March 10:00 whatever the pull request's own dates
 * are; created, merged and approveAt take an instant instead.
 */
#pragma once

// Small builders for the delivery-number tests: pull requests on a fixed UTC timeline, with
// reviews and requests given as offsets in seconds from a base instant.

#include "metrics/MetricRecords.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace fixtures {

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

//! Monday 2 March 2026, 09:00 UTC.
inline const QDateTime base = utc(2026, 3, 2, 9);

inline QDateTime at(qint64 seconds)
{
    return base.addSecs(seconds);
}

inline Person person(const QString &login)
{
    return Person{login, std::nullopt, std::nullopt};
}

//! A pull request opened at `base`, merged `mergedAfter` seconds later, with no reviews.
struct PR
{
    MetricPullRequest pr;

    explicit PR(const QString &id, qint64 mergedAfter = 86400)
    {
        pr.id = id;
        pr.number = 1;
        pr.title = id;
        pr.repo = QStringLiteral("acme/web");
        pr.author = person(QStringLiteral("alice"));
        pr.createdAt = base;
        pr.mergedAt = at(mergedAfter);
    }
    PR &repo(const QString &name) { pr.repo = name; return *this; }
    PR &author(const QString &login) { pr.author = person(login); return *this; }
    PR &noAuthor() { pr.author.reset(); return *this; }
    PR &bot() { pr.authorIsBot = true; return *this; }
    PR &created(const QDateTime &when) { pr.createdAt = when; return *this; }
    PR &merged(const QDateTime &when) { pr.mergedAt = when; return *this; }
    PR &firstCommit(qint64 offset) { pr.firstCommitAt = at(offset); return *this; }
    PR &ready(qint64 offset) { pr.readyAt = at(offset); return *this; }
    // Deletions are set to zero so that the changed lines add up to exactly `lines`.
    PR &size(qint64 lines) { pr.additions = lines; pr.deletions = 0; return *this; }
    // Appends in the order of the calls and does not sort by time.
    PR &review(const QString &login, const QString &state, qint64 offset)
    {
        pr.reviews.append(MetricReview{login, state, at(offset)});
        return *this;
    }
    PR &approveAt(const QString &login, const QDateTime &when)
    {
        pr.reviews.append(MetricReview{login, QStringLiteral("APPROVED"), when});
        return *this;
    }
    PR &approve(const QString &login, qint64 offset) { return review(login, QStringLiteral("APPROVED"), offset); }
    PR &comment(const QString &login, qint64 offset) { return review(login, QStringLiteral("COMMENTED"), offset); }
    // `removed` is also counted from `base`, not from the request; without it the request stands.
    PR &request(const QString &login, qint64 offset, std::optional<qint64> removed = std::nullopt)
    {
        pr.reviewRequests.append(MetricReviewRequest{login, at(offset), removed ? std::optional(at(*removed)) : std::nullopt});
        return *this;
    }
    // Implicit, so a finished chain can be passed or listed wherever a MetricPullRequest is
    // expected. It returns a copy, which outlives the temporary builder.
    operator MetricPullRequest() const { return pr; }
};

} // namespace fixtures
