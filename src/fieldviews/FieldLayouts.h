#pragma once

#include "boards/BoardModel.h"
#include "boards/BulkWrite.h"
#include "boards/FieldWrites.h"
#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"
#include "fieldviews/IssueSignals.h"
#include "foundation/Json.h"
#include "issues/IssueRecords.h"
#include "issues/IssueWorkflow.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>

// What the board, table, grid and aging layouts of a field view and its write sheet work out from
// the view's issues, as values; their widgets only draw these.

//! The three traffic lights the layouts colour durations with.
enum class StatusTone : quint8 { green, amber, red };

namespace fieldboard {

//! One column of the board: its value, and whether it stands for an option of the board's
//! single-select field (matched by name, so a card stays in its column once options move).
struct Column
{
    FieldValue value;
    bool isOption = false;

    friend bool operator==(const Column &, const Column &) = default;
};

//! The columns by the first key: the options of the board's single-select field in board order
//! (used or not), then the issues' other values in order, "No value" last.
QList<Column> columnValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context, const Board *board);
//! The lanes by the second key: the issues' values in order, never extended by options.
QList<FieldValue> laneValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context);

//! The column's name, U+0001, the lane's name (empty for none).
QString cellKey(const FieldValue &column, const std::optional<FieldValue> &lane);

//! The whole board as values: columns, lanes, and for each lane the issues of each cell, in the
//! issues' order (indexes into `issues`), with the counts and measures of the headers.
struct Layout
{
    FieldKey columnKey;
    std::optional<FieldKey> laneKey;
    QList<Column> columns;
    //! One lane of none without a lane key.
    QList<std::optional<FieldValue>> lanes;
    //! cells[lane][column]: indexes into the issues.
    QList<QList<QList<qsizetype>>> cells;
    QList<qsizetype> columnCounts;
    QList<qsizetype> laneCounts;
    //! Empty for the count measure.
    QStringList columnMeasures;
};
//! Needs a view with at least one dimension.
Layout layout(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context, const Board *board);

//! The change that sets `field` of `issue` to `value` (none clears), or none when the issue
//! already shows that value on the view's board (letter case ignored) or there is nothing to clear.
std::optional<FieldChange> proposedFieldChange(const IssueRecord &issue, const QString &field,
                                               const std::optional<QString> &value, const FieldView &view);

//! What dropping the texts on the cell proposes: the column's field for each dropped issue, then
//! the lane's; one change per issue and field, so a field that is both column and lane takes the
//! column's value.
QList<FieldChange> drop(const QStringList &texts, const QList<IssueRecord> &issues, const FieldView &view,
                        const FieldValue &column, const std::optional<FieldValue> &lane);

} // namespace fieldboard

namespace fieldcard {

//! The last non-empty piece of `repo` split at "/", or `repo` itself when it has none.
QString shortRepoName(const QString &repo);
//! "In Todo for 3d", or "In this status for 3d" without a status.
QString statusHelp(const std::optional<QString> &status, const QString &duration);
//! The colour of a duration by its bucket: under 3 days green, under 14 days amber, else red.
StatusTone durationTone(double seconds);

} // namespace fieldcard

namespace fieldtable {

//! The view's dimensions, then the shown fields that are not among them.
QList<FieldKey> columnKeys(const FieldView &view);

struct Column
{
    //! The column's identifier in the stored arrangement; distinct within a table.
    QString id;
    QString header;
    int minimumWidth = 0;
    int idealWidth = 0;
    //! The key of a key column.
    std::optional<FieldKey> key;
};
//! "Issue", the key columns, "In status", "In progress", "Attention", "Assignees". A key column is
//! "field." and its label, except a board field named like an attribute ("Label"), which is
//! "boardField." and its name, so that the two never share an identifier.
QList<Column> columns(const FieldView &view);

//! The values' names joined by ", ", "No value" for the no-value entry.
QString keyCellText(const QList<FieldValue> &values);
//! The flags' labels joined by ", ".
QString attentionText(const QList<IssueSignals::Flag> &flags);

//! "fieldViewColumns." and the view's id, upper-case without braces.
QString storedColumnsKey(const QUuid &view);

//! One column of the stored arrangement, by identifier.
struct StoredColumn
{
    QString id;
    bool hidden = false;
    std::optional<int> width;

