#pragma once

#include "foundation/Json.h"
#include "github/Connections.h"
#include "sessions/SessionPullRequest.h"

#include <QCoro/QCoroTask>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <string_view>

struct GitHubAPI;
struct RequestContext;

//! One pull-request object of the session query's answer, as GitHub sends it; every field optional
//! because a looked-up address of something other than a pull request arrives as an empty object.
struct RawSessionPullRequest
{
    struct Login
    {
        QString login;
        friend bool operator==(const Login &, const Login &) = default;
        static constexpr auto fields = std::tuple{json::field("login", &Login::login)};
    };
    struct Repository
    {
        QString nameWithOwner;
        friend bool operator==(const Repository &, const Repository &) = default;
        static constexpr auto fields = std::tuple{json::field("nameWithOwner", &Repository::nameWithOwner)};
    };
    struct Context
    {
        struct Run
        {
            std::optional<qint64> databaseId;
            friend bool operator==(const Run &, const Run &) = default;
            static constexpr auto fields = std::tuple{json::optional("databaseId", &Run::databaseId)};
        };
        struct Suite
        {
            std::optional<Run> workflowRun;
            friend bool operator==(const Suite &, const Suite &) = default;
            static constexpr auto fields = std::tuple{json::optional("workflowRun", &Suite::workflowRun)};
        };

        QString typeName;
        std::optional<QString> name;
        std::optional<QString> status;
        std::optional<QString> conclusion;
        std::optional<QString> detailsUrl;
        std::optional<Suite> checkSuite;
        std::optional<QString> context;
        std::optional<QString> state;
        std::optional<QString> targetUrl;

        //! The check this context is.
        SessionPullRequest::Check check() const;

        friend bool operator==(const Context &, const Context &) = default;
        static constexpr auto fields = std::tuple{
            json::field("__typename", &Context::typeName),     json::optional("name", &Context::name),
            json::optional("status", &Context::status),        json::optional("conclusion", &Context::conclusion),
            json::optional("detailsUrl", &Context::detailsUrl), json::optional("checkSuite", &Context::checkSuite),
            json::optional("context", &Context::context),      json::optional("state", &Context::state),
            json::optional("targetUrl", &Context::targetUrl)};
    };
    struct Rollup
    {
        Connection<Context> contexts;
        friend bool operator==(const Rollup &, const Rollup &) = default;
        static constexpr auto fields = std::tuple{json::field("contexts", &Rollup::contexts)};
    };
    struct Commit
    {
        std::optional<Rollup> statusCheckRollup;
        friend bool operator==(const Commit &, const Commit &) = default;
        static constexpr auto fields = std::tuple{json::optional("statusCheckRollup", &Commit::statusCheckRollup)};
    };
    struct CommitNode
    {
        Commit commit;
        friend bool operator==(const CommitNode &, const CommitNode &) = default;
        static constexpr auto fields = std::tuple{json::field("commit", &CommitNode::commit)};
    };
    struct Review
    {
        QString id;
        std::optional<Login> author;
        QString state;
        QString body;
        QUrl url;
        friend bool operator==(const Review &, const Review &) = default;
        static constexpr auto fields = std::tuple{json::field("id", &Review::id), json::optional("author", &Review::author),
                                                  json::field("state", &Review::state), json::field("body", &Review::body),
                                                  json::field("url", &Review::url)};
    };
    struct Comment
    {
        std::optional<Login> author;
        QString body;
        QUrl url;
        friend bool operator==(const Comment &, const Comment &) = default;
        static constexpr auto fields = std::tuple{json::optional("author", &Comment::author),
                                                  json::field("body", &Comment::body), json::field("url", &Comment::url)};
    };
    struct Thread
    {
        QString id;
        bool isResolved = false;
        bool isOutdated = false;
        QString path;
        std::optional<int> line;
        std::optional<int> originalLine;
        Connection<Comment> comments;

        //! The feedback item of a thread with at least one comment.
        SessionPullRequest::Feedback feedback() const;

