#pragma once

#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// One pull request's activity as the work log keeps it: what the issue timeline draws for a pull
// request that closes the issue. The work log itself (its history and the pull requests it fetches
// by address) is not part of the program yet; until it is, the timeline is given no lookup and
// shows every linked pull request from the issue's own record.

struct WorkLogCommit
{
    QDateTime authoredAt;
    std::optional<QString> author;
    //! The commit's headline, where the work log has it.
    std::optional<QString> message;

    friend bool operator==(const WorkLogCommit &, const WorkLogCommit &) = default;
};

struct WorkLogReview
{
    QDateTime submittedAt;
    QString author;

    friend bool operator==(const WorkLogReview &, const WorkLogReview &) = default;
};

struct WorkLogPullRequest
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    //! owner/name
    QString repo;
    std::optional<QString> author;
    QDateTime createdAt;
    std::optional<QDateTime> mergedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> mergedBy;
    //! In the order the work log stored them.
    QList<WorkLogCommit> commits;
    QList<WorkLogReview> reviews;
    std::optional<bool> isDraft;
    QList<LinkedItem> closingIssues;

    friend bool operator==(const WorkLogPullRequest &, const WorkLogPullRequest &) = default;
};

//! The work log's pull request of an organisation at a web address (its own history first, then
//! the ones it fetched by address), or none.
using CachedPullRequest = std::function<std::optional<WorkLogPullRequest>(const QString &org, const QUrl &url)>;
