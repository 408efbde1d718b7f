#pragma once

#include "foundation/FlatMap.h"
#include "foundation/Json.h"
#include "foundation/LazyUrl.h"
#include "github/Viewer.h"

#include <QColor>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

enum class ThemeColor;

// The values through which the whole application speaks about an organisation on GitHub. Their
// JSON members are exactly the field names (GitHub's own names where a query reads them directly);
// an absent optional is left out, never written as null; no member stands in for a missing one.
// Points in time go to disk as whole-second ISO 8601 in UTC. Each record's table of fields gives its
// coding and its hash (see foundation/Json.h).

//! Any GitHub user: a member, author, assignee, reviewer or commenter. Same fields as Viewer, but
//! a type of its own, and only a Person has an identity (its login).
struct Person
{
    QString login;
    //! Absent where a query asks only for login and avatar.
    std::optional<QString> name;
    //! Kept as text: a snapshot holds hundreds of people, whose pictures are only parsed when shown.
    std::optional<LazyUrl> avatarUrl;

    const QString &id() const noexcept { return login; }

    friend bool operator==(const Person &, const Person &) = default;

    static constexpr auto fields = std::tuple{json::field("login", &Person::login),
                                              json::optional("name", &Person::name),
                                              json::optional("avatarUrl", &Person::avatarUrl)};
    // Authors, assignees and reviewers repeat the same few people thousands of times in a snapshot,
    // with and without their names: each is decoded once.
    static constexpr json::Sharing sharing = json::Sharing::PerDocument;
};

//! The same user as the other type, field for field.
Person toPerson(const Viewer &viewer);
Viewer toViewer(const Person &person);

//! A GitHub team of an organisation.
struct Team
{
    QString id;
    QString slug;
    QString name;
    //! Member logins in GitHub's order.
    QStringList members;

    friend bool operator==(const Team &, const Team &) = default;

    static constexpr auto fields = std::tuple{json::field("id", &Team::id), json::field("slug", &Team::slug),
                                              json::field("name", &Team::name),
                                              json::field("members", &Team::members)};
};

//! An entry of the organisation list.
struct Organisation
{
    //! GitHub's node id; "user:" + login for the signed-in user's own account.
    QString id;
    QString login;
    std::optional<QString> name;
    std::optional<QUrl> avatarUrl;
    std::optional<QString> description;
    //! True on the personal-account entry; entries read from GitHub leave it absent (not false).
    std::optional<bool> isUser;

    //! `name` when present and not empty, else `login`: what the list sorts and shows by.
    QString displayName() const;

    friend bool operator==(const Organisation &, const Organisation &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &Organisation::id),
        json::field("login", &Organisation::login),
        json::optional("name", &Organisation::name),
        json::optional("avatarUrl", &Organisation::avatarUrl),
        json::optional("description", &Organisation::description),
        json::optional("isUser", &Organisation::isUser)};
};

//! One label of an issue.
struct IssueLabel
{
    QString name;
    //! The colour as the text GitHub gives.
    QString color;

    friend bool operator==(const IssueLabel &, const IssueLabel &) = default;

    static constexpr auto fields = std::tuple{json::field("name", &IssueLabel::name, json::sharedText),
                                              json::field("color", &IssueLabel::color, json::sharedText)};
};

//! An issue or pull request seen from the other side of a closing reference.
struct LinkedItem
{
    QString id;
    qint64 number = 0;
    QString title;
    LazyUrl url;
    //! owner/name
    QString repo;
    //! GitHub's state text, kept as it comes (not an enumeration).
    QString state;

    friend bool operator==(const LinkedItem &, const LinkedItem &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &LinkedItem::id),       json::field("number", &LinkedItem::number),
        json::field("title", &LinkedItem::title), json::field("url", &LinkedItem::url),
        json::field("repo", &LinkedItem::repo, json::sharedText),
        json::field("state", &LinkedItem::state, json::sharedText)};
};

//! One comment of an issue or pull request; identified by its url.
struct Comment
{
    QUrl url;
    std::optional<Person> author;
    QString body;
    QDateTime createdAt;

    const QUrl &id() const noexcept { return url; }

    friend bool operator==(const Comment &, const Comment &) = default;

    static constexpr auto fields = std::tuple{json::field("url", &Comment::url), json::optional("author", &Comment::author),
                                              json::field("body", &Comment::body),
                                              json::field("createdAt", &Comment::createdAt)};
};

//! What is fetched on demand for one issue or pull request.
struct ItemDetail
{
    //! GitHub's status rollup state of a commit.
    enum class CheckState : quint8
    {
        Success,
        Failure,
        Error,
        Pending,
        Expected
    };

