#pragma once

#include "shell/Navigation.h"

#include <QList>

#include <optional>

//! The two issue lists of the sidebar.
enum class IssueList : quint8 { All, NotOnBoard };

//! The issues page and its sidebar items: the lists of issues.
namespace issuelists {

inline const PageId page{QStringLiteral("Issues")};
inline const SidebarItemKind kind{QStringLiteral("Issues")};

//! "All", "Not on a board".
QString rawValue(IssueList list);
std::optional<IssueList> fromRawValue(QStringView raw);
const QList<IssueList> &all();

inline SidebarItem item(IssueList list)
{
    return SidebarItem::of(page, kind, rawValue(list));
}
//! The list an item names; none for any other item.
inline std::optional<IssueList> list(const SidebarItem &item)
{
    return item.is(kind) ? fromRawValue(item.value) : std::nullopt;
}

} // namespace issuelists
