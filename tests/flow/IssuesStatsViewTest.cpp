// The issue flow page offscreen, driven as a lead drives it: it waits for the history, then shows
// tiles, charts, the issues in progress and the breakdown; pickers, search and order answer; a dot
// of the scatter opens its issue.
#include "support/DigitsOfOneWidth.h"
#include "flow/IssueFlowChartViews.h"
#include "flow/IssuesStatsView.h"

#include "github/GitHubHosts.h"
#include "issues/IssueListFixture.h"
#include "stats/StatsTable.h"
#include "support/PaintCount.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/ChartView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

namespace {

// Offscreen windows get no pointer of their own: the move goes to the chart as the pointer would.
void movePointer(QWidget *widget, const QPointF &at)
{
    // No button is held, so the chart sees a hover and not a drag. sendEvent delivers the event
    // before it returns, and callers can check the read-out straight away.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The page reaches the outside through callbacks. Here they only write down what was asked, so a
// test can check which syncs were requested and which issues were opened.
class IssuesStatsViewTest : public IssueListFixture
{
protected:
    // The page comes back sized but not shown, because showing it is a step of its own that asks
    // for a sync.
    std::unique_ptr<IssuesStatsView> makePage()
    {
        // Pictures would come from GitHub's web host: a closed loopback port instead.
        m_preferences.setValue(github::webUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
        // The callbacks hold a pointer to the fixture, so a page must not outlive it. The tests
        // keep their pages in local variables.
        IssuesStatsView::Inputs inputs{m_issues, m_configs, m_preferences, m_avatars, acme, QString(), {},
                                       [this](const QString &org, int days, bool force) {
                                           m_syncs.append({org, days, force});
                                       },
                                       [this](const IssueRecord &record) { m_opened.append(record.id); }};
        auto page = std::make_unique<IssuesStatsView>(std::move(inputs));
        page->resize(1000, 2600);
        return page;
    }

    // Replaces the record's history with one move that names no board. The status is dereferenced,
    // so a caller has to pass a value. The record is taken and returned by value, which lets calls
    // be nested around closed() and record().
    static IssueRecord moving(IssueRecord r, const QDateTime &since, std::optional<QString> status = QStringLiteral("In Progress"))
    {
        r.statusChanges = {IssueStatusChange{since, *status, std::nullopt, std::nullopt}};
        return r;
    }

    // One request for history, with the arguments the page passed.
    struct Sync
    {
        QString org;
        int days;
        bool force;
    };
    QList<Sync> m_syncs;
    // The ids of the issues the page asked to open, in the order of the clicks.
    QStringList m_opened;
    AvatarCache m_avatars;
};

} // namespace

TEST_F(IssuesStatsViewTest, WaitsForTheHistoryAndAsksForItsSyncWhenShown)
{
    auto page = makePage();
    // No issues were put in the store, so the page has only its waiting state to show.
    EXPECT_EQ(page->state(), QStringLiteral("loading"));
    EXPECT_EQ(page->loadingText(), QStringLiteral("Fetching issues for the last 30 days, with their board history."));
    page->show();
    ASSERT_EQ(m_syncs.size(), 1);
    EXPECT_EQ(m_syncs[0].org, acme);
    // The request reaches back further than twice the window: at least 61 days for a window of 30.
    EXPECT_GE(m_syncs[0].days, 61);
    EXPECT_FALSE(m_syncs[0].force);

    // The value -1 selects the current month instead of a number of days. Because the page is on
    // show, the change brings a second request at once.
    m_preferences.setValue(QStringLiteral("metricsWindowDays"), -1);
    EXPECT_EQ(page->loadingText(), QStringLiteral("Fetching issues for this month, with their board history."));
    EXPECT_EQ(m_syncs.size(), 2);
}

TEST_F(IssuesStatsViewTest, ShowsTilesChartsInProgressAndBreakdownForTheHistory)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    IssueRecord done = closed(record(QStringLiteral("I1"), 1, 2, {}, {QStringLiteral("bug")}), 1);
    // The close is set by hand so that its distance from now is known. Together with the move
    // below, I1 was in progress from five days ago until three days ago.
    done.closedAt = now.addDays(-3);
    done = moving(done, now.addDays(-5));
    IssueRecord busy = moving(record(QStringLiteral("I2"), 2, 3, {QStringLiteral("ana")}), now.addDays(-2));
    busy.title = QStringLiteral("Speed up search");
    // I2 has been running for two days and I3 for one. The order checks below depend on this
    // difference.
    IssueRecord other = moving(record(QStringLiteral("I3"), 3, 4), now.addDays(-1));
    setIssues({done, busy, other});
    auto page = makePage();
    // The page's figures are read only after the report has settled, so the checks do not run
    // ahead of its numbers.
    page->report().settle();
    EXPECT_EQ(page->state(), QStringLiteral("sections"));
    ASSERT_EQ(page->tiles().size(), 8);
    // The first tile counts the one completed issue, I1. The fourth counts the two still in
    // progress, I2 and I3.
    EXPECT_EQ(page->tiles()[0].value, QStringLiteral("1"));
    EXPECT_EQ(page->tiles()[3].value, QStringLiteral("2"));
    // Statuses were seen: no fallback notice.
    EXPECT_FALSE(page->showsFallbackNotice());

    // The granularity picker offers no year.
    QStringList granularities;
    for (QAbstractButton *button : page->granularityPicker()->buttons())
        granularities.append(button->text());
    EXPECT_EQ(granularities, (QStringList{"Day", "Week", "Month", "Quarter"}));

    // In progress now: ascending time, then search.
    EXPECT_EQ(page->inProgress().rows().size(), 2);
    // Ascending goes by the start of the work: I2 began two days ago and I3 one day ago, so the
    // issue that has run longer stands first.
    EXPECT_EQ(page->inProgress().rows().first().id(), QStringLiteral("I2"));
    EXPECT_EQ(page->directionSymbol(), QStringLiteral("arrow.up"));
    EXPECT_EQ(page->directionButton()->toolTip(), QStringLiteral("Ascending"));
    page->directionButton()->click();
    EXPECT_EQ(page->inProgress().rows().first().id(), QStringLiteral("I3"));
    EXPECT_EQ(page->directionSymbol(), QStringLiteral("arrow.down"));
    EXPECT_FALSE(page->directionButton()->icon().isNull());
    EXPECT_TRUE(page->directionButton()->text().isEmpty()) << "the arrow is the symbol, not a character";
    // The direction is stored under a key that ends in the organisation, so turning it for one
    // leaves the others alone.
    EXPECT_EQ(m_preferences.boolValue(QStringLiteral("inProgressDescending.acme")), true);
    EXPECT_FALSE(m_preferences.boolValue(QStringLiteral("inProgressDescending.other")));
    // The keys' turns leave the list; it is filtered once the run of keys has settled.
    QSignalSpy filtered(&page->inProgress(), &QAbstractItemModel::modelReset);
    QTest::keyClicks(page->searchField(), QStringLiteral("speed"));
    EXPECT_TRUE(page->searchPending());
    // While the search is pending the list still shows both issues, although "speed" matches only
    // I2.
    EXPECT_EQ(page->inProgress().rows().size(), 2);
    // Waiting here runs the event loop, which the delayed filtering needs in order to happen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->searchPending(); })) << "!page->searchPending()";
    ASSERT_EQ(page->inProgress().rows().size(), 1);
    EXPECT_EQ(filtered.count(), 1) << "five keys, one filtering";
    page->searchField()->setText(QStringLiteral("zzz"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->searchPending(); })) << "!page->searchPending()";
    // Issues are in progress but none matches, so the text speaks of the search.
    EXPECT_EQ(page->inProgressEmptyText(), QStringLiteral("Nothing in progress matches."));
    EXPECT_EQ(page->orderPicker()->count(), 1); // no board fields: time in progress only

