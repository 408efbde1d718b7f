/*
 * Turns a list of issues and a field view into what a board, a table, a grid and an aging chart
 * show, and words the sheet that confirms field changes. Board and grid cells hold places in the
 * caller's issue list instead of records, so they are valid only against that same list in the
 * same order. The FieldContext passed along supplies the values, signals and current time the
 * layouts are worked out from. A drop on the board goes through drop() and proposedFieldChange()
 * and comes out as a list of changes, the form the write sheet's functions take.
 */
#include "fieldviews/FieldLayouts.h"

#include "fieldviews/FieldViewModels.h"
#include "flow/IssueTiming.h"

#include <QHash>
#include <QPointF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString noValueText = QStringLiteral("No value");

QString nameOf(const FieldValue &value)
{
    return value.name.value_or(noValueText);
}

//! The board's single-select field behind a `field` key, or null.
const BoardField *singleSelect(const FieldKey &key, const Board *board)
{
    if (key.kind != FieldKey::Case::field || !board)
        return nullptr;
    const BoardField *field = board->field(key.name);
    return field && field->dataType == QLatin1String("SINGLE_SELECT") ? field : nullptr;
}

} // namespace

namespace fieldboard {

namespace {

QList<Column> columnsOf(const FieldKey &key, const QList<FieldValue> &values, const Board *board)
{
    QList<Column> out;
    const BoardField *field = singleSelect(key, board);
    if (!field) {
        for (const FieldValue &value : values)
            out.append({value, false});
        return out;
    }
    QSet<QString> options;
    for (qsizetype i = 0; i < field->options.size(); ++i) {
        // The number is the option's place on the board now. An issue's own value may carry an
        // older one, which is why layout() matches option columns by name.
        out.append({FieldValue{field->options.at(i).name, double(i)}, true});
        options.insert(field->options.at(i).name);
    }
    for (const FieldValue &value : values) {
        // Issues with no value, or with a name the board no longer offers, keep a column this way
        // instead of dropping off the board.
        if (!value.name || !options.contains(*value.name))
            out.append({value, false});
    }
    return out;
}

} // namespace

// Shares columnsOf() with layout(), so both give the same columns for the same key, issues and
// board.
QList<Column> columnValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context, const Board *board)
{
    return columnsOf(key, fieldviewmodels::orderedFieldValues(key, issues, context), board);
}

QList<FieldValue> laneValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context)
{
    return fieldviewmodels::orderedFieldValues(key, issues, context);
}

QString cellKey(const FieldValue &column, const std::optional<FieldValue> &lane)
{
    // The separator keeps column "ab" with lane "c" apart from column "a" with lane "bc". A
    // missing lane and a lane without a name read the same, but one layout has either real lanes
    // or the single empty one, never both.
    return column.name.value_or(QString()) + QChar(0x0001) + (lane ? lane->name.value_or(QString()) : QString());
}

