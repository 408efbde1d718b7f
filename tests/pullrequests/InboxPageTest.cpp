// The inbox page offscreen: signed out it says so; signed in it lists the reviews asked of the user
// and their pull requests, a search narrows them, the chooser hides a section, and a double-click
// opens the first row's page.
#include "pullrequests/InboxPage.h"

#include "pullrequests/FirstColumnInView.h"
#include "pullrequests/TableCellDelegate.h"
#include "pullrequests/TableCells.h"

#include "details/DetailStore.h"
#include "details/FakeDetailFetch.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "harness/HarnessStore.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "sessions/SessionStore.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"
#include "ui/ScreenFit.h"
#include "ui/HeaderColumns.h"
#include "workload/Workload.h"

#include <QFrame>
#include <functional>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Taken once when the program starts, and the one instant from which the ages, sync times and
// snapshot time in these tests are counted, so differences between two items stay exact however
// long the run takes.
const QDateTime now = QDateTime::currentDateTimeUtc();

// The number decides the id and the title: pull(2, "mara") gives "PR_2" and "Change 2". The tests
// rely on both, since table rows are named by a section prefix plus this id, as in "review-PR_1"
// or "pr-PR_2". No reviewer is asked here; a caller that wants the item in a review section adds
// requestedReviewers itself.
PullRequest pull(qint64 number, const QString &author)
{
    PullRequest made;
    made.id = QStringLiteral("PR_") + QString::number(number);
    made.number = number;
    made.title = QStringLiteral("Change ") + QString::number(number);
    made.repo = QStringLiteral("acme/api");
    made.author = Person{author, std::nullopt, std::nullopt};
    made.state = QStringLiteral("OPEN");
    made.createdAt = now.addDays(-3);
    made.updatedAt = now.addDays(-1);
    // Settled checks by default, so a test about checks that are still open has to set its own
    // state on each pull request.
    made.checks = ItemDetail::CheckState::Success;
    return made;
}

class InboxPageTest : public testing::Test
{
protected:
    // Nobody is signed in when the page is made, so each test picks its viewer with saveViewer.
    // PR_1 (bob) and PR_3 (cy) ask mara for a review and PR_2 is her own, which gives mara two
    // reviews and one pull request of her own. Signed in as cy, the one pull request of their own
    // is PR_3.
    InboxPageTest()
    {
        m_configs.addSlices(registerFeatureSlices);
        m_snapshot.orgLogin = QStringLiteral("acme");
        m_snapshot.fetchedAt = now;
        m_snapshot.openPullRequests = {pull(1, QStringLiteral("bob")), pull(2, QStringLiteral("mara")), pull(3, QStringLiteral("cy"))};
        m_snapshot.openPullRequests[0].requestedReviewers = {Person{QStringLiteral("mara"), std::nullopt, std::nullopt}};
        m_snapshot.openPullRequests[2].requestedReviewers = {Person{QStringLiteral("mara"), std::nullopt, std::nullopt}};
        // The page gets no parent widget, so m_page alone owns it until a test puts it into
        // another widget. What the page opens lands in m_opened, where a test can count it and
        // compare it.
        m_page = std::make_unique<InboxPage>(
            InboxPage::Stores{m_auth, m_issues, m_configs, m_sessions, m_details, m_preferences, m_hidden, &m_harnesses}, QStringLiteral("acme"),
            [this](const DetailSelection &selection) { m_opened.append(selection); }, nullptr);
        // The workload comes before any viewer does. A later saveViewer is enough to fill the
        // inbox from it.
        m_page->setWorkload(Workload(m_snapshot, std::nullopt, WorkloadOptions{}));
    }

    // The same stores the fixture's page was given, for tests that make a second page. Because the
    // preferences are shared, what one page saves is there for the next one to read.
    InboxPage::Stores stores()
    {
        return {m_auth, m_issues, m_configs, m_sessions, m_details, m_preferences, m_hidden, &m_harnesses};
    }

