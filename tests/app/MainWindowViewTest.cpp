/*
 * Runs the main window's content against a simulated GitHub and checks what a user would see:
 * sidebar, page stack, drawers, titles, pickers and the syncs they start. A fixture signs an
 * application context in, tests usually fetch the "acme" snapshot into its stores, and a MainFrame
 * or MainTab is then built over that context and a WindowNavigation. Control runs from a click,
 * key press or setter through the frame into the stores, and the assertions read the result back
 * from widgets, counters or stored window state. Feature pages have to be registered with the
 * shell before the frame that shows them is built. The simulator and the saved preferences are not
 * owned by the individual tests, so faults, window states and hidden items are cleared again at
 * the end.
 */
#include "app/MainFrame.h"
#include "app/PageTable.h"
#include "actions/ActionsSelections.h"
#include "boards/BoardItems.h"
#include "harness/HarnessItems.h"
#include "workload/PeopleItems.h"
#include "stats/MetricDrill.h"
#include "stats/StatsFeature.h"
#include "stats/StatsPages.h"
#include "stats/StatsTable.h"
#include "issues/IssueLists.h"
#include "issues/ItemSelections.h"

#include "GitHubSim.h"
#include "ScopedEnvironment.h"
#include "StubServer.h"
#include "support/SignedInApp.h"
#include "support/HoverText.h"
#include "app/AppContext.h"
#include "app/MainTab.h"
#include "app/OrgSidebar.h"
#include "app/OrgSwitcher.h"
#include "app/SidebarFooter.h"
#include "app/SnapshotPeoplePage.h"
#include "boards/ProjectStore.h"
#include "details/DetailColumns.h"
#include "details/ItemRowList.h"
#include "ui/RowList.h"
#include "details/PersonColumn.h"
#include "app/PageStack.h"
#include "fieldviews/FieldViewSettings.h"
#include "shell/Registries.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "issues/IssueRecords.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueSheet.h"
#include "issues/IssueTimelineSection.h"
#include "issues/IssueWindow.h"
#include "issues/OpenIssuesPage.h"
#include "issues/IssueStore.h"
#include "issuetext/IssueTextIndex.h"
#include "metrics/MetricsStore.h"
#include "metrics/MetricsSyncIndicator.h"
#include "metrics/MetricsWindowPicker.h"
#include "org/OrgRecords.h"
#include "org/OrgStore.h"
#include "overview/OverviewView.h"
#include "storage/HiddenStore.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "storage/SyncRefresh.h"
#include "ui/Banner.h"
#include "workload/PeoplePage.h"
#include "workload/Workload.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"
#include "workload/WorkloadPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QListView>
#include <QLocale>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QToolTip>

namespace {

//! A team with members that leaves out at least one member of the organisation.
std::optional<Team> teamLeavingSomeoneOut(const OrgSnapshot &snapshot)
{
    // An empty team leaves everyone out as well, but it is refused because callers take the team's
    // first member as their insider. With organisation members ana and bo, a team of ana alone
    // matches, while a team of both and a team of nobody do not. The first match in snapshot order
    // wins.
    const auto found = std::find_if(snapshot.teams.begin(), snapshot.teams.end(), [&](const Team &team) {
        return !team.members.isEmpty()
            && std::any_of(snapshot.members.begin(), snapshot.members.end(),
                           [&](const Person &member) { return !team.members.contains(member.login); });
    });
    // The team is returned as a copy, so it does not refer back into the snapshot it was found in.
    // A snapshot without a fitting team gives nullopt, which callers assert on because their
    // narrowing checks would have nothing to show.
    return found != snapshot.teams.end() ? std::optional<Team>(*found) : std::nullopt;
}

// GoogleTest builds a new fixture object for each test, so each test starts with its own
// application context. The helpers here block until their work is done or hand the frame to the
// caller, who must keep the navigation alive longer than the frame.
class MainWindowViewTest : public testing::Test
{
protected:
    // An unset variable reads as an empty string, which also differs from "1", so running the
    // binary directly skips these tests. GTEST_SKIP returns from SetUp at once and the test body
    // does not run, so nobody is signed in outside the private keyring.
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        startSignedIn(m_context);
    }

    //! Fetches acme's snapshot from the simulator, as the footer's refresh does.
    const OrgSnapshot &fetchAcme()
    {
        // Blocks until the refresh coroutine has ended, so the snapshot can be read on the next
        // line. The delivery history's run can still be going at that point, which is why tests
        // that look at that run or need a quiet context wait for it separately.
        async::runToCompletion(m_context.refresh().refresh({QStringLiteral("acme")}));
        const OrgSnapshot *snapshot = m_context.orgs().snapshot(QStringLiteral("acme"));
        // A failed fetch prints the error the store recorded for the organisation, or an empty
        // text when it recorded none. EXPECT is used here since the ASSERT macros return without a
        // value and cannot stand in a function that returns something.
        EXPECT_NE(snapshot, nullptr) << m_context.orgs().error(QStringLiteral("acme")).value_or(QString()).toStdString();
        return *snapshot;
    }

    //! acme's main content, 1200 by 800 and shown, on `item` of the sidebar.
    std::unique_ptr<MainFrame> shownFrame(WindowNavigation &navigation, const SidebarItem &item)
    {
        // The frame reads the navigation again when it renders, so the navigation has to outlive
        // it. Callers get this by declaring the navigation first: locals are destroyed in reverse
        // order, and the frame goes before it.
        auto frame = std::make_unique<MainFrame>(m_context, navigation);
        frame->resize(1200, 800);
        frame->show();
        frame->setSelection(item);
        return frame;
    }

    //! acme's main content, 1200 by 800 and shown, with its page stack opened on `issue` beside
    //! the root page.
    std::unique_ptr<MainFrame> frameWithIssueBeside(WindowNavigation &navigation, const IssueReference &issue)
    {
        auto frame = std::make_unique<MainFrame>(m_context, navigation);
        frame->resize(1200, 800);
        frame->show();
        // A frame has a page stack once it has an organisation, so the pointer is checked before
        // use. As the helper returns a value it can only record the failure, and the callers
        // assert on the stack and its single drawer again before they go on.
        PageStack *stack = frame->pageStack();
        EXPECT_NE(stack, nullptr);
        if (stack) {
            // The first argument of navigate is the depth of the page the selection is opened
            // from: 0 is the root page, 1 the first page pushed on it. An issue reference opened
            // from depth 0 becomes a drawer beside the root and leaves the path empty.
            stack->model().navigate(0, IssueReferenceSelection{issue});
            EXPECT_EQ(stack->drawerPanels().size(), 1);
        }
        return frame;
    }

    // Holds the stores, registries and preferences the tests reach through. Being a fixture
    // member, it is destroyed after the locals of the test body, so frames and tabs made in a test
    // never outlive the context they use.
    AppContext m_context;
};

} // namespace

// A person's line too long for the page is cut with "…" and shows whole under the pointer; one
// that fits has nothing more to say there.
TEST(SnapshotPeoplePageTest, ACutLineShowsWholeUnderThePointer)
{
    // Uses TEST rather than the fixture, so it needs neither the keyring nor a signed-in context
    // and is not skipped when the binary is run directly.
    SnapshotPeoplePage page({});
    const QString longTitle = QStringLiteral("Ana de la Fuente-Montgomery, Staff Engineer, Platform Reliability and Developer Experience");
    // The content is a title, a summary and one pair of login and line per person. The login ends
    // up in the button's object name, as in "person:ana", and that is how the lines are found
    // again below.
    page.setContent({QStringLiteral("People"), QStringLiteral("acme — 2 members"),
                     {{QStringLiteral("ana"), longTitle}, {QStringLiteral("bo"), QStringLiteral("Bo")}}});
    // 260 pixels is narrow enough to cut Ana's line and wide enough for "Bo", so one page shows
    // both cases.
    page.resize(260, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const auto helpOver = [](QPushButton *line) { return hoverText(*line, line->rect().center()); };
    auto *cut = page.findChild<QPushButton *>(QStringLiteral("person:ana"));
    auto *whole = page.findChild<QPushButton *>(QStringLiteral("person:bo"));
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(whole, nullptr);
    // The line narrows to the page rather than widen it past its edge.
    EXPECT_EQ(page.horizontalScrollBar()->maximum(), 0);
    // Checks the premise first: the button must be narrower than its text. If a font made the
    // title fit, the hover check below would be testing a line that was never cut, so the test
    // stops here.
    ASSERT_LT(cut->width(), cut->fontMetrics().horizontalAdvance(longTitle));
    EXPECT_EQ(helpOver(cut), longTitle);
    EXPECT_EQ(helpOver(whole), QString());
    // A tooltip belongs to the application and not to the page, so it is hidden here to keep it
    // from staying up for the tests that follow.
    QToolTip::hideText();
}

// Checks how the stores are wired into the context, then does one real refresh and looks at the
// runs it leaves. The first half compares positions in the order of creation, and most of those
// checks demand direct neighbours, so a store made between two of them fails the test.
TEST_F(MainWindowViewTest, StoresJoinTheStartUpAndTheManualRefreshFetchesTheSnapshot)
{
    const QStringList made = m_context.madeInOrder();
    ASSERT_TRUE(made.contains(QStringLiteral("OrgConfigStore")) && made.contains(QStringLiteral("OrgStore")));
    EXPECT_EQ(made.indexOf(QStringLiteral("OrgConfigStore")), made.indexOf(QStringLiteral("HiddenStore")) + 1)
        << "settings right after the hidden items";
    EXPECT_LT(made.indexOf(QStringLiteral("OrgStore")), made.indexOf(QStringLiteral("Updater")));
    // Compares the whole list, so another store joining the manual refresh, or a change in the
    // order, has to be entered here too.
    EXPECT_EQ(m_context.refresh().names(), (QStringList{QStringLiteral("OrgStore"), QStringLiteral("MetricsStore"), QStringLiteral("ProjectStore")}));
    EXPECT_TRUE(m_context.signOutResetNames().contains(QStringLiteral("OrgStore")));
    EXPECT_EQ(made.indexOf(QStringLiteral("DetailStore")), made.indexOf(QStringLiteral("OrgStore")) + 1)
        << "the item details right after the snapshots";
    EXPECT_TRUE(m_context.signOutResetNames().contains(QStringLiteral("DetailStore")));
    EXPECT_EQ(made.indexOf(QStringLiteral("MetricsStore")), made.indexOf(QStringLiteral("DetailStore")) + 1)
        << "the delivery histories right after the item details";
    EXPECT_EQ(made.indexOf(QStringLiteral("IssueStore")), made.indexOf(QStringLiteral("MetricsStore")) + 1)
        << "the issue histories right after the delivery histories";
    // Sign-out resets the snapshots, the item details and the issue histories but not the delivery
    // histories, so this check is the deliberate opposite of its neighbours.
    EXPECT_FALSE(m_context.signOutResetNames().contains(QStringLiteral("MetricsStore")))
        << "the delivery histories stay across sign-out";
    EXPECT_TRUE(m_context.signOutResetNames().contains(QStringLiteral("IssueStore")));
    QStringList cacheIds;
    for (const CacheEntry &cache : m_context.hooks().caches())
        cacheIds.append(cache.id);
    EXPECT_TRUE(cacheIds.contains(QStringLiteral("Issues"))) << "the storage pane lists the issue histories";
    EXPECT_EQ(cacheIds.indexOf(QStringLiteral("IssueText")), cacheIds.indexOf(QStringLiteral("Issues")) + 1)
        << "and the issue search index right after them";
    EXPECT_EQ(made.indexOf(QStringLiteral("IssueTextIndex")), made.indexOf(QStringLiteral("IssueStore")) + 1);
    EXPECT_EQ(m_context.issueText().path(), IssueTextIndex::defaultPath());
    EXPECT_TRUE(cacheIds.contains(QStringLiteral("Details"))) << "and the item details";
    EXPECT_TRUE(cacheIds.contains(QStringLiteral("Metrics"))) << "the storage pane lists the delivery histories";
    EXPECT_TRUE(cacheIds.contains(QStringLiteral("BankHolidays"))) << "and the public holidays";
    // The storage pane's rows in their reading order, whatever order the stores were made in (the
    // features this context registers give seven of them); the harness documents after them.
    const QStringList reading{QStringLiteral("Snapshots"), QStringLiteral("Metrics"), QStringLiteral("Issues"),
                              QStringLiteral("IssueText"), QStringLiteral("WorkLog"), QStringLiteral("Projects"),
                              QStringLiteral("Actions"), QStringLiteral("Details"), QStringLiteral("BankHolidays")};
    // Keeps the reading order but drops ids this context has not registered. With seven of the
    // nine present, the first seven caches must equal those seven in this order, and the cache at
    // index 7 must be the harness documents.
    QStringList expected;
    for (const QString &id : reading)
        if (cacheIds.contains(id))
            expected.append(id);
    EXPECT_GE(expected.size(), 7);
    EXPECT_EQ(cacheIds.mid(0, expected.size()), expected);
    // value() returns an empty string past the end of the list, so a missing last row fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(cacheIds.value(expected.size()), QStringLiteral("Harness"));

    // A new context has no snapshot and no snapshot time for the organisation. This shows that
    // what is read after the refresh came from the refresh.
    EXPECT_EQ(m_context.orgs().snapshot(QStringLiteral("acme")), nullptr);
    EXPECT_EQ(m_context.refresh().snapshotTime(QStringLiteral("acme")), std::nullopt);
    const OrgSnapshot &snapshot = fetchAcme();
    EXPECT_FALSE(snapshot.members.isEmpty());
    EXPECT_EQ(m_context.refresh().snapshotTime(QStringLiteral("acme")), snapshot.fetchedAt);

    // The run is visible in the sync activity, with its steps and what they cost.
    const auto runs = m_context.activity().orgRuns(QStringLiteral("acme"));
    // Beside it, the board list's run, and the first delivery history's: the refresh brings it
    // even to an organisation that has none yet.
    ASSERT_EQ(runs.size(), 3);
    // Runs are looked up by kind because their order within the list is not part of what is
    // checked. The count of three asserted before it leaves room for exactly the metrics, workload
    // and boards runs found here and below.
    const auto metrics = std::find_if(runs.begin(), runs.end(), [](const auto &run) { return run->kind() == SyncRun::Kind::Metrics; });
    ASSERT_NE(metrics, runs.end());
    // Its run ends once the history is on disk.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (*metrics)->isFinished(); }, 15000));
    EXPECT_EQ((*metrics)->failure(), std::nullopt);
    EXPECT_NE(m_context.metrics().history(QStringLiteral("acme")), nullptr);
    const auto workload = std::find_if(runs.begin(), runs.end(), [](const auto &run) { return run->kind() == SyncRun::Kind::Workload; });
    ASSERT_NE(workload, runs.end());
    // No wait is needed here, unlike for the metrics run: the refresh returns after the workload
    // and board runs have ended. Anyone letting those two continue in the background would have to
    // add a wait.
    EXPECT_TRUE((*workload)->isFinished());
    EXPECT_EQ((*workload)->failure(), std::nullopt);
    // The bounds are loose on purpose, at least four steps and a cost above zero, so that an added
    // step does not break the test while a run that records nothing does.
    EXPECT_GE((*workload)->steps().size(), 4);
    EXPECT_GT((*workload)->totalCost(), 0);
    const auto boards = std::find_if(runs.begin(), runs.end(), [](const auto &run) { return run->kind() == SyncRun::Kind::Projects; });
    ASSERT_NE(boards, runs.end());
    EXPECT_TRUE((*boards)->isFinished());
    EXPECT_EQ((*boards)->failure(), std::nullopt);
    EXPECT_NE(m_context.projects().boardList(QStringLiteral("acme")), nullptr);
}

// Fills the index by hand with one text and a sync mark, then signs out. Both have to go: a mark
// that stayed behind would claim that the texts were synced while the index is empty.
TEST_F(MainWindowViewTest, SigningOutErasesTheIssueSearchIndex)
{
    const QString acme = QStringLiteral("acme");
    IssueTextIndex &index = m_context.issueText();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1714557600, Qt::UTC);
    async::runToCompletion(index.write({IssueText{QStringLiteral("I_1"), acme, QStringLiteral("acme/api"), 1,
                                                  QStringLiteral("Login fails"), {}, {}, at}}));
    async::runToCompletion(index.markSynced(acme, at));
    // Confirms that the text really was stored, otherwise the empty index after sign-out would
    // prove nothing.
    ASSERT_EQ(async::runToCompletion(index.ids(acme)).size(), 1);

    // Signing out and resetting the stores are two separate steps, and the reset is what the index
    // takes part in. Calling signOut alone would not exercise the erase.
    async::runToCompletion(m_context.auth().signOut());
    m_context.resetOnSignOut();

    // The erase was queued on the index's thread before this read.
    EXPECT_TRUE(async::runToCompletion(index.ids(acme)).isEmpty());
    EXPECT_EQ(async::runToCompletion(index.syncedAt(acme)), std::nullopt);
}

