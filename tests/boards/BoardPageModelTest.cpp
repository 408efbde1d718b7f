// The board page's and the landing page's models over a project store fed by the simulated
// GitHub: what they show while loading, once loaded and after failures; the first saved view
// applied; filters, menus and sort; and the rows of groups and columns with their counts.
#include "boards/BoardPageModel.h"
#include "boards/ProjectsLandingModel.h"

#include "BoardStoreFixture.h"
#include "support/QtPrinters.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs the page and landing models against the real store, which loads from a simulated GitHub. A
// test starts a model, lets the event loop run until a state is reached or the time limit passes,
// and then checks what the model shows. The simulator's request log, read from a remembered
// position, shows what was asked for and, as important, what was not. Faults added to the
// simulator produce the failures and have to be cleared before a load is expected to succeed.
const QString acme = QStringLiteral("acme");

// Adds helpers to the shared fixture, which supplies the store, the simulator and the time limit.
// The pages are built on the fixture's store and so must not outlive the test.
class BoardPageModelTest : public BoardStoreFixture
{
protected:

    //! A page on board 1 once its first view's items are shown.
    std::unique_ptr<BoardPageModel> loadedPage()
    {
        auto page = std::make_unique<BoardPageModel>(m_store, acme, 1);
        page->start();
        // All three conditions are needed: the first view has been applied, its items are shown,
        // and nothing is still loading. Tests that count requests or arrangements from here on
        // would otherwise include the tail of the first load.
        const bool loaded = QTest::qWaitFor(
            [&] { return page->viewID().has_value() && page->itemsState() == BoardPageModel::Items::Shown && !page->isLoading(); },
            waitMs);
        // Fatal assertions cannot be used in a function that returns a value, so a timeout is
        // recorded here and the test goes on with the page as it is. That is why some callers
        // assert the content again.
        EXPECT_TRUE(loaded);
        return page;
    }

    static QStringList headings(const BoardPageModel &page)
    {
        QStringList result;
        for (const BoardPageRow &row : page.rows()) {
            if (row.kind == BoardPageRow::Kind::Heading)
                result.append(row.title + u'=' + row.detail);
        }
        return result;
    }

    // Counts item rows only, leaving out headings and other kinds, so the result can be set
    // against the number of loaded items.
    static qsizetype itemRows(const BoardPageModel &page)
    {
        return std::count_if(page.rows().cbegin(), page.rows().cend(),
                             [](const BoardPageRow &row) { return row.kind == BoardPageRow::Kind::Item; });
    }

};

TEST_F(BoardPageModelTest, TheFirstLoadShowsLoadingThenAppliesTheFirstSavedViewAsColumnsByStatus)
{
    BoardPageModel page(m_store, acme, 1);
    // Constructing the page already gives a state that can be shown, though nothing is loaded yet.
    EXPECT_EQ(page.content(), BoardPageModel::Content::LoadingProject);
    EXPECT_TRUE(page.rows().isEmpty());
    page.start();
    // Waits for the view and the end of loading but not for the items, whose state is asserted on
    // its own below. A failed item load then shows up as that and not as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.viewID().has_value() && !page.isLoading(); }, waitMs));

    ASSERT_EQ(page.content(), BoardPageModel::Content::Board);
    const BoardView *view = page.currentView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->id, page.board()->views.first().id);
    EXPECT_EQ(page.mode(), BoardPageModel::Mode::Board);
    EXPECT_EQ(page.columnBy(), QStringLiteral("Status"));
    EXPECT_EQ(page.columnMenuTitle(), QStringLiteral("Columns: Status"));
    // In the board layout the group setting makes swimlanes, and the menu is named accordingly;
    // the table layout calls the same setting "Group".
    EXPECT_EQ(page.groupMenuTitle(), QStringLiteral("Swimlanes: None"));
    ASSERT_EQ(page.itemsState(), BoardPageModel::Items::Shown);

    // One column per Status option in the board's order, each with its count, then the rest.
    const BoardField *status = page.board()->field(u"Status");
    ASSERT_NE(status, nullptr);
    const QStringList shown = headings(page);
    // At least one heading per option. There can be one more, for items without a status.
    ASSERT_GE(shown.size(), status->options.size());
    qsizetype counted = 0;
    for (qsizetype i = 0; i < status->options.size(); ++i) {
        // columns() has one list of columns per swimlane. Without swimlanes there is a single
        // list, so first() holds all the columns.
        const boardlayout::Group &column = page.columns().first().at(i);
        EXPECT_EQ(column.name, status->options.at(i).name);
        // The wording depends on the count: "1 item", but "0 items" and "2 items". Empty columns
        // are included, since a board shows each option.
        EXPECT_EQ(shown.at(i), column.name + u'=' + (column.items.size() == 1 ? QStringLiteral("1 item")
                                                                               : QStringLiteral("%1 items").arg(column.items.size())));
        counted += column.items.size();
    }
    const qsizetype total = page.items()->items.size();
    EXPECT_EQ(page.countText(), QString::number(total) + QStringLiteral(" items"));
    EXPECT_EQ(itemRows(page), total);
    // Items without a status are shown but not counted in the option columns, so the sum may be
    // less than the total.
    EXPECT_LE(counted, total);
    EXPECT_TRUE(page.webUrl().toString().endsWith(QStringLiteral("/views/") + QString::number(view->number)));
    EXPECT_FALSE(page.showsReset());
}

