#pragma once

#include "metrics/MetricStats.h"
#include "org/OrgRecords.h"
#include "platform/Theme.h"
#include "stats/StatsTableLayout.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

// What a stats table's cells show, as values: the table view paints them, and tests read them.

//! The length a column's bars are measured against: the 90th percentile of the column's values
//! (the sorted value at (n - 1) × 0.9, rounded half away from zero), never below 1; 1 for no values.
struct BarScale
{
    double full = 1;

    static BarScale of(QList<double> values);

    friend bool operator==(const BarScale &, const BarScale &) = default;
};

//! A duration as text beside a bar measured against the column's scale; "-" without a value.
struct BarCell
{
    std::optional<double> value;
    BarScale scale;

    friend bool operator==(const BarCell &, const BarCell &) = default;
};

//! A short text, as a rule a number, shown dimmed (tertiary) for a zero or missing value.
//! A figure, in digits of one width.
struct NumberCell
{
    QString text;
    bool dimmed = false;

    friend bool operator==(const NumberCell &, const NumberCell &) = default;
};

//! Text in a colour of the theme: names, titles.
struct TextCell
{
    QString text;
    ThemeColor color = ThemeColor::TextPrimary;
    //! Medium weight.
    bool emphasised = false;
    //! A dot of this colour before the text (a board option's colour).
    std::optional<QColor> dot = std::nullopt;
    //! A symbol (by name) in a colour before the text, in a frame 16 points wide.
    std::optional<std::pair<QString, QColor>> symbol = std::nullopt;
    //! A second text after it, 6 points on, in the secondary colour (a job's runner labels).
    QString trailing = {};
    //! A symbol (by name) after the text, 4 points on, in the caption size and the secondary
    //! colour: there is more in the tooltip.
    QString trailingSymbol = {};
    //! The colour of `trailingSymbol` when it is a mark of its own (a repository that is red); none:
    //! the secondary colour.
    std::optional<QColor> trailingSymbolColor = std::nullopt;
    //! The help shown while the pointer rests on `trailingSymbol` (what a red mark counts); none:
    //! the cell's own tooltip.
    QString trailingSymbolToolTip = {};
    //! The colour of `trailing` (a change against the period before that is for the worse).
    ThemeColor trailingColor = ThemeColor::TextSecondary;
    //! The help shown while the pointer rests on `trailing` (what a change is measured against);
    //! the cell's own tooltip shows over the rest of it.
    QString trailingToolTip = {};
    //! `trailing` in the caption size with digits of one width, smaller than the figure it follows
    //! (a change against the period before).
    bool trailingCaption = false;
    //! A second line under the text, in the caption size and the secondary colour, cut at its end
    //! (a document's summary); the text then takes the upper line.
    QString detail = {};
    //! The lines the detail may wrap onto; past one, a table whose rows grow gives its row the room.
    int detailLines = 1;
    //! Drawn as a tag: the text in the semibold caption size and its colour on a capsule of that
    //! colour at 15% (a document's status).
    bool pill = false;
    //! The text drawn in parts one after another, each in its own colour (issue references in the
    //! colours of their states); `text` is then their whole, for sorting out and screen readers.
    QList<std::pair<QString, QColor>> runs = {};
    //! In the caption size rather than the body's.
    bool caption = false;
    //! Digits of one width, so that figures in a column line up (a number in its own colour).
    bool digits = false;

    friend bool operator==(const TextCell &, const TextCell &) = default;
};

//! A person: the avatar, the name (or login) and, fainter, the login when a name is shown.
struct PersonCell
{
    Person person;
    //! A slow or unresponsive reviewer: a warning sign after the name.
    bool warning = false;
    //! A note after the name, in the caption size and the secondary colour ("started 3 Mar 2025").
    QString note = {};

    friend bool operator==(const PersonCell &, const PersonCell &) = default;
};

//! How many open pull requests wait on a reviewer now, and how long the oldest has waited.
struct WaitingCell
{
    //! None for a person never asked to review.
    std::optional<ReviewerMetrics> reviewer;

    friend bool operator==(const WaitingCell &, const WaitingCell &) = default;
};