    // Breakdown by label: its first column says so.
    page->groupingPicker()->button(1)->click();
    const StatsTableContent &content = page->breakdown()->content();
    EXPECT_EQ(content.columns.first().title, QStringLiteral("Label"));
    EXPECT_EQ(content.columns.first().help, QStringLiteral("Issues grouped by label"));
    EXPECT_EQ(m_preferences.stringValue(QStringLiteral("issueGrouping")), QStringLiteral("Label"));
    // The row for "bug" comes from I1, the only one of the three issues given that label.
    EXPECT_TRUE(page->breakdown()->displayedIDs().contains(QStringLiteral("bug")));
}

TEST_F(IssuesStatsViewTest, ANoticeSaysCycleTimeFallsBackWhenNoStatusMovedAndTheScatterOpensItsDots)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    IssueRecord done = closed(record(QStringLiteral("I1"), 1, 2), 1);
    done.closedAt = now.addDays(-3);
    IssueLinkedPullRequest pr;
    pr.number = 5;
    // The record has no status moves, so the clock starts when this pull request was opened, six
    // days ago, and stops at the close three days ago. That is the 3.0d the read-out shows further
    // down.
    pr.createdAt = now.addDays(-6);
    pr.state = QStringLiteral("MERGED");
    done.linkedPullRequests = {pr};
    setIssues({done});
    auto page = makePage();
    page->report().settle();
    EXPECT_TRUE(page->showsFallbackNotice());

    CycleScatter *scatter = page->cycleScatter();
    ChartView *chart = scatter->chartView();
    // A single dot makes it certain which issue the pointer finds.
    ASSERT_EQ(chart->chart().points.size(), 1);
    const chart::PointMark &dot = chart->chart().points.first();
    // The chart's own layout turns the dot's values into a place in the widget, so the test does
    // not repeat the scaling.
    const QPointF at = chart->chartLayout().position(dot.x, dot.y);
    // A dot answers within 12 points, the limit itself excluded: 11.9 finds the issue and 12 does
    // not.
    EXPECT_TRUE(scatter->nearestIssue(at + QPointF(11.9, 0)));
    EXPECT_FALSE(scatter->nearestIssue(at + QPointF(12, 0)));
    movePointer(chart, at);
    EXPECT_EQ(scatter->hoveredId(), QStringLiteral("I1"));
    EXPECT_TRUE(scatter->readoutText().endsWith(QStringLiteral("3.0d in progress")));
    // Rounding to a whole pixel shifts the click by less than one point, well within the dot's
    // reach.
    QTest::mouseClick(chart, Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("I1")});
    // The corner is out of the dot's reach. The list of opened issues must keep its one entry.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(m_opened.size(), 1);
}

