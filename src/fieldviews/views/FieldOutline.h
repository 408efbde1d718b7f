#pragma once

#include "fieldviews/views/FieldLayoutViews.h"
#include "fieldviews/FieldViewModels.h"
#include "fieldviews/FieldViewPageRules.h"

#include <QAbstractItemModel>
#include <QColor>

#include <memory>
#include <vector>

class QAbstractItemView;
class QPoint;
class QStyledItemDelegate;
struct Board;

// The outline of a field view's page: its groups and issues as an item model, and the delegate
// that draws their rows for every list of a field view.

//! The colour of one value of a key: gray for no value, an option's own colour for a board field,
//! the time-in-status traffic lights, amber for every attention flag, else the accent.
QColor fieldValueColor(const FieldKey &key, const FieldValue &value, const Board *board);

//! Draws the outline's rows (a group's dot, value, key, measure, bar and count; an issue's title,
//! detail line, chips, attention mark and assignees' faces), for every list of a field view.
QStyledItemDelegate *makeFieldRowDelegate(QObject *parent, FieldAvatars avatars = {});
//! The hover help at `pos` (in the viewport) of a row drawn by that delegate: a chip's key and
//! value, or the attention mark's flags, of an issue row; a group row's name or key label where it
//! is cut; empty elsewhere.
QString fieldRowHelpAt(const QAbstractItemView *view, const QModelIndex &index, const QPoint &pos);
//! A group row's value name as that delegate draws it: cut with "…" to the room before the row's
//! figures (the whole name is the hover help over it); empty for an issue row.
QString fieldGroupNameShown(const QAbstractItemView *view, const QModelIndex &index);

//! The outline: the view's groups, opening and closing, each with its issues beneath; or the issues
//! as plain rows when there are no keys. Rows carry what the delegate draws in the roles below.
class FieldOutlineModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role
    {
        KindRole = Qt::UserRole + 1, //!< "group" or "issue"
        IssueIdRole,
        GroupKeyRole, //!< groupPathKey of the group's path
        KeyLabelRole,
        CountRole,
        TotalRole,
        MeasureRole,
        ColorRole,
        NoValueRole, //!< the group of issues without a value
        DetailRole, //!< the issue's detail line
        ChipsRole, //!< the chips' texts ("No value" never shows)
        ChipHelpRole, //!< each chip's "Label: value"
        ChipColorsRole,
        ChipSymbolsRole, //!< a plan's or requirement's symbol; empty for a chip with a dot
        FlagsHelpRole, //!< the badge's help text; empty without flags
        AssigneesRole
    };

    struct Inputs
    {
        QList<IssueRecord> issues;
        QList<FieldKey> keys;
        QList<FieldGroup> groups;
        QList<FieldKey> shownFields;
        FieldMeasure measure = FieldMeasure::count;
        const Board *board = nullptr;
        //! Keeps the context the issue rows are described in as they are first asked for; none:
        //! every row is described at once, in the caller's context.
        std::shared_ptr<FieldContext> context = {};
    };

    explicit FieldOutlineModel(QObject *parent = nullptr);
    ~FieldOutlineModel() override;

    void setInputs(const Inputs &inputs, FieldContext &context);

    //! The issue of an issue row, or null.
    const IssueRecord *issueAt(const QModelIndex &index) const;
    //! The group of a group row, or null; with the key that split it.
    const FieldGroup *groupAt(const QModelIndex &index) const;
    const FieldKey *keyAt(const QModelIndex &index) const;
    //! Every row (at any depth) of the issue.
    QModelIndexList rowsOf(const QString &issueId) const;
    //! Every group row, parents first.
    QModelIndexList groupRows() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node;
    Node *nodeAt(const QModelIndex &index) const;
    //! A new node, last among the children of `parent` (of the top level for none).
    Node *appendNode(Node *parent);
    void addGroup(Node *parent, const FieldGroup &group, int depth, qsizetype total, FieldContext &context);
    void addIssue(Node *parent, const IssueRecord &issue, FieldContext &context);
    //! Works out what an issue row draws (its detail line, chips and flags), once.
    void describe(Node &node, FieldContext &context) const;
    //! The issue row, described.
    const Node *described(const Node *node) const;
    QModelIndex indexOf(const Node *node) const;

    Inputs m_inputs;
    //! The board the rows' chips are coloured by, kept for the rows described later.
    std::shared_ptr<const Board> m_board;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<Node *> m_top;
};