TEST_F(BoardPageModelTest, AFirstViewWithAFilterHasOnlyItsItemsAskedForNotEveryItemOfTheBoardFirst)
{
    // Board 2's first saved view, "Current sprint", has a filter of its own; board 1's has none.
    struct Case
    {
        qint64 number;
        bool firstViewFiltered;
    };
    for (const Case c : {Case{2, true}, Case{1, false}}) {
        // Requests up to here belong to the fixture or to the previous board, and the log is read
        // from this position on.
        const qsizetype logged = m_sim.requestLog().size();
        BoardPageModel page(m_store, acme, c.number);
        page.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page.viewID().has_value() && page.itemsState() == BoardPageModel::Items::Shown && !page.isLoading(); },
            waitMs))
            << c.number;
        const BoardView *view = page.currentView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->id, page.board()->views.first().id);
        EXPECT_EQ(!view->filter.isEmpty(), c.firstViewFiltered) << c.number;
        EXPECT_EQ(page.appliedFilter(), view->filter);
        QStringList queries;
        int structures = 0;
        for (const QJsonObject &entry : m_sim.requestLog(logged, QStringLiteral("path"), QStringLiteral("/graphql"))) {
            const QString document = entry.value(QStringLiteral("document")).toString();
            const QJsonObject variables = entry.value(QStringLiteral("variables")).toObject();
            // A request without a cursor asks for the first page of a list. Later pages carry one
            // and are passed over, so a list that takes several pages is still counted once.
            if (document.contains(u"items(first") && !variables.contains(QStringLiteral("cursor")))
                queries.append(variables.value(QStringLiteral("query")).toString());
            else if (document.contains(u"views(first"))
                ++structures;
        }
        // Exactly one list may have been asked for, with the view's own filter. Loading all items
        // first and the filtered ones afterwards would give two entries. For the board whose view
        // has no filter, the one expected query is empty.
        EXPECT_EQ(queries, QStringList{view->filter}) << c.number << ": the shown view's items, once, and no others";
        EXPECT_EQ(structures, 1) << c.number << ": the structure once";
    }
}

