// The overview's content as its stores change: the sync state, the delivery numbers handed in, the
// goals and the window, with GitHub played by fakes.
#include "overview/OverviewModel.h"
#include "support/FeatureSlices.h"
#include "metrics/MetricsSettings.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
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
#include <QThreadPool>

namespace {

const QString acme = QStringLiteral("acme");
const QDateTime now(QDate(2026, 3, 18), QTime(12, 0), Qt::UTC);

// Runs the model against a real metrics store and config store whose only fake is the merged
// search. That search always fails, so tests that need numbers put a history on disk with
// writeHistory and have the store load it. Models are locals of the tests and go before the
// fixture's members, which they use through plain pointers.
class OverviewModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_auth.setToken(QStringLiteral("test-token"));
        MetricsStore::Dependencies dependencies = MetricsStore::defaultDependencies();
        // Replaces one dependency and keeps the defaults for the rest. It has to happen before the
        // store is built, because the dependencies are moved into it.
        dependencies.searchMerged = [this](GitHubAPI, QString, RequestContext, GitHubAPI::ProgressCallback,
                                           bool) -> QCoro::Task<MergedSearchResult> {
            // Most tests leave the hook unset, and calling an empty std::function would throw
            // std::bad_function_call instead of the APIError meant here.
            if (m_duringSync)
                m_duringSync();
            throw APIError::http(500, QStringLiteral("boom"));
            // Never reached, but it makes the lambda a coroutine: the error is then kept in the
            // task and thrown where the store awaits it, not out of the call itself.
            co_return MergedSearchResult{};
        };
        m_store = std::make_unique<MetricsStore>(m_auth, m_activity, m_accounts, std::move(dependencies));
        // The same moment that m_pinned gives the relative dates; the two must agree, or the
        // window and the texts about it would count from different days.
        m_store->setClock([] { return now; });
        m_store->setCalendar(IsoCalendar{});
        // Registered before a test body runs, so the goals tests can write their targets straight
        // away.
        m_configs->addSlices(registerFeatureSlices);
    }

    // Lends the fixture's stores to a model. Models made with the default id belong to the same
    // window and share its chosen period; another id makes a separate window.
    OverviewModel::Sources sources(QString windowId = QStringLiteral("main-1"))
    {
        OverviewModel::Sources s;
        s.metrics = m_store.get();
        s.configs = m_configs.get();
        s.preferences = &m_preferences;
        s.windowId = std::move(windowId);
        return s;
    }

    // The order of these members matters: the stores are built from the preferences, accounts and
    // database declared above them, and C++ destroys members in reverse, so each store goes before
    // what it was built from.
    relative::ScopedNowOverride m_pinned{now};
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    std::unique_ptr<MetricsStore> m_store;
    std::unique_ptr<UserDatabase> m_database = std::make_unique<UserDatabase>(m_preferences);
    std::unique_ptr<OrgConfigStore> m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    // Called inside the fake search, the one moment at which a test can look at the model while a
    // sync is under way.
    std::function<void()> m_duringSync;

    //! acme's history as an earlier run left it: covering from `coveredFrom`, with `merged` pull
    //! requests by ana and ben merged over the last three weeks, half of them reviewed.
    void writeHistory(const QDateTime &coveredFrom, int merged)
    {
        MetricsHistory history = MetricsHistory::empty(acme, coveredFrom);
        history.syncedAt = now;
        // Odd numbers are ana's and reviewed, even ones ben's and not. With six, ana has 1, 3 and
        // 5, and 2, 4 and 6 were merged without review.
        for (int n = 1; n <= merged; ++n) {
            MetricPullRequest pr;
            pr.id = QStringLiteral("PR_%1").arg(n);
            pr.number = n;
            pr.title = QStringLiteral("Change %1").arg(n);
            pr.url = QUrl(QStringLiteral("https://github.com/acme/web/pull/%1").arg(n));
            pr.repo = QStringLiteral("acme/web");
            pr.author = Person{n % 2 ? QStringLiteral("ana") : QStringLiteral("ben"), std::nullopt, std::nullopt};
            // One merge a day going back from now, so the first six all lie within the last seven
            // days.
            pr.mergedAt = now.addDays(-n);
            // Open for two hours, with the review of the odd ones an hour before the merge: a
            // cycle time of 2h and a first review after 1h, figures the goals tests rely on.
            pr.createdAt = pr.mergedAt.addSecs(-7200);
            if (n % 2)
                pr.reviews.append(MetricReview{QStringLiteral("cy"), QStringLiteral("APPROVED"), pr.mergedAt.addSecs(-3600)});
            history.pullRequests.insert(pr.id, pr);
        }
        // Written where the store keeps its cache and then loaded, so the numbers arrive without a
        // sync, which would fail here.
        files::writeAtomically(MetricsStore::cachePath(acme), json::encode(history));
        async::runToCompletion(m_store->load(acme));
        // A fatal failure in a helper only leaves the helper; the calling test goes on.
        ASSERT_NE(m_store->history(acme), nullptr);
    }
};