TEST_F(IssuesStatsViewTest, HoveringAPeriodReadsItsNumbers)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    IssueRecord fresh = record(QStringLiteral("I1"), 1, 2);
    // Opened now, so it falls in the last bar's week whatever the weekday (a day back is last
    // week on a Monday).
    fresh.createdAt = now;
    setIssues({fresh});
    auto page = makePage();
    page->report().settle();
    page->show();
    OpenClosedCharts *charts = page->openClosedCharts();
    // Before any hover the read-out explains itself, and the hover below replaces this text.
    EXPECT_EQ(charts->readoutText(), QStringLiteral("Hover for values. Closed counts completed and not planned alike."));
    EXPECT_TRUE(digitsOfOneWidth(charts->readoutFont())) << "the read-out's numbers change in place";
    EXPECT_TRUE(digitsOfOneWidth(IssuesStatsView::durationFont())) << "the in-progress times stand in a column";
    EXPECT_EQ(IssuesStatsView::durationFont().weight(), QFont::Medium);
    ChartView *bars = charts->openedClosedView();
    // The layout is read after the page is shown, so the plot's edges are those of the page as it
    // stands.
    const chart::ChartLayout layout = bars->chartLayout();
    // Two pixels inside the right edge falls on the last bar, the current week in which the issue
    // was opened.
    const QPoint last(qRound(layout.plot().right() - 2), qRound(layout.plot().center().y()));
    movePointer(bars, last);
    EXPECT_TRUE(charts->hovered().has_value());
    EXPECT_TRUE(charts->readoutText().startsWith(QStringLiteral("Week of "))) << charts->readoutText().toStdString();
    // One issue was opened and none closed, which leaves one open at the end of the week.
    EXPECT_TRUE(charts->readoutText().contains(QStringLiteral("1 opened, 0 closed, 1 open at the end")));
}