    // Finds an action by its exact text, or gives null when the menu has none. The action belongs
    // to the menu, so the pointer must not be used once that menu is gone.
    static QAction *entry(const QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    // Each header carries its row count, as in "Needs your review (2)", so comparing this list
    // checks which sections show, their order and how many rows each holds in one go.
    QStringList headers() const
    {
        QStringList result;
        for (const InboxTableSection &section : m_page->model().sections())
            result.append(section.header());
        return result;
    }

    // The order of these members matters. C++ makes them from top to bottom and destroys them from
    // bottom to top, and later ones take references or pointers to earlier ones: m_sessions, for
    // one, needs the address of m_harnesses.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    UserDatabase m_database{m_preferences};
    IssueStore m_issues{m_auth, m_activity, m_preferences, m_accounts};
    OrgConfigStore m_configs{m_database, m_preferences};
    HarnessStore m_harnesses{m_auth};
    SessionStore m_sessions{m_preferences, &m_harnesses};
    DetailStore m_details{m_auth};
    HiddenStore m_hidden{m_database};
    // Kept as a member so that a test can change it and hand the page a new Workload made from it.
    OrgSnapshot m_snapshot;
    QList<DetailSelection> m_opened;
    // Declared last so that it is destroyed first, while the stores it was given still exist.
    std::unique_ptr<InboxPage> m_page;
};

TEST_F(InboxPageTest, SignedOutItSaysSoAndSignedInItLists)
{
    EXPECT_EQ(m_page->stateTitle(), QStringLiteral("Not signed in"));
    // The workload is already set at this point, so the missing rows come from the missing viewer
    // and not from missing data.
    EXPECT_EQ(m_page->model().rowCount(), 0);
    // The page follows the sign-in within this call: the checks below run without the event loop
    // turning in between.
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    EXPECT_EQ(m_page->stateTitle(), QString());
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Needs your review (2)"), QStringLiteral("Your pull requests (1)"),
                                      QStringLiteral("Your issues (0)")}));
    // The search filters the rows at hand, key by key, without working them out again.
    const int builds = m_page->builds();
    QTest::keyClicks(m_page->searchField()->field(), QStringLiteral("change 3"));
    // Typing leaves an edit pending in the search field, and the filter is read only after that
    // has cleared. Checking at once could still see the unfiltered headers.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_page->searchField()->editPending(); }));
    // Only PR_3 has the title "Change 3", and the match ignores case. Sections with no matching
    // row disappear, including "Your issues (0)", which does show at zero when there is no search.
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Needs your review (1)")}));
    EXPECT_EQ(m_page->builds(), builds);
}

TEST_F(InboxPageTest, TheSearchAndTheSectionsButtonAreSmallControlsInTheCalloutFont)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    const int callout = theme::textSize(TextStyle::Callout);
    // The font checks below mean something only if the two sizes differ. With equal sizes the
    // table could not be told apart from the small controls.
    ASSERT_NE(callout, theme::textSize(TextStyle::Body));
    EXPECT_EQ(m_page->searchField()->field()->font().pixelSize(), callout);
    EXPECT_EQ(m_page->searchField()->field()->placeholderText(), QStringLiteral("Title, number, state or person"));
    EXPECT_EQ(m_page->sectionsButton()->font().pixelSize(), callout);
    EXPECT_EQ(m_page->sectionsButton()->text(), QStringLiteral("Sections"));
    EXPECT_EQ(m_page->sectionsButton()->toolTip(), QStringLiteral("Choose which sections show, and their order"));
    // The table below keeps the body size.
    EXPECT_NE(m_page->table()->font().pixelSize(), callout);
}

TEST_F(InboxPageTest, ReturnOnARowMovedToByKeysOpensItAfterTheKeysTurn)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    m_page->resize(900, 600);
    m_page->show();
    // The test sends real key events to a focused table, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    QTreeView *table = m_page->table();
    const QModelIndex reviews = m_page->model().index(0, 0);
    ASSERT_EQ(m_page->model().rowCount(reviews), 2);
    table->setFocus();
    // Starts on the first review row, so one press of Down must end on the second, row 1.
    table->setCurrentIndex(m_page->model().index(0, 0, reviews));
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->currentIndex(), m_page->model().index(1, 0, reviews)) << "the key moves the current row at once";
    QTest::keyClick(table, Qt::Key_Return);
    // Checked before any event is processed: if Return opened the page inside the key handler,
    // m_opened would already hold an entry here.
    EXPECT_TRUE(m_opened.isEmpty()) << "the detail is made after the key's turn";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_opened.isEmpty(); }));
    // One press of Return opens one page. A second entry would mean that the key and the deferred
    // opening had both acted.
    ASSERT_EQ(m_opened.size(), 1);
    // The expected destination is read from the model's own row, so this checks that the row under
    // the cursor was opened without relying on how the reviews are sorted.
    const InboxRow *chosen = m_page->model().row(m_page->model().index(1, 0, reviews));
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(chosen->page.has_value());
    EXPECT_EQ(m_opened.first(), *chosen->page);
}

TEST_F(InboxPageTest, TheChooserHidesASectionAndTheFirstRowOpens)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    m_page->sectionChooser();
    m_page->sectionsButton()->click();
    QListWidget *list = m_page->chooserList();
    // The chooser offers more sections than show by default: seven to tick, against the three in
    // headers().
    ASSERT_EQ(list->count(), 7);
    // Going back to the usual sections is offered only once the choice differs from them, so the
    // button starts disabled and turns on after a section is unticked.
    EXPECT_FALSE(m_page->usualSectionsButton()->isEnabled());
    // Chooser entries carry the bare title without a count, unlike the section headers, so an
    // exact comparison finds them.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("Your issues"))
            list->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Needs your review (2)"), QStringLiteral("Your pull requests (1)")}));
    EXPECT_TRUE(m_page->usualSectionsButton()->isEnabled());
    m_page->usualSectionsButton()->click();
    // Back to the usual choice, the section hidden above returns and there are three again.
    EXPECT_EQ(headers().size(), 3);

    // The own pull request is named first, yet the review opens: the reviews section stands above,
    // and the order of the ids passed in does not count. One call opens one page, even for two
    // ids.
    m_page->openRows({QStringLiteral("pr-PR_2"), QStringLiteral("review-PR_1")});
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first(), DetailSelection(PullRequestSelection{QStringLiteral("PR_1")}));
    // An id that no row has opens nothing, so the count stays at the one page opened above.
    m_page->openRows({QStringLiteral("nothing")});
    EXPECT_EQ(m_opened.size(), 1);
}