//! A tiny chart without axes: a histogram's counts or a value per week as bars, a line through
//! values with a gap where one is missing, or coloured ticks (their shapes are spark::histogramBars,
//! bars, line and ticks).
struct SparkCell
{
    enum class Kind { Histogram, Bars, Line, Ticks };
    Kind kind = Kind::Bars;
    //! Missing values are gaps of a line; bars take a missing value as 0; ticks are as many points
    //! tall as their value.
    QList<std::optional<double>> values;
    QColor color;
    //! Ticks: each its own colour (a run's outcome); none: `color`.
    QList<QColor> colors = {};

    friend bool operator==(const SparkCell &, const SparkCell &) = default;
};

//! A board field's own forms: people's faces (20 points, overlapping), label chips in their
//! colours, or a 50-point progress bar with its percent.
struct FieldFormCell
{
    QList<Person> people = {};
    QList<IssueLabel> labels = {};
    //! 0 to 100; none: no bar.
    std::optional<double> progress = std::nullopt;
    QString progressText = {};

    friend bool operator==(const FieldFormCell &, const FieldFormCell &) = default;
};

//! How many of a document's checkboxes are ticked: a small ring filled to done of total (of at
//! least 1), green once every one is ticked and blue before, then "done/total".
struct GaugeCell
{
    int done = 0;
    int total = 0;

    //! "3/7".
    QString text() const { return QString::number(done) + u'/' + QString::number(total); }
    //! The ring's share: done of the larger of total and 1, kept within 0 and 1.
    double fraction() const;

    friend bool operator==(const GaugeCell &, const GaugeCell &) = default;
};

//! One cell: what it shows and its tooltip (none: no tooltip).
struct StatsCell
{
    std::variant<TextCell, NumberCell, BarCell, PersonCell, WaitingCell, SparkCell, FieldFormCell, GaugeCell> content;
    QString tooltip;
    //! What a screen reader says of a cell whose painting carries meaning its text does not (a
    //! warning sign); empty: its text.
    QString accessibleName = {};

    friend bool operator==(const StatsCell &, const StatsCell &) = default;
};

//! A column of a table of `Row`s: its shape, its key and its cell for a row.
template<typename Row>
struct StatsColumn
{
    StatsColumnShape shape;
    std::function<StatsSortKey(const Row &)> sortKey;
    std::function<StatsCell(const Row &)> cell;
};

//! A table's content with its row type put away: what the table view takes.
struct StatsTableContent
{
    QList<StatsColumnShape> columns;
    //! Each row's identity, in the given order.
    QList<QString> rowIDs;
    std::function<StatsSortKey(qsizetype column, qsizetype row)> key;
    std::function<StatsCell(qsizetype column, qsizetype row)> cell;
};

//! The content of a table of `rows` (identified by `id(row)`) under `columns`.
template<typename Row, typename IdOf>
StatsTableContent statsTableContent(QList<Row> rows, QList<StatsColumn<Row>> columns, IdOf id)
{
    StatsTableContent content;
    for (const StatsColumn<Row> &column : columns)
        content.columns.append(column.shape);
    for (const Row &row : rows)
        content.rowIDs.append(id(row));
    auto shared = std::make_shared<std::pair<QList<Row>, QList<StatsColumn<Row>>>>(std::move(rows), std::move(columns));
    content.key = [shared](qsizetype column, qsizetype row) {
        return shared->second[column].sortKey(shared->first[row]);
    };
    content.cell = [shared](qsizetype column, qsizetype row) {
        return shared->second[column].cell(shared->first[row]);
    };
    return content;
}

namespace stats {

//! The width of a bar in an area `area` points wide: in proportion to the scale, the whole area
//! above it, never below a 4-point stub.
double barWidth(double value, const BarScale &scale, double area);

//! The displayed order of a content under a sort.
QList<qsizetype> displayOrder(const StatsTableContent &content, const std::optional<StatsSort> &sort);

//! The tooltip of a waiting cell, as of `now`.
QString waitingHelp(const WaitingCell &cell, const QDateTime &now);

//! A duration column's number: seconds, -1 when missing.
inline StatsSortKey durationKey(const std::optional<double> &seconds) { return StatsSortKey::number(seconds.value_or(-1)); }

} // namespace stats

//! The tooltip of a duration cell: "Cycle time: 2.0d over 5 PRs, p75 3.0d", or "Cycle time: nothing
//! to measure yet" without a median.
QString durationHelp(const QString &label, const std::optional<DurationStat> &stat);
