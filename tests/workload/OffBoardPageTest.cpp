// The off-board page offscreen, driven as a user would: selecting two issues, adding them to a board
// of the simulated GitHub while it refuses one, and reading which rows the sheet and the list show.
#include "workload/OffBoardPage.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueListFixture.h"
#include "issues/SimIssueRecords.h"
#include "support/DigitsOfOneWidth.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The tests drive an OffBoardPage through real clicks and keys and compare its model, its widgets
// and the simulated GitHub. The fixture picks one board and three open issues that are not on it,
// and page() builds a page that offers this board alone. Selecting rows brings up the selection
// bar, whose menu opens a BulkWriteSheet; the sheet writes to GitHub, and a confirmed issue gains
// the board in m_issues and leaves the list. Selection updates may reach the bar one event loop
// turn later, so some checks must wait or process events first.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

class OffBoardPageTest : public SimFixture<IssueListFixture>
{
protected:
    void SetUp() override
    {
        SimFixture<IssueListFixture>::SetUp();
        if (HasFatalFailure())
            return;
        const auto reply = m_sim.graphql(
            QStringLiteral("query { organization(login: \"acme\") { projectsV2(first: 1) { nodes { id number title } } } }"), {},
            m_token);
        const QJsonObject data = reply.json().value(QStringLiteral("data")).toObject();
        const QJsonObject board = data[QStringLiteral("organization")][QStringLiteral("projectsV2")][QStringLiteral("nodes")][0].toObject();
        m_board = OrgBoard{board[QStringLiteral("id")].toString(), board[QStringLiteral("number")].toInteger(),
                           board[QStringLiteral("title")].toString()};
        // Missing keys in the reply turn into an empty id, so this one check covers a failed query
        // as well as an organisation without boards.
        ASSERT_FALSE(m_board.id.isEmpty());
        // Three open issues of the world that are not on the board yet, as the history holds them.
        const QList<IssueRecord> records = openIssuesOffBoard(m_sim, m_token, m_board.id, 3);
        // The tests address rows 0, 1 and 2 directly, so fewer than three records would put them
        // out of range.
        ASSERT_EQ(records.size(), 3);
        setIssues(records);
        // The fixture's own queries pass m_token themselves; the page's writes depend on m_auth,
        // which is why one test can sign out and still have its issues.
        m_auth.setToken(m_token);
    }

    std::unique_ptr<OffBoardPage> page()
    {
        // The board source ignores the owner it is asked for and reads m_board through the
        // captured fixture, so the page must not outlive the fixture.
        auto made = std::make_unique<OffBoardPage>(m_issues, m_hidden, m_auth, m_preferences, m_avatars, acme, std::nullopt,
                                                   [this](const QString &) { return QList<OrgBoard>{m_board}; },
                                                   nullptr, nullptr);
        // The page needs a size and has to be shown before visualRect gives positions that a
        // simulated click can hit.
        made->resize(900, 600);
        made->show();
        return made;
    }

    //! Ctrl-clicks the row of the issue with `id`.
    void toggleRow(OffBoardPage &shown, const QString &id)
    {
        const QModelIndex index = shown.model().indexOf(id);
        // A failure here returns from this helper only; the calling test is marked failed but runs
        // on.
        ASSERT_TRUE(index.isValid());
        // With Ctrl held a click adds the row to the selection or takes it out again, so two calls
        // with different ids select two rows and a repeated id deselects.
        QTest::mouseClick(shown.list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          shown.list()->visualRect(index).center());
    }

    AvatarCache m_avatars;
    OrgBoard m_board;
};

