// The stats table offscreen, driven as a user drives it: heading clicks sort it, row clicks say
// which row, and every other row is striped in the order shown.
#include "stats/StatsTable.h"
#include "stats/StatsTableLayout.h"
#include "stats/StatsTables.h"
#include "ui/AvatarCache.h"
#include "ui/SidewaysBar.h"
#include "platform/Theme.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QToolTip>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QTimer>
#include <QApplication>
#include <QContextMenuEvent>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSet>
#include <QPaintEvent>
#include <QRegion>
#include <QThread>

#include <cmath>

namespace {

// The name serves as text, sort key and row ID alike, so a test that looks rows up by ID needs
// distinct names.
struct Row
{
    QString name;
    double merged = 0;
};

// Builds a flexible Name column without a group and a fixed Merged column in the group Authored.
// Its natural width is 288: 180, a gap of 20 at the group boundary, and 76 + 12 for the fixed
// slot. Keys and cells come from separate functions, so names sort in lower case yet show as
// given, and a count of 0 shows dimmed.
StatsTableContent content(const QList<Row> &rows)
{
    QList<StatsColumn<Row>> columns{
        {{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("Who"), std::nullopt, 180, std::nullopt},
         [](const Row &row) { return StatsSortKey::text(row.name.toLower()); },
         [](const Row &row) { return StatsCell{TextCell{row.name}, {}}; }},
        {{QStringLiteral("merged"), QStringLiteral("Merged"), QStringLiteral("How many merged"), 76, 0, QStringLiteral("Authored")},
         [](const Row &row) { return StatsSortKey::number(row.merged); },
         [](const Row &row) { return StatsCell{NumberCell{QString::number(row.merged), row.merged == 0}, QStringLiteral("merged")}; }},
    };
    return statsTableContent(rows, columns, [](const Row &row) { return row.name; });
}

// r1 and r3 share the value 5, so a sort by merged also shows whether ties keep their given order.
const QList<Row> kRows{{QStringLiteral("r1"), 5}, {QStringLiteral("r2"), 3}, {QStringLiteral("r3"), 5}};

} // namespace