TEST_F(BoardPageModelTest, GroupingSortingAndTheLayoutChangeOnlyTheArrangement)
{
    auto page = loadedPage();
    ASSERT_EQ(page->content(), BoardPageModel::Content::Board);
    // The log size before any change. It is compared at the end, so the steps in between must not
    // contain anything that loads.
    const qsizetype requests = m_sim.requestLog().size();

    page->setMode(BoardPageModel::Mode::Table);
    page->setGroupBy(QStringLiteral("Status"));
    EXPECT_EQ(page->groupMenuTitle(), QStringLiteral("Group: Status"));
    const QStringList grouped = headings(*page);
    ASSERT_FALSE(grouped.isEmpty());
    // Grouping gives each item one row, so none is lost or repeated across the groups.
    EXPECT_EQ(itemRows(*page), page->items()->items.size());
    // No empty groups in a table.
    for (const boardlayout::Group &group : page->groups())
        EXPECT_FALSE(group.items.isEmpty()) << group.name.toStdString();

    // Clears any sort the saved view brought along, so that the next choice of Title starts from a
    // known state.
    page->chooseSort(std::nullopt);
    EXPECT_EQ(page->sortMenuTitle(), QStringLiteral("Sort: Board order"));
    page->chooseSort(QStringLiteral("Title"));
    EXPECT_EQ(page->sortMenuTitle(), QStringLiteral("Sort: Title ↑"));
    // Choosing the field already sorted by turns the direction round and does not add a second
    // key, hence the single entry below.
    page->chooseSort(QStringLiteral("Title"));
    EXPECT_EQ(page->sortMenuTitle(), QStringLiteral("Sort: Title ↓"));
    ASSERT_EQ(page->sortBy().size(), 1);
    EXPECT_TRUE(page->sortBy().first().descending);
    page->setGroupBy(std::nullopt);
    const QList<const BoardItem *> &sorted = page->sortedItems();
    // In descending order no title may be greater than the one before it; equal titles are
    // allowed. The loop starts at 1 because the first item has none before it.
    for (qsizetype i = 1; i < sorted.size(); ++i)
        EXPECT_FALSE(sorted.at(i)->title.compare(sorted.at(i - 1)->title, Qt::CaseInsensitive) > 0) << i;
    page->chooseSort(std::nullopt);
    EXPECT_EQ(page->sortMenuTitle(), QStringLiteral("Sort: Board order"));
    EXPECT_TRUE(page->sortMenu().first().checked);

    const QList<BoardPageModel::MenuRow> menu = page->groupMenu();
    EXPECT_EQ(menu.first().text, QStringLiteral("None"));
    EXPECT_TRUE(menu.first().checked);
    EXPECT_FALSE(page->groupFields().contains(QStringLiteral("Title")));
    EXPECT_TRUE(page->groupFields().contains(QStringLiteral("Status")));
    // Only fields with a fixed set of options or iterations can make columns, since those supply
    // the empty ones too.
    for (const QString &name : page->columnFields()) {
        const QString type = page->board()->field(name)->dataType;
        EXPECT_TRUE(type == u"SINGLE_SELECT" || type == u"ITERATION") << name.toStdString();
    }
    EXPECT_EQ(m_sim.requestLog().size(), requests) << "changing the arrangement fetched something";
}

