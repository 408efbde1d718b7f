#pragma once

#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "org/OrgRecords.h"

#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

//! The organisations the signed-in user belongs to, in GitHub's order, up to 1000 (100 a page).
//! Sorting and the personal-account entry are the caller's. A node that does not read as an
//! Organisation fails its page.
QCoro::Task<QList<Organisation>> fetchViewerOrganisations(GitHubAPI api, RequestContext ctx = {});

//! How many issues or pull requests match each search (caller key → search string), and, when
//! `organisationLogin` is given and `owner` is no personal account, the organisation's totals under
//! "members" and "teams" (which replace caller keys of those names). All in one request; a key
//! whose search gave no count is left out. Nothing is sent when there is nothing to ask.
QCoro::Task<QMap<QString, qint64>> fetchCounts(GitHubAPI api, QMap<QString, QString> searches,
                                               std::optional<QString> organisationLogin, OwnerKind owner,
                                               RequestContext ctx = {});