Layout layout(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context, const Board *board)
{
    Layout out;
    // The view must have at least one dimension. The second, if there is one, becomes the lanes.
    out.columnKey = view.dimensions.at(0);
    if (view.dimensions.size() >= 2)
        out.laneKey = view.dimensions.at(1);
    // Each issue's values are worked out once and placed by lookup: asking each column and lane
    // of every issue made a board of hundreds of lanes slow to switch to, and a chip's pick slow.
    const fieldviewmodels::IssueValues columnValuesOf = fieldviewmodels::issueValues(out.columnKey, issues, context);
    std::optional<fieldviewmodels::IssueValues> laneValuesOf;
    out.columns = columnsOf(out.columnKey, columnValuesOf.ordered, board);
    if (out.laneKey) {
        laneValuesOf = fieldviewmodels::issueValues(*out.laneKey, issues, context);
        for (const FieldValue &lane : std::as_const(laneValuesOf->ordered))
            out.lanes.append(lane);
    } else {
        // One empty lane stands for the undivided board, so the code below always has a row of
        // cells to fill.
        out.lanes.append(std::nullopt);
    }
    QHash<FieldValue, QList<qsizetype>> columnsOfValue;
    QHash<QString, QList<qsizetype>> optionColumnsOfName;
    for (qsizetype c = 0; c < out.columns.size(); ++c) {
        const Column &column = out.columns.at(c);
        if (column.isOption)
            optionColumnsOfName[*column.value.name].append(c);
        else
            columnsOfValue[column.value].append(c);
    }
    // The columns of each distinct value, then of each issue through its values.
    QList<QList<qsizetype>> columnsOfPlace;
    // Runs over the values in their order, so entry n belongs to value n; the places that of(i)
    // gives are used as indexes into this list.
    for (const FieldValue &value : std::as_const(columnValuesOf.ordered)) {
        // An option's stored place goes stale once the board's options move; its name does not.
        QList<qsizetype> columns = value.name ? optionColumnsOfName.value(*value.name) : QList<qsizetype>();
        // Adds the columns that aren't options. A value whose name is an option finds none here,
        // because columnsOf() gave it no column of its own.
        columns.append(columnsOfValue.value(value));
        columnsOfPlace.append(columns);
    }
    // One flag per column and issue, so an issue counts once in a column even if two of its values
    // lead there. An issue with values in two columns counts in both, and the column counts can
    // add up to more than the number of issues.
    QList<QList<bool>> inColumns(out.columns.size(), QList<bool>(issues.size(), false));
    for (qsizetype i = 0; i < issues.size(); ++i) {
        for (const qsizetype place : columnValuesOf.of(i)) {
            for (const qsizetype c : columnsOfPlace.at(place))
                inColumns[c][i] = true;
        }
    }
    out.columnCounts.fill(0, out.columns.size());
    for (qsizetype c = 0; c < out.columns.size(); ++c) {
        QList<IssueRecord> columnIssues;
        for (qsizetype i = 0; i < issues.size(); ++i) {
            if (inColumns[c][i]) {
                ++out.columnCounts[c];
                if (view.measure != FieldMeasure::count)
                    columnIssues.append(issues.at(i));
            }
        }
        // For a plain count columnMeasures stays empty, so it can't be indexed by column without
        // checking the measure.
        if (view.measure != FieldMeasure::count)
            out.columnMeasures.append(fieldviewmodels::measureText(
                fieldviewmodels::measureValue(view.measure, columnIssues, context), view.measure));
    }
    // Each lane's issues in the issues' order, an issue once however many of its values name it:
    // the lanes are the lane key's values, each issue's places once each.
    QList<QList<qsizetype>> laneIssues(out.lanes.size());
    if (laneValuesOf) {
        for (qsizetype i = 0; i < issues.size(); ++i) {
            for (const qsizetype lane : laneValuesOf->of(i))
                laneIssues[lane].append(i);
        }
    } else {
        laneIssues[0].reserve(issues.size());
        for (qsizetype i = 0; i < issues.size(); ++i)
            laneIssues[0].append(i);
    }
    for (qsizetype l = 0; l < out.lanes.size(); ++l) {
        // Counts issues, not cards: an issue in two columns of this lane adds one here but stands
        // in two cells.
        out.laneCounts.append(laneIssues.at(l).size());
        QList<QList<qsizetype>> row(out.columns.size());
        for (qsizetype c = 0; c < out.columns.size(); ++c) {
            // Following the lane's list keeps each cell in the order of the caller's issues.
            for (qsizetype i : std::as_const(laneIssues.at(l))) {
                if (inColumns[c][i])
                    row[c].append(i);
            }
        }
        out.cells.append(row);
    }
    return out;
}

// Gives nothing when the field would stay as it is, so dropping a card where it already belongs
// proposes no change. A change without a value clears the field.
std::optional<FieldChange> proposedFieldChange(const IssueRecord &issue, const QString &field,
                                               const std::optional<QString> &value, const FieldView &view)
{
    if (view.projectNumber) {
        if (const IssueProjectFields *fields = issue.fieldsInProject(*view.projectNumber)) {
            if (const IssueFieldValue *current = fields->values.get(field)) {
                // Case is ignored, so "in progress" over "In Progress" is no change.
                if (current->displayText().compare(value.value_or(QString()), Qt::CaseInsensitive) == 0)
                    return std::nullopt;
                return FieldChange{issue, field, value};
            }
        }
    }
    // Reached when no current value was found: the view names no project, the issue isn't in it or
    // the field is unset. There is then nothing to clear.
    if (!value)
        return std::nullopt;
    return FieldChange{issue, field, value};
}

