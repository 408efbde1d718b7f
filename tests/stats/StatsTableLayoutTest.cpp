// The stats table as values: the order its rows are shown in, what a heading click does to the
// sort, and where its columns and group headings stand.
#include "stats/StatsTableLayout.h"

#include <gtest/gtest.h>

namespace {

// The ID doubles as the title and there is no help. The set width is what makes a column fixed;
// the minimum stays 0.
StatsColumnShape fixed(const QString &id, double width, std::optional<QString> group = std::nullopt)
{
    return {id, id, {}, width, 0, std::move(group)};
}

// No width, only a minimum: a column without a width takes the table's spare room, and its first
// heading click sorts upwards.
StatsColumnShape flexible(const QString &id, double minWidth, std::optional<QString> group = std::nullopt)
{
    return {id, id, {}, std::nullopt, minWidth, std::move(group)};
}

// Runs displayOrder over a single column "n" whose key for a row is keys[row]. The result lists
// given row indices in the order shown, so {1, 0, 2} puts the second given row first.
QList<qsizetype> orderOf(const QList<StatsSortKey> &keys, const std::optional<StatsSort> &sort)
{
    const QList<StatsColumnShape> columns{fixed(QStringLiteral("n"), 60)};
    return stats::displayOrder(keys.size(), columns, sort, [&](qsizetype, qsizetype row) { return keys[row]; });
}

} // namespace

TEST(StatsTableOrder, EqualKeysKeepTheirGivenOrderInBothDirections)
{
    const QList<StatsSortKey> keys{StatsSortKey::number(5), StatsSortKey::number(3), StatsSortKey::number(5)};
    EXPECT_EQ(orderOf(keys, StatsSort{QStringLiteral("n"), true}), (QList<qsizetype>{1, 0, 2}));
    // Descending is not ascending read backwards, which would give {2, 0, 1}: the two fives, rows
    // 0 and 2, keep their given order either way.
    EXPECT_EQ(orderOf(keys, StatsSort{QStringLiteral("n"), false}), (QList<qsizetype>{0, 2, 1}));
}

TEST(StatsTableOrder, WithoutASortOrAnUnknownColumnTheRowsKeepTheirOrder)
{
    const QList<StatsSortKey> keys{StatsSortKey::number(5), StatsSortKey::number(3)};
    EXPECT_EQ(orderOf(keys, std::nullopt), (QList<qsizetype>{0, 1}));
    EXPECT_EQ(orderOf(keys, StatsSort{QStringLiteral("gone"), true}), (QList<qsizetype>{0, 1}));
}

TEST(StatsTableOrder, NumbersComeBeforeTextsAscendingAndAfterThemDescending)
{
    // One column may mix both kinds of key, so the kinds need an order between them; it turns
    // round with the direction like any other.
    const QList<StatsSortKey> keys{StatsSortKey::text(QStringLiteral("a")), StatsSortKey::number(99)};
    EXPECT_EQ(orderOf(keys, StatsSort{QStringLiteral("n"), true}), (QList<qsizetype>{1, 0}));
    EXPECT_EQ(orderOf(keys, StatsSort{QStringLiteral("n"), false}), (QList<qsizetype>{0, 1}));
}

TEST(StatsTableOrder, TextsCompareByCodePointSoCapitalsComeFirst)
{
    // Z (U+005A) comes before a (U+0061), and both before é (U+00E9). Composed, the last text is
    // "éa", which differs from "éclair" at the second letter, a before c, so row 3 precedes row 2.
    const QList<StatsSortKey> keys{StatsSortKey::text(QStringLiteral("apple")), StatsSortKey::text(QStringLiteral("Zebra")),
                                   StatsSortKey::text(QStringLiteral("\u00e9clair")), StatsSortKey::text(QStringLiteral("e\u0301a"))};
    // The decomposed é is normalised first, so both é sort together after plain letters.
    EXPECT_EQ(orderOf(keys, StatsSort{QStringLiteral("n"), true}), (QList<qsizetype>{1, 0, 3, 2}));
}

