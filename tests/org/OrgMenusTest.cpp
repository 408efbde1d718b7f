// The person and repository items put into a context menu: in order, and choosing one does what
// the item does. What the items are is tested without widgets in OrgMenuItemsTest.
#include "org/OrgMenus.h"
#include "support/FeatureSlices.h"

#include "SettingsViewsFixture.h"

#include <gtest/gtest.h>

#include <QMenu>

using namespace settingsfixture;

namespace {

const QString acme = QStringLiteral("acme");

// A separator is turned into a dash, so one that appears where none is expected shows up in the
// comparison.
QStringList texts(const QMenu &menu)
{
    QStringList out;
    for (const QAction *action : menu.actions())
        out.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return out;
}

// Matches the exact text and gives the first such action, or null when there is none.
QAction *item(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class OrgMenusTest : public StoresTest
{
};

} // namespace

TEST_F(OrgMenusTest, TheMenusHoldTheItemsAndChoosingOneActs)
{
    // Declared before the menus whose callbacks refer to it, so it is destroyed after them.
    QList<QUrl> opened;
    QMenu person;
    person.addAction(QStringLiteral("Open in New Tab")); // the row's own items come first
    orgmenus::addPersonItems(person, *m_configs, *m_orgs, QStringLiteral("mallory"), acme,
        [&](const QUrl &url) { opened.append(url); });
    // The items are appended behind the action that was already there, with no separator between.
    EXPECT_EQ(texts(person),
        (QStringList { "Open in New Tab", "Exclude from Acme Corp", "Open on GitHub" }));
    item(person, QStringLiteral("Exclude from Acme Corp"))->trigger();
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "mallory" });
    item(person, QStringLiteral("Open on GitHub"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).path(), QStringLiteral("/mallory"));

    // This menu starts empty, so its whole content comes from addRepositoryItems().
    QMenu repository;
    orgmenus::addRepositoryItems(repository, *m_configs, *m_orgs, QStringLiteral("acme/web"), acme,
        [&](const QUrl &url) { opened.append(url); });
    EXPECT_EQ(texts(repository), (QStringList { "Exclude from Acme Corp", "Open on GitHub" }));
    for (const QAction *action : repository.actions())
        EXPECT_TRUE(action->isEnabled());
    item(repository, QStringLiteral("Exclude from Acme Corp"))->trigger();
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
}

TEST_F(OrgMenusTest, AMenuStillOpenWhenTheStoreGoesDoesNothing)
{
    QMenu menu;
    // Called without a callback for opening pages, which the parameter list allows; this test
    // triggers just the exclude action.
    orgmenus::addRepositoryItems(menu, *m_configs, *m_orgs, QStringLiteral("acme/web"), acme);
    // The menu and its actions live on after the store is destroyed, so the trigger below must
    // cope with a store that is gone.
    m_configs.reset();
    item(menu, QStringLiteral("Exclude from Acme Corp"))->trigger();
    // A new store on the same database reads what was really recorded, so a late write by the
    // action would be seen.
    m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    m_configs->addSlices(registerFeatureSlices);
    EXPECT_TRUE(m_configs->config(acme).excludedRepos.isEmpty());
}