// Narrower than its columns, the table scrolls sideways with its first column (the title) in
// view, headings and rows alike.
TEST_F(InboxPageTest, ScrolledSidewaysTheFirstColumnStaysInView)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    m_page->resize(560, 600);
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    // Three headings, two pull requests to review and one of mara's own.
    expectFirstColumnInViewScrolledSideways(*m_page->table(), 6);
}

TEST_F(InboxPageTest, TheHeaderMenuHidesAColumnAndANewPageKeepsIt)
{
    using Column = InboxTableModel::Column;
    // The column numbers from 0 up in their default order. Comparing shown() with this list checks
    // the order as well as which columns show.
    QList<int> every;
    for (int i = 0; i < InboxTableModel::columns; ++i)
        every.append(i);
    // Each call to menu() gives a new menu, owned by the caller, with ticks that match the columns
    // at that moment. That is why the checks further down ask for another menu after a change and
    // do not reuse this one.
    std::unique_ptr<QMenu> menu = m_page->headerColumns().menu();
    ASSERT_EQ(menu->actions().size(), InboxTableModel::columns);
    QAction *checks = entry(*menu, QStringLiteral("Checks"));
    ASSERT_TRUE(checks);
    EXPECT_TRUE(checks->isChecked());
    checks->trigger();
    EXPECT_TRUE(m_page->table()->header()->isSectionHidden(int(Column::Checks)));
    // Hiding the column writes the choice to the preferences at once, which is what lets the next
    // page pick it up.
    EXPECT_FALSE(m_preferences.bytesValue(inbox::columnsKey).isEmpty());

    // One choice for every organisation: another page starts with it.
    InboxPage other(stores(), QStringLiteral("globex"), {}, nullptr);
    EXPECT_TRUE(other.table()->header()->isSectionHidden(int(Column::Checks)));
    std::unique_ptr<QMenu> otherMenu = other.headerColumns().menu();
    EXPECT_FALSE(entry(*otherMenu, QStringLiteral("Checks"))->isChecked());
    // Shown again, it comes back where it stood.
    entry(*otherMenu, QStringLiteral("Checks"))->trigger();
    // Compared with the full ordered list, so a column put back at the end rather than in its old
    // place would fail here.
    EXPECT_EQ(other.headerColumns().shown(), every);

    // The last shown column cannot be hidden.
    other.headerColumns().setShown({int(Column::State)});
    std::unique_ptr<QMenu> one = other.headerColumns().menu();
    EXPECT_FALSE(entry(*one, QStringLiteral("State"))->isEnabled());
    EXPECT_TRUE(entry(*one, QStringLiteral("Title"))->isEnabled());

    // Forgetting the choice gives every column in the default order.
    m_preferences.remove(inbox::columnsKey);
    InboxPage fresh(stores(), QStringLiteral("acme"), {}, nullptr);
    EXPECT_EQ(fresh.headerColumns().shown(), every);

    // So does a choice that cannot be read (cut short, or not the table's at all).
    for (const QByteArray &unreadable : {QByteArray("{\"columns\":[{\"id\":\"tit"), QByteArray("\x00\xff\x13"), QByteArray("[]")}) {
        SCOPED_TRACE(unreadable.toHex().toStdString());
        m_preferences.setValue(inbox::columnsKey, unreadable);
        // A new page for each value, because the saved choice is read while a page is being made.
        InboxPage damaged(stores(), QStringLiteral("acme"), {}, nullptr);
        EXPECT_EQ(damaged.headerColumns().shown(), every);
    }
}

TEST_F(InboxPageTest, ARowsMenuOpensItsPageElsewhere)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    // Before an opener is set there is nothing to offer, so even a listed row gives no menu.
    EXPECT_EQ(m_page->rowMenu({QStringLiteral("review-PR_1")}), nullptr);
    // The page makes the menu and the callback fills it. The action here carries the description
    // of its destination, so the test can read back which row the page chose without opening
    // anything.
    m_page->setOpenElsewhere([](QMenu &into, const DetailSelection &destination) {
        into.addAction(QStringLiteral("Open in New Tab"))->setData(destination.describe());
    });
    // The first row of the set in section order.
    const std::unique_ptr<QMenu> menu = m_page->rowMenu({QStringLiteral("pr-PR_2"), QStringLiteral("review-PR_3")});
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->data().toString(), DetailSelection(PullRequestSelection{QStringLiteral("PR_3")}).describe());
    EXPECT_EQ(m_page->rowMenu({QStringLiteral("nothing")}), nullptr);
}

