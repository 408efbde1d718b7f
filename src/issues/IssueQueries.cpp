/*
 * Builds the oldest-issue search and runs two reads as coroutines. One takes a single creation
 * date; the other pages through a search, decoding each node as RawIssueRecord and mapping it with
 * issueRecord(). Neither catches an exception, so a failure reaches whoever awaits the task.
 */
#include "issues/IssueQueries.h"

#include "github/GraphQLAt.h"
#include "issues/IssueNodes.h"

#include <QJsonObject>

namespace {

// A hit of the oldest-issue search (another kind's is empty).
struct RawCreated
{
    // Optional, so that an empty hit decodes to no date instead of failing the read.
    std::optional<QDateTime> createdAt;
    static constexpr auto fields = std::tuple{json::optional("createdAt", &RawCreated::createdAt)};
};

} // namespace

const QString &issuequeries::oldestIssueQuery()
{
    static const QString query = QStringLiteral(
        "query($q: String!) {\n  search(query: $q, type: ISSUE, first: 1) { nodes { ... on Issue { createdAt } } }\n}");
    return query;
}

QString issuequeries::oldestIssueSearch(QStringView login, OwnerKind owner)
{
    // Ascending creation order makes the query's single hit (first: 1) the oldest issue.
    return ownerSearchQualifier(login, owner) + QStringLiteral(" is:issue sort:created-asc");
}

QCoro::Task<std::optional<QDateTime>> fetchOldestIssueDate(GitHubAPI api, QString login, OwnerKind owner,
                                                           RequestContext ctx)
{
    const QJsonObject variables{{QStringLiteral("q"), issuequeries::oldestIssueSearch(login, owner)}};
    auto request = github::graphQLRetryingAt<QList<RawCreated>, "search.nodes">(api, issuequeries::oldestIssueQuery(), variables,
                                                                          std::move(ctx));
    const QList<RawCreated> hits = co_await std::move(request);
    // first() needs a non-empty list, so an owner without issues ends here.
    if (hits.isEmpty())
        co_return std::nullopt;
    co_return hits.first().createdAt;
}

QCoro::Task<SearchResult<IssueRecord>> fetchIssueRecords(GitHubAPI api, QString query, RequestContext ctx,
                                                         GitHubAPI::ProgressCallback progress)
{
    auto task = searchpaging::search<RawIssueRecord, IssueRecord>(
        std::move(api), std::move(query), issuequeries::recordPageSize, issueNodeFragment(), std::move(ctx),
        std::move(progress), [](const RawIssueRecord &raw) { return raw.issueRecord(); });
    co_return co_await std::move(task);
}
