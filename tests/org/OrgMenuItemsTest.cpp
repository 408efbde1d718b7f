// The person and repository menu items without a menu: their texts, that they only ever leave
// things out, and where "Open on GitHub" goes.
#include "org/OrgMenuItems.h"
#include "support/FeatureSlices.h"

#include "support/ScopedEnvironment.h"
#include "SettingsViewsFixture.h"
#include "github/GitHubHosts.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace settingsfixture;
using orgmenus::MenuItem;

namespace {

// The fixture gives this organisation the display name Acme Corp, so the titles below carry that
// name while the stores are asked by this login.
const QString acme = QStringLiteral("acme");

QStringList texts(const QList<MenuItem> &items)
{
    QStringList out;
    for (const MenuItem &item : items)
        out.append(item.text);
    return out;
}

//! Chooses the item titled `text`; false when there is none.
bool choose(const QList<MenuItem> &items, const QString &text)
{
    // The first item with exactly this text is triggered. True means that an item was found and
    // triggered, not that it changed anything, so the tests check the stores or `opened`
    // separately.
    for (const MenuItem &item : items) {
        if (item.text == text) {
            item.trigger();
            return true;
        }
    }
    return false;
}

// Adds the two item builders to the fixture's stores. Both hand in a callback that records the
// address, so choosing the open item can be checked without a browser.
class OrgMenuItemsTest : public StoresTest
{
protected:
    QList<MenuItem> personItems(const QString &login, const QString &org)
    {
        // The callback captures the fixture, so the items must not be triggered after the test
        // object is gone. The stores are dereferenced here, which means m_configs has to be set
        // when items are built, though not when they are chosen.
        return orgmenus::personItems(*m_configs, *m_orgs, login, org, [this](const QUrl &url) { opened.append(url); });
    }
    QList<MenuItem> repositoryItems(const QString &repository, const QString &org)
    {
        return orgmenus::repositoryItems(
            *m_configs, *m_orgs, repository, org, [this](const QUrl &url) { opened.append(url); });
    }

    // Addresses in the order they were opened, shared by person and repository items.
    QList<QUrl> opened;
};

} // namespace

TEST_F(OrgMenuItemsTest, TheExcludeItemNamesTheOrganisationAndEveryItemCanBeChosen)
{
    struct Case
    {
        QString org;
        QString title;
    };
    // The title takes the organisation's name when it has one and falls back to the login passed
    // in: acme becomes Acme Corp, while beta and ghost stand for themselves.
    const Case cases[] = {
        { acme, QStringLiteral("Exclude from Acme Corp") },
        { QStringLiteral("beta"), QStringLiteral("Exclude from beta") }, // an empty name
        { QStringLiteral("ghost"), QStringLiteral("Exclude from ghost") }, // no such organisation
    };
    for (const Case &c : cases) {
        for (const QList<MenuItem> &items :
            { personItems(QStringLiteral("mallory"), c.org), repositoryItems(QStringLiteral("acme/api"), c.org) }) {
            // The comparison covers the order and the number of items too, so an extra item in
            // either list fails here.
            EXPECT_EQ(texts(items), (QStringList { c.title, QStringLiteral("Open on GitHub") }));
            for (const MenuItem &item : items)
                EXPECT_TRUE(item.enabled) << item.text.toStdString();
        }
    }
}

TEST_F(OrgMenuItemsTest, ThePersonItemLeavesOutAndNeverBringsBack)
{
    // The spy is attached before the first choice, so its count covers each write the test causes.
    QSignalSpy changed(m_configs.get(), &OrgConfigStore::configChanged);
    ASSERT_TRUE(choose(personItems(QStringLiteral("mallory"), acme), QStringLiteral("Exclude from Acme Corp")));
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "mallory" });
    EXPECT_EQ(changed.count(), 1);

    // Already left out, in any spelling: nothing is written.
    choose(personItems(QStringLiteral("mallory"), acme), QStringLiteral("Exclude from Acme Corp"));
    // A plain toggle would bring the person back on the second choice, and a comparison by case
    // would store Mallory beside mallory. The set and the signal count together rule out both.
    choose(personItems(QStringLiteral("Mallory"), acme), QStringLiteral("Exclude from Acme Corp"));
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "mallory" });
    EXPECT_EQ(changed.count(), 1);

    // The exclusion goes to the organisation passed, not to others.
    EXPECT_TRUE(m_configs->config(QStringLiteral("beta")).excludedAuthors.isEmpty());
}

