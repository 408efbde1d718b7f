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
// of its own name, as its table says) and flattened afterwards into the application's records by conversions that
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

    static constexpr auto fields = std::tuple{json::optional("login", &RawActor::login),
                                              json::optional("avatarUrl", &RawActor::avatarUrl)};
    // The same few people answer as author, assignee and reviewer of every node of a page.
    static constexpr json::Sharing sharing = json::Sharing::PerDocument;
};

struct RawRepository
{
    //! owner/name
    QString nameWithOwner;

    static constexpr auto fields = std::tuple{json::field("nameWithOwner", &RawRepository::nameWithOwner)};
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

    static constexpr auto fields = std::tuple{
        json::field("id", &RawLinked::id),       json::field("number", &RawLinked::number),
        json::field("title", &RawLinked::title), json::field("url", &RawLinked::url),
        json::field("state", &RawLinked::state), json::field("repository", &RawLinked::repository)};
};

//! One pull-request node of a search.
struct RawPullRequest
{
    struct ReviewRequest
    {
        std::optional<RawActor> requestedReviewer;

        static constexpr auto fields = std::tuple{json::optional("requestedReviewer", &ReviewRequest::requestedReviewer)};
    };
    struct Review
    {
        std::optional<RawActor> author;

        static constexpr auto fields = std::tuple{json::optional("author", &Review::author)};
    };
    struct RequestedEvent
    {
        std::optional<QDateTime> createdAt;
        std::optional<RawActor> requestedReviewer;

        static constexpr auto fields = std::tuple{json::optional("createdAt", &RequestedEvent::createdAt),
                                                  json::optional("requestedReviewer", &RequestedEvent::requestedReviewer)};
    };
    struct CommitNode
    {
        struct Commit
        {
            struct Rollup
            {
                //! As sent; mapped to a check state on conversion.
                QString state;

                static constexpr auto fields = std::tuple{json::field("state", &Rollup::state)};
            };
            std::optional<Rollup> statusCheckRollup;

            static constexpr auto fields = std::tuple{json::optional("statusCheckRollup", &Commit::statusCheckRollup)};
        };
        Commit commit;

        static constexpr auto fields = std::tuple{json::field("commit", &CommitNode::commit)};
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

    static constexpr auto fields = std::tuple{
        json::field("id", &RawPullRequest::id),
        json::field("number", &RawPullRequest::number),
        json::field("title", &RawPullRequest::title),
        json::field("url", &RawPullRequest::url),
        json::field("isDraft", &RawPullRequest::isDraft),
        json::field("state", &RawPullRequest::state, json::sharedText),
        json::field("createdAt", &RawPullRequest::createdAt),
        json::field("updatedAt", &RawPullRequest::updatedAt),
        json::optional("mergedAt", &RawPullRequest::mergedAt),
        json::optional("reviewDecision", &RawPullRequest::reviewDecision),
        json::field("additions", &RawPullRequest::additions),
        json::field("deletions", &RawPullRequest::deletions),
        json::field("repository", &RawPullRequest::repository),
        json::optional("author", &RawPullRequest::author),
        json::field("assignees", &RawPullRequest::assignees),
        json::optional("reviewRequests", &RawPullRequest::reviewRequests),
        json::optional("latestReviews", &RawPullRequest::latestReviews),
        json::optional("closingIssuesReferences", &RawPullRequest::closingIssuesReferences),
        json::optional("timelineItems", &RawPullRequest::timelineItems),
        json::optional("commits", &RawPullRequest::commits)};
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

    static constexpr auto fields = std::tuple{
        json::field("id", &RawIssue::id),
        json::field("number", &RawIssue::number),
        json::field("title", &RawIssue::title),
        json::field("url", &RawIssue::url),
        json::field("state", &RawIssue::state, json::sharedText),
        json::field("createdAt", &RawIssue::createdAt),
        json::field("updatedAt", &RawIssue::updatedAt),
        json::optional("closedAt", &RawIssue::closedAt),
        json::field("repository", &RawIssue::repository),
        json::optional("author", &RawIssue::author),
        json::field("assignees", &RawIssue::assignees),
        json::optional("labels", &RawIssue::labels),
        json::optional("closedByPullRequestsReferences", &RawIssue::closedByPullRequestsReferences)};
};

//! A team of the teams page, with the logins of its first members.
struct RawTeam
{
    struct Member
    {
        QString login;

        static constexpr auto fields = std::tuple{json::field("login", &Member::login)};
    };

    QString id;
    QString slug;
    QString name;
    Connection<Member> members;

    Team team() const;

    static constexpr auto fields = std::tuple{json::field("id", &RawTeam::id), json::field("slug", &RawTeam::slug),
                                              json::field("name", &RawTeam::name),
                                              json::field("members", &RawTeam::members)};
};

//! One aliased answer of the counts query. Any other member of its data object (the rate-limit
//! block) reads as a node with all three absent.
struct CountNode
{
    struct Total
    {
        qint64 totalCount = 0;

        static constexpr auto fields = std::tuple{json::field("totalCount", &Total::totalCount)};
    };

    std::optional<qint64> issueCount;
    std::optional<Total> membersWithRole;
    std::optional<Total> teams;

    static constexpr auto fields = std::tuple{json::optional("issueCount", &CountNode::issueCount),
                                              json::optional("membersWithRole", &CountNode::membersWithRole),
                                              json::optional("teams", &CountNode::teams)};
};

//! The data object of one search page.
template<class Node>
struct SearchResponse
{
    PagedConnection<Node> search;

    static constexpr auto fields = std::tuple{json::field("search", &SearchResponse::search)};
};