TEST_F(InboxPageTest, TheSinceColumnTakesRoomOverAndACutAgeShowsWholeOnHover)
{
    using Column = InboxTableModel::Column;
    // Index 1 is mara's own PR_2. At 335 days its age is told in months, a text long enough to be
    // cut in a narrow column.
    m_snapshot.openPullRequests[1].updatedAt = now.addDays(-335);
    // The page was given a workload made before this change, so it needs a new one to show the old
    // date.
    m_page->setWorkload(Workload(m_snapshot, std::nullopt, WorkloadOptions{}));
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    QTreeView *table = m_page->table();
    auto *delegate = qobject_cast<TableCellDelegate *>(table->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The second section, which holds PR_2 as its single row. The header check below makes sure of
    // that before the cell is measured.
    const QModelIndex own = m_page->model().index(1, 0);
    ASSERT_EQ(own.data().toString(), QStringLiteral("Your pull requests (1)"));
    const QModelIndex since = m_page->model().index(0, int(Column::Since), own);
    const QString age = since.data().toString();
    const QString help = since.data(Qt::ToolTipRole).toString();
    ASSERT_TRUE(age.contains(QStringLiteral("months"))) << age.toStdString();
    ASSERT_TRUE(help.startsWith(QStringLiteral("Last updated "))) << help.toStdString();
    // Wide: the ideal widths leave room over, and the age shows whole with the date as its help.
    // Narrow: every column gives up room, the age is cut and its hover holds it whole.
    struct Case
    {
        int width;
        bool whole;
    };
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    for (const Case &c : {Case{1600, true}, Case{1000, false}}) {
        m_page->resize(c.width, 600);
        // Lets the resize reach the table, so the cell is measured at the new column width.
        QCoreApplication::processEvents();
        const QRect cell = table->visualRect(since);
        ASSERT_FALSE(cell.isEmpty()) << c.width;
        const TableCellDelegate::Layout at = delegate->layout(cell, since);
        EXPECT_EQ(at.textFits, c.whole) << c.width << " wide, the column " << cell.width();
        // Hovering the middle of the text gives the date line alone when the age fits. When it is
        // cut, the whole age comes first and the date follows on a second line.
        EXPECT_EQ(delegate->helpAt(cell, since, at.text.center()), c.whole ? help : age + u'\n' + help) << c.width;
    }
}

TEST_F(InboxPageTest, SortingByAHeaderKeepsTheSectionsOpenAndTheSelection)
{
    using Column = InboxTableModel::Column;
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    m_page->resize(1600, 500);
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    QTreeView *table = m_page->table();
    QHeaderView *header = table->header();
    // Clicks 10 pixels inside the column's left edge, halfway down the header. The position is
    // relative to the header's viewport, which is the widget that receives mouse events. The
    // window is made 1600 wide above, which helps keep the clicked columns in view.
    const auto click = [header](Column column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(int(column)) + 10, header->height() / 2));
    };
    const QModelIndex reviews = m_page->model().index(0, 0);
    // Reads the ids afresh from the model at each call, so the same helper shows the order before
    // and after a sort.
    const auto ids = [this, &reviews] {
        QStringList result;
        for (int i = 0; i < m_page->model().rowCount(reviews); ++i)
            result.append(m_page->model().index(i, 0, reviews).data(InboxTableModel::IdRole).toString());
        return result;
    };
    // The selection is told by row id and not by position: a sort moves the rows, and the same
    // item has to stay selected at its new place.
    const auto selected = [table] {
        QStringList result;
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            result.append(index.data(InboxTableModel::IdRole).toString());
        return result;
    };
    table->selectionModel()->select(m_page->model().index(0, 0, reviews), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QStringList chosen = selected();

    // The first click sorts upwards, PR_1 before PR_3, and the second turns the order round. With
    // two rows the two orders cannot be confused.
    click(Column::Number);
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("review-PR_1"), QStringLiteral("review-PR_3")}));
    click(Column::Number);
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("review-PR_3"), QStringLiteral("review-PR_1")}));
    EXPECT_TRUE(table->isExpanded(reviews));
    EXPECT_EQ(selected(), chosen);
    // The "Claude" column does not sort: its header leaves the order and the indicator.
    click(Column::Claude);
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("review-PR_3"), QStringLiteral("review-PR_1")}));
    EXPECT_EQ(header->sortIndicatorSection(), int(Column::Number));
}

} // namespace