TEST(StatsTableOrder, ANumberThatIsNotANumberKeepsTheOrderTotal)
{
    // NaN compares false with every number, so a plain less-than would break the strict weak
    // ordering a standard sort requires. Here the NaNs, rows 1 and 3, rank below the numbers and
    // equal to each other.
    const QList<StatsSortKey> keys{StatsSortKey::number(2), StatsSortKey::number(std::nan("")), StatsSortKey::number(1),
                                   StatsSortKey::number(std::nan(""))};
    EXPECT_EQ(orderOf(keys, StatsSort{QStringLiteral("n"), true}), (QList<qsizetype>{1, 3, 2, 0}));
}

TEST(StatsTableSort, AHeadingClickSortsFlexibleColumnsUpAndFixedOnesDownThenFlips)
{
    const StatsColumnShape name = flexible(QStringLiteral("name"), 180);
    const StatsColumnShape merged = fixed(QStringLiteral("merged"), 76);
    struct Case
    {
        std::optional<StatsSort> before;
        StatsColumnShape column;
        StatsSort after;
    };
    // A click on the sorted column flips it; a click on another starts from that column's own
    // direction and ignores the old one, as the last two cases show.
    const QList<Case> cases{
        {std::nullopt, name, {QStringLiteral("name"), true}},
        {std::nullopt, merged, {QStringLiteral("merged"), false}},
        {StatsSort{QStringLiteral("merged"), false}, merged, {QStringLiteral("merged"), true}},
        {StatsSort{QStringLiteral("merged"), true}, merged, {QStringLiteral("merged"), false}},
        {StatsSort{QStringLiteral("merged"), true}, name, {QStringLiteral("name"), true}},
        {StatsSort{QStringLiteral("name"), true}, merged, {QStringLiteral("merged"), false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stats::sortAfterClick(c.before, c.column), c.after) << c.column.id.toStdString();
}

TEST(StatsTableWidths, GroupsAddAGapAtEachBoundaryAndFixedColumnsTheirSortSlot)
{
    const QList<StatsColumnShape> columns{flexible(QStringLiteral("name"), 180), fixed(QStringLiteral("a1"), 76, QStringLiteral("A")),
                                          fixed(QStringLiteral("a2"), 140, QStringLiteral("A")),
                                          fixed(QStringLiteral("b1"), 140, QStringLiteral("B"))};
    EXPECT_EQ(stats::slotWidth(columns[0]), std::nullopt);
    // A fixed slot is the width plus 12 for the sort mark, 76 + 12 = 88.
    EXPECT_EQ(stats::slotWidth(columns[1]), 88);
    EXPECT_EQ(stats::slotWidth(columns[2]), 152);
    EXPECT_EQ(stats::slotWidth(columns[3]), 152);
    EXPECT_FALSE(stats::startsGroupBoundary(columns, 0));
    EXPECT_TRUE(stats::startsGroupBoundary(columns, 1));
    EXPECT_FALSE(stats::startsGroupBoundary(columns, 2));
    EXPECT_TRUE(stats::startsGroupBoundary(columns, 3));
    // 180 + 88 + 152 + 152 is 572, and the boundaries before a1 and b1 add 20 each.
    EXPECT_EQ(stats::naturalTableWidth(columns), 612);

    const QList<stats::GroupRun> runs = stats::groupRuns(columns);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0], (stats::GroupRun{std::nullopt, 0, 1}));
    EXPECT_EQ(runs[1], (stats::GroupRun{QStringLiteral("A"), 1, 2}));
    EXPECT_EQ(runs[2], (stats::GroupRun{QStringLiteral("B"), 3, 1}));

    // No column here has a least width to shrink to, so 300 changes nothing. a1 starts at 180 + 20
    // = 200, b1 at 288 + 152 + 20 = 460, and the separators stand where the columns before the
    // gaps end.
    const stats::ColumnEdges natural = stats::columnEdges(columns, 300);
    EXPECT_EQ(natural.totalWidth, 612);
    EXPECT_EQ(natural.left, (QList<double>{0, 200, 288, 460}));
    EXPECT_EQ(natural.width, (QList<double>{180, 88, 152, 152}));
    EXPECT_EQ(natural.separators, (QList<double>{180, 440}));
    // Group A's heading is exactly 240 wide, group B's 152.
    EXPECT_EQ(natural.left[2] + natural.width[2] - natural.left[1], 240);

    // Spare room goes to the flexible column.
    const stats::ColumnEdges wide = stats::columnEdges(columns, 700);
    // 700 - 612 leaves 88, and 180 + 88 is 268.
    EXPECT_EQ(wide.width[0], 268);
    EXPECT_EQ(wide.totalWidth, 700);
}

