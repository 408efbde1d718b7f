/*
 * Fetches the details of one issue or pull request by its node id with a single GraphQL query. The
 * reply is decoded into private structs that mirror the query's nesting, and fetchItemDetail then
 * flattens them into an ItemDetail. The query text, the structs and the fromJson overloads have to
 * change together, because a required field that the query does not select would fail the
 * decoding.
 */
#include "org/ItemDetailQuery.h"

#include "org/RawRecords.h"

#include <utility>

namespace {

struct DetailReply
{
    struct Comments
    {
        struct RawComment
        {
            QUrl url;
            std::optional<RawActor> author;
            QString body;
            QDateTime createdAt;
        };
        qint64 totalCount = 0;
        QList<RawComment> nodes;
    };
    struct CommitNode
    {
        struct Commit
        {
            struct Rollup
            {
                // Read as the enumeration itself: an unknown text fails the reply.
                ItemDetail::CheckState state = ItemDetail::CheckState::Success;
            };
            std::optional<Rollup> statusCheckRollup;
        };
        Commit commit;
    };
    // One struct serves both kinds of node, so its members are optional: an issue's selection has
    // no branch names or commits, and a node of another type matches neither fragment and comes
    // back with no fields.
    struct Node
    {
        std::optional<QString> body;
        std::optional<QDateTime> updatedAt;
        std::optional<Comments> comments;
        std::optional<QString> headRefName;
        std::optional<QString> baseRefName;
        std::optional<Connection<CommitNode>> commits;
    };

    std::optional<Node> node;
};

// The author is optional because GitHub returns null for a deleted account, while the other fields
// are required of each comment.
void fromJson(const json::Value &v, DetailReply::Comments::RawComment &out)
{
    out.url = v.required<QUrl>("url");
    out.author = v.optional<RawActor>("author");
    out.body = v.required<QString>("body");
    out.createdAt = v.required<QDateTime>("createdAt");
}

void fromJson(const json::Value &v, DetailReply::Comments &out)
{
    out.totalCount = v.required<qint64>("totalCount");
    out.nodes = v.required<QList<DetailReply::Comments::RawComment>>("nodes");
}

void fromJson(const json::Value &v, DetailReply::CommitNode::Commit::Rollup &out)
{
    out.state = v.required<ItemDetail::CheckState>("state");
}

void fromJson(const json::Value &v, DetailReply::CommitNode::Commit &out)
{
    out.statusCheckRollup = v.optional<DetailReply::CommitNode::Commit::Rollup>("statusCheckRollup");
}

void fromJson(const json::Value &v, DetailReply::CommitNode &out)
{
    out.commit = v.required<DetailReply::CommitNode::Commit>("commit");
}

void fromJson(const json::Value &v, DetailReply::Node &out)
{
    out.body = v.optional<QString>("body");
    out.updatedAt = v.optional<QDateTime>("updatedAt");
    out.comments = v.optional<DetailReply::Comments>("comments");
    out.headRefName = v.optional<QString>("headRefName");
    out.baseRefName = v.optional<QString>("baseRefName");
    out.commits = v.optional<Connection<DetailReply::CommitNode>>("commits");
}

void fromJson(const json::Value &v, DetailReply &out)
{
    out.node = v.optional<DetailReply::Node>("node");
}

// Both fragments embed this same text, which lets one Comments struct decode either kind.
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

// The id and the context are taken by value, so the coroutine owns them and does not depend on the
// caller's variables while it is suspended.
QCoro::Task<std::optional<ItemDetail>> fetchItemDetail(GitHubAPI api, QString id, RequestContext ctx)
{
    QJsonObject variables{{QStringLiteral("id"), id}};
    auto request = api.graphQLRetrying<DetailReply>(orgqueries::itemDetailQuery(), std::move(variables),
                                                    std::move(ctx));
    const DetailReply reply = co_await std::move(request);
    // Both kinds select a body, so a node without one is neither an issue nor a pull request.
    if (!reply.node || !reply.node->body)
        co_return std::nullopt;
    const DetailReply::Node &node = *reply.node;
    ItemDetail detail;
    detail.body = *node.body;
    if (node.comments) {
        // The total counts all comments while the nodes hold at most the last five: an item with
        // 12 comments gives a count of 12 and five recent ones.
        detail.commentCount = node.comments->totalCount;
        detail.recentComments.reserve(node.comments->nodes.size());
        for (const auto &raw : node.comments->nodes) {
            // Two cases leave a comment without an author: the reply has none, or person() yields
            // none. The comment is kept in both.
            std::optional<Person> author = raw.author ? raw.author->person() : std::nullopt;
            detail.recentComments.push_back(Comment{raw.url, std::move(author), raw.body, raw.createdAt});
        }
    }
    detail.headRef = node.headRefName;
    detail.baseRef = node.baseRefName;
    // The query asks for the last commit only, so the front node is the newest one. An issue has
    // no commits member, and the check for an empty list must come before front().
    if (node.commits && !node.commits->nodes.isEmpty()) {
        const auto &rollup = node.commits->nodes.front().commit.statusCheckRollup;
        // A commit without a rollup leaves checks at its initial value, so Rollup's own default of
        // Success is not taken for a result.
        if (rollup)
            detail.checks = rollup->state;
    }
    detail.updatedAt = node.updatedAt;
    co_return detail;
}
