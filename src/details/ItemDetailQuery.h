#pragma once

#include "github/GitHubAPI.h"
#include "org/OrgRecords.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace orgqueries {
//! The detail of one issue or pull request by node id; variable "id".
QString itemDetailQuery();
} // namespace orgqueries

//! The body, comment count and last five comments of the issue or pull request with node id `id`,
//! and for a pull request its branches and the check state of its newest commit. None when GitHub
//! resolves no such node or the node is neither kind. One request, nothing cached. A rollup state
//! outside the five known texts fails the call with the client's decoding error.
QCoro::Task<std::optional<ItemDetail>> fetchItemDetail(GitHubAPI api, QString id, RequestContext ctx = {});
