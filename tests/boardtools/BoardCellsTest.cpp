// The board layouts' cells as values (state icons, references, field cells and value labels), the
// wrapping row's placement, the table's columns and sort keys, and the time in each status.
#include "boardtools/BoardCells.h"
#include "boardtools/BoardInsights.h"

#include "boards/BoardLayout.h"
#include "issues/IssueRecords.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace boardcells;

namespace {

// Checks pure functions that turn board data into display values: each test builds small records
// in memory, calls a boardcells or boardinsights function and compares the result with a
// written-out expectation. The helpers supply fixed input, so statusBoard gives the two board
// options that cells and status rows are looked up in, and item and withChanges give bare records
// that the tests fill in. Times come from day, which counts from midnight UTC on 1 May 2025, so
// day(1) is 1 May and day(3) lies exactly 48 hours later. Nothing reads the clock, and the tests
// share no changing state, so they can run in any order.
QDateTime day(int n)
{
    return QDateTime(QDate(2025, 5, 1), QTime(0, 0), QTimeZone::utc()).addDays(n - 1);
}

// Number 4 must match the default board of withChanges, or the history tests would see their
// changes as another board's. The order of the options matters too: Ready then Done is the order
// in which the insight rows are expected to begin.
Board statusBoard()
{
    Board board;
    board.number = 4;
    BoardField status;
    status.id = QStringLiteral("S");
    status.name = QStringLiteral("Status");
    status.dataType = QStringLiteral("SINGLE_SELECT");
    status.options = {BoardOption{QStringLiteral("r"), QStringLiteral("Ready"), QStringLiteral("BLUE"), {}, {}, {}},
                      BoardOption{QStringLiteral("d"), QStringLiteral("Done"), QStringLiteral("GREEN"), {}, {}, {}}};
    board.boardFields = {status};
    return board;
}

// Gives a bare item whose repo, number, labels and values the caller sets afterwards. A null state
// stands for an item that carries no state at all, which differs from an unknown text.
BoardItem item(BoardItem::Kind kind, std::optional<QString> state)
{
    BoardItem it;
    it.id = QStringLiteral("PVTI_1");
    it.kind = kind;
    it.state = std::move(state);
    it.title = QStringLiteral("Fix it");
    return it;
}

TEST(BoardCellsTest, StateIcons)
{
    using K = BoardItem::Kind;
    using T = StateIcon::Tint;
    // The state is matched with its case: "CLOSED" gives the purple checkmark, while "closed"
    // falls through to the green open icon, as a missing state does. Drafts and redacted items get
    // the document icon, and for a draft even "CLOSED" makes no difference.
    const QList<std::tuple<K, std::optional<QString>, StateIcon>> cases{
        {K::Issue, QStringLiteral("CLOSED"), {QStringLiteral("checkmark.circle"), T::Purple}},
        {K::Issue, QStringLiteral("closed"), {QStringLiteral("smallcircle.filled.circle"), T::Green}},
        {K::Issue, std::nullopt, {QStringLiteral("smallcircle.filled.circle"), T::Green}},
        {K::PullRequest, QStringLiteral("MERGED"), {QStringLiteral("arrow.triangle.merge"), T::Purple}},
        {K::PullRequest, QStringLiteral("CLOSED"), {QStringLiteral("arrow.triangle.pull"), T::Red}},
        {K::PullRequest, QStringLiteral("OPEN"), {QStringLiteral("arrow.triangle.pull"), T::Green}},
        {K::Draft, QStringLiteral("CLOSED"), {QStringLiteral("doc.text"), T::Secondary}},
        {K::Redacted, std::nullopt, {QStringLiteral("doc.text"), T::Secondary}},
    };
    for (const auto &[kind, state, icon] : cases)
        EXPECT_EQ(stateIcon(item(kind, state)), icon) << state.value_or(QStringLiteral("-")).toStdString();
}

TEST(BoardCellsTest, References)
{
    // The reference takes the last non-empty part of the repo path, so a trailing slash is
    // harmless: "octo/widgets/" with 7 gives "widgets#7". When the path has no such part, as in
    // "//", the whole text is kept. Without a repo or without a number there is no reference.
    const QList<std::tuple<std::optional<QString>, std::optional<qint64>, std::optional<QString>>> cases{
        {QStringLiteral("octo/widgets"), 42, QStringLiteral("widgets#42")},
        {QStringLiteral("octo/widgets/"), 7, QStringLiteral("widgets#7")},
        {QStringLiteral("//"), 7, QStringLiteral("//#7")},
        {QStringLiteral("octo/widgets"), std::nullopt, std::nullopt},
        {std::nullopt, 3, std::nullopt},
    };
    for (const auto &[repo, number, text] : cases) {
        BoardItem it = item(BoardItem::Kind::Issue, std::nullopt);
        it.repo = repo;
        it.number = number;
        EXPECT_EQ(referenceText(it), text);
    }
}

TEST(BoardCellsTest, FieldCellsAndValueLabels)
{
    const Board board = statusBoard();
    BoardItem it = item(BoardItem::Kind::Issue, std::nullopt);
    // Five labels go in so that the cap shows: the cell below is expected to hold three.
    for (int i = 0; i < 5; ++i)
        it.labels.append(IssueLabel{QStringLiteral("l%1").arg(i), QStringLiteral("fff")});
    it.assignees = {Person{QStringLiteral("ana"), {}, {}}};
    // The fraction tells truncation from rounding: the cell's text must be "66%", where rounding
    // would give "67%", while its numeric value stays 66.9.
    it.subIssuesProgress = 66.9;
    it.values.insert(QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Done"), 1));
    it.values.insert(QStringLiteral("Area"), IssueFieldValue::options({QStringLiteral("UI"), QStringLiteral("API")}));

    // std::get throws when the cell holds another alternative, so these lines check the kind of
    // cell as well as its content. The names "LABELS" and "Assignees" differ in case on purpose,
    // since built-in fields are found ignoring case.
    EXPECT_EQ(std::get<Labels>(fieldCell(board, it, QStringLiteral("LABELS"))).labels.size(), 3);
    EXPECT_EQ(std::get<Avatars>(fieldCell(board, it, QStringLiteral("Assignees"))).people.size(), 1);
    EXPECT_EQ(std::get<Progress>(fieldCell(board, it, QStringLiteral("Sub-issues progress"))), (Progress{66.9, QStringLiteral("66%")}));
    EXPECT_EQ(std::get<ValueLabel>(fieldCell(board, it, QStringLiteral("Status"))),
              (ValueLabel{QStringLiteral("Done"), boardlayout::optionColor(QStringLiteral("GREEN")), false}));
    // Several options: no dot.
    EXPECT_EQ(std::get<ValueLabel>(fieldCell(board, it, QStringLiteral("Area"))), (ValueLabel{QStringLiteral("UI, API"), std::nullopt, false}));
    // With no progress the cell must become the empty alternative, not a bar at zero.
    it.subIssuesProgress.reset();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fieldCell(board, it, QStringLiteral("sub-issues progress"))));

