/*
 * Reads two things for the signed-in user over GitHub's GraphQL API: the list of organisations,
 * page by page, and a set of counts in a single request. The list hands the pager a callback that
 * makes one page request per cursor. The counts go out under generated aliases, and the reply is
 * matched back to the caller's keys by position. Both are coroutines that take their arguments by
 * value, so what they need lives on in the coroutine frame while they are suspended.
 */
#include "org/OrgListQuery.h"

#include "github/GraphQLAt.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <utility>

namespace {

QCoro::Task<PagedConnection<Organisation>> organisationsPage(GitHubAPI api, std::optional<QString> cursor,
                                                             RequestContext ctx)
{
    auto request = github::graphQLRetryingAt<PagedConnection<Organisation>, "viewer.organizations">(api,
        orgqueries::organisationsPageQuery(), orgqueries::cursorVariables(cursor), std::move(ctx));
    co_return co_await std::move(request);
}

// Every alias of a counts request, by name.
struct CountsAnswer
{
    // The inner optional lets an alias be present in the reply without a count behind it.
    QMap<QString, std::optional<CountNode>> aliases;

    // A count is a nicety: one GitHub would not give (an organisation behind SAML) only goes
    // without, and the others still count.
    static constexpr std::array<std::string_view, 1> nullableOnError{"*"};
};

// Read as a map rather than through a table of fields, because the number of aliases changes with
// each request.
void fromJson(const json::Value &value, CountsAnswer &out)
{
    out.aliases = value.as<QMap<QString, std::optional<CountNode>>>();
}

} // namespace

QCoro::Task<QList<Organisation>> fetchViewerOrganisations(GitHubAPI api, RequestContext ctx)
{
    // Called once for each page, so it keeps its own copies of `api` and `ctx` and passes on fresh
    // ones; moving `ctx` out here would leave nothing for the next page.
    GitHubAPI::PageFunction<Organisation> page = [=](std::optional<QString> cursor) {
        return organisationsPage(api, std::move(cursor), ctx);
    };
    auto paging = GitHubAPI::fetchPages<Organisation>(orgqueries::organisationLimit, std::move(page));
    co_return co_await std::move(paging);
}

QCoro::Task<QMap<QString, qint64>> fetchCounts(GitHubAPI api, QMap<QString, QString> searches,
                                               std::optional<QString> organisationLogin, OwnerKind owner,
                                               RequestContext ctx)
{
    orgqueries::CountsRequest request = orgqueries::countsRequest(searches, organisationLogin, owner);
    QMap<QString, qint64> counts;
    if (request.query.isEmpty())
        co_return counts;
    auto send = api.graphQLRetrying<CountsAnswer>(request.query, request.variables, std::move(ctx));
    const CountsAnswer reply = co_await std::move(send);
    const QMap<QString, std::optional<CountNode>> &answer = reply.aliases;
    // The position in `request.keys` is the number in the alias: the count for `keys[0]` is under
    // "s0", that for `keys[2]` under "s2". The order of the keys must therefore stay as
    // countsRequest() made it.
    for (qsizetype i = 0; i < request.keys.size(); ++i) {
        const auto it = answer.constFind(QStringLiteral("s") + QString::number(i));
        // The alias may be missing, empty, or lack an issue count; in each case the key is left
        // out rather than reported as 0.
        if (it != answer.cend() && it.value() && it.value()->issueCount)
            counts.insert(request.keys[i], *it.value()->issueCount);
    }
    if (request.organisation) {
        const auto org = answer.constFind(QStringLiteral("org"));
        if (org != answer.cend() && org.value()) {
            // Set after the search counts, so they replace a caller key of the same name.
            const CountNode &node = *org.value();
            // A missing total also removes a search count stored under the same name, which would
            // otherwise be taken for the organisation's total.
            if (node.membersWithRole)
                counts.insert(QStringLiteral("members"), node.membersWithRole->totalCount);
            else
                counts.remove(QStringLiteral("members"));
            if (node.teams)
                counts.insert(QStringLiteral("teams"), node.teams->totalCount);
            else
                counts.remove(QStringLiteral("teams"));
        }
    }
    co_return counts;
}