// Whether the bar needs room depends on the width the table has now, not on the one it had when it
// was filled. So the cases cross the 288 its columns need in both directions, and also stay on
// either side of it.
TEST(StatsTable, ItsHeightHoldsABarUnderItsRowsOnlyWhileItIsNarrowerThanItsColumns)
{
    const StatsTableContent shown = content(kRows);
    const int columns = int(std::ceil(stats::naturalTableWidth(shown.columns)));
    // Group row, heading row, divider and three rows; the bar under them is ten points.
    constexpr int rows = 30 + 30 + 1 + 3 * 36;
    const struct
    {
        const char *what;
        int madeAt;
        int shownAt;
        int height;
    } cases[] = {
        {"made narrow, widened past its columns", 100, columns + 200, rows},
        {"made wide, narrowed under its columns", columns + 200, columns - 40, rows + 10},
        {"wide throughout", columns + 200, columns + 100, rows},
        {"narrow throughout", 100, columns - 40, rows + 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StatsTable table;
        table.resize(c.madeAt, 40);
        table.setContent(shown);
        table.show();
        // The height passed in is the one the table already has; the resize itself must correct it
        // when the new width makes the bar come or go.
        table.resize(c.shownAt, table.height());
        EXPECT_EQ(table.height(), c.height);
        // heightFor works from columns, row count and width alone, and has to agree with the real
        // table: 169 when the columns fit, 179 when the bar is needed. Otherwise a page would
        // shift when the table takes the place held for it.
        EXPECT_EQ(StatsTable::heightFor(shown.columns, 3, c.shownAt), c.height) << "the room a table not made yet holds";
        // Scroll range and height go together: a bar without room would take space from the last
        // row, and room without a bar would leave a gap.
        EXPECT_EQ(table.horizontalScrollBar()->maximum() > 0, c.height > rows);
    }
}

TEST(StatsTable, NumbersAndDigitTextsAreSetInDigitsOfOneWidth)
{
    const QString mono = theme::monospacedFamily();
    ASSERT_NE(theme::font(TextStyle::Body).families().value(0), mono) << "the body font would hide the difference";
    TextCell digits{QStringLiteral("-4"), ThemeColor::Red};
    digits.digits = true;
    TextCell caption{QStringLiteral("12"), ThemeColor::TextSecondary};
    caption.caption = true;
    caption.digits = true;
    const struct
    {
        const char *what;
        StatsCell cell;
        bool monospaced;
    } cases[] = {
        {"a number", StatsCell{NumberCell{QStringLiteral("12")}, {}}, true},
        {"a dimmed number", StatsCell{NumberCell{QStringLiteral("0"), true}, {}}, true},
        {"a text of digits", StatsCell{digits, {}}, true},
        {"a caption of digits", StatsCell{caption, {}}, true},
        {"a plain text", StatsCell{TextCell{QStringLiteral("Ann")}, {}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QFont font = StatsTable::cellFont(c.cell);
        // Nothing is asserted the other way round: a body font may have digits of one width
        // anyway, so a plain text passes with either.
        if (c.monospaced) {
            EXPECT_TRUE(digitsOfOneWidth(font));
        }
        EXPECT_NE(font.families().value(0), mono) << "the body's face, not a typewriter's";
    }
    EXPECT_EQ(StatsTable::cellFont(StatsCell{caption, {}}).pointSizeF(), theme::font(TextStyle::Caption).pointSizeF())
        << "the size stays the caption's";
}

TEST(StatsTable, HeadingClicksSortFirstByTheColumnsOwnDirectionThenFlip)
{
    StatsTable table;
    table.setContent(content(kRows));
    table.resize(500, table.sizeHint().height());
    table.show();
    QSignalSpy sorted(&table, &StatsTable::sortChanged);
    EXPECT_EQ(table.displayedIDs(), (QList<QString>{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));

    // Heading and row rectangles are in the viewport's coordinates, which is why clicks go to
    // table.viewport(). merged has a fixed width, so its first click sorts downwards: 5, 5, 3,
    // with r1 ahead of r3 as given.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.headingRect(QStringLiteral("merged")).center());
    ASSERT_EQ(sorted.size(), 1);
    EXPECT_EQ(table.sort(), (StatsSort{QStringLiteral("merged"), false}));
    EXPECT_EQ(table.displayedIDs(), (QList<QString>{QStringLiteral("r1"), QStringLiteral("r3"), QStringLiteral("r2")}));

    // The second click flips the column to 3, 5, 5. The fives still stand as r1, r3, so a flip is
    // a new stable sort and not a reversed list.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.headingRect(QStringLiteral("merged")).center());
    EXPECT_EQ(table.sort(), (StatsSort{QStringLiteral("merged"), true}));
    EXPECT_EQ(table.displayedIDs(), (QList<QString>{QStringLiteral("r2"), QStringLiteral("r1"), QStringLiteral("r3")}));

    // A click on another heading drops the old direction: name is flexible and starts upwards. The
    // count of three says that each click sent the signal once.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.headingRect(QStringLiteral("name")).center());
    EXPECT_EQ(table.sort(), (StatsSort{QStringLiteral("name"), true}));
    EXPECT_EQ(sorted.size(), 3);
}

TEST(StatsTable, ARowClickSaysWhichRowInTheOrderShown)
{
    StatsTable table;
    table.setContent(content(kRows));
    // Upwards the values run 3, 5, 5, so r2, the second given row, is shown first. rowRect and
    // cell take the shown position, while the signal carries the row's ID, which does not depend
    // on the sort.
    table.setSort(StatsSort{QStringLiteral("merged"), true});
    table.resize(500, table.sizeHint().height());
    table.show();
    QSignalSpy clicked(&table, &StatsTable::rowClicked);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.rowRect(0).center());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toString(), QStringLiteral("r2"));
    // The content is a variant, so this compares the kind of cell as well as its text and its
    // dimmed flag, false here because 3 is not 0.
    EXPECT_EQ(table.cell(0, QStringLiteral("merged")).content, (decltype(StatsCell::content){NumberCell{QStringLiteral("3"), false}}));
}

TEST(StatsTable, ATrailingTextShowsItsOwnHelpAndTheRestOfTheCellTheCells)
{
    QList<StatsColumn<Row>> columns{
        {{QStringLiteral("time"), QStringLiteral("Run time"), QStringLiteral("Summed"), std::nullopt, 220, std::nullopt},
         [](const Row &row) { return StatsSortKey::number(row.merged); },
         [](const Row &row) {
             // One cell with two texts and two helps: the table has to tell from the pointer's x
             // which one is meant, so the test works out where the texts lie.
             TextCell text{row.name};
             text.trailing = QStringLiteral("+20%");
             text.trailingToolTip = QStringLiteral("Change on the period before");
             return StatsCell{text, QStringLiteral("the whole cell")};
         }},
    };
    StatsTable table;
    table.setContent(statsTableContent(QList<Row>{{QStringLiteral("10m"), 1}}, columns, [](const Row &row) { return row.name; }));
    table.resize(400, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const QRect row = table.rowRect(0);
    const QFont body = theme::font(TextStyle::Body);
    // The value starts 10 inside the column and ends after the width of "10m" in the body font.
    // The trailing text starts 6 further on.
    const int valueEnd = table.headingRect(QStringLiteral("time")).left() + 10 + QFontMetrics(body).horizontalAdvance(u"10m"_qs);
    const auto helpAt = [&](int x) {
        // The event goes straight to the viewport, with no hover delay to wait for. sendEvent
        // returns once it has been handled, so the tip can be read at once.
        const QPoint point(x, row.center().y());
        QHelpEvent help(QEvent::ToolTip, point, table.viewport()->mapToGlobal(point));
        QApplication::sendEvent(table.viewport(), &help);
        return QToolTip::text();
    };
    EXPECT_EQ(helpAt(valueEnd + 6 + QFontMetrics(body).horizontalAdvance(u"+2"_qs)), QStringLiteral("Change on the period before"));
    EXPECT_EQ(helpAt(table.headingRect(QStringLiteral("time")).left() + 12), QStringLiteral("the whole cell"));
}

TEST(StatsTable, AMarkAfterTheTextShowsItsOwnHelpAndTheTextTheCells)
{
    QList<StatsColumn<Row>> columns{
        {{QStringLiteral("repo"), QStringLiteral("Repository"), QString(), std::nullopt, 220, std::nullopt},
         [](const Row &row) { return StatsSortKey::text(row.name); },
         [](const Row &row) {
             TextCell text{row.name};
             text.trailingSymbol = QStringLiteral("xmark.circle.fill");
             text.trailingSymbolToolTip = QStringLiteral("1 workflow failing on the default branch");
             return StatsCell{text, QStringLiteral("acme/api")};
         }},
    };
    StatsTable table;
    table.setContent(statsTableContent(QList<Row>{{QStringLiteral("api"), 1}}, columns, [](const Row &row) { return row.name; }));
    table.resize(400, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const QRect row = table.rowRect(0);
    const int textStart = table.headingRect(QStringLiteral("repo")).left() + 10;
    const int textEnd = textStart + QFontMetrics(theme::font(TextStyle::Body)).horizontalAdvance(u"api"_qs);
    // The mark is a square, two smaller than the caption font's height, and stands 4 after the
    // text, so textEnd + 4 + side / 2 is its middle.
    const int side = QFontMetrics(theme::font(TextStyle::Caption)).height() - 2;
    const auto helpAt = [&](int x) {
        QToolTip::hideText();
        const QPoint point(x, row.center().y());
        QHelpEvent help(QEvent::ToolTip, point, table.viewport()->mapToGlobal(point));
        QApplication::sendEvent(table.viewport(), &help);
        // The text counts only while a tip is in sight, so one left over from an earlier tip is
        // not taken for an answer.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(helpAt(textEnd + 4 + side / 2), QStringLiteral("1 workflow failing on the default branch"));
    EXPECT_EQ(helpAt(textStart + 2), QStringLiteral("acme/api"));
    // The column is far wider than "api", so 20 past the mark is still this cell, but neither its
    // text nor its mark.
    EXPECT_EQ(helpAt(textEnd + 4 + side + 20), QStringLiteral("acme/api")) << "past the mark, the cell's own";
}

TEST(StatsTable, ATextCutAtItsColumnsEdgeShowsWholeOnHover)
{
    struct Case
    {
        QString text;
        QString trailing;
        QString help;
        QString expected;
    };
    // The column is 150 plus the 12 of its sort slot. The first two cases are too long for it, and
    // a trailing text goes on a second line of the tip. "lint" with "ubuntu" fits and gets no tip.
    const QList<Case> cases{
        {QStringLiteral("test"), QStringLiteral("macos-latest, ubuntu-latest, windows-latest"), QString(),
         QStringLiteral("test\nmacos-latest, ubuntu-latest, windows-latest")},
        {QStringLiteral("a workflow with a very long name indeed"), QString(), QString(),
         QStringLiteral("a workflow with a very long name indeed")},
        {QStringLiteral("lint"), QStringLiteral("ubuntu"), QString(), QString()},
        // A cell's own help stays, cut or not.
        {QStringLiteral("a workflow with a very long name indeed"), QString(), QStringLiteral("ci.yml"), QStringLiteral("ci.yml")},
    };
    for (const Case &c : cases) {
        QList<StatsColumn<Row>> columns{
            {{QStringLiteral("job"), QStringLiteral("Job"), QString(), 150, 0, std::nullopt},
             [](const Row &row) { return StatsSortKey::text(row.name); },
             [&c](const Row &) {
                 // The cell function holds the case by reference, which works because the table
                 // and its content end with this turn of the loop.
                 TextCell text{c.text};
                 text.trailing = c.trailing;
                 return StatsCell{text, c.help};
             }},
        };
        StatsTable table;
        table.setContent(statsTableContent(QList<Row>{{QStringLiteral("r1"), 1}}, columns, [](const Row &row) { return row.name; }));
        table.resize(400, table.sizeHint().height());
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        QToolTip::hideText();
        // 14 from the left is over the start of the text, so in the first case the tip names the
        // trailing text although the pointer is not on it.
        const QPoint point(table.headingRect(QStringLiteral("job")).left() + 14, table.rowRect(0).center().y());
        QHelpEvent help(QEvent::ToolTip, point, table.viewport()->mapToGlobal(point));
        QApplication::sendEvent(table.viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.expected) << c.text.toStdString();
    }
}

TEST(StatsTable, StripesFollowTheShownOrderAndTheSelectedRowIsTinted)
{
    // rowFill answers without the table being shown, so nothing here waits for a window. Counting
    // from 0, position 1 is striped, while 0 and 2 have no fill at all rather than a transparent
    // one.
    StatsTable table;
    table.setContent(content(kRows));
    table.setSort(StatsSort{QStringLiteral("merged"), true});
    EXPECT_FALSE(table.rowFill(0));
    ASSERT_TRUE(table.rowFill(1));
    EXPECT_NEAR(table.rowFill(1)->alphaF(), theme::color(ThemeColor::TextQuaternary).alphaF() * 0.35, 0.01);
    EXPECT_FALSE(table.rowFill(2));

    // r1 is shown second: the accent, not the stripe.
    table.setSelectedID(QStringLiteral("r1"));
    ASSERT_TRUE(table.rowFill(1));
    // rgb() leaves alpha out, so this compares the colour only and says nothing of how strong the
    // tint is.
    EXPECT_EQ(table.rowFill(1)->rgb(), theme::color(ThemeColor::Accent).rgb());
    // An ID that no row has selects nothing, and the stripe that the selection had replaced comes
    // back.
    table.setSelectedID(QStringLiteral("nobody"));
    EXPECT_EQ(table.rowFill(1)->rgb(), theme::color(ThemeColor::TextQuaternary).rgb());
}

TEST(StatsTable, AnEmptyTableShowsItsHeadingsAndNothingUnderThem)
{
    StatsTable table;
    table.setContent(content({}));
    table.resize(700, table.sizeHint().height());
    EXPECT_TRUE(table.displayedIDs().isEmpty());
    // Group row, heading row and divider.
    EXPECT_EQ(table.sizeHint().height(), 30 + 30 + 1);
    // The first rectangle covers the Name column, which has no group; the second is the Authored
    // heading over its one column, 76 + 12 wide.
    ASSERT_EQ(table.groupHeadingRects().size(), 2);
    EXPECT_EQ(table.groupHeadingRects()[1].width(), 88);
    QSignalSpy clicked(&table, &StatsTable::rowClicked);
    // The headings end at 61, so y = 80 is where a first row would be if there were one. The click
    // must find no row instead of taking position 0 for granted.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_TRUE(clicked.isEmpty());
}

TEST(StatsTable, TheContextMenuHoldsWhatThePageAdds)
{
    StatsTable table;
    table.setContent(content(kRows));
    QStringList asked;
    // The callback gets the menu to fill and the ID of the row under the pointer, so the page need
    // not work out positions itself.
    table.setContextMenu([&](QMenu &menu, const QString &id) {
        asked.append(id);
        menu.addAction(QStringLiteral("Exclude ") + id);
    });
    table.resize(500, table.sizeHint().height());
    table.show();
    QMenu *shown = nullptr;
    // The closer is queued before the event is sent: a menu that runs its own event loop keeps
    // sendEvent from returning until it is closed, and the timer fires inside that loop.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (shown)
            shown->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, table.rowRect(2).center(), table.mapToGlobal(table.rowRect(2).center()));
    QApplication::sendEvent(table.viewport(), &event);
    EXPECT_EQ(asked, QStringList{QStringLiteral("r3")});
}

TEST(StatsTable, ASparkCellPaintsItsChartInsideItsOwnColumn)
{
    // The test finds the chart by its colour and counts pixels of exactly this blue. Blended edge
    // pixels are left out, which is enough, as it only asks whether there are any.
    const QColor blue(10, 90, 250);
    struct Case
    {
        const char *name;
        SparkCell cell;
        bool painted;
    };
    // A line needs two points, so a single value draws nothing; the gap in the other line leaves
    // two points on either side of it. Ticks given colours of their own do not use the cell's
    // blue, so none is expected in the last case.
    const QList<Case> cases{
        {"histogram", {SparkCell::Kind::Histogram, {4.0, 0.0, 1.0, 0.0, 0.0, 2.0}, blue}, true},
        {"line", {SparkCell::Kind::Line, {1.0, 3.0, std::nullopt, 2.0, 4.0}, blue}, true},
        {"line of one value", {SparkCell::Kind::Line, {1.0}, blue}, false},
        {"ticks", {SparkCell::Kind::Ticks, {9.0, 16.0}, blue}, true},
        {"ticks of their own colours", {SparkCell::Kind::Ticks, {9.0, 16.0}, blue, {Qt::red, Qt::green}}, false},
    };
    for (const Case &c : cases) {
        QList<StatsColumn<Row>> columns{
            {{QStringLiteral("name"), QStringLiteral("Name"), QString(), std::nullopt, 120, std::nullopt},
             [](const Row &row) { return StatsSortKey::text(row.name); },
             [](const Row &row) { return StatsCell{TextCell{row.name}, {}}; }},
            {{QStringLiteral("chart"), QStringLiteral("Chart"), QString(), 110, 0, std::nullopt},
             [](const Row &) { return StatsSortKey::number(0); },
             [cell = c.cell](const Row &) { return StatsCell{cell, QStringLiteral("help")}; }},
        };
        StatsTable table;
        table.setContent(statsTableContent(QList<Row>{{QStringLiteral("r1"), 1}}, columns, [](const Row &row) { return row.name; }));
        table.resize(400, table.sizeHint().height());
        // grab renders the widget by itself, so the table is never shown here. Grabbing the
        // viewport gives the image the same origin as rowRect and headingRect.
        const QImage image = table.viewport()->grab().toImage();
        const QRect row = table.rowRect(0);
        const QRect chart(table.headingRect(QStringLiteral("chart")).left(), row.top(),
                          table.headingRect(QStringLiteral("chart")).width(), row.height());
        // Blue outside the column's part of the row would mean a chart running into its neighbour
        // or the headings, so that count has to be 0 for the painted cases too.
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == blue)
                    ++(chart.contains(QPoint(x, y) * image.devicePixelRatio()) ? inside : outside);
        EXPECT_EQ(inside > 0, c.painted) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_EQ(table.cell(0, QStringLiteral("chart")).tooltip, QStringLiteral("help")) << c.name;
    }
}

TEST(StatsTable, ASlowReviewersNameCellCarriesTheSignsNameAndHelpThroughTheModel)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-05-20T10:00:00Z"), Qt::ISODate);
    OrgMetrics metrics;
    metrics.window = MetricsWindow{30};
    ReviewerMetrics slow;
    slow.person = {QStringLiteral("kim"), QStringLiteral("Kim Lee"), std::nullopt};
    // One answer to four requests is a quarter, under the half named in the help, so kim gets the
    // sign; ola answers four of four. ola has an empty name and is therefore shown by login.
    slow.requested = 4;
    slow.answered = 1;
    ReviewerMetrics quick;
    quick.person = {QStringLiteral("ola"), QString(), std::nullopt};
    quick.requested = 4;
    quick.answered = 4;
    metrics.reviewers = {slow, quick};
    StatsTable table;
    table.setContent(peoplestats::content(metrics, now, IsoCalendar{QTimeZone::utc()}));
    const StatsTableModel &model = *table.model();
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 9);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Person"));
    const auto rowOf = [&](const QString &login) { return int(table.displayedIDs().indexOf(login)); };
    const QModelIndex kim = model.index(rowOf(QStringLiteral("kim")), 0);
    const QModelIndex ola = model.index(rowOf(QStringLiteral("ola")), 0);
    EXPECT_EQ(kim.data(Qt::DisplayRole).toString(), QStringLiteral("Kim Lee"));
    // DisplayRole holds the name alone, so a screen reader learns of the sign only through the
    // accessible text and the help.
    EXPECT_EQ(kim.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Kim Lee, Slow or unresponsive reviewer"));
    EXPECT_EQ(kim.data(Qt::ToolTipRole).toString(),
              QStringLiteral("Answers under half their review requests, or takes over a day at the median"));
    // A reviewer who answers is read by name alone, with no help.
    EXPECT_EQ(ola.data(Qt::AccessibleTextRole).toString(), QStringLiteral("ola"));
    EXPECT_FALSE(ola.data(Qt::ToolTipRole).isValid());

    // The model follows the table's order when a heading sorts it.
    table.setSort(StatsSort{QStringLiteral("person"), true});
    // Indices are taken anew after each sort: kim and ola above stand for positions, not people,
    // and could now read another person's row.
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Kim Lee"));
    table.setSort(StatsSort{QStringLiteral("person"), false});
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("ola"));
    EXPECT_EQ(model.index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Kim Lee, Slow or unresponsive reviewer"));
}

// A screen reader finds a table, not a picture: its rows and columns, each column's heading, and
// each cell's accessible name and help, in the order shown, following a sort and a new content.
TEST(StatsTable, AScreenReaderReadsItAsATableOfHeadingsAndCells)
{
    StatsTable table;
    table.setContent(content(kRows));
    table.resize(500, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Table);
    QAccessibleTableInterface *grid = reader->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->columnDescription(1), QStringLiteral("Merged"));
    // The headings come first among the children, then the cells row by row.
    EXPECT_EQ(reader->childCount(), 8);
    EXPECT_EQ(reader->child(0)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(reader->child(1)->text(QAccessible::Name), QStringLiteral("Merged"));
    EXPECT_EQ(reader->child(1)->text(QAccessible::Description), QStringLiteral("How many merged"));

    QAccessibleInterface *cell = grid->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("3"));
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("merged"));
    // Two headings, then two cells for the row above, then one cell to the left: 2 + 2 + 1 = 5.
    // childCount, cellAt and indexOfChild must share this numbering, or a reader walking the
    // children lands on the wrong cell.
    EXPECT_EQ(reader->indexOfChild(cell), 5);
    EXPECT_EQ(cell->parent(), reader);
    QAccessibleTableCellInterface *place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 1);
    EXPECT_EQ(place->columnIndex(), 1);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells().first()->text(QAccessible::Name), QStringLiteral("Merged"));
    // One past the last row and one past the last column both give null, so a caller has to check
    // before it uses a cell.
    EXPECT_EQ(grid->cellAt(3, 0), nullptr);
    EXPECT_EQ(grid->cellAt(0, 2), nullptr);

    // Where the cell is painted is where the reader finds it.
    EXPECT_EQ(reader->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    const QRect row = table.rowRect(1);
    EXPECT_EQ(cell->rect().top(), table.viewport()->mapToGlobal(row.topLeft()).y());

    // The reader follows the order shown, and the marked row.
    table.setSort(StatsSort{QStringLiteral("merged"), true});
    // Sorted upwards the rows are r2, r1, r3, so the selection of r3 is reported as position 2.
    // The interface was fetched before the sort and follows it without being asked for again.
    EXPECT_EQ(grid->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("r2"));
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    table.setSelectedID(QStringLiteral("r3"));
    EXPECT_EQ(grid->selectedRows(), QList<int>{2});
    EXPECT_TRUE(grid->cellAt(2, 1)->state().selected);
    EXPECT_FALSE(grid->cellAt(0, 1)->state().selected);

    // A shorter content: the cells past its end are gone.
    table.setContent(content({{QStringLiteral("only"), 1}}));
    // The reset is handed to the interface directly, so the outcome does not depend on whether Qt
    // is passing accessibility events on in this run. Cells are then asked for afresh; the
    // pointers from before the reset are not used again.
    QAccessibleTableModelChangeEvent reset(&table, QAccessibleTableModelChangeEvent::ModelReset);
    grid->modelChange(&reset);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(reader->childCount(), 4);
    EXPECT_EQ(grid->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("only"));
    EXPECT_EQ(grid->cellAt(1, 0), nullptr);
}