    //! Markdown description.
    QString body;
    qint64 commentCount = 0;
    //! The latest comments, oldest first.
    QList<Comment> recentComments;
    //! Branch names of a pull request; absent for an issue.
    std::optional<QString> headRef;
    std::optional<QString> baseRef;
    std::optional<CheckState> checks;
    std::optional<QDateTime> updatedAt;

    friend bool operator==(const ItemDetail &, const ItemDetail &) = default;

    static constexpr auto fields = std::tuple{
        json::field("body", &ItemDetail::body),
        json::field("commentCount", &ItemDetail::commentCount),
        json::field("recentComments", &ItemDetail::recentComments),
        json::optional("headRef", &ItemDetail::headRef),
        json::optional("baseRef", &ItemDetail::baseRef),
        json::optional("checks", &ItemDetail::checks),
        json::optional("updatedAt", &ItemDetail::updatedAt)};
};

//! "SUCCESS", "FAILURE", "ERROR", "PENDING", "EXPECTED".
QString checkStateText(ItemDetail::CheckState state);
//! Exact, case-sensitive match with the texts above; anything else gives none.
std::optional<ItemDetail::CheckState> checkStateFromText(QStringView text);

std::span<const json::EnumName<ItemDetail::CheckState>> enumNames(ItemDetail::CheckState);

//! One pull request.
struct PullRequest
{
    //! GitHub's review decision.
    enum class ReviewState : quint8
    {
        Approved,
        ChangesRequested,
        ReviewRequired
    };

    QString id;
    qint64 number = 0;
    QString title;
    LazyUrl url;
    //! owner/name (GitHub's nameWithOwner).
    QString repo;
    std::optional<Person> author;
    bool isDraft = false;
    //! "OPEN", "CLOSED" or "MERGED", as GitHub gives it.
    QString state;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> mergedAt;
    std::optional<ReviewState> reviewDecision;
    qint64 additions = 0;
    qint64 deletions = 0;
    QList<Person> assignees;
    //! Users whose review is requested and still pending.
    QList<Person> requestedReviewers;
    //! The latest time a review was requested from each login.
    FlatMap<QDateTime> reviewRequestedAt;
    //! Authors of the latest reviews.
    QList<Person> reviewers;
    //! Issues this pull request closes when merged.
    QList<LinkedItem> linkedIssues;
    //! Rollup of the last commit's checks; absent when none or not one of the five texts.
    std::optional<ItemDetail::CheckState> checks;

    //! How the pull request reads at a glance. The first that holds decides: merged (`mergedAt`
    //! set), closed (`state` exactly "CLOSED"), draft, in review (review required, or no
    //! decision), changes requested, approved.
    enum class Status : quint8
    {
        Merged,
        Closed,
        Draft,
        InReview,
        ChangesRequested,
        Approved
    };

    //! Whether `mergedAt` is present; `state` is not consulted.
    bool isMerged() const noexcept { return mergedAt.has_value(); }
    Status status() const noexcept;
    //! "Merged", "Closed", "Draft", "In review", "Changes requested" or "Approved".
    QString statusLabel() const;
    //! The status's named theme colour: purple, red, gray, blue, orange or green.
    ThemeColor statusColorRole() const noexcept;
    //! statusColorRole() in the appearance in force.
    QColor statusColor() const;
    //! The assignees' logins plus the author's, each once.
    QSet<QString> ownerLogins() const;

    friend bool operator==(const PullRequest &, const PullRequest &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &PullRequest::id),
        json::field("number", &PullRequest::number),
        json::field("title", &PullRequest::title),
        json::field("url", &PullRequest::url),
        json::field("repo", &PullRequest::repo, json::sharedText),
        json::optional("author", &PullRequest::author),
        json::field("isDraft", &PullRequest::isDraft),
        json::field("state", &PullRequest::state, json::sharedText),
        json::field("createdAt", &PullRequest::createdAt),
        json::field("updatedAt", &PullRequest::updatedAt),
        json::optional("mergedAt", &PullRequest::mergedAt),
        json::optional("reviewDecision", &PullRequest::reviewDecision),
        json::field("additions", &PullRequest::additions),
        json::field("deletions", &PullRequest::deletions),
        json::field("assignees", &PullRequest::assignees),
        json::field("requestedReviewers", &PullRequest::requestedReviewers),
        json::field("reviewRequestedAt", &PullRequest::reviewRequestedAt),
        json::field("reviewers", &PullRequest::reviewers),
        json::field("linkedIssues", &PullRequest::linkedIssues),
        json::optional("checks", &PullRequest::checks)};
};

