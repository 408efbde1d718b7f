/*
 * Reads issue bodies with their latest comments, and the ids of issues updated in a date range,
 * from GitHub's GraphQL API. The query texts and the Raw structs depend on each other: a struct's
 * field table names the JSON keys that its query selects, so the two have to change together. One
 * coroutine turns a list of ids into texts in a single request. The other pages through a search,
 * such as the one built here from an owner and a date range, and notes whether the result was cut.
 */
#include "issues/IssueTextQueries.h"

#include "foundation/Dates.h"
#include "github/Connections.h"
#include "github/GraphQLAt.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

struct RawTextComment
{
    // A deleted account answers as no author; one without a login reads the same.
    std::optional<RawActor> author;
    QString body;
    static constexpr auto fields
        = std::tuple{json::optional("author", &RawTextComment::author), json::field("body", &RawTextComment::body)};
};

// Mirrors the selection inside the Issue fragment of the texts query.
struct RawIssueText
{
    QString id;
    QDateTime updatedAt;
    QString body;
    Connection<RawTextComment> comments;
    static constexpr auto fields
        = std::tuple{json::field("id", &RawIssueText::id), json::field("updatedAt", &RawIssueText::updatedAt),
                     json::field("body", &RawIssueText::body), json::field("comments", &RawIssueText::comments)};
};

struct ChangedIssue
{
    QString id;
    static constexpr auto fields = std::tuple{json::field("id", &ChangedIssue::id)};
};

} // namespace

const QString &issuetextqueries::issueTextsQuery()
{
    // Takes the last 20 comments, so a longer discussion loses its oldest ones.
    static const QString query = QStringLiteral(
        "query($ids: [ID!]!) {\n  nodes(ids: $ids) { ... on Issue { id updatedAt body comments(last: 20) { nodes "
        "{ author { login } body } } } }\n}");
    return query;
}

const QString &issuetextqueries::changedIdsFragment()
{
    static const QString fragment = QStringLiteral("... on Issue { id }");
    return fragment;
}

// Converts to UTC and drops fractions of a second: 14:30:05.900 at UTC+2 becomes 12:30:05+00:00.
QString issuetextqueries::searchMoment(const QDateTime &at)
{
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

// With an end the range is "updated:A..B", both ends included; without one it is "updated:>=A" and
// runs to the present.
QString issuetextqueries::changedIssuesSearch(QStringView login, OwnerKind owner, const QDateTime &from,
                                              const std::optional<QDateTime> &to)
{
    QString search = ownerSearchQualifier(login, owner) + QStringLiteral(" archived:false is:issue updated:");
    if (to)
        return search + searchMoment(from) + QStringLiteral("..") + searchMoment(*to);
    return search + QStringLiteral(">=") + searchMoment(from);
}

// Gives one paragraph per comment, as in "@ann: Done", with a blank line between them; an empty
// list gives an empty string.
QString issuetextqueries::commentsText(const QList<CommentLine> &comments)
{
    QStringList lines;
    lines.reserve(comments.size());
    for (const CommentLine &comment : comments)
        lines.append(QLatin1Char('@') + comment.author.value_or(QStringLiteral("someone")) + QStringLiteral(": ")
                     + comment.body);
    return lines.join(QStringLiteral("\n\n"));
}

// The result can be shorter than the ids asked for, so match texts by id and not by position.
// Parameters are taken by value because the coroutine outlives the call that starts it.
QCoro::Task<QList<FetchedIssueText>> fetchIssueTexts(GitHubAPI api, QStringList ids, RequestContext ctx)
{
    const QJsonObject variables{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    // A null node (an id that resolves to nothing) or another type's empty object is left out.
    auto request = github::graphQLAt<QList<json::Lossy<RawIssueText>>, "nodes">(api, issuetextqueries::issueTextsQuery(), variables,
                                                                          std::move(ctx));
    const QList<json::Lossy<RawIssueText>> nodes = co_await std::move(request);
    QList<FetchedIssueText> texts;
    texts.reserve(nodes.size());
    for (const json::Lossy<RawIssueText> &node : nodes) {
        if (!node.value)
            continue;
        QList<issuetextqueries::CommentLine> comments;
        comments.reserve(node.value->comments.nodes.size());
        // A missing author and an author without a login both become no name here, which
        // commentsText() writes as "someone".
        for (const RawTextComment &comment : node.value->comments.nodes)
            comments.append({comment.author ? comment.author->login : std::nullopt, comment.body});
        texts.append({node.value->id, node.value->body, issuetextqueries::commentsText(comments),
                      node.value->updatedAt});
    }
    co_return texts;
}

QCoro::Task<ChangedIssueIds> fetchChangedIssueIds(GitHubAPI api, QString search, RequestContext ctx,
                                                  bool stopWhenOver)
{
    using namespace issuetextqueries;
    const QString query = orgqueries::searchPageQuery(changedIdsPageSize, changedIdsFragment());
    ChangedIssueIds result;
    // Counts the nodes received, including those that could not be read and add no id, so the
    // limit is measured against what the search returned.
    qsizetype read = 0;
    std::optional<QString> cursor;
    for (;;) {
        QJsonObject variables = orgqueries::cursorVariables(cursor);
        variables.insert(QStringLiteral("q"), search);
        // The context is copied, not moved, because the next page needs it again.
        auto request = github::graphQLRetryingAt<PagedConnection<json::Lossy<ChangedIssue>>, "search">(api,
            query, std::move(variables), ctx);
        PagedConnection<json::Lossy<ChangedIssue>> page = co_await std::move(request);
        // A search that matches more than it can return is known from its first page: a caller that
        // can narrow it does so instead of reading ten pages of it.
        if (stopWhenOver && read == 0 && page.issueCount.value_or(0) > changedIdsLimit) {
            result.complete = false;
            break;
        }
        for (const json::Lossy<ChangedIssue> &node : std::as_const(page.nodes)) {
            // The increment also happens on the node that breaks the loop, leaving the count one
            // above the limit as a sign that something was left out.
            if (read++ >= changedIdsLimit)
                break;
            if (node.value)
                result.ids.append(node.value->id);
        }
        // A next page without a cursor counts as no next page, since asking again without one
        // would not move forward.
        const bool more = page.pageInfo.hasNextPage && page.pageInfo.endCursor;
        if (read >= changedIdsLimit) {
            // Reaching the limit is complete only if nothing lies beyond it. With a limit of 5 and
            // pages of 2, a full third page takes the count to 6, so the result is cut; a third
            // page of one node stops at 5 and is complete if no page follows.
            result.complete = !more && read == changedIdsLimit;
            break;
        }
        if (!more)
            break;
        cursor = std::move(page.pageInfo.endCursor);
    }
    co_return result;
}