TEST_F(MainWindowViewTest, AnIssueSyncIsFollowedByTheTextSyncOfItsOrganisation)
{
    const QString acme = QStringLiteral("acme");
    IssueTextIndex &index = m_context.issueText();
    // Without a sync mark to begin with, the mark seen later must come from the sync started
    // below.
    ASSERT_EQ(async::runToCompletion(index.syncedAt(acme)), std::nullopt);

    async::runToCompletion(m_context.issues().sync(acme, 14, true));
    ASSERT_TRUE(m_context.issues().history(acme)) << "the issue sync brought a history";

    // The texts come after the history, from the sync's signal: the index fills without a call.
    const auto texts = [&] { return async::runToCompletion(index.ids(acme)); };
    // The sync mark tells that the text sync has ended, so the number of texts is compared after
    // it appears. The texts must then match the history one for one: a history of 12 issues needs
    // 12 ids in the index.
    EXPECT_TRUE(QTest::qWaitFor([&] { return async::runToCompletion(index.syncedAt(acme)).has_value(); }, 20000));
    EXPECT_EQ(texts().size(), m_context.issues().history(acme)->issues.size());
}

// Follows one issue from the sync to the drawer: the page syncs when it comes into view, the list
// fills, a search by title narrows it, and a click opens the issue with its timeline. Registration
// comes first since the list page and the issue's drawer are supplied by features.
TEST_F(MainWindowViewTest, AllIssuesListsTheSyncedIssuesASearchNarrowsThemAndAnIssueOpensWithItsTimeline)
{
    fetchAcme();
    issuewindow::registerViews(m_context.shell());
    issueviews::registerPages(m_context.shell());

    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.setSelection(issuelists::item(IssueList::All));
    auto *page = frame.findChild<OpenIssuesPage *>();
    ASSERT_NE(page, nullptr);

    // Coming into view starts the issue sync; its issues fill the list.
    QAbstractItemModel *rows = page->list()->model();
    // Waits for at least two rows, because a list of one could not get shorter when it is
    // searched. If the wait runs out, the page's own empty text is printed as the likely reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() > 1; }, 20000)) << page->emptyText().toStdString();
    const int everyOpen = rows->rowCount();
    // The search text is taken from the first row instead of being written into the test, so at
    // least one match is certain whatever the simulator holds.
    const QString title = page->delegate()->content(rows->index(0, 0)).title;
    QTest::keyClicks(page->filterBar()->searchField()->field(), title);
    // Typed text is not applied straight away. While an edit is pending the list still shows the
    // old rows, so counting them before this would compare the full list with itself.
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->filterBar()->searchField()->editPending(); }));
    EXPECT_GE(rows->rowCount(), 1);
    EXPECT_LT(rows->rowCount(), everyOpen) << "searching for " << title.toStdString() << " narrows the list";
    ASSERT_EQ(page->delegate()->content(rows->index(0, 0)).title, title);

    // A click opens the issue beside the list, with its timeline from the synced history.
    PageStack *stack = frame.pageStack();
    // An item view receives mouse events in its viewport, and visualRect gives coordinates of that
    // viewport. Sending the click to the list itself would miss the row.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->list()->visualRect(rows->index(0, 0)).center());
    ASSERT_EQ(stack->model().drawers().size(), 1);
    ASSERT_TRUE(stack->model().drawers().first().is<IssueReferenceSelection>());
    QWidget *drawer = stack->drawerPanels().first();
    auto *timeline = drawer->findChild<IssueTimelineSection *>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_TRUE(timeline->hasRecord());
    EXPECT_FALSE(timeline->dayGroups().isEmpty()) << "at least the day it was opened";
}

// Walks through the window in one long sequence: the root page, a person pushed on the stack, a
// drawer beside that person, Escape twice, and a person chosen as the root. Each part starts from
// the state the one before left behind, so steps cannot be moved on their own.
TEST_F(MainWindowViewTest, TheWindowShowsTheSidebarAndOpensAndClosesAPersonPage)
{
    const OrgSnapshot &snapshot = fetchAcme();
    ASSERT_FALSE(snapshot.members.isEmpty());
    const Person &member = snapshot.members.first();

    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    // Keyboard shortcuts are matched in the active window, and Escape is pressed further down, so
    // the test waits for activation and not just for the window to appear.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    ASSERT_NE(frame.sidebarSlot(), nullptr);
    EXPECT_TRUE(frame.sidebarSlot()->isVisible());
    ASSERT_NE(frame.footer(), nullptr);
    EXPECT_EQ(frame.footer()->org(), QStringLiteral("acme"));
    PageStack *stack = frame.pageStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(frame.rootTitle(), QStringLiteral("Overview"));
    EXPECT_EQ(frame.automaticTitle(), QStringLiteral("Overview"));
    EXPECT_TRUE(stack->breadcrumbs().isEmpty());
    EXPECT_FALSE(stack->backButton()->isVisible()) << "no back button at the root";

    // Drawing again works nothing out again; only a new snapshot does.
    const int computed = frame.derivedComputations();
    frame.repaint();
    frame.resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.derivedComputations(), computed);

    // The page a pushed selection shows: a person's inside the frame of the window's workload.
    const auto shownPage = [&]() -> QWidget * {
        // Pages that depend on the workload sit inside a WorkloadFrame, so the page to examine may
        // be one level down. Anything else is returned as it is, and the lambda reads the stack
        // anew on each call.
        auto *workload = qobject_cast<WorkloadFrame *>(stack->currentPage());
        return workload ? workload->page() : stack->currentPage();
    };

    // The people page lists the people: a click opens the person on the stack.
    frame.setSelection(SidebarItem::forPage(pageids::people));
    auto *link = frame.findChild<QPushButton *>(QStringLiteral("person:") + member.login);
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(stack->model().path(), QList<DetailSelection>{PersonSelection{member.login}});
    // The title is the person's name, or the login when the name is missing or empty. The
    // expectation follows the same rule, so the test does not depend on the simulator's first
    // member having a name.
    const QString shown = member.name && !member.name->isEmpty() ? *member.name : member.login;
    EXPECT_EQ(stack->breadcrumbs(), (QStringList{QStringLiteral("People"), shown}));
    EXPECT_EQ(stack->backHelp(), QStringLiteral("Back to People (Ctrl+[)")) << "the shortcut as this platform writes it";
    EXPECT_EQ(stack->backButton()->toolTip(), stack->backHelp());
    EXPECT_EQ(frame.automaticTitle(), shown);
    ASSERT_NE(shownPage(), nullptr);
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("detailPage"));
    EXPECT_EQ(shownPage()->property("selectionTitle").toString(), shown);

    // An open pull request opens beside the page; Escape closes the drawer, then the page.
    ASSERT_FALSE(snapshot.openPullRequests.isEmpty());
    // One page is on the path, so the pull request is opened from depth 1 and lands in a drawer
    // beside that page. Passing 0 would mean opening it from the root.
    stack->model().navigate(1, PullRequestSelection{snapshot.openPullRequests.first().id});
    ASSERT_EQ(stack->drawerPanels().size(), 1);
    // The model's width is cut to whole pixels before it is compared, since a widget's width is an
    // integer.
    EXPECT_EQ(stack->drawerPanels().first()->width(), int(PageStackModel::drawerWidth(stack->width(), 1)));
    // A person opens as a page even from depth 1, so this one goes on top of the first person. A
    // login that is not in the snapshot still gets a page, a placeholder that says so, and back()
    // takes it off again before the Escape checks.
    stack->model().navigate(1, PersonSelection{QStringLiteral("nobody-here")});
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("placeholder")) << "not in the snapshot";
    EXPECT_EQ(shownPage()->property("selectionTitle").toString(), QStringLiteral("Not in this view"));
    stack->model().back();
    stack->model().navigate(1, PullRequestSelection{snapshot.openPullRequests.first().id});
    ASSERT_EQ(stack->model().drawers().size(), 1);

    // Escape undoes one layer at a time. The first press takes the drawers from one to none and
    // leaves the path at one page; the second empties the path and shows the root page.
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_TRUE(stack->model().drawers().isEmpty());
    EXPECT_EQ(stack->model().path().size(), 1);
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_TRUE(stack->model().path().isEmpty());
    EXPECT_EQ(stack->currentPage()->objectName(), QStringLiteral("rootPage"));

    // Choosing a sidebar item closes the opened pages.
    stack->model().navigate(0, PersonSelection{member.login});
    frame.showPerson(member.login);
    EXPECT_TRUE(frame.pageStack()->model().path().isEmpty());
    EXPECT_EQ(frame.rootTitle(), shown);
}

