// What the board, table, grid and aging layouts and the write sheet work out: board columns, lanes
// and drops, table columns and their ids, grid cells and shading, aging points and lines, and the
// write sheet's texts.
#include "FieldViewFixtures.h"
#include "fieldviews/FieldFillIn.h"
#include "fieldviews/FieldLayouts.h"
#include "fieldviews/FieldViewModels.h"

#include "flow/FlowFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace flowfixtures;
using Case = FieldKey::Case;

namespace {

// A fixed clock for the contexts and percentile calls below, so ages come out exact: an issue
// created at noon ten days before it is aged 10 days, not nearly 10.
const QDateTime kNow = at("2025-05-20T12:00:00Z");
// The views, the contexts and the stored project fields must all carry this one number. Values
// filed under another board number are not found through the context, and the issue then counts as
// having no value.
constexpr qint64 kBoard = 4;

using fieldviewfixtures::selectField;

Board roadmap()
{
    Board board;
    board.id = QStringLiteral("PVT_4");
    board.number = kBoard;
    board.title = QStringLiteral("Roadmap");
    board.boardFields = {selectField(QStringLiteral("Status"), {"Todo", "Ready", "In Progress", "Done"}),
                         selectField(QStringLiteral("Priority"), {"P1", "P2"})};
    return board;
}

//! An issue on the board with its values, each option at its place in roadmap().
IssueRecord onBoard(const QString &id, QList<std::pair<QString, QString>> values)
{
    IssueRecord record = issue(id, "2025-05-01T00:00:00Z");
    // The project entry is attached even when values is empty, so onBoard("I3", {}) is an issue on
    // the board without a status. A plain issue() is not on the board at all.
    IssueProjectFields fields{kBoard, QStringLiteral("Roadmap"), {}};
    const Board board = roadmap();
    for (const auto &[field, option] : values) {
        const BoardField *f = board.field(field);
        // The place is looked up by name, so Done is stored with 3. A field or option that
        // roadmap() does not list keeps 0; the check on f in the loop covers an unknown field.
        qint64 position = 0;
        for (qsizetype i = 0; f && i < f->options.size(); ++i) {
            if (f->options.at(i).name == option)
                position = i;
        }
        fields.values.insert(field, IssueFieldValue::option(option, position));
    }
    record.projectFields = {fields};
    return record;
}

// The layouts read the dimensions by place: the first gives the columns, the second the lanes.
// drop() takes its column and lane fields from the same two places.
FieldView boardView(QList<FieldKey> dimensions)
{
    FieldView view;
    view.projectNumber = kBoard;
    view.dimensions = std::move(dimensions);
    view.layout = FieldViewLayout::board;
    return view;
}

// A column for issues without a value has no name and prints as "-", so the expected lists can
// show where it stands.
QStringList columnNames(const QList<fieldboard::Column> &columns)
{
    QStringList out;
    for (const fieldboard::Column &column : columns)
        out.append(column.value.name.value_or(QStringLiteral("-")));
    return out;
}

// Keeps the order of the changes, so a comparison checks which issue and field come first as well
// as what is written.
QStringList changeTexts(const QList<FieldChange> &changes)
{
    QStringList out;
    for (const FieldChange &change : changes)
        out.append(change.issue.id + u' ' + change.label());
    return out;
}

// Has neither history nor harness documents, and uses UTC so that no result depends on the
// machine's zone. Callers make their own context, since a context holds on to what it has worked
// out.
FieldContext boardContext()
{
    return FieldContext(kBoard, IssueWorkflow{}, kNow, nullptr, nullptr, QTimeZone::utc());
}

} // namespace

