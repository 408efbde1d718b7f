/*
 * Lays the overlay from kit::freezeFirstColumn over real, shown tables and checks by pixels,
 * geometry and signals that it stands in for the table's own first column. The fixture's overlay
 * shows only once its table is scrolled sideways, so tests that use it scroll first and let events
 * run. Clicks, menus and widths are then driven on one view and read from the other. Two tests
 * build their own tables: one with options that keep the overlay visible and share focus, one that
 * deletes the table under a surviving overlay.
 */
#include "ui/FrozenTableColumn.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

//! Three rows of ten columns 100 points wide, the first column's cells red (their texts end well
//! before x = 90), in a table 400 wide.
class FrozenTableColumnTest : public ::testing::Test
{
protected:
    // Freezes the column while the table is still hidden and unsized, so the overlay has to follow
    // the later resize and show. A failed assertion here ends the test before its body runs.
    void SetUp() override
    {
        m_model.setRowCount(3);
        m_model.setColumnCount(10);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 10; ++column) {
                auto *item = new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column));
                if (column == 0)
                    item->setBackground(Qt::red);
                m_model.setItem(row, column, item);
            }
        m_table.setModel(&m_model);
        m_table.verticalHeader()->hide();
        // Qt emits customContextMenuRequested only under this policy; without it the menu test
        // would count no signal.
        m_table.setContextMenuPolicy(Qt::CustomContextMenu);
        for (int column = 0; column < 10; ++column)
            m_table.setColumnWidth(column, 100);
        m_frozen = kit::freezeFirstColumn(&m_table);
        m_table.resize(400, 200);
        m_table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_table));
    }

    //! The colour the table shows at `x` in the middle of row `row` of its viewport.
    QColor shownAt(int x, int row)
    {
        // Grabbing the table renders its child widgets too, so the overlay's pixels are in the
        // picture. The point is given in viewport coordinates and has to be moved by the
        // viewport's offset within the table, past the heading and frame.
        const QImage shot = m_table.grab().toImage();
        const QPoint inViewport(x, m_table.rowViewportPosition(row) + m_table.rowHeight(row) / 2);
        return shot.pixelColor(m_table.viewport()->mapTo(&m_table, inViewport));
    }

    QStandardItemModel m_model;
    QTableView m_table;
    QTableView *m_frozen = nullptr;
};

} // namespace

