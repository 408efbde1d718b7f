// A field view's table columns as the preferences keep them (order, hidden, widths), read as the
// table reads them and applied to the table's columns.
#include "FuzzCheck.h"

#include "fieldviews/FieldLayouts.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const fieldtable::ColumnArrangement arrangement = fieldtable::decodeArrangement(input);
    fuzz::checkRoundTrip(arrangement);
    fuzz::check(fieldtable::decodeArrangement(fieldtable::encodeArrangement(arrangement)) == arrangement,
                "the arrangement written reads back as another", input);
    FieldView view;
    view.dimensions = {FieldKey::of(FieldKey::Case::repository), FieldKey::boardField(QStringLiteral("Status")),
                       FieldKey::boardField(QStringLiteral("Label"))};
    view.shownFields = {FieldKey::of(FieldKey::Case::assignee), FieldKey::of(FieldKey::Case::label)};
    const QList<fieldtable::Column> columns = fieldtable::columns(view);
    QList<qsizetype> order = fieldtable::arrangedOrder(columns, arrangement);
    // Every column once, whatever the stored order names.
    fuzz::check(order.size() == columns.size(), "columns lost or repeated by the arrangement", input);
    std::sort(order.begin(), order.end());
    for (qsizetype i = 0; i < order.size(); ++i)
        fuzz::check(order[i] == i, "columns lost or repeated by the arrangement", input);
    return 0;
}