TEST_F(BoardPageModelTest, GoingBackToALayoutReusesItsArrangementUntilTheBoardChanges)
{
    auto page = loadedPage();
    ASSERT_EQ(page->content(), BoardPageModel::Content::Board);
    page->setMode(BoardPageModel::Mode::Table);
    page->setGroupBy(QStringLiteral("Status"));
    page->chooseSort(std::nullopt);
    page->chooseSort(QStringLiteral("Title"));
    const QStringList table = headings(*page);
    // Copied, because the page's own list changes with the layout. The pointers in the copy are
    // good only until the board is loaded again.
    const QList<const BoardItem *> tableOrder = page->sortedItems();
    ASSERT_FALSE(table.isEmpty());
    ASSERT_EQ(tableOrder.size(), page->items()->items.size());
    // The counter rises when groups and order are worked out, so reuse can be checked directly and
    // not by timing.
    const quint64 made = page->arrangementsMade();
    // Asking again for what is shown works nothing out.
    EXPECT_EQ(page->groups().size(), table.size());
    EXPECT_EQ(page->arrangementsMade(), made);

    // Another layout is worked out once.
    page->setMode(BoardPageModel::Mode::Board);
    // The work is done by the time setMode() has returned. Reading the columns and groups
    // afterwards adds nothing to the count.
    EXPECT_EQ(page->arrangementsMade(), made + 1);
    EXPECT_EQ(page->columns().size(), page->groups().size());
    EXPECT_EQ(page->arrangementsMade(), made + 1);

    // Back to the table: the same groups and order, nothing worked out again.
    page->setMode(BoardPageModel::Mode::Table);
    EXPECT_EQ(headings(*page), table);
    // The pointers themselves are compared, so the order must consist of the very same item
    // objects and not of equal copies.
    EXPECT_EQ(page->sortedItems(), tableOrder);
    EXPECT_EQ(page->arrangementsMade(), made + 1);

    // A new revision of the board (loaded again) is arranged afresh, for the same choices, from
    // the new revision's items.
    const quint64 revision = m_store.revision();
    page->retry();
    // Waits for a new revision as well as for the end of loading. The second alone could be true
    // before the reload has changed anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_store.revision() != revision && !page->isLoading(); }, waitMs));
    ASSERT_EQ(page->itemsState(), BoardPageModel::Items::Shown);
    EXPECT_EQ(page->mode(), BoardPageModel::Mode::Table);
    EXPECT_EQ(page->groupBy(), QStringLiteral("Status"));
    // Only a lower bound: the reload may lead to more than one arrangement before it is done.
    EXPECT_GT(page->arrangementsMade(), made + 1);
    // The simulated data has not changed, so a fresh arrangement with the same choices gives the
    // same headings.
    EXPECT_EQ(headings(*page), table);
    const QList<BoardItem> &current = page->items()->items;
    ASSERT_EQ(page->sortedItems().size(), current.size());
    // Each pointer must lie inside the storage of the current list. One kept from the earlier
    // revision would point outside it, even though its id and title might look right.
    for (const BoardItem *item : page->sortedItems())
        EXPECT_TRUE(item >= current.data() && item < current.data() + current.size()) << item->id.toStdString();
}

TEST_F(BoardPageModelTest, AFilterIsAppliedWithoutItsBlanksAndResetGoesBackToTheView)
{
    auto page = loadedPage();
    // Taken before the filter is applied, so that the search further down sees only the requests
    // that follow.
    const qsizetype from = m_sim.requestLog().size();
    // Blanks on both sides, one of them a tab, to show that trimming covers more than spaces.
    page->setFilter(QStringLiteral("  is:issue\t"));
    EXPECT_EQ(page->appliedFilter(), QString()) << "typing applies nothing";
    page->submitFilter();
    EXPECT_EQ(page->appliedFilter(), QStringLiteral("is:issue"));
    // The text field keeps what was typed, blanks included; only the applied filter is trimmed.
    EXPECT_EQ(page->filter(), QStringLiteral("  is:issue\t"));
    EXPECT_TRUE(page->showsReset());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->itemsState() == BoardPageModel::Items::Shown; }, waitMs));
    // The trimmed text is the query GitHub is asked.
    const QList<QJsonObject> sent = m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"));
    const bool asked = std::any_of(sent.cbegin(), sent.cend(), [](const QJsonObject &request) {
        return request[QStringLiteral("variables")].toObject()[QStringLiteral("query")].toString() == u"is:issue";
    });
    EXPECT_TRUE(asked);

    page->resetFilter();
    // Reset returns to the filter of the current view, which need not be empty.
    EXPECT_EQ(page->appliedFilter(), page->currentView()->filter);
    EXPECT_FALSE(page->showsReset());
    // The query used before is still cached and shows at once.
    EXPECT_EQ(page->itemsState(), BoardPageModel::Items::Shown);
}

