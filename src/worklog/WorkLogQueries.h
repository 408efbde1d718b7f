#pragma once

#include "foundation/Json.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "issues/WorkLogRecords.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

//! An instant read from a git time stamp with the writer's clock offset kept.
struct GitTimestamp
{
    QDateTime date;
    //! Seconds east of UTC.
    qint64 utcOffset = 0;

    //! "2024-03-01T09:15:00+02:00": the instant and 7200; a trailing "Z" gives 0. Nothing for a
    //! text that is not an internet date-time with whole seconds and an offset.
    static std::optional<GitTimestamp> parse(QStringView text);

    friend bool operator==(const GitTimestamp &, const GitTimestamp &) = default;
};

namespace worklogqueries {

//! Pull requests are read 20 a page; a search stops at 1000.
inline constexpr int pageSize = 20;
inline constexpr qint64 searchLimit = 1000;

//! The inline fragment both queries read a pull request with.
const QString &pullRequestSelection();

//! "org:acme archived:false is:pr updated:>=2024-03-01T00:00:00+00:00", or with an end
//! "updated:A..B" ("user:" for a personal account).
QString searchQuery(const QString &login, OwnerKind owner, const QDateTime &from, const std::optional<QDateTime> &to);

//! The query of one page of the search (variables "q" and "cursor").
QString searchPageQuery();
//! The query of the pull requests at `count` addresses, aliased p0, p1, … over $u0, $u1, …
QString byUrlQuery(qsizetype count);

//! Called after each page with the nodes gathered so far (at most 1000).
using Progress = std::function<void(qint64 gathered)>;

//! The pull requests a search finds, in GitHub's order, at most 1000; nodes that do not read as
//! pull requests are skipped. Fails with the client's errors after its gateway retries.
QCoro::Task<QList<WorkLogPullRequest>> searchPullRequests(GitHubAPI api, QString search, Progress progress,
                                                          RequestContext ctx = {});
//! The pull requests at `urls` that resolve to pull requests, in the order of the list, in one
//! request (none for an empty list).
QCoro::Task<QList<WorkLogPullRequest>> fetchPullRequests(GitHubAPI api, QList<QUrl> urls, RequestContext ctx = {});

// --- The raw nodes (decoding GitHub's answers only) -------------------------------------------

struct RawActor
{
    QString login;
    static constexpr auto fields = std::tuple{json::field("login", &RawActor::login)};
};

struct RawRepository
{
    QString nameWithOwner;
    static constexpr auto fields = std::tuple{json::field("nameWithOwner", &RawRepository::nameWithOwner)};
};

struct RawClosingIssue
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    QString state;
    RawRepository repository;
    static constexpr auto fields = std::tuple{json::field("id", &RawClosingIssue::id),
                                              json::field("number", &RawClosingIssue::number),
                                              json::field("title", &RawClosingIssue::title),
                                              json::field("url", &RawClosingIssue::url),
                                              json::field("state", &RawClosingIssue::state),
                                              json::field("repository", &RawClosingIssue::repository)};
};

struct RawReview
{
    std::optional<QDateTime> submittedAt;
    QString state;
    std::optional<RawActor> author;
    static constexpr auto fields = std::tuple{json::optional("submittedAt", &RawReview::submittedAt),
                                              json::field("state", &RawReview::state),
                                              json::optional("author", &RawReview::author)};
};

struct RawCommitAuthor
{
    //! The author's date with the author's own offset (authoredDate is always UTC).
    std::optional<QString> date;
    std::optional<RawActor> user;
    static constexpr auto fields = std::tuple{json::optional("date", &RawCommitAuthor::date),
                                              json::optional("user", &RawCommitAuthor::user)};
};

struct RawCommit
{
    QString authoredDate;
    qint64 additions = 0;
    qint64 deletions = 0;
    std::optional<RawCommitAuthor> author;
    std::optional<QString> messageHeadline;
    std::optional<QUrl> url;
    static constexpr auto fields = std::tuple{json::field("authoredDate", &RawCommit::authoredDate),
                                              json::field("additions", &RawCommit::additions),
                                              json::field("deletions", &RawCommit::deletions),
                                              json::optional("author", &RawCommit::author),
                                              json::optional("messageHeadline", &RawCommit::messageHeadline),
                                              json::optional("url", &RawCommit::url)};
};

struct RawCommitNode
{
    RawCommit commit;
    static constexpr auto fields = std::tuple{json::field("commit", &RawCommitNode::commit)};
};

struct RawPullRequest
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    QDateTime createdAt;
    std::optional<QDateTime> mergedAt;
    std::optional<QDateTime> closedAt;
    RawRepository repository;
    std::optional<RawActor> author;
    std::optional<RawActor> mergedBy;
    Connection<RawCommitNode> commits;
    std::optional<Connection<RawReview>> reviews;
    std::optional<bool> isDraft;
    std::optional<Connection<RawClosingIssue>> closingIssuesReferences;

    static constexpr auto fields = std::tuple{
        json::field("id", &RawPullRequest::id),
        json::field("number", &RawPullRequest::number),
        json::field("title", &RawPullRequest::title),
        json::field("url", &RawPullRequest::url),
        json::field("createdAt", &RawPullRequest::createdAt),
        json::optional("mergedAt", &RawPullRequest::mergedAt),
        json::optional("closedAt", &RawPullRequest::closedAt),
        json::field("repository", &RawPullRequest::repository),
        json::optional("author", &RawPullRequest::author),
        json::optional("mergedBy", &RawPullRequest::mergedBy),
        json::field("commits", &RawPullRequest::commits),
        json::optional("reviews", &RawPullRequest::reviews),
        json::optional("isDraft", &RawPullRequest::isDraft),
        json::optional("closingIssuesReferences", &RawPullRequest::closingIssuesReferences)};

    //! The work log's record of the node: commits whose time reads, submitted reviews with an
    //! author that are not pending, the closing issues.
    WorkLogPullRequest workLogPullRequest() const;
};

} // namespace worklogqueries