TEST_F(IssuesStatsViewTest, AHoverChangesItsReadoutWithoutLayingOutThePage)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // I1, opened now, gives the last bar something to show. I2, completed three days ago, gives
    // the scatter its one dot.
    IssueRecord fresh = record(QStringLiteral("I1"), 1, 2);
    fresh.createdAt = now;
    IssueRecord done = closed(record(QStringLiteral("I2"), 2, 3), 1);
    done.closedAt = now.addDays(-3);
    setIssues({fresh, moving(done, now.addDays(-5))});
    auto page = makePage();
    page->report().settle();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // What showing it left to do (its layouts, the pictures' answers from the closed port) is done
    // before the pointer moves.
    QWidget *sections = page->openClosedCharts()->parentWidget();
    // Counts the layout requests that arrive at the widget holding the sections, to tell when
    // showing the page has come to rest.
    const EventCount before(sections, QEvent::LayoutRequest);
    // The loop ends after three rounds in a row without a new request. As seen starts at -1, the
    // first round never counts as quiet: with a steady count of 4, quiet goes 0, 1, 2, 3 and the
    // loop ends after four rounds. Any new request sets it back to zero.
    for (int quiet = 0, seen = -1; quiet < 3;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        quiet = before.count == seen ? quiet + 1 : 0;
        seen = before.count;
    }
    // A second counter starts from zero once the page is quiet, so it holds only what the hovers
    // cause.
    const EventCount requests(sections, QEvent::LayoutRequest);

    // A bucket of the bars, then a dot of the scatter: each read-out says what is under the pointer.
    ChartView *bars = page->openClosedCharts()->openedClosedView();
    const chart::ChartLayout layout = bars->chartLayout();
    movePointer(bars, QPointF(layout.plot().right() - 2, layout.plot().center().y()));
    // Both hovers have to take effect. If no read-out changed, a count of zero requests would
    // prove nothing.
    ASSERT_TRUE(page->openClosedCharts()->readoutText().startsWith(QStringLiteral("Week of ")));
    ChartView *scatter = page->cycleScatter()->chartView();
    ASSERT_EQ(scatter->chart().points.size(), 1);
    const chart::PointMark &dot = scatter->chart().points.first();
    movePointer(scatter, scatter->chartLayout().position(dot.x, dot.y));
    ASSERT_EQ(page->cycleScatter()->hoveredId(), QStringLiteral("I2"));
    // Layout requests are posted, not sent, so they must be delivered before the count means
    // anything. Delivering one can post another to a parent, hence several rounds.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests.count, 0) << "the page's sections were laid out again for a read-out";
}

TEST_F(IssuesStatsViewTest, NewFiguresChangeTheTilesWhereTheyStand)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    IssueRecord done = moving(closed(record(QStringLiteral("I1"), 1, 2), 1), now.addDays(-5));
    done.closedAt = now.addDays(-3);
    setIssues({done});
    auto page = makePage();
    page->report().settle();
    page->show();
    QWidget *grid = page->findChild<QWidget *>(QStringLiteral("tileGrid"));
    ASSERT_TRUE(grid);
    // Only direct children are tiles. QLabel derives from QFrame, so a search through all levels
    // would also return the labels inside them.
    const auto tiles = [grid] { return grid->findChildren<QFrame *>(Qt::FindDirectChildrenOnly); };
    // The pointers are kept to compare identity later: equal lists mean the same widgets in the
    // same order.
    const QList<QFrame *> before = tiles();
    ASSERT_EQ(before.size(), page->tiles().size());
    // Compares whole texts, so a label that reads "10" would not pass for "1".
    const auto shows = [](QFrame *tile, const QString &text) {
        const QList<QLabel *> labels = tile->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) { return label->text() == text; });
    };
    ASSERT_TRUE(shows(before.first(), QStringLiteral("1")));

    // A sync brings a second completed issue: the first tile counts two, in the same tile.
    IssueRecord another = moving(closed(record(QStringLiteral("I2"), 2, 3), 1), now.addDays(-4));
    another.closedAt = now.addDays(-2);
    // The store gets both issues again, the old one unchanged, so that the count goes from one to
    // two.
    setIssues({done, another});
    // The shown page reads the history again on the next turn of the event loop.
    QCoreApplication::processEvents();
    page->report().settle();
    // Delivers what the new figures have posted before the tiles are looked at again.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(page->tiles().first().value, QStringLiteral("2"));
    const QList<QFrame *> after = tiles();
    EXPECT_EQ(after, before) << "the tiles were made anew";
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(shows(after.first(), QStringLiteral("2")));
    // Without this check, a tile that showed the new number beside the old one would pass.
    EXPECT_FALSE(shows(after.first(), QStringLiteral("1")));
}

