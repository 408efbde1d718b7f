// The Projects page offscreen over the simulated GitHub: the landing list and its clicks, and the
// board page from "Loading project" to its views, menus and rows, opening an item, and the failure
// panel with "Try Again".
#include "boards/ProjectBoardView.h"
#include "boards/ProjectsLandingModel.h"
#include "boards/ProjectsLandingView.h"

#include "issues/ItemSelections.h"
#include "platform/Theme.h"
#include "BoardStoreFixture.h"
#include "support/DigitsOfOneWidth.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Each page in these tests is opened for this login, and an opened issue's reference must carry it
// as its org.
const QString acme = QStringLiteral("acme");

// Adds an avatar cache and two row helpers to the signed-in store. Tests build their page as a
// local, so it is destroyed before the store and cache it was given.
class BoardViewsTest : public BoardStoreFixture
{
protected:

    // Clicks a row as a user would, through the viewport: that is the widget whose coordinates
    // visualRect() uses and where an item view takes its mouse events.
    void clickRow(QListView *list, int row)
    {
        const QModelIndex index = list->model()->index(row, 0);
        // Must come before visualRect(): a row scrolled out of sight has a rectangle outside the
        // viewport, and the click would miss it.
        list->scrollTo(index);
        const QRect rect = list->visualRect(index);
        // Towards the trailing edge: the blank between the title and the number takes the click too.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.width() * 2 / 3, rect.center().y()));
    }

    //! The first row of the page's list that is an issue with its content id; -1 when none is.
    static int firstIssueRow(ProjectBoardView &page)
    {
        for (int row = 0; row < page.model().rowCount(); ++row) {
            const BoardItem *item = page.model().itemAt(page.model().index(row));
            // Rows without an item give null and are passed over, as are drafts and pull requests.
            // Requiring contentID here lets callers dereference it unchecked.
            if (item && item->kind == BoardItem::Kind::Issue && item->contentID)
                return row;
        }
        return -1;
    }

    AvatarCache m_avatars;
};

// The page starts with its empty text showing, loads once shown, and drops that text when rows
// arrive. The callback must then run once, with the clicked row's own number.
TEST_F(BoardViewsTest, TheLandingPageListsTheBoardsAndAClickHandsBackItsNumber)
{
    QList<qint64> opened;
    ProjectsLandingView page(m_store, m_avatars, acme, [&opened](qint64 number) { opened.append(number); });
    page.resize(800, 600);
    EXPECT_FALSE(page.emptyText().isEmpty());
    page.show();
    // More than one row is needed because row 1 is the one clicked. Clicking the second rather
    // than the first also catches a page that hands back the first board whatever was clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.model().rowCount() > 1; }, waitMs));
    EXPECT_TRUE(page.emptyText().isEmpty());
    clickRow(page.list(), 1);
    // An assertion rather than an expectation: first() on an empty list is invalid, so the test
    // has to stop here if the click reported nothing.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), page.model().rows().at(1).number);
}

