// The overview pages of the demo world as a window shows them: the simulated GitHub's acme with its
// snapshot and a year of merged pull requests, rendered offscreen.
#include "app/AppContext.h"
#include "app/PageTable.h"
#include "app/MainFrame.h"
#include "app/PageStack.h"
#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "actions/ActionsStore.h"
#include "actions/views/ActionsFeature.h"
#include "investments/views/InvestmentsFeature.h"
#include "issues/IssueStore.h"
#include "metrics/MetricsSettings.h"
#include "org/OrgConfigStore.h"
#include "metrics/MetricsStore.h"
#include "overview/InsightSections.h"
#include "metrics/MetricsWindowPicker.h"
#include "metrics/WeeklyCycleTimeChart.h"
#include "metrics/WeeklyThroughputChart.h"
#include "ui/ChartView.h"
#include "ui/ChartWeeks.h"
#include "org/OrgStore.h"
#include "overview/OverviewSections.h"
#include "overview/OverviewView.h"
#include "workload/WorkloadFrame.h"
#include "overview/StageBlock.h"
#include "overview/StatTileView.h"
#include "storage/HiddenStore.h"
#include "storage/SyncRefresh.h"
#include "workload/WorkloadCache.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/RelativeDateText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QScrollBar>
#include <QTest>

namespace {

const QString acme = QStringLiteral("acme");

class OverviewPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        GitHubSim &sim = GitHubSim::shared();
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        sim.useForApplication();
        m_now = QDateTime::fromString(sim.info().value(QStringLiteral("now")).toString(), Qt::ISODate).toUTC();
        ASSERT_TRUE(m_now.isValid());
        m_pinned.emplace(m_now);
        async::runToCompletion(m_context.start());
        m_context.auth().setToken(sim.issueToken());
        m_context.auth().saveViewer(Viewer{sim.viewerLogin(), std::nullopt, std::nullopt});
        m_context.metrics().setClock([now = m_now] { return now; });
        overview::registerPages(m_context.shell());

        // What the window's refresh and the first sync bring: the snapshot and the merged history.
        async::runToCompletion(m_context.refresh().refresh({acme}));
        ASSERT_NE(m_context.orgs().snapshot(acme), nullptr);
        auto syncing = m_context.metrics().sync(acme, MetricsWindow{30}.fetchDays(m_now), true);
        async::runToCompletion(std::move(syncing));
        ASSERT_NE(m_context.metrics().history(acme), nullptr) << m_context.metrics().error(acme).value_or(QString()).toStdString();
    }

    //! A window's frame on the organisation, shown at the size the tests use.
    std::unique_ptr<MainFrame> showFrame(WindowNavigation &navigation)
    {
        auto frame = std::make_unique<MainFrame>(m_context, navigation);
        frame->resize(1200, 900);
        frame->show();
        return frame;
    }

    OverviewView *shownPage(MainFrame &frame)
    {
        QWidget *current = frame.pageStack()->currentPage();
        // The overview stands in the frame that waits for the workload; the flow page stands alone.
        if (auto *framed = qobject_cast<WorkloadFrame *>(current)) {
            EXPECT_TRUE(QTest::qWaitFor([framed] { return framed->page() != nullptr; }));
            current = framed->page();
        }
        auto *page = qobject_cast<OverviewView *>(current);
        if (page)
            page->model().report().settle();
        settleLayouts();
        return page;
    }

    //! Lets the layouts follow the new content, as the event loop's next turns would: each nested
    //! layout asks its parent again, and events posted while posted events are sent wait a round.
    static void settleLayouts()
    {
        for (int round = 0; round < 12; ++round)
            QCoreApplication::sendPostedEvents();
    }

    static bool isNumber(const QString &text) { return QRegularExpression(QStringLiteral("^\\d+$")).match(text).hasMatch(); }
    static bool isDuration(const QString &text)
    {
        return QRegularExpression(QStringLiteral("^(\\d+[sm]|\\d+([.,]\\d)?[hd])$")).match(text).hasMatch();
    }

    //! The page drawn offscreen has more than one colour: something was painted.
    static void expectPainted(QWidget *page)
    {
        const QImage image = page->grab().toImage();
        ASSERT_FALSE(image.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 3; y += 7)
            for (int x = 0; x < image.width() && colours.size() < 3; x += 7)
                colours.insert(image.pixel(x, y));
        EXPECT_GE(colours.size(), 3);
    }

    QDateTime m_now;
    std::optional<relative::ScopedNowOverride> m_pinned;
    AppContext m_context;
};