namespace {

TEST_F(InboxPageTest, TheIssuesYouOpenedFollowTheHistoryTheFiltersAndTheHiddenItems)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    // "Issues you opened" is not among the sections shown by default, so it is ticked in the
    // chooser first.
    m_page->sectionChooser();
    m_page->sectionsButton()->click();
    QListWidget *list = m_page->chooserList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("Issues you opened"))
            list->item(i)->setCheckState(Qt::Checked);
    const auto opened = [](const QString &id, const QString &repo) {
        IssueRecord record;
        record.id = id;
        // The number is what follows the two characters "I_", so "I_2" gives 2.
        record.number = id.mid(2).toInt();
        record.title = QStringLiteral("Issue ") + id;
        record.repo = repo;
        record.author = QStringLiteral("mara");
        record.createdAt = now.addDays(-2);
        return record;
    };
    // Replaces the whole history and adds nothing to the one before, so each call must name every
    // issue that should remain. The organisation matches the page's own.
    const auto setHistory = [this](const QList<IssueRecord> &records) {
        IssueHistory history;
        history.orgLogin = QStringLiteral("acme");
        history.syncedAt = now;
        for (const IssueRecord &record : records)
            history.issues.insert(record.id, record);
        m_issues.setHistory(std::move(history));
    };
    // Gives the header with its count, or an empty string when the section does not show, so a
    // missing section and one with no rows fail differently.
    const auto openedHeader = [this] {
        for (const QString &header : headers())
            if (header.startsWith(QStringLiteral("Issues you opened")))
                return header;
        return QString();
    };

    setHistory({opened(QStringLiteral("I_1"), QStringLiteral("acme/api"))});
    EXPECT_EQ(openedHeader(), QStringLiteral("Issues you opened (1)"));
    // The page rebuilds for a hidden item, a new history and a repository left out, each time with
    // the section's rows worked out again from them.
    m_hidden.toggle(QStringLiteral("I_1"));
    EXPECT_EQ(openedHeader(), QStringLiteral("Issues you opened (0)"));
    m_hidden.toggle(QStringLiteral("I_1"));
    EXPECT_EQ(openedHeader(), QStringLiteral("Issues you opened (1)"));
    setHistory({opened(QStringLiteral("I_1"), QStringLiteral("acme/api")), opened(QStringLiteral("I_2"), QStringLiteral("acme/web"))});
    EXPECT_EQ(openedHeader(), QStringLiteral("Issues you opened (2)"));
    // I_2 is the one issue in acme/web, so leaving that repository out takes the count from 2 to 1
    // while the history stays the same.
    m_configs.toggleExcludedRepo(QStringLiteral("acme"), QStringLiteral("acme/web"));
    EXPECT_EQ(openedHeader(), QStringLiteral("Issues you opened (1)"));
    // Another organisation's settings leave the rows as they were.
    const int builds = m_page->builds();
    m_configs.toggleExcludedRepo(QStringLiteral("globex"), QStringLiteral("globex/web"));
    EXPECT_EQ(m_page->builds(), builds);
}

TEST_F(InboxPageTest, BehindAnotherPageItOnlyNotesAChangeAndRebuildsWhenShownAgain)
{
    QStackedWidget stack;
    InboxPage *page = m_page.get();
    auto *other = new QWidget;
    // Adding the page makes the stack its parent, so the stack would delete it too. The end of the
    // test has to undo this.
    stack.addWidget(page);
    stack.addWidget(other);
    stack.show();
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    QCoreApplication::processEvents();
    const QStringList mara = headers();
    ASSERT_EQ(mara.size(), 3);

    stack.setCurrentWidget(other);
    // The viewer changes while the page is covered. It keeps mara's sections, although it has had
    // the event loop's turn to rebuild.
    m_auth.saveViewer(Viewer{QStringLiteral("cy"), std::nullopt, std::nullopt});
    QCoreApplication::processEvents();
    EXPECT_EQ(headers(), mara) << "a page behind another is not rebuilt";

    stack.setCurrentWidget(page);
    // No events are processed after the switch: the rebuild happens as the page is shown, so old
    // rows are not seen first.
    EXPECT_NE(headers(), mara) << "shown again, it shows cy's inbox";
    EXPECT_TRUE(headers().contains(QStringLiteral("Your pull requests (1)"))) << headers().join(u',').toStdString();
    // The stack gives the page back to the fixture, which deletes it.
    stack.removeWidget(page);
    // removeWidget takes the page out of the layout but leaves the stack as its parent. Without
    // this line the stack, which goes first, would delete the page and m_page would delete it a
    // second time.
    page->setParent(nullptr);
}

// The listed pull requests whose checks are not settled have their details loaded one after
// another while the page shows. Hidden, the page starts no further load; shown again, the loads
// start over from the first.
TEST_F(InboxPageTest, UnsettledChecksLoadOneByOneWhileShownAndStartOverWhenShownAgain)
{
    m_auth.setToken(QStringLiteral("test-token"));
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    FakeDetailFetch github;
    // Each load waits until the test opens the gate, so the test decides when one ends and can
    // look at the page while it is still running.
    github.gated = true;
    // A store of its own, so loads go to the fake, and a page of its own to use it, since the
    // fixture's page is tied to m_details. It is declared before the page, so it outlives it.
    DetailStore details{m_auth, DetailStore::Dependencies{github.fetch(), DetailStore::defaultDependencies().writeCache}};
    OrgSnapshot snapshot = m_snapshot;
    snapshot.openPullRequests[0].checks.reset();                            // asked of mara, checks unknown
    snapshot.openPullRequests[1].checks = ItemDetail::CheckState::Pending;  // mara's own
    snapshot.openPullRequests[2].checks = ItemDetail::CheckState::Failure;  // asked of mara, settled
    InboxPage page(InboxPage::Stores{m_auth, m_issues, m_configs, m_sessions, details, m_preferences, m_hidden, &m_harnesses},
                   QStringLiteral("acme"), {}, nullptr);
    page.setWorkload(Workload(snapshot, std::nullopt, WorkloadOptions{}));
    EXPECT_TRUE(github.asked.isEmpty()) << "nothing loads before the page shows";

    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return details.isLoading(QStringLiteral("PR_1")); }));
    // PR_2 is unsettled as well, but it has to wait for PR_1 to finish.
    EXPECT_EQ(github.asked, QStringList{QStringLiteral("PR_1")}) << "one load at a time";

    // Hidden before the gate opens, so PR_1 finishes while nobody looks. A page that went on
    // regardless would ask for PR_2 here.
    page.hide();
    github.gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !details.isLoading(QStringLiteral("PR_1")); }));

    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return github.asked.size() == 2; }));
    // The requests so far are PR_1, PR_1. Starting over shows in the second being PR_1 again;
    // carrying on would have made it PR_2. The next request, the third, is PR_2.
    EXPECT_EQ(github.asked.last(), QStringLiteral("PR_1")) << "hidden, the next load never started; shown, they start over";
    github.gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return github.asked.size() == 3; }));
    EXPECT_EQ(github.asked.last(), QStringLiteral("PR_2"));
    github.gate.open();
    // Waits until no load is left, so a late request for PR_3 would be in the list by the time it
    // is checked. Its checks have failed, and that counts as settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return details.loading().isEmpty(); }));
    EXPECT_FALSE(github.asked.contains(QStringLiteral("PR_3"))) << "settled checks are not loaded";
}

