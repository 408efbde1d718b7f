#include "app/RootView.h"

#include "GitHubSim.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "github/SignInView.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

namespace {

class RootViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        ASSERT_TRUE(GitHubSim::shared().reset());
        GitHubSim::shared().useForApplication();
    }

    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20000); }

    Preferences m_preferences;
    AuthStore m_store { m_preferences };
};

TEST_F(RootViewTest, ShowsTheSignInScreenWhileSignedOutAndSwitchesLive)
{
    RootView root(m_store, [](const QUrl &) { return true; });
    root.show();
    ASSERT_NE(root.signInView(), nullptr);
    EXPECT_TRUE(root.signInView()->isVisible());
    EXPECT_EQ(root.mainContent(), nullptr);

    // A token alone is not enough: the user must be known too.
    m_store.setToken(QStringLiteral("gho_for_the_switch"));
    EXPECT_NE(root.signInView(), nullptr);

    QPointer<SignInView> screen = root.signInView();
    m_store.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    EXPECT_EQ(root.signInView(), nullptr);
    ASSERT_NE(root.mainContent(), nullptr);
    EXPECT_TRUE(root.mainContent()->isVisible());
    EXPECT_TRUE(waitFor([&] { return screen.isNull(); })) << "the sign-in screen goes with its state";

    m_store.setToken(std::nullopt);
    ASSERT_NE(root.signInView(), nullptr);
    EXPECT_TRUE(root.signInView()->isVisible());
    EXPECT_EQ(root.signInView()->phase(), SignInView::Phase::Idle);
    EXPECT_EQ(root.mainContent(), nullptr);
}

TEST_F(RootViewTest, BeingShownFetchesTheUserSoATokenAloneSignsIn)
{
    const QString token = GitHubSim::shared().issueToken();
    m_store.setToken(token);
    RootView root(m_store, [](const QUrl &) { return true; });
    ASSERT_NE(root.signInView(), nullptr);

    root.show();

    ASSERT_TRUE(waitFor([&] { return root.mainContent() != nullptr; }));
    ASSERT_TRUE(m_store.viewer());
    EXPECT_EQ(m_store.viewer()->login, GitHubSim::shared().viewerLogin());
    EXPECT_EQ(root.signInView(), nullptr);
}

} // namespace
