#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <variant>

// The sortable stats table as values: what a column sorts by, the table's sort state, the order its
// rows are shown in, and where its columns and group headings stand. The table view paints these;
// everything here is tested without a window.

//! What a column sorts a row by: a number or a text. Every number sorts before every text; texts
//! compare by code point (so "B" before "a"); a column that wants letter case ignored supplies
//! lower-cased text.
class StatsSortKey
{
public:
    static StatsSortKey number(double value) { return StatsSortKey(value); }
    static StatsSortKey text(QString value) { return StatsSortKey(std::move(value)); }

    bool isNumber() const { return std::holds_alternative<double>(m_value); }

    //! A number that is not a number equals only another such, and sorts before every other number,
    //! so that the order stays total.
    friend bool operator==(const StatsSortKey &a, const StatsSortKey &b);
    friend bool operator<(const StatsSortKey &a, const StatsSortKey &b);

private:
    explicit StatsSortKey(double value) : m_value(value) {}
    explicit StatsSortKey(QString value) : m_value(std::move(value)) {}

    std::variant<double, QString> m_value;
};

//! Which column a table is sorted by, and which way.
struct StatsSort
{
    QString columnID;
    bool ascending = true;

    friend bool operator==(const StatsSort &, const StatsSort &) = default;
};

//! What the layout needs of a column: its identity, heading and width rule.
struct StatsColumnShape
{
    QString id;
    QString title;
    //! The heading's tooltip.
    QString help;
    //! A fixed width of the content; the column then takes exactly width + sort slot.
    std::optional<double> width;
    //! The least width of a column without a fixed width, which grows into spare room.
    double minWidth = 0;
    //! The title of the column's group; consecutive columns of one group share a heading.
    std::optional<QString> group;
    //! In a table given less than its natural width, the least the column narrows to (its texts
    //! then cut with an ellipsis); none: it keeps its natural width and the table scrolls.
    std::optional<double> leastWidth = std::nullopt;

    friend bool operator==(const StatsColumnShape &, const StatsColumnShape &) = default;
};

namespace stats {

//! The sizes every stats table is built with, in points.
inline constexpr double kRowHeight = 36;
inline constexpr double kCellPadding = 10;
inline constexpr double kSortSlot = 12;
inline constexpr double kGroupGap = 20;
inline constexpr double kHeadingHeight = 30;

//! The positions (into the given rows) in the order the table shows them: as given without a sort
//! or with a sort whose column is not there; else by the column's key, equal keys in their given
//! order whichever the direction. `key(column, row)` is asked for both rows of each comparison.
template<typename KeyOf>
QList<qsizetype> displayOrder(qsizetype rowCount, const QList<StatsColumnShape> &columns,
                              const std::optional<StatsSort> &sort, KeyOf key);

//! The sort after a click on the heading of `column`: the same column flips its direction; another
//! column sorts ascending when it has no fixed width (a name) and descending when it has one (a
//! number).
StatsSort sortAfterClick(const std::optional<StatsSort> &sort, const StatsColumnShape &column);

//! The width a column takes when it has a fixed width: width + sort slot.
std::optional<double> slotWidth(const StatsColumnShape &column);
//! Its slot width, else its least width.
double naturalWidth(const StatsColumnShape &column);
//! Whether the column at `index` starts a new group after another: it has a group that differs
//! from the one before. An ungrouped column never does.
bool startsGroupBoundary(const QList<StatsColumnShape> &columns, qsizetype index);
//! The sum of the natural widths and a group gap per boundary.
double naturalTableWidth(const QList<StatsColumnShape> &columns);
//! The natural width less what the columns with a least width can give up: narrower than this,
//! the table scrolls.
double leastTableWidth(const QList<StatsColumnShape> &columns);

//! A maximal stretch of consecutive columns with the same group (two ungrouped columns share one).
struct GroupRun
{
    std::optional<QString> title;
    qsizetype startIndex = 0;
    qsizetype count = 0;

    friend bool operator==(const GroupRun &, const GroupRun &) = default;
};
QList<GroupRun> groupRuns(const QList<StatsColumnShape> &columns);

//! Where each column stands across a table `available` points wide (never narrower than its least
//! width): its left edge and width, and the left edge of a separator before it, if any. Spare width
//! is shared among the columns without a fixed width in proportion to their least widths (equally
//! when those are all 0); a table of fixed columns only is centred. Short of the natural width, the
//! columns with a least width narrow, each in proportion to what it can give up.
struct ColumnEdges
{
    QList<double> left;
    QList<double> width;
    //! Separators' left edges, each `kGroupGap` wide.
    QList<double> separators;
    double totalWidth = 0;
};
ColumnEdges columnEdges(const QList<StatsColumnShape> &columns, double available);

} // namespace stats

template<typename KeyOf>
QList<qsizetype> stats::displayOrder(qsizetype rowCount, const QList<StatsColumnShape> &columns,
                                     const std::optional<StatsSort> &sort, KeyOf key)
{
    QList<qsizetype> order;
    order.reserve(rowCount);
    for (qsizetype i = 0; i < rowCount; ++i)
        order.append(i);
    if (!sort)
        return order;
    qsizetype column = -1;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (columns[c].id == sort->columnID) {
            column = c;
            break;
        }
    }
    if (column < 0)
        return order;
    const bool ascending = sort->ascending;
    // The index breaks ties, so the order is total and the same in both directions.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const auto ka = key(column, a);
        const auto kb = key(column, b);
        if (ka == kb)
            return a < b;
        return ascending ? ka < kb : kb < ka;
    });
    return order;
}
