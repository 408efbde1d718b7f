#pragma once

#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"

#include <QList>
#include <QString>

#include <optional>

struct Board;

// What the view editor offers and hands on, apart from its widgets.
namespace fieldviewediting {

//! The issue attributes offered for grouping and filters, in their order.
QList<FieldKey> issueKeys();
//! The keys worked out from an issue's signals and the harness.
QList<FieldKey> workedOutKeys();

//! The board's usable fields (single select, iteration, number, date, text; never "Title"), in
//! board order, then the names the history's issues carry on that board which the board lacks
//! (case ignored); none without a board number.
QList<FieldKey> boardKeys(std::optional<qint64> boardNumber, const Board *board, const IssueHistory *history);

//! The draft as saved: its name without the spaces and tabs at its ends (line breaks stay) and its
//! filters without those that accept nothing.
FieldView cleaned(const FieldView &draft);
//! Whether "Save" may be pressed: a cleaned name and at least one grouping.
bool canSave(const FieldView &draft);

//! The values a filter on `key` may accept: the key's values over the issues the draft shows with
//! no filter at all.
QList<FieldValue> candidates(const FieldView &draft, const FieldKey &key, const IssueHistory *history,
                             FieldContext &context);
//! "Anything", or the accepted candidates in candidate order ("No value" for the no-value entry).
QString valuesLabel(const QList<FieldValue> &candidates, const FieldValueNames &accepted);

} // namespace fieldviewediting