TEST(StatsTableWidths, ColumnsWithALeastWidthNarrowInProportionBeforeTheTableScrolls)
{
    StatsColumnShape title = flexible(QStringLiteral("title"), 320);
    title.leastWidth = 160;
    StatsColumnShape issues = fixed(QStringLiteral("issues"), 200);
    // The least width counts the whole slot: issues goes from 200 + 12 down to 80, with nothing
    // added for the sort mark.
    issues.leastWidth = 80;
    const QList<StatsColumnShape> columns{title, issues, fixed(QStringLiteral("date"), 100)};
    EXPECT_EQ(stats::naturalTableWidth(columns), 644);
    // The title gives up 160, the issues 132 of their 212; the date nothing.
    EXPECT_EQ(stats::leastTableWidth(columns), 352);

    struct Case
    {
        double available;
        QList<double> widths;
        double total;
    };
    // At 498 the table is 146 short of 644, half of the 292 that can be given up, so both columns
    // give half: 320 - 80 = 240 and 212 - 66 = 146. At 300 they stop at their least widths and the
    // total stays 352, wider than the room.
    for (const Case &c : {Case{700, {376, 212, 112}, 700}, Case{644, {320, 212, 112}, 644},
                          Case{498, {240, 146, 112}, 498}, Case{300, {160, 80, 112}, 352}}) {
        SCOPED_TRACE(c.available);
        const stats::ColumnEdges edges = stats::columnEdges(columns, c.available);
        EXPECT_EQ(edges.width, c.widths);
        EXPECT_EQ(edges.totalWidth, c.total);
        EXPECT_EQ(edges.left, (QList<double>{0, c.widths[0], c.widths[0] + c.widths[1]}));
    }
}

TEST(StatsTableWidths, UngroupedColumnsJoinTheGroupBeforeAndARepeatedGroupGetsTwoHeadings)
{
    const QList<StatsColumnShape> columns{fixed(QStringLiteral("a"), 50, QStringLiteral("A")), fixed(QStringLiteral("x"), 50),
                                          fixed(QStringLiteral("b"), 50, QStringLiteral("B")),
                                          fixed(QStringLiteral("a2"), 50, QStringLiteral("A"))};
    EXPECT_FALSE(stats::startsGroupBoundary(columns, 1));
    EXPECT_TRUE(stats::startsGroupBoundary(columns, 2));
    EXPECT_TRUE(stats::startsGroupBoundary(columns, 3));
    const QList<stats::GroupRun> runs = stats::groupRuns(columns);
    // x has no gap before it, yet it still forms a run of its own without a title, which makes
    // four runs and not three.
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[3].title, QStringLiteral("A"));
    // Fixed columns only: a wider table centres them.
    const stats::ColumnEdges edges = stats::columnEdges(columns, 4 * 62 + 2 * 20 + 100);
    // Four slots of 62 and two gaps of 20 leave 100 over, half of it on the left.
    EXPECT_EQ(edges.left.first(), 50);
}