//! "APPROVED", "CHANGES_REQUESTED", "REVIEW_REQUIRED".
QString reviewStateText(PullRequest::ReviewState state);
//! Exact, case-sensitive match with the texts above; anything else gives none.
std::optional<PullRequest::ReviewState> reviewStateFromText(QStringView text);

std::span<const json::EnumName<PullRequest::ReviewState>> enumNames(PullRequest::ReviewState);

//! One issue.
struct Issue
{
    QString id;
    qint64 number = 0;
    QString title;
    LazyUrl url;
    QString repo;
    std::optional<Person> author;
    //! "OPEN" or "CLOSED".
    QString state;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> closedAt;
    QList<Person> assignees;
    QList<IssueLabel> labels;
    //! Pull requests that close this issue, closed ones included.
    QList<LinkedItem> linkedPullRequests;

    friend bool operator==(const Issue &, const Issue &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &Issue::id),
        json::field("number", &Issue::number),
        json::field("title", &Issue::title),
        json::field("url", &Issue::url),
        json::field("repo", &Issue::repo, json::sharedText),
        json::optional("author", &Issue::author),
        json::field("state", &Issue::state, json::sharedText),
        json::field("createdAt", &Issue::createdAt),
        json::field("updatedAt", &Issue::updatedAt),
        json::optional("closedAt", &Issue::closedAt),
        json::field("assignees", &Issue::assignees),
        json::field("labels", &Issue::labels),
        json::field("linkedPullRequests", &Issue::linkedPullRequests)};
};

//! One organisation as last fetched. Written to and read from JSON only: snapshots are never
//! compared as wholes, so there is no equality.
struct OrgSnapshot
{
    //! The organisation's login (the user's own for the personal account).
    QString orgLogin;
    //! Last fetched, fully or in part.
    QDateTime fetchedAt;
    //! When members and teams were last fetched; absent when never.
    std::optional<QDateTime> peopleFetchedAt;
    //! When every open and merged pull request and open issue was last fetched; absent when never.
    std::optional<QDateTime> fullFetchedAt;
    //! How far back `mergedPullRequests` reaches, as of the last full fetch.
    qint64 lookbackDays = 0;
    QList<Person> members;
    QList<Team> teams;
    QList<PullRequest> openPullRequests;
    QList<PullRequest> mergedPullRequests;
    QList<Issue> issues;
    //! How many items the search behind each list matched, when that was more than a search
    //! returns (GitHub's stops at 1,000): the list then holds only part of them. Absent when the
    //! list is complete, and in snapshots cached before these were kept.
    std::optional<qint64> openPullRequestsMatched;
    std::optional<qint64> mergedPullRequestsMatched;
    std::optional<qint64> issuesMatched;
    //! Sentences about parts of the last fetch that failed ("Teams unavailable: …").
    QStringList warnings;

    static constexpr auto fields = std::tuple{
        json::field("orgLogin", &OrgSnapshot::orgLogin),
        json::field("fetchedAt", &OrgSnapshot::fetchedAt),
        json::optional("peopleFetchedAt", &OrgSnapshot::peopleFetchedAt),
        json::optional("fullFetchedAt", &OrgSnapshot::fullFetchedAt),
        json::field("lookbackDays", &OrgSnapshot::lookbackDays),
        json::field("members", &OrgSnapshot::members),
        json::field("teams", &OrgSnapshot::teams),
        json::field("openPullRequests", &OrgSnapshot::openPullRequests),
        json::field("mergedPullRequests", &OrgSnapshot::mergedPullRequests),
        json::field("issues", &OrgSnapshot::issues),
        json::optional("openPullRequestsMatched", &OrgSnapshot::openPullRequestsMatched),
        json::optional("mergedPullRequestsMatched", &OrgSnapshot::mergedPullRequestsMatched),
        json::optional("issuesMatched", &OrgSnapshot::issuesMatched),
        json::field("warnings", &OrgSnapshot::warnings)};
    // The three lists of items are most of a snapshot: a large one reads them side by side.
    static constexpr json::Decoding decoding = json::Decoding::MembersSideBySide;
};

template<> struct std::hash<Person>
{
    size_t operator()(const Person &p) const noexcept { return qHash(p); }
};
template<> struct std::hash<Team>
{
    size_t operator()(const Team &t) const noexcept { return qHash(t); }
};
template<> struct std::hash<Organisation>
{
    size_t operator()(const Organisation &o) const noexcept { return qHash(o); }
};
