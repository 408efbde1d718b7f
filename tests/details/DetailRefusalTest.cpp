// A detail fetch GitHub answers with 401, against the simulated GitHub: a refusal GitHub confirms
// ends the session and records nothing for the item; a single one it does not confirm stays an
// error of the item and the user stays signed in.
#include "platform/Preferences.h"
#include "details/DetailStore.h"

#include "GitHubSim.h"
#include "github/AuthStore.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

class DetailRefusalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        m_sim.useForApplication();
    }
    void TearDown() override { m_sim.clearFaults(); }

    void signIn(const QString &token)
    {
        m_auth.setToken(token);
        m_auth.saveViewer(Viewer{m_sim.viewerLogin(), std::nullopt, std::nullopt});
    }

    GitHubSim &m_sim = GitHubSim::shared();
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
};

TEST_F(DetailRefusalTest, AConfirmedRefusalEndsTheSessionAndRecordsNothing)
{
    signIn(QStringLiteral("gho_revoked_long_ago"));
    DetailStore store(m_auth);
    async::runToCompletion(store.load(QStringLiteral("I_any")));
    EXPECT_EQ(m_auth.token(), std::nullopt);
    EXPECT_EQ(m_auth.expiredLogin(), m_sim.viewerLogin());
    EXPECT_FALSE(store.error(QStringLiteral("I_any")));
    EXPECT_FALSE(store.isLoading(QStringLiteral("I_any")));
}

TEST_F(DetailRefusalTest, ARefusalGitHubDoesNotConfirmIsTheItemsError)
{
    const QString token = m_sim.issueToken();
    signIn(token);
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 401}, {QStringLiteral("count"), 1},
                                {QStringLiteral("match"), QStringLiteral("query($id: ID!)")},
                                {QStringLiteral("token"), token}}));
    DetailStore store(m_auth);
    async::runToCompletion(store.load(QStringLiteral("I_any")));
    EXPECT_EQ(m_auth.token(), token);
    EXPECT_TRUE(m_auth.isSignedIn());
    EXPECT_EQ(store.error(QStringLiteral("I_any")), QStringLiteral("GitHub returned HTTP 401"));
}

} // namespace