TEST(FieldBoardLayout, ColumnsShowEveryOptionInBoardOrderThenOtherValuesThenNoValue)
{
    const Board board = roadmap();
    const QList<IssueRecord> issues{onBoard("I1", {{"Status", "Done"}}), onBoard("I2", {{"Status", "Ready"}}),
                                    onBoard("I3", {})};
    FieldContext context = boardContext();
    const FieldKey status = FieldKey::boardField(QStringLiteral("Status"));
    struct Row
    {
        const char *what;
        const Board *board;
        FieldKey key;
        QStringList columns;
    };
    // With the board, each option gets a column whether or not an issue uses it. Without it, only
    // the values found on issues remain, ordered by their stored places: Ready at 1 before Done at
    // 3. The "-" column appears because I3 has no status; the repository row has none because each
    // issue has a repository.
    const Row rows[] = {
        {"loaded board", &board, status, {"Todo", "Ready", "In Progress", "Done", "-"}},
        {"board not loaded", nullptr, status, {"Ready", "Done", "-"}},
        {"field name in another case", &board, FieldKey::boardField(QStringLiteral("status")), {"Todo", "Ready", "In Progress", "Done", "-"}},
        {"an attribute key", &board, FieldKey::of(Case::repository), {"api"}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(columnNames(fieldboard::columnValues(row.key, issues, context, row.board)), row.columns) << row.what;

    const fieldboard::Layout layout = fieldboard::layout(issues, boardView({status}), context, &board);
    // A view without a lane field still has one lane entry, an empty optional, so code walking
    // lanes and then columns works the same with one dimension or two.
    ASSERT_EQ(layout.lanes.size(), 1) << "one dimension: the absent lane";
    EXPECT_FALSE(layout.lanes.first());
    EXPECT_EQ(layout.columnCounts, (QList<qsizetype>{0, 1, 0, 1, 1}));
    // Cells are indexed by lane, then column, and hold indexes into issues rather than ids. I2 is
    // at index 1, and Ready also happens to be column 1.
    EXPECT_EQ(layout.cells.first().at(1), QList<qsizetype>{1});
    EXPECT_TRUE(layout.cells.first().at(0).isEmpty());
}

TEST(FieldBoardLayout, ACardWhoseOptionMovedStaysInItsColumnByName)
{
    Board board = roadmap();
    // Done moved to the front since the issue was synced with it at place 3.
    std::rotate(board.boardFields[0].options.begin(), board.boardFields[0].options.begin() + 3,
                board.boardFields[0].options.end());
    const QList<IssueRecord> issues{onBoard("I1", {{"Status", "Done"}})};
    FieldContext context = boardContext();
    const fieldboard::Layout layout =
        fieldboard::layout(issues, boardView({FieldKey::boardField(QStringLiteral("Status"))}), context, &board);
    // The issue still stores place 3, which now belongs to In Progress. Matching by place would
    // put the card there; matching by name keeps it under Done. There is no "-" column, as the
    // only issue has a status.
    EXPECT_EQ(columnNames(layout.columns), (QStringList{"Done", "Todo", "Ready", "In Progress"}));
    EXPECT_EQ(layout.columnCounts.first(), 1);
}

TEST(FieldGridLayout, OutlineAndGridFollowTheBoardsCurrentOptionOrder)
{
    // Done moved to the front of Status; some issues were synced before the move, some after.
    Board moved = roadmap();
    std::rotate(moved.boardFields[0].options.begin(), moved.boardFields[0].options.begin() + 3,
                moved.boardFields[0].options.end());
    // Takes the place as given, where onBoard() looks it up. That lets one option name carry two
    // different places, as after syncs on both sides of a move.
    const auto stored = [](const char *id, const char *option, qint64 position) {
        IssueRecord record = issue(QString::fromLatin1(id), "2025-05-01T00:00:00Z");
        IssueProjectFields fields{kBoard, QStringLiteral("Roadmap"), {}};
        fields.values.insert(QStringLiteral("Status"), IssueFieldValue::option(QString::fromLatin1(option), position));
        record.projectFields = {fields};
        return record;
    };
    const QList<IssueRecord> issues{
        stored("I1", "Done", 3),        // before the move
        stored("I2", "Ready", 1),       // before the move
        stored("I3", "In Progress", 3), // after the move: the place Done had
        stored("I4", "Done", 0),        // after the move
        stored("I5", "Blocked", 1),     // an option the board no longer lists
        onBoard("I6", {}),
    };
    const FieldKey status = FieldKey::boardField(QStringLiteral("Status"));
    FieldView view;
    view.projectNumber = kBoard;
    // Status gives the grid's rows and the repository its columns. The row totals can then be
    // compared with the sizes of the outline's groups.
    view.dimensions = {status, FieldKey::of(Case::repository)};
    const auto names = [](const QList<FieldValue> &values) {
        QStringList out;
        for (const FieldValue &value : values)
            out.append(value.name.value_or(QStringLiteral("-")));
        return out;
    };
    struct Row
    {
        const char *what;
        const Board *record;
        QStringList values;
        QList<qsizetype> groupSizes;
    };
    // With the board's record, I1 and I4 merge into one Done of size 2, and Blocked follows the
    // listed options. Without it, a value is its name and its place together, so Done at 0 and
    // Done at 3 stay apart. Equal places are ordered by name: Blocked before Ready at 1, Done
    // before In Progress at 3. No value comes last either way.
    const Row rows[] = {
        {"board record: current order by name, one value per option, unlisted ones after", &moved,
         {"Done", "Ready", "In Progress", "Blocked", "-"}, {2, 1, 1, 1, 1}},
        {"board record of another board: the stored places", nullptr,
         {"Done", "Blocked", "Ready", "Done", "In Progress", "-"}, {1, 1, 1, 1, 1, 1}},
    };
    // Has the same options in the same moved order and differs only in its number. The second row
    // therefore shows that a record is used for ordering only when its number is the context's
    // board.
    Board other = moved;
    other.number = kBoard + 1;
    for (const Row &row : rows) {
        // A new context for each row, with the board record set before anything is read, so that
        // nothing worked out under one record reaches the other row. Both records outlive the
        // context that is handed their address.
        FieldContext context = boardContext();
        context.setBoardRecord(row.record ? row.record : &other);
        EXPECT_EQ(names(fieldviewmodels::orderedFieldValues(status, issues, context)), row.values) << row.what;
        const fieldgrid::Grid grid = fieldgrid::build(issues, view, context);
        EXPECT_EQ(names(grid.rows), row.values) << row.what;
        EXPECT_EQ(grid.rowTotals, row.groupSizes) << row.what;
        QStringList groupNames;
        QList<qsizetype> sizes;
        // Grouping by one key gives paths of one value, so path.last() is the status itself. The
        // outline must agree with orderedFieldValues() and with the grid rows in both order and
        // size.
        for (const FieldGroup &group : fieldviewmodels::buildFieldGroups(issues, {status}, context, FieldGroupOrder::value,
                                                                         FieldMeasure::count)) {
            groupNames.append(group.path.last().name.value_or(QStringLiteral("-")));
            sizes.append(group.issues.size());
        }
        EXPECT_EQ(groupNames, row.values) << row.what;
        EXPECT_EQ(sizes, row.groupSizes) << row.what;
    }
}

TEST(FieldBoardLayout, LanesAreTheIssuesValuesWithNoValueLastAndAnIssueWithTwoLabelsInBoth)
{
    IssueRecord two = onBoard("I1", {{"Status", "Ready"}});
    // Stored with ui first, while the lanes come out as bug, ui: lanes follow the order of the
    // values, not the order of labels on an issue.
    two.labels = {QStringLiteral("ui"), QStringLiteral("bug")};
    const QList<IssueRecord> issues{two, onBoard("I2", {{"Status", "Ready"}})};
    FieldContext context = boardContext();
    const Board board = roadmap();
    const fieldboard::Layout layout = fieldboard::layout(
        issues, boardView({FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::label)}), context, &board);
    ASSERT_EQ(layout.lanes.size(), 3);
    EXPECT_EQ(layout.lanes.at(0)->name, QStringLiteral("bug"));
    EXPECT_EQ(layout.lanes.at(1)->name, QStringLiteral("ui"));
    EXPECT_TRUE(layout.lanes.at(2)->isNoValue());
    // These add up to 3 for two issues, because I1 is counted once in each of its two label lanes.
    // Lane counts must not be summed to get the number of issues.
    EXPECT_EQ(layout.laneCounts, (QList<qsizetype>{1, 1, 1}));
    // Column 1 is Ready. The bug lane holds index 0 (I1), and the No value lane, checked next,
    // holds index 1 (I2).
    EXPECT_EQ(layout.cells.at(0).at(1), QList<qsizetype>{0});
    EXPECT_EQ(layout.cells.at(2).at(1), QList<qsizetype>{1});
    // The key is the column's name, the control character U+0001 and the lane's name. A lane
    // without a value adds an empty name, so the key ends with the separator.
    EXPECT_EQ(fieldboard::cellKey(layout.columns.at(1).value, layout.lanes.at(2)), QStringLiteral("Ready\u0001"));
}

TEST(FieldBoardLayout, AThirdDimensionIsIgnoredAndTimeMeasuresMayBeEmpty)
{
    const QList<IssueRecord> issues{onBoard("I1", {{"Status", "Ready"}, {"Priority", "P1"}})};
    FieldContext context = boardContext();
    const Board board = roadmap();
    // Label stands third and makes neither lanes nor columns; Priority, the second, becomes the
    // lane key.
    FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status")), FieldKey::boardField(QStringLiteral("Priority")),
                                FieldKey::of(Case::label)});
    view.measure = FieldMeasure::ageInStatus;
    const fieldboard::Layout layout = fieldboard::layout(issues, view, context, &board);
    // An assertion rather than an expectation, since the next line dereferences the optional.
    ASSERT_TRUE(layout.laneKey);
    EXPECT_EQ(*layout.laneKey, FieldKey::boardField(QStringLiteral("Priority")));
    // Priority has the options P1 and P2, but only P1 is in use, so there is one lane. Columns
    // differ: with the board loaded, unused options are shown as well.
    EXPECT_EQ(layout.lanes.size(), 1) << "lanes are the values issues have, not every option";
    // Measures are matched to columns by index. A column with nothing to measure keeps an empty
    // text in its place, so the ones after it do not shift.
    ASSERT_EQ(layout.columnMeasures.size(), layout.columns.size());
    EXPECT_EQ(layout.columnMeasures.at(0), QString()) << "Todo: no issue with a time in status";
    EXPECT_FALSE(layout.columnMeasures.at(1).isEmpty()) << "Ready: its issue's time in status";

    view.measure = FieldMeasure::count;
    // Under the count measure the list is empty, not a list of empty texts, so its size must be
    // checked before it is indexed by column.
    EXPECT_TRUE(fieldboard::layout(issues, view, context, &board).columnMeasures.isEmpty());
}

