/*
 * Asks GitHub's GraphQL API for one issue or pull request by node id and turns the reply into an
 * ItemDetail. The query text, the nested raw types that mirror its shape and the coroutine that
 * copies them have to agree: a name selected in the text is read through a `fields` tuple and then
 * copied by hand. Calls share nothing but the constant text of the comments selection.
 */
#include "details/ItemDetailQuery.h"

#include "github/GraphQLAt.h"
#include "org/RawRecords.h"

#include <utility>

namespace {

// The node an item's detail is read from.
struct RawDetail
{
    struct Comments
    {
        struct RawComment
        {
            QUrl url;
            std::optional<RawActor> author;
            QString body;
            QDateTime createdAt;

            static constexpr auto fields = std::tuple{
                json::field("url", &RawComment::url), json::optional("author", &RawComment::author),
                json::field("body", &RawComment::body), json::field("createdAt", &RawComment::createdAt)};
        };
        // Counts all the item's comments, while `nodes` holds at most the five the query asks for:
        // an item with 12 comments gives 12 here and 5 nodes.
        qint64 totalCount = 0;
        QList<RawComment> nodes;

        static constexpr auto fields = std::tuple{json::field("totalCount", &Comments::totalCount),
                                                  json::field("nodes", &Comments::nodes)};
    };
    // The reply wraps a commit in a node of its own, so this level is there just to step through
    // to it.
    struct CommitNode
    {
        struct Commit
        {
            struct Rollup
            {
                // Read as the enumeration itself: an unknown text fails the reply.
                ItemDetail::CheckState state = ItemDetail::CheckState::Success;

                static constexpr auto fields = std::tuple{json::field("state", &Rollup::state)};
            };
            std::optional<Rollup> statusCheckRollup;

            static constexpr auto fields = std::tuple{json::optional("statusCheckRollup", &Commit::statusCheckRollup)};
        };
        Commit commit;

        static constexpr auto fields = std::tuple{json::field("commit", &CommitNode::commit)};
    };
    // Optional throughout, because a node of another kind matches neither fragment of the query
    // and brings none of these. An issue brings no branches and no commits.
    std::optional<QString> body;
    std::optional<QDateTime> updatedAt;
    std::optional<Comments> comments;
    std::optional<QString> headRefName;
    std::optional<QString> baseRefName;
    std::optional<Connection<CommitNode>> commits;

    static constexpr auto fields = std::tuple{
        json::optional("body", &RawDetail::body),
        json::optional("updatedAt", &RawDetail::updatedAt),
        json::optional("comments", &RawDetail::comments),
        json::optional("headRefName", &RawDetail::headRefName),
        json::optional("baseRefName", &RawDetail::baseRefName),
        json::optional("commits", &RawDetail::commits)};
};

// Used in both fragments, so that issues and pull requests fill the same Comments type. The text
// is made once and lives on, which keeps the returned reference valid.
const QString &commentsSelection()
{
    static const QString text = QStringLiteral(
        "comments(last: 5) { totalCount nodes { url body createdAt author { login avatarUrl } } }");
    return text;
}

} // namespace

QString orgqueries::itemDetailQuery()
{
    return QStringLiteral("query($id: ID!) {\n  node(id: $id) {\n    ... on Issue { body updatedAt ") + commentsSelection()
         + QStringLiteral(" }\n    ... on PullRequest {\n      body updatedAt headRefName baseRefName ")
         + commentsSelection()
         + QStringLiteral("\n      commits(last: 1) { nodes { commit { statusCheckRollup { state } } } }\n    }\n  }\n}");
}

QCoro::Task<std::optional<ItemDetail>> fetchItemDetail(GitHubAPI api, QString id, RequestContext ctx)
{
    QJsonObject variables{{QStringLiteral("id"), id}};
    // An item GitHub no longer resolves comes back null beside its error: it has no detail.
    auto request = github::graphQLRetryingAt<RawDetail, "node?", NullOnError::IsNone>(api, orgqueries::itemDetailQuery(),
                                                                               std::move(variables), std::move(ctx));
    const std::optional<RawDetail> reply = co_await std::move(request);
    // Both kinds select a body, so a node without one is neither an issue nor a pull request.
    if (!reply || !reply->body)
        co_return std::nullopt;
    // Refers into `reply`, which stays in the coroutine's frame to the end. An item with an empty
    // body gets this far too: the check above asks for presence, not length.
    const RawDetail &node = *reply;
    ItemDetail detail;
    detail.body = *node.body;
    if (node.comments) {
        detail.commentCount = node.comments->totalCount;
        detail.recentComments.reserve(node.comments->nodes.size());
        for (const auto &raw : node.comments->nodes) {
            // There are two ways to no author: the reply names none, or person() makes none of the
            // actor it names. The comment is kept either way.
            std::optional<Person> author = raw.author ? raw.author->person() : std::nullopt;
            detail.recentComments.push_back(Comment{raw.url, std::move(author), raw.body, raw.createdAt});
        }
    }
    detail.headRef = node.headRefName;
    detail.baseRef = node.baseRefName;
    // The query asks for the last commit alone, so the front node is the newest. Without a commit
    // or a rollup, `checks` stays as a fresh ItemDetail has it.
    if (node.commits && !node.commits->nodes.isEmpty()) {
        const auto &rollup = node.commits->nodes.front().commit.statusCheckRollup;
        if (rollup)
            detail.checks = rollup->state;
    }
    detail.updatedAt = node.updatedAt;
    co_return detail;
}