TEST_F(FrozenTableColumnTest, TheFirstColumnStaysInViewWhileScrolledSideways)
{
    ASSERT_GT(m_table.horizontalScrollBar()->maximum(), 0) << "the fixture scrolls sideways";
    EXPECT_FALSE(m_frozen->isVisible()) << "unscrolled, the table shows its own first column";
    EXPECT_EQ(shownAt(90, 1), QColor(Qt::red));

    struct Case
    {
        const char *name;
        int scroll;
    };
    // Scrolled by item, a value of 1 moves a whole column of 100. Scrolled by pixel, column 0
    // would still span -1 to 98 and the columnAt(90) check would fail.
    const QList<Case> cases{{"scrolled a little", 1}, {"scrolled to the far end", m_table.horizontalScrollBar()->maximum()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_table.horizontalScrollBar()->setValue(c.scroll);
        QApplication::processEvents();
        EXPECT_NE(m_table.columnAt(90), 0) << "the table's own first column has moved away";
        ASSERT_TRUE(m_frozen->isVisible());
        EXPECT_EQ(m_frozen->geometry().left(), m_table.viewport()->geometry().left());
        EXPECT_EQ(m_frozen->width(), 100);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(shownAt(90, row), QColor(Qt::red)) << "row " << row << " shows its first cell";
        EXPECT_NE(shownAt(150, 1), QColor(Qt::red)) << "the other columns still show beside it";
        const QWidget *edge = m_table.findChild<QWidget *>(m_frozen->objectName() + QStringLiteral("Edge"));
        ASSERT_NE(edge, nullptr);
        EXPECT_TRUE(edge->isVisible());
        // QRect::right() is left + width - 1: with left 1 and width 100 it is 100, and the line
        // starts at 101.
        EXPECT_EQ(edge->geometry().left(), m_frozen->geometry().right() + 1) << "a line along the column's edge";
        // Equal origins need equal heading heights as well as equal left edges; the menu test
        // relies on this to read an overlay point in the table.
        EXPECT_EQ(m_frozen->viewport()->mapTo(&m_table, QPoint(0, 0)), m_table.viewport()->mapTo(&m_table, QPoint(0, 0)))
            << "a point is the same in the overlay and the table";
    }

    m_table.horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_FALSE(m_frozen->isVisible());
    EXPECT_FALSE(m_table.findChild<QWidget *>(m_frozen->objectName() + QStringLiteral("Edge"))->isVisible());
}

TEST_F(FrozenTableColumnTest, AClickOrAMenuOnTheOverlayIsTheTables)
{
    m_table.horizontalScrollBar()->setValue(m_table.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(m_frozen->isVisible());
    QSignalSpy clicked(&m_table, &QAbstractItemView::clicked);
    QSignalSpy menu(&m_table, &QWidget::customContextMenuRequested);
    const QPoint inRow2(20, m_frozen->rowViewportPosition(2) + 5);
    QTest::mouseClick(m_frozen->viewport(), Qt::LeftButton, {}, inRow2);
    ASSERT_EQ(clicked.size(), 1);
    // At x = 20 the scrolled table has a later column under the overlay, so the index has to come
    // from the overlay's cell, not from the same point in the table.
    EXPECT_EQ(clicked.first().first().value<QModelIndex>(), m_model.index(2, 0));

    QContextMenuEvent event(QContextMenuEvent::Mouse, inRow2, m_frozen->viewport()->mapToGlobal(inRow2));
    QApplication::sendEvent(m_frozen->viewport(), &event);
    ASSERT_EQ(menu.size(), 1);
    const QPoint at = menu.first().first().toPoint();
    EXPECT_EQ(m_table.indexAt(at).row(), 2) << "the point names the same row in the table";
}

TEST_F(FrozenTableColumnTest, TheOverlayShowsTheFirstShownColumnAndResizesItBothWays)
{
    m_table.horizontalScrollBar()->setValue(m_table.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(m_frozen->isVisible());
    EXPECT_EQ(kit::frozenColumnOf(m_frozen), 0);

    m_table.setColumnHidden(0, true);
    EXPECT_EQ(kit::frozenColumnOf(m_frozen), 1) << "the first column hidden, the next one is the first shown";
    EXPECT_FALSE(m_frozen->isColumnHidden(1));
    EXPECT_TRUE(m_frozen->isColumnHidden(0));

    QHeaderView *header = m_table.horizontalHeader();
    // moveSection takes visual positions while frozenColumnOf gives the logical column, so column
    // 7 is translated first and still answers to 7 at position 0.
    header->moveSection(header->visualIndex(7), 0);
    EXPECT_EQ(kit::frozenColumnOf(m_frozen), 7) << "moved to the front";
    EXPECT_FALSE(m_frozen->isColumnHidden(7));

    header->resizeSection(7, 140);
    EXPECT_EQ(m_frozen->columnWidth(7), 140);
    EXPECT_EQ(m_frozen->width(), 140);
    // 140 came from the table's side and 120 comes from the overlay's: the widths differ, so a
    // stale value on either side shows.
    m_frozen->horizontalHeader()->resizeSection(7, 120);
    EXPECT_EQ(header->sectionSize(7), 120) << "resized through the overlay's heading, the table's column follows";
    EXPECT_EQ(m_frozen->width(), 120);
    EXPECT_EQ(m_frozen->horizontalHeader()->height(), header->height());
}

TEST_F(FrozenTableColumnTest, ARowPickedInTheOverlayKeepsTheTableWhereItWas)
{
    m_table.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    QScrollBar *sideways = m_table.horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(m_frozen->isVisible());
    // Making a cell current ordinarily scrolls a view to it, and a cell in column 0 would pull the
    // bar back to 0. The value is noted before the click to show that it stays.
    const int scrolled = sideways->value();
    ASSERT_GT(scrolled, 0);
    const QPoint inRow1(20, m_frozen->rowViewportPosition(1) + 5);
    QTest::mouseClick(m_frozen->viewport(), Qt::LeftButton, {}, inRow1);
    EXPECT_EQ(m_table.currentIndex().row(), 1);
    EXPECT_EQ(sideways->value(), scrolled);
    EXPECT_EQ(m_frozen->focusPolicy(), Qt::NoFocus) << "not sharing the table's focus, it never takes one";
}

TEST_F(FrozenTableColumnTest, TheOverlaysHeadingHandsItsMenuAndDoubleClickToTheTablesHeader)
{
    QTableView table;
    QStandardItemModel model(2, 6);
    table.setModel(&model);
    table.horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int column = 0; column < 6; ++column)
        table.setColumnWidth(column, 100);
    QTableView *frozen = kit::freezeFirstColumn(&table, {.alwaysShown = true, .sharesFocus = true});
    // Six columns of 100 in a width of 300 could scroll, but the bar is left at 0, so only
    // alwaysShown accounts for the overlay being visible.
    table.resize(300, 150);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    ASSERT_TRUE(frozen->isVisible()) << "shown though the table is not scrolled";
    EXPECT_EQ(frozen->focusProxy(), &table) << "the table takes the focus for it";
    QHeaderView *heading = frozen->horizontalHeader();
    QSignalSpy menu(table.horizontalHeader(), &QWidget::customContextMenuRequested);
    QSignalSpy doubled(table.horizontalHeader(), &QHeaderView::sectionDoubleClicked);
    const QPoint at(40, heading->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, heading->mapToGlobal(at));
    QApplication::sendEvent(heading->viewport(), &event);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(table.horizontalHeader()->logicalIndexAt(menu.first().first().toPoint()), 0);
    QTest::mouseDClick(heading->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(doubled.size(), 1);
    EXPECT_EQ(doubled.first().first().toInt(), 0);
}

TEST(FrozenTableColumnTeardown, AnOverlayOutlivingItsTableStillFollowsItsModelAndAsksNothingOfTheTable)
{
    QStandardItemModel model(3, 4);
    QWidget holder;
    // On the heap because the test deletes it itself; the overlay, once moved, belongs to holder
    // and goes with it.
    auto *table = new QTableView;
    table->setModel(&model);
    QTableView *overlay = kit::freezeFirstColumn(table, {.alwaysShown = true});
    table->resize(300, 200);
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    // As a page taken apart in slices does: the overlay moves out before the table goes.
    overlay->setParent(&holder);
    delete table;
    // Four columns become five by the insertion at the front and six by the count, so the overlay
    // gets column changes with its table already gone.
    model.insertColumn(0);
    model.setColumnCount(6);
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->horizontalHeader()->count(), 6) << "the overlay still follows its model";
    EXPECT_EQ(kit::frozenColumnOf(overlay), -1) << "with no table, no column of it is shown";
}
