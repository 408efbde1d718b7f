// The overview's CI card wired through the shell against the simulated GitHub, as a window that
// drew its card before anyone signed in: once the account signs in, the card is told, asks for the
// workflow runs with the new token and shows what came, instead of saying it fetches for ever.
#include "actions/ActionsStore.h"
#include "actions/views/ActionsFeature.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "org/OrgConfigStore.h"
#include "overview/OverviewSections.h"
#include "overview/OverviewTexts.h"
#include "overview/StatTileView.h"
#include "overview/SummaryCards.h"
#include "platform/Preferences.h"
#include "shell/Shell.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

const QString acme = QStringLiteral("acme");

class ActionsCardSignInTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
        m_configs.addSlices(registerFeatureSlices);
        m_shell.provide(m_preferences);
        m_shell.provide(m_auth);
        m_shell.provide(m_activity);
        m_shell.provide(m_configs);
        m_shell.provide(m_hooks);
        m_shell.provide(m_refresh);
        actionsviews::registerFeature(m_shell);
        files::makeFolder(store().folder());
        m_reads = &m_shell.get<SummaryCardReads>();
        ASSERT_TRUE(m_reads->actions);
        ASSERT_TRUE(m_reads->watchActions);
        // The card is drawn as the overview draws it: at once, and again whenever it is told.
        m_reads->watchActions(&m_card, [this](const QString &org) {
            if (org == acme)
                draw();
        });
    }

    ActionsStore &store() { return m_shell.get<ActionsStore>(); }

    void draw()
    {
        ++m_draws;
        m_card.setContent(m_reads->actions(acme, m_window), m_window);
    }

    qsizetype runRequestsSince(qsizetype from) const
    {
        const QList<QJsonObject> log = m_sim.requestLog();
        return std::count_if(log.cbegin() + from, log.cend(), [](const QJsonObject &entry) {
            return entry.value(QStringLiteral("path")).toString().endsWith(u"/actions/runs");
        });
    }

    //! The card once the sync and the figures' worker are done: neither fetching nor working out.
    bool settled()
    {
        const QString message = m_card.message();
        return !store().isSyncing(acme) && store().history(acme) && message != summarycards::fetchingRunsText()
            && message != overviewtext::computingNotice(m_window);
    }

    const MetricsWindow m_window{30};
    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    StorageHooks m_hooks;
    ManualRefresh m_refresh;
    Shell m_shell;
    SummaryCardReads *m_reads = nullptr;
    ActionsSummaryCard m_card;
    int m_draws = 0;
};

TEST_F(ActionsCardSignInTest, ACardDrawnBeforeSignInFetchesItsRunsOnceSignedIn)
{
    ASSERT_FALSE(m_auth.isSignedIn());
    const qsizetype logged = m_sim.requestLog().size();
    draw();
    // Nothing to fetch with yet: the card waits, and nothing was asked of GitHub.
    EXPECT_EQ(m_card.message(), summarycards::fetchingRunsText());
    QTest::qWait(200);
    EXPECT_EQ(runRequestsSince(logged), 0);
    EXPECT_EQ(store().history(acme), nullptr);

    const int drawsBefore = m_draws;
    m_auth.signIn(m_token, github::tokenHost(m_sim.apiUrl()), Viewer{m_sim.viewerLogin(), std::nullopt, std::nullopt});
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30000))
        << "the card still says: " << m_card.message().toStdString();
    // What came shows: the tiles, or that the window has no runs.
    EXPECT_TRUE(m_card.tiles()->isVisibleTo(&m_card) || m_card.message() == summarycards::noRunsText(m_window))
        << m_card.message().toStdString();
    EXPECT_GT(m_draws, drawsBefore) << "signing in told the card";
    EXPECT_GT(runRequestsSince(logged), 0) << "the runs were fetched with the new token";

    // Signed in, the ten-minute rule holds again: drawing the card once more asks for nothing.
    const qsizetype synced = m_sim.requestLog().size();
    draw();
    QTest::qWait(200);
    EXPECT_FALSE(store().isSyncing(acme));
    EXPECT_EQ(runRequestsSince(synced), 0);
}

} // namespace
