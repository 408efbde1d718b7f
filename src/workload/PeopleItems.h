#pragma once

#include "shell/Navigation.h"

//! The people pages of the sidebar.
enum class PeopleView : quint8 { Activity, Standup, TimeOff };

//! The people and repository pages and their sidebar items: a person, a people view, a repository.
namespace peopleitems {

inline const PageId peoplePage{QStringLiteral("People")};
inline const PageId repositoriesPage{QStringLiteral("Repositories")};
inline const SidebarItemKind personKind{QStringLiteral("Person")};
inline const SidebarItemKind viewKind{QStringLiteral("People")};
inline const SidebarItemKind repositoryKind{QStringLiteral("Repository")};

//! "Activity", "Standup", "Time off".
QString rawValue(PeopleView view);

inline SidebarItem person(QString login)
{
    return SidebarItem::of(peoplePage, personKind, std::move(login));
}
inline SidebarItem view(PeopleView view)
{
    return SidebarItem::of(peoplePage, viewKind, rawValue(view));
}
inline SidebarItem repository(QString name)
{
    return SidebarItem::of(repositoriesPage, repositoryKind, std::move(name));
}

} // namespace peopleitems
