/*
 * Runs the start-up sequence in the test process and checks what it leaves on screen: main content
 * when a token was stored under the older service, the sign-in screen when there is none. The
 * fixture clears the current token entry first, so both tests begin from a known keychain. Each
 * constructs the start-up object, runs its task to the end and only then looks at the auth store
 * and the window.
 */
#include "app/AppStartup.h"

#include "app/MainWindow.h"
#include "app/RootView.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/SignInView.h"
#include "github/TokenKeychain.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

namespace {

class AppStartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so outside the private keyring the removal below
        // does not touch the developer's own keychain.
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
    }
};

TEST_F(AppStartupTest, MovesTheOlderTokenBeforeTheStoreReadsItThenShowsTheWindow)
{
    // A user of the older build: the token only under the older service, and the user cached.
    async::runToCompletion(keychain::write(QStringLiteral("dev.orvik.getdovrin.github"), tokenKeychainAccount,
                                           QByteArray("gho_from_the_older_build")));
    Preferences::shared().setValue(QStringLiteral("viewer"), QByteArray(R"({"login":"mara"})"));

    AppStartup startup;
    EXPECT_EQ(startup.window(), nullptr);
    async::runToCompletion(startup.run());

    ASSERT_NE(startup.auth(), nullptr);
    EXPECT_EQ(startup.auth()->token(), QStringLiteral("gho_from_the_older_build"));
    EXPECT_TRUE(startup.auth()->isSignedIn());
    ASSERT_NE(startup.window(), nullptr);
    EXPECT_TRUE(startup.window()->isVisible());
    EXPECT_EQ(startup.window()->windowTitle(), QStringLiteral("Dovrin"));
    auto *root = qobject_cast<RootView *>(startup.window()->centralWidget());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->mainContent(), nullptr);

    // SetUp clears only the current service, so the entry written under the older one is removed
    // here, before another test can start up with it.
    async::runToCompletion(keychain::remove(QStringLiteral("dev.orvik.getdovrin.github"), tokenKeychainAccount));
}

TEST_F(AppStartupTest, WithoutATokenTheWindowShowsTheSignInScreen)
{
    AppStartup startup;
    async::runToCompletion(startup.run());

    ASSERT_NE(startup.auth(), nullptr);
    EXPECT_FALSE(startup.auth()->isSignedIn());
    ASSERT_NE(startup.window(), nullptr);
    auto *root = qobject_cast<RootView *>(startup.window()->centralWidget());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->signInView(), nullptr);
    EXPECT_TRUE(root->signInView()->isVisible());
}

} // namespace