TEST_F(MainWindowViewTest, AnIssueReferenceShowsThePageItsFeatureRegisteredEmbedded)
{
    fetchAcme();
    QList<QPair<QString, bool>> made;
    // Replaces the hook that builds issue pages with a probe that notes its arguments. The label
    // is created with the given parent, so Qt deletes it together with the drawer.
    m_context.issueViews().make = [&made](const IssueReference &reference, bool isEmbedded,
                                          const std::function<void(const DetailSelection &)> &navigate,
                                          QWidget *parent) -> QWidget * {
        made.append({reference.id, isEmbedded});
        EXPECT_TRUE(navigate) << "the page can open further pages";
        auto *page = new QLabel(reference.title, parent);
        page->setObjectName(QStringLiteral("issueProbe"));
        return page;
    };
    WindowNavigation navigation(QStringLiteral("acme"));
    const auto frame = frameWithIssueBeside(navigation, IssueReference{"acme", "I_9", 9, "Crash", "acme/app", {}});
    PageStack *stack = frame->pageStack();
    ASSERT_TRUE(stack && stack->drawerPanels().size() == 1);
    const auto *probe = stack->drawerPanels().first()->findChild<QLabel *>(QStringLiteral("issueProbe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->text(), QStringLiteral("Crash"));
    // Compares the whole list of calls, so the hook must have been called exactly once, for this
    // issue and as an embedded page. A drawer that built its page twice would fail here.
    EXPECT_EQ(made, (QList<QPair<QString, bool>>{{QStringLiteral("I_9"), true}}));
}

// One refused request must not be reported as an expired session when the session still holds. The
// sentence shown has to say that GitHub refused the request while the user stays signed in, in the
// run and in its steps alike.
TEST_F(MainWindowViewTest, ARefusalThatDidNotEndTheSessionIsNotShownAsAnExpiredSession)
{
    fetchAcme();
    GitHubSim &sim = GitHubSim::shared();
    const QString token = *m_context.auth().token();
    // The fault is limited to one answer, to requests containing this text and to this token. The
    // member query is refused with 401 once, and the check of the session that follows is answered
    // normally. A higher count or no match text could refuse that check as well and really end the
    // session.
    ASSERT_TRUE(sim.addFault({{QStringLiteral("status"), 401}, {QStringLiteral("count"), 1},
                              {QStringLiteral("match"), QStringLiteral("membersWithRole(first: 100")},
                              {QStringLiteral("token"), token}}));
    async::runToCompletion(m_context.refresh().refresh({QStringLiteral("acme")}));
    ASSERT_TRUE(m_context.auth().isSignedIn()) << "GitHub answered the question asked after the refusal";
    const QList<std::shared_ptr<SyncRun>> runs = m_context.activity().orgRuns(QStringLiteral("acme"));
    const auto workload = std::find_if(runs.begin(), runs.end(),
                                       [](const auto &run) { return run->kind() == SyncRun::Kind::Workload; });
    ASSERT_NE(workload, runs.end());
    EXPECT_EQ((*workload)->failure(), AuthStore::refusedButSignedInSentence());
    // Looks at all runs of the organisation and at each of their steps, so the wrong sentence is
    // found wherever it appears and not just in the run that failed.
    for (const std::shared_ptr<SyncRun> &run : runs) {
        EXPECT_NE(run->failure(), APIError::unauthorized().message()) << SyncRun::title(run->kind()).toStdString();
        for (const SyncStep &step : run->steps())
            EXPECT_NE(step.state.message, APIError::unauthorized().message()) << step.title.toStdString();
    }
}

// Here the place changes in the navigation and not through the frame's setSelection. Rendering has
// to carry it to both the frame's selection and the sidebar's; if one is left behind, the window
// shows one page and marks another.
TEST_F(MainWindowViewTest, ANewPlaceInTheSameOrganisationMovesTheSidebarsSelectionToo)
{
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    auto *sidebar = frame.findChild<OrgSidebar *>();
    ASSERT_NE(sidebar, nullptr);
    // As a tab or window opened elsewhere takes its place: the organisation stays, the page changes.
    const SidebarItem people = SidebarItem::forPage(pageids::people);
    navigation.setSidebar(people);
    frame.render();
    EXPECT_EQ(frame.selection(), people);
    ASSERT_TRUE(sidebar->selection().has_value());
    EXPECT_EQ(*sidebar->selection(), people);
}

// Closing the drawers from inside a click on the backdrop must not destroy the widget whose event
// handler is still running. The widgets leave the page at once but are deleted later, and the test
// checks both halves.
TEST_F(MainWindowViewTest, AClickThatClosesTheDrawersLeavesWhatWasClickedUntilItHasReturned)
{
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    const auto frame = frameWithIssueBeside(navigation, IssueReference{"acme", "I_9", 9, "Crash", "acme/app", {}});
    PageStack *stack = frame->pageStack();
    ASSERT_TRUE(stack && stack->drawerPanels().size() == 1);
    // A QPointer turns null when its object is destroyed, so it can tell "still alive" from
    // "deleted", which a plain pointer cannot.
    QPointer<QWidget> backdrop = stack->findChild<QWidget *>(QStringLiteral("drawerBackdrop"));
    QPointer<QWidget> panel = stack->drawerPanels().first();
    ASSERT_TRUE(backdrop);
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(stack->model().drawers().isEmpty());
    EXPECT_TRUE(backdrop) << "the backdrop still handles its own click";
    EXPECT_TRUE(panel);
    EXPECT_EQ(stack->findChild<QWidget *>(QStringLiteral("drawerBackdrop")), nullptr) << "out of the page at once";
    QCoreApplication::processEvents();
    // Objects released with deleteLater may outlive processEvents when no event loop is running,
    // as in a test. Sending the deferred deletions explicitly makes the deletion happen here, so
    // the null checks below do not depend on timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(backdrop);
    EXPECT_FALSE(panel);

    // Opened again, the drawer shows.
    stack->model().navigate(0, IssueReferenceSelection{IssueReference{"acme", "I_9", 9, "Crash", "acme/app", {}}});
    // Opens the same issue again, since a layer taken out of the page has to be made or shown
    // anew. A count of one drawer would not be enough, so the visibility of the panel and of its
    // layer is checked too.
    ASSERT_EQ(stack->drawerPanels().size(), 1);
    EXPECT_TRUE(stack->drawerPanels().first()->isVisible());
    EXPECT_TRUE(stack->findChild<QWidget *>(QStringLiteral("drawerLayer"))->isVisible());
}

TEST_F(MainWindowViewTest, ALinkedRowOfAPullRequestBesideThePageOpensItsIssueBesideIt)
{
    const OrgSnapshot &snapshot = fetchAcme();
    // Needs an open pull request with at least one linked issue, and the test stops if the
    // simulator has none.
    const auto linking = std::find_if(snapshot.openPullRequests.begin(), snapshot.openPullRequests.end(),
                                      [](const PullRequest &pull) { return !pull.linkedIssues.isEmpty(); });
    ASSERT_NE(linking, snapshot.openPullRequests.end());
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    PageStack *stack = frame.pageStack();
    ASSERT_NE(stack, nullptr);
    stack->model().navigate(0, PullRequestSelection{linking->id});
    ASSERT_EQ(stack->drawerPanels().size(), 1);
    auto *column = stack->drawerPanels().first()->findChild<PullRequestColumn *>();
    ASSERT_NE(column, nullptr);
    RowListView *list = column->linkedIssues()->view();
    // The rectangle is valid once the row has been laid out, and the click uses its centre.
    // Without the check a click on an empty rectangle would hit nothing, and the test would fail
    // later with a less clear message.
    const QRect row = list->visualRect(column->linkedIssues()->model()->index(0));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCoreApplication::processEvents();
    const QList<DetailSelection> drawers = stack->model().drawers();
    ASSERT_FALSE(drawers.isEmpty());
    const QList<QWidget *> panels = stack->drawerPanels();
    ASSERT_FALSE(panels.isEmpty());
    // The last panel is the one opened last. Being in the list does not mean it can be seen, so
    // its visibility is checked, and the selection it stands for is printed on failure.
    EXPECT_TRUE(panels.last()->isVisible()) << drawers.last().describe().toStdString();
    EXPECT_TRUE(stack->findChild<QWidget *>(QStringLiteral("drawerLayer"))->isVisible());
}

// The same issue has two forms: a sheet in the drawer and an embedded IssueWindow as a page. The
// test opens the sheet, closes it with Done, opens it again and moves it to a page, checking at
// each step which of the two is there.
TEST_F(MainWindowViewTest, BesideThePageAnIssueIsItsSheetAndAsAPageItsEmbeddedWindow)
{
    fetchAcme();
    issuewindow::registerViews(m_context.shell());
    WindowNavigation navigation(QStringLiteral("acme"));
    const IssueReference reference{"acme", "I_9", 9, "Crash", "acme/app", {}};
    const auto frame = frameWithIssueBeside(navigation, reference);
    PageStack *stack = frame->pageStack();
    ASSERT_TRUE(stack && stack->drawerPanels().size() == 1);
    QWidget *panel = stack->drawerPanels().first();
    auto *sheet = panel->findChild<IssueSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->reference().id, QStringLiteral("I_9"));
    EXPECT_EQ(panel->findChild<IssueWindow *>(), nullptr);
    // Durations are written the one compact way; the issue's in-progress clock is not given yet.
    ASSERT_TRUE(sheet->stores().formatDuration);
    EXPECT_EQ(sheet->stores().formatDuration(5400), QStringLiteral("1.5h"));
    EXPECT_FALSE(sheet->stores().timing);
    // The drawer knows no list around the issue: no position, no previous or next.
    EXPECT_EQ(sheet->positionLabel(), nullptr);
    EXPECT_EQ(sheet->previousButton(), nullptr);
    EXPECT_EQ(sheet->nextButton(), nullptr);
    // The sheet carries the drawer's actions: they are not offered twice.
    int asPageButtons = 0;
    for (const QPushButton *button : panel->findChildren<QPushButton *>())
        asPageButtons += button->text() == QStringLiteral("Open as Page");
    EXPECT_EQ(asPageButtons, 1);

    // Done closes the drawer.
    sheet->doneButton()->click();
    EXPECT_TRUE(stack->model().drawers().isEmpty());
    EXPECT_TRUE(stack->model().path().isEmpty());

    // "Open as Page" pushes the issue, shown one page at a time as the embedded window.
    stack->model().navigate(0, IssueReferenceSelection{reference});
    // The sheet has to be looked up again. The earlier pointer belongs to the drawer that Done
    // closed, and a new sheet was made when the issue was opened again.
    sheet = stack->drawerPanels().first()->findChild<IssueSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->openAsPageButton(), nullptr);
    sheet->openAsPageButton()->click();
    EXPECT_TRUE(stack->model().drawers().isEmpty());
    // Moving to a page empties the drawers and puts the same reference on the path, so the issue
    // is shown in one place and not in both.
    EXPECT_EQ(stack->model().path(), (QList<DetailSelection>{IssueReferenceSelection{reference}}));
    auto *page = qobject_cast<IssueWindow *>(stack->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isEmbedded());
    ASSERT_TRUE(page->stores().formatDuration);
    EXPECT_EQ(page->stores().formatDuration(3 * 86400), QStringLiteral("3.0d"));
    EXPECT_FALSE(page->stores().timing);
    EXPECT_EQ(page->reference().id, QStringLiteral("I_9"));
}

// A refresh that brings a new snapshot must make the frame work out its numbers once, however many
// stores report a change on the way.
TEST_F(MainWindowViewTest, AManualRefreshUpdatesTheShownSnapshotOnce)
{
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.show();
    // What the page asks for when shown (the delivery history of its window) ends first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return m_context.metrics().history(QStringLiteral("acme")) && !m_context.activity().isSyncing(QStringLiteral("acme"));
    }, 15000));
    const int before = frame.derivedComputations();
    const quint64 revision = m_context.orgs().snapshotRevision(QStringLiteral("acme"));

    // The footer's Ctrl+R goes through the manual refresh.
    async::runToCompletion(m_context.refresh().refresh({QStringLiteral("acme")}));
    // Asserts that the snapshot really was replaced. Without a higher revision the count of
    // computations would say nothing about how often the frame reacts to a new one.
    ASSERT_GT(m_context.orgs().snapshotRevision(QStringLiteral("acme")), revision);
    EXPECT_EQ(frame.derivedComputations(), before + 1) << "once per new snapshot";
    // The runs end once their caches are on disk.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_context.activity().isSyncing(QStringLiteral("acme")); }, 15000));
}

