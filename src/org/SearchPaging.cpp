/*
 * Binds the generic paged search to pull requests and to issues: each function passes a page size,
 * a node fragment and a converter from raw node to record, then awaits the converted result.
 */
#include "org/SearchPaging.h"

#include <utility>

QCoro::Task<SearchResult<PullRequest>> searchPullRequests(GitHubAPI api, QString query, RequestContext ctx,
                                                          GitHubAPI::ProgressCallback progress)
{
    // The converter reads nothing but the node it is given, because from 200 nodes on it runs on a
    // worker thread.
    auto task = searchpaging::search<RawPullRequest, PullRequest>(std::move(api), std::move(query), orgqueries::pullRequestPageSize,
                                                    orgqueries::pullRequestFragment(), std::move(ctx),
                                                    std::move(progress),
                                                    [](const RawPullRequest &raw) { return raw.pullRequest(); });
    co_return co_await std::move(task);
}

QCoro::Task<SearchResult<Issue>> searchIssues(GitHubAPI api, QString query, RequestContext ctx,
                                              GitHubAPI::ProgressCallback progress)
{
    auto task = searchpaging::search<RawIssue, Issue>(std::move(api), std::move(query), orgqueries::issuePageSize,
                                        orgqueries::issueFragment(), std::move(ctx), std::move(progress),
                                        [](const RawIssue &raw) { return raw.issue(); });
    co_return co_await std::move(task);
}
