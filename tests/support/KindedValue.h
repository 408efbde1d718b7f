#pragma once

// A value of one of several kinds as the board caches store one: an object with a single member,
// named after the kind, holding the payload record. Read by hand and shared per document as a
// whole, for the codec tests of values that share themselves without being records.

#include "foundation/Json.h"

#include <QString>

namespace testsupport {

template <typename Payload>
struct Kinded
{
    QString kind;
    Payload payload;

    friend bool operator==(const Kinded &, const Kinded &) = default;
};

template <typename Payload>
void fromJson(const json::Value &v, Kinded<Payload> &out)
{
    json::decodeShared(v, out, [](const json::Value &value, Kinded<Payload> &decoded) {
        if (value.size() != 1)
            value.fail(QStringLiteral("expected one kind"));
        for (const json::Member &member : value.members()) {
            decoded.kind = QString::fromUtf8(member.key.data(), qsizetype(member.key.size()));
            decoded.payload = member.value.as<Payload>();
        }
    });
}

template <typename Payload>
void toJson(json::Writer &w, const Kinded<Payload> &value)
{
    w.beginObject();
    w.key(value.kind);
    json::encodeFields(w, value.payload);
    w.endObject();
}

} // namespace testsupport