TEST_F(OverviewPageTest, TheRightNowTilesCountWhatTheSettingsAndTheWindowsTeamLeave)
{
    WindowNavigation navigation(acme);
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 900);
    frame.show();
    OverviewView *page = shownPage(frame);
    ASSERT_NE(page, nullptr);
    const auto tileValue = [&page](int index) { return page->attentionTiles()->tiles().value(index)->valueText(); };
    const std::optional<Workload> whole = m_context.workloads().workload(acme);
    ASSERT_TRUE(whole);
    ASSERT_GE(whole->openPullRequests().size(), 2);
    ASSERT_EQ(tileValue(0), QString::number(whole->openPullRequests().size()));

    // Hiding an open pull request takes it out of the count, as it leaves the sidebar's and the list's.
    const PullRequest *hidden = whole->openPullRequests().first();
    m_context.hidden().toggle(hidden->id);
    settleLayouts();
    const std::optional<Workload> lessOne = m_context.workloads().workload(acme);
    ASSERT_EQ(lessOne->openPullRequests().size(), whole->openPullRequests().size() - 1);
    EXPECT_EQ(tileValue(0), QString::number(lessOne->openPullRequests().size())) << "the hidden one is not counted";
    m_context.hidden().toggle(hidden->id);
    settleLayouts();
    EXPECT_EQ(tileValue(0), QString::number(whole->openPullRequests().size()));

    // The window's team narrows the tiles, the numbers and the note to that team.
    const OrgSnapshot &snapshot = *m_context.orgs().snapshot(acme);
    ASSERT_FALSE(snapshot.teams.isEmpty());
    const Team &team = snapshot.teams.first();
    frame.setTeamID(team.id);
    page = shownPage(frame);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->model().team());
    EXPECT_EQ(page->model().team()->id, team.id);
    const std::optional<Workload> narrowed = m_context.workloads().workload(acme, team.id);
    ASSERT_TRUE(narrowed);
    ASSERT_EQ(page->attentionTiles()->tiles().size(), 3) << "no unassigned issues for a team";
    EXPECT_EQ(tileValue(0), QString::number(narrowed->openPullRequests().size()));
    ASSERT_NE(page->model().metrics(), nullptr);
    EXPECT_TRUE(page->model().metrics()->isTeamScoped);
    // What changed names the team's people, not everyone in the organisation.
    QStringList named = page->model().explanationPeople().keys();
    QStringList teamPeople;
    for (const PersonWork &work : narrowed->people())
        teamPeople.append(work.person.login);
    named.sort();
    teamPeople.sort();
    EXPECT_EQ(named, teamPeople);
    EXPECT_LT(named.size(), snapshot.members.size());

    frame.setTeamID(std::nullopt);
    page = shownPage(frame);
    EXPECT_FALSE(page->model().team());
    EXPECT_EQ(page->attentionTiles()->tiles().size(), 4);
}