// A two-line text cell, a tag and a ticked-box gauge say what they show through the model.
TEST(StatsTable, DetailTagAndGaugeCellsReadAsTheyShow)
{
    TextCell twoLines{QStringLiteral("Search")};
    twoLines.detail = QStringLiteral("Search for all");
    TextCell tag{QStringLiteral("Draft"), ThemeColor::TextSecondary};
    tag.pill = true;
    const QList<StatsCell> cells{StatsCell{twoLines, {}}, StatsCell{tag, {}}, StatsCell{GaugeCell{2, 5}, QStringLiteral("2 of 5")}};
    // The content is put together by hand instead of from row objects: shapes, IDs, and two
    // functions that take the column first and then the row. Each column holds one kind of cell,
    // so the column number picks the cell.
    StatsTableContent shown;
    for (int c = 0; c < 3; ++c)
        shown.columns.append({QString::number(c), QString::number(c), {}, 100, 0, std::nullopt});
    shown.rowIDs = {QStringLiteral("a")};
    shown.key = [](qsizetype, qsizetype) { return StatsSortKey::number(0); };
    shown.cell = [cells](qsizetype column, qsizetype) { return cells[column]; };
    StatsTable table;
    table.setContent(shown);
    table.resize(400, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const StatsTableModel &model = *table.model();
    // A text with a detail reads as both lines with a line break between them; a tag reads as its
    // bare text, and a gauge as its count.
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Search\nSearch for all"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("Draft"));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("2/5"));
    EXPECT_EQ(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("2 of 5"));
    // The ring stays within 0 and 1, of at least one box.
    EXPECT_DOUBLE_EQ((GaugeCell{2, 5}.fraction()), 0.4);
    // With no boxes the division is by at least one, which gives 0 and not NaN; 3 of 2 would be
    // 1.5 and is held at 1. The text is not adjusted and still says 0/0.
    EXPECT_DOUBLE_EQ((GaugeCell{0, 0}.fraction()), 0.0);
    EXPECT_DOUBLE_EQ((GaugeCell{3, 2}.fraction()), 1.0);
    EXPECT_EQ((GaugeCell{0, 0}.text()), QStringLiteral("0/0"));
}

TEST(StatsTable, ATallTablePaintsOnlyTheRowsOfThePartToPaint)
{
    // A table of a thousand rows, as tall as all of them, of which a page shows a screenful.
    QList<Row> rows;
    for (int i = 0; i < 1000; ++i)
        rows.append({QStringLiteral("r%1").arg(i), double(i)});
    StatsTableContent shown = content(rows);
    QSet<qsizetype> painted;
    // The original function is copied out before shown.cell is replaced, so that the recorder
    // calls the real one and not itself.
    const auto cell = shown.cell;
    shown.cell = [cell, &painted](qsizetype column, qsizetype row) {
        painted.insert(row);
        return cell(column, row);
    };
    StatsTable table;
    table.setContent(std::move(shown));
    table.resize(500, table.sizeHint().height());
    table.show();
    QCoreApplication::processEvents();
    // A thousand rows of 36 make 36000: the table does not cap its height, so only the part to
    // paint can limit the work.
    ASSERT_GT(table.viewport()->height(), 36 * 1000);
    const QRect row = table.rowRect(500);
    ASSERT_TRUE(row.isValid());
    // The part of rows 500 and 501 only.
    painted.clear();
    // Starting 2 below the top of row 500 and one row tall, the part ends 2 inside row 501. So two
    // rows may ask for their cells; more would mean that the work grows with the table.
    table.viewport()->grab(QRect(0, row.top() + 2, 500, row.height()));
    EXPECT_TRUE(painted.contains(500));
    EXPECT_LE(painted.size(), 2) << "rows outside the part to paint were painted";
    EXPECT_FALSE(painted.contains(0));
}

TEST(StatsTable, APictureThatArrivesRepaintsOnlyTheRowsThatDrawIt)
{
    // Thirty people, each with a picture of their own that has not arrived; the third twice.
    const auto pictureOf = [](int i) { return QUrl(QStringLiteral("file:///nowhere/p%1.png").arg(i)); };
    QList<Row> rows;
    for (int i = 0; i < 30; ++i)
        rows.append({QStringLiteral("p%1").arg(i), double(i)});
    QList<StatsColumn<Row>> columns{
        {{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("Who"), std::nullopt, 180, std::nullopt},
         [](const Row &row) { return StatsSortKey::text(row.name); },
         [&pictureOf](const Row &row) {
             // The number after the "p" is the row's index. Row 20 gets the URL of row 2, so one
             // picture has two places to repaint.
             const int i = row.name.mid(1).toInt();
             return StatsCell{PersonCell{Person{row.name, std::nullopt, LazyUrl(pictureOf(i == 20 ? 2 : i))}}, {}};
         }},
    };
    // The table is given only the cache's address. Declared before the table, the cache is
    // destroyed after it.
    AvatarCache pictures;
    StatsTable table;
    table.setAvatars(&pictures);
    table.setContent(statsTableContent(rows, columns, [](const Row &row) { return row.name; }));
    table.resize(500, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QCoreApplication::processEvents();
    // Every row drawn once (on a slow machine some wait for the turns after the first paint).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table.hasRowsToPaint(); }));

    // Adds up the regions of the paint events that reach the viewport. The filter returns false,
    // so the table still gets the events and paints as usual.
    struct Watch final : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } watch;
    // Installed only now that no row waits for a later turn: a leftover of the first paint would
    // otherwise be put down to the picture.
    table.viewport()->installEventFilter(&watch);
    QImage face(8, 8, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::red);

    Q_EMIT pictures.loaded(pictureOf(2), face);
    QCoreApplication::processEvents();
    ASSERT_FALSE(watch.painted.isEmpty()) << "the rows drawing the picture are painted again";
    // The margin of 2 allows for an update slightly larger than its row. Taking both rows away
    // from what was painted leaves the surplus, which must be empty.
    const QRegion rowsOfIt = QRegion(table.rowRect(2).adjusted(-2, -2, 2, 2)) + table.rowRect(20).adjusted(-2, -2, 2, 2);
    const auto describe = [](const QRegion &region) {
        QString text;
        for (const QRect &r : region)
            text += QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        return text;
    };
    EXPECT_TRUE((watch.painted - rowsOfIt).isEmpty())
        << "only the rows that draw it, not the whole table: " << qPrintable(describe(watch.painted)) << " beside "
        << qPrintable(describe(rowsOfIt));
    EXPECT_TRUE(watch.painted.intersects(table.rowRect(20))) << "both of its places";

    watch.painted = QRegion();
    Q_EMIT pictures.loaded(QUrl(QStringLiteral("file:///nowhere/stranger.png")), face);
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.painted.isEmpty()) << "a picture the table never drew paints nothing";
    table.viewport()->removeEventFilter(&watch);
}