// Writes a snapshot into the cache by hand, because the simulator's own data fits within a search
// and never produces a shortened list. The store then loads it as it would load any cached
// snapshot.
TEST_F(MainWindowViewTest, TheOverviewSaysWhenGitHubsSearchCutAListShort)
{
    // A snapshot cached with its open issues cut at the search's cap.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    OrgSnapshot cut;
    cut.orgLogin = QStringLiteral("acme");
    cut.fetchedAt = now;
    cut.peopleFetchedAt = now;
    cut.fullFetchedAt = now;
    cut.lookbackDays = 14;
    for (int number = 1; number <= 3; ++number) {
        Issue issue;
        issue.id = QStringLiteral("I_%1").arg(number);
        issue.number = number;
        issue.url = QUrl(QStringLiteral("https://github.com/acme/app/issues/%1").arg(number));
        issue.repo = QStringLiteral("acme/app");
        issue.state = QStringLiteral("OPEN");
        issue.createdAt = now;
        issue.updatedAt = now;
        cut.issues.push_back(issue);
    }
    // The search matched 8144 issues while the snapshot holds three, and that difference is what
    // the banner reports: "Showing 3 of 8144", with the digits grouped as the locale does it. A
    // snapshot without this value shows no banner.
    cut.issuesMatched = 8144;
    // The file has to be in place before loadSnapshot runs, since loading reads the cache at this
    // path.
    files::writeAtomically(OrgStore::snapshotPath(u"acme"), json::encode(cut));
    async::runToCompletion(m_context.orgs().loadSnapshot(QStringLiteral("acme")));
    ASSERT_NE(m_context.orgs().snapshot(QStringLiteral("acme")), nullptr);

    overview::registerPages(m_context.shell());
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    ASSERT_NE(frame.pageStack(), nullptr);
    // Reads the page on show at the moment of the call, so the same lambda serves for the
    // overview, the people page and the overview after the refresh.
    const auto shortfalls = [&] {
        QStringList messages;
        if (QWidget *page = frame.pageStack()->currentPage())
            for (const Banner *banner : page->findChildren<Banner *>(QStringLiteral("snapshotShortfall")))
                messages.append(banner->message());
        return messages;
    };
    // The message formats its numbers for the user's locale, where 8144 may read "8,144" or
    // "8.144". Building the expected text through QLocale keeps the test independent of the
    // machine it runs on.
    const QLocale locale;
    EXPECT_EQ(shortfalls(), QStringList{QStringLiteral("Showing 3 of %1 open issues. GitHub's search returns at most %2 at once.")
                                            .arg(locale.toString(8144), locale.toString(1000))});

    // Only the overview says so.
    frame.setSelection(SidebarItem::forPage(pageids::people));
    EXPECT_TRUE(shortfalls().isEmpty());

    // A full refresh brings a complete snapshot (the demo world's searches fit), which says nothing.
    async::runToCompletion(m_context.orgs().refresh(QStringLiteral("acme"), OrgStore::RefreshMode::Full));
    // Confirms the premise of the last check: the full refresh replaced the shortened snapshot by
    // one without a match count. The missing banner then follows from the data and not from a page
    // that failed to load.
    ASSERT_EQ(m_context.orgs().snapshot(QStringLiteral("acme"))->issuesMatched, std::nullopt);
    frame.setSelection(SidebarItem::forPage(pageids::dashboard));
    EXPECT_TRUE(shortfalls().isEmpty());
}

TEST_F(MainWindowViewTest, TheOverviewIsFramedWithTheFailedRefreshButNoBadges)
{
    fetchAcme();
    overview::registerPages(m_context.shell());
    WindowNavigation navigation(QStringLiteral("acme"));
    const std::unique_ptr<MainFrame> frame = shownFrame(navigation, SidebarItem::forPage(pageids::dashboard));
    auto *framed = qobject_cast<WorkloadFrame *>(frame->pageStack()->currentPage());
    ASSERT_NE(framed, nullptr) << "the overview waits for the workload like the other framed pages";
    // The frame around the page exists before its content. page() is null until the workload has
    // been made, so the test waits before looking at the type of the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed->page() != nullptr; }));
    EXPECT_NE(qobject_cast<OverviewView *>(framed->page()), nullptr);
    EXPECT_TRUE(framed->badges().isEmpty()) << "the overview counts in its own tiles";
    EXPECT_TRUE(framed->banners().isEmpty());

    // A refresh that fails over the snapshot is said above the overview, which stays.
    GitHubSim &sim = GitHubSim::shared();
    // No match text is given, so the fault is not tied to one query and can answer up to five
    // requests with 500. The simulator is shared, so the faults left over are cleared straight
    // after the refresh, or they would hit the requests of later tests.
    ASSERT_TRUE(sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 5}}));
    async::runToCompletion(m_context.orgs().refresh(QStringLiteral("acme"), OrgStore::RefreshMode::Manual));
    sim.clearFaults();
    ASSERT_TRUE(m_context.orgs().error(QStringLiteral("acme")).has_value());
    // Uses the frame found before the refresh. The failure has to appear as one banner above the
    // overview that is already there, without the page being replaced or badges appearing.
    const QList<Banner *> banners = framed->banners();
    ASSERT_EQ(banners.size(), 1);
    EXPECT_TRUE(banners.first()->message().startsWith(QStringLiteral("Refresh failed: ")));
    EXPECT_NE(qobject_cast<OverviewView *>(framed->page()), nullptr);
    EXPECT_TRUE(framed->badges().isEmpty());
}

// Checks the rule for picking an organisation on plain lists first, then in a window that starts
// with no organisation and has to load the list itself.
TEST_F(MainWindowViewTest, AWindowWithoutAnOrganisationPicksOne)
{
    const auto org = [](const char *login, std::optional<bool> isUser = std::nullopt) {
        Organisation o;
        o.login = QString::fromUtf8(login);
        o.isUser = isUser;
        return o;
    };
    const QList<Organisation> list{org("me", true), org("alpha"), org("beta")};
    // The personal account comes first in the list but is passed over for alpha, the first real
    // organisation. A starred beta wins over alpha, a personal account that stands alone is taken
    // after all, and an empty list gives no choice.
    EXPECT_EQ(OrgStore::chooseOrganisation(list, {}), QStringLiteral("alpha"));
    EXPECT_EQ(OrgStore::chooseOrganisation(list, {org("beta")}), QStringLiteral("beta"));
    EXPECT_EQ(OrgStore::chooseOrganisation({org("me", true)}, {}), QStringLiteral("me"));
    EXPECT_EQ(OrgStore::chooseOrganisation({}, {}), std::nullopt);

    // Before the list has loaded the window asks for an organisation; the signed-in account is
    // not passed off as one.
    ASSERT_TRUE(m_context.orgs().orgs().isEmpty());
    // A navigation without an organisation leaves the frame with neither a page stack nor a
    // footer, so code using them must allow for null in this state.
    WindowNavigation navigation;
    MainFrame frame(m_context, navigation);
    EXPECT_EQ(frame.org(), QString());
    EXPECT_EQ(frame.pageStack(), nullptr);
    EXPECT_EQ(frame.footer(), nullptr);
    EXPECT_EQ(frame.automaticTitle(), QStringLiteral("Dovrin"));
    const QWidget *placeholder = frame.findChild<QWidget *>(QStringLiteral("placeholder"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->property("selectionTitle").toString(), QStringLiteral("Pick an organisation"));
    ASSERT_NE(frame.sidebar(), nullptr);
    ASSERT_NE(frame.sidebar()->footer(), nullptr);
    EXPECT_EQ(frame.sidebar()->footer()->switcher()->title(), QStringLiteral("Choose Organisation"));

    // Shown, the window loads the list from the simulator and settles on an organisation.
    QSignalSpy choices(&frame, &MainFrame::choicesChanged);
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_context.orgs().orgs().size() > 1; }, 10000));
    // The expectation is worked out from the loaded list and the starred organisations by the same
    // rule, so the test holds whichever organisations the simulator offers.
    const std::optional<QString> expected
        = OrgStore::chooseOrganisation(m_context.orgs().orgs(), m_context.orgs().starredOrganisations());
    ASSERT_TRUE(expected);
    EXPECT_EQ(frame.org(), *expected) << "the list's choice, once the list is there";
    EXPECT_NE(frame.pageStack(), nullptr);
    EXPECT_GE(choices.count(), 1) << "the window remembers the pick";
}

TEST_F(MainWindowViewTest, AWindowThatPicksItsOrganisationAtLaunchSyncsItsDeliveryHistoryOnce)
{
    // The first launch: no organisation list yet, so the window picks one once the list loads,
    // and its page tasks run for it then.
    ASSERT_TRUE(m_context.orgs().orgs().isEmpty());
    // The activity signal can arrive several times during one run. Collecting the runs in a set
    // counts each one once, so a size of 1 means one sync and not one signal.
    QSet<const SyncRun *> metricsRuns;
    QObject::connect(&m_context.activity(), &SyncActivity::orgChanged, &m_context.activity(), [&](const QString &org) {
        if (const std::shared_ptr<SyncRun> run = m_context.activity().runs().value(org).value(SyncRun::Kind::Metrics))
            metricsRuns.insert(run.get());
    });
    WindowNavigation navigation;
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.org().isEmpty(); }, 20000));
    const QString org = frame.org();
    // A history can be there as a checkpoint while its sync is still going. Waiting for both the
    // history and the end of the sync makes the timestamp checked below the final one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_context.metrics().history(org) && !m_context.metrics().syncing().contains(org); }, 30000))
        << "the delivery history of the picked organisation arrives without touching the picker";
    EXPECT_NE(m_context.metrics().history(org)->syncedAt, MetricsHistory::neverSynced()) << "a whole sync, not a checkpoint";
    EXPECT_EQ(m_context.metrics().error(org), std::nullopt);
    EXPECT_EQ(metricsRuns.size(), 1) << "one sync for the one change of organisation";
}

// A window remembers its place as a few plain values: a tab, a harness kind, a board number and a
// field view id. Each case saves a selection and reads it back, and the cases that lose detail
// show what is not kept.
TEST_F(MainWindowViewTest, AWindowKeepsItsTabHarnessKindBoardAndFieldView)
{
    const QUuid view = QUuid::createUuid();
    struct Case
    {
        const char *name;
        SidebarItem saved;
        SidebarItem readBack;
    };
    // The last column is what comes back. The person "lin" returns as the people page because
    // logins are not stored, board 7 returns as itself, and board 0 returns as the projects page
    // because 0 is the stored value for no board.
    const QList<Case> cases{
        {"a tab", SidebarItem::forPage(pageids::issues), SidebarItem::forPage(pageids::issues)},
        {"a person keeps only the people tab", peopleitems::person(QStringLiteral("lin")),
         SidebarItem::forPage(pageids::people)},
        {"a repository keeps only its tab", peopleitems::repository(QStringLiteral("acme/app")),
         SidebarItem::forPage(pageids::repositories)},
        {"a harness kind", harnessitems::item(HarnessKind::findings),
         harnessitems::item(HarnessKind::findings)},
        {"a board", boarditems::item(7), boarditems::item(7)},
        {"board 0 is no board", boarditems::item(0), SidebarItem::forPage(pageids::projects)},
        {"a field view", pageids::fieldViewItem(view), pageids::fieldViewItem(view)},
    };
    Preferences preferences;
    // A new window id gives this test its own set of values in the preferences, apart from those
    // of other windows.
    WindowState state(WindowState::newWindowId(preferences, QStringLiteral("test")), preferences);
    for (const Case &c : cases) {
        MainTab::saveSelection(state, c.saved);
        EXPECT_EQ(MainTab::savedSelection(state), c.readBack) << c.name;
    }

    // The harness kind outlives a move to another tab; the board does not.
    MainTab::saveSelection(state, harnessitems::item(HarnessKind::skills));
    MainTab::saveSelection(state, boarditems::item(3));
    MainTab::saveSelection(state, SidebarItem::forPage(pageids::dashboard));
    EXPECT_EQ(state.get<qint64>(MainTab::selectedProjectKey, -1), 0);
    // Writes the tab's key directly. Going through saveSelection with a harness item would store a
    // kind too and hide whether the old one had survived.
    state.setValue(MainTab::selectedTabKey, QStringLiteral("Harness"));
    EXPECT_EQ(MainTab::savedSelection(state), harnessitems::item(HarnessKind::skills));

    // Stored text that names nothing reads as the default.
    state.setValue(MainTab::harnessKindKey, QStringLiteral("Recipes"));
    EXPECT_EQ(MainTab::savedSelection(state), harnessitems::item(HarnessKind::plans));
    state.setValue(MainTab::selectedTabKey, QStringLiteral("Nowhere"));
    EXPECT_EQ(MainTab::savedSelection(state), SidebarItem::forPage(pageids::dashboard));
    state.setValue(MainTab::selectedTabKey, QStringLiteral("Views"));
    state.setValue(MainTab::selectedFieldViewKey, QStringLiteral("not-a-uuid"));
    EXPECT_EQ(MainTab::savedSelection(state), SidebarItem::forPage(pageids::views));
    // Window values live in the preferences and outlast this object, so the test removes its own.
    state.forget();
}

