#pragma once

#include "org/OrgMenuItems.h"

class QMenu;

//! The person and repository items of OrgMenuItems.h, put into a context menu.
//!
//! A person row of the sidebar adds its open-elsewhere items to the menu first and then these; a
//! repository row adds its open-elsewhere items, then these.
namespace orgmenus {

//! Appends `items` to `menu` as actions, in order.
void addItems(QMenu &menu, const QList<MenuItem> &items);

//! Appends "Exclude from <organisation>" and, when the address can be made, "Open on GitHub".
void addPersonItems(QMenu &menu, OrgConfigStore &configs, const OrgStore &orgs, const QString &login,
    const QString &org, OpenUrl openUrl = {});
//! The same for a repository given by its full name.
void addRepositoryItems(QMenu &menu, OrgConfigStore &configs, const OrgStore &orgs, const QString &repository,
    const QString &org, OpenUrl openUrl = {});

} // namespace orgmenus
