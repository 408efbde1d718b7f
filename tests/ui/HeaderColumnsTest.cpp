// A table's columns fitted to its width: at their ideal widths where those fit, narrowed towards
// their minimums where not, so that a table scrolls sideways only when its minimums do not fit.
#include "ui/HeaderColumns.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

namespace {

const QList<HeaderColumns::Column> kColumns{
    {QStringLiteral("Title"), QStringLiteral("title"), 100, 300},
    {QStringLiteral("Number"), QStringLiteral("number"), 50, 50},
    {QStringLiteral("Status"), QStringLiteral("status"), 60, 160},
};

} // namespace

TEST(HeaderColumns, FittedWidthsKeepTheIdealsThatFitAndNeverGoBelowTheMinimums)
{
    const struct
    {
        int available;
        QList<int> widths;
    } cases[] = {
        {1000, {300, 50, 160}},
        {510, {300, 50, 160}},
        {360, {200, 50, 110}},
        {210, {100, 50, 60}},
        {90, {100, 50, 60}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HeaderColumns::fittedWidths(kColumns, {0, 1, 2}, c.available), c.widths) << c.available;
    // Only the shown columns share the room.
    EXPECT_EQ(HeaderColumns::fittedWidths(kColumns, {2, 0}, 260), (QList<int>{93, 166}));
}

TEST(HeaderColumns, AShownTableFitsItsColumnsToItsWidthAsItIsResized)
{
    QStandardItemModel model(5, 3);
    QTreeView table;
    table.setModel(&model);
    table.header()->setStretchLastSection(false);
    HeaderColumns columns(table.header(), kColumns, {});
    table.resize(360 + 2 * table.frameWidth(), 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const auto widths = [&table] {
        return QList<int>{table.header()->sectionSize(0), table.header()->sectionSize(1), table.header()->sectionSize(2)};
    };
    EXPECT_EQ(widths(), (HeaderColumns::fittedWidths(kColumns, {0, 1, 2}, table.viewport()->width())));
    EXPECT_LE(table.header()->length(), table.viewport()->width());
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0) << "nothing to scroll sideways to";

    table.resize(800, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(widths(), (QList<int>{300, 50, 160}));
    table.resize(150, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(widths(), (QList<int>{100, 50, 60}));
    EXPECT_GT(table.horizontalScrollBar()->maximum(), 0) << "below its minimums the table scrolls";

    // Hidden, a column gives its room to the others.
    table.resize(360 + 2 * table.frameWidth(), 200);
    QCoreApplication::processEvents();
    columns.setVisible(2, false);
    EXPECT_EQ(table.header()->sectionSize(0), 300);
}