TEST(FieldBoardLayout, DropsProposeTheChangesBehindTheCell)
{
    // I3 comes from issue() and has no entry for the board, yet a drop may still set a field on
    // it.
    const QList<IssueRecord> issues{onBoard("I1", {{"Status", "Ready"}, {"Priority", "P1"}}),
                                    onBoard("I2", {{"Status", "Todo"}}), issue("I3", "2025-05-01T00:00:00Z")};
    const FieldKey status = FieldKey::boardField(QStringLiteral("Status"));
    const FieldKey priority = FieldKey::boardField(QStringLiteral("Priority"));
    const FieldValue noValue = FieldValue::noValue;
    // The place is 0 whatever the name, though Ready is stored at 1. A drop onto Ready still
    // counts as no change, so the comparison goes by name.
    const auto value = [](const char *name) { return FieldValue{QString::fromUtf8(name), 0}; };
    struct Row
    {
        const char *what;
        QList<FieldKey> keys;
        QStringList texts;
        FieldValue column;
        std::optional<FieldValue> lane;
        QStringList changes;
    };
    // The changes come in the order of issues, not of the dropped texts: I2, I1, I3 gives I1, I2,
    // I3. All changes for the column precede those for the lane. Issues already at the target are
    // left out, as is a clear where there is nothing to clear.
    const Row rows[] = {
        {"onto its own cell", {status}, {"I1"}, value("Ready"), std::nullopt, {}},
        {"only letter case differs", {status}, {"I1"}, value("READY"), std::nullopt, {}},
        {"to another column, an issue off the board too", {status}, {"I2", "I1", "I3"}, value("Done"), std::nullopt,
         {"I1 Status to Done", "I2 Status to Done", "I3 Status to Done"}},
        {"onto No value: only issues with a value are cleared", {status}, {"I1", "I3"}, noValue, std::nullopt,
         {"I1 Clear Status"}},
        {"column then lane", {status, priority}, {"I1", "I2"}, value("Done"), value("P2"),
         {"I1 Status to Done", "I2 Status to Done", "I1 Priority to P2", "I2 Priority to P2"}},
        {"an attribute column with a field lane: only the lane", {FieldKey::of(Case::label), priority}, {"I2"}, noValue,
         value("P1"), {"I2 Priority to P1"}},
        {"texts that are no issue's id", {status}, {"nobody", "I9"}, value("Done"), std::nullopt, {}},
        {"the same id twice", {status}, {"I2", "I2"}, value("Done"), std::nullopt, {"I2 Status to Done"}},
        // One row per issue and field: the column's value wins over the lane's for the same field.
        {"one field as column and lane", {status, status}, {"I1"}, value("Done"), value("Todo"), {"I1 Status to Done"}},
    };
    for (const Row &row : rows) {
        const QList<FieldChange> changes = fieldboard::drop(row.texts, issues, boardView(row.keys), row.column, row.lane);
        EXPECT_EQ(changeTexts(changes), row.changes) << row.what;
        // A set drops repeats, so equal sizes mean that no two changes share an id. A second
        // change for the same issue and field would break this.
        QSet<QString> ids;
        for (const FieldChange &change : changes)
            ids.insert(change.id());
        EXPECT_EQ(ids.size(), changes.size()) << row.what << ": row ids are distinct";
    }
}

