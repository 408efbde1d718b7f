// The pull-request page and the window of one pull request, offscreen, driven as a user would: the
// state switch, a menu's tick, a row chosen and a row's menu; the window's pill from the snapshot.
#include "pullrequests/PullRequestWindow.h"
#include "pullrequests/PullRequestsPage.h"

#include "pullrequests/FirstColumnInView.h"

#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueFilterBar.h"
#include "org/OrgSelections.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/HeaderColumns.h"
#include "ui/Kit.h"
#include "workload/Workload.h"
#include "worklog/WorkLogHistory.h"
#include "worklog/WorkLogStore.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>
#include <QTreeView>

#include "ui/Banner.h"

#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime::currentDateTimeUtc();

// A merged one gets its merge time from the same age as its update, so pull(3, author, 3, true)
// was updated and merged three days ago. Authors have a login only, which is then the name shown
// for them.
PullRequest pull(qint64 number, const QString &author, int updatedDaysAgo, bool merged = false)
{
    PullRequest made;
    made.id = QStringLiteral("PR_") + QString::number(number);
    made.number = number;
    made.title = QStringLiteral("Change ") + QString::number(number);
    made.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/") + QString::number(number));
    made.repo = QStringLiteral("acme/api");
    made.author = Person{author, std::nullopt, std::nullopt};
    made.state = merged ? QStringLiteral("MERGED") : QStringLiteral("OPEN");
    made.createdAt = now.addDays(-40);
    made.updatedAt = now.addDays(-updatedDaysAgo);
    if (merged)
        made.mergedAt = now.addDays(-updatedDaysAgo);
    return made;
}

// Number 1 is the newest, so the open rows are 1 and then 2. The author of 1 also wrote the merged
// 3, which gives "Me" a count of 2 across both lists. The 14 days appear in the title of the
// merged section.
OrgSnapshot snapshot()
{
    OrgSnapshot made;
    made.orgLogin = QStringLiteral("acme");
    made.fetchedAt = now;
    made.lookbackDays = 14;
    made.members = {Person{QStringLiteral("ana"), std::nullopt, std::nullopt}, Person{QStringLiteral("bob"), std::nullopt, std::nullopt}};
    made.openPullRequests = {pull(1, QStringLiteral("ana"), 1), pull(2, QStringLiteral("bob"), 2)};
    made.mergedPullRequests = {pull(3, QStringLiteral("ana"), 3, true)};
    return made;
}

// Gives each test its own shown page with the snapshot already in it and the open state chosen.
class PullRequestsPageTest : public testing::Test
{
protected:
    PullRequestsPageTest()
    {
        // Signs in the author of 1 and 3 before the page is made, so that the author menu has a
        // "Me" entry.
        m_auth.saveViewer(Viewer{QStringLiteral("ana"), std::nullopt, std::nullopt});
        // The page gets its outside world as functions: one to read the stored columns, one to
        // write them, and one called when a row is opened. The filters are stored under a window
        // name, which a test can read back from the same preferences.
        m_page = std::make_unique<PullRequestsPage>(
            m_auth, m_hidden, StoredPullRequestFilters(WindowState(QStringLiteral("main-1"), m_preferences)),
            PullRequestsPage::Columns{[this] { return m_columns; }, [this](const QByteArray &data) { m_columns = data; }},
            [this](const DetailSelection &selection) { m_opened.append(selection); });
        // Links are only recorded, so no browser starts when a menu entry is triggered.
        m_page->setUrlOpener([this](const QUrl &url) { m_urls.append(url); });
        m_page->setWorkload(Workload(m_snapshot, std::nullopt, WorkloadOptions{}));
        m_page->resize(1200, 600);
        // Needed for the visibility checks: isVisible is false for a child whose window has not
        // been shown.
        m_page->show();
    }