TEST(StatsTable, ARowsCellsAreMadeOnceUntilTheContentChanges)
{
    QList<Row> rows;
    for (int i = 0; i < 12; ++i)
        rows.append({QStringLiteral("r%1").arg(i), double(i % 4)});
    // Wraps the content's cell function in a counter. The content is taken by value and its
    // function copied before it is replaced; made is held by reference, so it must outlive the
    // table that keeps the content.
    const auto counted = [](StatsTableContent shown, int &made) {
        const auto cell = shown.cell;
        shown.cell = [cell, &made](qsizetype column, qsizetype row) {
            ++made;
            return cell(column, row);
        };
        return shown;
    };
    int made = 0;
    StatsTable table;
    table.setContent(counted(content(rows), made));
    table.resize(500, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    // repaint paints before it returns, unlike update, but it may stop when its time is up, so the
    // count is read only after the remaining rows are done.
    table.viewport()->repaint();
    // On a slow machine a paint leaves some rows to the turns after it.
    const auto allPainted = [&] { return QTest::qWaitFor([&] { return !table.hasRowsToPaint(); }); };
    ASSERT_TRUE(allPainted());
    const int columns = int(table.content().columns.size());
    ASSERT_EQ(made, columns * int(rows.size()));

    // Painted again, sorted otherwise, read by a screen reader or for a tooltip: nothing is made again.
    table.viewport()->repaint();
    // The made cells have to stay with their row and not with its position: a sort moves the rows
    // without asking for a cell again.
    table.setSort(StatsSort{QStringLiteral("merged"), false});
    table.viewport()->repaint();
    const QModelIndex first = table.model()->index(0, 1);
    EXPECT_EQ(table.model()->data(first, Qt::ToolTipRole).toString(), QStringLiteral("merged"));
    // The values are i % 4, so sorted downwards the first row shows 3. A cell tied to its old
    // place would show the 0 of r0.
    EXPECT_EQ(std::get<NumberCell>(table.cell(0, QStringLiteral("merged")).content).text, QStringLiteral("3"));
    EXPECT_EQ(made, columns * int(rows.size()));

    // New content: its own cells, made as they are painted.
    QList<Row> renamed = rows;
    for (Row &row : renamed)
        row.name = row.name.toUpper();
    made = 0;
    table.setContent(counted(content(renamed), made));
    table.viewport()->repaint();
    ASSERT_TRUE(allPainted());
    EXPECT_EQ(made, columns * int(rows.size()));
    const QList<QString> ids = table.displayedIDs();
    // Each shown position has to pair its ID with its own name; a cell kept from the old content
    // would give a lower-case name here.
    for (qsizetype position = 0; position < ids.size(); ++position)
        EXPECT_EQ(std::get<TextCell>(table.cell(position, QStringLiteral("name")).content).text, ids[position]);
    EXPECT_TRUE(ids.contains(QStringLiteral("R0")));
}

// A table whose rows are slow to make draws on screen the rows a paint has time for, and the rest
// of those in sight in the turns after it, so that a screenful of rows never holds the window at
// once; a grab draws every row in the one paint.
TEST(StatsTable, APaintOnScreenDrawsTheRowsItHasTimeForAndTheRestInTheTurnsAfter)
{
    QList<Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.append({QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), double(i)});
    // The names of the rows asked for. The cell functions share ownership of the set, so it stays
    // valid for as long as a table keeps one of them.
    auto asked = std::make_shared<QSet<QString>>();
    // Each call gives a new content with the same rows, which makes the table drop the cells it
    // has made; without that, a second paint would not ask for them again.
    const auto slowly = [&] {
        QList<StatsColumn<Row>> columns{
            {{QStringLiteral("name"), QStringLiteral("Name"), QString(), std::nullopt, 180, std::nullopt},
             [](const Row &row) { return StatsSortKey::text(row.name); },
             [asked](const Row &row) {
                 // A row as slow to make as a person's with texts never shaped before on a busy machine.
                 QThread::msleep(1);
                 asked->insert(row.name);
                 return StatsCell{TextCell{row.name}, {}};
             }},
        };
        return statsTableContent(rows, columns, [](const Row &row) { return row.name; });
    };
    StatsTable table;
    // Shown first with a quick content, so that the window's opening paint is over and the slow
    // content's first paint is the one watched.
    table.setContent(content(rows));
    table.resize(400, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QCoreApplication::processEvents();

    table.setContent(slowly());
    table.viewport()->repaint();
    EXPECT_TRUE(asked->contains(QStringLiteral("p00"))) << "the first rows are drawn at once";
    // Forty rows at 1 ms or more each take longer than one paint on screen may last, so the set
    // holds fewer than forty names now.
    EXPECT_LT(asked->size(), rows.size()) << "the rest wait for later turns";
    EXPECT_TRUE(table.hasRowsToPaint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table.hasRowsToPaint(); }, 10'000));
    EXPECT_EQ(asked->size(), rows.size()) << "every row in sight is drawn in the end";

    asked->clear();
    table.setContent(slowly());
    // A grab goes into a picture that gets no later turn, so rows put off would be missing from it
    // for good.
    const QPixmap shot = table.viewport()->grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(asked->size(), rows.size()) << "a grab draws every row at once";
    EXPECT_FALSE(table.hasRowsToPaint());

    // Rows left for later below the end of a table that has since become shorter wait for no
    // paint.
    table.setContent(slowly());
    table.viewport()->repaint();
    // Rows far down are still waiting here, and a content of five has no such positions. If they
    // stayed on the list, hasRowsToPaint would not become false.
    ASSERT_TRUE(table.hasRowsToPaint());
    table.setContent(content(rows.first(5)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table.hasRowsToPaint(); }, 5'000)) << "nothing left out of sight";
}

// Faded while what it shows is brought up to date, the table is drawn at half opacity as a whole,
// and whole again once it is up to date.
TEST(StatsTable, AFadedTableDrawsWhatItShowsAtHalfOpacity)
{
    StatsTable table;
    table.setContent(content(kRows));
    table.resize(400, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const QImage whole = table.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(table.opacity(), 1.0);

    table.setFaded(true);
    EXPECT_EQ(table.opacity(), StatsTable::fadedOpacity);
    const QImage faded = table.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(faded.size(), whole.size());
    // Every pixel is halfway between the whole table's and the background under it (the corner
    // above the first column, which has no group).
    const QRgb background = whole.pixel(2, 2);
    // Half of the background over the background is the same colour again, so the fade must leave
    // this pixel as it was.
    ASSERT_EQ(faded.pixel(2, 2), background);
    // Counted so that an image of nothing but background, in which no pixel is compared, does not
    // pass.
    int drawn = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb was = whole.pixel(x, y);
            if (was == background)
                continue;
            ++drawn;
            const QRgb now = faded.pixel(x, y);
            // For a 0 on a background of 255 the middle is 127.5; the tolerance of 1.5 allows for
            // the blend rounding it to 127 or 128.
            ASSERT_NEAR(qRed(now), (qRed(was) + qRed(background)) / 2.0, 1.5) << x << "," << y;
            ASSERT_NEAR(qGreen(now), (qGreen(was) + qGreen(background)) / 2.0, 1.5) << x << "," << y;
            ASSERT_NEAR(qBlue(now), (qBlue(was) + qBlue(background)) / 2.0, 1.5) << x << "," << y;
        }
    EXPECT_GT(drawn, 0);

    table.setFaded(false);
    EXPECT_EQ(table.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), whole);
}

// Eased, the fade starts from what is shown, settles at half opacity, and turns back from wherever
// it has got to.
TEST(StatsTable, AnEasedFadeMovesFromWhatIsShownToItsEnd)
{
    StatsTable table;
    table.setContent(content(kRows));
    table.resize(400, table.sizeHint().height());
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    table.setFaded(true, StatsTable::Fade::Eased);
    // opacity is where the fade is heading and changes at once. shownOpacity is what is painted
    // and moves only with the animation, so it still reads 1.0.
    EXPECT_EQ(table.opacity(), StatsTable::fadedOpacity);
    EXPECT_EQ(table.shownOpacity(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table.shownOpacity() < 1.0; }, 5'000));
    table.setFaded(false, StatsTable::Fade::Eased);
    // Read before any event is processed, so the animation has had no turn since and this is the
    // value it turned back from.
    const double turned = table.shownOpacity();
    EXPECT_LT(turned, 1.0);
    EXPECT_GE(turned, StatsTable::fadedOpacity);
    // Starting from either end instead would make the table jump. A fade turned back at 0.8, say,
    // runs from 0.8 to 1.0.
    EXPECT_EQ(table.fadeAnimation()->startValue().toDouble(), turned);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table.shownOpacity() == 1.0; }, 5'000));

    table.setFaded(true);
    EXPECT_EQ(table.shownOpacity(), StatsTable::fadedOpacity) << "at once unless eased";
}

TEST(StatsTable, ScrolledSidewaysItsFirstColumnStaysInViewAndTheOthersPassUnderIt)
{
    StatsTable table;
    table.setContent(content(kRows));
    // Narrower than its two columns (180 and 76 at least), so it scrolls.
    table.resize(200, table.sizeHint().height());
    table.show();
    ASSERT_GT(table.horizontalScrollBar()->maximum(), 0);
    const QRect name = table.headingRect(QStringLiteral("name"));
    const QRect merged = table.headingRect(QStringLiteral("merged"));
    const QImage before = table.viewport()->grab().toImage();

    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    const int scrolled = table.horizontalScrollBar()->value();
    EXPECT_EQ(table.headingRect(QStringLiteral("name")), name);
    EXPECT_EQ(table.headingRect(QStringLiteral("merged")), merged.translated(-scrolled, 0));

    // Only the first column is compared, less two pixels at its right edge.
    const int strip = name.width() - 2;
    const QImage after = table.viewport()->grab().toImage();
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < strip * after.devicePixelRatio(); ++x)
            differing += after.pixel(x, y) != before.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "the first column is drawn where it was before the scroll";

    // Where the scrolled column would lie under the first one, the first one is what is hit.
    const int bodyY = table.rowRect(0).center().y();
    // The columns need 288 and at least 88 of that does not fit, so merged, at 200 before the
    // scroll, now starts at 112 or less and lies partly under name, which ends at 180. Left of
    // that edge a point belongs to column 0, right of it to column 1.
    EXPECT_EQ(table.columnAt(QPoint(name.right() - 4, bodyY)), 0);
    EXPECT_EQ(table.columnAt(QPoint(name.right() + 4, bodyY)), 1);
    EXPECT_EQ(table.columnAt(QPoint(name.right() - 4, name.center().y())), 0);
    QSignalSpy clicked(&table, &StatsTable::rowClicked);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(10, table.rowRect(2).center().y()));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toString(), QStringLiteral("r3"));
}

