#pragma once

#include "foundation/AsyncSignals.h"
#include "github/GitHubAPI.h"
#include "org/OrgRecords.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <QList>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

//! The converted hits of a paged search, and the match count GitHub reported.
template<class Item>
struct SearchResult
{
    //! In page order; nodes that could not be read are left out.
    QList<Item> items;
    //! The last page's totalCount, else its issueCount: the full match count, which may exceed
    //! the 1000 items a search returns. None when the page carried neither.
    std::optional<qint64> total;
    //! Every node read, those that could not be read included (at most 1000).
    qint64 nodesRead = 0;

    //! GitHub matched more than the search could return: the 1000 cap cut it (a search without a
    //! match count that read the whole cap counts as cut too).
    bool isCut() const { return nodesRead >= orgqueries::searchLimit && (!total || *total > nodesRead); }
};

namespace searchpaging {

using Total = std::shared_ptr<std::optional<qint64>>;

//! From this many nodes a search's hits are converted on a worker: a thousand issues made into
//! records, and their nodes let go of, held the window for tens of milliseconds as the last page
//! landed. Fewer are converted at once, in the turn the last page lands.
inline constexpr qsizetype convertOnWorkerFrom = 200;

//! The hits of `nodes` converted with `convert` (it must touch only the node it is given).
template<class Raw, class Item, class Convert>
SearchResult<Item> converted(QList<json::Lossy<Raw>> nodes, std::optional<qint64> total, const Convert &convert)
{
    SearchResult<Item> result;
    result.items.reserve(nodes.size());
    for (const json::Lossy<Raw> &node : std::as_const(nodes)) {
        if (node.value)
            result.items.push_back(convert(*node.value));
    }
    result.total = total;
    result.nodesRead = nodes.size();
    return result;
}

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

//! Pages through GitHub's issue search with `fragment` as the node selection, `pageSize` a page,
//! up to 1000 nodes, and converts each node that decodes as a `Raw` with `convert`.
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
    QList<json::Lossy<Raw>> nodes = co_await std::move(paging);
    if (nodes.size() < convertOnWorkerFrom)
        co_return converted<Raw, Item>(std::move(nodes), *total, convert);
    // The nodes go with the work, and are let go of there too.
    QFuture<SearchResult<Item>> converting = QtConcurrent::run(
        [nodes = std::move(nodes), found = *total, convert]() mutable {
            return converted<Raw, Item>(std::exchange(nodes, {}), found, convert);
        });
    co_await async::settled(converting, ctx.cancel);
    // Whoever cancelled no longer wants the hits.
    ctx.cancel.throwIfCancelled();
    co_return converting.takeResult();
}

} // namespace searchpaging

//! Pages through GitHub's issue search for pull requests, 50 a page, up to 1000. `query` is a
//! complete search string. Progress hears the nodes read (undecodable ones included) and the
//! match count, both capped at 1000. Fails with the client's errors; nothing partial comes back.
QCoro::Task<SearchResult<PullRequest>> searchPullRequests(GitHubAPI api, QString query, RequestContext ctx = {},
                                                          GitHubAPI::ProgressCallback progress = {});

//! The same for issues, 100 a page.
QCoro::Task<SearchResult<Issue>> searchIssues(GitHubAPI api, QString query, RequestContext ctx = {},
                                              GitHubAPI::ProgressCallback progress = {});
