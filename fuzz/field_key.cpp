// The keys a saved field view is built on (its dimensions and shown fields, each filter's key and
// values, its sort), read one at a time as a view reads them, and the labels and table columns
// made of them.
#include "FuzzCheck.h"

#include "fieldviews/FieldLayouts.h"
#include "fieldviews/FieldView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    FieldView view;
    if (const auto key = fuzz::decodeStored<FieldKey>(input)) {
        key->label();
        view.dimensions.append(*key);
    }
    if (const auto sort = fuzz::decodeStored<FieldSort>(input))
        view.sort = *sort;
    if (const auto filter = fuzz::decodeStored<FieldFilter>(input))
        view.filters.append(*filter);
    if (const auto keys = fuzz::decodeStored<QList<FieldKey>>(input))
        view.shownFields = *keys;
    // However the keys came, the table's column identifiers stay distinct.
    const QList<fieldtable::Column> columns = fieldtable::columns(view);
    QSet<QString> ids;
    for (const fieldtable::Column &column : columns)
        ids.insert(column.id);
    fuzz::check(ids.size() == columns.size(), "two table columns under one identifier", input);
    return 0;
}