    // The titles carry the row counts, so one comparison checks which sections there are and how
    // many rows each has.
    QStringList sectionTitles() const
    {
        QStringList titles;
        for (const PullRequestTableSection &section : m_page->model().content().sections)
            titles.append(section.header());
        return titles;
    }

    // Both numbers count from 0 in the order shown: row(0, 1) is the second open pull request,
    // which is number 2 by default.
    QModelIndex row(int section, int index) const
    {
        return m_page->model().index(index, 0, m_page->model().index(section, 0));
    }

    // The order of these members matters. Each store is built on ones declared above it, and the
    // page, whose callbacks write to the lists here, is declared last and so destroyed first.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    UserDatabase m_database{m_preferences};
    HiddenStore m_hidden{m_database};
    OrgSnapshot m_snapshot = snapshot();
    QByteArray m_columns;
    QList<DetailSelection> m_opened;
    QList<QUrl> m_urls;
    std::unique_ptr<PullRequestsPage> m_page;
};

// A list GitHub's search cut short says so above the table, in the overview's words, and the
// notice goes when a later snapshot came whole.
TEST_F(PullRequestsPageTest, AListTheSearchCutShortSaysSoAboveTheTable)
{
    EXPECT_TRUE(m_page->searchNotices().isEmpty());
    EXPECT_TRUE(m_page->findChildren<Banner *>(QStringLiteral("searchLimitNotice")).isEmpty());

    // A copy, so the untouched snapshot can be given back at the end.
    OrgSnapshot cut = m_snapshot;
    // The search matched 1501 while the snapshot still lists 2. That gap is what calls for the
    // notice.
    cut.openPullRequestsMatched = 1501;
    m_page->setWorkload(Workload(cut, std::nullopt, WorkloadOptions{}));
    // The numbers are written by the default locale, as the digit grouping would otherwise differ
    // between machines.
    const QString open = QStringLiteral("Showing 2 of %1 open pull requests. GitHub's search returns at most %2 at once.")
                             .arg(QLocale().toString(1501), QLocale().toString(1000));
    EXPECT_EQ(m_page->searchNotices(), QStringList{open});
    const QList<Banner *> banners = m_page->findChildren<Banner *>(QStringLiteral("searchLimitNotice"));
    // Banners are looked up by object name. Exactly one must exist, as the merged list has no gap
    // yet.
    ASSERT_EQ(banners.size(), 1);
    EXPECT_EQ(banners.first()->message(), open);
    EXPECT_TRUE(banners.first()->isVisibleTo(m_page.get()));
    // The section keeps counting the rows it lists; the 1501 belongs to the notice alone.
    EXPECT_EQ(sectionTitles().first(), QStringLiteral("Open (2)"));

    cut.mergedPullRequestsMatched = 1200;
    m_page->setWorkload(Workload(cut, std::nullopt, WorkloadOptions{}));
    // Each list that was cut short has a notice of its own, the open one first.
    ASSERT_EQ(m_page->searchNotices().size(), 2);
    EXPECT_TRUE(m_page->searchNotices()[1].startsWith(u"Showing 1 of ")) << m_page->searchNotices()[1].toStdString();
    EXPECT_TRUE(m_page->searchNotices()[1].contains(u"pull requests merged in the last 14 days."));

    m_page->setWorkload(Workload(m_snapshot, std::nullopt, WorkloadOptions{}));
    EXPECT_TRUE(m_page->searchNotices().isEmpty());
    // The lookup also finds hidden children and ones still waiting for deletion, so the banners
    // have to be really gone by the time the workload is set.
    EXPECT_TRUE(m_page->findChildren<Banner *>(QStringLiteral("searchLimitNotice")).isEmpty());
}

