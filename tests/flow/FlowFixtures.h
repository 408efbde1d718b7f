/*
 * Builds issue records, status moves and linked pull requests from ISO date texts, all of which
 * pass through one parser that yields UTC. Members not given by an argument or set to a fixed
 * value keep their defaults, so a test states only what matters to it.
 */
#pragma once

#include "flow/IssueTiming.h"
#include "issues/IssueRecords.h"

#include <QDateTime>

// Small issue records for the flow tests: dates written as text, in UTC.
namespace flowfixtures {

inline QDateTime at(const char *text)
{
    // Text that does not parse gives an invalid QDateTime and no error, so a mistyped date only
    // shows in later comparisons.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

inline IssueRecord issue(const QString &id, const char *created, std::optional<const char *> closed = std::nullopt,
                         std::optional<QString> reason = std::nullopt)
{
    IssueRecord record;
    record.id = id;
    // Drops the leading letter: "I12" gives 12, and an id without digits after it gives 0.
    record.number = id.mid(1).toLongLong();
    record.title = QStringLiteral("Issue ") + id;
    record.repo = QStringLiteral("acme/api");
    record.createdAt = at(created);
    if (closed)
        record.closedAt = at(*closed);
    record.stateReason = std::move(reason);
    return record;
}

inline IssueStatusChange move(const char *when, const QString &status, std::optional<qint64> board = std::nullopt,
                              std::optional<QString> title = std::nullopt)
{
    return {at(when), status, board, std::move(title)};
}

inline IssueLinkedPullRequest linked(const char *created, const QString &state, QList<QDateTime> activity = {})
{
    IssueLinkedPullRequest pr;
    pr.number = 1;
    pr.createdAt = at(created);
    pr.state = state;
    pr.activityAt = std::move(activity);
    return pr;
}

//! The ids of the timings, in order.
inline QStringList ids(const QList<IssueTiming> &timings)
{
    QStringList list;
    for (const IssueTiming &timing : timings)
        list.append(timing.id());
    return list;
}

} // namespace flowfixtures
