#include "app/OpenElsewhereItems.h"

#include <QAction>
#include <QMenu>

namespace openelsewhere {

namespace {

void addBoth(QMenu &menu, const std::function<void(OpenPlacement)> &open)
{
    QObject::connect(menu.addAction(QStringLiteral("Open in New Tab")), &QAction::triggered, &menu,
                     [open] { open(OpenPlacement::Tab); });
    QObject::connect(menu.addAction(QStringLiteral("Open in New Window")), &QAction::triggered, &menu,
                     [open] { open(OpenPlacement::Window); });
    menu.addSeparator();
}

} // namespace

void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination,
              bool supportsMultipleWindows)
{
    // The review item for a pull request joins here once reviews with Claude exist.
    if (!action || !action->open || !supportsMultipleWindows)
        return;
    addBoth(menu, [open = action->open, destination](OpenPlacement placement) { open(destination, placement); });
}

void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const SidebarItem &item,
              bool supportsMultipleWindows)
{
    if (!action || !action->openSidebar || !supportsMultipleWindows)
        return;
    addBoth(menu, [openSidebar = action->openSidebar, item](OpenPlacement placement) { openSidebar(item, placement); });
}

} // namespace openelsewhere
