#include "foundation/LazyUrl.h"

#include <array>

namespace {

// The characters of a URL in its encoded form: unreserved, reserved and '%' (RFC 3986).
constexpr std::array<bool, 256> urlCharacters = [] {
    std::array<bool, 256> table{};
    for (unsigned char c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (const char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether `text` can be kept as it is: only URL characters, and every '%' starts an escape.
bool looksEncoded(std::string_view text)
{
    bool allowed = true;
    for (const char c : text)
        allowed &= urlCharacters[static_cast<unsigned char>(c)];
    if (!allowed)
        return false;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return false;
    }
    return true;
}

} // namespace

QUrl LazyUrl::toUrl() const
{
    if (m_encoded.isEmpty())
        return {};
    return QUrl::fromEncoded(m_encoded, QUrl::StrictMode);
}

void json::Codec<LazyUrl>::decode(const Value &v, LazyUrl &out)
{
    if (v.isString()) {
        const std::string_view text = v.toUtf8();
        if (looksEncoded(text)) {
            out.m_encoded = QByteArray(text.data(), qsizetype(text.size()));
            return;
        }
    }
    out = LazyUrl(v.toUrl());
}
