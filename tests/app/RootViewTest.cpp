/*
 * Checks which content the root view holds as the sign-in state changes: the sign-in screen, the
 * main content, or a blank frame while the token is read. The view follows the AuthStore it was
 * given, so a test changes the store and then asks the view's accessors, where null means that
 * this content is not there. Being signed in takes both a token and a known user. The tests of a
 * program start go through startReading, which builds the view in the middle of the store's load,
 * and then finish that load to see what the view settles on.
 */
#include "app/RootView.h"

#include "GitHubSim.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "github/SignInView.h"
#include "github/TokenKeychain.h"
#include "foundation/Async.h"
#include "platform/Keychain.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

namespace {

class RootViewTest : public testing::Test
{
protected:
    // A skip here also keeps the test body from running, so no test touches a keychain outside the
    // private keyring. The simulator is one object for the whole process and is reset before each
    // test.
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        ASSERT_TRUE(GitHubSim::shared().reset());
        GitHubSim::shared().useForApplication();
    }

    // Keeps the event loop running until the condition holds or 20 seconds have passed. Replies
    // and deferred deletions arrive as events, so a plain sleep would never see them.
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20000); }

    //! A root view made while the store reads the token, as the first window of a start is; counts
    //! the sign-out resets it runs and the main contents it builds.
    struct ReadingStart
    {
        // The load under way. A test moves it into runToCompletion, so it can be finished only
        // once.
        QCoro::Task<> loading;
        int resets = 0;
        int built = 0;
        // Declared last and so destroyed first, while the counters its callbacks write to still
        // exist.
        std::unique_ptr<RootView> root;
    };

    // Starts the load before making the view, so the view is constructed with the store already
    // reading. The callers assert that state with isReadingToken before they look at the view.
    std::unique_ptr<ReadingStart> startReading()
    {
        auto start = std::make_unique<ReadingStart>();
        start->loading = m_store.load();
        // The callbacks keep this plain pointer because the unique_ptr itself is handed to the
        // caller. The object on the heap does not move, so the pointer holds for as long as the
        // start does.
        ReadingStart *counts = start.get();
        start->root = std::make_unique<RootView>(
            m_store,
            [counts](QWidget *parent) {
                ++counts->built;
                return new QWidget(parent);
            },
            [counts] { ++counts->resets; }, [](const QUrl &) { return true; });
        start->root->show();
        return start;
    }

    Preferences m_preferences;
    // Given the preferences in its constructor, so it has to stand after them: it is then made
    // later and destroyed earlier.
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

    // Turns null when the screen is deleted. The view stops reporting the screen at once, but the
    // deletion itself may come later from the event loop, hence the wait below.
    QPointer<SignInView> screen = root.signInView();
    m_store.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    EXPECT_EQ(root.signInView(), nullptr);
    ASSERT_NE(root.mainContent(), nullptr);
    EXPECT_TRUE(root.mainContent()->isVisible());
    EXPECT_TRUE(waitFor([&] { return screen.isNull(); })) << "the sign-in screen goes with its state";

    m_store.setToken(std::nullopt);
    ASSERT_NE(root.signInView(), nullptr);
    EXPECT_TRUE(root.signInView()->isVisible());
    // Signing out starts the sign-in afresh, with nothing left over from an earlier attempt.
    EXPECT_EQ(root.signInView()->phase(), SignInView::Phase::Idle);
    EXPECT_EQ(root.mainContent(), nullptr);
}

TEST_F(RootViewTest, BeingShownFetchesTheUserSoATokenAloneSignsIn)
{
    const QString token = GitHubSim::shared().issueToken();
    m_store.setToken(token);
    RootView root(m_store, [](const QUrl &) { return true; });
    ASSERT_NE(root.signInView(), nullptr);

    // The token has no known user yet, so the sign-in screen stands until now. Showing the view is
    // what starts the fetch, and its answer completes the sign-in.
    root.show();

    ASSERT_TRUE(waitFor([&] { return root.mainContent() != nullptr; }));
    ASSERT_TRUE(m_store.viewer());
    EXPECT_EQ(m_store.viewer()->login, GitHubSim::shared().viewerLogin());
    EXPECT_EQ(root.signInView(), nullptr);
}