TEST_F(InboxPageTest, OnlyTheDetailOfAListedPullRequestRebuildsIt)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    const int builds = m_page->builds();
    // A drawer opened on an issue, or on a pull request the inbox does not list, loads its detail.
    Q_EMIT m_details.itemChanged(QStringLiteral("I_elsewhere"));
    // The id begins like the listed PR_3, so a match on the start of an id would cause a rebuild
    // here. Ids have to match whole.
    Q_EMIT m_details.itemChanged(QStringLiteral("PR_3_not_listed"));
    EXPECT_EQ(m_page->builds(), builds);
    // PR_1 asks mara for a review: its checks are on her inbox.
    Q_EMIT m_details.itemChanged(QStringLiteral("PR_1"));
    EXPECT_EQ(m_page->builds(), builds + 1);
    Q_EMIT m_details.itemChanged(QStringLiteral("PR_2"));
    EXPECT_EQ(m_page->builds(), builds + 2) << "her own pull request's checks too";
}

TEST_F(InboxPageTest, ARebuildThatKeepsTheItemsTellsOnlyTheRowsThatLookOtherwise)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    m_page->resize(1200, 600);
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    const InboxTableModel &model = m_page->model();
    // Finds a row by id across the sections and gives an invalid index when there is none. It
    // searches again at each call, because indexes kept from before a model reset are no longer
    // valid.
    const auto rowOf = [&model](const QString &id) {
        for (int section = 0; section < model.rowCount(); ++section)
            for (int row = 0; row < model.rowCount(model.index(section, 0)); ++row)
                if (model.row(model.index(row, 0, model.index(section, 0)))->id == id)
                    return model.index(row, 0, model.index(section, 0));
        return QModelIndex();
    };
    ASSERT_TRUE(rowOf(QStringLiteral("review-PR_3")).isValid());

    struct Case
    {
        const char *what;
        std::function<void(OrgSnapshot &)> change;
        // Whether the model should be reset as a whole, and, when it should not, the ids of the
        // rows it should report as changed.
        bool reset;
        QStringList told;
    };
    // The cases build on each other, since each changes m_snapshot in place: the title stays
    // "Renamed" in the third. A changed title keeps the same items and is told row by row, while
    // PR_4 is a new item and resets the model.
    const QList<Case> cases{
        {"nothing changed", [](OrgSnapshot &) {}, false, {}},
        {"a title changed", [](OrgSnapshot &snapshot) { snapshot.openPullRequests[2].title = QStringLiteral("Renamed"); }, false,
         {QStringLiteral("review-PR_3")}},
        {"a review asked of her", [](OrgSnapshot &snapshot) {
             PullRequest asked = pull(4, QStringLiteral("bob"));
             asked.requestedReviewers = {Person{QStringLiteral("mara"), std::nullopt, std::nullopt}};
             snapshot.openPullRequests.append(asked);
         }, true, {}},
    };
    for (const Case &each : cases) {
        each.change(m_snapshot);
        // Made anew for each case, so both counts start at zero and hold only what this
        // setWorkload causes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        m_page->setWorkload(Workload(m_snapshot, std::nullopt, WorkloadOptions{}));
        EXPECT_EQ(resets.size(), each.reset ? 1 : 0) << each.what;
        // Told cell by cell, which the view draws again alone.
        QStringList told;
        QSet<int> columns;
        for (const QList<QVariant> &change : std::as_const(changes)) {
            const auto topLeft = change.at(0).value<QModelIndex>();
            const auto bottomRight = change.at(1).value<QModelIndex>();
            // Equal corners mean that each signal covers a single cell.
            EXPECT_EQ(topLeft, bottomRight) << each.what;
            if (!told.contains(model.row(topLeft)->id))
                told.append(model.row(topLeft)->id);
            columns.insert(topLeft.column());
        }
        EXPECT_EQ(told, each.told) << each.what;
        if (!each.told.isEmpty()) {
            // A changed row is told in each of its columns, not just the one with the title.
            EXPECT_EQ(columns.size(), model.columnCount(model.index(0, 0))) << each.what;
        }
        // Kept or made again, the sections stay open and the rows show what they hold.
        for (int section = 0; section < model.rowCount(); ++section)
            EXPECT_TRUE(m_page->table()->isExpanded(model.index(section, 0))) << each.what;
        // Looked up again because the third case resets the model. The title is compared with the
        // snapshot, so the same check holds before and after the renaming.
        const QModelIndex renamed = rowOf(QStringLiteral("review-PR_3"));
        ASSERT_TRUE(renamed.isValid()) << each.what;
        EXPECT_EQ(renamed.data().toString(), m_snapshot.openPullRequests[2].title) << each.what;
    }
    EXPECT_TRUE(rowOf(QStringLiteral("review-PR_4")).isValid());
}