// Guards the stored format. Windows saved earlier hold these exact strings, so renaming a page or
// a harness kind in code must not change its stored value. Each value is read, compared, written
// back and compared again as text.
TEST_F(MainWindowViewTest, AWindowReadsAndWritesTheValuesEarlierBuildsStored)
{
    // The window-scoped values exactly as earlier builds wrote them: the page's raw value, the kind
    // of harness documents, the board number and the field view's id without braces.
    const char *const storedPages[] = {"Inbox", "Dashboard", "Issues", "Pull Requests", "People", "Repositories",
                                       "Actions", "Investments", "Projects", "Harness", "Views", "Prioritisation",
                                       "Recap", "Scorecard", "Agents", "Ask", "Epics", "Board Hygiene", "PR flow",
                                       "Issue flow", "Settings"};
    Preferences preferences;
    WindowState state(WindowState::newWindowId(preferences, QStringLiteral("test")), preferences);
    for (const char *raw : storedPages) {
        SCOPED_TRACE(raw);
        state.setValue(MainTab::selectedTabKey, QString::fromUtf8(raw));
        // Sets the board and the field view to nothing before each page. The Projects and Views
        // pages look at these keys, and a leftover board 12 would turn "Projects" into that
        // board's item.
        state.setValue(MainTab::selectedProjectKey, qint64(0));
        state.setValue(MainTab::selectedFieldViewKey, QString());
        const SidebarItem item = MainTab::savedSelection(state);
        EXPECT_EQ(item.page.name(), QString::fromUtf8(raw));
        MainTab::saveSelection(state, item);
        EXPECT_EQ(state.get<QString>(MainTab::selectedTabKey), QString::fromUtf8(raw)) << "written back unchanged";
    }

    const struct
    {
        const char *kind;
        HarnessKind expected;
    } kinds[] = {{"Plans", HarnessKind::plans},
                 {"Requirements", HarnessKind::requirements},
                 {"Findings", HarnessKind::findings},
                 {"Skills", HarnessKind::skills},
                 {"Prompts", HarnessKind::prompts}};
    for (const auto &k : kinds) {
        state.setValue(MainTab::selectedTabKey, QStringLiteral("Harness"));
        state.setValue(MainTab::harnessKindKey, QString::fromUtf8(k.kind));
        // Checks both directions for each kind: the stored word gives the kind, and saving the
        // kind gives the same word. A misspelling in one direction alone would pass a test that
        // merely saved and read back.
        EXPECT_EQ(MainTab::savedSelection(state), harnessitems::item(k.expected)) << k.kind;
        MainTab::saveSelection(state, harnessitems::item(k.expected));
        EXPECT_EQ(state.get<QString>(MainTab::harnessKindKey), QString::fromUtf8(k.kind));
    }

    state.setValue(MainTab::selectedTabKey, QStringLiteral("Projects"));
    state.setValue(MainTab::selectedProjectKey, qint64(12));
    EXPECT_EQ(MainTab::savedSelection(state), boarditems::item(12));
    MainTab::saveSelection(state, boarditems::item(12));
    EXPECT_EQ(state.get<QString>(MainTab::selectedTabKey), QStringLiteral("Projects"));
    EXPECT_EQ(state.get<qint64>(MainTab::selectedProjectKey, -1), 12);

    // The id is kept as text without braces. QUuid writes braces by default, so the comparison of
    // the raw string after saving catches a change that parsing alone would accept.
    const QString view = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    state.setValue(MainTab::selectedTabKey, QStringLiteral("Views"));
    state.setValue(MainTab::selectedFieldViewKey, view);
    EXPECT_EQ(MainTab::savedSelection(state), pageids::fieldViewItem(QUuid::fromString(view)));
    MainTab::saveSelection(state, MainTab::savedSelection(state));
    EXPECT_EQ(state.get<QString>(MainTab::selectedFieldViewKey), view);
    // Saving a field view resets the board number, which was 12 a few lines above. A window
    // therefore never remembers a board and a view at the same time.
    EXPECT_EQ(state.get<qint64>(MainTab::selectedProjectKey, -1), 0);
    state.forget();
}

// Covers the life of a window: choices are saved as they are made, a tab made again under the same
// id restores them, and a tab with a new id starts at the dashboard.
TEST_F(MainWindowViewTest, TheOrganisationAndSidebarChosenInTheWindowComeBackWithIt)
{
    fetchAcme();
    // Declared outside the block because the id has to outlive the first tab, which is destroyed
    // at the closing brace before the window is made again.
    QString windowId;
    {
        MainTab tab(m_context);
        windowId = tab.state().windowId();
        MainFrame *frame = tab.frame();
        ASSERT_NE(frame, nullptr);
        frame->selectOrg(QStringLiteral("acme"));
        frame->setSelection(harnessitems::item(HarnessKind::requirements));
        EXPECT_EQ(tab.state().get<QString>(MainTab::selectedOrgKey), QStringLiteral("acme"));
        EXPECT_EQ(tab.state().get<QString>(MainTab::selectedTabKey), QStringLiteral("Harness"));
        EXPECT_EQ(tab.state().get<QString>(MainTab::harnessKindKey), QStringLiteral("Requirements"));
        EXPECT_EQ(tab.navigation().org(), QStringLiteral("acme"));
        EXPECT_EQ(tab.navigation().sidebar(), harnessitems::item(HarnessKind::requirements));

        // A request received later still takes the window, and is what it then remembers.
        tab.receive(NavigationRequest{QStringLiteral("acme"), SidebarItem::forPage(pageids::issues), {}});
        EXPECT_EQ(frame->selection(), SidebarItem::forPage(pageids::issues));
        EXPECT_EQ(tab.state().get<QString>(MainTab::selectedTabKey), QStringLiteral("Issues"));
    }

    // The window made again under its id shows what it showed.
    MainTab again(m_context, windowId);
    ASSERT_NE(again.frame(), nullptr);
    EXPECT_EQ(again.frame()->org(), QStringLiteral("acme"));
    EXPECT_EQ(again.frame()->selection(), SidebarItem::forPage(pageids::issues));

    // Another window starts afresh.
    MainTab other(m_context);
    EXPECT_EQ(other.navigation().sidebar(), SidebarItem::forPage(pageids::dashboard));
    again.state().forget();
    other.state().forget();
}

// The organisation the window picks by itself has to be stored like one the user chose, in the
// window's state and in the navigation. Otherwise a restored window would have to choose again.
TEST_F(MainWindowViewTest, TheAutomaticallyPickedOrganisationIsSavedOnceTheListHasLoaded)
{
    MainTab tab(m_context);
    tab.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_context.orgs().orgs().size() > 1; }, 10000));
    const std::optional<QString> expected
        = OrgStore::chooseOrganisation(m_context.orgs().orgs(), m_context.orgs().starredOrganisations());
    ASSERT_TRUE(expected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.frame()->org() == *expected; }, 5000));
    EXPECT_EQ(tab.state().get<QString>(MainTab::selectedOrgKey), *expected);
    EXPECT_EQ(tab.navigation().org(), *expected);
    tab.state().forget();
}

// Opening an item elsewhere yields either a window of its own or a main window with the item on
// top. The test replaces the function that opens targets with one that records them, then tries
// the drawer's button, the tab's action and a row's menu.
TEST_F(MainWindowViewTest, APullRequestOrIssueOfTheSnapshotOpensInItsOwnWindow)
{
    const OrgSnapshot &snapshot = fetchAcme();
    ASSERT_FALSE(snapshot.openPullRequests.isEmpty());
    ASSERT_FALSE(snapshot.issues.isEmpty());
    const PullRequest &pull = snapshot.openPullRequests.first();
    const Issue &issue = snapshot.issues.first();

    MainTab tab(m_context);
    QList<navigation::OpenTarget> targets;
    // From here on nothing is really opened: each target is appended to the list, and the checks
    // look at the last entry.
    tab.setOpenTarget([&](const navigation::OpenTarget &target) { targets.append(target); });
    tab.receive(NavigationRequest{QStringLiteral("acme"), SidebarItem::forPage(pageids::dashboard), {}});
    MainFrame *frame = tab.frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->pageStack(), nullptr);

    // The drawer's "Open in Window" button.
    frame->pageStack()->model().navigate(0, PullRequestSelection{pull.id});
    ASSERT_EQ(frame->pageStack()->model().drawers().size(), 1);
    QPushButton *inWindow = nullptr;
    for (QPushButton *button : frame->pageStack()->findChildren<QPushButton *>())
        if (button->text() == u"Open in Window")
            inWindow = button;
    ASSERT_NE(inWindow, nullptr);
    inWindow->click();
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets.last().kind, navigation::OpenTarget::Kind::PullRequestWindow);
    // The key is the repository, a hash and the number, so number 9 in acme/app gives
    // "acme/app#9". It identifies the item independently of its node id.
    EXPECT_EQ(targets.last().key, pull.repo + u'#' + QString::number(pull.number));
    // The window is handed the pull request by reference: its node id alone leaves it nothing to show.
    const auto *handed = targets.last().selection.as<PullRequestReferenceSelection>();
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->reference, (PullRequestReference{QStringLiteral("acme"), pull.id, pull.number, pull.title, pull.repo,
                                                       pull.url.toUrl()}));

    struct Case
    {
        const char *name;
        DetailSelection selection;
        OpenPlacement placement;
        navigation::OpenTarget::Kind kind;
        QString key;
    };
    // A window target needs an item that is found in the snapshot as the kind it is asked for. The
    // issue has one and gets its own window; a tab, an unknown id, and an issue's id used as a
    // pull request all end in a main window with an empty key.
    const QList<Case> cases{
        {"an issue in a window", IssueSelection{issue.id}, OpenPlacement::Window,
         navigation::OpenTarget::Kind::IssueWindow, issue.repo + u'#' + QString::number(issue.number)},
        {"a pull request in a tab stays in a main window", PullRequestSelection{pull.id}, OpenPlacement::Tab,
         navigation::OpenTarget::Kind::MainWindow, {}},
        {"an unknown pull request opens a main window", PullRequestSelection{QStringLiteral("PR_missing")},
         OpenPlacement::Window, navigation::OpenTarget::Kind::MainWindow, {}},
        {"an issue id used as a pull request is not found", PullRequestSelection{issue.id},
         OpenPlacement::Window, navigation::OpenTarget::Kind::MainWindow, {}},
    };
    const std::optional<OpenElsewhereAction> action = tab.openElsewhere();
    ASSERT_TRUE(action);
    for (const Case &c : cases) {
        action->open(c.selection, c.placement);
        EXPECT_EQ(targets.last().kind, c.kind) << c.name;
        EXPECT_EQ(targets.last().key, c.key) << c.name;
        // The two kinds of target carry the item differently. A window of its own gets a full
        // reference to the issue, while a main window gets a path whose last element is the
        // selection exactly as it was passed in.
        if (c.kind == navigation::OpenTarget::Kind::IssueWindow) {
            const auto *reference = targets.last().selection.as<IssueReferenceSelection>();
            ASSERT_NE(reference, nullptr) << c.name;
            EXPECT_EQ(reference->reference.id, issue.id) << c.name;
        } else {
            ASSERT_FALSE(targets.last().request.path.isEmpty()) << c.name;
            EXPECT_EQ(targets.last().request.path.last(), c.selection) << c.name << ": on top as it came";
        }
    }

    // A row of a repository's page offers the same, first in its menu, for its own item.
    frame->pageStack()->model().setPath({});
    frame->setSelection(peopleitems::repository(pull.repo));
    auto *column = frame->pageStack()->currentPage()->findChild<RepositoryColumn *>(QStringLiteral("detailPage"));
    ASSERT_NE(column, nullptr);
    const QModelIndex row = column->openPullRequests()->model()->indexOf(pull.id);
    ASSERT_TRUE(row.isValid());
    std::unique_ptr<QMenu> menu = column->openPullRequests()->menuFor(row);
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Open in New Tab"));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Open in New Window"));
    // Runs the menu entry for the row it was made for. The target must name that pull request, not
    // the one whose drawer was open earlier, although here both are the same item reached by a
    // different route.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(targets.last().kind, navigation::OpenTarget::Kind::PullRequestWindow);
    EXPECT_EQ(targets.last().key, pull.repo + u'#' + QString::number(pull.number));
    tab.state().forget();
}

