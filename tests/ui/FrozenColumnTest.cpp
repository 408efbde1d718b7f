// A table's frozen first column offscreen: scrolled sideways, the names stay in view and answer
// clicks, sorts and the vertical scroll as the table does.
#include "ui/FrozenColumn.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

namespace {

struct Table
{
    QStandardItemModel model{40, 5};
    QTreeView view;
    QTreeView *frozen = nullptr;

    Table()
    {
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                model.setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row, 2, 10, QLatin1Char('0')).arg(column)));
        view.setModel(&model);
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSortingEnabled(true);
        view.header()->setSortIndicator(-1, Qt::AscendingOrder);
        view.header()->setStretchLastSection(false);
        for (int column = 0; column < model.columnCount(); ++column)
            view.setColumnWidth(column, 150);
        frozen = kit::freezeFirstColumn(&view);
        view.resize(400, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void scrollSideways(int to)
    {
        view.horizontalScrollBar()->setValue(to);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(FrozenColumn, ShowsOnlyWhileTheTableIsScrolledSideways)
{
    Table table;
    ASSERT_GT(table.view.horizontalScrollBar()->maximum(), 0) << "five columns of 150 are wider than 400";
    EXPECT_FALSE(table.frozen->isVisible()) << "at the left end the table shows its first column itself";

    table.scrollSideways(table.view.horizontalScrollBar()->maximum());
    ASSERT_TRUE(table.frozen->isVisible());
    const QRect over = table.frozen->geometry();
    EXPECT_EQ(over.left(), table.view.viewport()->geometry().left());
    EXPECT_EQ(over.width(), 150);
    EXPECT_EQ(over.bottom(), table.view.viewport()->geometry().bottom());
    for (int column = 1; column < table.model.columnCount(); ++column)
        EXPECT_TRUE(table.frozen->isColumnHidden(column)) << column;
    // The names are where they were before the scroll.
    const QModelIndex third = table.model.index(3, 0);
    EXPECT_EQ(table.frozen->indexAt(QPoint(10, table.view.visualRect(third).center().y())), third);

    table.scrollSideways(0);
    EXPECT_FALSE(table.frozen->isVisible());
}

TEST(FrozenColumn, FollowsTheTablesVerticalScrollAndItsFirstColumnsWidth)
{
    Table table;
    table.scrollSideways(100);
    table.view.verticalScrollBar()->setValue(table.view.verticalScrollBar()->maximum());
    EXPECT_EQ(table.frozen->verticalScrollBar()->value(), table.view.verticalScrollBar()->value());
    const QModelIndex last = table.model.index(table.model.rowCount() - 1, 0);
    EXPECT_EQ(table.frozen->visualRect(last).top(), table.view.visualRect(last).top());

    table.view.setColumnWidth(0, 120);
    EXPECT_EQ(table.frozen->width(), 120);
    // Another column moved first becomes the one kept in view.
    table.view.header()->moveSection(table.view.header()->visualIndex(2), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(table.frozen->isColumnHidden(2));
    EXPECT_TRUE(table.frozen->isColumnHidden(0));
}

TEST(FrozenColumn, ClicksAndSortsOnItAreTheTables)
{
    Table table;
    table.scrollSideways(table.view.horizontalScrollBar()->maximum());
    QSignalSpy clicked(&table.view, &QAbstractItemView::clicked);
    const QModelIndex fifth = table.model.index(5, 0);
    QTest::mouseClick(table.frozen->viewport(), Qt::LeftButton, {}, table.frozen->visualRect(fifth).center());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toModelIndex(), fifth);
    EXPECT_TRUE(table.view.selectionModel()->isRowSelected(5, {}));

    const QRect heading(table.frozen->header()->sectionViewportPosition(0), 0, 150, table.frozen->header()->height());
    QTest::mouseClick(table.frozen->header()->viewport(), Qt::LeftButton, {}, heading.center());
    EXPECT_EQ(table.view.header()->sortIndicatorSection(), 0);
    EXPECT_EQ(table.view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(table.frozen->header()->viewport(), Qt::LeftButton, {}, heading.center());
    EXPECT_EQ(table.view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(table.model.index(0, 0).data().toString(), QStringLiteral("r39c0")) << "the table sorted itself";
}

// A table of groups: the overlay opens the groups the table has open, so each name stands beside
// its row, and a group closed in the table closes in the overlay too.
TEST(FrozenColumn, OpensAndClosesTheGroupsAsTheTableHasThem)
{
    QStandardItemModel model(0, 4);
    for (int group = 0; group < 2; ++group) {
        QList<QStandardItem *> heading{new QStandardItem(QStringLiteral("Group %1").arg(group))};
        for (int row = 0; row < 30; ++row) {
            QList<QStandardItem *> cells;
            for (int column = 0; column < 4; ++column)
                cells.append(new QStandardItem(QStringLiteral("g%1r%2c%3").arg(group).arg(row).arg(column)));
            heading.first()->appendRow(cells);
        }
        model.appendRow(heading);
    }
    QTreeView view;
    view.setModel(&model);
    view.header()->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column)
        view.setColumnWidth(column, 160);
    QTreeView *frozen = kit::freezeFirstColumn(&view);
    view.expandAll();
    view.setFirstColumnSpanned(0, {}, true);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(frozen->isVisible());
    const QModelIndex group = model.index(1, 0);
    EXPECT_TRUE(frozen->isExpanded(group));
    EXPECT_TRUE(frozen->isFirstColumnSpanned(0, {}));
    const QModelIndex child = model.index(3, 0, group);
    EXPECT_EQ(frozen->visualRect(child).top(), view.visualRect(child).top());
    EXPECT_EQ(frozen->indexAt(QPoint(10, view.visualRect(child).center().y())), child);

    view.collapse(group);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frozen->isExpanded(group));
}
