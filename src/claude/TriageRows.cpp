/*
 * Turns a triage's choices into table rows and passes ticks back to them. A change, whether of the
 * whole choices, a column or a single chip, is made in m_choices first and then goes through
 * publish(), which builds the rows anew and hands them to the keyed base model. Each row gets one
 * chip per column, so a chip's place in its row, its column and its role offset are the same
 * number.
 */
#include "claude/TriageRows.h"

QString TriageChip::help() const
{
    // Validity comes first: a value that is no option is never ticked, and would otherwise invite
    // a click that setData() turns down.
    return !valid   ? QStringLiteral("Not an option on the board")
           : ticked ? QStringLiteral("Click to leave it out")
                    : QStringLiteral("Click to keep it");
}

TriageRowsModel::TriageRowsModel(triage::Choices choices, QObject *parent)
    : KeyedListModel(parent)
    , m_choices(std::move(choices))
{
    // Nobody can be connected yet, so this first choicesChanged goes unheard; TriageSheet sets up
    // its header itself.
    publish();
}

void TriageRowsModel::setChoices(triage::Choices choices)
{
    m_choices = std::move(choices);
    publish();
}

void TriageRowsModel::toggleColumn(const QString &column)
{
    m_choices.toggleColumn(column);
    publish();
}

void TriageRowsModel::publish()
{
    const QStringList columns = m_choices.columns();
    const bool newColumns = columns != m_columns;
    if (newColumns) {
        // Every row's chips stand in other columns: the rows start again.
        beginResetModel();
        m_columns = columns;
        endResetModel();
    }
    QList<TriageRow> rows;
    rows.reserve(m_choices.issues.size());
    for (const IssueRecord &issue : std::as_const(m_choices.issues)) {
        TriageRow row{issue.id, issue.number, issue.title, std::nullopt, false, {}};
        const auto suggestion = m_choices.suggestions.constFind(issue.id);
        const bool suggested = suggestion != m_choices.suggestions.cend();
        if (suggested) {
            row.why = suggestion->why;
            row.agent = suggestion->agent.value_or(false);
        }
        for (const QString &column : std::as_const(m_columns)) {
            // An issue without a suggestion still gets its empty chips, or the places would no
            // longer match m_columns.
            TriageChip chip;
            if (suggested) {
                chip.value = column == triage::Choices::categoryColumn
                                 ? suggestion->category
                                 : (suggestion->fields.contains(column) ? std::optional(suggestion->fields.value(column))
                                                                        : std::nullopt);
                chip.valid = m_choices.isValid(issue.id, column);
                chip.ticked = m_choices.isTicked(issue.id, column);
            }
            row.chips.append(chip);
        }
        rows.append(std::move(row));
    }
    setRows(std::move(rows));
    // Sent last, because the sheet's slot reads both rows() and columns().
    Q_EMIT choicesChanged();
}

QVariant TriageRowsModel::data(const QModelIndex &index, int role) const
{
    const TriageRow *row = rowAt(index);
    if (!row)
        return {};
    // With two chips, Chip + 1 gives the second value, while Chip + 2 falls through to the switch
    // and gives nothing.
    if (role >= triageroles::Chip && role < triageroles::Chip + row->chips.size()) {
        const TriageChip &chip = row->chips.at(role - triageroles::Chip);
        return chip.value ? QVariant(*chip.value) : QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return row->title;
    case triageroles::IssueId: return row->issueId;
    default: return {};
    }
}

bool TriageRowsModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    const TriageRow *row = rowAt(index);
    if (!row || role < triageroles::Chip || role >= triageroles::Chip + row->chips.size())
        return false;
    const qsizetype column = role - triageroles::Chip;
    if (!row->chips.at(column).value || !row->chips.at(column).valid)
        return false;
    // The row is not touched after publish(), which replaces the rows it points into.
    m_choices.toggle(row->issueId, m_columns.at(column));
    publish();
    return true;
}

Qt::ItemFlags TriageRowsModel::flags(const QModelIndex &index) const
{
    return rowAt(index) ? Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