TEST_F(IssuesStatsViewTest, AnInProgressRowShowsEveryAssigneeAsTheOrganisationKnowsThem)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    setIssues({moving(record(QStringLiteral("I1"), 1, 2, {QStringLiteral("ana"), QStringLiteral("bo"), QStringLiteral("cy")}),
                      now.addDays(-2)),
               moving(record(QStringLiteral("I2"), 2, 3), now.addDays(-1))});
    m_preferences.setValue(github::webUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
    // Built by hand because makePage gives no member lookup. The team, sync and open callbacks
    // stay empty, as this test needs none of them.
    IssuesStatsView::Inputs inputs{m_issues, m_configs, m_preferences, m_avatars, acme, QString(), {}, {}, {}};
    // The organisation knows only "bo". The other two must fall back to their login as the name
    // and to a picture address made from the web host and the login.
    inputs.member = [](const QString &login) -> std::optional<Person> {
        if (login == QLatin1String("bo"))
            return Person{login, QStringLiteral("Bo Berg"), LazyUrl(QUrl(QStringLiteral("http://127.0.0.1:9/pictures/bo")))};
        return std::nullopt;
    };
    IssuesStatsView page(std::move(inputs));
    page.resize(1000, 2600);
    page.report().settle();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.inProgress().rows().size(), 2);
    // The row of I1 is looked up, not assumed. With exactly two rows, 1 - row is then the
    // unassigned issue.
    const int row = page.inProgress().rows().first().id() == QLatin1String("I1") ? 0 : 1;

    struct Case
    {
        QString login;
        QString help;
        QString picture;
    };
    // In the order of the record's assignees, which the faces must keep.
    const QList<Case> cases{
        {QStringLiteral("ana"), QStringLiteral("ana"), QStringLiteral("http://127.0.0.1:9/ana.png?size=64")},
        {QStringLiteral("bo"), QStringLiteral("Bo Berg"), QStringLiteral("http://127.0.0.1:9/pictures/bo")},
        {QStringLiteral("cy"), QStringLiteral("cy"), QStringLiteral("http://127.0.0.1:9/cy.png?size=64")},
    };
    const QList<AvatarStack::Face> faces = page.inProgress().assignees(row);
    ASSERT_EQ(faces.size(), cases.size());
    EXPECT_TRUE(page.inProgress().assignees(1 - row).isEmpty()) << "an unassigned issue shows no picture";

    // The pointer over each picture names its person: the pictures overlap, each 22 points
    // across, two thirds of that apart, starting at the row's leading edge.
    QListView *list = page.inProgressList();
    const QRect rowRect = list->visualRect(page.inProgress().index(row));
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].login.toStdString());
        EXPECT_EQ(faces[i].login, cases[i].login);
        EXPECT_EQ(AvatarStack::helpText(faces[i]), cases[i].help);
        EXPECT_EQ(faces[i].avatarUrl.value_or(QUrl()).toString(), cases[i].picture);
        // The offsets from the row's left edge come to 13, 27 and 42. The pictures begin at about
        // 0, 14.7 and 29.3 and are 22 wide, so each point lies past the end of the picture before
        // it and short of the start of the one after it. Only one person can answer.
        const QPoint at(rowRect.left() + int(i * 22 * 2 / 3.0) + 13, rowRect.center().y());
        // An item view gets its tooltip events on the viewport, so both the position and the
        // receiver are the viewport's.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), cases[i].help);
    }
    // The tooltip belongs to the whole application, so it is taken down before another test runs.
    QToolTip::hideText();
}

TEST_F(IssuesStatsViewTest, TilesTakeAsManyColumnsOfAtLeast170PointsAsTheWidthHolds)
{
    // The pairs sit on the edges of the rule. With a gap of 12, n columns need 170n + 12(n - 1)
    // points: two need 352 and four need 716, so 351 still gives one and 715 three. A width of 100
    // is too small for a tile and still gets one column.
    const std::pair<int, int> widths[] = {{100, 1}, {351, 1}, {352, 2}, {715, 3}, {716, 4}, {1000, 5}, {1300, 7}};
    for (const auto &[width, columns] : widths)
        EXPECT_EQ(IssuesStatsView::tileColumns(width), columns) << width;

    setIssues({moving(record(QStringLiteral("I2"), 2, 3, {QStringLiteral("ana")}), QDateTime::currentDateTimeUtc().addDays(-2))});
    auto page = makePage();
    page->report().settle();
    page->show();
    QCoreApplication::processEvents();
    // Kept to compare with the narrow page, without fixing the exact number of columns.
    const int wide = page->tileColumns();
    EXPECT_GE(wide, 4) << "not fixed at four on a wide page: " << wide;
    page->resize(420, 2600);
    QCoreApplication::processEvents();
    // The expected number comes from the grid's own width, because the grid need not be as wide as
    // the page.
    EXPECT_EQ(page->tileColumns(), IssuesStatsView::tileColumns(page->findChild<QWidget *>(QStringLiteral("tileGrid"))->width()));
    EXPECT_LT(page->tileColumns(), wide) << "a narrow page loses columns";
}

