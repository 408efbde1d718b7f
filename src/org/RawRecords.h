#pragma once

#include "foundation/Json.h"
#include "github/Connections.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// GitHub's answers to the snapshot queries, decoded member for member (each field reads the member
// of its own name) and flattened afterwards into the application's records by conversions that
// never fail. A node that may be of an unexpected kind is read through json::Lossy, so one odd
// node is dropped instead of failing its page.

//! A user, bot or other actor. A selection restricted to users gives an empty object for a team,
//! which reads as an actor with neither login nor avatar.
struct RawActor
{
    std::optional<QString> login;
    std::optional<QUrl> avatarUrl;

    //! A person with the login and avatar (never a name); none without a login.
    std::optional<Person> person() const;
};

struct RawRepository
{
    //! owner/name
    QString nameWithOwner;
};

//! An issue a pull request closes, or a pull request that closes an issue.
struct RawLinked
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    QString state;
    RawRepository repository;

    LinkedItem linkedItem() const;
};

//! One pull-request node of a search.
struct RawPullRequest
{
    struct ReviewRequest
    {
        std::optional<RawActor> requestedReviewer;
    };
    struct Review
    {
        std::optional<RawActor> author;
    };
    struct RequestedEvent
    {
        std::optional<QDateTime> createdAt;
        std::optional<RawActor> requestedReviewer;
    };
    struct CommitNode
    {
        struct Commit
        {
            struct Rollup
            {
                //! As sent; mapped to a check state on conversion.
                QString state;
            };
            std::optional<Rollup> statusCheckRollup;
        };
        Commit commit;
    };

    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    bool isDraft = false;
    QString state;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> mergedAt;
    std::optional<PullRequest::ReviewState> reviewDecision;
    qint64 additions = 0;
    qint64 deletions = 0;
    RawRepository repository;
    std::optional<RawActor> author;
    Connection<RawActor> assignees;
    std::optional<Connection<ReviewRequest>> reviewRequests;
    std::optional<Connection<Review>> latestReviews;
    std::optional<Connection<RawLinked>> closingIssuesReferences;
    //! Elements that are not readable review-requested events are kept as empty values.
    std::optional<Connection<json::Lossy<RequestedEvent>>> timelineItems;
    //! The last commit only.
    std::optional<Connection<CommitNode>> commits;

    PullRequest pullRequest() const;
};

//! One issue node of a search.
struct RawIssue
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    QString state;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> closedAt;
    RawRepository repository;
    std::optional<RawActor> author;
    Connection<RawActor> assignees;
    std::optional<Connection<IssueLabel>> labels;
    std::optional<Connection<RawLinked>> closedByPullRequestsReferences;

    Issue issue() const;
};

//! A team of the teams page, with the logins of its first members.
struct RawTeam
{
    struct Member
    {
        QString login;
    };

    QString id;
    QString slug;
    QString name;
    Connection<Member> members;

    Team team() const;
};

//! One aliased answer of the counts query. Any other member of its data object (the rate-limit
//! block) reads as a node with all three absent.
struct CountNode
{
    struct Total
    {
        qint64 totalCount = 0;
    };

    std::optional<qint64> issueCount;
    std::optional<Total> membersWithRole;
    std::optional<Total> teams;
};

//! The data object of one search page.
template<class Node>
struct SearchResponse
{
    PagedConnection<Node> search;
};

void fromJson(const json::Value &v, RawActor &out);
void fromJson(const json::Value &v, RawRepository &out);
void fromJson(const json::Value &v, RawLinked &out);
void fromJson(const json::Value &v, RawPullRequest::ReviewRequest &out);
void fromJson(const json::Value &v, RawPullRequest::Review &out);
void fromJson(const json::Value &v, RawPullRequest::RequestedEvent &out);
void fromJson(const json::Value &v, RawPullRequest::CommitNode::Commit::Rollup &out);
void fromJson(const json::Value &v, RawPullRequest::CommitNode::Commit &out);
void fromJson(const json::Value &v, RawPullRequest::CommitNode &out);
void fromJson(const json::Value &v, RawPullRequest &out);
void fromJson(const json::Value &v, RawIssue &out);
void fromJson(const json::Value &v, RawTeam::Member &out);
void fromJson(const json::Value &v, RawTeam &out);
void fromJson(const json::Value &v, CountNode::Total &out);
void fromJson(const json::Value &v, CountNode &out);

template<class Node>
void fromJson(const json::Value &v, SearchResponse<Node> &out)
{
    out.search = v.required<PagedConnection<Node>>("search");
}