// Follows one page through a whole visit, so the steps depend on their order: the first view as
// loaded, then a grouped table, a click on an item, a click on a heading, and another tab.
TEST_F(BoardViewsTest, TheBoardPageShowsItsFirstViewAndOpensAnIssueAsAPage)
{
    QList<DetailSelection> navigated;
    ProjectBoardView page(m_store, m_avatars, acme, 1, [&navigated](const DetailSelection &next) { navigated.append(next); }, {});
    page.resize(1200, 800);
    // Checked before show() and before any event loop runs, so no answer can have arrived yet.
    EXPECT_EQ(page.shown(), ProjectBoardView::Shown::LoadingProject);
    page.show();
    // Waits for all three together: a view applied, the list area on show and loading over. The
    // checks below dereference board() and read the tabs, which need the finished state.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return page.model().viewID().has_value() && page.area() == ProjectBoardView::Area::List && !page.model().isLoading();
    }, waitMs));
    EXPECT_EQ(page.shown(), ProjectBoardView::Shown::Board);
    EXPECT_EQ(page.titleText(), page.model().board()->title);
    // However long the title, it asks for no more than an ellipsis: the page never widens for it.
    const auto *title = page.findChild<QLabel *>(QStringLiteral("boardTitle"));
    ASSERT_NE(title, nullptr);
    // The bound is two ellipsis widths, not one, which leaves some slack around the text: with an
    // ellipsis 12 pixels wide, a minimum of up to 24 passes.
    EXPECT_LE(title->minimumSizeHint().width(), title->fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 2);
    // Where the row has room the title shows whole, not cut for the flexible space beside it.
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), page.model().board()->title);
    // A title shown whole leaves the tooltip empty.
    EXPECT_TRUE(title->toolTip().isEmpty());
    EXPECT_EQ(page.countText(), page.model().countText());
    const auto *count = page.findChild<QLabel *>(QStringLiteral("boardItemCount"));
    ASSERT_TRUE(count);
    EXPECT_TRUE(digitsOfOneWidth(count->font()));
    // Has to hold before the tabs are indexed; the views are matched to them by position further
    // down.
    ASSERT_EQ(page.tabs().size(), page.model().board()->views.size());
    EXPECT_TRUE(page.tabs().first()->isChecked());
    EXPECT_FALSE(page.tabs().at(1)->isChecked());
    // The chosen tab sits on a wash of the accent; the others on nothing. A pixel inside the
    // padding, clear of the symbol and the name.
    const auto washAt = [](QToolButton *tab) { return tab->grab().toImage().pixelColor(tab->width() / 2, 2); };
    QColor wash = theme::color(ThemeColor::Accent);
    wash.setAlphaF(0.18f);
    // The unchosen second tab supplies the ground colour, so the expected blend follows the
    // current theme instead of fixed colours.
    const QColor behind = washAt(page.tabs().at(1));
    const QColor chosen = washAt(page.tabs().first());
    // Source-over blending of one channel at 18% opacity: an accent of 0.2 on a ground of 1.0
    // gives 0.036 + 0.82 = 0.856. The 0.02 tolerance absorbs rounding to 8-bit pixels.
    const auto blended = [&](double accent, double ground) { return accent * 0.18 + ground * 0.82; };
    EXPECT_NEAR(chosen.redF(), blended(wash.redF(), behind.redF()), 0.02);
    EXPECT_NEAR(chosen.greenF(), blended(wash.greenF(), behind.greenF()), 0.02);
    EXPECT_NEAR(chosen.blueF(), blended(wash.blueF(), behind.blueF()), 0.02);
    const QFontMetrics metrics(page.tabs().first()->font());
    // A tab asks for 41 pixels plus its name's advance in its own font, so a name 60 pixels wide
    // makes a tab of 101.
    EXPECT_EQ(page.tabs().first()->sizeHint().width(),
              20 + 16 + 5 + metrics.horizontalAdvance(page.model().board()->views.first().name));
    EXPECT_EQ(page.columnMenuButton()->text(), QStringLiteral("Columns: Status"));
    EXPECT_FALSE(page.columnMenuButton()->isHidden());
    EXPECT_TRUE(page.resetButton()->isHidden());
    EXPECT_TRUE(page.layoutButtons().at(1)->isChecked());

    // A table grouped by Status from the menus.
    page.layoutButtons().at(0)->click();
    EXPECT_TRUE(page.columnMenuButton()->isHidden());
    QAction *status = nullptr;
    // The grouping entry is found by its text, so the test does not depend on the menu's order.
    for (QAction *action : page.groupMenuButton()->menu()->actions()) {
        if (action->text() == u"Status")
            status = action;
    }
    ASSERT_NE(status, nullptr);
    status->trigger();
    EXPECT_EQ(page.groupMenuButton()->text(), QStringLiteral("Group: Status"));

    // The first item row under the first heading opens its issue or pull request as a page.
    const int itemRow = firstIssueRow(page);
    // At least 1, not 0: the grouped table has a heading at row 0, which is clicked further down.
    ASSERT_GE(itemRow, 1);
    // Copied, so the comparisons after the click do not rely on a pointer into the model.
    const BoardItem item = *page.model().itemAt(page.model().index(itemRow));
    clickRow(page.list(), itemRow);
    ASSERT_EQ(navigated.size(), 1);
    const auto *issue = navigated.first().as<IssueReferenceSelection>();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->reference.id, *item.contentID);
    EXPECT_EQ(issue->reference.org, acme);
    EXPECT_EQ(issue->reference.number, *item.number);

    // A heading opens nothing.
    clickRow(page.list(), 0);
    // The count stays at the one navigation made by the item row.
    EXPECT_EQ(navigated.size(), 1);

    // Another tab applies its view.
    page.tabs().at(1)->click();
    EXPECT_EQ(page.model().viewID(), page.model().board()->views.at(1).id);
    EXPECT_TRUE(page.tabs().at(1)->isChecked());
    EXPECT_FALSE(page.tabs().first()->isChecked());
}

