#pragma once

#include "harness/HarnessConfig.h"
#include "shell/Navigation.h"

#include <optional>

//! The harness page and its sidebar items: one per kind of document.
namespace harnessitems {

inline const PageId page{QStringLiteral("Harness")};
inline const SidebarItemKind kind{QStringLiteral("Harness")};

//! "Plans", "Requirements", …; stored as the window's chosen kind.
QString rawValue(HarnessKind documents);
std::optional<HarnessKind> fromRawValue(QStringView raw);

inline SidebarItem item(HarnessKind documents)
{
    return SidebarItem::of(page, kind, rawValue(documents));
}
//! The kind of documents an item names; none for any other item.
inline std::optional<HarnessKind> documents(const SidebarItem &item)
{
    return item.is(kind) ? fromRawValue(item.value) : std::nullopt;
}

} // namespace harnessitems
