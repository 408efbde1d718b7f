// The board page's table, columns and insights layouts offscreen over the simulated GitHub: the
// groups with their headers that collapse, one sort for every group's table, a click that opens
// the item, a column for every option with a card per item, and the time in each status.
#include "boardtools/views/BoardLayoutViews.h"
#include "boardtools/views/BoardCards.h"
#include "boardtools/views/LazyStack.h"

#include "boards/BoardLayout.h"
#include "boards/ProjectStore.h"
#include "issues/IssueListFixture.h"
#include "issues/ItemSelections.h"
#include "GitHubSim.h"
#include "metrics/DurationFormat.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "stats/StatsTable.h"
#include "stats/StatsTableLayout.h"
#include "ui/AvatarCache.h"
#include "support/DigitsOfOneWidth.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// GoogleTest takes ownership of the environment and sets it up before the first test runs. The
// constant exists so that the registration happens during static initialisation, and nothing reads
// it afterwards.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

// Upper bound, in milliseconds, for waits on a condition. `qWaitFor` returns as soon as its
// condition holds, so a larger value lengthens failing runs and leaves passing ones as they are.
constexpr int waitMs = 20000;

class BoardLayoutViewsTest : public IssueListFixture
{
protected:
    // The order matters: the simulator is reset before it issues the token, and the token is set
    // before a page loads anything. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        m_auth.setToken(m_sim.issueToken());
        // Registered on the class rather than on one page, so this must come before `page()`
        // builds its view.
        ProjectBoardView::setLayoutPanes(boardtoolsviews::layoutPanes(m_issues, m_preferences, m_avatars));
    }
    void TearDown() override
    {
        // The registration is static and outlives this fixture object, while the avatar cache it
        // was built from is a member. It is emptied here, before the members are destroyed.
        ProjectBoardView::setLayoutPanes({});
        // The simulator is shared by the tests of the whole program, so a fault left set would
        // reach the next one.
        m_sim.clearFaults();
    }

    // Builds a page, shows it and returns once its items are there and no load is running. The
    // wait uses EXPECT because ASSERT needs a function returning void, so after a timeout the
    // caller still gets the view. The board's saved view may not be applied yet; tests that depend
    // on it call `viewApplied` as well.
    std::unique_ptr<ProjectBoardView> page()
    {
        // Each destination the page opens is appended to `m_navigated`, which is how the tests see
        // a click take effect. The callback captures the fixture, so the page has to be destroyed
        // before it; as a local of the test body it is.
        auto view = std::make_unique<ProjectBoardView>(m_projects, m_avatars, acme, 1,
                                                       [this](const DetailSelection &next) { m_navigated.append(next); },
                                                       ProjectBoardView::OpenUrl());
        view->resize(1400, 900);
        view->show();
        const ProjectBoardView *shown = view.get();
        EXPECT_TRUE(QTest::qWaitFor([shown] { return shown->model().items() && !shown->model().isLoading(); }, waitMs));
        return view;
    }

    // One instance for the whole program, held by reference; `SetUp` resets it, so no test starts
    // from another's data.
    GitHubSim &m_sim = GitHubSim::shared();
    // Built from members of the base class, which are constructed before any member of this one.
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    AvatarCache m_avatars;
    QList<DetailSelection> m_navigated;
};

TEST_F(BoardLayoutViewsTest, TheTableGroupsCollapsesSortsAsOneAndOpens)
{
    auto p = page();
    // The buttons are used by position throughout: 0 gives the table, 1 the columns, 2 the
    // insights. The `dynamic_cast` that follows each click doubles as the check that the right
    // pane came up, since it yields null for another type.
    p->layoutButtons().at(0)->click();
    auto *table = dynamic_cast<BoardTableView *>(p->currentPane());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->headers().isEmpty()) << "ungrouped: no header";
    ASSERT_EQ(table->tables().size(), 1);
    EXPECT_EQ(table->tables().first()->displayedIDs().size(), p->model().items()->items.size());

    p->model().setGroupBy(QStringLiteral("Status"));
    // Grouping changes the content of the pane, not the pane itself, so the `table` pointer stays
    // good for the rest of the test.
    ASSERT_EQ(dynamic_cast<BoardTableView *>(p->currentPane()), table);
    const qsizetype groups = p->model().groups().size();
    // With a single group, the collapse and the shared sort below would have nothing to tell
    // apart.
    ASSERT_GT(groups, 1);
    ASSERT_EQ(table->headers().size(), groups);
    ASSERT_EQ(table->tables().size(), groups);
    for (const QWidget *header : table->headers()) {
        const auto *count = header->findChild<QLabel *>(QStringLiteral("itemCount"));
        ASSERT_TRUE(count) << header->objectName().toStdString();
        EXPECT_TRUE(digitsOfOneWidth(count->font()));
    }

    // Collapsing the first group hides its table and keeps its header.
    const QString first = table->headers().first()->objectName();
    // Collapsing takes the group's table out of `tables()`, so the list falls by one while
    // `headers()` keeps its length. The group's name was copied beforehand, so the check does not
    // depend on the header widget outliving the click.
    table->headers().first()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->tables().size() == groups - 1; }, waitMs));
    EXPECT_EQ(table->headers().size(), groups);
    EXPECT_TRUE(table->collapsed().contains(first));
    // Expanded again so that the sort below is checked over every group's table.
    table->headers().first()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->tables().size() == groups; }, waitMs));

    // A sort chosen in one group's table sorts them all.
    StatsTable *one = table->tables().first();
    // Mouse events of a scroll area arrive at its viewport, so the click is sent there, at the
    // middle of the heading's rectangle.
    QTest::mouseClick(one->viewport(), Qt::LeftButton, {}, one->headingRect(QStringLiteral("title")).center());
    ASSERT_TRUE(one->sort().has_value());
    for (const StatsTable *other : table->tables())
        EXPECT_EQ(other->sort(), one->sort());

    // The title cell leads with the item's state symbol.
    const StatsCell titleCell = one->cell(0, QStringLiteral("title"));
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(std::get<TextCell>(titleCell.content).symbol.has_value());
    EXPECT_FALSE(std::get<TextCell>(titleCell.content).symbol->first.isEmpty());

    // A click on a row opens its item.
    const QRect row = one->rowRect(0);
    // The point is 20 pixels in from the row's left edge, at its middle height. `m_navigated`
    // started empty, so a size of exactly 1 also shows that the header and heading clicks above
    // opened nothing.
    QTest::mouseClick(one->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.center().y()));
    EXPECT_EQ(m_navigated.size(), 1);
}

