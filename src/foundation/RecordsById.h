#pragma once

#include "foundation/Json.h"

#include <QAnyStringView>
#include <QMap>
#include <QString>
#include <QUtf8StringView>

#include <map>
#include <vector>

namespace json {

//! The coding of a map of records keyed by their own `id`, as a history keeps them: each key takes
//! its record's text instead of a copy, and ids, each unique, are not looked up among the
//! document's shared texts. Written as the map's own object.
template <class Record>
struct ById
{
    void decode(const Value &v, QMap<QString, Record> &out) const
    {
        if (!v.isObject())
            v.fail(QStringLiteral("expected an object"));
        // Built as a std::map, which takes keys and records by moving them, and handed over whole.
        // A map written from a sorted one comes in order, so each id goes at the end.
        Map records;
        if (const qsizetype runs = detail::FieldAccess::runCount(v); runs > 1) {
            // A large history is read on several threads, each run into a map of its own.
            std::vector<Map> parts(static_cast<std::size_t>(runs));
            Runs walk{v, parts};
            detail::FieldAccess::forEachInRuns(
                v, runs,
                [](void *context, qsizetype run, qsizetype, std::string_view key, const Value &member) {
                    const Runs &w = *static_cast<const Runs *>(context);
                    put(w.v, w.parts[std::size_t(run)], key, member);
                },
                &walk);
            detail::joinRuns(records, parts);
        } else {
            Serial walk{v, records};
            detail::FieldAccess::forEachMember(
                v,
                [](void *context, std::string_view key, const Value &member) {
                    const Serial &w = *static_cast<const Serial *>(context);
                    put(w.v, w.records, key, member);
                },
                &walk);
        }
        // An empty QMap holds nothing, where one made from a map holds an empty one.
        out = records.empty() ? QMap<QString, Record>() : QMap<QString, Record>(std::move(records));
    }
    void encode(Writer &w, const QMap<QString, Record> &records) const { w.value(records); }

private:
    using Map = std::map<QString, Record>;
    struct Runs
    {
        const Value &v;
        std::vector<Map> &parts;
    };
    struct Serial
    {
        const Value &v;
        Map &records;
    };

    // Decodes `member`, the record under `key` in `v`, into `records`.
    static void put(const Value &v, Map &records, std::string_view key, const Value &member)
    {
        Record record;
        try {
            Codec<Record>::decode(member, record);
        } catch (const DecodeError &error) {
            v.rethrowWithin(error, key);
        }
        const QUtf8StringView id(key.data(), qsizetype(key.size()));
        QString text = QAnyStringView::equal(id, record.id) ? record.id : id.toString();
        records.insert_or_assign(records.cend(), std::move(text), std::move(record));
    }
};

template <class Record>
inline constexpr ById<Record> byId{};

} // namespace json
