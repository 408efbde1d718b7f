#pragma once

#include "foundation/Json.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// One pull request's activity as the work log keeps it: its commits (with the author's clock
// offset), its submitted reviews, its opening and merge, and the issues it closes. The work log's
// cache file holds these records as they are written here; the issue timeline draws them for a
// pull request that closes the issue.

struct WorkLogCommit
{
    QDateTime authoredAt;
    //! The login of the GitHub user linked to the commit's author; none when unlinked.
    std::optional<QString> author;
    qint64 additions = 0;
    qint64 deletions = 0;
    //! Seconds east of UTC of the author's clock when the commit was written.
    std::optional<qint64> utcOffset;
    //! The commit's headline.
    std::optional<QString> message;
    std::optional<QUrl> url;

    friend bool operator==(const WorkLogCommit &, const WorkLogCommit &) = default;

    static constexpr auto fields = std::tuple{
        json::field("authoredAt", &WorkLogCommit::authoredAt), json::optional("author", &WorkLogCommit::author),
        json::field("additions", &WorkLogCommit::additions),   json::field("deletions", &WorkLogCommit::deletions),
        json::optional("utcOffset", &WorkLogCommit::utcOffset), json::optional("message", &WorkLogCommit::message),
        json::optional("url", &WorkLogCommit::url)};
};

struct WorkLogReview
{
    QDateTime submittedAt;
    QString author;
    //! GitHub's review state word ("APPROVED", "COMMENTED", …), as sent.
    QString state;

    friend bool operator==(const WorkLogReview &, const WorkLogReview &) = default;

    static constexpr auto fields = std::tuple{json::field("submittedAt", &WorkLogReview::submittedAt),
                                              json::field("author", &WorkLogReview::author),
                                              json::field("state", &WorkLogReview::state)};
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
    //! In the order GitHub returned them (at most the last 100).
    QList<WorkLogCommit> commits;
    QList<WorkLogReview> reviews;
    std::optional<bool> isDraft;
    QList<LinkedItem> closingIssues;

    friend bool operator==(const WorkLogPullRequest &, const WorkLogPullRequest &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &WorkLogPullRequest::id),
        json::field("number", &WorkLogPullRequest::number),
        json::field("title", &WorkLogPullRequest::title),
        json::field("url", &WorkLogPullRequest::url),
        json::field("repo", &WorkLogPullRequest::repo),
        json::optional("author", &WorkLogPullRequest::author),
        json::field("createdAt", &WorkLogPullRequest::createdAt),
        json::optional("mergedAt", &WorkLogPullRequest::mergedAt),
        json::optional("closedAt", &WorkLogPullRequest::closedAt),
        json::optional("mergedBy", &WorkLogPullRequest::mergedBy),
        json::field("commits", &WorkLogPullRequest::commits),
        json::field("reviews", &WorkLogPullRequest::reviews),
        json::optional("isDraft", &WorkLogPullRequest::isDraft),
        json::field("closingIssues", &WorkLogPullRequest::closingIssues)};
};

//! The work log's pull request of an organisation at a web address (its own history first, then
//! the ones it fetched by address), or none.
using CachedPullRequest = std::function<std::optional<WorkLogPullRequest>(const QString &org, const QUrl &url)>;
