// The person and repository context menus: their items, and that they only ever leave things out.
#include "org/OrgMenus.h"

#include "SettingsViewsFixture.h"
#include "github/GitHubHosts.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>

using namespace settingsfixture;

namespace {

const QString acme = QStringLiteral("acme");

QStringList texts(const QMenu &menu)
{
    QStringList out;
    for (const QAction *action : menu.actions())
        out.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return out;
}

QAction *item(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class OrgMenusTest : public StoresTest
{
protected:
    //! Builds the person menu and chooses `text` in it.
    void choosePersonItem(const QString &login, const QString &org, const QString &text)
    {
        QMenu menu;
        orgmenus::addPersonItems(menu, *m_configs, *m_orgs, login, org, [this](const QUrl &url) { opened.append(url); });
        QAction *action = item(menu, text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
    }

    QList<QUrl> opened;
};

} // namespace

TEST_F(OrgMenusTest, TheExcludeItemNamesTheOrganisation)
{
    struct Case
    {
        QString org;
        QString title;
    };
    const Case cases[] = {
        { acme, QStringLiteral("Exclude from Acme Corp") },
        { QStringLiteral("beta"), QStringLiteral("Exclude from beta") }, // an empty name
        { QStringLiteral("ghost"), QStringLiteral("Exclude from ghost") }, // no such organisation
    };
    for (const Case &c : cases) {
        QMenu person;
        orgmenus::addPersonItems(person, *m_configs, *m_orgs, QStringLiteral("mallory"), c.org);
        EXPECT_EQ(texts(person), (QStringList { c.title, QStringLiteral("Open on GitHub") }));
        QMenu repository;
        orgmenus::addRepositoryItems(repository, *m_configs, *m_orgs, QStringLiteral("acme/api"), c.org);
        EXPECT_EQ(texts(repository), (QStringList { c.title, QStringLiteral("Open on GitHub") }));
    }
}

TEST_F(OrgMenusTest, ThePersonItemLeavesOutAndNeverBringsBack)
{
    QSignalSpy changed(m_configs.get(), &OrgConfigStore::configChanged);
    choosePersonItem(QStringLiteral("mallory"), acme, QStringLiteral("Exclude from Acme Corp"));
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "mallory" });
    EXPECT_EQ(changed.count(), 1);

    // Already left out, in any spelling: nothing is written.
    choosePersonItem(QStringLiteral("mallory"), acme, QStringLiteral("Exclude from Acme Corp"));
    choosePersonItem(QStringLiteral("Mallory"), acme, QStringLiteral("Exclude from Acme Corp"));
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "mallory" });
    EXPECT_EQ(changed.count(), 1);

    // The exclusion goes to the organisation passed, not to others.
    EXPECT_TRUE(m_configs->config(QStringLiteral("beta")).excludedAuthors.isEmpty());
}

TEST_F(OrgMenusTest, BotLoginsAreLeftOutUnlessBroughtBack)
{
    QSignalSpy changed(m_configs.get(), &OrgConfigStore::configChanged);
    choosePersonItem(QStringLiteral("dependabot[bot]"), acme, QStringLiteral("Exclude from Acme Corp"));
    choosePersonItem(QStringLiteral("Renovate-Bot"), acme, QStringLiteral("Exclude from Acme Corp"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(m_configs->config(acme).isEmpty());

    // Brought back on the settings page: the item takes it out of the included ones again.
    m_configs->toggleExcludedPerson(acme, QStringLiteral("Renovate-Bot"));
    ASSERT_EQ(m_configs->config(acme).includedAuthors, NameSet { "Renovate-Bot" });
    choosePersonItem(QStringLiteral("Renovate-Bot"), acme, QStringLiteral("Exclude from Acme Corp"));
    EXPECT_TRUE(m_configs->config(acme).includedAuthors.isEmpty());
    EXPECT_TRUE(m_configs->config(acme).excludesAuthor(QStringLiteral("Renovate-Bot")));
}

TEST_F(OrgMenusTest, TheRepositoryItemLeavesOutIgnoringCaseAndKeepsTheStoredSpelling)
{
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    QSignalSpy changed(m_configs.get(), &OrgConfigStore::configChanged);

    QMenu menu;
    orgmenus::addRepositoryItems(menu, *m_configs, *m_orgs, QStringLiteral("Acme/API"), acme);
    item(menu, QStringLiteral("Exclude from Acme Corp"))->trigger();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/api" });

    QMenu other;
    orgmenus::addRepositoryItems(other, *m_configs, *m_orgs, QStringLiteral("acme/web"), acme);
    item(other, QStringLiteral("Exclude from Acme Corp"))->trigger();
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), (QStringList { "acme/api", "acme/web" }));
}

TEST_F(OrgMenusTest, OpenOnGitHubHandsThePageToTheBrowser)
{
    choosePersonItem(QStringLiteral("mallory"), acme, QStringLiteral("Open on GitHub"));
    QMenu menu;
    orgmenus::addRepositoryItems(menu, *m_configs, *m_orgs, QStringLiteral("acme/web"), acme,
        [this](const QUrl &url) { opened.append(url); });
    item(menu, QStringLiteral("Open on GitHub"))->trigger();

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).scheme(), github::webUrl().scheme());
    EXPECT_EQ(opened.at(0).host(), github::webUrl().host());
    EXPECT_EQ(opened.at(0).path(), QStringLiteral("/mallory"));
    EXPECT_EQ(opened.at(1).path(), QStringLiteral("/acme/web"));
    // Nothing was left out by opening.
    EXPECT_TRUE(m_configs->config(acme).isEmpty());
}

TEST_F(OrgMenusTest, WithoutAValidAddressThereIsNoOpenItem)
{
    QMenu menu;
    orgmenus::addPersonItems(menu, *m_configs, *m_orgs, QString(), acme);
    EXPECT_EQ(texts(menu), QStringList { "Exclude from Acme Corp" });
    EXPECT_FALSE(orgmenus::gitHubPage(QString()));
    EXPECT_TRUE(orgmenus::gitHubPage(QStringLiteral("acme/api")));
}
