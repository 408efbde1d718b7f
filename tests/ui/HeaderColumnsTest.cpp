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

// Room over beyond the ideal widths goes to the columns whose content is cut at theirs, the one
// that lacks least first, never more than it lacks; a table too narrow for its ideals gives none.
TEST(HeaderColumns, RoomOverGoesToTheColumnsWhoseContentIsCut)
{
    const struct
    {
        int available;
        QList<int> content;
        QList<int> widths;
    } cases[] = {
        {600, {120, 40, 200}, {300, 50, 200}},  // Status lacks 40 of the 90 over
        {600, {400, 40, 220}, {330, 50, 220}},  // Status lacks 60, the title 100: 90 over
        {600, {330, 40, 300}, {330, 50, 220}},  // the title lacks 30, Status 140
        {530, {120, 40, 220}, {300, 50, 180}},  // only 20 over
        {510, {120, 40, 220}, {300, 50, 160}},  // none over
        {360, {120, 40, 220}, {200, 50, 110}},  // narrower than the ideals
        {600, {}, {300, 50, 160}},              // content unknown
    };
    for (const auto &c : cases)
        EXPECT_EQ(HeaderColumns::fittedWidths(kColumns, {0, 1, 2}, c.available, c.content), c.widths) << c.available;
}

// Shown wider than its ideals, a table widens the column whose rows are cut, once its rows are in.
TEST(HeaderColumns, AWideTableWidensTheColumnItsRowsAreCutIn)
{
    QStandardItemModel model(0, 3);
    QTreeView table;
    table.setModel(&model);
    table.header()->setStretchLastSection(false);
    HeaderColumns columns(table.header(), kColumns, {});
    table.resize(900, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_EQ(table.header()->sectionSize(2), 160);
    const QString status = QStringLiteral("Changes requested by three reviewers since last week");
    model.appendRow({new QStandardItem(QStringLiteral("Fix")), new QStandardItem(QStringLiteral("7")), new QStandardItem(status)});
    QCoreApplication::processEvents();
    const int wanted = static_cast<const QAbstractItemView &>(table).sizeHintForColumn(2);
    ASSERT_GT(wanted, 160) << "the status is wider than its ideal";
    ASSERT_LT(wanted, table.viewport()->width() - 350) << "and fits in the room over";
    EXPECT_EQ(table.header()->sectionSize(2), wanted) << "widened to its content";
    EXPECT_EQ(table.header()->sectionSize(0), 300) << "the title, not cut, keeps its ideal";
}

// A column measured over every row widens for a cut cell far below the rows on screen; one measured
// over the rows on screen does not see it.
TEST(HeaderColumns, AColumnMeasuredOverEveryRowWidensForACellOffScreen)
{
    const QString status = QStringLiteral("Changes requested by three reviewers since last week");
    for (const bool everyRow : {false, true}) {
        SCOPED_TRACE(everyRow);
        QStandardItemModel model(0, 3);
        for (int row = 0; row < 200; ++row)
            model.appendRow({new QStandardItem(QStringLiteral("Fix")), new QStandardItem(QString::number(row)),
                             new QStandardItem(row == 199 ? status : QStringLiteral("Open"))});
        QTreeView table;
        table.setModel(&model);
        table.header()->setStretchLastSection(false);
        QList<HeaderColumns::Column> columns = kColumns;
        columns[2].everyRow = everyRow;
        HeaderColumns fitted(table.header(), columns, {});
        table.resize(900, 200);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        QCoreApplication::processEvents();
        const QModelIndex last = model.index(199, 2);
        ASSERT_FALSE(table.viewport()->rect().intersects(table.visualRect(last))) << "the long status is off screen";
        QStyleOptionViewItem option;
        option.initFrom(&table);
        const int wanted = table.itemDelegateForIndex(last)->sizeHint(option, last).width();
        ASSERT_GT(wanted, 160);
        EXPECT_EQ(table.header()->sectionSize(2), everyRow ? wanted : 160);

        // Its rows changed, it is measured again.
        model.item(199, 2)->setText(QStringLiteral("Open"));
        table.resize(901, 200);
        QCoreApplication::processEvents();
        EXPECT_EQ(table.header()->sectionSize(2), 160);
    }
}