TEST_F(BoardPageModelTest, ARoadmapViewShowsAsATableWithItsFilterLoaded)
{
    auto page = loadedPage();
    // A copy of the views, so the iterator found below and the view handed to select() stay valid
    // whatever the page does with its own board.
    const QList<BoardView> views = page->board()->views;
    const auto roadmap = std::find_if(views.cbegin(), views.cend(),
                                      [](const BoardView &view) { return view.layout == BoardView::Layout::Roadmap; });
    ASSERT_NE(roadmap, views.cend());
    page->select(*roadmap);
    EXPECT_EQ(page->mode(), BoardPageModel::Mode::Table);
    // A table has no columns, so the choice taken from the first view does not carry over to this
    // one.
    EXPECT_EQ(page->columnBy(), std::nullopt);
    EXPECT_EQ(page->appliedFilter(), roadmap->filter);
    EXPECT_EQ(page->groupMenuTitle(), QStringLiteral("Group: None"));
    // This view's items may have to be fetched first, so they are waited for, while the choices
    // above take effect at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->itemsState() == BoardPageModel::Items::Shown; }, waitMs));
}

TEST_F(BoardPageModelTest, AFirstLoadFailureShowsTheSentenceAndTryAgainSelectsNoView)
{
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 20}}));
    BoardPageModel page(m_store, acme, 1);
    page.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.content() == BoardPageModel::Content::Failed; }, waitMs));
    EXPECT_FALSE(page.errorText().isEmpty());

    // The fault has to go before the retry, or the second load could run into it as well.
    m_sim.clearFaults();
    page.retry();
    // No view is waited for here. After a failed first load none gets selected, so the condition
    // in loadedPage() would never become true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.itemsState() == BoardPageModel::Items::Shown && !page.isLoading(); }, waitMs));
    EXPECT_EQ(page.content(), BoardPageModel::Content::Board);
    EXPECT_FALSE(page.viewID().has_value());
    EXPECT_EQ(page.mode(), BoardPageModel::Mode::Table);
    EXPECT_TRUE(page.errorText().isEmpty());
    // Ungrouped: every item straight in the list, no headings.
    EXPECT_TRUE(headings(page).isEmpty());
    EXPECT_EQ(itemRows(page), page.items()->items.size());
}

TEST_F(BoardPageModelTest, ACachedBoardWhoseItemsFailSaysWhyRatherThanLoadingForEver)
{
    auto page = loadedPage();
    // The fault applies to requests that contain this text, which are the ones for items. The
    // board itself is loaded already and is not affected.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("match"), QStringLiteral("items(first")}}));
    // A query not used before in this test, so there is no cached list to show and the page has to
    // ask for one.
    page->setFilter(QStringLiteral("label:nothing-like-this"));
    page->submitFilter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->itemsState() == BoardPageModel::Items::Failed; }, waitMs));
    // The failure belongs to the items: the page stays on the board, and itemsState() and
    // errorText() report what went wrong.
    EXPECT_EQ(page->content(), BoardPageModel::Content::Board);
    EXPECT_FALSE(page->errorText().isEmpty());
    EXPECT_TRUE(page->rows().isEmpty());
}

TEST_F(BoardPageModelTest, AMissingBoardSaysSo)
{
    BoardPageModel page(m_store, acme, 999);
    page.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.content() == BoardPageModel::Content::Failed; }, waitMs));
    // The sentence names the number that was asked for, as there is no title to name.
    EXPECT_EQ(page.errorText(), QStringLiteral("Couldn't find project 999."));
}