QList<FieldChange> drop(const QStringList &texts, const QList<IssueRecord> &issues, const FieldView &view,
                        const FieldValue &column, const std::optional<FieldValue> &lane)
{
    if (view.dimensions.isEmpty())
        return {};
    // The dropped texts are matched against issue ids; a text that is no issue's id is ignored.
    // The result follows the order of `issues`, not of the texts, and takes a repeated issue once.
    const QSet<QString> ids(texts.cbegin(), texts.cend());
    QList<IssueRecord> dropped;
    QSet<QString> seen;
    for (const IssueRecord &issue : issues) {
        if (ids.contains(issue.id) && !seen.contains(issue.id)) {
            seen.insert(issue.id);
            dropped.append(issue);
        }
    }
    QList<FieldChange> out;
    QSet<QString> proposed;
    const auto add = [&](const QString &field, const std::optional<QString> &value) {
        for (const IssueRecord &issue : std::as_const(dropped)) {
            // One change per issue and field: the sheet's rows are keyed by that pair.
            if (proposed.contains(issue.id + QChar(0x0001) + field))
                continue;
            if (std::optional<FieldChange> change = proposedFieldChange(issue, field, value, view)) {
                // The id has to have the same form as the key tested above, issue id, separator,
                // field, or a second change for the pair would get through.
                proposed.insert(change->id());
                out.append(*change);
            }
        }
    };
    const FieldKey &columnKey = view.dimensions.at(0);
    // Only board fields can be changed by a drop; a column or lane keyed by an attribute such as
    // the repository proposes nothing. The column is added first, so if both dimensions name the
    // same field, its change is kept over the lane's.
    if (columnKey.kind == FieldKey::Case::field)
        add(columnKey.name, column.name);
    if (view.dimensions.size() >= 2 && lane) {
        const FieldKey &laneKey = view.dimensions.at(1);
        if (laneKey.kind == FieldKey::Case::field)
            add(laneKey.name, lane->name);
    }
    return out;
}

} // namespace fieldboard

namespace fieldcard {

QString shortRepoName(const QString &repo)
{
    // "owner/name" gives "name". Text without any piece, such as an empty one, comes back
    // unchanged.
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? repo : pieces.constLast();
}

QString statusHelp(const std::optional<QString> &status, const QString &duration)
{
    return QStringLiteral("In ") + status.value_or(QStringLiteral("this status")) + QStringLiteral(" for ") + duration;
}

// Also colours the aging points when there are no percentiles to compare them with.
StatusTone durationTone(double seconds)
{
    const int bucket = fieldvalues::durationBucket(seconds);
    return bucket <= 1 ? StatusTone::green : bucket <= 3 ? StatusTone::amber : StatusTone::red;
}

} // namespace fieldcard

