#pragma once

#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"
#include "fieldviews/FieldViewModels.h"
#include "issues/IssueRecords.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a field view's page keeps while the view's board, state and the history stay: the issues
// they take in, each key's values per issue once worked out, and the last order, so that a filter
// ticked or a chip's counts read kept values instead of working the whole history out again.

class FieldViewIndex final
{
public:
    //! Which revision of whose history an index is made from: indexes of the same board and state
    //! made from the same revision while one of them lives share the issues they take in, so that
    //! another view of a board opened takes them without a pass over the whole history.
    struct HistoryRevision
    {
        //! The store that holds the history (only compared).
        const void *store = nullptr;
        QString org;
        quint64 revision = 0;
    };

    //! The issues of `history` (none without one) that `state` and `projectNumber` take in, in
    //! the history's order; every value is worked out in `context`. With `revision`, a living
    //! index of the same revision, board and state gives them.
    FieldViewIndex(std::optional<qint64> projectNumber, FieldViewState state, const IssueHistory *history,
                   std::shared_ptr<FieldContext> context, std::optional<HistoryRevision> revision = std::nullopt);
    Q_DISABLE_COPY_MOVE(FieldViewIndex)

    FieldContext &context() const { return *m_context; }
    //! The same context, for what works values out after this call (a board's lanes made later).
    const std::shared_ptr<FieldContext> &sharedContext() const { return m_context; }
    //! The issues the board and state take in.
    const QList<IssueRecord> &scope() const { return m_issues; }

    //! What fieldviewmodels::viewIssues() gives for a view of this board and state with `filters`
    //! and `sort`. The lists of the last few asked are kept and given again, the very list: a pick
    //! and its undo neither copy nor drop thousands of issues, and what was worked out from a list
    //! (a board's layout) knows it by its data.
    QList<IssueRecord> viewIssues(const QList<FieldFilter> &filters, const FieldSort &sort);
    //! What fieldviewpage::quickFilterValues() gives for a view of this board and state with
    //! `filters`: the values of `key` counted over the issues the other keys' filters leave.
    QList<std::pair<FieldValue, int>> quickFilterValues(const QList<FieldFilter> &filters, const FieldKey &key);

private:
    //! One key's values: each distinct one once, and per issue the places of its own among them.
    using KeyValues = fieldviewmodels::IssueValues;
    const KeyValues &valuesOf(const FieldKey &key);
    //! Per issue of the scope, whether it passes every filter not on `skipped`.
    std::vector<char> passing(const QList<FieldFilter> &filters, const FieldKey *skipped);

    std::shared_ptr<FieldContext> m_context;
    //! Held so that another index of the same scope finds it while this one lives.
    std::shared_ptr<const QList<IssueRecord>> m_shared;
    QList<IssueRecord> m_issues;
    QHash<FieldKey, std::shared_ptr<const KeyValues>> m_values;
    std::optional<FieldSort> m_sortedBy;
    std::vector<qsizetype> m_order;
    struct Selected
    {
        QList<FieldFilter> filters;
        FieldSort sort;
        QList<IssueRecord> issues;
    };
    static constexpr qsizetype kSelectionsKept = 4;
    //! The latest last.
    QList<Selected> m_selected;
};
