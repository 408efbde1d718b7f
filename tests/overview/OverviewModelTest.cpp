// The overview's content as its stores change: the sync state, the delivery numbers handed in, the
// goals and the window, with GitHub played by fakes.
#include "overview/OverviewModel.h"

#include "foundation/Async.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "metrics/MetricsStore.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "ui/RelativeDateText.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

const QString acme = QStringLiteral("acme");
const QDateTime now(QDate(2026, 3, 18), QTime(12, 0), Qt::UTC);

class OverviewModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_auth.setToken(QStringLiteral("test-token"));
        MetricsStore::Dependencies dependencies = MetricsStore::defaultDependencies();
        dependencies.searchMerged = [this](GitHubAPI, QString, RequestContext, GitHubAPI::ProgressCallback,
                                           bool) -> QCoro::Task<MergedSearchResult> {
            if (m_duringSync)
                m_duringSync();
            throw APIError::http(500, QStringLiteral("boom"));
            co_return MergedSearchResult{};
        };
        m_store = std::make_unique<MetricsStore>(m_auth, m_activity, m_accounts, std::move(dependencies));
        m_store->setClock([] { return now; });
        m_store->setCalendar(IsoCalendar{});
        m_configs->addSlices(orgsettings::registerSlices);
    }

    OverviewModel::Sources sources(QString windowId = QStringLiteral("main-1"))
    {
        OverviewModel::Sources s;
        s.metrics = m_store.get();
        s.configs = m_configs.get();
        s.preferences = &m_preferences;
        s.windowId = std::move(windowId);
        s.evaluateGoals = [this](const OrgMetrics &, const MetricGoals::Targets &targets) {
            m_evaluatedWith.append(targets);
            QList<GoalResult> results;
            if (targets.cycleTimeHours)
                results.append(GoalResult{QStringLiteral("Cycle time"), {}, {}, true, {}, {}});
            if (targets.mergedPerWeek)
                results.append(GoalResult{QStringLiteral("Merged"), {}, {}, std::nullopt, {}, {}});
            return results;
        };
        return s;
    }

    relative::ScopedNowOverride m_pinned{now};
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    std::unique_ptr<MetricsStore> m_store;
    std::unique_ptr<UserDatabase> m_database = std::make_unique<UserDatabase>(m_preferences);
    std::unique_ptr<OrgConfigStore> m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    std::function<void()> m_duringSync;
    QList<MetricGoals::Targets> m_evaluatedWith;
};

TEST_F(OverviewModelTest, WithoutNumbersItSaysWhetherTheyAreComingOrFailed)
{
    OverviewModel model(sources(), acme);
    const OverviewContent &idle = model.content();
    EXPECT_EQ(idle.deliveryTitle, QStringLiteral("Delivery · last 30 days"));
    EXPECT_EQ(idle.ciTitle, QStringLiteral("CI · last 30 days"));
    EXPECT_EQ(idle.comparisonCaption, QStringLiteral("Changes against the 30 days before"));
    EXPECT_TRUE(idle.noMetricsYet);
    EXPECT_FALSE(idle.fetchingNotice);
    EXPECT_FALSE(idle.syncError);
    EXPECT_FALSE(idle.hasMetrics);

    std::optional<OverviewContent> during;
    m_duringSync = [&] { during = model.content(); };
    QSignalSpy changed(&model, &OverviewModel::contentChanged);
    async::runToCompletion(model.retrySync());
    ASSERT_TRUE(during);
    EXPECT_TRUE(during->syncing);
    EXPECT_EQ(during->fetchingNotice, overviewtext::fetchingNotice(MetricsWindow{30}));
    EXPECT_FALSE(during->noMetricsYet);

    const OverviewContent &failed = model.content();
    EXPECT_FALSE(failed.syncing);
    ASSERT_TRUE(failed.syncError);
    EXPECT_TRUE(failed.syncError->startsWith(QStringLiteral("Metrics sync failed: ")));
    EXPECT_TRUE(failed.syncError->contains(QStringLiteral("boom")));
    EXPECT_FALSE(failed.fetchingNotice);
    EXPECT_FALSE(failed.noMetricsYet) << "the banner says it";
    EXPECT_GE(changed.count(), 2);
}