namespace fieldtable {

// The dimensions lead, and a shown field that is also a dimension isn't repeated.
QList<FieldKey> columnKeys(const FieldView &view)
{
    QList<FieldKey> keys = view.dimensions;
    for (const FieldKey &key : view.shownFields) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

namespace {

// Counts through the enum from repository to requirement, so the attribute kinds must stay
// together in that range; one declared outside it would not be recognised.
bool namesAnAttribute(const QString &name)
{
    for (int kind = int(FieldKey::Case::repository); kind <= int(FieldKey::Case::requirement); ++kind) {
        if (FieldKey::of(FieldKey::Case(kind)).label() == name)
            return true;
    }
    return false;
}

} // namespace

QList<Column> columns(const FieldView &view)
{
    QList<Column> out{{QStringLiteral("issue"), QStringLiteral("Issue"), 220, 360, std::nullopt}};
    for (const FieldKey &key : columnKeys(view)) {
        const bool clash = key.kind == FieldKey::Case::field && namesAnAttribute(key.name);
        // A board field can have the same label as a built-in attribute. The other prefix keeps
        // their ids apart, which matters because arrangedOrder() finds columns by id.
        out.append({(clash ? QStringLiteral("boardField.") : QStringLiteral("field.")) + key.label(), key.label(), 80, 120, key});
    }
    out.append({QStringLiteral("inStatus"), QStringLiteral("In status"), 60, 80, std::nullopt});
    out.append({QStringLiteral("inProgress"), QStringLiteral("In progress"), 60, 80, std::nullopt});
    out.append({QStringLiteral("attention"), QStringLiteral("Attention"), 80, 160, std::nullopt});
    out.append({QStringLiteral("assignees"), QStringLiteral("Assignees"), 60, 90, std::nullopt});
    return out;
}

QString keyCellText(const QList<FieldValue> &values)
{
    QStringList names;
    for (const FieldValue &value : values)
        names.append(nameOf(value));
    return names.join(QStringLiteral(", "));
}

QString attentionText(const QList<IssueSignals::Flag> &flags)
{
    QStringList labels;
    for (IssueSignals::Flag flag : flags)
        labels.append(issuesignals::rawText(flag));
    return labels.join(QStringLiteral(", "));
}

QString storedColumnsKey(const QUuid &view)
{
    // Arrangements are stored under this text, so changing its form or letter case would leave the
    // saved ones unfound.
    return QStringLiteral("fieldViewColumns.") + view.toString(QUuid::WithoutBraces).toUpper();
}

ColumnArrangement decodeArrangement(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    try {
        return json::decode<ColumnArrangement>(data);
    } catch (const json::DecodeError &) {
        // Data that can't be decoded counts as no arrangement, and arrangedOrder() then keeps the
        // columns in their given order.
        return {};
    }
}

QByteArray encodeArrangement(const ColumnArrangement &arrangement)
{
    return json::encode(arrangement);
}

// Places the stored columns first, in stored order, then the rest as they come, so each column
// appears exactly once. Columns issue, A, B with B, issue stored give 2, 0, 1. A stored id that no
// longer exists is passed over, and a new column lands at the end.
QList<qsizetype> arrangedOrder(const QList<Column> &columns, const ColumnArrangement &arrangement)
{
    QList<qsizetype> order;
    for (const StoredColumn &stored : arrangement.columns) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i).id == stored.id && !order.contains(i))
                order.append(i);
        }
    }
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!order.contains(i))
            order.append(i);
    }
    return order;
}

} // namespace fieldtable

namespace fieldgrid {

Grid build(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context)
{
    Grid grid;
    // Each issue's values are worked out once and placed by them: a pick on a large grid asked
    // every issue for its values twice and looked each one up among the columns.
    const fieldviewmodels::IssueValues rows = fieldviewmodels::issueValues(view.dimensions.at(0), issues, context);
    const fieldviewmodels::IssueValues columns = fieldviewmodels::issueValues(view.dimensions.at(1), issues, context);
    grid.rows = rows.ordered;
    grid.columns = columns.ordered;
    grid.cells.fill(QList<QList<qsizetype>>(grid.columns.size()), grid.rows.size());
    grid.rowTotals.fill(0, grid.rows.size());
    grid.columnTotals.fill(0, grid.columns.size());
    grid.total = issues.size();
    for (qsizetype i = 0; i < issues.size(); ++i) {
        const std::span<const qsizetype> columnsOfIssue = columns.of(i);
        for (const qsizetype r : rows.of(i)) {
            // An issue with two row values and three column values adds one to two row totals and
            // three column totals and lands in six cells. The totals can therefore add up to more
            // than grid.total, which counts issues.
            ++grid.rowTotals[r];
            for (const qsizetype c : columnsOfIssue)
                grid.cells[r][c].append(i);
        }
        for (const qsizetype c : columnsOfIssue)
            ++grid.columnTotals[c];
    }
    qsizetype busiest = 0;
    for (const auto &row : std::as_const(grid.cells)) {
        for (const auto &cell : row)
            busiest = std::max(busiest, cell.size());
    }
    // At least 1 even for an empty grid, so it can be divided by.
    grid.maxCount = std::max<qsizetype>(busiest, 1);
    return grid;
}

double shade(qsizetype count, qsizetype maxCount)
{
    if (count == 0)
        return 0.04;
    // Any filled cell stands clearly above the empty one's 0.04. With a maximum of 10, a count of
    // 1 gives 0.18, 5 gives 0.42 and 10 gives 0.72.
    return 0.12 + double(count) * 0.6 / double(std::max<qsizetype>(maxCount, 1));
}

QString cellHelp(const FieldValue &row, const FieldValue &column, qsizetype count)
{
    return nameOf(row) + QStringLiteral(", ") + nameOf(column) + QStringLiteral(": ") + QString::number(count);
}

QString cornerText(const FieldView &view)
{
    // value() yields a default key where a dimension is missing, so unlike build() this doesn't
    // need both.
    return view.dimensions.value(0).label() + QStringLiteral(" by ") + view.dimensions.value(1).label();
}

} // namespace fieldgrid

