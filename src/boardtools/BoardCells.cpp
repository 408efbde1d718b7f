/*
 * Turns a board item's fields into what table cells show and sort by, as functions that keep no
 * state. fieldCell() picks one variant alternative per field, and fieldCellText() flattens that
 * same variant to plain text. Sorting does not go through the cells: fieldSortKey() reads the
 * item's value itself, so numbers, dates and options order by magnitude or position rather than by
 * their displayed text.
 */
#include "boardtools/BoardCells.h"

#include "boards/BoardLayout.h"

#include <cmath>
#include <limits>

namespace boardcells {

StateIcon stateIcon(const BoardItem &item)
{
    // A missing state becomes an empty string, which matches no case below, so the item gets the
    // same icon as an open one. Drafts and redacted items ignore the state altogether.
    const QString state = item.state.value_or(QString());
    switch (item.kind) {
    case BoardItem::Kind::Issue:
        if (state == u"CLOSED")
            return {QStringLiteral("checkmark.circle"), StateIcon::Tint::Purple};
        return {QStringLiteral("smallcircle.filled.circle"), StateIcon::Tint::Green};
    case BoardItem::Kind::PullRequest:
        if (state == u"MERGED")
            return {QStringLiteral("arrow.triangle.merge"), StateIcon::Tint::Purple};
        if (state == u"CLOSED")
            return {QStringLiteral("arrow.triangle.pull"), StateIcon::Tint::Red};
        return {QStringLiteral("arrow.triangle.pull"), StateIcon::Tint::Green};
    case BoardItem::Kind::Draft:
    case BoardItem::Kind::Redacted: break;
    }
    return {QStringLiteral("doc.text"), StateIcon::Tint::Secondary};
}

std::optional<QString> referenceText(const BoardItem &item)
{
    if (!item.repo || !item.number)
        return std::nullopt;
    const QStringList pieces = item.repo->split(u'/', Qt::SkipEmptyParts);
    // "acme/app" with number 12 gives "app#12". A repo of slashes alone leaves no pieces and is
    // used whole.
    const QString name = pieces.isEmpty() ? *item.repo : pieces.last();
    return name + u'#' + QString::number(*item.number);
}

std::optional<ValueLabel> valueLabel(const Board &board, const QString &field, const std::optional<IssueFieldValue> &value,
                                     const std::optional<QString> &fallback)
{
    if (!value) {
        if (!fallback)
            return std::nullopt;
        // The flag is true only here, which tells a fallback text apart from a real value.
        return ValueLabel{*fallback, std::nullopt, true};
    }
    ValueLabel label{value->displayText(), std::nullopt, false};
    if (const auto *option = value->asOption()) {
        std::optional<QString> color;
        // The dot's colour comes from the board's definition of the field, matched by exact option
        // name, first match winning. When the field or option is not found, optionColor() still
        // gets an empty colour and decides the dot.
        if (const BoardField *boardField = board.field(field)) {
            for (const BoardOption &candidate : boardField->options) {
                if (candidate.name == option->name) {
                    color = candidate.color;
                    break;
                }
            }
        }
        label.dot = boardlayout::optionColor(color);
    }
    return label;
}

FieldCell fieldCell(const Board &board, const BoardItem &item, const QString &field)
{
    const QString lower = field.toLower();
    // These names are tested before the general lookup because their content sits in members of
    // the item, not in item.value().
    if (lower == u"assignees")
        return Avatars{item.assignees};
    if (lower == u"labels")
        return Labels{item.labels.mid(0, 3)};
    if (lower == u"sub-issues progress") {
        if (!item.subIssuesProgress)
            return std::monostate{};
        const double percent = *item.subIssuesProgress;
        // Truncating instead of rounding keeps 99.9 at "99%", so "100%" appears only once the
        // value reaches 100.
        return Progress{percent, QString::number(qint64(std::trunc(percent))) + u'%'};
    }
    if (std::optional<ValueLabel> label = valueLabel(board, field, item.value(field)))
        return *label;
    return std::monostate{};
}

QString fieldCellText(const FieldCell &cell)
{
    if (const auto *avatars = std::get_if<Avatars>(&cell)) {
        QStringList logins;
        for (const Person &person : avatars->people)
            logins.append(person.login);
        return logins.join(QStringLiteral(", "));
    }
    if (const auto *labels = std::get_if<Labels>(&cell)) {
        QStringList names;
        for (const IssueLabel &label : labels->labels)
            names.append(label.name);
        return names.join(QStringLiteral(", "));
    }
    if (const auto *progress = std::get_if<Progress>(&cell))
        return progress->text;
    if (const auto *label = std::get_if<ValueLabel>(&cell))
        return label->text;
    // What remains is std::monostate, the cell with nothing to show.
    return QString();
}

// Places boxes left to right, wrapping at `width`; without one, everything stays on one row.
// Widths 40, 50 and 30, all 10 high, with spacing 4 and width 100: the first two start at x 0 and
// 44, the third would end at 128, so it goes to (0, 14). The size is 94 by 24.
FlowPlacement flowRow(const QList<QSizeF> &sizes, double spacing, std::optional<double> width)
{
    const double limit = width.value_or(std::numeric_limits<double>::infinity());
    FlowPlacement placement;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    double widest = 0;
    for (const QSizeF &size : sizes) {
        // The x > 0 test keeps a box wider than the limit from wrapping when it is already first
        // in its row, which would leave an empty row above it.
        if (x > 0 && x + size.width() > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        placement.origins.append(QPointF(x, y));
        widest = std::max(widest, x + size.width());
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // No spacing is counted after the last box or row, and an oversized box does not widen the
    // result beyond the limit.
    placement.size = QSizeF(std::min(limit, widest), y + rowHeight);
    return placement;
}

double fieldColumnWidth(const QString &field)
{
    const QString lower = field.toLower();
    if (lower == u"assignees")
        return 90;
    if (lower == u"labels")
        return 220;
    if (lower == u"parent issue")
        return 200;
    return 140;
}

QList<StatsColumnShape> tableColumns(const QStringList &visibleFields)
{
    QList<StatsColumnShape> columns{{QStringLiteral("title"), QStringLiteral("Title"), QStringLiteral("Click a row to open it"),
                                     std::nullopt, 280, std::nullopt}};
    for (const QString &field : visibleFields) {
        // The title column is already first, so a visible field of that name, in any letter case,
        // would repeat it.
        if (field.compare(u"title", Qt::CaseInsensitive) == 0)
            continue;
        columns.append({field, field, field, fieldColumnWidth(field), 0, std::nullopt});
    }
    return columns;
}

StatsSortKey fieldSortKey(const BoardItem &item, const QString &field)
{
    const std::optional<IssueFieldValue> value = item.value(field);
    // A missing value becomes a text key holding the last Unicode code point, even in columns
    // whose other keys are numbers; how the two kinds compare is up to StatsSortKey.
    if (!value)
        return StatsSortKey::text(QString::fromUcs4(U"\U0010FFFF", 1));
    if (const auto *text = value->asText())
        return StatsSortKey::text(text->text.toLower());
    if (const auto *number = value->asNumber())
        return StatsSortKey::number(number->number);
    // Milliseconds become seconds with the fraction kept, so 1500 ms gives 1.5; iterations sort by
    // their start in the same way.
    if (const auto *date = value->asDate())
        return StatsSortKey::number(double(date->date.toMSecsSinceEpoch()) / 1000.0);
    // Options order by their position, not alphabetically by name.
    if (const auto *option = value->asOption())
        return StatsSortKey::number(double(option->position));
    if (const auto *iteration = value->asIteration())
        return StatsSortKey::number(double(iteration->start.toMSecsSinceEpoch()) / 1000.0);
    if (const auto *options = value->asOptions())
        return StatsSortKey::text(options->names.join(QStringLiteral(", ")).toLower());
    return StatsSortKey::text(value->displayText().toLower());
}

StatsSortKey titleSortKey(const BoardItem &item)
{
    return StatsSortKey::text(item.title.toLower());
}

} // namespace boardcells