TEST(FieldCard, ShortRepositoryNamesAndDurationColours)
{
    // The name is the last piece that is not empty: a trailing slash is passed over, so
    // "acme/web/" gives "web". When no piece is left, as with "//", the text comes back whole.
    const std::pair<const char *, const char *> repos[] = {
        {"acme/web", "web"}, {"web", "web"}, {"//", "//"}, {"", ""}, {"acme/web/", "web"}};
    for (const auto &[repo, name] : repos)
        EXPECT_EQ(fieldcard::shortRepoName(QString::fromUtf8(repo)), QString::fromUtf8(name)) << repo;
    // The bounds belong to the higher tone: exactly 3 days is amber and exactly 14 is red. The
    // table is in days, while durationTone() takes seconds, hence the factor 86400 below.
    const std::pair<double, StatusTone> tones[] = {{0, StatusTone::green},         {2.99, StatusTone::green},
                                                   {3, StatusTone::amber},         {13.99, StatusTone::amber},
                                                   {14, StatusTone::red},          {40, StatusTone::red}};
    for (const auto &[days, tone] : tones)
        EXPECT_EQ(fieldcard::durationTone(days * 86400), tone) << days;
    EXPECT_EQ(fieldcard::statusHelp(std::nullopt, QStringLiteral("3d")), QStringLiteral("In this status for 3d"));
    EXPECT_EQ(fieldcard::statusHelp(QStringLiteral("Todo"), QStringLiteral("3d")), QStringLiteral("In Todo for 3d"));
}