TEST_F(BoardLayoutViewsTest, TheColumnsHaveEveryOptionAndACardPerItem)
{
    auto p = page();
    p->layoutButtons().at(1)->click();
    // The saved view may group the board into lanes; taking the grouping off leaves the columns
    // alone to be counted.
    p->model().setGroupBy(std::nullopt);
    auto *columns = dynamic_cast<BoardColumnsView *>(p->currentPane());
    ASSERT_NE(columns, nullptr);
    const BoardField *status = p->model().board()->field(u"Status");
    ASSERT_NE(status, nullptr);
    for (const BoardOption &option : status->options)
        EXPECT_TRUE(columns->columnTitles().contains(option.name)) << option.name.toStdString();
    // The total must match the store's, so an item whose status is none of the options would still
    // need a column to stand in.
    EXPECT_EQ(columns->cards().size(), p->model().items()->items.size());
    // Each column's count in digits of one width.
    const QList<QLabel *> counts = columns->findChildren<QLabel *>(QStringLiteral("itemCount"));
    ASSERT_EQ(counts.size(), columns->columnTitles().size());
    for (const QLabel *count : counts)
        EXPECT_TRUE(digitsOfOneWidth(count->font())) << count->text().toStdString();
    // Each column's value in the callout font, semibold.
    qsizetype headed = 0;
    // Looks inside each column for its own label instead of collecting all labels at once, so a
    // column without one fails by itself.
    for (const QWidget *column : columns->findChildren<QWidget *>(QStringLiteral("BoardColumn"))) {
        const auto *value = column->findChild<QLabel *>(QStringLiteral("valueText"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->font().weight(), QFont::DemiBold) << value->text().toStdString();
        // `QFontInfo` describes the font really used, so the sizes compare in pixels however each
        // font was specified.
        EXPECT_EQ(QFontInfo(value->font()).pixelSize(), QFontInfo(theme::font(TextStyle::Callout)).pixelSize());
        ++headed;
    }
    // Guards the loop above: had it found no column, its checks would have passed without running.
    EXPECT_EQ(headed, columns->columnTitles().size());
    // Each column stands on the quaternary shade at 0.35, whatever lies under it.
    const QColor ground = theme::color(ThemeColor::TextQuaternary);
    // The shade has an alpha of its own, and 0.35 scales it. `over` is the usual blend of one
    // channel: with a shade alpha of 0.5 the result is 0.175, and a shade of 0 over white gives
    // 255 * 0.825 = 210.375, rounded to 210.
    const double alpha = ground.alphaF() * 0.35;
    const auto over = [alpha](int under, int shade) { return qRound(under * (1 - alpha) + shade * alpha); };
    // Two grounds are needed: an opaque fill would give one colour over both, while a translucent
    // one must follow what lies under it.
    for (const QColor under : {QColor(Qt::white), QColor(Qt::black)}) {
        QWidget *column = columns->findChild<QWidget *>(QStringLiteral("BoardColumn"));
        ASSERT_NE(column, nullptr);
        QImage drawn(column->size(), QImage::Format_ARGB32);
        drawn.fill(under);
        // Without `DrawWindowBackground` in the flags, Qt does not first paint the widget's window
        // background over the image, so the colour filled in above stays visible through the
        // column.
        column->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // The bottom padding, clear of the cards and of the rounded corners.
        const QColor at = drawn.pixelColor(column->width() / 2, column->height() - 3);
        // A difference of 2 levels out of 255 is allowed for rounding while blending in 8 bits.
        EXPECT_NEAR(at.red(), over(under.red(), ground.red()), 2) << under.name().toStdString();
        EXPECT_NEAR(at.blue(), over(under.blue(), ground.blue()), 2) << under.name().toStdString();
    }
}

TEST_F(BoardLayoutViewsTest, ALongColumnValueIsCutInItsColumnAndShowsWholeOnHover)
{
    auto p = page();
    p->layoutButtons().at(1)->click();
    p->model().setGroupBy(std::nullopt);
    // Titles make values far longer than a column is wide.
    p->model().setColumnBy(QStringLiteral("Title"));
    auto *columns = dynamic_cast<BoardColumnsView *>(p->currentPane());
    ASSERT_NE(columns, nullptr);
    // Lets the pending layout work run first; the widths read below mean nothing until the labels
    // have been given their places.
    QApplication::processEvents();
    const QList<QWidget *> made = columns->findChildren<QWidget *>(QStringLiteral("BoardColumn"));
    ASSERT_FALSE(made.isEmpty());
    qsizetype cut = 0;
    for (const QWidget *column : made) {
        // The width is the same however long the value is; a column that grew with its title would
        // fail here.
        EXPECT_EQ(column->width(), 290);
        const auto *value = column->findChild<kit::Label *>(QStringLiteral("valueText"));
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(value->name().has_value());
        // `mapTo` gives the label's corner in the column's coordinates, so the rectangle can be
        // held against the column's own, even with other widgets nested in between.
        const QRect inColumn(value->mapTo(column, QPoint(0, 0)), value->size());
        EXPECT_TRUE(column->rect().contains(inColumn)) << value->name()->toStdString();
        const auto *count = column->findChild<QLabel *>(QStringLiteral("itemCount"));
        ASSERT_NE(count, nullptr);
        EXPECT_TRUE(column->rect().contains(QRect(count->mapTo(column, QPoint(0, 0)), count->size())));
        // Which case applies is measured, not assumed, so the test holds with whatever font is
        // installed. A name 400 pixels wide in a label of 250 must be cut and carry the whole name
        // as its tooltip; one 120 wide must be shown whole and carry none.
        if (value->fontMetrics().horizontalAdvance(*value->name()) > value->width()) {
            ++cut;
            EXPECT_TRUE(value->text().contains(QStringLiteral("\u2026"))) << value->text().toStdString();
            EXPECT_EQ(value->toolTip(), *value->name());
        } else {
            EXPECT_TRUE(value->toolTip().isEmpty()) << "a whole name needs no tooltip";
        }
    }
    // Without at least one cut name, the branch for long values would never have been checked.
    EXPECT_GT(cut, 0) << "some title is longer than a column";
}

//! The ids of `items`, in order.
QList<QString> idsOf(const QList<const BoardItem *> &items)
{
    // The pointers must not be null. The ids are copied, so the result can still be compared after
    // the items have been replaced.
    QList<QString> ids;
    for (const BoardItem *item : items)
        ids.append(item->id);
    return ids;
}

TEST_F(BoardLayoutViewsTest, TheTableAndTheColumnsShowThePagesSortOrder)
{
    auto p = page();
    p->layoutButtons().at(0)->click();
    p->model().setGroupBy(std::nullopt);
    // The first choice sorts by the field and choosing the same field again turns the direction
    // round, which the next assertion confirms.
    p->model().chooseSort(QStringLiteral("Title"));
    p->model().chooseSort(QStringLiteral("Title"));
    ASSERT_TRUE(p->model().sortBy().first().descending);
    const QList<QString> sorted = idsOf(p->model().sortedItems());
    // Had the sorted order been the store's own, a layout that ignored the sort would pass as
    // well.
    ASSERT_NE(sorted, idsOf(boardlayout::pointers(p->model().items()->items))) << "the sort must change the order";

    auto *table = dynamic_cast<BoardTableView *>(p->currentPane());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->tables().size(), 1);
    // Compares the whole sequence, so a missing, repeated or misplaced row fails as surely as a
    // wrong sort.
    EXPECT_EQ(table->tables().first()->displayedIDs(), sorted);

    // The board layout's cards stand in the same order inside each column.
    p->layoutButtons().at(1)->click();
    auto *columns = dynamic_cast<BoardColumnsView *>(p->currentPane());
    ASSERT_NE(columns, nullptr);
    // The page may have no column field chosen, in which case the expectation is built from
    // Status.
    const QString columnBy = p->model().columnBy().value_or(QStringLiteral("Status"));
    // The expectation groups the already sorted items and joins the groups end to end. With the
    // sorted order c, b, a, where b is in the first column and c and a in the second, the cards
    // must read b, c, a: sorted inside each column, not across the board.
    const QList<boardlayout::Group> expected
        = boardlayout::groups(p->model().sortedItems(), columnBy, *p->model().board(), true);
    QList<QString> shown;
    for (const boardlayout::Group &group : expected)
        shown.append(idsOf(group.items));
    EXPECT_EQ(columns->cards(), shown);
}

