/*
 * Works out how a stats table sorts and where its columns stand, from values alone. The width
 * functions build on each other: slot width gives natural width, the natural widths and group gaps
 * give the table's natural width, and taking off what columns can give up leaves the least width.
 * columnEdges() then spreads spare room or shares out a shortage between those two bounds.
 */
#include "stats/StatsTableLayout.h"

#include "foundation/NaturalOrder.h"

#include <cmath>

bool operator==(const StatsSortKey &a, const StatsSortKey &b)
{
    if (a.m_value.index() != b.m_value.index())
        return false;
    if (const double *x = std::get_if<double>(&a.m_value)) {
        const double y = std::get<double>(b.m_value);
        // NaN compares unequal even to itself, so it is tested explicitly; otherwise equal keys
        // would not be recognised as ties.
        return std::isnan(*x) ? std::isnan(y) : *x == y;
    }
    return std::get<QString>(a.m_value) == std::get<QString>(b.m_value);
}

bool operator<(const StatsSortKey &a, const StatsSortKey &b)
{
    if (a.m_value.index() != b.m_value.index())
        return a.isNumber();
    if (const double *x = std::get_if<double>(&a.m_value)) {
        const double y = std::get<double>(b.m_value);
        // NaN goes below every other number, since a plain < would break the strict ordering that
        // std::sort requires.
        if (std::isnan(*x) || std::isnan(y))
            return std::isnan(*x) && !std::isnan(y);
        return *x < y;
    }
    return plainTextLess(std::get<QString>(a.m_value), std::get<QString>(b.m_value));
}

namespace stats {

StatsSort sortAfterClick(const std::optional<StatsSort> &sort, const StatsColumnShape &column)
{
    if (sort && sort->columnID == column.id)
        return {column.id, !sort->ascending};
    // A first click on a column 76 wide sorts descending; on one without a width, ascending.
    return {column.id, !column.width.has_value()};
}

std::optional<double> slotWidth(const StatsColumnShape &column)
{
    if (!column.width)
        return std::nullopt;
    return *column.width + kSortSlot;
}

double naturalWidth(const StatsColumnShape &column)
{
    return slotWidth(column).value_or(column.minWidth);
}

bool startsGroupBoundary(const QList<StatsColumnShape> &columns, qsizetype index)
{
    if (index <= 0 || index >= columns.size() || !columns[index].group)
        return false;
    // Going from a group back to ungrouped columns adds no gap, as the check above has already
    // returned.
    return columns[index - 1].group != columns[index].group;
}

double naturalTableWidth(const QList<StatsColumnShape> &columns)
{
    double width = 0;
    for (qsizetype i = 0; i < columns.size(); ++i)
        width += naturalWidth(columns[i]) + (startsGroupBoundary(columns, i) ? kGroupGap : 0);
    return width;
}

namespace {

//! What a column gives up in a table short of room.
double giveOf(const StatsColumnShape &column)
{
    // A natural width of 180 with a least width of 120 gives up 60. A least width above the
    // natural one gives up nothing rather than a negative amount.
    return column.leastWidth ? std::max(0.0, naturalWidth(column) - *column.leastWidth) : 0.0;
}

} // namespace

double leastTableWidth(const QList<StatsColumnShape> &columns)
{
    double give = 0;
    for (const StatsColumnShape &column : columns)
        give += giveOf(column);
    return naturalTableWidth(columns) - give;
}

QList<GroupRun> groupRuns(const QList<StatsColumnShape> &columns)
{
    QList<GroupRun> runs;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Only neighbours are joined: a group that returns after another one starts a second run.
        if (!runs.isEmpty() && runs.last().title == columns[i].group)
            ++runs.last().count;
        else
            runs.append({columns[i].group, i, 1});
    }
    return runs;
}

ColumnEdges columnEdges(const QList<StatsColumnShape> &columns, double available)
{
    const double natural = naturalTableWidth(columns);
    const double least = leastTableWidth(columns);
    const double total = std::max(available, least);
    double spare = std::max(0.0, total - natural);
    // Short of room: the share of each column's give that it gives up.
    const double squeeze = natural > least ? std::clamp((natural - total) / (natural - least), 0.0, 1.0) : 0.0;
    double flexibleWeight = 0;
    int flexibleCount = 0;
    for (const StatsColumnShape &column : columns) {
        if (!column.width) {
            flexibleWeight += column.minWidth;
            ++flexibleCount;
        }
    }
    ColumnEdges edges;
    edges.totalWidth = total;
    // Fixed columns only: the spare room goes to both sides.
    double x = flexibleCount == 0 ? spare / 2 : 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const StatsColumnShape &column = columns[i];
        if (startsGroupBoundary(columns, i)) {
            // The separator is recorded before x moves on, so it fills the gap just left of the
            // column.
            edges.separators.append(x);
            x += kGroupGap;
        }
        double width = naturalWidth(column) - giveOf(column) * squeeze;
        // Spare 90 over least widths 180 and 90 adds 60 and 30.
        if (!column.width && flexibleCount > 0)
            width += flexibleWeight > 0 ? spare * column.minWidth / flexibleWeight : spare / flexibleCount;
        edges.left.append(x);
        edges.width.append(width);
        x += width;
    }
    return edges;
}

} // namespace stats