TEST_F(OverviewModelTest, NumbersFillTheTilesAndEqualNumbersChangeNothing)
{
    OverviewModel model(sources(), acme);
    auto metrics = std::make_shared<OrgMetrics>();
    metrics->window = MetricsWindow{30};
    metrics->opened = 4;
    QSignalSpy changed(&model, &OverviewModel::contentChanged);
    model.setMetrics(metrics);
    ASSERT_EQ(changed.count(), 1);
    const OverviewContent &content = model.content();
    EXPECT_TRUE(content.hasMetrics);
    EXPECT_FALSE(content.noMetricsYet);
    EXPECT_EQ(content.summaryTiles.size(), 4);
    EXPECT_EQ(content.flowTiles.size(), 6);
    EXPECT_EQ(content.flowTiles[0].value, QStringLiteral("4"));
    EXPECT_EQ(content.stages.size(), 4);
    EXPECT_EQ(content.comparisonCaption, QStringLiteral("No history for the 30 days before yet"));
    EXPECT_FALSE(content.scopeNote);
    EXPECT_FALSE(content.goalsLine) << "no goals configured";
    EXPECT_TRUE(m_evaluatedWith.isEmpty());

    model.setMetrics(std::make_shared<OrgMetrics>(*metrics));
    EXPECT_EQ(changed.count(), 1) << "the same numbers again";

    auto scoped = std::make_shared<OrgMetrics>(*metrics);
    scoped->isTeamScoped = true;
    scoped->previous = DeliverySummary{};
    model.setMetrics(scoped);
    EXPECT_EQ(model.content().scopeNote, QStringLiteral("Scoped to PRs authored by the team. PRs opened is org-wide."));
    EXPECT_EQ(model.content().comparisonCaption, QStringLiteral("Changes against the 30 days before"));
}

TEST_F(OverviewModelTest, TheGoalsLineCountsTheOrganisationsGoals)
{
    OverviewModel model(sources(), acme);
    auto metrics = std::make_shared<OrgMetrics>();
    model.setMetrics(metrics);
    m_configs->updateGoals(acme, QString(), [](MetricGoals::Targets &targets) {
        targets.cycleTimeHours = 24;
        targets.mergedPerWeek = 5;
    });
    ASSERT_FALSE(m_evaluatedWith.isEmpty());
    EXPECT_EQ(m_evaluatedWith.last().cycleTimeHours, 24);
    EXPECT_EQ(model.content().goalResults.size(), 2);
    EXPECT_EQ(model.content().goalsLine, (overviewtext::GoalsLine{QStringLiteral("1 of 2 goals on track"), false}));
}

TEST_F(OverviewModelTest, EveryPageOfAWindowFollowsItsWindow)
{
    OverviewModel first(sources(), acme);
    OverviewModel second(sources(), acme);
    OverviewModel otherWindow(sources(QStringLiteral("main-2")), acme);
    QSignalSpy followed(&second, &OverviewModel::windowChanged);
    first.setWindow(MetricsWindow{-1});
    EXPECT_EQ(WindowState(QStringLiteral("main-1"), m_preferences).get<qint64>(QStringLiteral("metricsWindowDays")), -1);
    EXPECT_EQ(followed.count(), 1);
    EXPECT_EQ(second.content().deliveryTitle, QStringLiteral("Delivery · this month"));
    EXPECT_EQ(second.content().comparisonCaption, QStringLiteral("Changes against last month to the same day"));
    EXPECT_EQ(otherWindow.content().deliveryTitle, QStringLiteral("Delivery · last 30 days"));

    // Without a window id, the window lives in the page alone.
    OverviewModel::Sources memory = sources();
    memory.preferences = nullptr;
    OverviewModel alone(memory, acme);
    alone.setWindow(MetricsWindow{7});
    EXPECT_EQ(alone.window(), MetricsWindow{7});
    EXPECT_EQ(alone.content().investmentsTitle, QStringLiteral("Investments · last 7 days"));
}

TEST_F(OverviewModelTest, AHistoryThatDoesNotReachBackSaysHowFarItGoes)
{
    // A history written by an earlier run, covering only the last ten days.
    MetricsHistory history = MetricsHistory::empty(acme, now.addDays(-10));
    history.syncedAt = now;
    files::writeAtomically(MetricsStore::cachePath(acme), json::encode(history));
    async::runToCompletion(m_store->load(acme));
    ASSERT_NE(m_store->history(acme), nullptr);

    OverviewModel model(sources(), acme);
    ASSERT_TRUE(model.content().coverageNote);
    EXPECT_EQ(*model.content().coverageNote, coverageShortfallText(now.addDays(-10), IsoCalendar{}));
    model.setWindow(MetricsWindow{7});
    EXPECT_TRUE(model.content().coverageNote) << "a week and the week before need fourteen days";
    model.setWindow(MetricsWindow{3});
    EXPECT_FALSE(model.content().coverageNote) << "three days and the three before fit in ten";
}

} // namespace