// Without a page stack around it, an issue opens in a window of its own, not on GitHub.
TEST_F(BoardViewsTest, WithoutAPageStackAnIssueOpensInItsWindow)
{
    QList<DetailSelection> windows;
    QList<QUrl> browsed;
    // The navigation callback is left empty and browser requests are recorded, so the test can
    // tell which way the issue went.
    ProjectBoardView page(m_store, m_avatars, acme, 1, {}, [&browsed](const QUrl &url) { browsed.append(url); });
    page.setOpenWindow([&windows](const DetailSelection &selection) { windows.append(selection); });
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return page.model().viewID().has_value() && page.area() == ProjectBoardView::Area::List && !page.model().isLoading();
    }, waitMs));
    page.layoutButtons().at(0)->click();
    const int itemRow = firstIssueRow(page);
    ASSERT_GE(itemRow, 0);
    // The id is copied out before the click, for comparison with what the window was asked to
    // show.
    const QString id = *page.model().itemAt(page.model().index(itemRow))->contentID;
    clickRow(page.list(), itemRow);
    ASSERT_EQ(windows.size(), 1);
    const auto *issue = windows.first().as<IssueReferenceSelection>();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->reference.id, id);
    EXPECT_TRUE(browsed.isEmpty());
}

namespace {

//! A list's rows as any painted list measures them: by their texts.
class MeasuringDelegate final : public RowDelegate
{
public:
    MeasuringDelegate(QAbstractItemView *view, AvatarCache &avatars, const BoardRowDelegate &board)
        : RowDelegate(view, avatars)
        , m_board(board)
    {
    }
    // Hands over the board delegate's own content, so both delegates size the same texts and
    // differ only in how they reach a height.
    RowContent content(const QModelIndex &index) const override { return m_board.content(index); }

private:
    // Held by reference: the board delegate must outlive this one.
    const BoardRowDelegate &m_board;
};

} // namespace

