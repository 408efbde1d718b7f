/*
 * Scrolls a table to its far end, then walks down the viewport and compares each row with the
 * frozen column laid over it. The table must already be shown, filled and wider than its view, and
 * it is left scrolled.
 */
#pragma once

// What a table of the inbox or pull-request page shows once scrolled all the way sideways: its
// first shown column still at the leading edge, line for line with the table's rows.
#include "ui/FrozenColumn.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include <gtest/gtest.h>

inline void expectFirstColumnInViewScrolledSideways(QTreeView &table, int rowsExpected)
{
    auto *frozen = table.findChild<FrozenColumn *>();
    ASSERT_TRUE(frozen);
    QScrollBar *sideways = table.horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the table is not wider than its view";
    sideways->setValue(sideways->maximum());
    // Columns can be moved, so the one shown first need not be column 0 of the model.
    const int first = table.header()->logicalIndex(0);
    // Makes sure the table's own copy has really scrolled away, so that only the frozen one can be
    // showing it.
    ASSERT_LT(table.header()->sectionViewportPosition(first), 0);

    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->column(), first);
    EXPECT_EQ(frozen->header()->sectionViewportPosition(first), 0);
    EXPECT_EQ(frozen->mapTo(&table, QPoint(0, 0)).x(), table.viewport()->geometry().left());
    EXPECT_EQ(frozen->header()->model()->headerData(first, Qt::Horizontal).toString(),
              table.model()->headerData(first, Qt::Horizontal).toString());
    int rows = 0;
    QModelIndex last;
    for (int y = 1; y < table.viewport()->height(); ++y) {
        const QModelIndex shown = table.indexAt(QPoint(table.viewport()->width() - 2, y));
        // Several pixels hit the same row, so a repeat is skipped and each row counts once.
        if (!shown.isValid() || shown.siblingAtColumn(0) == last)
            continue;
        last = shown.siblingAtColumn(0);
        // The two viewports have different origins, so the point travels through the table's
        // coordinates.
        const QModelIndex there = frozen->indexAt(frozen->viewport()->mapFrom(&table, table.viewport()->mapTo(&table, QPoint(2, y))));
        EXPECT_EQ(there.siblingAtColumn(0), last) << y;
        EXPECT_EQ(there.column(), first) << y;
        EXPECT_EQ(there.data().toString(), shown.siblingAtColumn(first).data().toString()) << y;
        EXPECT_EQ(frozen->visualRect(there).height(), table.visualRect(shown).height()) << y;
        ++rows;
    }
    // Also catches a walk that met no rows and so compared nothing.
    EXPECT_EQ(rows, rowsExpected);
}