// Follows one model through idle, syncing and failed. In each state one notice speaks and the
// others stay silent, so the page doesn't say the same thing twice.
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
    EXPECT_EQ(idle.waitingNotice, overviewtext::awaitingFirstSyncNotice()) << "the section says what it waits for";

    std::optional<OverviewContent> during;
    // Takes a copy, because by the time the sync returns the model has moved on to the failed
    // state. The optional stays empty if the search was never reached, which the assertion after
    // the sync catches.
    m_duringSync = [&] { during = model.content(); };
    QSignalSpy changed(&model, &OverviewModel::contentChanged);
    async::runToCompletion(model.sync(true));
    ASSERT_TRUE(during);
    EXPECT_TRUE(during->syncing);
    EXPECT_EQ(during->fetchingNotice, overviewtext::fetchingNotice(MetricsWindow{30}));
    EXPECT_FALSE(during->noMetricsYet);
    EXPECT_FALSE(during->waitingNotice) << "the fetching notice says it";

    const OverviewContent &failed = model.content();
    EXPECT_FALSE(failed.syncing);
    ASSERT_TRUE(failed.syncError);
    EXPECT_TRUE(failed.syncError->startsWith(QStringLiteral("Metrics sync failed: ")));
    EXPECT_TRUE(failed.syncError->contains(QStringLiteral("boom")));
    EXPECT_FALSE(failed.fetchingNotice);
    EXPECT_FALSE(failed.noMetricsYet) << "the banner says it";
    EXPECT_FALSE(failed.waitingNotice);
    // At least one change as the sync starts and one as it fails; more are allowed.
    EXPECT_GE(changed.count(), 2);
}

TEST_F(OverviewModelTest, NumbersFillTheTilesAndEqualNumbersChangeNothing)
{
    // A window of 30 days and the 30 before it need 60 days, so 100 days of history leave no
    // coverage note.
    writeHistory(now.addDays(-100), 6);
    OverviewModel model(sources(), acme);
    // A history at hand whose numbers are still worked out on the worker: said so, not left blank.
    EXPECT_EQ(model.content().waitingNotice, overviewtext::computingNotice(MetricsWindow{30}));
    EXPECT_EQ(model.content().waitingNotice, QStringLiteral("Working out the numbers of the last 30 days."));
    QSignalSpy changed(&model, &OverviewModel::contentChanged);
    // Waits for the worker's result and delivers it. All the numbers arrive in one change, not one
    // for each section.
    model.report().settle();
    ASSERT_EQ(changed.count(), 1);
    const OverviewContent &content = model.content();
    ASSERT_TRUE(content.hasMetrics);
    EXPECT_FALSE(content.noMetricsYet);
    EXPECT_FALSE(content.waitingNotice);
    ASSERT_EQ(content.summaryTiles.size(), 4);
    EXPECT_EQ(content.summaryTiles[0].value, QStringLiteral("6"));
    EXPECT_EQ(content.summaryTiles[1].value, QStringLiteral("2.0h")) << "every cycle took two hours";
    // Numbers 2, 4 and 6 have no review.
    EXPECT_EQ(content.summaryTiles[3].value, QStringLiteral("3"));
    EXPECT_EQ(content.flowTiles.size(), 6);
    EXPECT_EQ(content.stages.size(), 4);
    EXPECT_FALSE(content.weeks.isEmpty());
    EXPECT_EQ(content.comparisonCaption, QStringLiteral("Changes against the 30 days before"));
    EXPECT_FALSE(content.scopeNote);
    EXPECT_FALSE(content.coverageNote);
    EXPECT_FALSE(content.goalsLine) << "no goals configured";

    // The same numbers again (a new day, nothing moved) leave the page alone.
    model.report().recompute();
    model.report().settle();
    EXPECT_EQ(changed.count(), 1);

    // A team: its authors' pull requests only, said above the numbers.
    Team team;
    team.slug = QStringLiteral("core");
    // Leaves ana's pull requests 1, 3 and 5, so the merged count drops from 6 to 3.
    team.members = {QStringLiteral("ana")};
    model.setTeam(team);
    model.report().settle();
    EXPECT_EQ(model.content().scopeNote, QStringLiteral("Scoped to PRs authored by the team. PRs opened is org-wide."));
    EXPECT_EQ(model.content().summaryTiles[0].value, QStringLiteral("3"));
}