TEST_F(InboxPageTest, ShownAgainWithNothingChangedItIsNotWorkedOutAgain)
{
    QStackedWidget stack;
    InboxPage *page = m_page.get();
    auto *other = new QWidget;
    stack.addWidget(page);
    stack.addWidget(other);
    stack.show();
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    QCoreApplication::processEvents();
    const int builds = page->builds();
    // Covers and shows the page three times with no change between, so a rebuild on every show
    // would add three to the count.
    for (int i = 0; i < 3; ++i) {
        stack.setCurrentWidget(other);
        stack.setCurrentWidget(page);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(page->builds(), builds);
    // A change while behind: one rebuild when shown, not two.
    stack.setCurrentWidget(other);
    m_auth.saveViewer(Viewer{QStringLiteral("cy"), std::nullopt, std::nullopt});
    stack.setCurrentWidget(page);
    QCoreApplication::processEvents();
    // The change noted while covered and the showing itself add up to one rebuild, even after the
    // events that follow.
    EXPECT_EQ(page->builds(), builds + 1);
    EXPECT_TRUE(headers().contains(QStringLiteral("Your pull requests (1)"))) << headers().join(u',').toStdString();
    // As in the other test with a stack, the page must leave both the layout and its parent before
    // the stack is destroyed.
    stack.removeWidget(page);
    page->setParent(nullptr);
}

TEST_F(InboxPageTest, TheSectionsReadFromTheWholeHistoryAreWorkedOutOnlyWhileTheyShow)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    IssueRecord record;
    record.id = QStringLiteral("I_1");
    record.number = 1;
    record.title = QStringLiteral("Issue one");
    record.repo = QStringLiteral("acme/api");
    record.author = QStringLiteral("mara");
    record.createdAt = now.addDays(-2);
    // Makes a history of I_1 up to I_count that differ only in id. The shared record is
    // overwritten on each pass, and the history is keyed by id, so every id adds one issue.
    const auto setHistory = [this, &record](int count) {
        IssueHistory history;
        history.orgLogin = QStringLiteral("acme");
        history.syncedAt = now;
        for (int i = 1; i <= count; ++i) {
            record.id = QStringLiteral("I_%1").arg(i);
            history.issues.insert(record.id, record);
        }
        m_issues.setHistory(std::move(history));
    };
    // Neither shows by default: a history page after another costs no pass over every issue.
    setHistory(1);
    setHistory(2);
    EXPECT_EQ(m_page->issueSectionBuilds(), 0);
    EXPECT_FALSE(headers().join(u',').contains(QStringLiteral("Issues you opened")));

    m_page->sectionChooser();
    m_page->sectionsButton()->click();
    QListWidget *list = m_page->chooserList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == QStringLiteral("Issues you opened"))
            list->item(i)->setCheckState(Qt::Checked);
    EXPECT_TRUE(headers().contains(QStringLiteral("Issues you opened (2)"))) << headers().join(u',').toStdString();
    // Ticking the section works it out once, from the latest history of two issues. The histories
    // that came while it was hidden are not caught up on.
    EXPECT_EQ(m_page->issueSectionBuilds(), 1);
    setHistory(3);
    EXPECT_TRUE(headers().contains(QStringLiteral("Issues you opened (3)")));
    EXPECT_EQ(m_page->issueSectionBuilds(), 2);
    // A change that is not the history's (a listed pull request's checks) keeps them, though the
    // metrics window that ends now has moved on by a few milliseconds.
    QTest::qWait(5);
    // The page rebuilds for a listed pull request, but the issue rows are taken over as they are,
    // so this counter stays at 2.
    Q_EMIT m_details.itemChanged(QStringLiteral("PR_2"));
    EXPECT_TRUE(headers().contains(QStringLiteral("Issues you opened (3)")));
    EXPECT_EQ(m_page->issueSectionBuilds(), 2);
}

