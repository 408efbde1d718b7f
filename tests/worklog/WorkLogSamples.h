/*
 * Builds the fixed records the tests compare against, taking their times through one UTC helper so
 * that results do not depend on the machine's zone.
 */
#pragma once

// Pull requests the work-log tests share, in UTC.

#include "issues/WorkLogRecords.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// An impossible date or time gives an invalid QDateTime, not an error.
inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

//! Pull request `number` of acme/api by `author`, opened on 1 March 2025 at 08:00 UTC.
inline WorkLogPullRequest samplePull(qint64 number, std::optional<QString> author = QStringLiteral("pat"))
{
    WorkLogPullRequest pull;
    pull.id = QStringLiteral("PR_%1").arg(number);
    pull.number = number;
    pull.title = QStringLiteral("Fix retries");
    pull.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/%1").arg(number));
    pull.repo = QStringLiteral("acme/api");
    pull.author = std::move(author);
    pull.createdAt = utc(2025, 3, 1, 8);
    return pull;
}

// Sets no `utcOffset`; a test that needs one adds it.
inline WorkLogCommit sampleCommit(const QDateTime &at, std::optional<QString> author, qint64 additions = 10,
                                  qint64 deletions = 4)
{
    WorkLogCommit commit;
    commit.authoredAt = at;
    commit.author = std::move(author);
    commit.additions = additions;
    commit.deletions = deletions;
    return commit;
}
