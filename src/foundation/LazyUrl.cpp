/*
 * Decides when a URL read from JSON can be stored as its text without building a QUrl. Decoding
 * first scans the string: text made only of URL characters with well-formed escapes is copied as
 * it stands, and anything else goes through a QUrl, which re-encodes it. Parsing of kept text is
 * thus put off until toUrl() is called.
 */
#include "foundation/LazyUrl.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    // Unsigned bytes, because they index the 256-entry table below; a negative char would read
    // outside it.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool escapes = false;
#ifdef __SSE2__
    // Sixteen at a time: the URL characters are the printable ones (0x21 to 0x7E) but nine.
    const __m128i low = _mm_set1_epi8(0x21);
    const __m128i high = _mm_set1_epi8(0x7E);
    const __m128i braces = _mm_set1_epi8(0x7A); // '{', '|' and '}' lie between this and '~'
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i caret = _mm_set1_epi8('^');
    const __m128i backtick = _mm_set1_epi8('`');
    const __m128i escape = _mm_set1_epi8('%');
    __m128i bad = _mm_setzero_si128();
    __m128i percent = _mm_setzero_si128();
    // Findings are gathered over all blocks and tested once afterwards, so the loop has no early
    // exit. A text of 35 bytes takes two rounds here and leaves 3 bytes to the table loop.
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        // Signed comparisons: bytes from 0x80 up are negative, so below 0x21 too.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(c, low), _mm_cmpgt_epi8(c, high));
        const __m128i brace = _mm_and_si128(_mm_cmpgt_epi8(c, braces), _mm_cmplt_epi8(c, high));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, quote), _mm_cmpeq_epi8(c, less)),
                                           _mm_or_si128(_mm_cmpeq_epi8(c, greater), _mm_cmpeq_epi8(c, backslash)));
        const __m128i accents = _mm_or_si128(_mm_cmpeq_epi8(c, caret), _mm_cmpeq_epi8(c, backtick));
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(outside, brace), _mm_or_si128(marks, accents)));
        percent = _mm_or_si128(percent, _mm_cmpeq_epi8(c, escape));
    }
    if (_mm_movemask_epi8(bad) != 0)
        return false;
    escapes = _mm_movemask_epi8(percent) != 0;
#endif
    bool allowed = true;
    for (; i < n; ++i) {
        allowed &= urlCharacters[bytes[i]];
        escapes |= bytes[i] == '%';
    }
    if (!allowed)
        return false;
    // Without a '%' the characters alone decide, so empty text passes too and decodes to an empty
    // LazyUrl.
    if (!escapes)
        return true;
    for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
        // Both digits must lie inside the text: in "a%2" the '%' is at 1 and 1 + 2 reaches the
        // length 3, so it is refused, while "a%2F" passes.
        if (at + 2 >= n || !isHexDigit(text[at + 1]) || !isHexDigit(text[at + 2]))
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
    // Reached by values that are not strings and by text with, say, a space or a raw non-ASCII
    // letter; the constructor stores the encoded form.
    out = LazyUrl(v.toUrl());
}