TEST_F(BoardLayoutViewsTest, RowsAndCardsOfferTheirItemInANewTabOrWindow)
{
    auto p = page();
    QList<DetailSelection> offered;
    // Takes the place of the application's own menu filler: it adds two recognisable entries and
    // records which destination it was asked for, so both the menu's text and its target can be
    // checked.
    p->setAddOpenElsewhere([&offered](QMenu &menu, const DetailSelection &destination) {
        menu.addAction(QStringLiteral("Open in New Tab"));
        menu.addAction(QStringLiteral("Open in New Window"));
        offered.append(destination);
    });
    p->layoutButtons().at(0)->click();
    p->model().setGroupBy(std::nullopt);
    auto *table = dynamic_cast<BoardTableView *>(p->currentPane());
    ASSERT_NE(table, nullptr);
    const BoardItem *first = p->model().sortedItems().first();
    // An item does not always lead to a selection, so this is settled before the optional is
    // dereferenced below.
    ASSERT_TRUE(boardItemSelection(*first, acme).has_value());
    QMenu rowMenu;
    ASSERT_TRUE(table->itemMenu());
    // The filler is called directly on a menu that is never opened; a menu run with `exec` would
    // block the test until it was closed.
    table->itemMenu()(rowMenu, *first);
    ASSERT_EQ(rowMenu.actions().size(), 2);
    EXPECT_EQ(rowMenu.actions().at(0)->text(), QStringLiteral("Open in New Tab"));
    // The destination offered must be the item's own, the same one `boardItemSelection` works out.
    EXPECT_EQ(offered.last(), *boardItemSelection(*first, acme));

    p->layoutButtons().at(1)->click();
    auto *columns = dynamic_cast<BoardColumnsView *>(p->currentPane());
    ASSERT_NE(columns, nullptr);
    BoardCardList *list = nullptr;
    // A column may be empty, and row 0 is read below, so the first list that holds a card is
    // taken.
    for (BoardCardList *candidate : columns->cardLists())
        if (candidate->cards().rowCount() > 0) {
            list = candidate;
            break;
        }
    ASSERT_NE(list, nullptr);
    QMenu cardMenu;
    list->fillMenu(cardMenu, 0);
    QStringList texts;
    for (const QAction *action : cardMenu.actions())
        texts.append(action->text());
    // Equality of the whole list also rules out further entries or a second round of the same two.
    EXPECT_EQ(texts, (QStringList{"Open in New Tab", "Open in New Window"}));
    EXPECT_EQ(offered.last(), *boardItemSelection(list->cards().card(0).item, acme));

    // A click on a card opens its item; the cards are painted by one item view per column.
    const qsizetype before = m_navigated.size();
    // `visualRect` answers in viewport coordinates, which is why the click goes to the viewport.
    // The count is compared with its value before the click, so this does not depend on what was
    // opened earlier.
    const QRect card = list->visualRect(list->cards().index(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, card.center());
    EXPECT_EQ(m_navigated.size(), before + 1);
    EXPECT_TRUE(columns->findChildren<QFrame *>(QStringLiteral("BoardCard")).isEmpty()) << "no widget per card";
}

TEST(BoardTableCells, FacesLabelChipsAndTheProgressBarAreDrawnAsSuchAndCardsCarryThem)
{
    // No page or simulator is involved: an empty board and one item filled by hand are enough for
    // the cell functions.
    Board board;
    BoardItem it;
    it.id = QStringLiteral("PVTI_1");
    it.title = QStringLiteral("Ship it");
    it.repo = QStringLiteral("acme/app");
    it.number = 42;
    it.labels = {IssueLabel{QStringLiteral("bug"), QStringLiteral("d73a4a")}, IssueLabel{QStringLiteral("ui"), QStringLiteral("0e8a16")}};
    it.assignees = {Person{QStringLiteral("ana"), {}, {}}};
    it.subIssuesProgress = 66.9;
    const StatsCell labels = boardTableCell(board, it, QStringLiteral("Labels"));
    ASSERT_TRUE(std::holds_alternative<FieldFormCell>(labels.content));
    EXPECT_EQ(std::get<FieldFormCell>(labels.content).labels, it.labels);
    // The chips show the labels by themselves; the tooltip spells out their names, joined by a
    // comma and a space.
    EXPECT_EQ(labels.tooltip, QStringLiteral("bug, ui"));
    const StatsCell faces = boardTableCell(board, it, QStringLiteral("Assignees"));
    ASSERT_TRUE(std::holds_alternative<FieldFormCell>(faces.content));
    EXPECT_EQ(std::get<FieldFormCell>(faces.content).people, it.assignees);
    const StatsCell progress = boardTableCell(board, it, QStringLiteral("Sub-issues progress"));
    ASSERT_TRUE(std::holds_alternative<FieldFormCell>(progress.content));
    EXPECT_EQ(std::get<FieldFormCell>(progress.content).progress, 66.9);
    // The percentage is cut, not rounded: 66.9 reads as 66%, while the number that drives the bar
    // keeps its fraction.
    EXPECT_EQ(std::get<FieldFormCell>(progress.content).progressText, QStringLiteral("66%"));
    // The item has no Estimate, and the cell falls back to the plain text form.
    EXPECT_TRUE(std::holds_alternative<TextCell>(boardTableCell(board, it, QStringLiteral("Estimate")).content));

    // A card: its reference, faces and a chip per shown field that has a value.
    const BoardCardData card = BoardCardData::of(board, it, {QStringLiteral("Labels"), QStringLiteral("Estimate")});
    // The owner is left out of the reference: repository acme/app with number 42 becomes app#42.
    EXPECT_EQ(card.reference, QStringLiteral("app#42"));
    EXPECT_EQ(card.assignees.size(), 1);
    // Two fields were asked for and only Labels has a value, so one chip is made. The size is
    // asserted because the next line reads the first chip.
    ASSERT_EQ(card.chips.size(), 1) << "no Estimate: no chip";
    EXPECT_TRUE(std::holds_alternative<boardcells::Labels>(card.chips.first().second));
}

// The assignees' chip on a card holds their faces at 20 points, overlapping by a third, in the
// capsule's padding of 6 across and 2 down.
TEST(BoardCardDelegateTest, TheAssigneesChipShowsTwentyPointFaces)
{
    struct Case
    {
        qsizetype people;
        double width;
    };
    // Each face after the first adds two thirds of 20, so the faces take 20, 33.33 and 46.67
    // points; with 6 of padding on either side the chips are 32, 45.33 and 58.67 wide. Writing
    // 20.0 keeps the division in floating point: with integers, 20 * 2 / 3 would be 13.
    for (const Case &c : {Case{1, 20}, Case{2, 20 + 20.0 * 2 / 3}, Case{3, 20 + 2 * 20.0 * 2 / 3}}) {
        boardcells::Avatars faces;
        for (qsizetype i = 0; i < c.people; ++i)
            faces.people.append(Person{QStringLiteral("p%1").arg(i), {}, {}});
        const QSizeF size = BoardCardDelegate::chipSize(faces);
        // The height does not depend on the number of faces: 20 for the face and 2 above and
        // below.
        EXPECT_DOUBLE_EQ(size.height(), 20 + 4) << c.people;
        EXPECT_DOUBLE_EQ(size.width(), c.width + 12) << c.people;
    }
}

TEST_F(BoardLayoutViewsTest, InsightsListTheStatusesWithTheirCaption)
{
    auto p = page();
    p->layoutButtons().at(2)->click();
    auto *insights = dynamic_cast<BoardInsightsView *>(p->currentPane());
    ASSERT_NE(insights, nullptr);
    // Only the beginning is fixed, so the caption may go on after it.
    EXPECT_TRUE(insights->caption().startsWith(u"Time in each status over the last 30 days, from the issues' board history"));
    EXPECT_TRUE(insights->showsLoading()) << "no history yet";
    const BoardField *status = p->model().board()->field(u"Status");
    ASSERT_NE(status, nullptr);
    const QStringList ids = insights->grid()->statuses();
    // There may be more rows than options, but the options come first and in the board's order.
    // The size is asserted because the loop indexes `ids` by option.
    ASSERT_GE(ids.size(), status->options.size());
    for (qsizetype i = 0; i < status->options.size(); ++i)
        EXPECT_EQ(ids.at(i), status->options.at(i).name);
    // Each status with its option's dot.
    EXPECT_EQ(insights->grid()->dot(0), boardlayout::optionColor(status->options.first().color));
}

// The insights are a plain grid of five headed columns in the rows' own order: no heading sorts,
// no row takes a click, and the medians share one bar scale.
TEST(BoardInsightsGridTest, AGridOfTheRowsInTheirOrderThatSortsNothing)
{
    BoardInsightsGrid grid;
    EXPECT_EQ(grid.headings(), (QStringList{"Status", "Now", "Median time", "p75", "Spells"}));
    // Fills a row in one call. A status nobody was in has a count of 0 and neither a median nor a
    // p75, as the third row below.
    const auto row = [](QString status, std::optional<QString> color, qint64 now, std::optional<double> median,
                        std::optional<double> p75, qsizetype count) {
        boardinsights::Row r;
        r.status = std::move(status);
        r.color = std::move(color);
        r.now = now;
        r.time.median = median;
        r.time.p75 = p75;
        r.time.count = count;
        return r;
    };
    // The order is chosen so that a sort would show: by name, Archived would come first, and by
    // the Now figure (3, 9, 0) the rows would change places in either direction.
    const QList<boardinsights::Row> rows{row(QStringLiteral("Todo"), QStringLiteral("GRAY"), 3, 3600, 7200, 4),
                                         row(QStringLiteral("Done"), QStringLiteral("GREEN"), 9, 86400, 90000, 2),
                                         row(QStringLiteral("Archived"), std::nullopt, 0, std::nullopt, std::nullopt, 0)};
    grid.setRows(rows);
    EXPECT_EQ(grid.statuses(), (QStringList{"Todo", "Done", "Archived"})) << "the rows' order, not a sort";
    // `figures` gives the three plain numbers, Now, p75 and Spells; the median is a bar and is
    // read through `median` below.
    EXPECT_EQ(grid.figures(0), (QStringList{"3", formatDuration(7200), "4"}));
    EXPECT_EQ(grid.figures(2), (QStringList{"0", "-", "0"})) << "no spells: a dash for p75";
    EXPECT_EQ(grid.dot(1), boardlayout::optionColor(QStringLiteral("GREEN")));
    EXPECT_EQ(grid.dot(2), boardlayout::optionColor(std::nullopt));
    // The scale is made from the medians that exist, 3600 and 86400; the row without one adds
    // nothing to it. Both bars share it, so their lengths can be compared.
    EXPECT_EQ(grid.median(0), (BarCell{3600, BarScale::of({3600, 86400})}));
    EXPECT_EQ(grid.median(1).scale, grid.median(0).scale);
    EXPECT_FALSE(grid.median(2).value);
    // Now, p75 and spells stand in columns: their digits are of one width; the names are not.
    const QList<QLabel *> figures = grid.findChildren<QLabel *>(QStringLiteral("figure"));
    // Three figures for each of the three rows, nine labels in all; a different count would mean
    // the loop checks the wrong labels.
    ASSERT_EQ(figures.size(), 3 * rows.size());
    for (const QLabel *figure : figures) {
        EXPECT_TRUE(digitsOfOneWidth(figure->font())) << figure->text().toStdString();
    }
    EXPECT_NE(grid.findChild<QLabel *>(QStringLiteral("status"))->font().family(), theme::monospacedFamily());
    // `findChildren` searches the whole tree, so a button nested anywhere in the grid would be
    // found.
    EXPECT_TRUE(grid.findChildren<QAbstractButton *>().isEmpty()) << "nothing to press";
    EXPECT_TRUE(grid.findChildren<StatsTable *>().isEmpty());

    // A click on a heading leaves the order as it was.
    grid.resize(grid.sizeHint());
    grid.show();
    // Heading 1 is Now. Sorting by it would put Archived first or last with Done at the other end,
    // so an unchanged order means that the click did nothing.
    auto *heading = grid.findChildren<QLabel *>(QStringLiteral("heading")).at(1);
    QTest::mouseClick(heading, Qt::LeftButton);
    EXPECT_EQ(grid.statuses(), (QStringList{"Todo", "Done", "Archived"}));
    EXPECT_EQ(heading->font().weight(), QFont::Medium);

    // New rows replace the old.
    grid.setRows({rows.at(2)});
    // Rows left over from the first call would still be listed here.
    EXPECT_EQ(grid.statuses(), QStringList{"Archived"});
}

TEST_F(BoardLayoutViewsTest, InsightsHeadingsEachFitTheirColumn)
{
    auto p = page();
    p->layoutButtons().at(2)->click();
    auto *insights = dynamic_cast<BoardInsightsView *>(p->currentPane());
    ASSERT_NE(insights, nullptr);
    // A narrower window than `page()` gives, so the columns are short of room. The events are
    // processed before measuring so that the labels have their final widths.
    p->resize(1000, 600);
    p->show();
    QCoreApplication::processEvents();
    const QStringList headings = insights->grid()->headings();
    ASSERT_EQ(headings.size(), 5);
    // Finds the label of each heading by its text and compares the text's width with the label's
    // content width. Half a pixel is allowed, because font metrics are fractional while widget
    // sizes are whole pixels.
    for (const QString &heading : headings) {
        QLabel *label = nullptr;
        for (QLabel *candidate : insights->grid()->findChildren<QLabel *>())
            if (candidate->text() == heading)
                label = candidate;
        ASSERT_NE(label, nullptr) << heading.toStdString();
        // Its whole text in the room its column gives it.
        EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(heading), label->contentsRect().width() + 0.5)
            << heading.toStdString();
    }
}

