#pragma once

#include "shell/Navigation.h"

#include <functional>

class Shell;

namespace pullrequestsviews {

//! The page's stored value, also its title in the sidebar.
inline const PageId pullRequestsPage{QStringLiteral("Pull Requests")};
inline const PageId inboxPage{QStringLiteral("Inbox")};
//! The user preference that keeps the table's columns.
inline const QString columnsKey = QStringLiteral("pullRequestColumns");

//! The "Inbox" and "Pull Requests" pages, the page of a pull request by reference, and the content
//! of a pull request's own window (`PullRequestViews`, provided through the shell).
//! `openSessions` brings up the sessions window, where an inbox session row opens.
void registerFeature(Shell &shell, std::function<void()> openSessions);

} // namespace pullrequestsviews
