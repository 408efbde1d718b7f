#pragma once

#include "shell/Navigation.h"

//! The boards' page and its sidebar items: one per open board, by number.
namespace boarditems {

//! Stored as the window's page; its row reads "Boards".
inline const PageId page{QStringLiteral("Projects")};
inline const SidebarItemKind kind{QStringLiteral("Board")};

inline SidebarItem item(qint64 number)
{
    return SidebarItem::of(page, kind, QString::number(number));
}
//! The board an item names; 0 for any other item (the list of boards).
inline qint64 number(const SidebarItem &item)
{
    return item.is(kind) ? item.value.toLongLong() : 0;
}

} // namespace boarditems