// Cells that draw pictures of their own (a chart, a field's chips and faces) pass under the first
// column as text does, rather than over the names there.
TEST(StatsTable, ScrolledSidewaysNoKindOfCellIsDrawnOverTheFirstColumn)
{
    const QColor blue(10, 90, 250);
    struct Case
    {
        const char *name;
        StatsCell cell;
    };
    const QList<Case> cases{
        {"histogram", {SparkCell{SparkCell::Kind::Histogram, {4.0, 1.0, 3.0, 2.0, 4.0, 2.0}, blue}, {}}},
        {"line", {SparkCell{SparkCell::Kind::Line, {1.0, 3.0, 2.0, 4.0, 1.0}, blue}, {}}},
        {"field chips", {FieldFormCell{{}, {{QStringLiteral("customer"), QStringLiteral("0a5afa")}}}, {}}},
        {"text", {TextCell{QStringLiteral("a long text in the second column")}, {}}},
    };
    for (const Case &c : cases) {
        // 180 for the names and 160 + 12 for the second column make 352, with no gap as neither
        // has a group. At 220 wide the table scrolls by about 130, which takes the second column's
        // start from 180 to about 50.
        QList<StatsColumn<Row>> columns{
            {{QStringLiteral("name"), QStringLiteral("Name"), QString(), std::nullopt, 180, std::nullopt},
             [](const Row &row) { return StatsSortKey::text(row.name); },
             [](const Row &row) { return StatsCell{TextCell{row.name}, {}}; }},
            {{QStringLiteral("second"), QStringLiteral("Second"), QString(), 160, 0, std::nullopt},
             [](const Row &) { return StatsSortKey::number(0); },
             [cell = c.cell](const Row &) { return cell; }},
        };
        StatsTable table;
        table.setContent(statsTableContent(QList<Row>{{QStringLiteral("r1"), 1}}, columns, [](const Row &row) { return row.name; }));
        table.resize(220, table.sizeHint().height());
        table.show();
        ASSERT_GT(table.horizontalScrollBar()->maximum(), 0) << c.name;
        const QRect name = table.headingRect(QStringLiteral("name"));
        const QRect row = table.rowRect(0);
        // The names' column as it stands before the second column is scrolled under it.
        const QImage before = table.viewport()->grab().toImage();
        table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
        const QRect second = table.headingRect(QStringLiteral("second"));
        // Without this overlap the comparison below would pass with nothing there that could be
        // drawn over the names.
        ASSERT_LT(second.left(), name.right() - 40) << c.name << ": part of the second column lies under the first";
        const QImage after = table.viewport()->grab().toImage();
        const qreal ratio = after.devicePixelRatio();
        int differing = 0;
        for (int y = int(row.top() * ratio); y < int(row.bottom() * ratio); ++y)
            for (int x = 0; x < int((name.right() - 2) * ratio); ++x)
                differing += after.pixel(x, y) != before.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.name << ": the first column's row is drawn as it was before the scroll";
        // The counterpart of the check above: a cell that is not drawn at all would leave the
        // first column untouched too, so the part to its right must have changed.
        int shown = 0;
        for (int y = int(row.top() * ratio); y < int(row.bottom() * ratio); ++y)
            for (int x = int((name.right() + 2) * ratio); x < after.width(); ++x)
                shown += after.pixel(x, y) != before.pixel(x, y);
        EXPECT_GT(shown, 0) << c.name << ": beside the first column the scrolled cell shows";
    }
}

