// The frozen first column over a table of sections, offscreen, driven as a user would: scrolled
// sideways and down, clicked, its menus asked for, its columns resized, moved, hidden and sorted.
#include "ui/FrozenColumn.h"

#include "platform/Theme.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// At 150 pixels each, six columns come to 900 in a table 420 wide, so there is always something to
// scroll to sideways.
constexpr int columns = 6;
// Two sections of 40 items and a heading each make 82 rows when both are open, far more than 300
// pixels of height can show.
constexpr int rowsPerSection = 40;

class FrozenColumnTest : public testing::Test
{
protected:
    FrozenColumnTest()
    {
        // Each heading gets an item in all six columns, and the item rows hang from its first
        // cell, since a tree view shows only the children of column 0.
        m_model.setColumnCount(columns);
        for (int section = 0; section < 2; ++section) {
            QList<QStandardItem *> heading{new QStandardItem(QStringLiteral("Section %1").arg(section))};
            for (int column = 1; column < columns; ++column)
                heading.append(new QStandardItem);
            for (int row = 0; row < rowsPerSection; ++row) {
                QList<QStandardItem *> cells;
                // The row number is padded to two digits so that sorting by text keeps row order:
                // "r02" comes before "r10".
                for (int column = 0; column < columns; ++column)
                    cells.append(new QStandardItem(QStringLiteral("s%1 r%2 c%3").arg(section).arg(row, 2, 10, QLatin1Char('0')).arg(column)));
                heading.first()->appendRow(cells);
            }
            m_model.appendRow(heading);
        }
        m_table.setModel(&m_model);
        m_table.setRootIsDecorated(false);
        m_table.setUniformRowHeights(true);
        m_table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_table.setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table.setContextMenuPolicy(Qt::CustomContextMenu);
        // A stretched last section would change its width with the table's, while the tests count
        // on columns of exactly 150.
        m_table.header()->setStretchLastSection(false);
        m_table.header()->setSectionsMovable(true);
        for (int column = 0; column < columns; ++column)
            m_table.header()->resizeSection(column, 150);
        m_table.resize(420, 300);
        // One section is opened before the frozen column exists and the other after, so both
        // taking over the present state and following later changes are covered.
        m_table.expand(m_model.index(0, 0));
        m_frozen = std::make_unique<FrozenColumn>(&m_table);
        // Opened after the frozen column was made: it follows.
        m_table.expand(m_model.index(1, 0));
        m_table.show();
        // An EXPECT, because gtest's ASSERT macros return from the function and can't be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_table));
    }

    //! The row of the table at `y` of its viewport, as the frozen column and the table show it.
    std::pair<QModelIndex, QModelIndex> rowsAt(int y) const
    {
        // `y` goes up from the table's viewport to the table and down into the frozen viewport, so
        // both lookups are on the same line of the screen even if the two viewports start at
        // different heights. The table is asked near its right edge, clear of the frozen column,
        // so its index is in another column and callers go to the wanted one with siblingAtColumn.
        const QPoint inFrozen = m_frozen->viewport()->mapFrom(&m_table, m_table.viewport()->mapTo(&m_table, QPoint(5, y)));
        return {m_frozen->indexAt(inFrozen), m_table.indexAt(QPoint(m_table.viewport()->width() - 5, y))};
    }

    // The order matters: members are destroyed from the last up, so the frozen column goes before
    // the table it lies in, and the table before its model.
    QStandardItemModel m_model;
    QTreeView m_table;
    std::unique_ptr<FrozenColumn> m_frozen;
};

TEST_F(FrozenColumnTest, ScrolledSidewaysTheFirstColumnStaysAtTheLeadingEdgeWithTheSameRows)
{
    QScrollBar *sideways = m_table.horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    // The table's own first column now starts left of its viewport, so what stands at the edge
    // below can only be the frozen one.
    ASSERT_LT(m_table.header()->sectionViewportPosition(0), 0);

    EXPECT_EQ(m_frozen->column(), 0);
    EXPECT_TRUE(m_frozen->isVisible());
    EXPECT_EQ(m_frozen->mapTo(&m_table, QPoint(0, 0)).x(), m_table.viewport()->geometry().left());
    EXPECT_EQ(m_frozen->header()->sectionViewportPosition(0), 0);
    // Headers and viewports must each start at the same height, or the rows would be out of line
    // even with equal scroll values.
    EXPECT_EQ(m_frozen->header()->mapTo(&m_table, QPoint(0, 0)).y(), m_table.header()->mapTo(&m_table, QPoint(0, 0)).y());
    EXPECT_EQ(m_frozen->width(), 150);
    EXPECT_EQ(m_frozen->viewport()->mapTo(&m_table, QPoint(0, 0)).y(), m_table.viewport()->mapTo(&m_table, QPoint(0, 0)).y());
    for (int column = 1; column < columns; ++column)
        EXPECT_TRUE(m_frozen->isColumnHidden(column)) << column;

    // Every row in view, headings and items, is the table's row on the same line.
    int compared = 0;
    for (int y = 2; y < m_table.viewport()->height(); y += 7) {
        const auto [frozen, table] = rowsAt(y);
        ASSERT_TRUE(table.isValid()) << y;
        ASSERT_TRUE(frozen.isValid()) << y;
        // A row number alone would not do: row 2 exists in both sections, so the parent is
        // compared too.
        EXPECT_EQ(frozen.row(), table.row()) << y;
        EXPECT_EQ(frozen.parent(), table.parent()) << y;
        EXPECT_EQ(frozen.column(), 0);
        EXPECT_EQ(frozen.data().toString(), table.siblingAtColumn(0).data().toString()) << y;
        ++compared;
    }
    // Guards against a loop that hardly ran: the 21st comparison is at y = 2 + 20 * 7 = 142, so
    // the viewport must be taller than that.
    EXPECT_GT(compared, 20);
}

