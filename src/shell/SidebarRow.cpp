#include "shell/SidebarRow.h"

#include <algorithm>

bool operator==(const SidebarRow &a, const SidebarRow &b)
{
    return a.kind == b.kind && a.title == b.title && a.symbol == b.symbol && a.tag == b.tag && a.badge == b.badge
           && a.help == b.help && a.oneLine == b.oneLine && a.cutAtEnd == b.cutAtEnd && a.avatar == b.avatar && a.menu == b.menu
           && a.expansionKey == b.expansionKey && a.teamId == b.teamId && a.expanded == b.expanded
           && a.badgeText == b.badgeText && a.symbolColor == b.symbolColor && a.symbolSize == b.symbolSize
           && a.secondary == b.secondary
           && a.action == b.action
           && std::equal(a.children.cbegin(), a.children.cend(), b.children.cbegin(), b.children.cend());
}