TEST(FieldTableLayout, ColumnsAndTheirDistinctIds)
{
    // Joins header and id because two columns may share a header, and only the id then tells them
    // apart.
    const auto headers = [](const QList<fieldtable::Column> &columns) {
        QStringList out;
        for (const fieldtable::Column &column : columns)
            out.append(column.header + u'=' + column.id);
        return out;
    };
    FieldView none;
    // A view without dimensions or shown fields still has these five columns. Their order here
    // gives the indexes 0 to 4 that the arrangement test relies on.
    EXPECT_EQ(headers(fieldtable::columns(none)), (QStringList{"Issue=issue", "In status=inStatus", "In progress=inProgress",
                                                               "Attention=attention", "Assignees=assignees"}));
    FieldView view;
    view.dimensions = {FieldKey::of(Case::assignee), FieldKey::boardField(QStringLiteral("Status"))};
    view.shownFields = {FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::label)};
    // Status is both a dimension and a shown field but gets one column, at its place among the
    // dimensions. mid(1, 3) skips the Issue column and takes the three field columns.
    EXPECT_EQ(headers(fieldtable::columns(view)).mid(1, 3),
              (QStringList{"Assignee=field.Assignee", "Status=field.Status", "Label=field.Label"}));

    // A board field named like an attribute keeps an id of its own.
    view.shownFields = {FieldKey::of(Case::label), FieldKey::boardField(QStringLiteral("Label"))};
    // Issue, Assignee and Status fill indexes 0 to 2, so the shown fields start at 3. The
    // attribute keeps the prefix field. and the board field of the same name gets boardField.
    // instead, so stored widths and order can tell them apart.
    const QStringList clash = headers(fieldtable::columns(view)).mid(3, 2);
    EXPECT_EQ(clash, (QStringList{"Label=field.Label", "Label=boardField.Label"}));

    const fieldtable::Column issueColumn = fieldtable::columns(none).first();
    EXPECT_EQ(issueColumn.minimumWidth, 220);
    EXPECT_EQ(issueColumn.idealWidth, 360);
}

TEST(FieldTableLayout, CellTextsAndTheStoredArrangement)
{
    EXPECT_EQ(fieldtable::keyCellText({FieldValue::noValue}), QStringLiteral("No value"));
    EXPECT_EQ(fieldtable::keyCellText({{QStringLiteral("bug"), 0}, {QStringLiteral("ui"), 0}}), QStringLiteral("bug, ui"));
    EXPECT_EQ(fieldtable::attentionText({IssueSignals::Flag::quiet, IssueSignals::Flag::doneButOpen}),
              QStringLiteral("Quiet in progress, Done, still open"));
    // The id is written in capitals and without braces, whereas QUuid's own text is lower case
    // with braces. A change of spelling would leave arrangements stored under the old key unread.
    EXPECT_EQ(fieldtable::storedColumnsKey(QUuid(QStringLiteral("{6f1a8c2e-0000-4000-8000-00000000abcd}"))),
              QStringLiteral("fieldViewColumns.6F1A8C2E-0000-4000-8000-00000000ABCD"));

    // Input that cannot be read gives the default arrangement rather than an error: no text, text
    // that is not JSON, an array at the top, and columns of the wrong type.
    for (const char *bad : {"", "not json", "[1,2]", "{\"columns\": 3}"})
        EXPECT_EQ(fieldtable::decodeArrangement(QByteArray(bad)), fieldtable::ColumnArrangement{}) << bad;
    // One entry has no width and one has 300, so the round trip shows that an absent width stays
    // absent and does not turn into a number.
    const fieldtable::ColumnArrangement stored{{{"attention", true, std::nullopt}, {"issue", false, 300}}};
    EXPECT_EQ(fieldtable::decodeArrangement(fieldtable::encodeArrangement(stored)), stored);

    FieldView view;
    const QList<fieldtable::Column> columns = fieldtable::columns(view);
    // Known ids first in the stored order, then the rest as declared; unknown ids are ignored.
    const fieldtable::ColumnArrangement moved{{{"assignees", false, 90}, {"gone", false, 10}, {"issue", false, 360}}};
    // The result holds indexes into columns: assignees is 4, gone matches nothing and is dropped,
    // issue is 0, and the columns not mentioned follow as 1, 2, 3.
    EXPECT_EQ(fieldtable::arrangedOrder(columns, moved), (QList<qsizetype>{4, 0, 1, 2, 3}));
}

