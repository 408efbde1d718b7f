#pragma once

#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The GitHub reads behind the issue history. The issue search itself reads its nodes through
// issueNodeFragment() and RawIssueRecord (issues/IssueNodes.h).

namespace issuequeries {

//! The one-node probe for the oldest issue of an owner; its variable "q" is oldestIssueSearch().
const QString &oldestIssueQuery();
//! "org:<login> is:issue sort:created-asc" ("user:" for a personal account).
QString oldestIssueSearch(QStringView login, OwnerKind owner);

} // namespace issuequeries

//! When the owner's oldest issue was opened; none when it has no issue (or GitHub gives no date).
//! Retries GitHub's gateway failures as every read does; fails with APIError.
QCoro::Task<std::optional<QDateTime>> fetchOldestIssueDate(GitHubAPI api, QString login, OwnerKind owner,
                                                           RequestContext ctx = {});