TEST_F(MainWindowViewTest, AChosenTeamNarrowsTheRootPageUntilTheOrganisationChanges)
{
    const OrgSnapshot &snapshot = fetchAcme();
    const std::optional<Team> found = teamLeavingSomeoneOut(snapshot);
    ASSERT_TRUE(found.has_value()) << "needs a team that leaves someone out";
    const Team team = *found;
    // The search result is dereferenced without a check because teamLeavingSomeoneOut accepts a
    // team only when such a member exists. The insider below relies on the other half of that
    // rule, a team that is not empty.
    const QString outsider = std::find_if(snapshot.members.begin(), snapshot.members.end(), [&](const Person &member) {
                                 return !team.members.contains(member.login);
                             })->login;
    const QString insider = team.members.first();

    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.setSelection(SidebarItem::forPage(pageids::people));
    // A person counts as listed when a button with their login exists anywhere in the frame, even
    // one that is waiting to be deleted.
    const auto listed = [&](const QString &login) {
        return frame.findChild<QPushButton *>(QStringLiteral("person:") + login) != nullptr;
    };
    EXPECT_TRUE(listed(outsider));
    EXPECT_EQ(frame.team(), std::nullopt);

    frame.setTeamID(team.id);
    // Lines of people who dropped out may still exist until their deferred deletion runs. Without
    // sending it, the lookup could find the outsider's old button and report them as listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame.team(), team);
    EXPECT_TRUE(listed(insider));
    EXPECT_FALSE(listed(outsider));

    // Another sidebar page keeps the team; an id that names no team is the whole organisation.
    frame.setSelection(SidebarItem::forPage(pageids::issues));
    EXPECT_EQ(frame.teamID(), team.id);
    // An id that names no team is accepted, but team() then gives nullopt and nobody is filtered
    // out. The id and the team it resolves to are separate questions.
    frame.setTeamID(QStringLiteral("T_missing"));
    EXPECT_EQ(frame.team(), std::nullopt);

    // Another organisation clears it.
    frame.setTeamID(team.id);
    // Team ids belong to one organisation, so choosing another drops the id. Moving between pages
    // of the same organisation kept it.
    frame.selectOrg(QStringLiteral("other"));
    EXPECT_EQ(frame.teamID(), std::nullopt);
}

// Follows one person outside the team and one repository through the states in which their page
// has nothing to show, then checks that the page is filled again once the workload includes them.
TEST_F(MainWindowViewTest, APersonOrRepositoryTheWorkloadLeavesOutIsNotInThisView)
{
    const OrgSnapshot &snapshot = fetchAcme();
    const std::optional<Team> found = teamLeavingSomeoneOut(snapshot);
    ASSERT_TRUE(found.has_value()) << "needs a team that leaves someone out";
    const QString outsider = std::find_if(snapshot.members.begin(), snapshot.members.end(), [&](const Person &member) {
                                 return !found->members.contains(member.login);
                             })->login;
    ASSERT_FALSE(snapshot.openPullRequests.isEmpty());
    // Copied rather than referenced, since the pull request's id and title are needed after it has
    // been hidden and the page made again.
    const PullRequest pull = snapshot.openPullRequests.first();

    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    PageStack *stack = frame.pageStack();
    ASSERT_NE(stack, nullptr);
    // What the root page says in place of its column: its title and its sentence.
    const auto notInView = [&]() -> QStringList {
        // The placeholder can exist and be hidden while the column shows, so its presence alone
        // says nothing. When it shows, the result is its non-empty texts in order, title first; an
        // empty list means that the page has content.
        QWidget *placeholder = stack->currentPage()->findChild<QWidget *>(QStringLiteral("placeholder"));
        if (!placeholder || !placeholder->isVisibleTo(stack->currentPage()))
            return {};
        QStringList texts;
        for (const QLabel *label : placeholder->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts.append(label->text());
        return texts;
    };
    const auto frameOf = [&] { return qobject_cast<WorkloadFrame *>(stack->currentPage()); };

    // The team is set before the person is selected, so the page is made from a workload that
    // leaves this person out from the start.
    frame.setTeamID(found->id);
    frame.setSelection(peopleitems::person(outsider));
    ASSERT_NE(frameOf(), nullptr);
    EXPECT_EQ(notInView(), (QStringList{QStringLiteral("Not in this view"),
                                        QStringLiteral("They're excluded, or not in the selected team.")}));
    EXPECT_TRUE(frameOf()->badges().isEmpty()) << "a person's page has no badge row";

    // Opened from a page rather than the sidebar, they are looked up in the same team's workload.
    frame.setSelection(SidebarItem::forPage(pageids::people));
    // The same person is now opened from the people page instead of the sidebar. The title is the
    // same but the sentence differs, because a pushed page uses the general wording for missing
    // items.
    stack->model().navigate(0, PersonSelection{outsider});
    ASSERT_NE(frameOf(), nullptr) << "a pushed person page follows the window's workload";
    EXPECT_EQ(notInView(), (QStringList{QStringLiteral("Not in this view"),
                                        QStringLiteral("It's hidden, filtered out, or not part of this org's snapshot.")}))
        << "opened from a page, a missing person reads as any missing item";
    frame.setTeamID(std::nullopt);
    // Changing the team replaces the page or parts of it, and the old placeholder may wait for
    // deferred deletion. Sending that first ensures that the lookup sees the current widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notInView().isEmpty()) << "the pushed page follows the team";
    EXPECT_NE(stack->currentPage()->findChild<PersonColumn *>(QStringLiteral("detailPage")), nullptr);
    stack->model().back();
    frame.setTeamID(found->id);
    frame.setSelection(peopleitems::person(outsider));

    // The whole organisation holds them: the page is made again with their column.
    frame.setTeamID(std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notInView().isEmpty());
    EXPECT_NE(stack->currentPage()->findChild<PersonColumn *>(QStringLiteral("detailPage")), nullptr);

    frame.setSelection(peopleitems::repository(QStringLiteral("acme/no-such-repository")));
    EXPECT_EQ(notInView(), (QStringList{QStringLiteral("Not in this view"),
                                        QStringLiteral("It's excluded, or has no open or recent work.")}));
    ASSERT_NE(frameOf(), nullptr);
    EXPECT_FALSE(frameOf()->badges().isEmpty()) << "a repository's page shows the badge row";

    // A repository with work lists it in the rows of issues and pull requests; hiding a pull request
    // from its menu takes it out of the workload, and the page follows.
    frame.setSelection(peopleitems::repository(pull.repo));
    auto *column = stack->currentPage()->findChild<RepositoryColumn *>(QStringLiteral("detailPage"));
    ASSERT_NE(column, nullptr);
    ItemRowsModel *rows = column->openPullRequests()->model();
    const QModelIndex row = rows->indexOf(pull.id);
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(rows->contentAt(row)->title, pull.title);
    std::unique_ptr<QMenu> menu = column->openPullRequests()->menuFor(row);
    ASSERT_NE(menu, nullptr);
    // Hide comes first here because this frame stands alone. In a tab that can open items
    // elsewhere, the two open entries take the first places in the same menu.
    ASSERT_EQ(menu->actions().first()->text(), QStringLiteral("Hide"));
    menu->actions().first()->trigger();
    // The menu was made by the page's list, and hiding may replace that page. Destroying the menu
    // now, before the deferred deletions are sent, keeps it from outliving the widgets it came
    // from.
    menu.reset();
    EXPECT_TRUE(m_context.hidden().isHidden(pull.id));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    column = stack->currentPage()->findChild<RepositoryColumn *>(QStringLiteral("detailPage"));
    // Both outcomes are right, depending on the data. A repository with other work keeps its
    // column without the hidden row; one whose sole work was this pull request leaves the workload
    // and shows the placeholder.
    if (column)
        EXPECT_FALSE(column->openPullRequests()->model()->indexOf(pull.id).isValid());
    else
        EXPECT_EQ(notInView().value(0), QStringLiteral("Not in this view")) << "its only work was hidden";
    // Takes the hiding back by toggling the same id, so that it is not left in the store after the
    // test.
    m_context.hidden().toggle(pull.id);
}

TEST_F(MainWindowViewTest, TheToolbarsWindowPickerSyncsTheDeliveryHistoryOfItsWindow)
{
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    // Gives the latest metrics run of the organisation, or null when there has been none. It
    // returns a shared pointer, so a run kept for comparison stays alive and its address cannot be
    // taken by a newer one.
    const auto metricsRun = [&]() -> std::shared_ptr<SyncRun> {
        return m_context.activity().runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Metrics);
    };
    // Asks whether the picker would be visible if the frame were, which works before the frame is
    // shown as well as after.
    const auto pickerShown = [&] { return frame.windowPicker()->isVisibleTo(&frame); };

    // Shown, the page asks for the delivery history of the window's 30 days.
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_context.metrics().history(QStringLiteral("acme")) != nullptr; }, 15000));
    EXPECT_EQ(frame.selection(), SidebarItem::forPage(pageids::dashboard));
    EXPECT_TRUE(pickerShown());
    EXPECT_EQ(frame.windowPicker()->code(), 30);

    // Another window is stored and synced at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_context.metrics().syncing().contains(QStringLiteral("acme")); }, 15000));
    // Taken once the first sync has ended. If that run were still under way, a change of run later
    // on could not be credited to the picker.
    const std::shared_ptr<SyncRun> before = metricsRun();
    ASSERT_NE(before, nullptr);
    QAction *ninety = nullptr;
    for (QAction *entry : frame.windowPicker()->entries())
        if (entry->data().toLongLong() == 90)
            ninety = entry;
    ASSERT_NE(ninety, nullptr);
    ninety->trigger();
    // A choice has three effects that are checked in turn: the frame's own value, the stored
    // preference that later windows start with, and a new sync.
    EXPECT_EQ(frame.windowCode(), 90);
    EXPECT_EQ(m_context.preferences().get<qint64>(QStringLiteral("metricsWindowDays"), 0), 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return metricsRun() != before; }, 15000)) << "a new sync for the longer window";

    // A person's page, an opened page and the settings have no picker.
    frame.setSelection(peopleitems::person(QStringLiteral("nobody-here")));
    EXPECT_FALSE(pickerShown());
    frame.setSelection(SidebarItem::forPage(pageids::repositories));
    EXPECT_TRUE(pickerShown());
    // The repositories page has the picker, but a repository opened on it does not. The page on
    // top decides, and going back brings the picker out again without a new selection.
    frame.pageStack()->model().navigate(0, RepositorySelection{QStringLiteral("acme/app")});
    EXPECT_FALSE(pickerShown());
    frame.pageStack()->model().back();
    EXPECT_TRUE(pickerShown());
    frame.setSelection(SidebarItem::forPage(pageids::settings));
    EXPECT_FALSE(pickerShown());
}

