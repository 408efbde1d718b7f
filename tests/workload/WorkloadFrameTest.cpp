// The frame of pages that wait for the workload, offscreen: loading, a failed refresh with
// "Try Again", then the page with its status header; and the people page inside it.
#include "org/OrgSelections.h"
#include "workload/PeoplePage.h"
#include "app/PageTable.h"
#include "workload/PeopleItems.h"
#include "issues/IssueLists.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/Banner.h"
#include "ui/CountBadge.h"
#include "ui/Kit.h"

#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Shows the workload frame over a simulated GitHub server and follows it from loading through
// failure to a finished page. Snapshots reach the frame in two ways: a refresh through the
// simulator, which can be told to fail, or members stored directly by the fixture. Either way the
// frame hears of it through the shared stores and asks the fixture's factory for a page when it
// needs one. The factory counts what it makes, which is how the tests tell a page that was kept
// from one that was remade. A last set of cases checks which sidebar items show the window picker.
class WorkloadFrameTest : public SimFixture<IssueListFixture>
{
protected:
    // A failed ASSERT in the base SetUp only returns from that function, so it is checked here
    // before the token is used.
    void SetUp() override
    {
        SimFixture<IssueListFixture>::SetUp();
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
    }

    // Whatever the tab, the page made is a PeoplePage, so tests can read its list on any tab. Both
    // callbacks capture the fixture, so the frame has to go before it does.
    std::unique_ptr<WorkloadFrame> frame(PageId tab)
    {
        return std::make_unique<WorkloadFrame>(
            m_cache, m_orgs, acme, m_teamID, tab,
            [this](QWidget *parent) {
                ++m_pagesMade;
                // The raw pointer is given its parent at once, and Qt deletes it along with that
                // parent.
                return new PeoplePage(m_cache, m_avatars, acme, m_teamID, [this](const DetailSelection &s) { m_opened = s; }, parent);
            },
            [this](const QString &org) { ++m_refreshes[org]; });
    }

    AvatarCache m_avatars;
    // Built from the stores of the base fixture, which exist before any member of this class.
    WorkloadCache m_cache{m_orgs, m_configs, m_hidden, m_preferences};
    std::optional<QString> m_teamID;
    int m_pagesMade = 0;
    QHash<QString, int> m_refreshes;
    std::optional<DetailSelection> m_opened;
};

TEST_F(WorkloadFrameTest, LoadingThenAFailedRefreshThenThePageWithItsHeader)
{
    auto shown = frame(pageids::repositories);
    shown->resize(600, 400);
    shown->show();
    EXPECT_EQ(shown->stateTitle(), QStringLiteral("Loading work in acme"));
    // The page is made only once there is a workload to show.
    EXPECT_EQ(shown->page(), nullptr);

    // The first refresh fails: its sentence and "Try Again" instead of loading for ever.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 5}}));
    async::runToCompletion(m_orgs.refresh(acme, OrgStore::RefreshMode::Manual));
    ASSERT_TRUE(m_orgs.error(acme).has_value());
    EXPECT_EQ(shown->stateTitle(), QStringLiteral("Couldn't load acme"));
    QStringList symbols;
    // findChildren also returns hidden widgets, so symbols of states that are not showing are
    // filtered out. isVisibleTo asks about visibility within the frame and does not depend on the
    // window.
    for (const kit::SymbolView *symbol : shown->findChildren<kit::SymbolView *>())
        if (symbol->isVisibleTo(shown.get()))
            symbols.append(symbol->symbol());
    EXPECT_EQ(symbols, QStringList{QStringLiteral("exclamationmark.triangle")}) << "the failure's empty state has its symbol";
    QTest::mouseClick(shown->tryAgainButton(), Qt::LeftButton);
    // The button only calls the refresh callback, which here counts and fetches nothing, so the
    // error still stands for the next step.
    EXPECT_EQ(m_refreshes.value(acme), 1);

    // A snapshot arrives while the error stands: the page, with the badges and the failure banner.
    setMembers({Person{QStringLiteral("ana"), std::nullopt, std::nullopt}});
    EXPECT_TRUE(shown->stateTitle().isEmpty());
    ASSERT_NE(shown->page(), nullptr);
    EXPECT_EQ(m_pagesMade, 1);
    EXPECT_EQ(shown->badges().size(), 5); // no team: the unassigned issues too
    const QList<Banner *> banners = shown->banners();
    // Having data does not hide the failure: it moves from the empty state to a banner above the
    // page.
    ASSERT_EQ(banners.size(), 1);
    EXPECT_TRUE(banners.first()->message().startsWith(QStringLiteral("Refresh failed: ")));
    EXPECT_TRUE(shown->showsHeaderDivider()) << "a divider sets the header off from the page";

    // The next good refresh clears the banner; the page is kept.
    m_sim.clearFaults();
    async::runToCompletion(m_orgs.refresh(acme, OrgStore::RefreshMode::Manual));
    EXPECT_FALSE(m_orgs.error(acme).has_value());
    EXPECT_TRUE(shown->banners().isEmpty());
    // Still one page after two workloads: unless told to remake its page, the frame keeps it.
    EXPECT_EQ(m_pagesMade, 1);
}