TEST_F(RootViewTest, WhileTheTokenIsReadTheRememberedAccountsContentShowsAtOnce)
{
    // The token in the keychain and the user in the preferences together make a remembered
    // sign-in. Both have to be stored before startReading, since the view decides what to show
    // when it is made.
    async::runToCompletion(keychain::write(tokenKeychainService, tokenKeychainAccount, QByteArray("gho_kept")));
    m_preferences.setValue(AuthStore::viewerKey, QByteArray(R"({"login":"mara"})"));

    const auto start = startReading();
    ASSERT_TRUE(m_store.isReadingToken()) << "the keychain answers over D-Bus, later";
    RootView &root = *start->root;
    EXPECT_EQ(root.signInView(), nullptr) << "no sign-in screen before the token is known";
    EXPECT_EQ(root.waitingFrame(), nullptr) << "no blank frame for a remembered account";
    ASSERT_NE(root.mainContent(), nullptr) << "built while the keychain is read";
    EXPECT_TRUE(root.mainContent()->isVisible()) << "shown without waiting for the keychain";

    // Kept to prove that finishing the read neither replaces nor deletes this widget.
    QPointer<QWidget> built = root.mainContent();
    async::runToCompletion(std::move(start->loading));

    EXPECT_FALSE(m_store.isReadingToken());
    EXPECT_TRUE(m_store.isSignedIn());
    EXPECT_EQ(root.mainContent(), built.data()) << "the content shown meanwhile is the one kept";
    // Two null pointers would also have compared equal above, so this makes sure that the widget
    // still exists.
    ASSERT_FALSE(built.isNull());
    EXPECT_TRUE(built->isVisible());
    EXPECT_EQ(root.waitingFrame(), nullptr);
    EXPECT_EQ(root.signInView(), nullptr);
    EXPECT_EQ(start->built, 1);
    EXPECT_EQ(start->resets, 0) << "the first value is no sign-in or sign-out";

    // The keychain outlives this fixture, so the entry is taken out for the tests that run after
    // it.
    async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
}

TEST_F(RootViewTest, NoTokenInTheKeychainEndsOnTheSignInScreen)
{
    async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
    // A user cached from an earlier session does not sign anyone in without a token.
    m_preferences.setValue(AuthStore::viewerKey, QByteArray(R"({"login":"mara"})"));

    const auto start = startReading();
    ASSERT_TRUE(m_store.isReadingToken());
    RootView &root = *start->root;
    EXPECT_EQ(root.signInView(), nullptr);
    QPointer<QWidget> built = root.mainContent();
    ASSERT_FALSE(built.isNull()) << "the remembered account's content shows meanwhile";
    EXPECT_TRUE(built->isVisible());

    async::runToCompletion(std::move(start->loading));

    EXPECT_FALSE(m_store.isSignedIn());
    ASSERT_NE(root.signInView(), nullptr);
    EXPECT_TRUE(root.signInView()->isVisible());
    EXPECT_EQ(root.mainContent(), nullptr);
    EXPECT_EQ(root.waitingFrame(), nullptr);
    // Waits because the view may let go of the widget before the widget is deleted.
    EXPECT_TRUE(waitFor([&] { return built.isNull(); })) << "the content shown for nobody goes";
    // Finding no token at the first read is not a sign-out, although the view changes from content
    // to sign-in screen.
    EXPECT_EQ(start->resets, 0);
}

TEST_F(RootViewTest, WithoutARememberedAccountABlankFrameShowsWhileTheTokenIsRead)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> cachedUser;
    };
    const Case cases[] = {
        {"no cached user", std::nullopt},
        {"a cached user that does not read", QByteArray(R"({"name":"no login"})")},
    };
    async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences belong to the fixture and carry over from one case to the next, so the
        // case without a user has to remove the key explicitly.
        if (c.cachedUser)
            m_preferences.setValue(AuthStore::viewerKey, *c.cachedUser);
        else
            m_preferences.remove(AuthStore::viewerKey);

        // Each pass loads the same store again with a new view. The view of the pass before is
        // already destroyed by then.
        const auto start = startReading();
        ASSERT_TRUE(m_store.isReadingToken());
        RootView &root = *start->root;
        EXPECT_EQ(root.signInView(), nullptr) << "no sign-in screen before the token is known";
        ASSERT_NE(root.waitingFrame(), nullptr);
        EXPECT_TRUE(root.waitingFrame()->isVisible());
        EXPECT_EQ(root.mainContent(), nullptr) << "nothing is built for an account nobody remembers";

        async::runToCompletion(std::move(start->loading));

        ASSERT_NE(root.signInView(), nullptr);
        EXPECT_TRUE(root.signInView()->isVisible());
        EXPECT_EQ(root.waitingFrame(), nullptr);
        EXPECT_EQ(root.mainContent(), nullptr);
        // Finishing the read must not build the main content either, not even for a moment before
        // the sign-in screen comes.
        EXPECT_EQ(start->built, 0);
        EXPECT_EQ(start->resets, 0);
    }
}

} // namespace