TEST_F(PullRequestsPageTest, TheStateSwitchAndAMenuNarrowTheTable)
{
    // Merged pull requests are left out until the state is switched.
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("Open (2)")}));
    EXPECT_FALSE(m_page->clearAllButton()->isVisible());
    m_page->stateButton(PullRequestFilters::State::All)->click();
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("Open (2)"), QStringLiteral("Merged in the last 14 days (1)")}));

    // "Me" in the author menu is the signed-in user.
    FilterMenu *authors = m_page->menu(PullRequestFilters::Key::Author);
    // The first leading entry is read next, so an empty list has to stop the test here.
    ASSERT_FALSE(authors->options().leading.isEmpty());
    EXPECT_EQ(authors->options().leading.first().title, QStringLiteral("Me"));
    // Numbers 1 and 3, from the open and the merged list.
    EXPECT_EQ(authors->options().leading.first().count, 2);
    // Sends the menu's own signal in place of a tick, so no popup has to open.
    Q_EMIT authors->pickedEdited({QStringLiteral("bob")});
    // The picked author has one open pull request and no merged one. A section without rows
    // disappears, header included.
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("Open (1)")}));
    EXPECT_TRUE(m_page->clearAllButton()->isVisible());
    // Kept with the window.
    EXPECT_EQ(WindowState(QStringLiteral("main-1"), m_preferences).value(QStringLiteral("pullRequests.author")).toString(),
              QStringLiteral("bob"));

    m_page->searchField()->setText(QString());
    m_page->clearAllButton()->click();
    // Clearing drops the picked values but leaves the state switch where it was, so both sections
    // come back.
    EXPECT_EQ(m_page->filters().state, PullRequestFilters::State::All);
    EXPECT_EQ(sectionTitles().size(), 2);

    m_page->searchField()->field()->setFocus();
    // QLineEdit sends textEdited for typing and not for setText, so the tests send the search
    // field's signal by hand.
    Q_EMIT m_page->searchField()->textEdited(QStringLiteral("nothing at all"));
    EXPECT_EQ(m_page->emptyTitle(), QStringLiteral("No pull requests match"));
}