TEST_F(BoardLayoutViewsTest, InsightsAreWorkedOutOncePerChangeOfTheirInputs)
{
    auto p = page();
    p->layoutButtons().at(2)->click();
    auto *insights = dynamic_cast<BoardInsightsView *>(p->currentPane());
    ASSERT_NE(insights, nullptr);
    int calls = 0;
    // Counts each call and then hands over to the real function, so the grid shows true rows while
    // the number of computations can be read.
    insights->setRowsFunction([&calls](const Board &board, const QList<BoardItem> &items, const IssueHistory *history,
                                       const QDateTime &windowStart) {
        ++calls;
        return boardinsights::rows(board, items, history, windowStart);
    });
    // Installing the function works the rows out at once, so the count starts from 1 and not 0.
    EXPECT_EQ(calls, 1);
    const qsizetype shown = insights->grid()->statuses().size();

    // The same page shown again, a history signal without a new revision and a resize keep the rows.
    insights->showPage(p->model());
    // The signal is emitted by hand with no change to the history behind it, so the view has to
    // notice that its inputs are the same.
    Q_EMIT m_issues.historyChanged(acme);
    insights->resize(640, 480);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(insights->grid()->statuses().size(), shown);

    // A new history is worked out again.
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    // Exactly one more computation for the new history. It is also what ends the loading state,
    // which shows as long as there is no history.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(insights->showsLoading());
}