TEST_F(OrgMenuItemsTest, BotLoginsAreLeftOutUnlessBroughtBack)
{
    QSignalSpy changed(m_configs.get(), &OrgConfigStore::configChanged);
    choose(personItems(QStringLiteral("dependabot[bot]"), acme), QStringLiteral("Exclude from Acme Corp"));
    choose(personItems(QStringLiteral("Renovate-Bot"), acme), QStringLiteral("Exclude from Acme Corp"));
    // Both logins already count as bots and are excluded without an entry, so choosing the item
    // has nothing to store: no signal is sent and the configuration stays empty.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(m_configs->config(acme).isEmpty());

    // Brought back on the settings page: the item takes it out of the included ones again.
    m_configs->toggleExcludedPerson(acme, QStringLiteral("Renovate-Bot"));
    // Toggling a login that is excluded by default records it as included. This has to hold first,
    // or the check below that the included set is empty would prove nothing.
    ASSERT_EQ(m_configs->config(acme).includedAuthors, NameSet { "Renovate-Bot" });
    choose(personItems(QStringLiteral("Renovate-Bot"), acme), QStringLiteral("Exclude from Acme Corp"));
    EXPECT_TRUE(m_configs->config(acme).includedAuthors.isEmpty());
    // An empty included set does not by itself say that the person is left out, so the resulting
    // decision is asked for as well.
    EXPECT_TRUE(m_configs->config(acme).excludesAuthor(QStringLiteral("Renovate-Bot")));
}

TEST_F(OrgMenuItemsTest, TheRepositoryItemLeavesOutIgnoringCaseAndKeepsTheStoredSpelling)
{
    // Stored before the spy exists, so this change is not counted as one made by the item.
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    QSignalSpy changed(m_configs.get(), &OrgConfigStore::configChanged);

    ASSERT_TRUE(choose(repositoryItems(QStringLiteral("Acme/API"), acme), QStringLiteral("Exclude from Acme Corp")));
    EXPECT_EQ(changed.count(), 0);
    // Still one entry in its first spelling: Acme/API neither replaced acme/api, nor joined it,
    // nor toggled it out.
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/api" });

    choose(repositoryItems(QStringLiteral("acme/web"), acme), QStringLiteral("Exclude from Acme Corp"));
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), (QStringList { "acme/api", "acme/web" }));
}

TEST_F(OrgMenuItemsTest, OpenOnGitHubHandsThePageToTheBrowser)
{
    ASSERT_TRUE(choose(personItems(QStringLiteral("mallory"), acme), QStringLiteral("Open on GitHub")));
    ASSERT_TRUE(choose(repositoryItems(QStringLiteral("acme/web"), acme), QStringLiteral("Open on GitHub")));

    // Checked before at() is used, which needs a valid index. Entry 0 is the person's page and
    // entry 1 the repository's, following the order of the two choices.
    ASSERT_EQ(opened.size(), 2);
    // Scheme and host are compared with what webUrl() gives for the same preferences, so the test
    // does not depend on which website is configured.
    EXPECT_EQ(opened.at(0).scheme(), github::webUrl(m_preferences).scheme());
    EXPECT_EQ(opened.at(0).host(), github::webUrl(m_preferences).host());
    EXPECT_EQ(opened.at(0).path(), QStringLiteral("/mallory"));
    EXPECT_EQ(opened.at(1).path(), QStringLiteral("/acme/web"));
    // Nothing was left out by opening.
    EXPECT_TRUE(m_configs->config(acme).isEmpty());
}

TEST_F(OrgMenuItemsTest, WithoutAValidAddressThereIsNoOpenItem)
{
    // The two items are independent: an empty login takes away the open item, while the exclude
    // item stays.
    EXPECT_EQ(texts(personItems(QString(), acme)), QStringList { "Exclude from Acme Corp" });
    EXPECT_FALSE(orgmenus::gitHubPage(m_preferences, QString()));
    // The same function serves both kinds of page: a login alone or an owner and repository joined
    // by a slash.
    EXPECT_TRUE(orgmenus::gitHubPage(m_preferences, QStringLiteral("acme/api")));
}

TEST_F(OrgMenuItemsTest, TheGitHubPageIsOnTheWebsiteThePreferencesName)
{
    const ScopedEnvironment noWeb("DOVRIN_GITHUB_WEB_URL", QByteArray());
    // The setting ends in a slash on purpose. The page below must still have a single slash before
    // mallory.
    m_preferences.setValue(github::webUrlSetting, QStringLiteral("https://ghe.example.com/"));
    ASSERT_TRUE(choose(personItems(QStringLiteral("mallory"), acme), QStringLiteral("Open on GitHub")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0), QUrl(QStringLiteral("https://ghe.example.com/mallory")));
}

TEST_F(OrgMenuItemsTest, ItemsChosenAfterTheStoreHasGoneDoNothing)
{
    // The list is built while the store exists and outlives it, so the exclude action has to
    // notice that the store is gone instead of using a dangling reference.
    const QList<MenuItem> items = personItems(QStringLiteral("mallory"), acme);
    m_configs.reset();
    // The item is still in the list and can be triggered, so choose() finds it; what matters is
    // that triggering it has no effect.
    ASSERT_TRUE(choose(items, QStringLiteral("Exclude from Acme Corp")));
    // The organisation store is still there: the record on disk was never written.
    m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    // The replacement store gets its slices before config() is read from it. It uses the same
    // database as the old one, so a record written by the item would show up here.
    m_configs->addSlices(registerFeatureSlices);
    EXPECT_TRUE(m_configs->config(acme).isEmpty());
}