TEST_F(OffBoardPageTest, AnArrowKeySelectsAtOnceAndTheSelectionBarFollowsInTheNextTurn)
{
    auto shown = page();
    ASSERT_EQ(shown->model().rowCount(), 3);
    QListView *list = shown->list();
    list->setFocus();
    ASSERT_TRUE(shown->selectionBar()->isHidden());

    // Nothing is current yet, so the first Down lands on row 0; the second one below moves to row
    // 1.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1) << "the key selects a row at once";
    EXPECT_EQ(shown->model().selection().size(), 1);
    // Checked before any events are processed: the row is already selected in the model, yet the
    // bar has not been shown.
    EXPECT_TRUE(shown->selectionBar()->isHidden()) << "the bar, which lays the page out again, waits";
    // Waiting runs the event loop, which gives the deferred update its turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->selectionBar()->isHidden(); }));
    EXPECT_EQ(shown->selectedText(), QStringLiteral("1 selected"));

    // The next key moves the selection within the bar that stands.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(shown->selectedText(), QStringLiteral("1 selected"));

    // A click, in a turn after the key's, shows and hides the bar in its own turn, as before.
    QCoreApplication::processEvents();
    // A Ctrl-click on the selected row empties the selection. The bar must be hidden when the
    // click returns, since no events are processed before the check.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualRect(list->currentIndex()).center());
    EXPECT_TRUE(shown->selectionBar()->isHidden());
}

TEST_F(OffBoardPageTest, TheSelectionBarRulesItselfOffAndNeverCutsTheBoardMenu)
{
    auto shown = page();
    ASSERT_EQ(shown->model().rowCount(), 3);
    toggleRow(*shown, shown->model().rows().at(0).reference.id);
    QWidget *bar = shown->selectionBar();
    ASSERT_FALSE(bar->isHidden());
    // Digits of equal width keep the text from shifting when the number in it changes.
    EXPECT_TRUE(digitsOfOneWidth(bar->findChildren<QLabel *>().first()->font()));

    QToolButton *add = shown->addButton();
    EXPECT_EQ(add->text(), QStringLiteral("Add to Board"));
    EXPECT_FALSE(add->icon().isNull()) << "the board menu shows its symbol";
    EXPECT_EQ(add->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // Narrower than the bar's controls want: the stretch gives way, the board menu does not.
    shown->resize(360, 600);
    // The layout has to settle at the new width before the button is measured.
    QCoreApplication::processEvents();
    EXPECT_GE(add->width(), add->sizeHint().width());

    // The divider across the bar's top comes and goes with it.
    QWidget *rule = bar->childAt(bar->width() / 2, 0);
    ASSERT_NE(rule, nullptr);
    EXPECT_LE(rule->height(), 1);
    EXPECT_NE(rule, static_cast<QWidget *>(add));
}

TEST_F(OffBoardPageTest, AddingTwoIssuesWhileGitHubRefusesOneAddsOnlyTheOther)
{
    auto shown = page();
    const QList<OffBoardRow> rows = shown->model().rows();
    ASSERT_EQ(rows.size(), 3);
    // The ids are kept as copies because the list loses a row during the test and row numbers then
    // shift.
    const QString accepted = rows.at(0).reference.id;
    const QString refused = rows.at(1).reference.id;
    const QString untouched = rows.at(2).reference.id;
    EXPECT_TRUE(shown->selectionBar()->isHidden());

    toggleRow(*shown, accepted);
    toggleRow(*shown, refused);
    EXPECT_EQ(shown->selectedText(), QStringLiteral("2 selected"));
    EXPECT_EQ(shown->addButton()->text(), QStringLiteral("Add 2 to Board"));
    EXPECT_TRUE(shown->selectAllButton()->isEnabled());
    EXPECT_EQ(shown->selectAllButton()->text(), QStringLiteral("Select All 3"));

    // The fault is tied to the id of one issue, so the same mutation still succeeds for the other.
    // It must be in place before the sheet's button starts the run.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("addProjectV2ItemById")},
                                           {QStringLiteral("match"), refused}}));
    // Choose the board in the selection bar's menu.
    QMenu *boards = shown->addButton()->menu();
    // Stands in for opening the menu, so that its entries are current before they are counted.
    Q_EMIT boards->aboutToShow();
    ASSERT_EQ(boards->actions().size(), 1);
    EXPECT_EQ(boards->actions().first()->text(), m_board.title);
    boards->actions().first()->trigger();

    BulkWriteSheet *sheet = shown->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Add 2 issues to %1?").arg(m_board.title));
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Add 2 Issues"));
    QSignalSpy finished(&sheet->run(), &BulkWrite::phaseChanged);
    QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
    // The run talks to the simulator asynchronously; waiting keeps the event loop going for up to
    // 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->run().phase() == BulkWrite::Phase::Finished; }, 30000));

    // The sheet's rows follow the order of the list: row 0 is the accepted issue, row 1 the
    // refused one.
    EXPECT_EQ(sheet->run().state(0), BulkWrite::RowState::Written);
    EXPECT_EQ(sheet->run().state(1), BulkWrite::RowState::Failed);
    EXPECT_TRUE(sheet->rowText(1).endsWith(QStringLiteral("Resource not accessible by integration")));
    EXPECT_EQ(sheet->summaryText(), QStringLiteral("1 done, 1 failed."));
    EXPECT_EQ(sheet->closeButton()->text(), QStringLiteral("Done"));

    // Only the issue GitHub confirmed went on the board: it left the list; the refused one stays,
    // still selected until the sheet closes.
    const IssueHistory *history = m_issues.history(acme);
    ASSERT_NE(history, nullptr);
    // A null result from fieldsInProject means the issue is not on that board, so these two lines
    // check the local history for both outcomes.
    EXPECT_NE(history->issues.value(accepted).fieldsInProject(m_board.number), nullptr);
    EXPECT_EQ(history->issues.value(refused).fieldsInProject(m_board.number), nullptr);
    EXPECT_FALSE(shown->model().indexOf(accepted).isValid());
    EXPECT_TRUE(shown->model().indexOf(refused).isValid());
    EXPECT_TRUE(shown->model().indexOf(untouched).isValid());
    // Two were selected and the accepted one left the list, which leaves one.
    EXPECT_EQ(shown->selectedText(), QStringLiteral("1 selected"));

    // GitHub's own board agrees.
    const auto items = m_sim.graphql(QStringLiteral("query($id: ID!) { node(id: $id) { ... on ProjectV2 { items(last: 5) { nodes { content { ... on Issue { id } } } } } } }"),
                                     QJsonObject{{QStringLiteral("id"), m_board.id}}, m_token);
    QStringList onBoard;
    // The query reads the last five items, so the check counts on a new item joining at the end.
    // Items whose content is no issue add an empty string, which matches neither id.
    for (const QJsonValue item : items.json()[QStringLiteral("data")][QStringLiteral("node")][QStringLiteral("items")][QStringLiteral("nodes")].toArray())
        onBoard.append(item[QStringLiteral("content")][QStringLiteral("id")].toString());
    EXPECT_TRUE(onBoard.contains(accepted));
    EXPECT_FALSE(onBoard.contains(refused));

    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Closing the sheet drops the refused issue from the selection too, and with nothing selected
    // the bar goes.
    EXPECT_TRUE(shown->model().selection().isEmpty());
    EXPECT_TRUE(shown->selectionBar()->isHidden());
}