// The menus' entries as they open: "title (count)".
QStringList entryTexts(FilterMenu &menu)
{
    // Asking for the entries stands for opening the menu and is what makes it count. Separators
    // are left out as they carry no text.
    QStringList texts;
    for (QAction *action : menu.entries())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

TEST_F(PullRequestsPageTest, KeysFilterTheTableAndTheMenusCountWhenTheyOpen)
{
    m_page->stateButton(PullRequestFilters::State::All)->click();
    FilterMenu *authors = m_page->menu(PullRequestFilters::Key::Author);
    FilterMenu *statuses = m_page->menu(PullRequestFilters::Key::Status);
    // The counts so far are taken as a base, since the menus may have counted already while the
    // page was set up.
    const int authorCounts = authors->countings();
    const int statusCounts = statuses->countings();
    // Three keystrokes' worth of edits, each with its signal. None of them may make a closed menu
    // count.
    for (const QString &typed : {QStringLiteral("c"), QStringLiteral("ch"), QStringLiteral("change 1")}) {
        m_page->searchField()->field()->setText(typed);
        Q_EMIT m_page->searchField()->textEdited(typed);
    }
    // "change 1" is two words. Number 1 is the only one that has both, so one open row is left.
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("Open (1)")}));
    EXPECT_EQ(authors->countings(), authorCounts);
    EXPECT_EQ(statuses->countings(), statusCounts);
    // Opened, each counts once, over what the search leaves.
    EXPECT_EQ(entryTexts(*authors), (QStringList{QStringLiteral("Me (1)")}));
    EXPECT_EQ(entryTexts(*statuses), (QStringList{QStringLiteral("Needs review (1)")}));
    // Opened a second time with nothing changed, the menu must answer from the count it has. That
    // is why the author menu is only one count above its base although it was opened twice.
    EXPECT_EQ(entryTexts(*authors), (QStringList{QStringLiteral("Me (1)")}));
    EXPECT_EQ(authors->countings(), authorCounts + 1);
    EXPECT_EQ(statuses->countings(), statusCounts + 1);

    // A picked value names the button whatever the search leaves of its menu.
    Q_EMIT authors->pickedEdited({QStringLiteral("bob")});
    // The search leaves no row by this author, so the button's text has to come from the pick and
    // not from the menu's options.
    EXPECT_EQ(authors->text(), QStringLiteral("Author: bob"));
    // The pick and the search exclude each other: "change 1" leaves number 1, which has another
    // author.
    EXPECT_EQ(m_page->emptyTitle(), QStringLiteral("No pull requests match"));
    m_page->searchField()->field()->setText(QStringLiteral("change"));
    Q_EMIT m_page->searchField()->textEdited(QStringLiteral("change"));
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("Open (1)")}));
    // The author menu ignores its own pick, so "Me" still counts 1 and 3. "Clear" is there because
    // something is picked.
    EXPECT_EQ(entryTexts(*authors), (QStringList{QStringLiteral("Me (2)"), QStringLiteral("bob (1)"), QStringLiteral("Clear")}));
    // Every section shows its rows.
    for (int section = 0; section < m_page->model().rowCount(); ++section)
        EXPECT_TRUE(m_page->table()->isExpanded(m_page->model().index(section, 0)));

    // A key that leaves the same rows keeps them (and the selection); one that changes them does not.
    int resets = 0;
    // A reset would drop the selection and the expanded sections, so the resets are counted from
    // here on.
    QObject::connect(&m_page->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    // With the author still picked, the one row listed is number 2.
    m_page->table()->selectionModel()->select(row(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A trailing blank adds no word, and "change 2" still finds the same row. The filters change
    // twice, the rows do not, and so the model must not be reset.
    for (const QString &typed : {QStringLiteral("change "), QStringLiteral("change 2")}) {
        m_page->searchField()->field()->setText(typed);
        Q_EMIT m_page->searchField()->textEdited(typed);
    }
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("Open (1)")}));
    EXPECT_TRUE(m_page->table()->selectionModel()->isRowSelected(0, m_page->model().index(0, 0)));
    Q_EMIT m_page->searchField()->textEdited(QStringLiteral("change 3"));
    // This search leaves no row for the picked author. The rows differ now, so the model is reset,
    // and just once.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(m_page->emptyTitle(), QStringLiteral("No pull requests match"));
}