TEST(FieldGridLayout, CellsCountEveryCombinationAndTotalsCountIssuesOnce)
{
    IssueRecord ready = onBoard("I1", {{"Status", "Ready"}});
    // Two assignees put I1 into two cells of the Ready row, which is what separates the cell
    // counts from the totals below.
    ready.assignees = {QStringLiteral("ann"), QStringLiteral("bob")};
    IssueRecord alone = onBoard("I2", {{"Status", "Done"}});
    const QList<IssueRecord> issues{ready, alone};
    FieldContext context = boardContext();
    FieldView view;
    view.projectNumber = kBoard;
    view.dimensions = {FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::assignee),
                       FieldKey::of(Case::label)};
    const fieldgrid::Grid grid = fieldgrid::build(issues, view, context);
    // Only statuses in use make rows, here Ready and Done. The grid does not show every option as
    // the board's columns do.
    ASSERT_EQ(grid.rows.size(), 2);
    ASSERT_EQ(grid.columns.size(), 3);
    EXPECT_TRUE(grid.columns.last().isNoValue()) << "no assignee: the last column";
    EXPECT_EQ(grid.cells.at(0).at(0).size(), 1);
    EXPECT_EQ(grid.cells.at(0).at(1).size(), 1);
    // Ready has two filled cells but a total of 1, because both hold I1. A row total must count
    // distinct issues, not add up its cells.
    EXPECT_EQ(grid.rowTotals, (QList<qsizetype>{1, 1}));
    EXPECT_EQ(grid.columnTotals, (QList<qsizetype>{1, 1, 1}));
    // The column totals add up to 3, while there are two issues: I1 stands under both ann and bob.
    EXPECT_EQ(grid.total, 2);
    EXPECT_EQ(grid.maxCount, 1);
    // The two filled shades fit 0.12 + 0.6 × count / maximum: 1 of 1 gives 0.72 and 1 of 2 gives
    // 0.42. An empty cell is set apart at 0.04, below that line.
    EXPECT_DOUBLE_EQ(fieldgrid::shade(1, 1), 0.72);
    EXPECT_DOUBLE_EQ(fieldgrid::shade(1, 2), 0.42);
    EXPECT_DOUBLE_EQ(fieldgrid::shade(0, 2), 0.04);
    // Only the first two dimensions are named; Label, the third, takes no part in the grid.
    EXPECT_EQ(fieldgrid::cornerText(view), QStringLiteral("Status by Assignee"));
    EXPECT_EQ(fieldgrid::cellHelp(grid.rows.at(0), grid.columns.last(), 0), QStringLiteral("Ready, No value: 0"));

    const fieldgrid::Grid empty = fieldgrid::build({}, view, context);
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_TRUE(empty.columns.isEmpty());
    EXPECT_EQ(empty.total, 0);
    // The maximum stays 1 when there are no cells, so it can be used as a divisor for the shades.
    EXPECT_EQ(empty.maxCount, 1);
}

namespace {

//! A completed issue that was in progress for `days`, ending at the start of May.
IssueRecord completed(const QString &id, double days, const char *reason = "COMPLETED")
{
    IssueRecord record = issue(id, "2025-01-01T00:00:00Z", "2025-05-01T00:00:00Z", QString::fromUtf8(reason));
    const QDateTime end = at("2025-05-01T00:00:00Z");
    // The start is counted back from the end, so the time in progress is exactly `days`, down to
    // whole seconds. The issue was created months earlier, which keeps its time since creation
    // clearly different from its time in progress.
    record.statusChanges = {{end.addSecs(-qint64(days * 86400)), QStringLiteral("In Progress"), std::nullopt, std::nullopt},
                            {end, QStringLiteral("Done"), std::nullopt, std::nullopt}};
    return record;
}

} // namespace

TEST(FieldAgingLayout, ReferenceLinesFromCompletedIssuesOnly)
{
    // Five completed issues, timed at 1 to 5 days, are enough for lines; the four further down are
    // not.
    IssueHistory history;
    for (int days = 1; days <= 5; ++days)
        history.issues.insert(QStringLiteral("C%1").arg(days), completed(QStringLiteral("C%1").arg(days), days));
    const auto [p50, p85] = fieldaging::agingPercentiles(&history, IssueWorkflow{}, kNow);
    ASSERT_TRUE(p50 && p85);
    // The results fit the index floor(n × p) in the sorted times: 5 × 0.5 = 2.5 gives index 2,
    // which is 3 days, and 5 × 0.85 = 4.25 gives index 4, which is 5 days.
    EXPECT_NEAR(*p50, 3, 1e-9);
    EXPECT_NEAR(*p85, 5, 1e-9);
    // A point exactly on a line belongs to the calmer side: 3 days on the first line is green, 5
    // on the second is amber, and only more than 5 is red.
    EXPECT_EQ(fieldaging::agingPointTone(p50, p85, 5), StatusTone::amber);
    EXPECT_EQ(fieldaging::agingPointTone(p50, p85, 5.01), StatusTone::red);
    EXPECT_EQ(fieldaging::agingPointTone(p50, p85, 3), StatusTone::green);

    // Not planned and open issues never count: four timed issues draw no lines.
    IssueHistory four;
    for (int days = 1; days <= 4; ++days)
        four.issues.insert(QStringLiteral("C%1").arg(days), completed(QStringLiteral("C%1").arg(days), days));
    // With this issue counted there would be five times and lines would appear, so it must be left
    // out for its reason even though it has a full run through In Progress.
    four.issues.insert(QStringLiteral("N1"), completed(QStringLiteral("N1"), 9, "NOT_PLANNED"));
    four.issues.insert(QStringLiteral("O1"), issue(QStringLiteral("O1"), "2025-05-01T00:00:00Z"));
    const auto [none50, none85] = fieldaging::agingPercentiles(&four, IssueWorkflow{}, kNow);
    EXPECT_FALSE(none50 || none85);
    EXPECT_FALSE(fieldaging::agingPercentiles(nullptr, IssueWorkflow{}, kNow).first);
    // Without lines the tone falls back to fixed durations, and these three agree with the bounds
    // of fieldcard::durationTone().
    const std::pair<double, StatusTone> byBucket[] = {{2, StatusTone::green}, {10, StatusTone::amber}, {20, StatusTone::red}};
    for (const auto &[days, tone] : byBucket)
        EXPECT_EQ(fieldaging::agingPointTone(std::nullopt, std::nullopt, days), tone) << days;

    const QList<double> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Ten values from 0 to 9 make the value equal to its index: 10 × 0.5 is 5, and 10 × 0.85 = 8.5
    // is cut to 8. Nothing is interpolated between neighbours.
    EXPECT_EQ(fieldaging::percentileOfSorted(ten, 0.5), 5);
    EXPECT_EQ(fieldaging::percentileOfSorted(ten, 0.85), 8);
}

