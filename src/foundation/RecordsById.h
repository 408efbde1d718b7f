#pragma once

#include "foundation/Json.h"

#include <QAnyStringView>
#include <QMap>
#include <QString>
#include <QUtf8StringView>

#include <map>

namespace json {

//! The coding of a map of records keyed by their own `id`, as a history keeps them: each key takes
//! its record's text instead of a copy, and ids, each unique, are not looked up among the
//! document's shared texts. Written as the map's own object.
template <class Record>
struct ById
{
    void decode(const Value &v, QMap<QString, Record> &out) const
    {
        // Built as a std::map, which takes keys and records by moving them, and handed over whole.
        // A map written from a sorted one comes in order, so each id goes at the end.
        std::map<QString, Record> records;
        for (const Member &member : v.members()) {
            Record record;
            Codec<Record>::decode(member.value, record);
            const QUtf8StringView key(member.key.data(), qsizetype(member.key.size()));
            QString id = QAnyStringView::equal(key, record.id) ? record.id : key.toString();
            records.insert_or_assign(records.cend(), std::move(id), std::move(record));
        }
        // An empty QMap holds nothing, where one made from a map holds an empty one.
        out = records.empty() ? QMap<QString, Record>() : QMap<QString, Record>(std::move(records));
    }
    void encode(Writer &w, const QMap<QString, Record> &records) const { w.value(records); }
};

template <class Record>
inline constexpr ById<Record> byId{};

} // namespace json