TEST_F(OffBoardPageTest, AMenuOnARowOutsideTheSelectionActsOnThatRowAlone)
{
    auto shown = page();
    const QList<OffBoardRow> rows = shown->model().rows();
    toggleRow(*shown, rows.at(0).reference.id);
    toggleRow(*shown, rows.at(1).reference.id);

    // The row is not part of the selection, so the menu ignores the two selected issues and also
    // offers to open this single one.
    const std::unique_ptr<QMenu> outside = shown->menuFor(shown->model().indexOf(rows.at(2).reference.id));
    ASSERT_EQ(outside->actions().size(), 2);
    EXPECT_EQ(outside->actions().at(0)->text(), QStringLiteral("Add to Board"));
    EXPECT_EQ(outside->actions().at(1)->text(), QStringLiteral("Open on GitHub"));

    // On a selected row the menu stands for the whole selection, and the entry for opening a
    // single issue is left out.
    const std::unique_ptr<QMenu> inside = shown->menuFor(shown->model().indexOf(rows.at(0).reference.id));
    ASSERT_EQ(inside->actions().size(), 1);
    EXPECT_EQ(inside->actions().at(0)->text(), QStringLiteral("Add 2 to Board"));

    // An invalid index stands for the empty area of the list. The menu then acts on no issue at
    // all, even though two are selected.
    const std::unique_ptr<QMenu> nowhere = shown->menuFor({});
    ASSERT_EQ(nowhere->actions().size(), 1);
    EXPECT_EQ(nowhere->actions().at(0)->text(), QStringLiteral("Add 0 to Board"));
    EXPECT_FALSE(nowhere->actions().at(0)->isEnabled());

    // Choosing another board in the picker empties the selection.
    shown->boardPicker()->setCurrentIndex(2);
    // QComboBox emits activated only when a user chooses an entry, not for setCurrentIndex, so the
    // test emits it. Index 2 is the first board, after the entry for no board and the divider.
    Q_EMIT shown->boardPicker()->activated(2);
    EXPECT_EQ(shown->model().board(), std::optional<qint64>(m_board.number));
    EXPECT_TRUE(shown->model().selection().isEmpty());
    EXPECT_TRUE(shown->selectionBar()->isHidden());
}