//! Runs what the last action posted, deferred deletions included.
void settle()
{
    // `processEvents` leaves `deleteLater` deletions pending, so they are sent explicitly; without
    // that a `QPointer` to a replaced widget would still look alive. The second round runs what
    // the deletions posted in turn.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

//! The page's board layout in a lane per status, its lanes made only as they come into sight (no
//! reach ahead); none when the page has no board layout.
BoardColumnsView *lanesByStatus(ProjectBoardView &page)
{
    page.layoutButtons().at(1)->click();
    auto *columns = dynamic_cast<BoardColumnsView *>(page.currentPane());
    // The function returns a value and so cannot ASSERT; its callers check for null.
    if (!columns)
        return nullptr;
    // The reach is set before the grouping because the lanes are made when the grouping changes;
    // set later, lanes beyond the visible part could already exist.
    columns->stack()->setReach(0);
    // The grouping is taken off and then set, so that setting it is a change even when the saved
    // view already groups by Status. The lanes are then made again under the new reach.
    page.model().setGroupBy(std::nullopt);
    page.model().setGroupBy(QStringLiteral("Status"));
    settle();
    return columns;
}

//! The page once its first load has applied the board's first saved view, which changes the layout.
bool viewApplied(const ProjectBoardView &page)
{
    // False when the time runs out. A test that picks its layout or grouping before this point
    // risks having the saved view replace its choice.
    return QTest::qWaitFor([&page] { return page.model().viewID().has_value(); }, waitMs);
}

TEST_F(BoardLayoutViewsTest, ACardKeepsTheChipOfItsLanesField)
{
    auto p = page();
    ASSERT_TRUE(viewApplied(*p));
    p->layoutButtons().at(1)->click();
    auto *columns = dynamic_cast<BoardColumnsView *>(p->currentPane());
    ASSERT_NE(columns, nullptr);
    columns->stack()->setReach(100);
    const Board &board = *p->model().board();
    const QString columnBy = p->model().columnBy().value_or(QStringLiteral("Status"));
    // A shown field other than the card's own parts that some item has a value for makes the lanes.
    std::optional<QString> laneField;
    // Walks the fields in the order the view shows them and stops at the first that suits, so the
    // lane field depends on the board's data and not on a fixed name.
    for (const QString &field : BoardPaneKey::of(p->model()).visibleFields) {
        if (field.compare(u"title", Qt::CaseInsensitive) == 0 || field.compare(u"assignees", Qt::CaseInsensitive) == 0
            || field.compare(columnBy, Qt::CaseInsensitive) == 0)
            continue;
        // One item with a value is enough. `std::monostate` is the cell of a field that has
        // nothing to show, and a field empty on each item would leave the chips below unchecked.
        for (const BoardItem &item : p->model().items()->items)
            if (!std::holds_alternative<std::monostate>(boardcells::fieldCell(board, item, field)))
                laneField = field;
        if (laneField)
            break;
    }
    ASSERT_TRUE(laneField.has_value()) << "the board's view shows no field that could make lanes";
    p->model().setGroupBy(laneField);
    settle();
    qsizetype withValue = 0;
    for (BoardCardList *list : columns->cardLists())
        for (int row = 0; row < list->cards().rowCount(); ++row) {
            const BoardCardData &card = list->cards().card(row);
            const bool hasValue = !std::holds_alternative<std::monostate>(boardcells::fieldCell(board, card.item, *laneField));
            // A chip is a pair of a field's name and its content. It must be there exactly when
            // the item has a value, so both a chip lost because the lane already names the value
            // and an empty chip would fail.
            const bool chipped = std::any_of(card.chips.begin(), card.chips.end(),
                                             [&](const auto &chip) { return chip.first == *laneField; });
            EXPECT_EQ(chipped, hasValue) << card.item.title.toStdString();
            withValue += hasValue ? 1 : 0;
        }
    // At least one card must have had a value, or the equality above would have held with no chip
    // drawn anywhere.
    EXPECT_GT(withValue, 0);
}

TEST_F(BoardLayoutViewsTest, AKeyTypedIntoTheFilterDrawsNoLayoutAgain)
{
    auto p = page();
    ASSERT_TRUE(viewApplied(*p));
    p->layoutButtons().at(0)->click();
    p->model().setGroupBy(std::nullopt);
    auto *table = dynamic_cast<BoardTableView *>(p->currentPane());
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->tables().isEmpty());
    // A `QPointer` becomes null when its widget is destroyed. A plain pointer could not tell,
    // since a new table may be given the address of the old one.
    const QPointer<StatsTable> before = table->tables().first();
    QTest::keyClicks(p->filterField(), QStringLiteral("lab"));
    settle();
    // The model has the text while it is being typed, with no Return pressed, and the table must
    // still be the same object.
    EXPECT_EQ(p->model().filter(), QStringLiteral("lab")) << "typed, not submitted";
    EXPECT_FALSE(before.isNull()) << "the table was made again for a key";
    EXPECT_EQ(table->tables().value(0), before.data());

    p->layoutButtons().at(1)->click();
    auto *columns = dynamic_cast<BoardColumnsView *>(p->currentPane());
    ASSERT_NE(columns, nullptr);
    ASSERT_FALSE(columns->cardLists().isEmpty());
    const QPointer<BoardCardList> list = columns->cardLists().first();
    // The same check for the columns, typed into the same field once the layout has changed.
    QTest::keyClicks(p->filterField(), QStringLiteral("el"));
    settle();
    EXPECT_FALSE(list.isNull()) << "the cards were made again for a key";

    // A change of what the layout shows draws it again.
    p->model().setGroupBy(QStringLiteral("Status"));
    settle();
    // The counterpart of the checks above: here the old list must be gone, which also shows that
    // the `QPointer` does notice a rebuild.
    EXPECT_TRUE(list.isNull());
    EXPECT_FALSE(columns->cardLists().isEmpty());
}

TEST_F(BoardLayoutViewsTest, GroupsAndLanesAreMadeAsTheyComeIntoSight)
{
    auto p = page();
    ASSERT_TRUE(viewApplied(*p));
    // So low a window that the groups cannot all be in sight; at the size `page()` gives they
    // might.
    p->resize(1000, 260);
    p->layoutButtons().at(0)->click();
    auto *table = dynamic_cast<BoardTableView *>(p->currentPane());
    ASSERT_NE(table, nullptr);
    // With no reach, nothing beyond the visible part is made. It has to be set before the grouping
    // that fills the stack.
    table->stack()->setReach(0);
    p->model().setGroupBy(QStringLiteral("Status"));
    settle();
    const qsizetype groups = p->model().groups().size();
    ASSERT_GT(groups, 2);
    // `groupCount` covers every group, while `headers` holds just those made so far; the
    // difference between the two is what this test is about.
    ASSERT_EQ(table->groupCount(), groups);
    EXPECT_GE(table->headers().size(), 1);
    EXPECT_LT(table->headers().size(), groups) << "groups out of sight are not made";
    EXPECT_EQ(table->headers().first()->objectName(), p->model().groups().first().name);

    // Scrolled to its end, the last group is made, with its header and its table.
    auto *scroll = table->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // Done twice: making the groups that come into sight can change the height of the content and
    // with it the maximum, so the second pass goes to the new end.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    ASSERT_FALSE(table->headers().isEmpty());
    EXPECT_EQ(table->headers().last()->objectName(), p->model().groups().last().name);
    // `last()` of the tables made so far belongs to the last group only if that group exists,
    // hence the header's name is checked first.
    EXPECT_EQ(table->tables().last()->displayedIDs().size(), p->model().groups().last().items.size());

    // The same in the board layout, lane by lane; every card is still counted.
    BoardColumnsView *columns = lanesByStatus(*p);
    ASSERT_NE(columns, nullptr);
    // Read again because the page has moved to another layout since the groups were counted.
    const qsizetype lanes = p->model().groups().size();
    ASSERT_EQ(columns->stack()->count(), lanes);
    EXPECT_GE(columns->stack()->made(), 1);
    EXPECT_LT(columns->stack()->made(), lanes);
    // The cards of lanes without a widget are included, so the list comes from the data and not
    // from the widgets.
    EXPECT_EQ(columns->cards().size(), p->model().items()->items.size());
}