        friend bool operator==(const Thread &, const Thread &) = default;
        static constexpr auto fields = std::tuple{
            json::field("id", &Thread::id),           json::field("isResolved", &Thread::isResolved),
            json::field("isOutdated", &Thread::isOutdated), json::field("path", &Thread::path),
            json::optional("line", &Thread::line),    json::optional("originalLine", &Thread::originalLine),
            json::field("comments", &Thread::comments)};
    };

    std::optional<QString> id;
    std::optional<int> number;
    std::optional<QString> title;
    std::optional<QUrl> url;
    std::optional<QString> state;
    std::optional<bool> isDraft;
    std::optional<QString> reviewDecision;
    std::optional<QString> mergeable;
    std::optional<Login> author;
    std::optional<Repository> repository;
    std::optional<Connection<CommitNode>> commits;
    std::optional<Connection<Review>> reviews;
    std::optional<Connection<Thread>> reviewThreads;

    //! The pull request this record is; none when it lacks what one needs.
    std::optional<SessionPullRequest> sessionPullRequest() const;

    friend bool operator==(const RawSessionPullRequest &, const RawSessionPullRequest &) = default;
    static constexpr auto fields = std::tuple{
        json::optional("id", &RawSessionPullRequest::id),
        json::optional("number", &RawSessionPullRequest::number),
        json::optional("title", &RawSessionPullRequest::title),
        json::optional("url", &RawSessionPullRequest::url),
        json::optional("state", &RawSessionPullRequest::state),
        json::optional("isDraft", &RawSessionPullRequest::isDraft),
        json::optional("reviewDecision", &RawSessionPullRequest::reviewDecision),
        json::optional("mergeable", &RawSessionPullRequest::mergeable),
        json::optional("author", &RawSessionPullRequest::author),
        json::optional("repository", &RawSessionPullRequest::repository),
        json::optional("commits", &RawSessionPullRequest::commits),
        json::optional("reviews", &RawSessionPullRequest::reviews),
        json::optional("reviewThreads", &RawSessionPullRequest::reviewThreads)};
};

//! The whole data object of the session query: the search's nodes and every lookup ("u0" …),
//! each read on its own so that one that does not read loses only itself.
struct SessionPRResponse
{
    QList<RawSessionPullRequest> pullRequests;
    //! The lookups and the search may each come back null with an error beside them.
    static constexpr std::array<std::string_view, 1> nullableOnError{"*"};
};
void fromJson(const json::Value &value, SessionPRResponse &out);

namespace sessionpullrequests {

//! How many reported addresses one query looks up.
inline constexpr int maxLookups = 10;

//! The query text for `lookups` reported addresses (u0 …).
QString queryText(int lookups);
//! Its variables: "q" (the search over the owner's pull requests from `branch`), then one address
//! per lookup.
QJsonObject variables(const QString &ownerQualifier, const QString &branch, const QList<QUrl> &urls);
//! The list the caller gets: the records that are pull requests, each id once (as first met),
//! highest number first.
QList<SessionPullRequest> pullRequestsFrom(const QList<RawSessionPullRequest> &raw);

//! Finds the session's pull requests (by `branch` within the owner `ownerQualifier` names, plus
//! the first ten `urls`) in one request. Throws APIError.
QCoro::Task<QList<SessionPullRequest>> fetch(GitHubAPI api, QString ownerQualifier, QString branch,
                                             QList<QUrl> urls);

//! The watcher's cheap question before the whole query: the same search and lookups with every
//! field the list is made of except the review threads' comments, which make up most of the whole
//! query's cost (a request per thread), and with each pull request's `updatedAt`, which a new
//! comment moves. About a point where the whole query costs seven.
QString probeText(int lookups);

//! What the probe answered, each part (the search, each lookup) as its minified JSON text by its
//! key: equal answers mean nothing the list is made of has changed.
struct SessionPRProbe
{
    QMap<QString, QByteArray> parts;

    friend bool operator==(const SessionPRProbe &, const SessionPRProbe &) = default;
    static constexpr std::array<std::string_view, 1> nullableOnError{"*"};
};
void fromJson(const json::Value &value, SessionPRProbe &out);

//! Asks the probe for the same pull requests as fetch(). Throws APIError.
QCoro::Task<SessionPRProbe> probe(GitHubAPI api, QString ownerQualifier, QString branch, QList<QUrl> urls);

} // namespace sessionpullrequests