// "Your issues" is worked out from the whole history once per change of the history: the page's
// workload coming after it was made, a new workload and a listed pull request's checks keep the
// rows worked out, and only a new history works them out again.
TEST_F(InboxPageTest, YourIssuesAreWorkedOutFromTheHistoryOncePerChangeOfIt)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    // Makes one issue more than asked for and gives the last to bob. setHistory(2) makes I_1 and
    // I_2 for mara and I_3 for bob, so a header saying 2 also shows that the assignee is looked
    // at.
    const auto setHistory = [this](int assigned) {
        IssueHistory history;
        history.orgLogin = QStringLiteral("acme");
        history.syncedAt = now;
        for (int i = 1; i <= assigned + 1; ++i) {
            IssueRecord record;
            record.id = QStringLiteral("I_%1").arg(i);
            record.number = i;
            record.title = QStringLiteral("Issue %1").arg(i);
            record.repo = QStringLiteral("acme/api");
            record.createdAt = now.addDays(-2);
            // The last one is someone else's.
            record.assignees = {i <= assigned ? QStringLiteral("mara") : QStringLiteral("bob")};
            history.issues.insert(record.id, record);
        }
        m_issues.setHistory(std::move(history));
    };
    setHistory(2);
    EXPECT_TRUE(headers().contains(QStringLiteral("Your issues (2)"))) << headers().join(u',').toStdString();
    // Both counters are read after the first history is worked out, so what follows measures
    // differences and does not depend on how often the page was built before.
    const int worked = m_page->assignedIssueBuilds();
    const int builds = m_page->builds();

    m_page->setWorkload(Workload(m_snapshot, std::nullopt, WorkloadOptions{}));
    Q_EMIT m_details.itemChanged(QStringLiteral("PR_2"));
    // The new workload and the detail signal each rebuild the page once, which shows that the
    // unchanged counter below is not due to the page ignoring them.
    EXPECT_EQ(m_page->builds(), builds + 2);
    EXPECT_EQ(m_page->assignedIssueBuilds(), worked) << "no pass over the history for what is not the history";
    EXPECT_TRUE(headers().contains(QStringLiteral("Your issues (2)"))) << headers().join(u',').toStdString();

    setHistory(3);
    EXPECT_TRUE(headers().contains(QStringLiteral("Your issues (3)"))) << headers().join(u',').toStdString();
    EXPECT_EQ(m_page->assignedIssueBuilds(), worked + 1);
}

// The mark before an assigned issue's state explains each attention flag, as the field views do.
TEST_F(InboxPageTest, AnAssignedIssuesAttentionMarkExplainsItsFlags)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    IssueRecord record;
    record.id = QStringLiteral("I_1");
    record.number = 1;
    record.title = QStringLiteral("Issue 1");
    record.repo = QStringLiteral("acme/api");
    record.createdAt = now.addDays(-4);
    record.assignees = {QStringLiteral("mara")};
    // The linked pull request merged a day ago while the issue itself is not marked as closed: the
    // state the flag is about.
    IssueLinkedPullRequest merged;
    merged.number = 7;
    merged.createdAt = now.addDays(-3);
    merged.mergedAt = now.addDays(-1);
    merged.state = QStringLiteral("MERGED");
    record.linkedPullRequests = {merged};
    IssueHistory history;
    history.orgLogin = QStringLiteral("acme");
    history.syncedAt = now;
    history.issues.insert(record.id, record);
    m_issues.setHistory(std::move(history));

    QStringList helps;
    const QAbstractItemModel &model = m_page->model();
    // Visits every cell at every level, starting from the invalid index that stands for the top.
    // It is a std::function because it calls itself by name. It goes down through column 0, where
    // a section's rows hang.
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column) {
                const QString help = model.index(row, column, parent).data(tablecells::SymbolHelpRole).toString();
                if (!help.isEmpty())
                    helps.append(help);
            }
            walk(model.index(row, 0, parent));
        }
    };
    walk({});
    EXPECT_TRUE(helps.contains(QStringLiteral("PR merged, not done: Every linked PR has merged but the issue isn't done")))
        << helps.join(u'|').toStdString();
    // contains compares whole entries, so the longer text that starts with this title does not
    // count. The check fails only if some cell explains itself with the title and nothing more.
    EXPECT_FALSE(helps.contains(QStringLiteral("PR merged, not done"))) << "the title alone explains nothing";
}

} // namespace

// The fixture's unnamed namespace is closed by now, but its names stay visible in the rest of this
// source file.
TEST_F(InboxPageTest, TheSectionsPopoverStaysOnTheScreenAtItsTrailingEdge)
{
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    // The screen area a window may use. It is checked first, because with an empty area the
    // containment check below could not hold.
    const QRect area = screenfit::availableArea(m_page.get());
    ASSERT_TRUE(area.isValid());
    // The page fills the screen, so its Sections button stands near the screen's trailing edge.
    m_page->setGeometry(area);
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->sectionsButton()->click();
    QWidget *chooser = m_page->sectionChooser();
    ASSERT_TRUE(chooser->isVisible());
    // The frame geometry takes in any window frame, so the popover's edge has to be on the screen
    // as well as its contents.
    EXPECT_TRUE(area.contains(chooser->frameGeometry()))
        << chooser->frameGeometry().x() << "+" << chooser->frameGeometry().width() << " on " << area.width();
    // Both values are in screen coordinates: the chooser is a window of its own, and the button's
    // top left corner is mapped to the screen. Pushing the popover back onto the screen may move
    // it sideways but not above its button's top.
    EXPECT_GE(chooser->y(), m_page->sectionsButton()->mapToGlobal(QPoint(0, 0)).y()) << "under its button";
    auto *framed = qobject_cast<QFrame *>(chooser);
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->frameShape(), QFrame::StyledPanel) << "a popover shows its edge";
    chooser->close();
}
