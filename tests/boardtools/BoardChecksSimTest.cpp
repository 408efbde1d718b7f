// The demo world's board 1 with the simulator's board-check and committed-date data
// (--board-checks, --committed-dates, which `make demo` passes), as the issue sync reads it: every
// check of the workflow board lists issues, so Board Hygiene shows each with rows; open issues carry
// overdue, this-week and later "Committed" dates; some of the board's issues have no Status.
#include "boardtools/BoardChecks.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the real issue sync against a local simulator and checks that the resulting history has the
// data the board checks need. One simulator process serves the whole suite, while each test
// empties the store, syncs it again and then reads the history for this organisation. The
// simulator must be started and set as the application's server before the sync, or there would be
// no history to check.
const QString acme = QStringLiteral("acme");

class BoardChecksSimTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GitHubSim::Options options;
        options.extraArguments = {QStringLiteral("--board-checks"), QStringLiteral("--committed-dates")};
        s_sim = std::make_unique<GitHubSim>(options);
        QString error;
        ASSERT_TRUE(s_sim->start(&error)) << error.toStdString();
    }
    // Ends the simulator here instead of leaving it to the destruction of static objects at
    // program exit.
    static void TearDownTestSuite() { s_sim.reset(); }

    void SetUp() override
    {
        s_sim->useForApplication();
        m_auth.setToken(s_sim->issueToken());
        // Clears what an earlier run may have left, so the history comes from this sync alone. The
        // UTC zone matches the day boundaries the second test computes.
        m_store.removeAll();
        m_store.setTimeZone(QTimeZone::utc());
        auto sync = m_store.sync(acme, 90, true);
        async::runToCompletion(std::move(sync), std::chrono::minutes(5));
    }
    void TearDown() override { m_store.removeAll(); }

    static inline std::unique_ptr<GitHubSim> s_sim;
    // Declaration order is construction order: the preferences come first because the later
    // members take references to them, and the store comes last because it uses all the others.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    IssueStore m_store{m_auth, m_activity, m_preferences, m_accounts};
};

TEST_F(BoardChecksSimTest, EveryCheckOfTheDemoWorkflowBoardListsIssues)
{
    const IssueHistory *history = m_store.history(acme);
    ASSERT_NE(history, nullptr);

    OrgConfig config;
    IssueWorkflow workflow;
    workflow.projectNumber = 1;
    config.set(IssueWorkflowSettings{workflow});
    const boardchecks::CheckGroups checks = boardchecks::checkGroups(config, history, QDateTime::currentDateTimeUtc());
    // A group is expected for every flag, so a check that finds nothing would still appear here
    // and then fail the minimum of three issues below.
    ASSERT_EQ(checks.groups.size(), qsizetype(issuesignals::allFlags.size()));
    for (const boardchecks::CheckGroup &group : checks.groups)
        EXPECT_GE(group.issues.size(), 3) << boardchecks::checkTitle(group.flag).toStdString();
}

TEST_F(BoardChecksSimTest, OpenIssuesOfBoardOneCarryCommittedDatesAndSomeHaveNoStatus)
{
    const IssueHistory *history = m_store.history(acme);
    ASSERT_NE(history, nullptr);
    const QDateTime today = QDateTime::currentDateTimeUtc().date().startOfDay(QTimeZone::utc());
    int overdue = 0, thisWeek = 0, later = 0, withoutStatus = 0;
    for (const IssueRecord &issue : history->issues) {
        const IssueProjectFields *fields = issue.fieldsInProject(1);
        if (!fields)
            continue;
        // Counted before the date is looked at, so an issue lacking both Status and Committed
        // still counts.
        if (!fields->values.get(QStringLiteral("Status")))
            ++withoutStatus;
        const IssueFieldValue *committed = fields->values.get(QStringLiteral("Committed"));
        if (!committed || !committed->asDate())
            continue;
        EXPECT_FALSE(issue.closedAt) << issue.number;
        // Today itself belongs to this week and the seventh day after it to later: if today is the
        // 10th, the 9th is overdue, the 10th to the 16th are this week, and the 17th is later. The
        // conditional picks the counter itself, so the increment reaches exactly one of the three.
        const QDateTime due = committed->asDate()->date;
        (due < today ? overdue : due < today.addDays(7) ? thisWeek : later) += 1;
    }
    EXPECT_GE(overdue, 1);
    EXPECT_GE(thisWeek, 1);
    EXPECT_GE(later, 1);
    EXPECT_GE(withoutStatus, 3);
}

} // namespace