TEST_F(OverviewPageTest, TheOverviewOfTheDemoWorldShowsItsNumbers)
{
    WindowNavigation navigation(acme);
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 900);
    frame.show();
    OverviewView *page = shownPage(frame);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->part(), OverviewPart::Overview);

    QStringList titles;
    for (const OverviewSectionHeader *header : page->headers())
        titles.append(header->title());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Right now"), QStringLiteral("Delivery · last 30 days"),
                                   QStringLiteral("Investments · last 30 days"), QStringLiteral("CI · last 30 days")}));

    const std::optional<Workload> workload = m_context.workloads().workload(acme);
    ASSERT_TRUE(workload);
    ASSERT_EQ(page->attentionTiles()->tiles().size(), 4) << "the whole organisation: unassigned issues too";
    EXPECT_EQ(page->attentionTiles()->tiles()[0]->valueText(), QString::number(workload->openPullRequests().size()));
    for (const StatTileView *tile : page->attentionTiles()->tiles())
        EXPECT_TRUE(isNumber(tile->valueText())) << tile->titleText().toStdString();

    const QList<StatTileView *> &delivery = page->deliveryTiles()->tiles();
    ASSERT_EQ(delivery.size(), 4);
    ASSERT_NE(page->model().metrics(), nullptr);
    EXPECT_EQ(delivery[0]->valueText(), QString::number(page->model().metrics()->merged.size()));
    EXPECT_GT(delivery[0]->valueText().toInt(), 0) << "the demo world merges every week";
    EXPECT_TRUE(isDuration(delivery[1]->valueText())) << delivery[1]->valueText().toStdString();
    EXPECT_TRUE(isDuration(delivery[2]->valueText())) << delivery[2]->valueText().toStdString();
    EXPECT_TRUE(isNumber(delivery[3]->valueText()));
    EXPECT_TRUE(delivery[0]->detailText().endsWith(QStringLiteral(" a week")));
    EXPECT_TRUE(delivery[0]->isVisible());
    EXPECT_GT(page->deliveryTiles()->height(), 60) << "the grid is laid out for its tiles";
    EXPECT_EQ(page->syncBanner(), nullptr);
    EXPECT_EQ(page->fetchingNotice(), QString());
    expectPainted(page);

    // A tile opens its drill-down on the page stack.
    QTest::mouseClick(delivery[0], Qt::LeftButton);
    ASSERT_EQ(frame.pageStack()->model().path().size(), 1);
    EXPECT_EQ(frame.pageStack()->model().path().first(),
              DetailSelection(MetricDrillSelection{*delivery[0]->tile().drill}));
}

// The overview's tiles offer their drill-downs in a new tab or window through the window's own
// open-elsewhere items.
TEST_F(OverviewPageTest, ATilesMenuOpensItsDrillInANewTabOrWindow)
{
    WindowNavigation navigation(acme);
    MainFrame frame(m_context, navigation);
    QList<std::pair<DetailSelection, OpenPlacement>> opened;
    frame.setOpenElsewhere(OpenElsewhereAction{
        [&opened](const DetailSelection &destination, OpenPlacement placement) { opened.append({destination, placement}); },
        {}});
    frame.resize(1200, 900);
    frame.show();
    OverviewView *page = shownPage(frame);
    ASSERT_NE(page, nullptr);

    const QList<StatTileView *> tiles{page->attentionTiles()->tiles().value(0), page->deliveryTiles()->tiles().value(0)};
    for (StatTileView *tile : tiles) {
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->tile().clickable()) << tile->titleText().toStdString();
        const std::unique_ptr<QMenu> menu = tile->contextMenu();
        QStringList items;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                items.append(action->text());
        ASSERT_EQ(items.mid(0, 2), (QStringList{QStringLiteral("Open in New Tab"), QStringLiteral("Open in New Window")}))
            << tile->titleText().toStdString();
        opened.clear();
        menu->actions()[0]->trigger();
        menu->actions()[1]->trigger();
        const DetailSelection destination = MetricDrillSelection{*tile->tile().drill};
        EXPECT_EQ(opened, (QList<std::pair<DetailSelection, OpenPlacement>>{{destination, OpenPlacement::Tab},
                                                                            {destination, OpenPlacement::Window}}));
    }
    EXPECT_TRUE(frame.pageStack()->model().path().isEmpty()) << "the menu opens elsewhere, not here";
}

// A tile looks selected while the page stack shows its drill-down, and no longer once the user has
// gone back to the page.
TEST_F(OverviewPageTest, ATileLooksSelectedOnlyWhileItsDrillIsOpen)
{
    WindowNavigation navigation(acme);
    const std::unique_ptr<MainFrame> frame = showFrame(navigation);
    OverviewView *page = shownPage(*frame);
    ASSERT_NE(page, nullptr);
    StatTileView *tile = page->deliveryTiles()->tiles().value(0);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->tile().clickable());
    ASSERT_FALSE(tile->isSelected());

    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_EQ(frame->pageStack()->model().path(), QList<DetailSelection>{MetricDrillSelection{*tile->tile().drill}});
    EXPECT_TRUE(tile->isSelected());

    frame->pageStack()->model().back();
    ASSERT_TRUE(frame->pageStack()->model().path().isEmpty());
    ASSERT_EQ(shownPage(*frame), page) << "the page itself is kept while its drill-down shows";
    EXPECT_FALSE(tile->isSelected()) << "back on the page, nothing it shows is open";
}