// Opening follows the selection: one row selected opens it, while adding a second row or clearing
// the selection opens nothing.
TEST_F(PullRequestsPageTest, OneChosenRowOpensAndTwoChangeNothing)
{
    QItemSelectionModel *selection = m_page->table()->selectionModel();
    // The second row is number 2, because the rows run from the latest update.
    selection->select(row(0, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first(), DetailSelection(PullRequestSelection{QStringLiteral("PR_2")}));
    selection->select(row(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->clearSelection();
    // The selection went from one row to two and then to none. The count is still the one from the
    // first step.
    EXPECT_EQ(m_opened.size(), 1);
}

// A right click is for the row's menu: it neither selects the row nor opens it, in the title
// column (drawn by the frozen overlay) or any other.
TEST_F(PullRequestsPageTest, ARightClickOpensNoRowAndChangesNoSelection)
{
    QTreeView &table = *m_page->table();
    // Rectangles and hit tests need a finished layout, which is there only once the window has
    // been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    const QModelIndex second = row(0, 1);
    // Two columns, because the title's cell lies under another widget than the rest, and each
    // widget handles the mouse itself.
    for (int column : {int(pullrequesttable::Column::Title), int(pullrequesttable::Column::Author)}) {
        const QModelIndex cell = second.siblingAtColumn(column);
        // In the coordinates of the viewport, not of the table. The two differ by the header and
        // the frame, hence the mapping below.
        const QPoint at = table.visualRect(cell).center();
        ASSERT_TRUE(table.viewport()->rect().contains(at));
        // What lies at that point: the frozen overlay over the title, the table elsewhere.
        const QPoint inTable = table.viewport()->mapTo(&table, at);
        // childAt gives the widget that is really on top at that point, so the click goes where a
        // user's click would go and not straight to the table.
        QWidget *receiver = table.childAt(inTable);
        ASSERT_NE(receiver, nullptr);
        const QPoint local = receiver->mapFrom(&table, inTable);
        // Events are sent to this widget directly, so the position has to be in its own
        // coordinates.
        QTest::mousePress(receiver, Qt::RightButton, {}, local);
        QTest::mouseRelease(receiver, Qt::RightButton, {}, local);
        EXPECT_TRUE(m_opened.isEmpty()) << "column " << column;
        EXPECT_FALSE(table.selectionModel()->hasSelection()) << "column " << column;
    }
    // The left button still chooses the row.
    const QPoint at = table.visualRect(second.siblingAtColumn(int(pullrequesttable::Column::Author))).center();
    // The same cell takes a left click, which shows that the silence above is due to the button
    // and not to a point that misses the row.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first(), DetailSelection(PullRequestSelection{QStringLiteral("PR_2")}));
}

TEST_F(PullRequestsPageTest, ARowsMenuHidesAndOpensOnGitHub)
{
    // The ids are given with 2 first on purpose: the menu has to go by the order of the table and
    // not by the order of the set.
    std::unique_ptr<QMenu> menu = m_page->menuFor({QStringLiteral("PR_2"), QStringLiteral("PR_1")});
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Hide"), QStringLiteral("Open on GitHub")}));
    // The callback gets the menu and the place to open, and adds entries of its own. The
    // destination is kept in the action's data so that it can be checked.
    m_page->setOpenElsewhere([](QMenu &into, const DetailSelection &destination) {
        into.addAction(QStringLiteral("Open in New Tab"))->setData(destination.describe());
    });
    const std::unique_ptr<QMenu> withTabs = m_page->menuFor({QStringLiteral("PR_2")});
    // The added entry comes on top of the two standard ones and stands before them.
    ASSERT_EQ(withTabs->actions().size(), 3);
    EXPECT_EQ(withTabs->actions().first()->text(), QStringLiteral("Open in New Tab"));
    EXPECT_EQ(withTabs->actions().first()->data().toString(), DetailSelection(PullRequestSelection{QStringLiteral("PR_2")}).describe());
    m_page->setOpenElsewhere({});
    // This menu was made before the callback was set, so its last entry is still the one for
    // GitHub.
    menu->actions().last()->trigger();
    // The first listed row of the set: 1 is updated more recently than 2.
    EXPECT_EQ(m_urls, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/1"))}));
    // The first entry hides. The store and the row's hidden role must both know of it at once,
    // without a new workload.
    menu->actions().first()->trigger();
    EXPECT_TRUE(m_hidden.isHidden(QStringLiteral("PR_1")));
    EXPECT_TRUE(row(0, 0).data(PullRequestTableModel::HiddenRole).toBool());
    // For a pull request that is already hidden, the same place in the menu offers the way back.
    EXPECT_EQ(m_page->menuFor({QStringLiteral("PR_1")})->actions().first()->text(), QStringLiteral("Unhide"));
    // With none of the ids in the table there is no menu, so a caller has to check for null before
    // showing it.
    EXPECT_EQ(m_page->menuFor({QStringLiteral("nope")}), nullptr);
}

TEST_F(PullRequestsPageTest, ColumnsAreStoredAndRead)
{
    using pullrequesttable::Column;
    // The order counts as well as the choice: status before title before number must come back
    // just so.
    m_page->setShownColumns({Column::Status, Column::Title, Column::Number});
    EXPECT_EQ(pullrequesttable::decodeColumns(m_columns), (QList<Column>{Column::Status, Column::Title, Column::Number}));
    // Columns that are not chosen are hidden in the header and not removed, so the column numbers
    // keep their meaning.
    EXPECT_TRUE(m_page->table()->header()->isSectionHidden(int(Column::Author)));
    // A second page that reads the same stored value, with no function to write it, no stored
    // filters and none to open rows.
    PullRequestsPage again(m_auth, m_hidden, StoredPullRequestFilters(std::nullopt),
                           PullRequestsPage::Columns{[this] { return m_columns; }, {}}, {});
    EXPECT_EQ(again.shownColumns(), (QList<Column>{Column::Status, Column::Title, Column::Number}));
    // Unreadable data must not leave a table without columns: every column is shown.
    PullRequestsPage fresh(m_auth, m_hidden, StoredPullRequestFilters(std::nullopt),
                           PullRequestsPage::Columns{[] { return QByteArrayLiteral("junk"); }, {}}, {});
    EXPECT_EQ(fresh.shownColumns().size(), pullrequesttable::columnCount);
    // This page was never given a workload, so it says that there are none and not that none
    // match.
    EXPECT_EQ(fresh.emptyTitle(), QStringLiteral("No pull requests"));
}

// Narrower than its columns, the table scrolls sideways and its first column stays in view: the
// title, and after the columns are moved, whichever comes first.
TEST_F(PullRequestsPageTest, ScrolledSidewaysTheFirstColumnStaysInView)
{
    // Too narrow for all the columns, as the title alone starts at 440, so the table has to scroll
    // sideways.
    m_page->resize(560, 600);
    QTreeView &table = *m_page->table();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    // Starts with the section rows and adds the pull requests below them: 1 section and 2 rows
    // make the 3 asked for below.
    int rows = m_page->model().rowCount();
    for (int section = 0; section < m_page->model().rowCount(); ++section)
        rows += m_page->model().rowCount(m_page->model().index(section, 0));
    ASSERT_GE(rows, 3);
    expectFirstColumnInViewScrolledSideways(table, rows);
    // moveSection takes places on screen, while a column is known by its fixed number, so the
    // number is turned into its present place first.
    table.header()->moveSection(table.header()->visualIndex(int(pullrequesttable::Column::Author)), 0);
    // Run again after the move, as the column held in view has to follow the new order and not
    // stay with the title.
    expectFirstColumnInViewScrolledSideways(table, rows);
}

TEST_F(PullRequestsPageTest, TheHeaderMenuHidesAColumnAndANewPageKeepsIt)
{
    using pullrequesttable::Column;
    std::unique_ptr<QMenu> menu = m_page->headerColumns().menu();
    // One entry for each column, shown or not, so a hidden column can be brought back.
    ASSERT_EQ(menu->actions().size(), pullrequesttable::columnCount);
    // Found by its text and not by its place, so the order of the menu does not matter here.
    QAction *reviewers = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Reviewers"))
            reviewers = action;
    ASSERT_TRUE(reviewers);
    reviewers->trigger();
    EXPECT_TRUE(m_page->table()->header()->isSectionHidden(int(Column::Reviewers)));
    // Moving a column is kept too.
    m_page->table()->header()->moveSection(m_page->table()->header()->visualIndex(int(Column::Status)), 0);
    // Read from what the page wrote through its callback, so this checks the storing and not just
    // the header on screen.
    const QList<Column> chosen = pullrequesttable::decodeColumns(m_columns);
    ASSERT_FALSE(chosen.isEmpty());
    // The status was moved to the front after a column was hidden. Both changes have to be in the
    // one stored list.
    EXPECT_EQ(chosen.first(), Column::Status);
    EXPECT_FALSE(chosen.contains(Column::Reviewers));
    // Just one column is missing, so moving did not lose or double any other.
    EXPECT_EQ(chosen.size(), pullrequesttable::columnCount - 1);

    PullRequestsPage again(m_auth, m_hidden, StoredPullRequestFilters(std::nullopt),
                           PullRequestsPage::Columns{[this] { return m_columns; }, {}}, {});
    // The new page has the same order, not only the same set of columns.
    EXPECT_EQ(again.shownColumns(), chosen);
    EXPECT_TRUE(again.table()->header()->isSectionHidden(int(Column::Reviewers)));

    // A column starts at its ideal width and is never made narrower than its minimum.
    QHeaderView *header = again.table()->header();
    EXPECT_EQ(header->sectionSize(int(Column::Title)), 440);
    header->resizeSection(int(Column::Title), 100);
    // Asked for 100, the header gives the title its minimum of 220. A width above the minimum,
    // such as 300, is taken as it is.
    EXPECT_EQ(header->sectionSize(int(Column::Title)), 220);
    header->resizeSection(int(Column::Title), 300);
    EXPECT_EQ(header->sectionSize(int(Column::Title)), 300);
}

// Supplies what the window needs, with one loaded organization and a detail fetch that never
// reaches the network.
class PullRequestWindowTest : public testing::Test
{
protected:
    PullRequestWindowTest()
    {
        m_auth.setToken(QStringLiteral("a-test-token"));
        // The snapshot has to be on disk before the store is asked to load it. Loading is a
        // coroutine and is run to its end here, so each test starts with the pull requests in
        // place.
        files::writeAtomically(OrgStore::snapshotPath(QStringLiteral("acme")), json::encode(snapshot()));
        async::runToCompletion(m_orgs.loadSnapshot(QStringLiteral("acme")));
    }

    // The title differs from the snapshot's "Change 1" on purpose, so a test can tell which of the
    // two a widget shows. The organization can be changed to one that was never loaded.
    static PullRequestReference reference(qint64 number, const QString &org = QStringLiteral("acme"))
    {
        return PullRequestReference{org, QStringLiteral("PR_") + QString::number(number), number, QStringLiteral("Old title"),
                                    QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/pull/1"))};
    }

    // Declared in the order in which they need each other. The list of fetched ids comes before
    // the detail store, whose function writes to it.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgStore m_orgs{m_auth, m_activity, m_database, m_preferences, m_accounts};
    QStringList m_fetched;
    // The fetch only notes the id and returns no detail; the second function ignores what it is
    // given. The fetch is a coroutine, so it takes its parameters by value, which keeps them alive
    // in its frame even after the caller's own are gone.
    DetailStore m_details{m_auth, DetailStore::Dependencies{
                                      [this](GitHubAPI, QString id, CancellationToken) -> QCoro::Task<std::optional<ItemDetail>> {
                                          m_fetched.append(id);
                                          co_return std::nullopt;
                                      },
                                      [](const QString &, const QByteArray &) {}}};
    AvatarCache m_avatars;
};

TEST_F(PullRequestWindowTest, ThePillFollowsOpenAndMergedPullRequestsAndTheTitlesTheReference)
{
    // Open, merged, a number that the snapshot lacks, and an organization without a loaded
    // snapshot. The last two must both fall back to the general text and not fail.
    const struct
    {
        PullRequestReference reference;
        QString pill;
    } cases[] = {
        {reference(1), QStringLiteral("In review")},
        {reference(3), QStringLiteral("Merged")},
        {reference(99), QStringLiteral("Pull request")},
        {reference(1, QStringLiteral("nobody")), QStringLiteral("Pull request")},
    };
    for (const auto &each : cases) {
        PullRequestWindow window(m_orgs, m_details, m_avatars, each.reference, false);
        EXPECT_EQ(window.pillText(), each.pill) << each.reference.id.toStdString();
        // Comes from the reference and not from the snapshot, whose title for number 1 is "Change
        // 1". It therefore also holds for the pull requests that no snapshot has.
        EXPECT_EQ(window.header()->titleLabel()->text(), QStringLiteral("Old title"));
        EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("acme/api#")));
    }
    // The last argument says that the window is part of another one, which then has the title to
    // itself.
    PullRequestWindow embedded(m_orgs, m_details, m_avatars, reference(1), true);
    EXPECT_TRUE(embedded.windowTitle().isEmpty());
}

TEST_F(PullRequestWindowTest, ShowingItLoadsItsDetailOnce)
{
    PullRequestWindow window(m_orgs, m_details, m_avatars, reference(2), false);
    window.show();
    // Waits for the first fetch in steps of 20 ms, at most 5 seconds in all, and stops as soon as
    // an id is noted.
    for (int wait = 0; wait < 250 && m_fetched.isEmpty(); ++wait)
        QTest::qWait(20);
    window.hide();
    window.show();
    // A second fetch would start a little after the window is shown again, so it gets some time to
    // appear before the ids are compared.
    QTest::qWait(50);
    EXPECT_EQ(m_fetched, (QStringList{QStringLiteral("PR_2")}));
}

TEST_F(PullRequestWindowTest, ItsReviewButtonStaysAtTheTopWhenTheWorkLogArrives)
{
    // Declared before the work log, so the folder is removed only after the store that uses it is
    // gone.
    QTemporaryDir folder;
    WorkLogStore workLog(m_auth, m_activity, folder.path());
    const QDateTime opened = QDateTime::currentDateTimeUtc().addDays(-3);
    // The history reaches back 30 days before the pull request was opened, so its whole life lies
    // in the covered time.
    WorkLogHistory history{.version = WorkLogHistory::currentVersion, .orgLogin = QStringLiteral("acme"), .coveredFrom = opened.addDays(-30),
                           .fetchedAt = QDateTime::currentDateTimeUtc(), .pullRequests = {}};
    WorkLogPullRequest record;
    record.id = QStringLiteral("PR_1");
    record.number = 1;
    record.title = QStringLiteral("Old title");
    record.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/1"));
    record.repo = QStringLiteral("acme/api");
    record.author = QStringLiteral("mara");
    record.createdAt = opened;
    // Filed under the same id as the window's reference, which ties the record to the window.
    history.pullRequests.insert(record.id, record);
    // The work log arrives after the window is made and its button added, as a sync's does.
    PullRequestWindow window(m_orgs, m_details, m_avatars, reference(1), false, &workLog);
    // Added while the window has no work log yet. Sections inserted later could push it down,
    // which the positions below rule out.
    auto *button = new QPushButton(QStringLiteral("Review with Claude"));
    window.addAccessory(button);
    window.resize(560, 700);
    window.show();
    // Written and loaded only after the window is shown, so the sections have to be added to a
    // window that is already laid out.
    files::writeAtomically(workLog.cachePath(u"acme"), worklogcache::encode(history));
    workLog.load(QStringLiteral("acme"));
    // The sections appear some time after load returns, so their widget is polled for, again for
    // at most 5 seconds.
    for (int wait = 0; wait < 250 && !window.findChild<QWidget *>(QStringLiteral("workLogSections")); ++wait)
        QTest::qWait(20);
    // New widgets get their place when the pending layout events have run. Read before that, their
    // positions could still be the initial ones.
    QCoreApplication::processEvents();
    auto *summary = window.findChild<QWidget *>(QStringLiteral("workLogSections"));
    ASSERT_TRUE(summary);
    // The widgets may have different parents, so their tops are compared in the window's
    // coordinates.
    const auto top = [&](QWidget *widget) { return widget->mapTo(&window, QPoint(0, 0)).y(); };
    EXPECT_LT(top(window.header()), top(button));
    EXPECT_LT(top(button), top(summary)) << "the toolbar's button comes before the summary and activity";
    auto *description = window.findChild<DescriptionSections *>();
    ASSERT_TRUE(description);
    // Completes the order from top to bottom: header, button, summary and activity, description.
    EXPECT_LT(top(summary), top(description));
}

} // namespace
