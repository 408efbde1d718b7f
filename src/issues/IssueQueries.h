#pragma once

#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueRecords.h"
#include "org/SearchPaging.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The GitHub reads behind the issue history. The issue search itself reads its nodes through
// issueNodeFragment() and RawIssueRecord (issues/IssueNodes.h).

namespace issuequeries {

//! Issue records are read 15 a page: each node carries its timeline, boards and pull requests.
inline constexpr int recordPageSize = 15;

//! The one-node probe for the oldest issue of an owner; its variable "q" is oldestIssueSearch().
const QString &oldestIssueQuery();
//! "org:<login> is:issue sort:created-asc" ("user:" for a personal account).
QString oldestIssueSearch(QStringView login, OwnerKind owner);

} // namespace issuequeries

//! When the owner's oldest issue was opened; none when it has no issue (or GitHub gives no date).
//! Retries GitHub's gateway failures as every read does; fails with APIError.
QCoro::Task<std::optional<QDateTime>> fetchOldestIssueDate(GitHubAPI api, QString login, OwnerKind owner,
                                                           RequestContext ctx = {});

//! Pages through one issue search (a complete search string) with the issue node selection and
//! maps each node to its record, in GitHub's order, up to 1000 nodes. Progress hears the nodes
//! read after every page, undecodable ones included. The result tells whether the 1000 cap cut the
//! search (SearchResult::isCut()). Fails with the client's errors; nothing partial comes back.
QCoro::Task<SearchResult<IssueRecord>> fetchIssueRecords(GitHubAPI api, QString query, RequestContext ctx = {},
                                                         GitHubAPI::ProgressCallback progress = {});
