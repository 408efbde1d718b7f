#include "org/SearchPaging.h"

#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <memory>
#include <utility>

namespace {

using Total = std::shared_ptr<std::optional<qint64>>;

template<class Raw>
QCoro::Task<PagedConnection<json::Lossy<Raw>>> searchPage(GitHubAPI api, QString text, QString query,
                                                          std::optional<QString> cursor, RequestContext ctx,
                                                          Total total)
{
    QJsonObject variables = orgqueries::cursorVariables(cursor);
    variables.insert(QStringLiteral("q"), query);
    auto request = api.graphQLRetrying<SearchResponse<json::Lossy<Raw>>>(std::move(text), std::move(variables),
                                                                         std::move(ctx));
    SearchResponse<json::Lossy<Raw>> page = co_await std::move(request);
    *total = page.search.totalCount ? page.search.totalCount : page.search.issueCount;
    co_return std::move(page.search);
}

template<class Raw, class Item, class Convert>
QCoro::Task<SearchResult<Item>> search(GitHubAPI api, QString query, int pageSize, QString fragment,
                                       RequestContext ctx, GitHubAPI::ProgressCallback progress, Convert convert)
{
    const QString text = orgqueries::searchPageQuery(pageSize, fragment);
    const Total total = std::make_shared<std::optional<qint64>>();
    GitHubAPI::PageFunction<json::Lossy<Raw>> page = [=](std::optional<QString> cursor) {
        return searchPage<Raw>(api, text, query, std::move(cursor), ctx, total);
    };
    auto paging = GitHubAPI::fetchPages<json::Lossy<Raw>>(orgqueries::searchLimit, std::move(page), std::move(progress));
    const QList<json::Lossy<Raw>> nodes = co_await std::move(paging);

    SearchResult<Item> result;
    result.items.reserve(nodes.size());
    for (const json::Lossy<Raw> &node : nodes) {
        if (node.value)
            result.items.push_back(convert(*node.value));
    }
    result.total = *total;
    co_return result;
}

} // namespace

QCoro::Task<SearchResult<PullRequest>> searchPullRequests(GitHubAPI api, QString query, RequestContext ctx,
                                                          GitHubAPI::ProgressCallback progress)
{
    auto task = search<RawPullRequest, PullRequest>(std::move(api), std::move(query), orgqueries::pullRequestPageSize,
                                                    orgqueries::pullRequestFragment(), std::move(ctx),
                                                    std::move(progress),
                                                    [](const RawPullRequest &raw) { return raw.pullRequest(); });
    co_return co_await std::move(task);
}

QCoro::Task<SearchResult<Issue>> searchIssues(GitHubAPI api, QString query, RequestContext ctx,
                                              GitHubAPI::ProgressCallback progress)
{
    auto task = search<RawIssue, Issue>(std::move(api), std::move(query), orgqueries::issuePageSize,
                                        orgqueries::issueFragment(), std::move(ctx), std::move(progress),
                                        [](const RawIssue &raw) { return raw.issue(); });
    co_return co_await std::move(task);
}
