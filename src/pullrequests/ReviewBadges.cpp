/*
 * Answers a table's questions about its badge cells from the status callback, and turns the
 * changed signal into a redraw of that column.
 */
#include "pullrequests/ReviewBadges.h"

#include "platform/Symbols.h"
#include "pullrequests/TableCells.h"

#include <QAbstractItemModel>

std::optional<QVariant> ReviewBadges::cell(const QString &pullRequestId, int role) const
{
    // Other roles return before the status is asked, as views query many roles for one cell; no
    // value leaves the answer to the caller.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::DecorationRole && role != Qt::ToolTipRole
        && role != tablecells::CapsuleRole && role != tablecells::SymbolRole && role != tablecells::SymbolColorRole)
        return std::nullopt;
    const std::optional<Badge> badge = status ? status(pullRequestId) : std::nullopt;
    switch (role) {
    case Qt::DisplayRole: return badge ? badge->label : QString();
    case tablecells::CapsuleRole: return badge.has_value();
    case tablecells::SymbolRole: return badge ? QVariant(badge->symbol) : QVariant();
    case Qt::ForegroundRole:
    case tablecells::SymbolColorRole: return badge ? QVariant(badge->color) : QVariant();
    case Qt::DecorationRole: return badge ? QVariant(Symbols::icon(badge->symbol)) : QVariant();
    // Only the tooltip role gets here, given the check at the top.
    default: return badge ? QVariant(helpText) : QVariant();
    }
}

void ReviewBadges::follow(QAbstractItemModel *model, int column) const
{
    // The model is the connection's context, so the connection ends with whichever of the two goes
    // first.
    connect(this, &ReviewBadges::changed, model, [model, column] {
        for (int section = 0; section < model->rowCount(); ++section) {
            const QModelIndex parent = model->index(section, 0);
            const int rows = model->rowCount(parent);
            // An empty section has no last row to name: rows - 1 would be -1.
            if (rows > 0)
                Q_EMIT model->dataChanged(model->index(0, column, parent), model->index(rows - 1, column, parent));
        }
    });
}
