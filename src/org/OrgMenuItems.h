#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class OrgConfigStore;
class Preferences;
class OrgStore;

//! The context-menu items with which a person or a repository row leaves it out of an
//! organisation's numbers in one step, or opens its page on GitHub: which items there are, their
//! texts, whether they can be chosen and what choosing does. The menus only ever leave things
//! out; bringing them back is done on the organisation settings page. OrgMenus.h puts the items
//! into a menu.
namespace orgmenus {

//! Hands an address to the browser; desktop::openUrl unless a caller (a test) gives another.
using OpenUrl = std::function<void(const QUrl &)>;

//! One item of a menu.
struct MenuItem
{
    QString text;
    bool enabled = true;
    //! What choosing the item does.
    std::function<void()> trigger;
};

//! The organisation's name when present and not empty, else its login; `org` itself when no
//! organisation has that login.
QString organisationName(const OrgStore &orgs, const QString &org);
//! The page of a login or an "owner/name" on the GitHub website, or none when no valid address
//! can be made of it. The website is the one `preferences` name (github.com unless set).
std::optional<QUrl> gitHubPage(const Preferences &preferences, const QString &path);

//! Leaves the person out of `org`'s numbers unless the effective settings leave them out already
//! (a bot login counts as left out unless it was brought back). Never brings anyone back.
void excludePerson(OrgConfigStore &configs, const QString &org, const QString &login);
//! Leaves the repository out unless it is excluded already (in any spelling).
void excludeRepository(OrgConfigStore &configs, const QString &org, const QString &repository);

//! "Exclude from <organisation>" and, when the address can be made, "Open on GitHub". The store
//! may go before the items are chosen: excluding then does nothing.
QList<MenuItem> personItems(OrgConfigStore &configs, const OrgStore &orgs, const QString &login, const QString &org,
    OpenUrl openUrl = {});
//! The same for a repository given by its full name.
QList<MenuItem> repositoryItems(OrgConfigStore &configs, const OrgStore &orgs, const QString &repository,
    const QString &org, OpenUrl openUrl = {});

} // namespace orgmenus