TEST_F(IssuesStatsViewTest, ChangingTheTeamReadsItAgain)
{
    std::optional<Team> team;
    // The callback reads the local variable by reference, so the test can change the team under a
    // living page. The variable is declared before the page and so outlives it.
    IssuesStatsView::Inputs inputs{m_issues, m_configs, m_preferences, m_avatars, acme, QString(), [&team] { return team; }, {}, {}};
    IssuesStatsView page(std::move(inputs));
    // With no team in the variable, the report starts without one.
    EXPECT_EQ(page.report().team(), std::nullopt);
    team = Team{};
    team->id = QStringLiteral("T_1");
    team->name = QStringLiteral("Platform");
    // This call makes the page ask the callback again and hand the answer to its report.
    page.teamChanged();
    ASSERT_TRUE(page.report().team());
    EXPECT_EQ(page.report().team()->id, QStringLiteral("T_1"));
}

TEST_F(IssuesStatsViewTest, TheScatterNamesItsValueAxis)
{
    auto page = makePage();
    const QList<IssueTiming> none;
    // The axis must have its title even when there is no issue to draw.
    page->cycleScatter()->setIssues(&none, std::nullopt);
    EXPECT_EQ(page->cycleScatter()->chartView()->chart().valueAxisTitle, QStringLiteral("Days in progress"));
}

TEST_F(IssuesStatsViewTest, TurningTheOrderWhileASearchStandsShowsItsMatchesInTheNewOrder)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The three issues began three, two and one days ago, so ascending order is I1, I2, I3. The
    // titles of I1 and I3 contain "Speed" and are given so that the search finds just these two.
    IssueRecord older = moving(record(QStringLiteral("I1"), 1, 2), now.addDays(-3));
    older.title = QStringLiteral("Speed up the build");
    IssueRecord other = moving(record(QStringLiteral("I2"), 2, 3), now.addDays(-2));
    IssueRecord newer = moving(record(QStringLiteral("I3"), 3, 4), now.addDays(-1));
    newer.title = QStringLiteral("Speed up search");
    setIssues({older, other, newer});
    auto page = makePage();
    page->report().settle();
    const auto shown = [&page] {
        QStringList ids;
        for (const IssueTiming &timing : page->inProgress().rows())
            ids.append(timing.id());
        return ids;
    };
    EXPECT_EQ(shown(), (QStringList{"I1", "I2", "I3"}));
    // The direction takes the search as it stands, before the keys' pause is over.
    page->searchField()->setText(QStringLiteral("speed"));
    // There is no wait between typing and this click. Had the click used the old search, I2 would
    // still be in the list.
    page->directionButton()->click();
    EXPECT_EQ(shown(), (QStringList{"I3", "I1"}));
    page->directionButton()->click();
    EXPECT_EQ(shown(), (QStringList{"I1", "I3"}));
    // Clearing the field takes the same way: the third click turns the order to descending again
    // and must bring I2 back at once.
    page->searchField()->setText(QString());
    page->directionButton()->click();
    EXPECT_EQ(shown(), (QStringList{"I3", "I2", "I1"}));
}