    // An option removed from the board: a gray dot and its name.
    EXPECT_EQ(valueLabel(board, QStringLiteral("status"), IssueFieldValue::option(QStringLiteral("Gone"), 9)),
              (ValueLabel{QStringLiteral("Gone"), boardlayout::optionColor(std::nullopt), false}));
    // The placeholder decides what an absent value gives: with "No Status" there is a label
    // without a dot and with its last flag set, and without a placeholder there is no label.
    EXPECT_EQ(valueLabel(board, QStringLiteral("Status"), std::nullopt, QStringLiteral("No Status")),
              (ValueLabel{QStringLiteral("No Status"), std::nullopt, true}));
    EXPECT_FALSE(valueLabel(board, QStringLiteral("Status"), std::nullopt));
}

TEST(BoardCellsTest, FlowRowPlacement)
{
    struct Case
    {
        const char *what;
        QList<QSizeF> sizes;
        double spacing;
        std::optional<double> width;
        FlowPlacement placement;
    };
    // In the worked example the second child starts at 30 + 4 = 34 and ends at 74, within 80. The
    // third would end at 78 + 50 = 128, so it wraps to y = 10 + 4 = 14, giving 74 by 24. A first
    // child wider than the row stays at x = 0 instead of wrapping, and the reported width is held
    // to 80 though the child is 120 wide.
    const QList<Case> cases{
        {"no children", {}, 4, 80, {{}, QSizeF(0, 0)}},
        {"the worked example", {QSizeF(30, 10), QSizeF(40, 10), QSizeF(50, 10)}, 4, 80,
         {{QPointF(0, 0), QPointF(34, 0), QPointF(0, 14)}, QSizeF(74, 24)}},
        {"a wide first child overhangs", {QSizeF(120, 10), QSizeF(10, 10)}, 4, 80,
         {{QPointF(0, 0), QPointF(0, 14)}, QSizeF(80, 24)}},
        {"an open width is one row", {QSizeF(30, 10), QSizeF(40, 10), QSizeF(50, 10)}, 4, std::nullopt,
         {{QPointF(0, 0), QPointF(34, 0), QPointF(78, 0)}, QSizeF(128, 10)}},
        {"spacing between rows", {QSizeF(50, 10), QSizeF(50, 20)}, 6, 60, {{QPointF(0, 0), QPointF(0, 16)}, QSizeF(50, 36)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(flowRow(c.sizes, c.spacing, c.width), c.placement) << c.what;
}

TEST(BoardCellsTest, TableColumns)
{
    // The title column gets the fixed id "title" whatever case was asked for, while the other ids
    // keep the caller's spelling. Widths are still found ignoring case, as "ASSIGNEES" getting 90
    // shows. The title has no fixed width, just a minimum.
    const QList<StatsColumnShape> columns = tableColumns(
        {QStringLiteral("tiTLE"), QStringLiteral("ASSIGNEES"), QStringLiteral("Labels"), QStringLiteral("Parent issue"), QStringLiteral("Estimate")});
    QStringList ids;
    QList<std::optional<double>> widths;
    for (const StatsColumnShape &column : columns) {
        ids.append(column.id);
        widths.append(column.width);
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("title"), QStringLiteral("ASSIGNEES"), QStringLiteral("Labels"), QStringLiteral("Parent issue"),
                                QStringLiteral("Estimate")}));
    EXPECT_EQ(widths, (QList<std::optional<double>>{std::nullopt, 90.0, 220.0, 200.0, 140.0}));
    EXPECT_EQ(columns.first().minWidth, 280);
    EXPECT_EQ(columns.first().help, u"Click a row to open it");
}

TEST(BoardCellsTest, SortKeysPutNoValueLastAscending)
{
    struct Case
    {
        const char *what;
        IssueFieldValue low;
        IssueFieldValue high;
    };
    // The pairs are chosen so that plain text order would fail where it matters: "10" sorts before
    // "2", "Alpha" before "Zed", "Sprint 10" before "Sprint 9", and "Banana" before "apple" when
    // case counts.
    const QList<Case> cases{
        {"numbers", IssueFieldValue::number(2), IssueFieldValue::number(10)},
        {"dates by time", IssueFieldValue::date(day(2)), IssueFieldValue::date(day(20))},
        {"options by board place", IssueFieldValue::option(QStringLiteral("Zed"), 0), IssueFieldValue::option(QStringLiteral("Alpha"), 1)},
        {"iterations by start", IssueFieldValue::iteration(QStringLiteral("Sprint 9"), day(1)), IssueFieldValue::iteration(QStringLiteral("Sprint 10"), day(15))},
        {"texts ignoring case", IssueFieldValue::text(QStringLiteral("apple")), IssueFieldValue::text(QStringLiteral("Banana"))},
    };
    for (const Case &c : cases) {
        BoardItem low = item(BoardItem::Kind::Issue, std::nullopt);
        // Both copies are taken before a value is inserted, so none stays without field F and its
        // key must sort after the high value's.
        BoardItem high = low;
        BoardItem none = low;
        low.values.insert(QStringLiteral("F"), c.low);
        high.values.insert(QStringLiteral("F"), c.high);
        const StatsSortKey a = fieldSortKey(low, QStringLiteral("F"));
        const StatsSortKey b = fieldSortKey(high, QStringLiteral("F"));
        const StatsSortKey n = fieldSortKey(none, QStringLiteral("F"));
        EXPECT_TRUE(a < b) << c.what;
        EXPECT_TRUE(b < n) << c.what;
    }
}

// Stamps the same board number on each change and keeps the changes in the given order. Leaving
// closed empty makes an open issue, whose last status has no end.
IssueRecord withChanges(const QString &id, QList<std::pair<int, QString>> changes, std::optional<int> closed, qint64 board = 4)
{
    IssueRecord issue;
    issue.id = id;
    for (const auto &[at, status] : changes)
        issue.statusChanges.append(IssueStatusChange{day(at), status, board, {}});
    if (closed)
        issue.closedAt = day(*closed);
    return issue;
}

// The part of an insight row that the history cases compare. Medians are compared exactly, which
// works because the spells last whole days.
struct Spells
{
    QString status;
    qint64 count;
    std::optional<double> median;
    friend bool operator==(const Spells &, const Spells &) = default;
};

QList<Spells> spells(const QList<boardinsights::Row> &rows)
{
    QList<Spells> out;
    for (const auto &row : rows)
        out.append({row.status, row.time.count, row.time.median});
    return out;
}

TEST(BoardInsightsTest, SpellsThatEndedSinceTheWindowsStart)
{
    // Seconds in a day, the unit of the expected medians.
    const double d = 86400;
    const QList<std::pair<int, QString>> abc{{1, QStringLiteral("A")}, {3, QStringLiteral("B")}, {4, QStringLiteral("C")}};
    struct Case
    {
        const char *what;
        QList<IssueRecord> issues;
        QList<Spells> expected;
    };
    // The window starts on day 2. Status A runs from day 1 to day 3 and counts with its full 2
    // days, since its end decides, not its start. B lasts from 3 to 4, and C from 4 until the
    // close on 6; left open, C has no end and no row. A move after the close still ends the
    // earlier spell: Ready from 3 to 8 is 5 days although the close was on 5, and Done, entered
    // after that close, yields no spell. Statuses not on the board follow its options, with
    // capitals first, so "Zed" precedes "archived".
    const QList<Case> cases{
        {"closed on day 6", {withChanges(QStringLiteral("1"), abc, 6)},
         {{QStringLiteral("Ready"), 0, {}}, {QStringLiteral("Done"), 0, {}}, {QStringLiteral("A"), 1, 2 * d}, {QStringLiteral("B"), 1, d},
          {QStringLiteral("C"), 1, 2 * d}}},
        {"left open", {withChanges(QStringLiteral("1"), abc, std::nullopt)},
         {{QStringLiteral("Ready"), 0, {}}, {QStringLiteral("Done"), 0, {}}, {QStringLiteral("A"), 1, 2 * d}, {QStringLiteral("B"), 1, d}}},
        {"ended before the window", {withChanges(QStringLiteral("1"), {{1, QStringLiteral("Ready")}}, 1)},
         {{QStringLiteral("Ready"), 0, {}}, {QStringLiteral("Done"), 0, {}}}},
        {"another board's changes", {withChanges(QStringLiteral("1"), abc, 6, 9)},
         {{QStringLiteral("Ready"), 0, {}}, {QStringLiteral("Done"), 0, {}}}},
        {"a move after the close", {withChanges(QStringLiteral("1"), {{3, QStringLiteral("Ready")}, {8, QStringLiteral("Done")}}, 5)},
         {{QStringLiteral("Ready"), 1, 5 * d}, {QStringLiteral("Done"), 0, {}}}},
        {"other statuses by text, case kept", {withChanges(QStringLiteral("1"), {{3, QStringLiteral("archived")}, {4, QStringLiteral("Zed")}, {5, QStringLiteral("ready")}}, 6)},
         {{QStringLiteral("Ready"), 0, {}}, {QStringLiteral("Done"), 0, {}}, {QStringLiteral("Zed"), 1, d}, {QStringLiteral("archived"), 1, d},
          {QStringLiteral("ready"), 1, d}}},
    };
    for (const Case &c : cases) {
        // A fresh history per case keeps issues apart, because the cases reuse the id "1" as the
        // key.
        IssueHistory history;
        for (const IssueRecord &issue : c.issues)
            history.issues.insert(issue.id, issue);
        EXPECT_EQ(spells(boardinsights::rows(statusBoard(), {}, &history, day(2))), c.expected) << c.what;
    }
}

TEST(BoardInsightsTest, CurrentCountsColoursAndNoHistory)
{
    BoardItem ready = item(BoardItem::Kind::Issue, std::nullopt);
    ready.values.insert(QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Ready"), 0));
    BoardItem archived = ready;
    archived.values.insert(QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Archived"), 5));
    const BoardItem none = item(BoardItem::Kind::Issue, std::nullopt);
    // The four items give three rows: both board options, even Done with no items, then Archived,
    // which the board lacks. The item without a status adds no row. A null history is allowed and
    // leaves the times empty.
    const QList<boardinsights::Row> rows = boardinsights::rows(statusBoard(), {ready, ready, archived, none}, nullptr, day(2));
    // Stops here on a wrong size, since the lines below index the rows directly.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].status, u"Ready");
    EXPECT_EQ(rows[0].now, 2);
    EXPECT_EQ(rows[0].color, u"BLUE");
    EXPECT_EQ(rows[1].now, 0);
    EXPECT_EQ(rows[2].status, u"Archived");
    EXPECT_FALSE(rows[2].color);
    EXPECT_FALSE(rows[2].time.p75);

    IssueHistory history;
    // Ready lasts from day 3 to the close on day 5, inside the window.
    history.issues.insert(QStringLiteral("1"), withChanges(QStringLiteral("1"), {{3, QStringLiteral("Ready")}}, 5));
    const QList<boardinsights::Row> one = boardinsights::rows(statusBoard(), {}, &history, day(2));
    EXPECT_EQ(one[0].time.median, one[0].time.p75); // one spell: both the same
}

} // namespace