namespace fieldaging {

QList<Point> agingPoints(const QList<IssueRecord> &issues, const FieldKey &key, const QList<FieldValue> &columns,
                         FieldContext &context)
{
    QList<Point> out;
    for (const IssueRecord &issue : issues) {
        // An issue gets one point at most, placed by its first value even when it has several. The
        // lookup has to return at least one value.
        const FieldValue first = fieldvalues::fieldValues(issue, context, key).constFirst();
        const qsizetype column = columns.indexOf(first);
        // An issue whose first value is not among the columns is left off the chart.
        if (column < 0)
            continue;
        const IssueSignals &signals = context.signals(issue);
        // Without a known time in status, the issue's age since it was created is used. Both are
        // in seconds and become days below.
        const double seconds = signals.timeInStatus ? *signals.timeInStatus
                                                    : double(issue.createdAt.msecsTo(context.now())) / 1000.0;
        out.append({issue, int(column), seconds / 86400.0});
    }
    return out;
}

double percentileOfSorted(const QList<double> &sorted, double share)
{
    // The list must be sorted upwards and not empty. Five values give place 2 for a share of 0.5
    // and place 4 for 0.85 (4.25 cut down); the minimum keeps a share of 1 on the last value.
    const qsizetype n = sorted.size();
    return sorted.at(std::min<qsizetype>(n - 1, qsizetype(std::trunc(double(n) * share))));
}

std::pair<std::optional<double>, std::optional<double>> agingPercentiles(const IssueHistory *history,
                                                                         const IssueWorkflow &workflow, const QDateTime &now)
{
    if (!history)
        return {};
    QList<double> days;
    for (const IssueRecord &record : history->issues) {
        // Only issues closed as completed count; those still open or closed for another reason say
        // nothing about how long finished work takes.
        if (!record.closedAt || record.stateReason != QLatin1String("COMPLETED"))
            continue;
        const IssueTiming timing(record, workflow, now);
        if (const std::optional<double> seconds = timing.timeInProgress())
            days.append(*seconds / 86400.0);
    }
    // With fewer than five finished issues neither percentile is given. agingPointTone() then
    // falls back to fixed durations and pastPoints() finds nothing.
    if (days.size() < 5)
        return {};
    std::sort(days.begin(), days.end());
    return {percentileOfSorted(days, 0.5), percentileOfSorted(days, 0.85)};
}

StatusTone agingPointTone(const std::optional<double> &p50, const std::optional<double> &p85, double days)
{
    // A point exactly on a limit takes the milder tone: with limits of 3 and 8 days, 3 is green, 8
    // is amber and 8.1 is red.
    if (p50 && p85)
        return days <= *p50 ? StatusTone::green : days <= *p85 ? StatusTone::amber : StatusTone::red;
    return fieldcard::durationTone(days * 86400.0);
}

QString agingDaysText(double days)
{
    if (days < 1)
        return QStringLiteral("under a day");
    // The limit matches the rounding below: 1.4 reads "1 day" and 1.5 rounds to "2 days", so "1
    // days" can't appear.
    if (days < 1.5)
        return QStringLiteral("1 day");
    return QString::number(qint64(std::round(days))) + QStringLiteral(" days");
}

// Depends on the text alone, so an issue keeps its sideways place each time the chart is drawn.
// The wider product and the remainder keep the result between 0 and 65535; "ab" gives 97 * 31 + 98
// = 3105.
int jitterHash(QStringView text)
{
    int h = 0;
    for (char32_t scalar : text.toUcs4())
        h = int((qint64(h) * 31 + qint64(scalar)) % 65536);
    return h;
}

double agingX(const Point &point)
{
    // Spreads points from 0.3 left of the column's centre to just under 0.3 right, so neighbouring
    // columns never mix. A hash of 3105 leaves 105, an offset of 0.063 - 0.3 = -0.237, which puts
    // a point of column 2 at 1.763.
    return point.column + double(jitterHash(point.issue.id) % 1000) / 1000.0 * 0.6 - 0.3;
}

QList<Point> pastPoints(const QList<Point> &points, const std::optional<double> &p85)
{
    if (!p85)
        return {};
    QList<Point> out;
    for (const Point &point : points) {
        // A point exactly on the limit isn't past it, in line with its amber tone.
        if (point.days > *p85)
            out.append(point);
    }
    // Longest first; points with equal days keep the order they came in.
    std::stable_sort(out.begin(), out.end(), [](const Point &a, const Point &b) { return a.days > b.days; });
    return out;
}

QString yAxisTitle(const FieldKey &key)
{
    const bool status = key.kind == FieldKey::Case::field && key.name == QLatin1String("Status");
    return QStringLiteral("Days in ") + (status ? QStringLiteral("status") : key.label());
}

std::optional<qsizetype> nearestPoint(const QList<std::optional<QPointF>> &positions, const QPointF &at)
{
    std::optional<qsizetype> kept;
    // The starting value doubles as the reach: a point 12 or more away is never picked. Of two
    // equally near points the earlier one is kept.
    double best = 12;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // A point without a position is skipped but still holds its place, so the result indexes
        // the caller's list directly.
        if (!positions.at(i))
            continue;
        const double distance = std::hypot(positions.at(i)->x() - at.x(), positions.at(i)->y() - at.y());
        if (distance < best) {
            best = distance;
            kept = i;
        }
    }
    return kept;
}

} // namespace fieldaging

