#pragma once

#include "claude/TriageChoices.h"
#include "foundation/KeyedListModel.h"

#include <optional>

namespace triageroles {
enum : int {
    IssueId = Qt::UserRole + 1, //!< the issue's id
    //! The chip of column c is role Chip + c: its value (none without a suggestion there); writing
    //! anything ticks or unticks it.
    Chip = Qt::UserRole + 100,
};
} // namespace triageroles

//! One suggestion of a row: the value suggested in a column, whether it can be written and whether
//! it is ticked.
struct TriageChip
{
    std::optional<QString> value;
    bool valid = false;
    bool ticked = false;

    //! "Not an option on the board", "Click to leave it out" or "Click to keep it".
    QString help() const;

    friend bool operator==(const TriageChip &, const TriageChip &) = default;
};

//! One issue of the triage sheet: its number and title, Claude's reasons and whether it is good for
//! an agent, and a chip per column of the sheet.
struct TriageRow
{
    QString issueId;
    qint64 number = 0;
    QString title;
    std::optional<QString> why;
    bool agent = false;
    QList<TriageChip> chips;

    const QString &key() const { return issueId; }
    friend bool operator==(const TriageRow &, const TriageRow &) = default;
};

//! The rows of the triage sheet over its choices, which it ticks and unticks: a chip that changes
//! changes its row alone. Display role: the title; tooltip role: the title.
class TriageRowsModel final : public KeyedListModel<TriageRow>
{
    Q_OBJECT

public:
    explicit TriageRowsModel(triage::Choices choices, QObject *parent = nullptr);

    const triage::Choices &choices() const { return m_choices; }
    //! Replaces the choices whole (the prepared ones, Claude's suggestions).
    void setChoices(triage::Choices choices);
    //! The sheet's columns: the offered fields some suggestion has a value for, then the category.
    const QStringList &columns() const { return m_columns; }
    //! Ticks the whole column when every chip there is unticked, otherwise unticks it.
    void toggleColumn(const QString &column);

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    //! The choices changed: what applying writes may differ.
    void choicesChanged();

private:
    void publish();

    triage::Choices m_choices;
    QStringList m_columns;
};