TEST_F(MainWindowViewTest, APushedPageThatCountsByTheWindowHasThePickerToo)
{
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    // A person's own page has no picker of its own.
    frame.setSelection(peopleitems::person(QStringLiteral("nobody-here")));
    const auto pickerShown = [&] { return frame.windowPicker()->isVisibleTo(&frame); };
    // Pages whose numbers cover a span of days have the picker; a single run, a repository's page
    // and a person do not. Each case is opened from the root and closed again, so none builds on
    // the one before.
    const struct
    {
        const char *page;
        DetailSelection selection;
        bool picker;
    } cases[] = {
        {"a metric", MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/app"))}, true},
        {"a repository's Actions", ActionsRepositorySelection{QStringLiteral("acme/app")}, true},
        {"a workflow", WorkflowSelection{QStringLiteral("acme/app#7")}, true},
        {"a workflow's job", WorkflowJobSelection{QStringLiteral("acme/app#7"), QStringLiteral("build")}, true},
        {"a workflow run", WorkflowRunSelection{42}, false},
        {"a repository", RepositorySelection{QStringLiteral("acme/app")}, false},
        {"a person", PersonSelection{QStringLiteral("nobody-here")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        frame.pageStack()->model().navigate(0, c.selection);
        EXPECT_EQ(pickerShown(), c.picker);
        frame.pageStack()->model().back();
        EXPECT_FALSE(pickerShown()) << "back on the person's page";
    }
    // The page on top decides, whatever lies under it.
    frame.pageStack()->model().navigate(0, RepositorySelection{QStringLiteral("acme/app")});
    // The path is now a repository with a metric above it, so a page without a picker lies under
    // one with it. The answer must come from the metric.
    frame.pageStack()->model().navigate(1, MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/app"))});
    EXPECT_TRUE(pickerShown());

    // Another window builds a page that counts by it again, for that window; other pages stay.
    const auto pick = [&](qint64 code) {
        for (QAction *entry : frame.windowPicker()->entries())
            if (entry->data().toLongLong() == code)
                entry->trigger();
    };
    // Opened from depth 2, since the repository and the metric are already on the path. The depth
    // has to grow with each page, which is why the run below uses 3.
    frame.pageStack()->model().navigate(2, WorkflowSelection{QStringLiteral("acme/app#7")});
    const QPointer<QWidget> workflow = frame.pageStack()->currentPage();
    ASSERT_NE(workflow, nullptr);
    pick(90);
    EXPECT_EQ(frame.windowCode(), 90);
    // The QPointer becomes null if the old page has been deleted, so the comparison holds even if
    // the new page were given the same address as the old one.
    EXPECT_NE(frame.pageStack()->currentPage(), workflow.data()) << "made again for the 90 days";
    frame.pageStack()->model().navigate(3, WorkflowRunSelection{42});
    const QPointer<QWidget> run = frame.pageStack()->currentPage();
    // The workflow run does not count by the window, so its widget must survive the change to 7
    // days, although the workflow beneath it does depend on it.
    pick(7);
    EXPECT_EQ(frame.pageStack()->currentPage(), run.data()) << "a run is the same in any window";
}

TEST_F(MainWindowViewTest, AMetricDrillDownSaysInTheToolbarWhileTheOrganisationsMetricsSync)
{
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.setSelection(peopleitems::person(QStringLiteral("nobody-here")));
    frame.show();
    const struct
    {
        const char *page;
        DetailSelection selection;
        bool indicator;
    } cases[] = {
        {"a metric", MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/app"))}, true},
        // Their own stores say when they sync; the metrics' would be the wrong news.
        {"a workflow", WorkflowSelection{QStringLiteral("acme/app#7")}, false},
        {"a repository", RepositorySelection{QStringLiteral("acme/app")}, false},
    };
    // Opens each page and goes back, so the indicator is also seen to disappear on the person's
    // page. Showing the metrics' sync belongs to pages that are filled from the metrics store.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        frame.pageStack()->model().navigate(0, c.selection);
        EXPECT_EQ(frame.showsDrillSync(), c.indicator);
        frame.pageStack()->model().back();
        EXPECT_FALSE(frame.showsDrillSync());
    }

    frame.pageStack()->model().navigate(0, MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/app"))});
    EXPECT_FALSE(frame.drillSyncIndicator()->isShowingSync());
    // The sync starts when it is called and the task is kept instead of being waited for, so the
    // window can be examined in the middle of it. Running it to completion first would skip the
    // very state under test.
    QCoro::Task<> syncing = m_context.metrics().sync(QStringLiteral("acme"), 30, true);
    ASSERT_TRUE(m_context.metrics().isSyncing(QStringLiteral("acme")));
    EXPECT_TRUE(frame.drillSyncIndicator()->isShowingSync());
    EXPECT_TRUE(frame.drillSyncIndicator()->isVisibleTo(&frame));
    // Moves the task into the helper, which blocks until the sync has ended. The indicator must be
    // quiet again right after that, without further events being processed.
    async::runToCompletion(std::move(syncing));
    EXPECT_FALSE(frame.drillSyncIndicator()->isShowingSync());
}

TEST_F(MainWindowViewTest, TheManualRefreshAsksForTheWindowTheFrameShows)
{
    fetchAcme();
    // A window chosen in an earlier run reaches the footer the frame is made with.
    m_context.preferences().setValue(QStringLiteral("metricsWindowDays"), 90);
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    ASSERT_NE(frame.footer(), nullptr);
    // The footer must hold the chosen window from the moment it is made, since a manual refresh
    // can be asked for before the picker is ever touched.
    EXPECT_EQ(frame.footer()->windowDays(), 90);

    // A window picked in the toolbar reaches it too, and so does a footer made for another
    // organisation.
    QAction *quarter = nullptr;
    // The entry is found by its code, not by its text. The code is negative, and the footer has to
    // receive it unchanged as -3 rather than turned into a number of days.
    for (QAction *entry : frame.windowPicker()->entries())
        if (entry->data().toLongLong() == -3)
            quarter = entry;
    ASSERT_NE(quarter, nullptr);
    quarter->trigger();
    EXPECT_EQ(frame.footer()->windowDays(), -3);
    // Choosing another organisation in the sidebar leads to another footer. It has to take over
    // the -3 already picked and not fall back to the 90 the frame began with.
    frame.sidebar()->setSelectedOrg(QStringLiteral("other-org"));
    ASSERT_NE(frame.sidebar()->syncFooter(), nullptr);
    EXPECT_EQ(frame.sidebar()->syncFooter()->windowDays(), -3);
}

// A team chosen while the people page is open must narrow it in place. Comparing the widget
// pointers before and after shows that neither the frame nor the page was built again.
TEST_F(MainWindowViewTest, TheChosenTeamReachesTheWorkloadPagesWhereTheyStand)
{
    const OrgSnapshot &snapshot = fetchAcme();
    const std::optional<Team> found = teamLeavingSomeoneOut(snapshot);
    ASSERT_TRUE(found.has_value()) << "needs a team that leaves someone out";
    const Team team = *found;
    // Supplies the PeoplePage that the cast below expects. Tests that skip this registration get a
    // SnapshotPeoplePage for the same sidebar item.
    workloadviews::registerPages(m_context.shell());

    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    frame.setSelection(SidebarItem::forPage(pageids::people));
    auto *shown = qobject_cast<WorkloadFrame *>(frame.pageStack()->currentPage());
    ASSERT_NE(shown, nullptr);
    auto *people = qobject_cast<PeoplePage *>(shown->page());
    ASSERT_NE(people, nullptr);
    // Reads the logins from the page's model at each call. It keeps the page's pointer from before
    // the team was chosen, which stays valid because the page is not replaced.
    const auto logins = [people] {
        QSet<QString> seen;
        for (const PeopleRow &row : people->model().rows())
            seen.insert(row.login);
        return seen;
    };
    const QSet<QString> everyone = logins();
    ASSERT_FALSE(everyone.isEmpty());

    // The team narrows the page built before it was chosen; nobody outside it stays.
    frame.setTeamID(team.id);
    EXPECT_EQ(frame.pageStack()->currentPage(), shown);
    EXPECT_EQ(shown->page(), people);
    const QSet<QString> narrowed = logins();
    // Three checks together pin the narrowing down: somebody is left, fewer than before, and each
    // one belongs to the team. An empty page would pass the last two by itself.
    EXPECT_FALSE(narrowed.isEmpty());
    EXPECT_LT(narrowed.size(), everyone.size());
    for (const QString &login : narrowed)
        EXPECT_TRUE(team.members.contains(login)) << login.toStdString();

    // Back to the whole organisation.
    frame.setTeamID(std::nullopt);
    EXPECT_EQ(logins(), everyone);
}

TEST_F(MainWindowViewTest, TheFirstSyncAsksWhoIsSignedInOnce)
{
    GitHubSim &sim = GitHubSim::shared();
    // The simulator's log grows across tests and also holds the requests of the sign-in, so the
    // counts below begin at this position.
    const qsizetype from = sim.requestLog().size();
    // A new window, as at start-up: it asks GitHub who is signed in, loads the organisation list
    // (whose personal entry needs the same answer) and fetches the organisation it picks.
    MainTab tab(m_context);
    tab.show();
    // Waits until the list is loaded, an organisation is picked, and its snapshot is there and no
    // longer refreshing. Counting earlier could miss a second question still to come.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const MainFrame *frame = tab.frame();
            return frame && m_context.orgs().orgs().size() > 1 && !frame->org().isEmpty()
                && m_context.orgs().snapshot(frame->org()) && !m_context.orgs().isRefreshing(frame->org());
        },
        20000));
    const QList<QJsonObject> log = sim.requestLog();
    int viewerQueries = 0;
    int listPages = 0;
    for (qsizetype i = from; i < log.size(); ++i) {
        const QString document = log[i].value(QStringLiteral("document")).toString();
        // Adds 1 for each request whose text contains the viewer query. Exactly one is allowed, so
        // the window and the personal entry of the organisation list have to share the answer.
        viewerQueries += document.contains(QStringLiteral("viewer { login name avatarUrl }"));
        listPages += document.contains(QStringLiteral("organizations(first:"));
    }
    EXPECT_EQ(viewerQueries, 1);
    EXPECT_GE(listPages, 1);
    // The personal account heads the list, and its login shows that the one answer reached it.
    EXPECT_EQ(m_context.orgs().orgs().first().login, sim.viewerLogin()) << "the personal entry has the answer";
    tab.state().forget();
}

// A restarted program has to show the cached snapshot first and must not depend on GitHub for it.
// The test starts a second context while GitHub either holds back its answers or cannot be
// reached, then lets the organisation list fail.
TEST_F(MainWindowViewTest, TheCachedSnapshotShowsWithoutWaitingForTheNetwork)
{
    const OrgSnapshot &cached = fetchAcme();
    ASSERT_TRUE(QFileInfo::exists(OrgStore::snapshotPath(u"acme")));
    // Copied as a number so that the comparison with the restarted program's summary does not
    // touch the first context's snapshot again.
    const qsizetype members = cached.members.size();

    struct Case
    {
        const char *name;
        bool offline; // nothing listens; otherwise every answer is held back until the page shows
    };
    for (const Case c : {Case{"GitHub slow to answer", false}, Case{"offline", true}}) {
        SCOPED_TRACE(c.name);
        auto github = std::make_unique<StubServer>();
        // The address is read while the server exists. In the offline case the server is then
        // destroyed, so requests go to an address where nothing listens and fail on their own.
        const QByteArray address = github->url().toString().toUtf8();
        if (c.offline)
            github.reset();
        else
            github->hold();
        // Set before the context is made, because the new context has to see this address.
        // Declared before it too, so the variable is put back after the context has been
        // destroyed.
        ScopedEnvironment api("DOVRIN_GITHUB_API_URL", address);

        // The program started again: its stores find acme's snapshot only in the cache.
        AppContext restarted;
        async::runToCompletion(restarted.start());
        restarted.auth().setToken(QStringLiteral("gho_restarted"));
        // Nothing is loaded at start, so the snapshot that shows later was read from the cache at
        // the frame's request.
        ASSERT_EQ(restarted.orgs().snapshot(QStringLiteral("acme")), nullptr);
        WindowNavigation navigation(QStringLiteral("acme"));
        MainFrame frame(restarted, navigation);
        frame.setSelection(SidebarItem::forPage(pageids::people));
        frame.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.showsSnapshot(); }, 10000));
        auto *people = qobject_cast<SnapshotPeoplePage *>(frame.pageStack()->currentPage());
        ASSERT_NE(people, nullptr);
        // Compares the number of members with the one fetched earlier. For 12 members the summary
        // must contain "12 members", which shows that the cached data itself arrived and not an
        // empty page.
        EXPECT_TRUE(people->content().summary.contains(QString::number(members) + QStringLiteral(" members")));
        EXPECT_FALSE(people->content().people.isEmpty());

        if (!c.offline) {
            // The organisation list was asked for and is still unanswered (its request may reach
            // the held server a moment after the cached snapshot shows).
            EXPECT_TRUE(restarted.orgs().isLoadingOrgs());
            const auto listAsked = [&] {
                return std::any_of(github->requests().cbegin(), github->requests().cend(),
                                   [](const StubServer::Request &request) {
                                       return request.body.contains("organizations(first:");
                                   });
            };
            EXPECT_TRUE(QTest::qWaitFor(listAsked, 10000));
            EXPECT_TRUE(restarted.orgs().isLoadingOrgs());
            // The failing reply is installed before the held requests are released. In the other
            // order they could be answered in the usual way, and the list would not fail.
            github->setResponder([](const StubServer::Request &) {
                return StubServer::Reply::json(500, QByteArrayLiteral("{\"message\":\"Server Error\"}"));
            });
            github->release();
        }
        // The list fails, in both cases, and the snapshot stays.
        ASSERT_TRUE(QTest::qWaitFor([&] { return restarted.orgs().error(OrgStore::orgsErrorKey).has_value(); }, 10000));
        // The failed list is recorded under its own key and must not take the page away: the
        // cached snapshot was there first and stays.
        EXPECT_TRUE(frame.showsSnapshot());
    }
}

TEST_F(MainWindowViewTest, AFrameMadeWithTheSnapshotAtHandLeavesTheWorkloadToAWorker)
{
    fetchAcme();
    ASSERT_NE(m_context.orgs().snapshot(QStringLiteral("acme")), nullptr);
    const WorkloadCache &workloads = m_context.workloads();
    // The cache keeps two counters, one for all computations and one for those made on a worker.
    // Both are noted before the frame is made, so the differences belong to the frame alone.
    const int computed = workloads.computations();
    const int prepared = workloads.preparedComputations();

    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    // Worked out once, on the worker, while the page was built; the sidebar counts from it at once.
    EXPECT_EQ(workloads.computations(), computed + 1);
    EXPECT_EQ(workloads.preparedComputations(), prepared + 1);
    const std::optional<Workload> workload = workloads.workload(QStringLiteral("acme"));
    ASSERT_TRUE(workload.has_value());
    ASSERT_GT(workload->openPullRequests().size(), 0);
    // Reading the workload above must use the stored result. A count that had moved would mean
    // that a reader caused another computation.
    EXPECT_EQ(workloads.computations(), computed + 1);
    const QModelIndex prs = frame.sidebar()->indexOf(SidebarItem::forPage(pageids::pullRequests));
    ASSERT_TRUE(prs.isValid());
    // Column 1 of the sidebar's row holds the count. It must match the open pull requests of the
    // workload, which can differ from the snapshot's when items are hidden.
    EXPECT_EQ(prs.siblingAtColumn(1).data().toString(), QString::number(workload->openPullRequests().size()));
    EXPECT_TRUE(frame.showsSnapshot());
}

