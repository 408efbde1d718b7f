#pragma once

#include "issues/IssueRecords.h"
#include "org/OrgRecords.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The free-text match of one issue, the word-in-any-text test under it, and a snapshot's person by
// login: small reads that issue and pull-request lists share.
namespace workload {

//! Whether any of `texts` contains `word`, letter case folded (marks still count).
bool anyContains(const QStringList &texts, const QString &word);

//! Every white-space separated word of `query` is found in the title, the repository, "#" and the
//! number, the number, the author, an assignee's login or a label; a blank query matches all.
bool matchesSearch(const IssueRecord &record, const QString &query);

//! GitHub's picture of a login that is no member: the web root, the login and ".png?size=64";
//! none when that makes no valid address.
std::optional<QUrl> defaultAvatarUrl(const QUrl &webRoot, const QString &login);

//! The snapshot's member with exactly that login, else a person made for it (no name, the default
//! picture).
Person personFor(const OrgSnapshot &snapshot, const QString &login, const QUrl &webRoot);

} // namespace workload