TEST_F(FrozenColumnTest, ScrollingDownEitherOfThemScrollsBoth)
{
    m_table.verticalScrollBar()->setValue(m_table.verticalScrollBar()->maximum());
    EXPECT_EQ(m_frozen->verticalScrollBar()->value(), m_table.verticalScrollBar()->value());
    const auto [lastFrozen, lastTable] = rowsAt(m_table.viewport()->height() - 3);
    EXPECT_EQ(lastFrozen.data().toString(), QStringLiteral("s1 r39 c0"));
    EXPECT_EQ(lastTable.siblingAtColumn(0).data().toString(), QStringLiteral("s1 r39 c0"));

    // A wheel over the frozen column moves the table too.
    m_frozen->verticalScrollBar()->setValue(3);
    // Equal values mean equal places only while both bars count in the same unit; the rows are
    // compared next to prove it.
    EXPECT_EQ(m_table.verticalScrollBar()->value(), 3);
    const auto [frozen, table] = rowsAt(2);
    EXPECT_EQ(frozen.row(), table.row());
    EXPECT_EQ(frozen.parent(), table.parent());
}

TEST_F(FrozenColumnTest, AClickThereSelectsTheTablesRowAndItsMenuIsTheTables)
{
    QSignalSpy clicked(&m_table, &QAbstractItemView::clicked);
    QSignalSpy menus(&m_table, &QWidget::customContextMenuRequested);
    const QModelIndex third = m_model.index(2, 0, m_model.index(0, 0));
    const QPoint at = m_frozen->visualRect(third).center();
    m_table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_table));
    // Activating the window may have given the table the focus, so it is cleared first; having it
    // afterwards is then the click's doing.
    m_table.clearFocus();
    ASSERT_FALSE(m_table.hasFocus());
    QTest::mouseClick(m_frozen->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(m_table.hasFocus()) << "the keys go to the table, as after a click on it";

    EXPECT_TRUE(m_table.selectionModel()->isRowSelected(2, m_model.index(0, 0)));
    EXPECT_EQ(m_table.selectionModel()->currentIndex().row(), 2);
    // Exactly one: the table must announce a click that landed on the frozen viewport, and not
    // twice.
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toModelIndex(), third);
    EXPECT_EQ(m_frozen->focusPolicy(), Qt::NoFocus);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, m_frozen->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(m_frozen->viewport(), &menu);
    ASSERT_EQ(menus.size(), 1);
    // The position in the signal is read in the table's viewport coordinates, so one left in
    // another widget's coordinates could name the wrong row.
    const QModelIndex asked = m_table.indexAt(menus.first().first().toPoint());
    EXPECT_EQ(asked.row(), 2);
    EXPECT_EQ(asked.parent(), m_model.index(0, 0));
}

//! Counts the keys pressed on what it watches.
class KeyCount final : public QObject
{
public:
    int pressed = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++pressed;
        // The base class returns false, which lets the key go on to the table; swallowed here, End
        // would scroll nothing.
        return QObject::eventFilter(watched, event);
    }
};

// A key sent to the frozen column is the table's, which scrolls both.
TEST_F(FrozenColumnTest, AKeyThereIsTheTables)
{
    KeyCount keys;
    m_table.installEventFilter(&keys);
    QTest::keyClick(m_frozen.get(), Qt::Key_End);
    // One press must arrive once; a key both handled and passed on again would count 2.
    EXPECT_EQ(keys.pressed, 1);
    EXPECT_EQ(m_table.verticalScrollBar()->value(), m_table.verticalScrollBar()->maximum());
    EXPECT_EQ(m_frozen->verticalScrollBar()->value(), m_table.verticalScrollBar()->value());
}