// Compares each row's size hint with the first one seen of its kind, and its height with that of a
// delegate that measures the texts.
TEST_F(BoardViewsTest, ABoardsRowsAreSizedByTheirKindWithoutMeasuringTheirTexts)
{
    ProjectBoardView page(m_store, m_avatars, acme, 1, {}, {});
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return page.model().viewID().has_value() && page.area() == ProjectBoardView::Area::List && !page.model().isLoading();
    }, waitMs));
    // A table grouped by Status: headings and items.
    page.layoutButtons().at(0)->click();
    QAction *status = nullptr;
    for (QAction *action : page.groupMenuButton()->menu()->actions())
        if (action->text() == u"Status")
            status = action;
    ASSERT_NE(status, nullptr);
    status->trigger();
    ASSERT_GT(page.model().rowCount(), 2);

    auto *delegate = qobject_cast<BoardRowDelegate *>(page.list()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const MeasuringDelegate measuring(page.list(), m_avatars, *delegate);
    QStyleOptionViewItem option;
    // Fills in the state, rectangle, palette and font metrics, but not the option's widget, which
    // is set separately.
    option.initFrom(page.list());
    option.widget = page.list();
    std::optional<QSize> heading;
    std::optional<QSize> item;
    QSet<qsizetype> titleLengths;
    for (int row = 0; row < page.model().rowCount(); ++row) {
        const QModelIndex index = page.model().index(row);
        const BoardPageRow &shown = page.model().rows().at(row);
        const QSize size = delegate->sizeHint(option, index);
        // Binds to one of the two optionals, so the first row of a kind stores its size there and
        // later rows are held to it. A row without a detail text counts with the headings.
        std::optional<QSize> &kind = shown.kind == BoardPageRow::Kind::Heading || shown.detail.isEmpty() ? heading : item;
        if (!kind)
            kind = size;
        EXPECT_EQ(size, *kind) << "row " << row << ": " << shown.title.toStdString();
        // As tall as measuring its texts makes it, never cut.
        EXPECT_EQ(size.height(), measuring.sizeHint(option, index).height()) << "row " << row;
        titleLengths.insert(shown.title.size());
    }
    // Both kinds must have turned up, or the dereferences below would be invalid and the
    // comparison would mean nothing.
    ASSERT_TRUE(heading && item);
    EXPECT_GT(item->height(), heading->height()) << "an item's second line";
    EXPECT_GT(titleLengths.size(), 1) << "titles of several lengths, one size";
    EXPECT_LE(item->width(), page.list()->viewport()->width()) << "the list's width; long titles are cut to it";
}

TEST_F(BoardViewsTest, AFilterTypedAndSubmittedShowsResetAndTheFailurePanelRetries)
{
    // Set before the page exists, so that its first load already meets the failures.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 20}}));
    ProjectBoardView page(m_store, m_avatars, acme, 1, {}, {});
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.shown() == ProjectBoardView::Shown::Failed; }, waitMs));
    EXPECT_FALSE(page.errorText().isEmpty());

    // Cleared before the retry, which could otherwise run into faults still left over.
    m_sim.clearFaults();
    page.tryAgainButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.area() == ProjectBoardView::Area::List && !page.model().isLoading(); }, waitMs));
    // After this recovery the list shows with no view applied, so the wait above leaves viewID out
    // and the test picks a tab itself before filtering.
    EXPECT_FALSE(page.model().viewID().has_value());

    page.tabs().first()->click();
    QTest::keyClicks(page.filterField(), QStringLiteral(" is:issue "));
    QTest::keyClick(page.filterField(), Qt::Key_Return);
    // The spaces typed around the filter are gone once it is applied: " is:issue " becomes
    // "is:issue".
    EXPECT_EQ(page.model().appliedFilter(), QStringLiteral("is:issue"));
    EXPECT_FALSE(page.resetButton()->isHidden());
    page.resetButton()->click();
    // Reset puts back the current view's own filter, not necessarily an empty one.
    EXPECT_EQ(page.filterField()->text(), page.model().currentView()->filter);
    EXPECT_TRUE(page.resetButton()->isHidden());
}

// Needs no simulator or page: boardItemSelection() works from the item and the org alone.
TEST(BoardItemSelectionTest, IssuesAndPullRequestsOpenAsTheirReferencesDraftsNot)
{
    BoardItem item;
    item.id = QStringLiteral("PVTI_1");
    item.contentID = QStringLiteral("PR_1");
    item.kind = BoardItem::Kind::PullRequest;
    item.title = QStringLiteral("Speed up");
    item.number = 7;
    item.repo = QStringLiteral("acme/api");
    item.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/7"));
    const std::optional<DetailSelection> pull = boardItemSelection(item, acme);
    ASSERT_TRUE(pull.has_value());
    const auto *reference = pull->as<PullRequestReferenceSelection>();
    ASSERT_NE(reference, nullptr);
    // Built from the item's repo and number: "acme/api" and 7 give "acme/api#7".
    EXPECT_EQ(reference->reference.displayText(), QStringLiteral("acme/api#7"));
    // Only the kind changes. The number, repo and content id stay, so the kind alone makes the
    // selection empty.
    item.kind = BoardItem::Kind::Draft;
    EXPECT_FALSE(boardItemSelection(item, acme).has_value());
}

} // namespace
