#include "org/OrgMenus.h"

#include "github/GitHubHosts.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/OpenUrl.h"

#include <QMenu>
#include <QPointer>

namespace orgmenus {

namespace {

// The store may go before a menu that is still open; the action then does nothing.
void addCommonItems(QMenu &menu, OrgConfigStore &configs, const OrgStore &orgs, const QString &org,
    const QString &path, std::function<void(OrgConfigStore &)> exclude, OpenUrl openUrl)
{
    QAction *excludeAction = menu.addAction(QStringLiteral("Exclude from %1").arg(organisationName(orgs, org)));
    QPointer<OrgConfigStore> store(&configs);
    QObject::connect(excludeAction, &QAction::triggered, excludeAction, [store, exclude = std::move(exclude)] {
        if (store)
            exclude(*store);
    });

    if (const std::optional<QUrl> page = gitHubPage(path)) {
        QAction *open = menu.addAction(QStringLiteral("Open on GitHub"));
        if (!openUrl)
            openUrl = [](const QUrl &url) { desktop::openUrl(url); };
        QObject::connect(open, &QAction::triggered, open, [openUrl = std::move(openUrl), url = *page] {
            openUrl(url);
        });
    }
}

} // namespace

QString organisationName(const OrgStore &orgs, const QString &org)
{
    const std::optional<Organisation> found = orgs.organisation(org);
    return found ? found->displayName() : org;
}

std::optional<QUrl> gitHubPage(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // The configured web host with its own scheme: github.com is https, an Enterprise server or
    // the simulated GitHub may say otherwise.
    QUrl url = github::webUrl();
    url.setPath(QLatin1Char('/') + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void excludePerson(OrgConfigStore &configs, const QString &org, const QString &login)
{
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

void addPersonItems(QMenu &menu, OrgConfigStore &configs, const OrgStore &orgs, const QString &login,
    const QString &org, OpenUrl openUrl)
{
    addCommonItems(menu, configs, orgs, org, login,
        [org, login](OrgConfigStore &store) { excludePerson(store, org, login); }, std::move(openUrl));
}

void addRepositoryItems(QMenu &menu, OrgConfigStore &configs, const OrgStore &orgs, const QString &repository,
    const QString &org, OpenUrl openUrl)
{
    addCommonItems(menu, configs, orgs, org, repository,
        [org, repository](OrgConfigStore &store) { excludeRepository(store, org, repository); },
        std::move(openUrl));
}

} // namespace orgmenus
