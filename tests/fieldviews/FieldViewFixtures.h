#pragma once

// What the tests of a view's issues make their filters with and read their answers by.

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

} // namespace fieldviewfixtures