TEST_F(OffBoardPageTest, TheAssigneeMenuFollowsTheSignedInUser)
{
    async::runToCompletion(m_auth.refreshViewer());
    ASSERT_TRUE(m_auth.viewer());
    const auto shown = page();
    // Reads the menu's options afresh on each call, so the second call shows what the standing
    // page offers after signing out.
    const auto titles = [&shown] {
        QStringList leading;
        for (const FilterOption &option : shown->findChild<IssueFilterBar *>()->menu(IssueFilters::Key::Assignee)->options().leading)
            leading.append(option.title);
        return leading;
    };
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Me"), QStringLiteral("Anyone Assigned"), QStringLiteral("Unassigned")}));
    // The page is not rebuilt: the "Me" entry has to go from the menu of the page already shown.
    async::runToCompletion(m_auth.signOut());
    ASSERT_FALSE(m_auth.viewer());
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Anyone Assigned"), QStringLiteral("Unassigned")}));
}

TEST_F(OffBoardPageTest, ARightClickOnAnotherRowLeavesTheSelectionAsItWas)
{
    auto shown = page();
    const QList<OffBoardRow> rows = shown->model().rows();
    toggleRow(*shown, rows.at(0).reference.id);
    toggleRow(*shown, rows.at(1).reference.id);
    // A copy taken before the click, to compare the exact ids and not only their number.
    const QSet<QString> before = shown->model().selection();
    ASSERT_EQ(before.size(), 2);

    const QModelIndex outside = shown->model().indexOf(rows.at(2).reference.id);
    // A right press without modifiers can move the selection to the clicked row in an item view;
    // here it must not.
    QTest::mouseClick(shown->list()->viewport(), Qt::RightButton, {}, shown->list()->visualRect(outside).center());
    // Lets any update put off to the next turn arrive, so a late change of the selection would be
    // caught too.
    QCoreApplication::processEvents();

    EXPECT_EQ(shown->model().selection(), before);
    // The model and the view each hold a selection, and the two must still agree.
    EXPECT_EQ(shown->list()->selectionModel()->selectedIndexes().size(), 2);
    EXPECT_FALSE(shown->selectionBar()->isHidden());
    // The menu of that row still acts on it alone.
    const std::unique_ptr<QMenu> menu = shown->menuFor(outside);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Add to Board"));
}

TEST_F(OffBoardPageTest, NotSignedInEveryRowFailsAndNothingChanges)
{
    // Undoes the sign-in from SetUp before the page is built.
    m_auth.setToken(std::nullopt);
    auto shown = page();
    const QString first = shown->model().rows().at(0).reference.id;
    // Opens the sheet directly for all the shown issues, without going through the selection or
    // the board menu.
    shown->startAdding(m_board, shown->model().shown());
    BulkWriteSheet *sheet = shown->sheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->run().phase() == BulkWrite::Phase::Finished; }, 10000));
    // Each of the three rows reports its own failure and the run still reaches Finished, so the
    // wait above ends.
    EXPECT_EQ(sheet->run().failed(), 3);
    EXPECT_EQ(sheet->run().error(0), QStringLiteral("Not signed in"));
    // A failed write must not take the issue out of the list.
    EXPECT_TRUE(shown->model().indexOf(first).isValid());
}

} // namespace