TEST_F(IssuesStatsViewTest, ShowingThePageAgainOrdersTheListAgainOnlyWhenItsOrderChanged)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    IssueRecord first = moving(record(QStringLiteral("I1"), 1, 2), now.addDays(-2));
    IssueRecord second = moving(record(QStringLiteral("I2"), 2, 3), now.addDays(-1));
    setIssues({first, second});
    auto page = makePage();
    page->report().settle();
    page->show();
    ASSERT_EQ(page->inProgress().rows().size(), 2);
    EXPECT_EQ(page->inProgress().rows().first().id(), QStringLiteral("I1"));

    // Every new ordering of the list shows up as a model reset, and refilling the picker as
    // inserted rows. Both spies start after the first showing, so they count only what comes
    // later.
    QSignalSpy resets(&page->inProgress(), &QAbstractItemModel::modelReset);
    QSignalSpy pickerRows(page->orderPicker()->model(), &QAbstractItemModel::rowsInserted);
    page->hide();
    page->show();
    // A needless reset would make the view drop its selection and scroll position each time the
    // page is shown.
    EXPECT_EQ(resets.count(), 0) << "the same order and figures: the list stays as it is";
    EXPECT_EQ(pickerRows.count(), 0);

    // Another window stored the other direction while the page was hidden.
    page->hide();
    m_preferences.setValue(QStringLiteral("inProgressDescending.acme"), true);
    page->show();
    // Showing the page reads the stored direction again. It differs now, so the list is ordered
    // once more, exactly once.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(page->inProgress().rows().first().id(), QStringLiteral("I2"));
    EXPECT_EQ(page->directionButton()->toolTip(), QStringLiteral("Descending"));

    // A key in the search orders the list again but leaves the picker's choices as they are.
    QTest::keyClicks(page->searchField(), QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->searchPending(); })) << "!page->searchPending()";
    // The counts add up over the test: one reset for the direction and one for the search.
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(pickerRows.count(), 0);
    EXPECT_EQ(page->orderPicker()->count(), 1);
}

TEST_F(IssuesStatsViewTest, ChartsAreDrawnAgainOnlyWhenWhatTheyShowChanges)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    IssueRecord done = moving(closed(record(QStringLiteral("I1"), 1, 2), 1), now.addDays(-5));
    done.closedAt = now.addDays(-3);
    IssueRecord busy = moving(record(QStringLiteral("I2"), 2, 3), now.addDays(-2));
    setIssues({done, busy});
    auto page = makePage();
    page->report().settle();
    page->show();
    // The order matters below, where first() means the chart of open issues and last() the
    // scatter.
    const QList<ChartView *> views{page->openClosedCharts()->openIssuesView(),
                                   page->openClosedCharts()->openedClosedView(), page->wipChart()->chartView(),
                                   page->cycleScatter()->chartView()};
    // Grabbing a view makes it paint, so any drawing still due happens before the count is read.
    // Painting an unchanged chart again must not raise drawings(), or the comparisons below would
    // fail by themselves.
    const auto drawn = [&] {
        QList<int> drawings;
        for (ChartView *view : views) {
            view->grab();
            drawings.append(view->drawings());
        }
        return drawings;
    };
    const QList<int> first = drawn();
    // A count of zero would mean that the chart was never drawn, and then staying equal would say
    // nothing.
    for (int drawings : first)
        ASSERT_GE(drawings, 1);
    // The picture is kept as well as the count, to show that the scatter also looks the same
    // afterwards.
    const QImage scatterBefore = views.last()->grab().toImage();

    // A sync that brings the same history reads the page's numbers again: the charts stay as drawn.
    QSignalSpy read(&page->report(), &IssueFlowReport::metricsChanged);
    // The same records are stored again, which makes the page read its numbers without any of them
    // changing.
    setIssues({done, busy});
    // The shown page reads a changed store in a turn of its own.
    QCoreApplication::processEvents();
    page->report().settle();
    // The second reading comes from the report itself, without a change in the store.
    page->report().recompute();
    page->report().settle();
    // Proves that the numbers really were read again. Otherwise the unchanged drawings would only
    // show that nothing had happened.
    ASSERT_GE(read.count(), 2) << "the numbers are read again, for the store and for the day";
    EXPECT_EQ(drawn(), first);
    EXPECT_EQ(views.last()->grab().toImage(), scatterBefore);

    // Another issue completed: the charts it shows on are drawn again, once.
    IssueRecord another = moving(closed(record(QStringLiteral("I3"), 3, 4), 1), now.addDays(-4));
    another.closedAt = now.addDays(-1);
    setIssues({done, busy, another});
    QCoreApplication::processEvents();
    page->report().settle();
    // The new issue has reached the scatter as a second dot, so its chart has a reason to be drawn
    // again.
    ASSERT_EQ(views.last()->chart().points.size(), 2);
    const QList<int> after = drawn();
    // The change costs each of these charts one drawing, however many steps it took to reach them.
    EXPECT_EQ(after.last(), first.last() + 1);
    EXPECT_EQ(after.first(), first.first() + 1);
}