namespace {

//! `count` rows "r0", "r1", … valued 0, 1, ….
QList<Row> numberedRows(int count)
{
    QList<Row> rows;
    for (int n = 0; n < count; ++n)
        rows.append({QStringLiteral("r%1").arg(n), double(n)});
    return rows;
}

} // namespace

// The box the table stands in moves up (a group folded above it): the table's own bar comes in
// sight, and the stand-in goes.
TEST(StatsTable, TheSidewaysBarFollowsTheBoxItsTableStandsIn)
{
    const QList<Row> few = numberedRows(6);
    QScrollArea page;
    page.setWidgetResizable(true);
    // Each widget here gets a parent or goes into the page through setWidget, which takes the body
    // over, so none of them is deleted by hand.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    auto *above = new QWidget(body);
    // 300 above and a table of 61 + 6 * 36 + 10 = 287 end well below the page's 400, so the
    // table's own bar is out of sight. With the box moved to 0 the same 287 fit.
    above->setFixedHeight(300);
    column->addWidget(above);
    auto *box = new QWidget(body);
    auto *inBox = new QVBoxLayout(box);
    inBox->setContentsMargins(0, 0, 0, 0);
    auto *table = new StatsTable(box);
    table->setContent(content(few));
    inBox->addWidget(table);
    column->addWidget(box);
    // More below, so the page keeps its own bar (and its viewport its size) throughout.
    auto *below = new QWidget(body);
    below->setFixedHeight(600);
    column->addWidget(below);
    page.setWidget(body);
    page.resize(220, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_GT(table->horizontalScrollBar()->maximum(), 0);
    auto *standIn = table->findChild<SidewaysBar *>();
    ASSERT_TRUE(standIn);
    QCoreApplication::processEvents();
    ASSERT_TRUE(standIn->isVisible()) << "the table's own bar is below the page's bottom";

    // The box moves up as a fold above it would move it; nothing else around changes.
    box->move(box->x(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(standIn->isVisible()) << "moved up with its box, its own bar is in sight";
}

TEST(StatsTable, TallerThanThePageItsSidewaysBarStandsAtThePagesBottomUntilItsOwnIsInSight)
{
    // 61 + 60 * 36 is 2221, over five times the page's height, so the table's own bar starts far
    // out of sight.
    const QList<Row> many = numberedRows(60);
    QScrollArea page;
    page.setWidgetResizable(true);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    auto *table = new StatsTable(body);
    table->setContent(content(many));
    column->addWidget(table);
    page.setWidget(body);
    // Narrower than the table's columns and far shorter than its sixty rows.
    page.resize(220, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QScrollBar *own = table->horizontalScrollBar();
    ASSERT_GT(own->maximum(), 0);
    auto *standIn = table->findChild<SidewaysBar *>();
    ASSERT_TRUE(standIn);

    // At the top of the page: the table's own bar is far below; the stand-in lies on the page's
    // bottom edge, as wide as the table's bar.
    QCoreApplication::processEvents();
    ASSERT_TRUE(standIn->isVisible());
    const QPoint pageBottom = page.viewport()->mapToGlobal(QPoint(0, page.viewport()->height()));
    EXPECT_EQ(standIn->mapToGlobal(QPoint(0, standIn->height())).y(), pageBottom.y());
    EXPECT_EQ(standIn->width(), own->width());
    // With equal ranges a value means the same on both bars and can be passed across as it is.
    EXPECT_EQ(standIn->maximum(), own->maximum());

    // Moving it moves the table, and the table's scrolling moves it.
    standIn->setValue(standIn->maximum());
    EXPECT_EQ(own->value(), own->maximum());
    own->setValue(0);
    EXPECT_EQ(standIn->value(), 0);

    // Scrolled down to the table's end: its own bar is in sight and the stand-in goes.
    page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_FALSE(standIn->isVisible());
    page.verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(standIn->isVisible());

    // Wide enough for its columns: nothing to scroll, no bar.
    page.resize(1200, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(own->maximum(), 0);
    EXPECT_FALSE(standIn->isVisible());
}

TEST(StatsTable, DurationsBesideBarsAreInDigitsOfOneWidthAsNumbersAre)
{
    // cellFont needs no table and goes by the cell it is given, so the fonts of a bar and a number
    // can be compared directly.
    const QFont bar = StatsTable::cellFont(StatsCell{BarCell{90.0, BarScale{}}, {}});
    const QFont number = StatsTable::cellFont(StatsCell{NumberCell{QStringLiteral("12")}, {}});
    EXPECT_TRUE(digitsOfOneWidth(bar));
    EXPECT_EQ(bar, number);
    EXPECT_NE(StatsTable::cellFont(StatsCell{TextCell{QStringLiteral("CI")}, {}}).families().value(0), theme::monospacedFamily())
        << "a name is no figure";
}
