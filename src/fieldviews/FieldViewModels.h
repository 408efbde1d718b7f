#pragma once

#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"
#include "issues/IssueRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

// A view's issues: which it keeps and in what order, and the tree of groups over its dimensions.

//! One node of a view's group tree.
struct FieldGroup
{
    //! One value per level from the top; the last is the group's own.
    QList<FieldValue> path;
    //! In the order the issues were given.
    QList<IssueRecord> issues;
    //! By the next dimension; empty at the last level.
    QList<FieldGroup> children;

    //! groupPathKey of the path.
    QString id() const;

    friend bool operator==(const FieldGroup &, const FieldGroup &) = default;
};

namespace fieldviewmodels {

//! The view's issues of `history` (none without one), kept by state, board and filters and sorted
//! by the view's sort.
QList<IssueRecord> viewIssues(const FieldView &view, const IssueHistory *history, FieldContext &context);
//! The same issues in the history's order, for what does not depend on the order (counts).
QList<IssueRecord> selectedIssues(const FieldView &view, const IssueHistory *history, FieldContext &context);

//! Whether `a` goes before `b` by `by` (before the inversion for descending sorts), or none when
//! the two tie. Issues without a value answer so that they end up last in either direction.
std::optional<bool> compareIssues(const IssueRecord &a, const IssueRecord &b, const FieldSortBy &by, bool descending,
                                  FieldContext &context);

//! A stable sort by `sort`; ties go newest first in either direction.
void sortIssues(QList<IssueRecord> &issues, const FieldSort &sort, FieldContext &context);
//! The positions of `issues` in the order sortIssues() puts them in.
std::vector<qsizetype> sortedOrder(const QList<IssueRecord> &issues, const FieldSort &sort, FieldContext &context);

//! The groups of `issues` by the first of `dimensions`, each with its subtree by the rest.
QList<FieldGroup> buildFieldGroups(const QList<IssueRecord> &issues, const QList<FieldKey> &dimensions,
                                   FieldContext &context, FieldGroupOrder order, FieldMeasure measure,
                                   const QList<FieldValue> &path = {});

//! The group's measure: its count, or the median time in status or in progress (the element at
//! count/2 of the sorted times, none when no issue has one).
std::optional<double> measureValue(FieldMeasure measure, const QList<IssueRecord> &issues, FieldContext &context);
//! What stands beside a group: a whole count, a duration, or nothing.
QString measureText(const std::optional<double> &value, FieldMeasure measure);

//! A path's identity: its names joined by U+0001, a missing name written as U+0000.
QString groupPathKey(const QList<FieldValue> &path);

//! The distinct values of `key` over `issues`, ascending; noValue last when an issue lacks one.
QList<FieldValue> orderedFieldValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context);

//! Each issue's values of `key`, worked out once: the distinct ones as orderedFieldValues() gives
//! them, and per issue the places of its own among them, each once, in the order it names them.
//! A layout places its issues by these instead of asking every issue again for every part.
struct IssueValues
{
    QList<FieldValue> ordered;
    //! Issue i's places are places[starts[i]] up to places[starts[i + 1]].
    std::vector<qsizetype> starts;
    std::vector<qsizetype> places;

    std::span<const qsizetype> of(qsizetype issue) const
    {
        return std::span<const qsizetype>(places).subspan(size_t(starts[size_t(issue)]),
                                                          size_t(starts[size_t(issue) + 1] - starts[size_t(issue)]));
    }
};
IssueValues issueValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context);

//! The names of the board fields the history's issues carry on `board`, as file names sort.
QStringList boardFieldNames(const IssueHistory *history, qint64 board);

} // namespace fieldviewmodels