    friend bool operator==(const StoredColumn &, const StoredColumn &) = default;
    static constexpr auto fields = std::tuple{json::field("id", &StoredColumn::id),
                                              json::defaulted("hidden", &StoredColumn::hidden),
                                              json::optional("width", &StoredColumn::width)};
};
//! The columns in the user's order with what is hidden and how wide each is.
struct ColumnArrangement
{
    QList<StoredColumn> columns;

    friend bool operator==(const ColumnArrangement &, const ColumnArrangement &) = default;
    static constexpr auto fields = std::tuple{json::lossy("columns", &ColumnArrangement::columns)};
};
//! Empty or unreadable data reads as no arrangement (every column shown, in order, at its ideal width).
ColumnArrangement decodeArrangement(const QByteArray &data);
QByteArray encodeArrangement(const ColumnArrangement &arrangement);
//! The table's columns in the arrangement's order: the arrangement's known ids first, then the
//! columns it does not name in declared order; indexes into `columns`.
QList<qsizetype> arrangedOrder(const QList<Column> &columns, const ColumnArrangement &arrangement);

} // namespace fieldtable

namespace fieldgrid {

//! The cross table of the view's first two dimensions.
struct Grid
{
    QList<FieldValue> rows;
    QList<FieldValue> columns;
    //! cells[row][column]: indexes into the issues, in their order.
    QList<QList<QList<qsizetype>>> cells;
    QList<qsizetype> rowTotals;
    QList<qsizetype> columnTotals;
    qsizetype total = 0;
    //! The busiest cell's count; 1 without cells.
    qsizetype maxCount = 1;
};
//! Needs a view with at least two dimensions.
Grid build(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context);
//! The accent's opacity behind a cell.
double shade(qsizetype count, qsizetype maxCount);
//! "Ready, alice: 2".
QString cellHelp(const FieldValue &row, const FieldValue &column, qsizetype count);
//! "Status by Assignee".
QString cornerText(const FieldView &view);

} // namespace fieldgrid

namespace fieldaging {

struct Point
{
    IssueRecord issue;
    int column = 0;
    double days = 0;
};

//! One point per issue whose first value is among the columns: its column and its days in its
//! status (or since it was opened, without a time in status).
QList<Point> agingPoints(const QList<IssueRecord> &issues, const FieldKey &key, const QList<FieldValue> &columns,
                         FieldContext &context);
//! The element at min(n - 1, trunc(n × share)) of ascending `sorted` (not empty).
double percentileOfSorted(const QList<double> &sorted, double share);
//! The days in progress within which half and 85% of the history's completed issues were done;
//! both none without a history or with fewer than five timed issues.
std::pair<std::optional<double>, std::optional<double>> agingPercentiles(const IssueHistory *history,
                                                                         const IssueWorkflow &workflow, const QDateTime &now);
//! Past the lines when both are known, else by the duration's bucket.
StatusTone agingPointTone(const std::optional<double> &p50, const std::optional<double> &p85, double days);
//! "under a day", "1 day", "3 days".
QString agingDaysText(double days);
//! A text's hash from 0 to 65535, the same on every drawing.
int jitterHash(QStringView text);
//! The dot's horizontal place: its column spread by its issue's hash.
double agingX(const Point &point);
//! The points past the 85% line, oldest first, ties in their order.
QList<Point> pastPoints(const QList<Point> &points, const std::optional<double> &p85);
//! "Days in status" for the board field named exactly Status, else "Days in " and the key's label.
QString yAxisTitle(const FieldKey &key);
//! The first point nearest `at` within 12 points of `positions` (one per point, none when it has
//! no place), or none.
std::optional<qsizetype> nearestPoint(const QList<std::optional<QPointF>> &positions, const QPointF &at);

} // namespace fieldaging

namespace fieldwritesheet {

//! "Change 1 issue on Roadmap?", "Change 3 issues on the board?": issues counted once.
QString title(const QList<FieldChange> &changes, const Board *board);
//! The one label all changes share and " on each, …", else "Each change is made on GitHub. …".
QString explanation(const QList<FieldChange> &changes);
//! "Write Change", "Write 2 Changes".
QString action(const QList<FieldChange> &changes);
//! The change's id, the issue's title, and "web#12: Status to Done".
BulkWrite::Row row(const FieldChange &change);
//! The sentence of a row written without a token or a board.
QString notReadyText();
//! The node id to write to: the organisation's board list's entry of the board's number, else the
//! board's own id.
std::optional<QString> boardNodeId(const Board &board, const QList<OrgProject> *boardList);

} // namespace fieldwritesheet
