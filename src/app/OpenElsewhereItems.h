#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"

#include <optional>

class QMenu;

//! The context-menu items that rows and sidebar entries show to open their place elsewhere:
//! "Open in New Tab" and "Open in New Window", then a divider, when the window offers an
//! open-elsewhere action and several windows can be opened; nothing otherwise.
namespace openelsewhere {

//! For a detail: the action's open with `destination` and the placement.
void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination,
              bool supportsMultipleWindows = true);
//! For a sidebar item: the action's openSidebar with `item` and the placement.
void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const SidebarItem &item,
              bool supportsMultipleWindows = true);

} // namespace openelsewhere