// The header of the section being scrolled stays at the top of the visible area until the next
// header pushes it away, and the page ends with its last section.
TEST_F(OverviewPageTest, TheHeaderOfTheSectionBeingScrolledStaysAtTheTop)
{
    WindowNavigation navigation(acme);
    MainFrame frame(m_context, navigation);
    // Low enough that the delivery section scrolls under its header.
    frame.resize(1200, 340);
    frame.show();
    OverviewView *page = shownPage(frame);
    ASSERT_NE(page, nullptr);
    settleLayouts();
    QScrollBar *bar = page->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QList<OverviewSectionHeader *> headers = page->headers();
    ASSERT_EQ(headers.size(), 4);
    QList<int> natural;
    for (const OverviewSectionHeader *header : headers)
        natural.append(header->y());
    ASSERT_GT(natural[2] - natural[1], 2 * headers[1]->height());
    // No room below the last section beyond what fills the visible area: the page is as tall as
    // its content at its width, not as it would be at its narrowest.
    QWidget *body = page->widget();
    EXPECT_EQ(body->height(), std::max(page->viewport()->height(), body->heightForWidth(body->width())));

    const int into = natural[1] + headers[1]->height() / 2;
    ASSERT_LE(into, bar->maximum());
    bar->setValue(into);
    settleLayouts();
    EXPECT_EQ(headers[1]->y(), into) << "pinned at the top of the visible area";
    EXPECT_EQ(headers[0]->y(), natural[1] - headers[0]->height()) << "pushed away by the next header";
    EXPECT_EQ(headers[2]->y(), natural[2]);

    // Near the next header, the pinned one gives way to it.
    const int near = natural[2] - headers[1]->height() / 2;
    if (near <= bar->maximum()) {
        bar->setValue(near);
        settleLayouts();
        EXPECT_EQ(headers[1]->y(), natural[2] - headers[1]->height());
    }

    // Back at the top every header is where the stack puts it.
    bar->setValue(0);
    settleLayouts();
    for (qsizetype i = 0; i < headers.size(); ++i)
        EXPECT_EQ(headers[i]->y(), natural[i]) << i;
}

// The Investments card syncs the organisation's issues when the overview shows, and shows what the
// sync brought. A window closed while that sync waits on GitHub stops it; the store goes later with
// the program and nothing is left running against it.
TEST_F(OverviewPageTest, TheInvestmentsCardSyncsTheIssuesWhileItShows)
{
    investmentsviews::registerFeature(m_context.shell());
    IssueStore &issues = m_context.issues();
    WindowNavigation navigation(acme);
    {
        MainFrame frame(m_context, navigation);
        frame.resize(1200, 900);
        frame.show();
        OverviewView *page = shownPage(frame);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return issues.history(acme) && issues.syncing().isEmpty(); }, 60000));
        EXPECT_EQ(issues.error(acme), std::nullopt);
        // The card's balance is worked out on a worker once the history is in.
        const bool arrived = QTest::qWaitFor([&] {
            page->model().report().settle();
            settleLayouts();
            return page->investmentsCard()->summaryText().contains(QStringLiteral("in progress now"));
        }, 10000);
        EXPECT_TRUE(arrived) << page->investmentsCard()->message().toStdString();
    }

    // Cleared, the history is fetched again by the next window's card, and GitHub is slow to answer.
    issues.removeAll();
    ASSERT_TRUE(GitHubSim::shared().addFault(QJsonObject{{QStringLiteral("delayMs"), 30000}}));
    {
        MainFrame frame(m_context, navigation);
        frame.resize(1200, 900);
        frame.show();
        ASSERT_NE(shownPage(frame), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return issues.syncing().contains(acme); }));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return issues.syncing().isEmpty(); }, 5000)) << "stopped with its window";
    EXPECT_EQ(issues.error(acme), IssueStore::unfinishedSentence);
    GitHubSim::shared().clearFaults();
}

