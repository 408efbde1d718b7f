// The workflow page against the simulated GitHub: opened on a synced history, it fetches the jobs
// of the window's latest finished runs (as many as the job-run limit says) and shows them in its
// tiles and jobs table; a run's page fetches that run's jobs and draws them on its timeline.
#include "actions/ActionsPages.h"
#include "actions/ActionsStore.h"
#include "actions/views/ActionsDetailPages.h"
#include "actions/views/ActionsPage.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "overview/StatTileView.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "stats/StatsTable.h"
#include "storage/SyncActivity.h"
#include "support/QtPrinters.h"
#include "ui/ChartView.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Store, metrics and page environment share one clock held at the time the simulator reports, so
// they agree on where the 30-day window begins. The history is synced before a test body starts,
// because the pages and the metrics are both built from it.
class ActionsPagesSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal failure in the base class ends only its own SetUp, so it is looked for here
        // before the simulator is asked for its time.
        if (HasFatalFailure())
            return;
        m_now = QDateTime::fromString(m_sim.info().value(QStringLiteral("now")).toString(), Qt::ISODate).toUTC();
        m_auth.setToken(m_token);
        m_store.setClock([this] { return m_now; });
        async::runToCompletion(m_store.sync(QStringLiteral("acme"), 30, {}, true));
        ASSERT_NE(m_store.history(QStringLiteral("acme")), nullptr);
        m_metrics = ActionsMetrics::compute(*m_store.history(QStringLiteral("acme")), MetricsWindow{30}, OrgFilters{}, m_now);
        ASSERT_FALSE(m_metrics.workflows.isEmpty());
    }

    ActionsPageEnvironment environment()
    {
        ActionsPageEnvironment e;
        e.org = QStringLiteral("acme");
        e.webHost = github::webUrl(m_preferences);
        e.clock = [this] { return m_now; };
        e.openUrl = [](const QUrl &) { return true; };
        return e;
    }

    // Counts the logged requests from index from onwards whose path ends in "/jobs". Take from as
    // the log's size just before the action under test; it must not exceed the present size, since
    // the iterator is moved on by it unchecked.
    qsizetype jobRequestsSince(qsizetype from) const
    {
        const QList<QJsonObject> log = m_sim.requestLog();
        return std::count_if(log.cbegin() + from, log.cend(), [](const QJsonObject &entry) {
            return entry.value(QStringLiteral("path")).toString().endsWith(u"/jobs");
        });
    }

    QDateTime m_now;
    QTemporaryDir m_folder;
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    // Members are built in declaration order, so the preferences, token store, activity and folder
    // must stay declared above the store constructed from them. They are also destroyed after it.
    ActionsStore m_store{m_auth, m_activity, m_preferences, m_folder.path()};
    ActionsMetrics m_metrics;
};

TEST_F(ActionsPagesSimTest, AWorkflowPageFetchesTheJobsOfItsLatestRunsIntoItsTable)
{
    const WorkflowStats &workflow = m_metrics.workflows.first();
    // A limit of 0 means every finished run. With at least six of them, the limit of 6 set next is
    // what decides the number of requests.
    ASSERT_GE(workflowpage::jobRuns(workflow, 0).size(), 6);
    actionsJobRunLimit.set(6, m_preferences);
    const qsizetype logged = m_sim.requestLog().size();

    WorkflowPage page(m_store, m_preferences, environment(), workflow, m_metrics.windowStart, m_metrics.hasPrevious);
    EXPECT_EQ(page.jobsTexts(), QStringList{QStringLiteral("No jobs fetched.")});
    page.resize(1100, 1800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The loading flag is also false before a load begins, so the wait asks for the table as well;
    // otherwise it could end before the first request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_store.isLoadingJobs(workflow.id) && page.jobsTable(); }, 20000));

    EXPECT_EQ(jobRequestsSince(logged), 6) << "one request for each of the latest six finished runs";
    ASSERT_NE(page.jobTiles(), nullptr);
    EXPECT_EQ(page.jobTiles()->tiles()[0]->tile().detail,
              QStringLiteral("From 6 of ") + QString::number(workflow.runs.size()) + QStringLiteral(" runs"));
    EXPECT_FALSE(page.jobsTable()->displayedIDs().isEmpty());
    EXPECT_EQ(page.jobsTexts(), QStringList{workflowpage::jobsCaption(6)});

    // Shown again with the same key, the finished runs' jobs are not fetched again.
    page.hide();
    const qsizetype again = m_sim.requestLog().size();
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_store.isLoadingJobs(workflow.id); }, 5000));
    EXPECT_EQ(jobRequestsSince(again), 0);
}

TEST_F(ActionsPagesSimTest, ARunPageFetchesItsJobsAndDrawsThemARowEach)
{
    // A limit of 1 gives the first finished run in the workflow's list; a run still going is
    // passed over.
    const WorkflowRun run = workflowpage::jobRuns(m_metrics.workflows.first(), 1).first();
    RunPage page(m_store, environment(), run);
    page.resize(1100, 1200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.timeline() != nullptr; }, 20000));
    const QList<WorkflowJob> jobs = runpage::currentJobs(m_store.history(QStringLiteral("acme")), run);
    ASSERT_FALSE(jobs.isEmpty());
    EXPECT_EQ(page.timeline()->chart()->chart().rows.size(), jobtimeline::rowJobs(jobs).size());
    // Whether the simulator's link lies on the configured host is left open: the button must exist
    // exactly when the link check accepts the run's URL.
    EXPECT_EQ(page.openOnGitHub() != nullptr, actionslinks::onWebHost(run.url, github::webUrl(m_preferences)).has_value());
}

TEST_F(ActionsPagesSimTest, TheCIPagesSummaryDimsWhileASyncRuns)
{
    Preferences preferences;
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    ActionsPage page(m_store, configs, m_preferences, ActionsPage::Environment{QStringLiteral("acme"), {}, {}, [this] { return m_now; }});
    page.resize(1100, 1200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.metrics().has_value() && !m_store.isSyncing(QStringLiteral("acme")); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.summaryOpacity() == 1.0; }, 2000));
    bool dimmed = false;
    // The half opacity is noted from the signal, not by polling, as a short sync could start and
    // end between two polls. Once set, dimmed stays set.
    QObject::connect(&m_store, &ActionsStore::syncingChanged, &page, [&] {
        if (m_store.isSyncing(QStringLiteral("acme")))
            dimmed = dimmed || page.summaryOpacity() == 0.5;
    });
    page.refresh(true);
    // Not syncing is also true before the refresh takes hold, so the wait needs dimmed too, which
    // proves that a sync was seen running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_store.isSyncing(QStringLiteral("acme")) && dimmed; }, 20000))
        << "half opacity while the sync ran";
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.summaryOpacity() == 1.0; }, 2000));
}

} // namespace