TEST_F(WorkloadFrameTest, AnUnframedPageWaitsForTheWorkloadButShowsNoHeader)
{
    auto shown = frame(pageids::inbox);
    // Set before the frame is first shown, so no header appears even while it loads.
    shown->setUnframed();
    shown->resize(600, 400);
    shown->show();
    EXPECT_EQ(shown->stateTitle(), QStringLiteral("Loading work in acme")) << "it still waits for the workload";

    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 5}}));
    async::runToCompletion(m_orgs.refresh(acme, OrgStore::RefreshMode::Manual));
    ASSERT_TRUE(m_orgs.error(acme).has_value());
    EXPECT_EQ(shown->stateTitle(), QStringLiteral("Couldn't load acme")) << "and says when it could not load";

    // With a workload and the error standing: the page alone, no badges, no failure banner.
    setMembers({Person{QStringLiteral("ana"), std::nullopt, std::nullopt}});
    ASSERT_NE(shown->page(), nullptr);
    // It is the unframed setting that removes the badges: the inbox is a page that has them
    // otherwise.
    EXPECT_TRUE(shown->badges().isEmpty());
    EXPECT_TRUE(shown->banners().isEmpty());
    EXPECT_FALSE(shown->showsHeaderDivider());
}

TEST_F(WorkloadFrameTest, ThePeopleTabHasNoBadgesAndListsThePeople)
{
    EXPECT_FALSE(WorkloadFrame::showsBadges(pageids::people));
    EXPECT_FALSE(WorkloadFrame::showsBadges(pageids::dashboard));
    EXPECT_TRUE(WorkloadFrame::showsBadges(pageids::inbox));
    // Two members are stored, one of them a bot, so that the list has somebody to leave out. Only
    // ana has a name, which her row then shows in place of her login.
    setMembers({Person{QStringLiteral("ana"), QStringLiteral("Ana A"), std::nullopt},
                Person{QStringLiteral("renovate[bot]"), std::nullopt, std::nullopt}});
    auto shown = frame(pageids::people);
    shown->resize(600, 400);
    shown->show();
    EXPECT_TRUE(shown->badges().isEmpty());
    EXPECT_FALSE(shown->showsHeaderDivider()) << "no header, no divider";
    auto *people = qobject_cast<PeoplePage *>(shown->page());
    ASSERT_NE(people, nullptr);
    ASSERT_EQ(people->model().rowCount(), 1); // the bot is left out
    EXPECT_EQ(people->model().rows().first().title, QStringLiteral("Ana A"));
    EXPECT_EQ(people->model().rows().first().detail, QStringLiteral("Nothing in flight"));
    // The click goes to the viewport because that is the widget receiving a list view's mouse
    // events, and visualRect is in its coordinates.
    QTest::mouseClick(people->list()->viewport(), Qt::LeftButton, {},
                      people->list()->visualRect(people->model().index(0)).center());
    ASSERT_TRUE(m_opened.has_value());
    EXPECT_EQ(*m_opened, DetailSelection(PersonSelection{QStringLiteral("ana")}));
    // Each count takes its own plural: 2 gives "PRs", while 1 gives "review" and "issue".
    EXPECT_EQ(PeopleModel::inFlightText(2, 1, 1), QStringLiteral("2 PRs · 1 review · 1 issue in progress"));
}