TEST_F(MainWindowViewTest, ARefreshedSnapshotsWorkloadIsMadeOnAWorkerAndTheSidebarCountsFromItOnceItLands)
{
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    const WorkloadCache &workloads = m_context.workloads();
    // Makes sure a workload exists before the baseline is taken, so that the first one is not
    // counted as part of the refresh.
    ASSERT_TRUE(workloads.workload(QStringLiteral("acme")).has_value());
    // The difference is the number made on this thread. With 3 in all and 2 prepared it is 1;
    // after the refresh 4 and 3 still give 1, while a reader that did not wait for the worker
    // would raise it to 2.
    const int madeHere = workloads.computations() - workloads.preparedComputations();
    const int prepared = workloads.preparedComputations();
    QSignalSpy changed(&workloads, &WorkloadCache::changed);

    async::runToCompletion(m_context.refresh().refresh({QStringLiteral("acme")}));
    // Waits for both the worker's result and the signal that announces it, since the sidebar's
    // count is read below and follows from that signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workloads.preparedComputations() > prepared && !changed.isEmpty(); }, 10000));
    // The window's readers waited for the worker's: none was made on this thread.
    EXPECT_EQ(workloads.computations() - workloads.preparedComputations(), madeHere);
    const std::optional<Workload> workload = workloads.workload(QStringLiteral("acme"));
    ASSERT_TRUE(workload.has_value());
    const QModelIndex prs = frame.sidebar()->indexOf(SidebarItem::forPage(pageids::pullRequests));
    ASSERT_TRUE(prs.isValid());
    EXPECT_EQ(prs.siblingAtColumn(1).data().toString(), QString::number(workload->openPullRequests().size()));
    EXPECT_TRUE(frame.showsSnapshot());
}

// Pages of the sidebar are built at the first visit and kept, while a person's page belongs to one
// snapshot and is made again. The test compares widget pointers to tell "updated" from "replaced".
TEST_F(MainWindowViewTest, TopLevelPagesAreBuiltOnceAndFollowTheirDataInPlace)
{
    const OrgSnapshot &snapshot = fetchAcme();
    ASSERT_FALSE(snapshot.teams.isEmpty());
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.setSelection(SidebarItem::forPage(pageids::people));
    frame.resize(1200, 800);
    frame.show();
    PageStack *stack = frame.pageStack();
    ASSERT_NE(stack, nullptr);
    auto *people = qobject_cast<SnapshotPeoplePage *>(stack->currentPage());
    ASSERT_NE(people, nullptr);

    // Switching away and back shows the same pages again.
    frame.setSelection(SidebarItem::forPage(pageids::issues));
    // Remembers the page built at the first visit. Coming back has to give this same widget,
    // hidden in between and not deleted.
    QWidget *issues = stack->currentPage();
    ASSERT_NE(issues, people);
    EXPECT_FALSE(people->isVisible());
    frame.setSelection(SidebarItem::forPage(pageids::people));
    EXPECT_EQ(stack->currentPage(), people);
    EXPECT_TRUE(people->isVisible());
    frame.setSelection(SidebarItem::forPage(pageids::issues));
    EXPECT_EQ(stack->currentPage(), issues);
    frame.setSelection(SidebarItem::forPage(pageids::people));

    // A new team, and a refreshed snapshot, change the page where it stands.
    const SnapshotPeoplePage::Content before = people->content();
    frame.setTeamID(snapshot.teams.first().id);
    EXPECT_EQ(stack->currentPage(), people);
    // The widget is the same but its content must differ, and the summary must name the team. The
    // pointer check alone would also pass for a page that ignored the change.
    EXPECT_NE(people->content(), before);
    EXPECT_TRUE(people->content().summary.contains(snapshot.teams.first().name));
    // Taken after the team was set, so that the expected increase of one belongs to the refreshed
    // snapshot and not to the choice of team.
    const int computed = frame.derivedComputations();
    async::runToCompletion(m_context.refresh().refresh({QStringLiteral("acme")}));
    EXPECT_EQ(frame.derivedComputations(), computed + 1);
    EXPECT_EQ(stack->currentPage(), people);
    EXPECT_TRUE(frame.showsSnapshot());

    // A person's page shows the snapshot it was made from: a new snapshot makes it again.
    frame.setTeamID(std::nullopt);
    frame.showPerson(snapshot.members.first().login);
    // Held in a QPointer because the refresh below replaces this page. It turns null once the old
    // page is deleted, so the comparison afterwards does not rest on a dead address.
    const QPointer<QWidget> person = stack->currentPage();
    // The column sits in the frame of the pages that wait for the workload.
    ASSERT_NE(person->findChild<PersonColumn *>(QStringLiteral("detailPage")), nullptr);
    async::runToCompletion(m_context.refresh().refresh({QStringLiteral("acme")}));
    EXPECT_NE(stack->currentPage(), person.data());
    EXPECT_NE(stack->currentPage()->findChild<PersonColumn *>(QStringLiteral("detailPage")), nullptr);
    // The kept pages stay while others come and go.
    EXPECT_EQ(stack->keptPage(SidebarItem::forPage(pageids::people)), people);
    EXPECT_EQ(stack->keptPage(SidebarItem::forPage(pageids::issues)), issues);

    // So do the pages of a board, a harness kind and an issue list, which follow their own stores:
    // a visit shows the page built at the first one.
    for (const SidebarItem &item : {boarditems::item(7), harnessitems::item(HarnessKind::plans),
                                    issuelists::item(IssueList::NotOnBoard)}) {
        SCOPED_TRACE(navigation::describe(item).toStdString());
        frame.setSelection(item);
        // Built at the first visit. The loop then goes to the people page and back, and the stack
        // must return this same widget both through keptPage and as the page on show.
        const QPointer<QWidget> built = stack->currentPage();
        ASSERT_FALSE(built.isNull());
        EXPECT_EQ(stack->keptPage(item), built.data());
        frame.setSelection(SidebarItem::forPage(pageids::people));
        frame.setSelection(item);
        EXPECT_EQ(stack->currentPage(), built.data()) << "shown again, not built again";
    }
}

// Titles can come from a feature's store and not from the snapshot. The test plays such a store
// and shows that a title changes when the feature gives notice for this organisation, without the
// snapshot's numbers being worked out again.
TEST_F(MainWindowViewTest, AFeaturesTitlesNameItsOpenedPagesOnceItSaysTheyMayHaveChanged)
{
    fetchAcme();
    // A feature's store that does not know the workflow yet, then does.
    std::optional<QString> known;
    // The source is asked each time titles are put together and reads the variable through a
    // reference, so setting it later changes the next answer. It adds nothing for other
    // organisations or while the name is unknown.
    m_context.shell().pageTitleSources().add([&known](const QString &org, PageTitles &titles) {
        if (org == QLatin1String("acme") && known)
            titles.workflowNames.insert(QStringLiteral("acme/app#7"), *known);
    });
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    PageStack *stack = frame.pageStack();
    ASSERT_NE(stack, nullptr);
    stack->model().navigate(0, WorkflowSelection{QStringLiteral("acme/app#7")});
    ASSERT_EQ(stack->breadcrumbs().size(), 2);
    EXPECT_EQ(stack->breadcrumbs().last(), QStringLiteral("Workflow")) << "nothing known: the fixed word";

    const int computed = frame.derivedComputations();
    // Knowing the name changes nothing yet, since the frame does not watch the source. The notice
    // for "elsewhere" must leave the old word in place, and the one for acme brings "Deploy" into
    // the breadcrumbs and the window's title.
    known = QStringLiteral("Deploy");
    m_context.shell().pageTitleSources().notify(QStringLiteral("elsewhere"));
    EXPECT_EQ(stack->breadcrumbs().last(), QStringLiteral("Workflow")) << "another organisation's change";
    m_context.shell().pageTitleSources().notify(QStringLiteral("acme"));
    EXPECT_EQ(stack->breadcrumbs().last(), QStringLiteral("Deploy"));
    EXPECT_EQ(frame.automaticTitle(), QStringLiteral("Deploy"));
    EXPECT_EQ(frame.derivedComputations(), computed) << "the snapshot's numbers are not worked out again";
}

// The marked row follows the page stack and not the clicks in the table, so a drill opened from
// anywhere marks its row. No click is sent to the table here: everything goes through the stack's
// model.
TEST_F(MainWindowViewTest, TheStatsTableMarksTheDrillThePageStackShowsWhateverOpenedIt)
{
    statsviews::registerFeature(m_context.shell());
    fetchAcme();
    WindowNavigation navigation(QStringLiteral("acme"));
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    frame.setSelection(SidebarItem::forPage(peopleitems::repositoriesPage));
    PageStack *stack = frame.pageStack();
    ASSERT_NE(stack, nullptr);
    auto *page = stack->findChild<StatsPage *>();
    ASSERT_NE(page, nullptr);
    // Watches whether the page is destroyed while drills are opened over it. It is checked before
    // the plain pointer is used again, so a page that was built anew stops the test instead of
    // being read after its deletion.
    const QPointer<StatsPage> kept(page);
    EXPECT_EQ(page->table()->selectedID(), std::nullopt);

    // Opened from elsewhere than the table (a link, a restored window): its row is marked.
    stack->model().navigate(0, MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/api"))});
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(page->table()->selectedID(), QStringLiteral("acme/api"));
    // Another repository's drill moves the mark; a drill of another kind or a person clears it.
    stack->model().navigate(0, MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/web"))});
    EXPECT_EQ(page->table()->selectedID(), QStringLiteral("acme/web"));
    // Carries the same text as the repository drill before it, but is of another kind. The mark
    // has to go, so the kind of the drill counts and not just the text.
    stack->model().navigate(0, MetricDrillSelection{MetricDrill::personStats(QStringLiteral("acme/web"))});
    EXPECT_EQ(page->table()->selectedID(), std::nullopt);
    stack->model().navigate(0, MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/api"))});
    stack->model().back();
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(page->table()->selectedID(), std::nullopt) << "back at the table, no drill beside it";
}

// Saving a view changes the settings each time, but the frame should work out its titles again
// only when a name may have changed. Three layout changes must cost nothing and one rename exactly
// one computation.
TEST_F(MainWindowViewTest, AViewsLayoutSwitchWorksNoTitleOutAndARenameRetitles)
{
    fetchAcme();
    // The views' feature registers its slice as the application does.
    m_context.configs().addSlices(fieldviews::registerSlices);
    const QString acme = QStringLiteral("acme");
    FieldView view = FieldView::named(QUuid::createUuid(), QStringLiteral("Triage"));
    view.dimensions = {FieldKey::of(FieldKey::Case::label)};
    // Saves the whole view under its unchanged id. The sidebar's item refers to that id, so the
    // selection stays on the view through each save, the rename included.
    const auto save = [this, &acme](const FieldView &changed) {
        m_context.configs().updateSlice<FieldViewSettings>(
            acme, [&changed](FieldViewSettings &settings) { settings.saveFieldView(changed); });
    };
    save(view);
    WindowNavigation navigation(acme);
    MainFrame frame(m_context, navigation);
    frame.resize(1200, 800);
    frame.show();
    frame.setSelection(pageids::fieldViewItem(view.id));
    ASSERT_EQ(frame.rootTitle(), QStringLiteral("Triage"));

    const int computed = frame.derivedComputations();
    // Goes through three layouts, so at least two of the saves change the stored view whatever
    // layout it started with. The count is compared once after all of them.
    for (FieldViewLayout layout : {FieldViewLayout::table, FieldViewLayout::board, FieldViewLayout::outline}) {
        view.layout = layout;
        save(view);
    }
    EXPECT_EQ(frame.derivedComputations(), computed) << "a view's layout names nothing in the window";

    view.name = QStringLiteral("Bugs");
    save(view);
    // The rename adds one computation to the count taken before the layouts, and the root title
    // reads "Bugs" without the view being selected again.
    EXPECT_EQ(frame.derivedComputations(), computed + 1);
    EXPECT_EQ(frame.rootTitle(), QStringLiteral("Bugs"));
}
