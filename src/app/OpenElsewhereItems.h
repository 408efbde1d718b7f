#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "issues/ItemSelections.h"

#include <functional>
#include <optional>

class OrgStore;
class QMenu;
class QWidget;

//! The context-menu items that rows and sidebar entries show to open their place elsewhere:
//! "Open in New Tab" and "Open in New Window", then a divider, when the window offers an
//! open-elsewhere action and several windows can be opened; nothing otherwise.
namespace openelsewhere {

//! The review item of a pull request's menu: the reference of the pull request a destination
//! names, and the button that starts or opens its review with Claude. Either unset: no item.
struct ReviewItem
{
    std::function<std::optional<PullRequestReference>(const DetailSelection &destination)> reference;
    std::function<QWidget *(const PullRequestReference &reference, QWidget *parent)> makeButton;
};

//! The pull request `destination` names: the reference it carries, else the first open, then
//! merged, pull request with its id in a snapshot of `orgs`; none for anything else.
std::optional<PullRequestReference> pullRequestOf(const DetailSelection &destination, const OrgStore &orgs);

//! For a detail: the action's open with `destination` and the placement; then, for a pull request,
//! its review item ("Review with Claude", or "Open Review" once it has one).
void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination,
              const ReviewItem &review, bool supportsMultipleWindows = true);
//! The same without a review item.
void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination,
              bool supportsMultipleWindows = true);
//! For a sidebar item: the action's openSidebar with `item` and the placement.
void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const SidebarItem &item,
              bool supportsMultipleWindows = true);

} // namespace openelsewhere