// A hidden frame puts its work off until it is shown. Each case makes one change while the frame
// is hidden, checks that nothing moved, shows it again and checks the result, then makes a second
// change with the frame in view.
TEST_F(WorkloadFrameTest, AFrameHiddenBehindAnotherPageFollowsTheWorkloadWhenShownAgain)
{
    struct Case
    {
        const char *name;
        // Whether the frame makes a new page for each change or leaves the page to update itself.
        bool remakes;
        //! What the hidden frame hears: a new snapshot, or another team for its page.
        std::function<void(WorkloadFrame &)> change;
        int pagesWhileHidden; //!< pages made once the change is heard, before the frame shows again
        int pagesOnShow;      //!< and once it shows again
        int peopleOnShow;     //!< the people its page lists then
    };
    // The old snapshot is dropped first, then one with two people takes its place.
    const auto newSnapshot = [this](WorkloadFrame &) {
        m_orgs.removeSnapshots();
        setMembers({Person{QStringLiteral("ana"), std::nullopt, std::nullopt},
                    Person{QStringLiteral("bo"), std::nullopt, std::nullopt}});
    };
    // The first case keeps its page, so the count stays at 1 while the list grows to two people.
    // The second makes a new page, but only on show. The third changes the team without a new
    // snapshot, so ana is still the only person to list.
    const QList<Case> cases{
        {"a page that follows the workload itself", false, newSnapshot, 1, 1, 2},
        {"a page remade for each workload", true, newSnapshot, 1, 2, 2},
        {"another team, remade", true, [](WorkloadFrame &frame) { frame.setTeamID(QStringLiteral("T9")); }, 1, 2, 1},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // All cases share one fixture, so the counter and the snapshot are reset for each round.
        m_pagesMade = 0;
        m_orgs.removeSnapshots();
        setMembers({Person{QStringLiteral("ana"), std::nullopt, std::nullopt}});
        QWidget window;
        window.resize(600, 400);
        // The frame is released because the window becomes its parent and deletes it at the end of
        // the round.
        auto *shown = frame(pageids::repositories).release();
        shown->setParent(&window);
        shown->resize(600, 400);
        shown->setRemakesPage(each.remakes);
        window.show();
        ASSERT_TRUE(shown->isVisible());
        ASSERT_EQ(m_pagesMade, 1);
        ASSERT_EQ(shown->badges().size(), 5);
        // The list holds pointers, so comparing it tells whether these are the same badge widgets,
        // whatever they display.
        const QList<CountBadge *> badges = shown->badges();

        // Another page in front: the change is noted, and nothing is made or counted again for it.
        shown->hide();
        each.change(*shown);
        // One page, made before the frame was hidden; the change must not add another.
        EXPECT_EQ(m_pagesMade, each.pagesWhileHidden);
        EXPECT_EQ(shown->badges(), badges) << "the header is counted again only when shown";
        const auto *kept = qobject_cast<PeoplePage *>(shown->page());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->model().rowCount(), 1) << "nor is its list read again";

        // Back in front: its first frame shows the change.
        shown->show();
        EXPECT_EQ(m_pagesMade, each.pagesOnShow);
        auto *people = qobject_cast<PeoplePage *>(shown->page());
        ASSERT_NE(people, nullptr);
        EXPECT_EQ(people->model().rowCount(), each.peopleOnShow);
        EXPECT_NE(shown->badges(), badges);
        EXPECT_EQ(shown->badges().size(), 5);

        // Shown, it follows a change at once, as before.
        m_orgs.removeSnapshots();
        setMembers({Person{QStringLiteral("cy"), std::nullopt, std::nullopt}});
        // Dropping and replacing the snapshot makes one new page, not two: a remaking frame goes
        // from 2 to 3, and the one that keeps its page stays at 1.
        EXPECT_EQ(m_pagesMade, each.pagesOnShow + (each.remakes ? 1 : 0));
        // Fetched again because the earlier pointer may belong to a page that has been replaced.
        people = qobject_cast<PeoplePage *>(shown->page());
        ASSERT_NE(people, nullptr);
        EXPECT_EQ(people->model().rowCount(), 1);
        EXPECT_EQ(people->model().rows().first().login, QStringLiteral("cy"));
    }
}

// One sidebar item and whether the toolbar shows the picker for it. The name becomes part of the
// test's name, so it must be unique and free of spaces.
struct PickerCase
{
    const char *name;
    SidebarItem item;
    bool shows;
};

class WindowPickerTest : public testing::TestWithParam<PickerCase>
{};

// The answer comes from a static function of the item alone, so no frame, store or window is
// built.
TEST_P(WindowPickerTest, TheToolbarHoldsThePickerOnlyWhereTheDeliveryWindowCounts)
{
    EXPECT_EQ(WorkloadFrame::showsWindowPicker(GetParam().item), GetParam().shows);
}

// The People page has the picker, but a single person and the Standup view do not; likewise the
// Repositories page has it and a single repository does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPickerTest,
    testing::Values(PickerCase{"Overview", SidebarItem::forPage(pageids::dashboard), true},
                    PickerCase{"Actions", SidebarItem::forPage(pageids::actions), true},
                    PickerCase{"PullRequestFlow", SidebarItem::forPage(pageids::delivery), true},
                    PickerCase{"IssueFlow", SidebarItem::forPage(pageids::issueFlow), true},
                    PickerCase{"PeopleStats", SidebarItem::forPage(pageids::people), true},
                    PickerCase{"RepositoryStats", SidebarItem::forPage(pageids::repositories), true},
                    PickerCase{"APerson", peopleitems::person(QStringLiteral("ada")), false},
                    PickerCase{"APeoplePage", peopleitems::view(PeopleView::Standup), false},
                    PickerCase{"ARepository", peopleitems::repository(QStringLiteral("acme/api")), false},
                    PickerCase{"Settings", SidebarItem::forPage(pageids::settings), false},
                    PickerCase{"Inbox", SidebarItem::forPage(pageids::inbox), false},
                    PickerCase{"AllIssues", issuelists::item(IssueList::All), false}),
    [](const testing::TestParamInfo<PickerCase> &param) { return std::string(param.param.name); });

} // namespace
