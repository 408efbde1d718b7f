/*
 * Turns the item values into actions of a QMenu; the person and repository variants build their
 * items first and then share the same loop.
 */
#include "org/OrgMenus.h"

#include "ui/Kit.h"

#include <QMenu>

namespace orgmenus {

void addItems(QMenu &menu, const QList<MenuItem> &items)
{
    for (const MenuItem &item : items) {
        QAction *action = menu.addAction(kit::buttonText(item.text));
        action->setEnabled(item.enabled);
        // An empty trigger would throw when chosen. The connection holds its own copy, so `items`
        // may go before the menu does.
        if (item.trigger)
            QObject::connect(action, &QAction::triggered, action, item.trigger);
    }
}

void addPersonItems(QMenu &menu, OrgConfigStore &configs, const OrgStore &orgs, const QString &login,
    const QString &org, OpenUrl openUrl)
{
    addItems(menu, personItems(configs, orgs, login, org, std::move(openUrl)));
}

void addRepositoryItems(QMenu &menu, OrgConfigStore &configs, const OrgStore &orgs, const QString &repository,
    const QString &org, OpenUrl openUrl)
{
    addItems(menu, repositoryItems(configs, orgs, repository, org, std::move(openUrl)));
}

} // namespace orgmenus
