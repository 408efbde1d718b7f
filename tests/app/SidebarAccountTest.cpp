/*
 * Checks the account controls of the sidebar, which are the organisation picker and the footer
 * with its account menu, on real stores fed by a simulated GitHub. The tests trigger menu actions
 * as a user would, then compare the state of the stores with what the widgets show. Loading and
 * signing out finish through the event loop, so their results are waited for. The stores are made
 * anew for each test and refer to one another, which fixes the order in which they are made and
 * destroyed.
 */
#include "app/OrgSwitcher.h"
#include "support/FeatureSlices.h"
#include "app/SidebarFooter.h"
#include "ui/AvatarCache.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// Looks at the menu's own entries only, not into submenus, and takes the first whose text matches
// exactly. Without a match the result is null.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

class SidebarAccountTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        ASSERT_TRUE(GitHubSim::shared().reset());
        GitHubSim::shared().useForApplication();
        // The database comes first because both stores below are given a reference to it.
        m_database = std::make_unique<UserDatabase>(m_preferences);
        m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
        m_configs->addSlices(registerFeatureSlices);
        m_orgs = std::make_unique<OrgStore>(m_auth, m_activity, *m_database, m_preferences, m_accounts);
    }

    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20000); }

    // Members are destroyed from the last to the first: the two organisation stores go before the
    // database, and the database before the accounts, activity, sign-in store and preferences
    // declared above it.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    AvatarCache m_avatars;
    SyncActivity m_activity;
    PersonalAccounts m_accounts { m_preferences };
    // The preferences of the test's own folder (DOVRIN_CONFIG_DIR), without a process-wide object.
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<OrgConfigStore> m_configs;
    std::unique_ptr<OrgStore> m_orgs;
};

} // namespace

TEST_F(SidebarAccountTest, ReloadAccountsIsDisabledWhileTheListLoads)
{
    m_auth.setToken(GitHubSim::shared().issueToken());
    OrgSwitcher switcher(*m_orgs, *m_configs, m_avatars);
    QAction *reload = action(switcher.menu(), QStringLiteral("Reload Accounts"));
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(reload->isEnabled());

    reload->trigger();
    // No event loop turn lies between the trigger and this check, so the loading state has to be
    // set within the trigger itself.
    ASSERT_TRUE(m_orgs->isLoadingOrgs());
    // Looked up again instead of using the earlier pointer, so the check holds whether the menu
    // updates its entry or makes a new one.
    EXPECT_FALSE(action(switcher.menu(), QStringLiteral("Reload Accounts"))->isEnabled());

    ASSERT_TRUE(waitFor([&] { return !m_orgs->isLoadingOrgs(); }));
    EXPECT_TRUE(action(switcher.menu(), QStringLiteral("Reload Accounts"))->isEnabled());
    ASSERT_FALSE(m_orgs->orgs().isEmpty());
    const QString personal = GitHubSim::shared().viewerLogin();
    EXPECT_EQ(m_orgs->orgs().first().login, personal);
    // The personal account heads the picker under "Personal".
    const QList<QAction *> items = switcher.menu()->actions();
    // Stops here on a short menu, since the checks below index into the list.
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Personal"));
    // Only the end of the text is fixed, the login in brackets; the display name before it is left
    // open.
    EXPECT_TRUE(items[1]->text().endsWith(QStringLiteral(" (") + personal + u')'));
    // Each organisation is a choice carrying its login.
    const auto acme = std::find_if(items.cbegin(), items.cend(),
                                   [](QAction *a) { return a->data().toString() == u"acme"; });
    ASSERT_NE(acme, items.cend());
    EXPECT_TRUE((*acme)->isCheckable());
    // Index 2 follows from the rows above: heading, personal account, next heading. Exactly one
    // row may therefore stand under "Personal".
    EXPECT_EQ(items.at(2)->text(), QStringLiteral("Organisations"));
}

TEST_F(SidebarAccountTest, SignOutSignsOutFirstAndClearsTheOrganisationsSecond)
{
    m_auth.setToken(GitHubSim::shared().issueToken());
    async::runToCompletion(m_orgs->loadOrganisations());
    ASSERT_FALSE(m_orgs->orgs().isEmpty());
    // Token and user are both set before the footer is made, so it starts out signed in and shows
    // its account button.
    m_auth.saveViewer(Viewer{GitHubSim::shared().viewerLogin(), std::nullopt, std::nullopt});

    SidebarFooter footer(*m_orgs, *m_configs, m_auth, m_avatars);
    footer.setSelectedOrg(QStringLiteral("acme"));
    // isHidden and not isVisible, because the footer is never shown here and isVisible would be
    // false in any case.
    ASSERT_FALSE(footer.accountButton()->isHidden());

    QStringList order;
    QObject::connect(&m_auth, &AuthStore::tokenChanged, &footer, [&] { order.append(QStringLiteral("token")); });
    QObject::connect(m_orgs.get(), &OrgStore::orgsChanged, &footer, [&] { order.append(QStringLiteral("orgs")); });
    action(footer.accountMenu(), QStringLiteral("Sign Out"))->trigger();
    ASSERT_TRUE(waitFor([&] { return m_orgs->orgs().isEmpty(); }));
    // Waiting for the empty list lets the last step finish first. The comparison then requires
    // each signal exactly once, the token before the organisations.
    EXPECT_EQ(order, (QStringList{"token", "orgs"}));
    EXPECT_FALSE(m_auth.viewer().has_value());
    EXPECT_TRUE(footer.accountButton()->isHidden());
    EXPECT_TRUE(footer.settingsButton()->isHidden());
    // The selected "acme" must not outlive the sign-out, so the picker falls back to its prompt.
    EXPECT_EQ(footer.switcher()->title(), QStringLiteral("Choose Organisation"));
}
