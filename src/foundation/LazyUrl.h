#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

//! A URL kept as its encoded text (QUrl::toEncoded()) and parsed into a QUrl only when asked for.
//! A snapshot holds thousands of item addresses that are never opened, and parsing each into a QUrl
//! costs more than reading the rest of its item.
//!
//! Made from a QUrl implicitly and turned back into one implicitly, so that a field of this type
//! reads like a QUrl where a QUrl is wanted. Two values are equal when their texts are.
class LazyUrl final
{
public:
    LazyUrl() = default;
    LazyUrl(const QUrl &url) // NOLINT(google-explicit-constructor): stands in for a QUrl
        : m_encoded(url.toEncoded())
    {
    }

    //! The encoded text, as it is written to JSON.
    const QByteArray &encoded() const noexcept { return m_encoded; }
    bool isEmpty() const noexcept { return m_encoded.isEmpty(); }

    QUrl toUrl() const;
    operator QUrl() const { return toUrl(); } // NOLINT(google-explicit-constructor)
    //! As QUrl::toString() gives it.
    QString toString() const { return toUrl().toString(); }

    friend bool operator==(const LazyUrl &, const LazyUrl &) = default;
    friend bool operator==(const LazyUrl &a, const QUrl &b) { return a.toUrl() == b; }

private:
    friend struct json::Codec<LazyUrl>;
    QByteArray m_encoded;
};

inline size_t qHash(const LazyUrl &url, size_t seed = 0) noexcept
{
    return qHash(url.encoded(), seed);
}

//! Read as text without parsing when the text can only be an encoded URL (nothing outside the
//! characters toEncoded() writes); anything else is parsed as a QUrl is, and must be valid.
template <>
struct json::Codec<LazyUrl>
{
    static void decode(const Value &v, LazyUrl &out);
    static void encode(Writer &w, const LazyUrl &url)
    {
        w.writeUtf8(std::string_view(url.m_encoded.constData(), std::size_t(url.m_encoded.size())));
    }
};