// The CI card's banner retries the Actions sync itself: GitHub failed, recovered, and the card
// asks again when told to, rather than wait out its ten minutes.
TEST_F(OverviewPageTest, TheCiCardsRetryFetchesTheRunsAgain)
{
    actionsviews::registerFeature(m_context.shell());
    ActionsStore &actions = m_context.shell().get<ActionsStore>();
    GitHubSim &sim = GitHubSim::shared();
    ASSERT_TRUE(sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 100000},
                                         {QStringLiteral("path"), QStringLiteral("/repos/")}}));
    WindowNavigation navigation(acme);
    const std::unique_ptr<MainFrame> frame = showFrame(navigation);
    OverviewView *page = shownPage(*frame);
    ASSERT_NE(page, nullptr);
    const auto banner = [page]() -> Banner * {
        Banner *shown = page->actionsCard()->findChild<Banner *>(QStringLiteral("cardError"));
        return shown && shown->isVisibleTo(page->actionsCard()) ? shown : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner() != nullptr; }, 30000)) << page->actionsCard()->message().toStdString();
    EXPECT_TRUE(banner()->message().startsWith(u"Couldn't load workflow runs: ")) << banner()->message().toStdString();
    ASSERT_TRUE(sim.clearFaults());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.isSyncing(acme); }, 10000));

    const qsizetype logged = sim.requestLog().size();
    ASSERT_NE(banner()->retryButton(), nullptr);
    banner()->retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.history(acme) && !actions.isSyncing(acme); }, 30000))
        << actions.error(acme).value_or(QString()).toStdString();
    const QList<QJsonObject> log = sim.requestLog();
    EXPECT_TRUE(std::any_of(log.cbegin() + logged, log.cend(), [](const QJsonObject &entry) {
        return entry.value(QStringLiteral("path")).toString().endsWith(u"/actions/runs");
    })) << "the retry asked GitHub for the runs";
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner() == nullptr; }, 10000)) << "the banner went with the error";
}

TEST_F(OverviewPageTest, ThePullRequestFlowShowsTilesStagesAndFollowsTheWindow)
{
    WindowNavigation navigation(acme);
    MainFrame frame(m_context, navigation, nullptr, QStringLiteral("main-1"));
    frame.resize(1200, 900);
    frame.show();
    // The overview's link opens the flow page.
    OverviewView *overview = shownPage(frame);
    ASSERT_NE(overview, nullptr);
    ASSERT_NE(overview->headers()[1]->link(), nullptr);
    EXPECT_EQ(overview->headers()[1]->link()->text(), QStringLiteral("Open PR flow"));
    overview->headers()[1]->link()->click();
    EXPECT_EQ(frame.selection(), SidebarItem::forPage(pageids::delivery));

    OverviewView *page = shownPage(frame);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->part(), OverviewPart::Delivery);
    const QList<StatTileView *> &flow = page->deliveryTiles()->tiles();
    ASSERT_EQ(flow.size(), 6);
    for (const int number : {0, 1, 5})
        EXPECT_TRUE(isNumber(flow[number]->valueText())) << flow[number]->titleText().toStdString();
    EXPECT_TRUE(isDuration(flow[2]->valueText()));
    EXPECT_TRUE(flow[4]->valueText().endsWith(QLocale().percent())) << flow[4]->valueText().toStdString();
    EXPECT_GT(page->deliveryTiles()->height(), 60);
    ASSERT_EQ(page->stages()->legendEntries().size(), 4);
    EXPECT_TRUE(page->stages()->legendEntries()[3]->isVisible());
    EXPECT_GT(page->stages()->legendEntries()[3]->height(), 0);
    EXPECT_TRUE(page->stages()->legendEntries()[0]->text().startsWith(QStringLiteral("Coding")));
    EXPECT_FALSE(page->comparisonCaption().isEmpty());
    EXPECT_FALSE(page->showsNoMetricsYet());
    EXPECT_DOUBLE_EQ(page->bodyOpacity(), 1.0);
    ASSERT_NE(page->throughputChart(), nullptr);
    EXPECT_EQ(page->throughputChart()->weeks(), page->model().metrics()->weeks);
    EXPECT_EQ(page->cycleTimeChart()->weeks(), page->model().metrics()->weeks);
    EXPECT_FALSE(page->throughputChart()->weeks().isEmpty());
    EXPECT_TRUE(page->throughputChart()->isVisible());
    expectPainted(page);

    // A week clicked in a chart opens that week's merged pull requests.
    const QDateTime week = page->throughputChart()->weeks().last().start;
    const chart::ChartLayout layout = page->throughputChart()->chartView()->chartLayout();
    const QPoint at(qRound(layout.xAt(chart::seconds(week) + chart::kHalfWeekSeconds)), qRound(layout.plot().center().y()));
    QTest::mouseClick(page->throughputChart()->chartView(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_FALSE(frame.pageStack()->model().path().isEmpty());
    EXPECT_EQ(frame.pageStack()->model().path().last(),
              DetailSelection(MetricDrillSelection{MetricDrill::week(week)}));
    frame.pageStack()->model().back();

    // Another window re-titles both pages of the window at once.
    const qint64 merged30 = flow[1]->valueText().toLongLong();
    frame.windowPicker()->entries().first()->trigger();
    page->model().report().settle();
    settleLayouts();
    EXPECT_EQ(page->headers()[0]->title(), QStringLiteral("Delivery · last 7 days"));
    EXPECT_LE(page->deliveryTiles()->tiles()[1]->valueText().toLongLong(), merged30);
    EXPECT_EQ(overview->headers()[1]->title(), QStringLiteral("Delivery · last 7 days"));
}

} // namespace