TEST(FieldAgingLayout, PointsTextsAndClicks)
{
    // Days are rounded to the nearest whole with halves going up, so 1.49 is 1 day and 2.5 is 3
    // days.
    const std::pair<double, const char *> texts[] = {{0.4, "under a day"}, {1.49, "1 day"}, {1.5, "2 days"},
                                                     {2.49, "2 days"},      {2.5, "3 days"}};
    for (const auto &[days, text] : texts)
        EXPECT_EQ(fieldaging::agingDaysText(days), QString::fromUtf8(text)) << days;
    // Fits a hash with factor 31 kept to 16 bits: (97 × 31 + 98) × 31 + 99 = 96354, less 65536, is
    // 30818.
    EXPECT_EQ(fieldaging::jitterHash(u"abc"), 30818);
    fieldaging::Point point{issue(QStringLiteral("I1"), "2025-05-01T00:00:00Z"), 2, 1};
    point.issue.id = QStringLiteral("abc");
    // Column 2 plus a sideways shift taken from the id's hash: 30818 leaves 818 of 1000, and
    // (0.818 − 0.5) × 0.6 = 0.1908. The same id gives the same shift, so a point does not move
    // between repaints.
    EXPECT_NEAR(fieldaging::agingX(point), 2.1908, 1e-9);

    // Status gets its own wording whatever its letter case; other fields are named as the key
    // spells them.
    EXPECT_EQ(fieldaging::yAxisTitle(FieldKey::boardField(QStringLiteral("Status"))), QStringLiteral("Days in status"));
    EXPECT_EQ(fieldaging::yAxisTitle(FieldKey::boardField(QStringLiteral("Priority"))), QStringLiteral("Days in Priority"));
    EXPECT_EQ(fieldaging::yAxisTitle(FieldKey::boardField(QStringLiteral("status"))), QStringLiteral("Days in status"));
    EXPECT_EQ(fieldaging::yAxisTitle(FieldKey::of(Case::assignee)), QStringLiteral("Days in Assignee"));

    // An issue without a status is aged from its creation; one without a value sits in No value.
    IssueRecord old = issue(QStringLiteral("I2"), "2025-05-10T12:00:00Z");
    IssueRecord labelled = issue(QStringLiteral("I3"), "2025-05-19T12:00:00Z");
    labelled.labels = {QStringLiteral("bug")};
    FieldContext context(std::nullopt, IssueWorkflow{}, kNow, nullptr, nullptr, QTimeZone::utc());
    const QList<IssueRecord> issues{old, labelled};
    // A point's column is an index into this list, so the unlabelled issue lands at 1 and the one
    // labelled bug at 0.
    const QList<FieldValue> columns{{QStringLiteral("bug"), 0}, FieldValue::noValue};
    const QList<fieldaging::Point> points = fieldaging::agingPoints(issues, FieldKey::of(Case::label), columns, context);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points.at(0).column, 1);
    EXPECT_NEAR(points.at(0).days, 10, 1e-9);
    EXPECT_EQ(points.at(1).column, 0);
    EXPECT_NEAR(points.at(1).days, 1, 1e-9);

    const QList<fieldaging::Point> past = fieldaging::pastPoints(points, 0.5);
    ASSERT_EQ(past.size(), 2);
    EXPECT_EQ(past.first().issue.id, QStringLiteral("I2")) << "oldest first";
    EXPECT_TRUE(fieldaging::pastPoints(points, std::nullopt).isEmpty());
    // The older point is aged exactly 10 days and the comparison is strict, so a limit of 10
    // leaves nothing.
    EXPECT_TRUE(fieldaging::pastPoints(points, 10).isEmpty()) << "exactly on the line is not past it";

    // An issue without a drawn position has an empty entry and is skipped, but it still takes up
    // its index. The points at index 1 and 3 are both 5 away, and the result is an index into this
    // list.
    const QList<std::optional<QPointF>> positions{QPointF(12, 0), QPointF(0, 5), std::nullopt, QPointF(5, 0)};
    // The reach is exclusive: a point at distance 12 is already too far.
    EXPECT_FALSE(fieldaging::nearestPoint({QPointF(12, 0)}, QPointF(0, 0))) << "12 points away opens nothing";
    EXPECT_EQ(fieldaging::nearestPoint(positions, QPointF(0, 0)), 1) << "equal distances: the first";
    EXPECT_FALSE(fieldaging::nearestPoint({}, QPointF(0, 0)));
}

