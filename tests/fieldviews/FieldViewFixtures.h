#pragma once

// What the tests of a view's issues make their filters and boards with and read their answers by.

#include "boards/BoardModel.h"
#include "fieldviews/FieldView.h"
#include "issues/IssueRecords.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace fieldviewfixtures {

//! The issues' ids, in order.
inline QStringList ids(const QList<IssueRecord> &issues)
{
    QStringList out;
    for (const IssueRecord &issue : issues)
        out.append(issue.id);
    return out;
}

//! A filter on `key` that accepts `values` (none: no value).
inline FieldFilter filter(FieldKey key, QList<std::optional<QString>> values)
{
    FieldFilter f;
    f.id = QUuid::createUuid();
    f.key = std::move(key);
    for (const auto &value : values)
        f.values.insert(value);
    return f;
}

//! A board's single-select field `name` with `options`, each of `color` if any.
inline BoardField selectField(const QString &name, const QStringList &options, std::optional<QString> color = std::nullopt)
{
    BoardField field;
    field.id = QStringLiteral("F-") + name;
    field.name = name;
    field.dataType = QStringLiteral("SINGLE_SELECT");
    for (const QString &option : options) {
        BoardOption each;
        each.id = QStringLiteral("O-") + option;
        each.name = option;
        each.color = color;
        field.options.append(each);
    }
    return field;
}

} // namespace fieldviewfixtures
