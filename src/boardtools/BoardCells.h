#pragma once

#include "boards/BoardModel.h"
#include "stats/StatsTableLayout.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>

// What the board layouts' cells show, as values: the title cell's icon and reference, a field
// cell's form, a value label's dot, the wrapping row's placement, the table's columns and sort
// keys. The views paint these; tests read them.
namespace boardcells {

//! The title cell's state icon: a symbol and its colour.
struct StateIcon
{
    enum class Tint : quint8 { Green, Purple, Red, Secondary };
    QString symbol;
    Tint tint = Tint::Green;
    friend bool operator==(const StateIcon &, const StateIcon &) = default;
};
StateIcon stateIcon(const BoardItem &item);
//! "widgets#42": the repository's last non-empty piece, "#" and the number; none without both.
std::optional<QString> referenceText(const BoardItem &item);

//! A value label: the value's text and, for an option only, its dot colour (gray when the board no
//! longer has the option). None: the fallback (secondary) or nothing.
struct ValueLabel
{
    QString text;
    std::optional<QColor> dot;
    //! The fallback shown for no value: secondary.
    bool secondary = false;
    friend bool operator==(const ValueLabel &, const ValueLabel &) = default;
};
std::optional<ValueLabel> valueLabel(const Board &board, const QString &field, const std::optional<IssueFieldValue> &value,
                                     const std::optional<QString> &fallback = std::nullopt);

//! A field cell's form, by the field's name in lower case.
struct Avatars
{
    QList<Person> people;
    friend bool operator==(const Avatars &, const Avatars &) = default;
};
struct Labels
{
    //! The first three.
    QList<IssueLabel> labels;
    friend bool operator==(const Labels &, const Labels &) = default;
};
struct Progress
{
    double percent = 0;
    //! "66%": truncated toward zero.
    QString text;
    friend bool operator==(const Progress &, const Progress &) = default;
};
using FieldCell = std::variant<std::monostate, Avatars, Labels, Progress, ValueLabel>;
FieldCell fieldCell(const Board &board, const BoardItem &item, const QString &field);
//! A field cell as one line of text: names joined, "66%", the value's text.
QString fieldCellText(const FieldCell &cell);

//! Children placed left to right, a new row when the next would pass the right edge.
struct FlowPlacement
{
    QList<QPointF> origins;
    QSizeF size;
    friend bool operator==(const FlowPlacement &, const FlowPlacement &) = default;
};
//! `width` none: no limit (one row).
FlowPlacement flowRow(const QList<QSizeF> &sizes, double spacing, std::optional<double> width);

//! The table's columns: "Title", then each visible field but one named title.
QList<StatsColumnShape> tableColumns(const QStringList &visibleFields);
//! The field column's fixed width by name: assignees 90, labels 220, parent issue 200, else 140.
double fieldColumnWidth(const QString &field);
//! An item's key for a field column; no value sorts after everything ascending.
StatsSortKey fieldSortKey(const BoardItem &item, const QString &field);
StatsSortKey titleSortKey(const BoardItem &item);

} // namespace boardcells
