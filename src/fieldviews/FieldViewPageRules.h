#pragma once

#include "boards/BoardModel.h"
#include "boards/FieldWrites.h"
#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"
#include "fieldviews/FieldViewModels.h"
#include "issues/IssueRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// What the page of one field view works out from the view, the issues and the board: its search,
// the order its inspector walks, the chips of a row, the texts of its headers and menus, and the
// field changes its set-field menus propose. Pure; the page's widgets draw from these.

//! The values of one shown key that a row's chips show.
struct ShownField
{
    FieldKey key;
    QList<FieldValue> values;

    friend bool operator==(const ShownField &, const ShownField &) = default;
};

namespace fieldviewpage {

//! The issues whose title holds the search (letter case ignored) or whose number is it, in order;
//! spaces and tabs, then hash signs, are trimmed from its ends first, and an empty search keeps all.
QList<IssueRecord> searched(const QList<IssueRecord> &issues, const QString &search);
//! What searched() compares the search with, one per issue: for a list searched at every keystroke.
QStringList searchKeys(const QList<IssueRecord> &issues);
//! searched() over `issues` whose searchKeys() are `keys`.
QList<IssueRecord> searched(const QList<IssueRecord> &issues, const QStringList &keys, const QString &search);

//! The groups' issues depth first (the leaves' issues, group after group).
QList<IssueRecord> leafIssues(const QList<FieldGroup> &groups);
//! The page's issues in the order its layout shows them, each issue once at its first place.
QList<IssueRecord> orderedIssues(const FieldView &view, const QList<IssueRecord> &pageIssues, FieldContext &context);

//! "1 issue", "0 issues", "2 issues".
QString issueCount(qsizetype n);

//! The values of each shown key the issue has, keys without one left out.
QList<ShownField> shownFieldValues(const IssueRecord &issue, const QList<FieldKey> &keys, FieldContext &context);

//! One line per flag: its title, ": " and its explanation.
QString flagHelpText(const QList<IssueSignals::Flag> &flags);

//! "acme/api#12", then the status with its time and the time in progress when known.
QStringList detailParts(const IssueRecord &issue, const IssueSignals &signals);

//! Every group's key at every depth, parents before their children.
QStringList allGroupKeys(const QList<FieldGroup> &groups);
//! "Select Issue" or "Select 5 Issues".
QString selectGroupLabel(qsizetype n);
//! The field a group's "Fill In" item asks for: its key's own name, only for the no-value group of a
//! board field the board has.
std::optional<QString> fillInField(const FieldGroup &group, const FieldKey &key, const Board *board);

//! The board's select and iteration fields that have options, in board order.
QList<BoardField> fillableFields(const Board &board);
//! The issue's value of the field on the board, or null.
const IssueFieldValue *boardValue(const IssueRecord &issue, std::optional<qint64> board, const QString &field);
//! The changes that set the option on the issues that do not have it yet (letter case ignored).
QList<FieldChange> proposeOption(const BoardField &field, const BoardOption &option, const QList<IssueRecord> &issues,
                                 const FieldView &view);
//! The changes that clear the field on the issues that have a value in it.
QList<FieldChange> proposeClear(const BoardField &field, const QList<IssueRecord> &issues, const FieldView &view);

//! What the menus may group, sort and show by: the board's groupable fields (or, without the board,
//! the view's own field groupings), then every attribute.
QList<FieldKey> offeredKeys(const FieldView &view, const Board *board);

//! The issues among `issues` whose id is in `ids`, in order.
QList<IssueRecord> chosen(const QList<IssueRecord> &issues, const QSet<QString> &ids);

//! The text of the set-field menu without a board: why it has no fields.
QString noBoardMenuText(const FieldView &view);

// The sort and shown-fields menus.

//! "Oldest first" or "Newest first", "A to Z" or "Z to A", …; "Board order" for a key.
QString directionLabel(const FieldSortBy &by, bool descending);
//! "Order issues by created, newest first": the labels lowered.
QString sortTooltip(const FieldView &view);
//! "Show fields on cards and rows", or "Showing " and the shown fields' labels.
QString shownTooltip(const FieldView &view);
//! The view with `key` switched on (appended at the end) or off.
FieldView withShownField(FieldView view, const FieldKey &key, bool on);
//! The eleven attributes of an issue, and the four worked out from its history.
QList<FieldKey> issueAttributes();
QList<FieldKey> workedOutAttributes();

// The filter chips.

//! Assignee, Repository, Type and Label: the keys that always have a chip.
QList<FieldKey> quickFilterKeys();
//! How a value name reads under `key`: "No value" for none; `assigneeName` gives an assignee's.
using NameOf = std::function<QString(const QString &login)>;
QString filterValueName(const std::optional<QString> &name, const FieldKey &key, const NameOf &assigneeName);
//! The accepted names as texts ("Me" first, the rest in the locale's order), the first `limit`
//! joined by ", ", then " and N more".
QString filterSummary(const FieldValueNames &names, const FieldKey &key, int limit, const NameOf &assigneeName,
                      const std::optional<QString> &viewer);
//! The values of the view's first filter on `key`; empty without one.
FieldValueNames selectedValues(const FieldView &view, const FieldKey &key);
//! "Label", or "Label: bug, ui".
QString quickFilterLabel(const FieldView &view, const FieldKey &key, const NameOf &assigneeName,
                         const std::optional<QString> &viewer);
QString quickFilterHelp(const FieldView &view, const FieldKey &key, const NameOf &assigneeName,
                        const std::optional<QString> &viewer);
//! A quick chip's values with their counts over the view's issues as if it had no filter on
//! `key`: assignees by count, highest first; the others in value order.
QList<std::pair<FieldValue, int>> quickFilterValues(const FieldView &view, const FieldKey &key, const IssueHistory *history,
                                                    FieldContext &context);
//! Puts a chip's counted values in the order quickFilterValues() gives them.
void orderQuickFilterValues(QList<std::pair<FieldValue, int>> &values, const FieldKey &key);
//! The view with the name added to or removed from its first filter on `key` (a new one at the
//! end when it has none), which goes when it accepts nothing; other filters on the key stay.
FieldView withFilterValue(FieldView view, const FieldKey &key, const std::optional<QString> &name, bool on);
FieldView withoutFilterOn(FieldView view, const FieldKey &key);
FieldView withoutFilter(FieldView view, const QUuid &id);
//! The view's filters that have a chip of their own (not on a quick key).
QList<FieldFilter> otherFilters(const FieldView &view);
//! An other filter's names in plain string order, "No value" for none, joined by ", ".
QString otherFilterNames(const FieldFilter &filter);

//! The inspector's width beside a layout `width` points wide.
double inspectorWidth(double width);

// The grid.

//! The offered keys the view does not group by yet, for the grid's "Columns" menu.
QList<FieldKey> columnChoices(const FieldView &view, const Board *board);
//! The issues, in order, holding the row value under the first key and the column value under the
//! second (no value matching issues without one).
QList<IssueRecord> cellIssues(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context,
                              const FieldValue &row, const FieldValue &column);
//! "Row, Column", "No value" standing for a missing name.
QString cellTitle(const FieldValue &row, const FieldValue &column);
//! The issue list's header: the title and ": " when there is one, then the count.
QString listHeader(const std::optional<QString> &title, qsizetype count);

} // namespace fieldviewpage