// The table holds the focus for both, and a selected row reads alike across the two.
TEST_F(FrozenColumnTest, ASelectedRowIsDrawnAsTheTableDrawsIt)
{
    // The application's palette: a selection out of focus is grey.
    m_table.setPalette(theme::palette(Appearance::Light));
    // A selection's colour depends on the focus, so the table must hold it before either picture
    // is taken.
    m_table.activateWindow();
    m_table.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_table));
    ASSERT_TRUE(m_table.hasFocus());
    const QModelIndex second = m_model.index(1, 0, m_model.index(0, 0));
    // With the Rows flag the selection covers columns 0 and 1 alike, which is what lets their
    // colours be compared.
    m_table.selectionModel()->select(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QRect inFrozen = m_frozen->visualRect(second);
    // Column 1, since the table's own column 0 lies under the frozen one.
    const QRect inTable = m_table.visualRect(second.siblingAtColumn(1));
    ASSERT_EQ(inFrozen.center().y(), inTable.center().y());
    const QImage frozen = m_frozen->viewport()->grab().toImage();
    const QImage table = m_table.viewport()->grab().toImage();
    // Past the end of each cell's short text.
    const QColor selected = table.pixelColor(inTable.right() - 8, inTable.center().y());
    EXPECT_EQ(frozen.pixelColor(inFrozen.right() - 8, inFrozen.center().y()), selected);
    // An unselected row must differ, or the match above would also hold with no selection drawn at
    // all.
    EXPECT_NE(frozen.pixelColor(inFrozen.right() - 8, m_frozen->visualRect(m_model.index(4, 0, m_model.index(0, 0))).center().y()),
              selected);
}

TEST_F(FrozenColumnTest, ItFollowsTheWidthOrderAndVisibilityOfTheTablesColumns)
{
    m_table.header()->resizeSection(0, 190);
    EXPECT_EQ(m_frozen->width(), 190);
    EXPECT_EQ(m_frozen->header()->sectionSize(0), 190);

    // Drawn wider on the frozen header, the table's column widens.
    m_frozen->header()->resizeSection(0, 170);
    EXPECT_EQ(m_table.header()->sectionSize(0), 170);
    EXPECT_EQ(m_frozen->width(), 170);

    // moveSection takes visual places, not column numbers. The order becomes 3, 0, 1, 2, 4, 5, and
    // the frozen column is the first of these.
    m_table.header()->moveSection(m_table.header()->visualIndex(3), 0);
    EXPECT_EQ(m_frozen->column(), 3);
    EXPECT_FALSE(m_frozen->isColumnHidden(3));
    EXPECT_TRUE(m_frozen->isColumnHidden(0));
    EXPECT_EQ(rowsAt(30).first.data().toString(), rowsAt(30).second.siblingAtColumn(3).data().toString());

    // With 3 hidden the first visible column is 0 again, at the 170 it was last given.
    m_table.header()->setSectionHidden(3, true);
    EXPECT_EQ(m_frozen->column(), 0);
    EXPECT_FALSE(m_frozen->isColumnHidden(0));
    EXPECT_EQ(m_frozen->width(), 170);

    // Never wider than the table shows.
    m_table.header()->resizeSection(0, 2000);
    EXPECT_EQ(m_frozen->width(), m_table.viewport()->width());
}

TEST_F(FrozenColumnTest, ClickingItsHeaderSortsTheTable)
{
    m_table.setSortingEnabled(true);
    // Starting from column 2 makes the first click a change of column, and the second a change of
    // order only.
    m_table.header()->setSortIndicator(2, Qt::AscendingOrder);
    EXPECT_EQ(m_frozen->header()->sortIndicatorSection(), 2);

    // Twenty pixels in, away from the section's edge, where a press would start a resize instead
    // of a sort.
    const QPoint heading(m_frozen->header()->sectionViewportPosition(0) + 20, m_frozen->header()->height() / 2);
    QTest::mouseClick(m_frozen->header()->viewport(), Qt::LeftButton, {}, heading);
    EXPECT_EQ(m_table.header()->sortIndicatorSection(), 0);
    // The order is read rather than assumed, so the test holds whichever way the first click
    // sorts.
    const Qt::SortOrder first = m_table.header()->sortIndicatorOrder();
    // Looked up anew at each call, because sorting moves the rows. The sections are sorted too:
    // descending, the first item is "s1 r39 c0", so only the row part of the text is checked.
    const auto firstItem = [this] { return m_model.index(0, 0, m_model.index(0, 0)).data().toString(); };
    EXPECT_TRUE(firstItem().contains(first == Qt::AscendingOrder ? QStringLiteral(" r00 ") : QStringLiteral(" r39 "))) << firstItem().toStdString();

    QTest::mouseClick(m_frozen->header()->viewport(), Qt::LeftButton, {}, heading);
    EXPECT_EQ(m_table.header()->sortIndicatorSection(), 0);
    EXPECT_NE(m_table.header()->sortIndicatorOrder(), first);
    EXPECT_TRUE(firstItem().contains(first == Qt::AscendingOrder ? QStringLiteral(" r39 ") : QStringLiteral(" r00 "))) << firstItem().toStdString();
}

TEST_F(FrozenColumnTest, ASectionClosedOrOpenedInTheTableIsSoThere)
{
    m_table.collapse(m_model.index(0, 0));
    EXPECT_FALSE(m_frozen->isExpanded(m_model.index(0, 0)));
    m_table.expand(m_model.index(0, 0));
    EXPECT_TRUE(m_frozen->isExpanded(m_model.index(0, 0)));
    // The second section was never touched, so closing and opening the first must leave it open.
    EXPECT_TRUE(m_frozen->isExpanded(m_model.index(1, 0)));
}

} // namespace