namespace fieldwritesheet {

QString title(const QList<FieldChange> &changes, const Board *board)
{
    QSet<QString> issues;
    // Counts distinct issues, so a drop that changes both column and lane field of one issue still
    // reads "Change 1 issue".
    for (const FieldChange &change : changes)
        issues.insert(change.issue.id);
    const QString name = board ? board->title : QStringLiteral("the board");
    if (issues.size() == 1)
        return QStringLiteral("Change 1 issue on ") + name + u'?';
    return QStringLiteral("Change ") + QString::number(issues.size()) + QStringLiteral(" issues on ") + name + u'?';
}

QString explanation(const QList<FieldChange> &changes)
{
    QSet<QString> labels;
    for (const FieldChange &change : changes)
        labels.insert(change.label());
    // One label shared by all the changes can be stated once for the lot; with differing labels
    // the text stays general.
    if (labels.size() == 1)
        return *labels.cbegin() + QStringLiteral(" on each, on GitHub. Issues not on the board are added to it first.");
    return QStringLiteral("Each change is made on GitHub. Issues not on the board are added to it first.");
}

QString action(const QList<FieldChange> &changes)
{
    if (changes.size() == 1)
        return QStringLiteral("Write Change");
    return QStringLiteral("Write ") + QString::number(changes.size()) + QStringLiteral(" Changes");
}

BulkWrite::Row row(const FieldChange &change)
{
    // The row takes the change's own id, so the list should hold one change per issue and field,
    // as drop() makes sure.
    return {change.id(), change.issue.title,
            change.issue.repo + u'#' + QString::number(change.issue.number) + QStringLiteral(": ") + change.label()};
}

QString notReadyText()
{
    return QStringLiteral("Not signed in, or the board hasn't loaded");
}

std::optional<QString> boardNodeId(const Board &board, const QList<OrgProject> *boardList)
{
    if (boardList) {
        for (const OrgProject &project : *boardList) {
            // The id from the organisation's list comes first. Without a list, or with no board of
            // that number in it, the board's own id is used.
            if (project.number == board.number)
                return project.id;
        }
    }
    return board.id;
}

} // namespace fieldwritesheet