TEST_F(OverviewPageTest, TheOverviewExplainsTheDemoWorldsDelivery)
{
    m_context.configs().addSlices(metricssettings::registerSlices);
    metricssettings::updateGoals(m_context.configs(), acme, QString(), [](MetricGoals::Targets &targets) {
        targets.cycleTimeHours = 48;
        targets.mergedPerWeek = 10;
    });
    WindowNavigation navigation(acme);
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 1400);
    frame.show();
    OverviewView *page = shownPage(frame);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->model().metrics(), nullptr);

    // The dashboard counts the goals on track under its delivery tiles; the delivery part lists
    // them as cards.
    EXPECT_TRUE(page->goalsLine().endsWith(QStringLiteral(" of 2 goals on track"))) << page->goalsLine().toStdString();
    EXPECT_FALSE(page->goalsSection()->isVisibleTo(page));

    // What changed and size and risk are the delivery part's, not the dashboard's.
    EXPECT_EQ(page->whatChangedSection(), nullptr);
    EXPECT_EQ(page->sizeRiskSection(), nullptr);
    expectPainted(page);

    frame.setSelection(SidebarItem::forPage(overview::deliveryPage));
    OverviewView *delivery = shownPage(frame);
    ASSERT_NE(delivery, nullptr);
    ASSERT_NE(delivery->whatChangedSection(), nullptr);
    ASSERT_TRUE(delivery->whatChangedSection()->isVisibleTo(delivery)) << "the demo history reaches the period before";
    EXPECT_FALSE(delivery->whatChangedSection()->rows().isEmpty());
    ASSERT_NE(delivery->sizeRiskSection(), nullptr);
    ASSERT_TRUE(delivery->sizeRiskSection()->isVisibleTo(delivery));
    ASSERT_EQ(delivery->sizeRiskSection()->tiles()->tiles().size(), 3);
    EXPECT_EQ(delivery->sizeRiskSection()->tiles()->tiles()[0]->titleText(), QStringLiteral("Median PR size"));
    EXPECT_TRUE(isNumber(delivery->sizeRiskSection()->tiles()->tiles()[1]->valueText()));
    // Goals, what changed, where cycle time goes, size and risk, then the weekly charts.
    settleLayouts();
    const QList<QWidget *> order{delivery->goalsSection(), delivery->whatChangedSection(), delivery->stages(),
                                 delivery->sizeRiskSection(), delivery->chartsSlot()};
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->geometry().top(), order[i]->geometry().top()) << "section " << i;
    ASSERT_TRUE(delivery->goalsSection()->isVisibleTo(delivery));
    EXPECT_EQ(delivery->goalsSection()->cardTexts().size(), 2);
    EXPECT_TRUE(delivery->goalsSection()->headerCount().endsWith(QStringLiteral(" of 2 on track")));
    EXPECT_TRUE(delivery->goalsLine().isEmpty()) << "the cards stand in for the goals line";

    // The cycle-time card opens its list.
    delivery->goalsSection()->press(1);
    ASSERT_EQ(frame.pageStack()->model().path().size(), 1);
}