TEST_F(BoardLayoutViewsTest, EndTakesABoardTallerThanTheWindowToItsLastLane)
{
    auto p = page();
    ASSERT_TRUE(viewApplied(*p));
    p->resize(1000, 300);
    // Nothing made ahead of sight: what End needs is made by End.
    BoardColumnsView *columns = lanesByStatus(*p);
    ASSERT_NE(columns, nullptr);
    LazyStack *stack = columns->stack();
    // Counts the entries given to the stack, whether or not they have been made.
    const qsizetype lanes = stack->count();
    ASSERT_GT(lanes, 2);
    // `widget` gives null for an entry that has not been made. If the last lane existed already,
    // the test could not show that End leads to its making.
    ASSERT_EQ(stack->widget(lanes - 1), nullptr) << "the last lane starts out of sight";
    auto *scroll = columns->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the board is taller than the window";

    // The key as a reader presses it in the board, the window's size as it is: its own turn
    // only takes the bar to the end; the lanes in sight there are made one a turn after it.
    QTest::keyClick(scroll->viewport(), Qt::Key_End);
    // Checked before any event is processed, so this is the state left by the key press alone.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    EXPECT_EQ(stack->widget(lanes - 1), nullptr) << "no lane is made in the key's turn";
    const qsizetype madeByTheKey = stack->made();
    // One call stands for one turn of the event loop; at most one more lane may appear in it.
    QCoreApplication::processEvents();
    EXPECT_LE(stack->made(), madeByTheKey + 1) << "one lane a turn";
    // The limit of 20 turns makes the test fail instead of running for ever if the last lane is
    // never made.
    for (int turn = 0; turn < 20 && !stack->widget(lanes - 1); ++turn)
        QCoreApplication::processEvents();
    QWidget *last = stack->widget(lanes - 1);
    ASSERT_NE(last, nullptr) << "the turns after End make the last lane";
    // Takes the lane's lower edge in the viewport's coordinates. In a viewport 200 high, an edge
    // at 180 is in sight; one at 230 lies below it and one at -10 above.
    const auto bottomInSight = [&] {
        const int bottom = last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
        return bottom > 0 && bottom <= scroll->viewport()->height();
    };
    // It stays there once every lane in sight has been made and laid out.
    for (int turn = 0; turn < 20; ++turn)
        settle();
    EXPECT_TRUE(bottomInSight()) << "the last lane's end is in sight";
    // Lanes made at their real heights can move the end of the content; the bar must have followed
    // it to the new maximum.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());

    // The other two keys start from the far end: Home must return to exactly 0, and PageDown must
    // then move away from it.
    QTest::keyClick(scroll->viewport(), Qt::Key_Home);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    QTest::keyClick(scroll->viewport(), Qt::Key_PageDown);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// Entries a scroll brings into sight are made in the turns after it, one a turn and those in sight
// first; entries given anew are made whole before the first paint.
TEST(LazyStackTest, AScrollMakesItsEntriesOneATurnAfterItInSightFirst)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(300, 200);
    auto *stack = new LazyStack(&area);
    stack->setReach(100);
    // Logs the index of each entry as it is built, so both the order and any repetition can be
    // seen.
    QList<qsizetype> made;
    QList<LazyStack::Entry> entries;
    // Forty entries of 50 make 2000 pixels in an area 200 high, so most start out of sight. The
    // index is captured by value because the builders run long after the loop has moved on.
    for (qsizetype i = 0; i < 40; ++i)
        entries.append({QSize(100, 50), [&made, i](QWidget *parent) {
                            made.append(i);
                            auto *entry = new QWidget(parent);
                            // The real height equals the size announced in the entry, so making an
                            // entry moves none of the others.
                            entry->setFixedHeight(50);
                            return entry;
                        }});
    stack->setEntries(entries);
    area.show();
    settle();
    // As many as were made, they must be the first ones without a gap, which the loop below checks
    // by index.
    const qsizetype atFirst = made.size();
    EXPECT_GT(atFirst, 0);
    for (qsizetype i = 0; i < atFirst; ++i)
        EXPECT_NE(stack->widget(i), nullptr) << "entry " << i << " made before the first paint";

    made.clear();
    QScrollBar *bar = area.verticalScrollBar();
    // 20 * 50 = 1000 brings entry 20 to the top edge of the viewport.
    bar->setValue(20 * 50);
    EXPECT_TRUE(made.isEmpty()) << "the scroll's own turn makes nothing";
    QCoreApplication::processEvents();
    ASSERT_EQ(made.size(), 1) << "one a turn";
    // The reach also covers entries just above and below, but the one in sight is made before
    // them.
    EXPECT_EQ(made.first(), 20) << "in sight first";
    // At one entry a turn, forty turns are enough even if all forty had to be made.
    for (int turn = 0; turn < 40; ++turn)
        QCoreApplication::processEvents();
    // No margins or spacing: entry i stands at 50 i.
    const int top = bar->value();
    for (qsizetype i = 0; i < stack->count(); ++i) {
        const int y = int(i * 50);
        // True when the entry overlaps the visible part. With the top at 1000 and a viewport 190
        // high, entry 19 ends at 1000 and is out, entries 20 to 23 are in, and entry 24 starts at
        // 1200 and is out.
        if (y + 50 > top && y < top + area.viewport()->height()) {
            EXPECT_NE(stack->widget(i), nullptr) << "entry " << i << " in sight, made once settled";
        }
    }
    EXPECT_EQ(std::count(made.cbegin(), made.cend(), 20), 1) << "each made once";

    // Given anew, the entries in sight are made at once again.
    made.clear();
    // The bar still stands where the scroll left it, so entry 20 is among those made, and it is
    // there before a single event has been processed.
    stack->setEntries(entries);
    EXPECT_FALSE(made.isEmpty());
    EXPECT_NE(stack->widget(20), nullptr);
}

TEST_F(BoardLayoutViewsTest, APageOutOfSightLetsGoOfItsLayoutsAndMakesThemAgainWhenShown)
{
    auto p = page();
    ASSERT_TRUE(viewApplied(*p));
    p->layoutButtons().at(1)->click();
    p->model().setGroupBy(std::nullopt);
    // Watches the pane without owning it; it turns null once the page has deleted it.
    const QPointer<BoardLayoutPane> pane = p->currentPane();
    ASSERT_NE(pane.data(), nullptr);
    EXPECT_EQ(p->model().rowCount(), 0) << "every layout is a pane: the page keeps no list of rows";
    // Hiding is enough to drop the pane; `settle` is needed for a deletion that was only
    // scheduled.
    p->hide();
    settle();
    EXPECT_TRUE(pane.isNull());
    p->show();
    settle();
    // Asked for again because the earlier pane is gone; the layout chosen before the page was
    // hidden must come back.
    auto *columns = dynamic_cast<BoardColumnsView *>(p->currentPane());
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->cards().size(), p->model().items()->items.size());
    EXPECT_FALSE(columns->cardLists().isEmpty());
}

