// The Issue flow page as the program builds it, against the simulated GitHub: showing it syncs the
// organisation's issues with their board history, and its numbers are those of that history; a
// failed sync says so, and its retry syncs again, forced.
#include "flow/FlowFeature.h"
#include "flow/IssueMetrics.h"
#include "flow/IssuesStatsView.h"

#include "boards/ProjectStore.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueViews.h"
#include "issues/ItemSelections.h"
#include "org/OrgSettingsSections.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "stats/StatsTable.h"
#include "support/SimTest.h"
#include "ui/AvatarCache.h"
#include "ui/Banner.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

template<typename Done>
bool waitFor(Done done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

class IssueFlowSimTest : public SimFixture<IssueListFixture>
{
protected:
    void SetUp() override
    {
        SimFixture<IssueListFixture>::SetUp();
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        m_shell.provide(m_issues);
        m_shell.provide(m_configs);
        m_shell.provide(m_preferences);
        m_shell.provide(m_avatars);
        m_shell.provide(m_orgs);
        m_shell.provide(m_projects);
        m_shell.provide(m_issueViews);
        m_shell.provide(m_sections);
        flowviews::registerFeature(m_shell);
    }

    //! The page the Issue flow tab shows for acme, shown.
    IssuesStatsView *showPage()
    {
        const TopLevelPage *flow = m_shell.pages().find(PageId{QStringLiteral("Issue flow")});
        if (!flow)
            return nullptr;
        m_parent.resize(1000, 2600);
        PageEnvironment environment{acme, {}};
        // The window's "Open in New Tab" and "Open in New Window", as a row's menu asks for them.
        environment.addOpenElsewhere = [this](QMenu &menu, const DetailSelection &destination) {
            menu.addAction(QStringLiteral("Open in New Tab"), [this, destination] { m_openedElsewhere.append(destination); });
        };
        auto *page = qobject_cast<IssuesStatsView *>(flow->make(environment, &m_parent));
        m_parent.show();
        return page;
    }

    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    IssueViews m_issueViews;
    OrgSettingsSectionRegistry m_sections;
    AvatarCache m_avatars;
    Shell m_shell;
    QWidget m_parent;
    QList<DetailSelection> m_openedElsewhere;
};

} // namespace

TEST_F(IssueFlowSimTest, ShowingThePageSyncsTheHistoryAndItsNumbersAreThatHistorys)
{
    IssuesStatsView *page = showPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([page] { return page->state() == QStringLiteral("sections"); }))
        << m_issues.error(acme).value_or(QString()).toStdString();
    // The page reads the new history after the events under way, then computes on a worker.
    ASSERT_TRUE(waitFor([page] {
        page->report().settle();
        return !page->tiles().isEmpty();
    }));

    const IssueHistory *history = m_issues.history(acme);
    ASSERT_NE(history, nullptr);
    const IssueMetrics metrics(history->issues, MetricsWindow{30}, std::nullopt, m_configs.config(acme),
                               QDateTime::currentDateTimeUtc());
    ASSERT_GT(metrics.completed.size(), 0) << "the world completes issues every week";
    ASSERT_GT(metrics.inProgress.size(), 0);
    ASSERT_EQ(page->tiles().size(), 8);
    EXPECT_EQ(page->tiles()[0].value, QString::number(metrics.completed.size()));
    EXPECT_EQ(page->tiles()[3].value, QString::number(metrics.inProgress.size()));
    EXPECT_EQ(page->inProgress().rows().size(), metrics.inProgress.size());
    EXPECT_FALSE(page->breakdown()->displayedIDs().isEmpty());

    // The boards' fields of the issues in progress order them.
    QStringList options;
    for (int i = 0; i < page->orderPicker()->count(); ++i)
        options.append(page->orderPicker()->itemText(i));
    EXPECT_EQ(options.first(), QStringLiteral("Time in progress"));
    EXPECT_TRUE(options.contains(QStringLiteral("Engineering Roadmap \u203a Priority"))) << options.join(u'|').toStdString();

    // A row's menu opens its issue elsewhere, by its reference.
    const std::unique_ptr<QMenu> menu = page->inProgressMenu(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().first()->trigger();
    ASSERT_EQ(m_openedElsewhere.size(), 1);
    const auto *reference = m_openedElsewhere.first().as<IssueReferenceSelection>();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->reference.id, page->inProgress().rows().first().id());
    EXPECT_EQ(reference->reference.org, acme);
    EXPECT_EQ(page->inProgressMenu(int(page->inProgress().rows().size())), nullptr);
}

TEST_F(IssueFlowSimTest, AFailedSyncSaysSoAndItsRetrySyncsAgain)
{
    // Every issue search fails for a while.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 100},
                                           {QStringLiteral("match"), QStringLiteral("pageInfo")}}));
    IssuesStatsView *page = showPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([page] { return page->state() == QStringLiteral("error"); }));
    Banner *banner = nullptr;
    ASSERT_TRUE(waitFor([&] {
        banner = page->findChild<Banner *>();
        return banner && banner->retryButton();
    }));

    m_sim.clearFaults();
    banner->retryButton()->click();
    ASSERT_TRUE(waitFor([page] { return page->state() == QStringLiteral("sections"); }))
        << m_issues.error(acme).value_or(QString()).toStdString();
    EXPECT_EQ(m_issues.error(acme), std::nullopt);
}