TEST_F(BoardPageModelTest, TheLandingListFollowsTheStoreAndItsOrganisation)
{
    ProjectsLandingModel landing(m_store, acme);
    EXPECT_EQ(ProjectsLandingModel::header(), QStringLiteral("Project boards"));
    EXPECT_EQ(landing.rowCount(), 0);
    EXPECT_EQ(landing.emptyText(),
              QStringLiteral("No open project boards, or Dovrin can't see them yet. Reading boards needs project access."));
    landing.start();
    // Checked without letting the event loop run, so start() itself must have begun the load.
    EXPECT_TRUE(m_store.isLoadingList(acme));
    ASSERT_TRUE(QTest::qWaitFor([&] { return landing.rowCount() > 0; }, waitMs));
    EXPECT_TRUE(landing.emptyText().isEmpty());
    const QList<OrgProject> &stored = *m_store.boardList(acme);
    ASSERT_EQ(landing.rows().size(), stored.size());
    // The rows follow the store's order, so they are compared index by index.
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(landing.rows().at(i).number, stored.at(i).number);
        EXPECT_EQ(landing.rows().at(i).title, stored.at(i).title);
    }

    // Another owner shows its own entry at once, and a failed load of it leaves it empty.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 20}}));
    // Nothing is stored for this owner, so the list is empty at once and the first owner's rows do
    // not linger.
    landing.setOrg(QStringLiteral("nobody-here"));
    EXPECT_EQ(landing.rowCount(), 0);
    // A fixed wait, because nothing is supposed to change and there is no condition to wait for.
    // It gives a wrongly kept or late answer time to show.
    QTest::qWait(300);
    EXPECT_EQ(landing.rowCount(), 0);
    m_sim.clearFaults();
    // The first owner's list is still in the store, so its rows are back straight away, before any
    // new load can have answered.
    landing.setOrg(acme);
    EXPECT_EQ(landing.rows().size(), stored.size());
    // The loads the switches started end before the test does (nothing would end them after it).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !m_store.isLoadingList(acme) && !m_store.isLoadingList(QStringLiteral("nobody-here")); }, waitMs));
    EXPECT_EQ(landing.rows().size(), stored.size());
}

// A load the landing list no longer waits for (its organisation switched, or the list gone) is let
// go: its answer is not kept, and it leaves no error behind.
TEST_F(BoardPageModelTest, TheLandingListLetsTheLoadItNoLongerShowsGo)
{
    const QString other = QStringLiteral("nobody-here");
    // Two ways for a load to lose its reader. The functions take the pointer by reference because
    // the second destroys the model by resetting it.
    const QList<std::pair<const char *, std::function<void(std::unique_ptr<ProjectsLandingModel> &)>>> endings{
        {"switched to another organisation", [&](std::unique_ptr<ProjectsLandingModel> &landing) { landing->setOrg(other); }},
        {"the list went away", [](std::unique_ptr<ProjectsLandingModel> &landing) { landing.reset(); }},
    };
    for (const auto &[name, end] : endings) {
        auto landing = std::make_unique<ProjectsLandingModel>(m_store, acme);
        landing->start();
        // Makes sure there is a load to let go. Without one, the checks below would pass without
        // having tested anything.
        ASSERT_TRUE(m_store.isLoadingList(acme)) << name;
        // Follows start() without letting the event loop run, so the answer cannot have been
        // handled before the list stops waiting for it.
        end(landing);
        // Both owners are waited for, since switching starts a load for the other one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_store.isLoadingList(acme) && !m_store.isLoadingList(other); }, waitMs))
            << name;
        // Null means that nothing was stored for this owner. The second round depends on it as
        // well, because it uses the same store and needs the owner to be still unloaded.
        EXPECT_EQ(m_store.boardList(acme), nullptr) << name << ": the answer came for a load let go";
        EXPECT_TRUE(m_store.listError(acme).isEmpty()) << name;
    }

    // Shown again, the organisation loads afresh.
    ProjectsLandingModel landing(m_store, other);
    landing.start();
    landing.setOrg(acme);
    ASSERT_TRUE(QTest::qWaitFor([&] { return landing.rowCount() > 0; }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_store.isLoadingList(acme) && !m_store.isLoadingList(other); }, waitMs));
}

// The number appears without digit grouping, "#1234" and not "#1,234". The title contains
// asterisks and a percent sign, and neither may find its way into the number's text.
TEST(ProjectsLandingRowTest, TheNumberIsPlainDigits)
{
    EXPECT_EQ((ProjectsLandingRow{QStringLiteral("PVT_1"), 1234, QStringLiteral("**Roadmap** 100%")}.numberText()),
              QStringLiteral("#1234"));
}

} // namespace