TEST_F(OverviewModelTest, TheGoalsLineCountsTheGoalsInForce)
{
    writeHistory(now.addDays(-100), 6);
    OverviewModel model(sources(), acme);
    model.report().settle();
    // The organisation's targets: 2h of cycle time is within 24h, but 1h to the first review is
    // over 0.5h. That makes one of two, and the flag, which is true only when every goal is met,
    // is false.
    metricssettings::updateGoals(*m_configs, acme, QString(), [](MetricGoals::Targets &targets) {
        targets.cycleTimeHours = 24;
        targets.firstReviewHours = 0.5;
    });
    model.report().settle();
    EXPECT_EQ(model.content().goalResults.size(), 2);
    EXPECT_EQ(model.content().goalsLine, (overviewtext::GoalsLine{QStringLiteral("1 of 2 goals on track"), false}))
        << "two hours of cycle time meet a day; an hour to the first review misses half an hour";

    // A team's own threshold replaces the organisation's.
    metricssettings::updateGoals(*m_configs, acme, QStringLiteral("core"), [](MetricGoals::Targets &targets) { targets.firstReviewHours = 2; });
    Team team;
    team.slug = QStringLiteral("core");
    // Both authors are members, so the team's numbers equal the organisation's and only the
    // changed threshold can turn the result.
    team.members = {QStringLiteral("ana"), QStringLiteral("ben")};
    model.setTeam(team);
    model.report().settle();
    EXPECT_EQ(model.content().goalsLine, (overviewtext::GoalsLine{QStringLiteral("2 of 2 goals on track"), true}));
}

TEST_F(OverviewModelTest, APageThatGoesWhileItsNumbersAreComputedLeavesNothingBehind)
{
    writeHistory(now.addDays(-100), 40);
    // Repeated because the outcome depends on timing: a page may go before, during or after its
    // computation on the worker.
    for (int round = 0; round < 20; ++round) {
        auto model = std::make_unique<OverviewModel>(sources(), acme);
        // The computation starts on a worker at the next turn, and the page goes right after.
        QCoreApplication::sendPostedEvents();
        // Alternates between 30 and 7 days to ask for new numbers while earlier ones may still be
        // in progress.
        model->setWindow(MetricsWindow{round % 2 ? 7 : 30});
        QCoreApplication::sendPostedEvents();
        model.reset();
    }
    // What the workers finish after their pages went reaches nobody.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    // A new page on the same stores still gets its numbers, so the abandoned computations did not
    // block later ones.
    OverviewModel last(sources(), acme);
    last.report().settle();
    EXPECT_TRUE(last.content().hasMetrics);
}

// The first two models share the window main-1 and the third belongs to main-2, so a choice made
// in the first must reach the second and leave the third at 30 days.
TEST_F(OverviewModelTest, EveryPageOfAWindowFollowsItsWindow)
{
    OverviewModel first(sources(), acme);
    OverviewModel second(sources(), acme);
    OverviewModel otherWindow(sources(QStringLiteral("main-2")), acme);
    QSignalSpy followed(&second, &OverviewModel::windowChanged);
    // A length of -1 stands for the current month, and the comparison then runs to the same day of
    // last month.
    first.setWindow(MetricsWindow{-1});
    // The choice is stored under the window's id, not with the page that made it.
    EXPECT_EQ(WindowState(QStringLiteral("main-1"), m_preferences).get<qint64>(QStringLiteral("metricsWindowDays")), -1);
    EXPECT_EQ(followed.count(), 1);
    EXPECT_EQ(second.content().deliveryTitle, QStringLiteral("Delivery · this month"));
    EXPECT_EQ(second.content().comparisonCaption, QStringLiteral("Changes against last month to the same day"));
    EXPECT_EQ(otherWindow.content().deliveryTitle, QStringLiteral("Delivery · last 30 days"));

    // Without a window id, the window lives in the page alone.
    OverviewModel::Sources memory = sources();
    // The id is still main-1, whose stored choice is now this month; with no preferences to use,
    // the page holds its own 7 days.
    memory.preferences = nullptr;
    OverviewModel alone(memory, acme);
    alone.setWindow(MetricsWindow{7});
    EXPECT_EQ(alone.window(), MetricsWindow{7});
    EXPECT_EQ(alone.content().investmentsTitle, QStringLiteral("Investments · last 7 days"));
}

TEST_F(OverviewModelTest, AHistoryThatDoesNotReachBackSaysHowFarItGoes)
{
    // A history written by an earlier run, covering only the last ten days.
    writeHistory(now.addDays(-10), 0);

    OverviewModel model(sources(), acme);
    // Present without settling the report first, and asserted because the next line dereferences
    // it. The default 30 days would need 60 with the period before, and only ten are covered.
    ASSERT_TRUE(model.content().coverageNote);
    EXPECT_EQ(*model.content().coverageNote, coverageShortfallText(now.addDays(-10), IsoCalendar{}));
    model.setWindow(MetricsWindow{7});
    EXPECT_TRUE(model.content().coverageNote) << "a week and the week before need fourteen days";
    model.setWindow(MetricsWindow{3});
    EXPECT_FALSE(model.content().coverageNote) << "three days and the three before fit in ten";
}

} // namespace
