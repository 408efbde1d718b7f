#pragma once

#include "github/GitHubAPI.h"
#include "org/OrgRecords.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

//! The converted hits of a paged search, and the match count GitHub reported.
template<class Item>
struct SearchResult
{
    //! In page order; nodes that could not be read are left out.
    QList<Item> items;
    //! The last page's totalCount, else its issueCount: the full match count, which may exceed
    //! the 1000 items a search returns. None when the page carried neither.
    std::optional<qint64> total;
};

//! Pages through GitHub's issue search for pull requests, 50 a page, up to 1000. `query` is a
//! complete search string. Progress hears the nodes read (undecodable ones included) and the
//! match count, both capped at 1000. Fails with the client's errors; nothing partial comes back.
QCoro::Task<SearchResult<PullRequest>> searchPullRequests(GitHubAPI api, QString query, RequestContext ctx = {},
                                                          GitHubAPI::ProgressCallback progress = {});

//! The same for issues, 100 a page.
QCoro::Task<SearchResult<Issue>> searchIssues(GitHubAPI api, QString query, RequestContext ctx = {},
                                              GitHubAPI::ProgressCallback progress = {});
