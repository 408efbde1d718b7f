#pragma once

// What the fuzz targets share: the input as Qt bytes, a failure that libFuzzer (and the replay of
// the corpora) records as a crash, and the round trip every stored record must survive.

#include "foundation/Json.h"

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

//! Stops the run with `what`: abort() is what libFuzzer keeps the input for.
[[noreturn]] inline void fail(const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.constData());
    std::abort();
}

inline void check(bool holds, const char *what, const QByteArray &detail = {})
{
    if (!holds)
        fail(what, detail);
}

//! `value` written, read again and written again: the second reading equals the value (where T
//! compares) and both writings are the same bytes. What a cache writes, it must read back as it was.
template <typename T>
void checkRoundTrip(const T &value)
{
    const QByteArray written = json::encode(value);
    std::optional<T> again;
    try {
        again = json::decode<T>(written);
    } catch (const json::DecodeError &error) {
        fail("what was written does not read back", error.message().toUtf8() + "\n" + written);
    }
    if constexpr (std::equality_comparable<T>)
        check(*again == value, "what was written reads back as another value", written);
    check(json::encode(*again) == written, "what was read back is written differently", written);
}

//! Reads `input` as T the way a cache is read: a DecodeError means a damaged file (none comes
//! back); anything else thrown escapes and is a crash. What does read must survive the round trip.
template <typename T>
std::optional<T> decodeStored(const QByteArray &input)
{
    std::optional<T> value;
    try {
        value = json::decode<T>(input);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
    checkRoundTrip(*value);
    return value;
}

} // namespace fuzz
