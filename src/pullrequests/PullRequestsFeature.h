#pragma once

#include "shell/Navigation.h"

class Shell;

namespace pullrequestsviews {

//! The page's stored value, also its title in the sidebar.
inline const PageId pullRequestsPage{QStringLiteral("Pull Requests")};
//! The user preference that keeps the table's columns.
inline const QString columnsKey = QStringLiteral("pullRequestColumns");

//! The "Pull Requests" page, the page of a pull request by reference, and the content of a pull
//! request's own window (`PullRequestViews`, provided through the shell).
void registerFeature(Shell &shell);

} // namespace pullrequestsviews