TEST(BoardCardModelTest, ACardIsWorkedOutWhenFirstReadAndMeasuredOncePerWidth)
{
    int made = 0;
    BoardCardModel model;
    // The model gets a count and a way to build a card by row, not the cards. The counter shows
    // when a card is really built.
    model.setCards(3, [&made](qsizetype row) {
        ++made;
        BoardCardData card;
        card.item.id = QStringLiteral("PVTI_%1").arg(row);
        card.item.title = QStringLiteral("Card %1").arg(row);
        return card;
    });
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(model.card(1).item.id, QStringLiteral("PVTI_1"));
    // A second read of the same row through another way in; the count of 1 below shows that the
    // built card was kept.
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Card 1"));
    EXPECT_EQ(made, 1);

    int measured = 0;
    // A made-up height that is easy to check: "Card 1" has 6 characters, so a width of 200 gives
    // 206 and one of 300 gives 306.
    const auto measure = [&measured](const BoardCardData &card, int width) {
        ++measured;
        return int(card.item.title.size()) + width;
    };
    EXPECT_EQ(model.height(1, 200, measure), 206);
    EXPECT_EQ(model.height(1, 200, measure), 206);
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(model.height(1, 300, measure), 306) << "another width, another height";
    EXPECT_EQ(measured, 2);
    // Measuring at two widths used the card already built.
    EXPECT_EQ(made, 1);
}


TEST(BoardCardDelegateTest, ATitleWrapsAtWordsToThreeLinesAtMostAndTheCardIsAsTallAsItsLines)
{
    AvatarCache avatars;
    BoardCardList list(avatars);
    // The width must be fixed before the heights are asked for, since it decides where the titles
    // wrap.
    list.setFixedWidth(274);
    const auto card = [](const QString &title) {
        BoardCardData data;
        data.item.id = title;
        data.item.title = title;
        return data;
    };
    const QString word = QStringLiteral("Refactor ");
    // By row: one line, five words, nine words, forty words, nine words after accented ones, and a
    // single unbroken word of 200 letters.
    QList<BoardCardData> cards{card(QStringLiteral("Fix login")), card(word.repeated(5)), card(word.repeated(9)),
                               card(word.repeated(40)), card(QStringLiteral("Ünïcödé çafé ") + word.repeated(9)),
                               card(QStringLiteral("W").repeated(200))};
    list.setCards(cards);
    QStyleOptionViewItem option;
    option.widget = &list;
    QList<int> heights;
    // Asks the delegate directly, so the list need not be shown or painted.
    for (int row = 0; row < list.cards().rowCount(); ++row)
        heights.append(list.itemDelegate()->sizeHint(option, list.cards().index(row)).height());
    const int line = QFontMetrics(theme::font(TextStyle::Body)).lineSpacing();
    EXPECT_LT(heights.at(0), heights.at(1)) << "five words wrap onto a second line";
    EXPECT_LT(heights.at(1), heights.at(2)) << "nine words wrap onto a third";
    EXPECT_EQ(heights.at(3), heights.at(2)) << "three lines at most";
    // Three lines against one: the difference is two line spacings, give or take 2 pixels for
    // rounding, so nothing but the title's lines changes the height.
    EXPECT_NEAR(heights.at(2) - heights.at(0), 2 * line, 2);
    EXPECT_EQ(heights.at(4), heights.at(2)) << "accented letters wrap the same way";
    EXPECT_EQ(heights.at(5), heights.at(2)) << "a word wider than a line is broken, three lines at most";
}

} // namespace

namespace {

// A column of `count` cards whose titles take one, two or three lines by turns, in a scroll area
// `seen` points tall, as a swimlane's column sits in the board layout.
struct LongColumn
{
    explicit LongColumn(qsizetype count, int seen = 400)
        : list(new BoardCardList(avatars))
    {
        const QString word = QStringLiteral("Refactor ");
        list->setFixedWidth(274);
        // The cards are built on demand after the constructor has returned, so the word is
        // captured by value.
        list->setCards(count, [word](qsizetype row) {
            BoardCardData card;
            card.item.id = QStringLiteral("PVTI_%1").arg(row);
            // The remainder by 3 picks the title: row 0 gets the short one, row 1 five words, row
            // 2 nine. Neighbouring cards thus differ in height, and an estimate is seldom a card's
            // own.
            card.item.title = row % 3 == 0 ? QStringLiteral("Fix login %1").arg(row) : word.repeated(row % 3 == 1 ? 5 : 9);
            return card;
        });
        // The scroll area takes ownership of the list, which is why `list` is a plain pointer that
        // is never deleted here.
        area.setWidget(list);
        area.resize(300, seen);
        area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
        settleAndPaint();
    }
    void settleAndPaint()
    {
        // Painting a card can measure it, which can change the layout and post more work, so
        // settling and painting alternate for several rounds. `repaint` paints at once, where
        // `update` would wait for a later turn.
        for (int round = 0; round < 4; ++round) {
            settle();
            area.viewport()->repaint();
        }
        settle();
    }
    //! The rows the part of the list in sight meets.
    QList<int> rowsInSight() const
    {
        // The viewport's rectangle in the list's coordinates; the list is the scrolled widget, so
        // its rows are placed in those same coordinates.
        const QRect seen(list->mapFrom(area.viewport(), QPoint(0, 0)), area.viewport()->size());
        QList<int> rows;
        for (int row = 0; row < list->cards().rowCount(); ++row)
            if (list->visualRect(list->cards().index(row)).intersects(seen))
                rows.append(row);
        return rows;
    }
    int measuredHeight(int row) const
    {
        // The height the delegate works out from the card itself, to hold against the height the
        // list has laid it out at, which may be an estimate.
        QStyleOptionViewItem option;
        option.widget = list;
        return list->itemDelegate()->sizeHint(option, list->cards().index(row)).height();
    }

    // Declared first so that it is built before the list that uses it and destroyed after the
    // scroll area, which deletes the list.
    AvatarCache avatars;
    QScrollArea area;
    BoardCardList *list;
};

} // namespace

TEST(BoardCardListTest, AColumnOfThousandsMeasuresASampleAndTheCardsInSight)
{
    LongColumn column(3000);
    const QList<int> seen = column.rowsInSight();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), 0);
    // The sample and the visible cards together stay far below the 3000 rows; measuring every card
    // would fail here.
    EXPECT_LT(column.list->cards().measured(), 60) << "cards out of sight are not measured to size the column";
    for (const int row : seen) {
        // A measurement belongs to a width, so the list's present content width is asked about.
        EXPECT_TRUE(column.list->cards().isMeasured(row, column.list->contentsRect().width())) << row;
        EXPECT_EQ(column.list->visualRect(column.list->cards().index(row)).height(), column.measuredHeight(row))
            << "a card in sight is laid out at its own height: " << row;
    }
    // The column is as tall as its cards are laid out, so that its last card can be reached.
    const QRect last = column.list->visualRect(column.list->cards().index(2999));
    // `QRect::bottom` is top + height - 1, so one is added to compare it with a height. A shorter
    // list would cut off the last card, a taller one leave a gap.
    EXPECT_EQ(column.list->height(), last.bottom() + 1);

    // Scrolled to its middle, the cards that come into sight are measured there and laid out at
    // their heights, the column made as tall as its cards are laid out again.
    QScrollBar *bar = column.area.verticalScrollBar();
    const qsizetype measuredAtTop = column.list->cards().measured();
    // Jumps over the rows in between; they need not be measured on the way.
    bar->setValue(bar->maximum() / 2);
    column.settleAndPaint();
    const QList<int> middle = column.rowsInSight();
    ASSERT_FALSE(middle.isEmpty());
    // Half of 3000 rows is about 1500; the margin down to 1000 allows for positions that rest on
    // estimated heights.
    EXPECT_GT(middle.first(), 1000);
    EXPECT_GT(column.list->cards().measured(), measuredAtTop) << "the cards in sight are measured as they come";
    for (const int row : middle)
        EXPECT_EQ(column.list->visualRect(column.list->cards().index(row)).height(), column.measuredHeight(row)) << row;
    EXPECT_EQ(column.list->height(), column.list->visualRect(column.list->cards().index(2999)).bottom() + 1);

    // Scrolled to its end, the last cards are measured and laid out at their heights, and the list
    // still reaches its last card.
    for (int round = 0; round < 3; ++round) {
        // Repeated because measuring the cards at the end changes the list's height, and the old
        // maximum is then no longer the end.
        bar->setValue(bar->maximum());
        column.settleAndPaint();
    }
    const QList<int> atEnd = column.rowsInSight();
    ASSERT_FALSE(atEnd.isEmpty());
    EXPECT_EQ(atEnd.last(), 2999);
    for (const int row : atEnd)
        EXPECT_EQ(column.list->visualRect(column.list->cards().index(row)).height(), column.measuredHeight(row)) << row;
    EXPECT_EQ(column.list->height(), column.list->visualRect(column.list->cards().index(2999)).bottom() + 1);
    // Three places have been visited, and the total still counts just the sample and the cards
    // seen there.
    EXPECT_LT(column.list->cards().measured(), 120);
}