TEST(FieldWriteSheetTexts, TitleExplanationActionAndRows)
{
    IssueRecord web = issue(QStringLiteral("I12"), "2025-05-01T00:00:00Z");
    web.repo = QStringLiteral("web");
    web.title = QStringLiteral("Checkout fails");
    const IssueRecord other = issue(QStringLiteral("I13"), "2025-05-01T00:00:00Z");
    const IssueRecord third = issue(QStringLiteral("I14"), "2025-05-01T00:00:00Z");
    const QString status = QStringLiteral("Status");
    const QString done = QStringLiteral("Done");
    const Board board = roadmap();
    const QString each = QStringLiteral("Each change is made on GitHub. Issues not on the board are added to it first.");
    struct Row
    {
        const char *what;
        QList<FieldChange> changes;
        const Board *board;
        QString title;
        QString explanation;
        QString action;
    };
    // The title counts distinct issues and the button counts changes, so two fields of one issue
    // read "1 issue" but "2 Changes". The explanation names the change only when all of them say
    // the same; mixed changes and an empty list get the general text. A single change drops the
    // number on the button.
    const Row rows[] = {
        {"two fields of one issue",
         {{web, status, done}, {web, QStringLiteral("Priority"), QStringLiteral("P1")}},
         &board,
         "Change 1 issue on Roadmap?",
         each,
         "Write 2 Changes"},
        {"three issues to one option",
         {{web, status, done}, {other, status, done}, {third, status, done}},
         &board,
         "Change 3 issues on Roadmap?",
         "Status to Done on each, on GitHub. Issues not on the board are added to it first.",
         "Write 3 Changes"},
        {"clears", {{web, status, std::nullopt}, {other, status, std::nullopt}}, &board, "Change 2 issues on Roadmap?",
         "Clear Status on each, on GitHub. Issues not on the board are added to it first.", "Write 2 Changes"},
        {"different values", {{web, status, done}, {other, status, QStringLiteral("Todo")}}, nullptr,
         "Change 2 issues on the board?", each, "Write 2 Changes"},
        {"one change", {{web, status, done}}, &board, "Change 1 issue on Roadmap?",
         "Status to Done on each, on GitHub. Issues not on the board are added to it first.", "Write Change"},
        {"nothing", {}, &board, "Change 0 issues on Roadmap?", each, "Write 0 Changes"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(fieldwritesheet::title(row.changes, row.board), row.title) << row.what;
        EXPECT_EQ(fieldwritesheet::explanation(row.changes), row.explanation) << row.what;
        EXPECT_EQ(fieldwritesheet::action(row.changes), row.action) << row.what;
    }
    const BulkWrite::Row row = fieldwritesheet::row({web, status, done});
    // Issue id and field name are joined by U+0001, so two fields of the same issue make two
    // separate rows.
    EXPECT_EQ(row.id, QStringLiteral("I12\u0001Status"));
    EXPECT_EQ(row.title, QStringLiteral("Checkout fails"));
    EXPECT_EQ(row.detail, QStringLiteral("web#12: Status to Done"));

    // The board's node id: the organisation's list first, else the board's own.
    const QList<OrgProject> list{{QStringLiteral("PVT_other"), 3, QStringLiteral("Other")},
                                 {QStringLiteral("PVT_listed"), kBoard, QStringLiteral("Roadmap")}};
    // The board is found in the list by its number, 4, and not by its place there. A missing list,
    // or one without that number, falls back to the board's own id.
    EXPECT_EQ(fieldwritesheet::boardNodeId(board, &list), QStringLiteral("PVT_listed"));
    EXPECT_EQ(fieldwritesheet::boardNodeId(board, nullptr), QStringLiteral("PVT_4"));
    const QList<OrgProject> without{{QStringLiteral("PVT_other"), 3, QStringLiteral("Other")}};
    EXPECT_EQ(fieldwritesheet::boardNodeId(board, &without), QStringLiteral("PVT_4"));
}

TEST(FieldFillInCard, TheBodyIsCutAtFourThousandCharactersNeverInsideOne)
{
    // One short of the limit, so that the next character starts as the 4000th UTF-16 unit and a
    // two-unit character straddles the cut.
    const QString a3999(3999, u'a');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const QString accented = QStringLiteral("e\u0301");
    struct Row
    {
        const char *what;
        QString body;
        QString excerpt;
    };
    // In the last two rows the excerpt is 4001 units long: the character at the cut is kept whole
    // and only what follows is dropped. Cutting at 4000 units would leave half a surrogate pair,
    // or an e without its accent.
    const Row rows[] = {
        {"short", QStringLiteral("Steps to reproduce"), QStringLiteral("Steps to reproduce")},
        {"empty", QString(), QString()},
        {"exactly the limit", QString(4000, u'x'), QString(4000, u'x')},
        {"one over", QString(4001, u'x'), QString(4000, u'x')},
        {"a surrogate pair at the cut", a3999 + emoji + u'b', a3999 + emoji},
        {"a letter with its mark at the cut", a3999 + accented + u'x', a3999 + accented},
    };
    for (const Row &row : rows)
        EXPECT_EQ(fieldfillin::bodyExcerpt(row.body), row.excerpt) << row.what;
}
