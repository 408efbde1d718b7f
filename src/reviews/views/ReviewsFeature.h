#pragma once

#include "issues/ItemSelections.h"

#include <functional>
#include <memory>

class ReviewBadges;
class SessionStore;
class Shell;

namespace reviewsviews {

//! Review with Claude in the application: the review page of every review session's tab, the
//! agents page's "Reviews asked of you", the review badges of the pull-request table, and the
//! review watcher's "Review with Claude". Registered after the sessions and pull-request features.
void registerFeature(Shell &shell, std::function<void()> openSessionsWindow);

//! Starts or reopens the review of a pull request in the organisation's harness and shows it;
//! when no review can start there (no harness, no server path), opens the pull request on GitHub.
void startOrOpen(Shell &shell, const PullRequestReference &reference, const std::function<void()> &openSessionsWindow);

//! The review badges of the pull-request tables, read from the session store and said to change
//! whenever a session, its state, its transcript or a draft does; opening one shows its session.
std::unique_ptr<ReviewBadges> makeReviewBadges(SessionStore &store, std::function<void()> openSessionsWindow);

} // namespace reviewsviews