TEST(BoardCardListTest, ARepaintDrawsTheCardsAsFirstLaidOutAndAnotherWidthLaysThemOutAgain)
{
    LongColumn column(300);
    const BoardCardModel &cards = column.list->cards();
    const QList<int> seen = column.rowsInSight();
    ASSERT_FALSE(seen.isEmpty());
    // More may be kept than are in sight, but none of the visible ones may be missing.
    EXPECT_GE(cards.looksKept(), seen.size()) << "each card in sight is laid out as it is painted";
    EXPECT_LT(cards.looksKept(), 60) << "the cards out of sight are not";

    // A hover, a drawer opening over the board or a scroll back repaints the cards in sight: each
    // is drawn as it was laid out.
    const quint64 made = cards.looksMade();
    // `looksMade` counts every layout ever made, so an equal number after the repaint means that
    // each card was drawn from what was kept.
    column.area.viewport()->repaint();
    column.settleAndPaint();
    EXPECT_EQ(cards.looksMade(), made);

    // At another width the cards in sight are laid out again, and only those at it are kept.
    column.list->setFixedWidth(200);
    // The wait lets the list lay itself out and paint at 200 before the counters are read.
    column.settleAndPaint();
    EXPECT_GT(cards.looksMade(), made);
    EXPECT_GE(cards.looksKept(), column.rowsInSight().size());
    // Had the looks of the old width stayed beside the new ones, the number kept would go on
    // growing with each change of width.
    EXPECT_LT(cards.looksKept(), 60);
}

TEST(BoardCardModelTest, ACardNotYetMeasuredIsLaidOutAtTheMeanOfASampleSpreadOverTheColumn)
{
    BoardCardModel model;
    model.setCards(100, [](qsizetype row) {
        BoardCardData card;
        card.item.id = QStringLiteral("PVTI_%1").arg(row);
        return card;
    });
    QList<qsizetype> sampled;
    // Cards in the first half are 100 points, the rest 200: a sample of the first cards alone
    // would lay the column out at 100.
    const auto measure = [&sampled](const BoardCardData &card, int) {
        // Drops the five characters of "PVTI_" and reads the row back from the id, as the
        // measuring function is given the card and not its row.
        const qsizetype row = card.item.id.mid(5).toLongLong();
        sampled.append(row);
        return row < 50 ? 100 : 200;
    };
    // Row 99 has not been measured, so it gets the mean of the sample. Spread evenly, half the
    // sample is 100 high and half 200, which gives 150.
    EXPECT_EQ(model.layoutHeight(99, 274, measure), 150);
    EXPECT_EQ(sampled.size(), BoardCardModel::kSample);
    EXPECT_EQ(model.measured(), BoardCardModel::kSample);
    // The last row sampled lies in the second half, so the sample does not stop at the top of the
    // column.
    EXPECT_GT(sampled.last(), 50);
    EXPECT_EQ(model.layoutHeight(0, 274, measure), 100) << "a sampled card keeps its own height";
    // `height` measures the card itself, where `layoutHeight` is content with the estimate; from
    // here on both give 200 for row 99.
    EXPECT_EQ(model.height(99, 274, measure), 200);
    EXPECT_EQ(model.layoutHeight(99, 274, measure), 200) << "once measured, its own height";
    EXPECT_EQ(model.layoutHeight(98, 274, measure), 150) << "the mean stays as more are measured";
    // The sample and row 99, which was not part of it; rows 98 and 0 were only looked up.
    EXPECT_EQ(model.measured(), BoardCardModel::kSample + 1);
    EXPECT_EQ(model.layoutHeight(98, 300, measure), 150) << "another width, another sample";
    // The measurements at 274 are dropped with the change of width, leaving just the new sample.
    EXPECT_EQ(model.measured(), BoardCardModel::kSample);
}

TEST_F(BoardLayoutViewsTest, ALayoutHoldsTheStoresItemsWithoutCopyingThemAndKeepsThemWhenTheStoreChanges)
{
    auto p = page();
    ASSERT_TRUE(viewApplied(*p));
    p->model().chooseSort(QStringLiteral("Title"));
    ASSERT_NE(p->model().items(), nullptr);
    const std::shared_ptr<const BoardPaneItems> held = BoardPaneItems::of(p->model());
    // `QList` shares its data until one side writes, so equal data pointers mean that no item was
    // copied.
    EXPECT_EQ(held->items.constData(), p->model().items()->items.constData()) << "the list is shared, no item copied";

    // The groups become places in that list, in the page's order.
    QStringList shown;
    // Each group lists positions in the held list instead of pointers; reading them back must give
    // the page's own groups, item by item.
    for (const BoardPaneItems::Group &group : held->places(p->model().groups()))
        for (const qsizetype place : group.rows)
            shown.append(held->items.at(place).id);
    QStringList expected;
    for (const boardlayout::Group &group : p->model().groups())
        for (const BoardItem *item : group.items)
            expected.append(item->id);
    // Two empty lists would be equal too.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(shown, expected);

    // A write the store records changes its list, not the one the layout holds.
    const auto withStatus = std::find_if(held->items.cbegin(), held->items.cend(),
                                         [](const BoardItem &item) { return item.value(QStringLiteral("Status")).has_value(); });
    ASSERT_NE(withStatus, held->items.cend());
    // The position is kept because the same place is read in both lists after the write.
    const qsizetype at = withStatus - held->items.cbegin();
    const std::optional<IssueFieldValue> before = withStatus->value(QStringLiteral("Status"));
    // Writing no value clears the item's Status in the store.
    m_projects.recordFieldWrite(acme, 1, withStatus->id, QStringLiteral("Status"), std::nullopt);
    ASSERT_NE(p->model().items(), nullptr);
    // The page now has a list of its own with other data, so the two can differ without either
    // disturbing the other.
    EXPECT_NE(held->items.constData(), p->model().items()->items.constData());
    // The held list still has the old status, while the next line finds the same place in the
    // store's list without one.
    EXPECT_EQ(held->items.at(at).value(QStringLiteral("Status")), before);
    EXPECT_FALSE(p->model().items()->items.at(at).value(QStringLiteral("Status")).has_value());
}
