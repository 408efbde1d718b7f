/*
 * Builds the context-menu items for a person or a repository as plain values, with no menu
 * involved. Both public builders share one helper and differ only in the path of the page and in
 * the function that does the excluding. Each item carries a closure with all it needs, since it is
 * chosen long after the builder has returned.
 */
#include "org/OrgMenuItems.h"

#include "github/GitHubHosts.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/OpenUrl.h"

#include <QPointer>

namespace orgmenus {

namespace {

QList<MenuItem> commonItems(OrgConfigStore &configs, const OrgStore &orgs, const QString &org, const QString &path,
    std::function<void(OrgConfigStore &)> exclude, OpenUrl openUrl)
{
    QList<MenuItem> items;
    // Becomes null when the store is destroyed, which the closure checks before it uses the store.
    QPointer<OrgConfigStore> store(&configs);
    items.append(MenuItem { QStringLiteral("Exclude from %1").arg(organisationName(orgs, org)), true,
        [store, exclude = std::move(exclude)] {
            if (store)
                exclude(*store);
        } });
    if (const std::optional<QUrl> page = gitHubPage(orgs.preferences(), path)) {
        // An empty std::function throws when called, so the default is put in before the closure
        // takes it over.
        if (!openUrl)
            openUrl = [](const QUrl &url) { desktop::openUrl(url); };
        items.append(MenuItem { QStringLiteral("Open on GitHub"), true,
            [openUrl = std::move(openUrl), url = *page] { openUrl(url); } });
    }
    return items;
}

} // namespace

QString organisationName(const OrgStore &orgs, const QString &org)
{
    const std::optional<Organisation> found = orgs.organisation(org);
    return found ? found->displayName() : org;
}

std::optional<QUrl> gitHubPage(const Preferences &preferences, const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // The configured web host with its own scheme: github.com is https, an Enterprise server or
    // the simulated GitHub may say otherwise.
    QUrl url = github::webUrl(preferences);
    // Replaces any path of the configured address: "octo/app" becomes "/octo/app". Strict mode
    // makes text that is no valid path an invalid address instead of repairing it.
    url.setPath(QLatin1Char('/') + path, QUrl::StrictMode);
    // An address without a host can still count as valid, so the host is checked separately.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void excludePerson(OrgConfigStore &configs, const QString &org, const QString &login)
{
    // The store only offers a toggle: calling it for someone already left out would bring them
    // back. With this check, choosing the item twice has the same effect as choosing it once.
    if (configs.config(org).excludesAuthor(login))
        return;
    configs.toggleExcludedPerson(org, login);
}

void excludeRepository(OrgConfigStore &configs, const QString &org, const QString &repository)
{
    if (configs.config(org).excludedRepos.contains(repository))
        return;
    configs.toggleExcludedRepo(org, repository);
}

QList<MenuItem> personItems(OrgConfigStore &configs, const OrgStore &orgs, const QString &login, const QString &org,
    OpenUrl openUrl)
{
    // `org` and `login` are captured as copies, because the references end with the caller's
    // strings.
    return commonItems(configs, orgs, org, login,
        [org, login](OrgConfigStore &store) { excludePerson(store, org, login); }, std::move(openUrl));
}

QList<MenuItem> repositoryItems(OrgConfigStore &configs, const OrgStore &orgs, const QString &repository,
    const QString &org, OpenUrl openUrl)
{
    return commonItems(configs, orgs, org, repository,
        [org, repository](OrgConfigStore &store) { excludeRepository(store, org, repository); },
        std::move(openUrl));
}

} // namespace orgmenus
