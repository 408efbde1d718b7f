/*
 * Turns three header texts into one budget reading, or into nothing if any of them is unusable.
 * fromResponse() only fetches the texts; fromHeaders() parses them and checks the range of the
 * reset time. The two parsers walk the text character by character because Qt's own conversions
 * accept more, such as surrounding white space.
 */
#include "github/RateLimit.h"

#include "foundation/Json.h"

#include <QNetworkReply>

#include <cmath>
#include <limits>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Keeps a missing header apart from an empty one, since rawHeader() returns an empty array for
// both. The parsers then refuse the empty text.
std::optional<QByteArray> header(const QNetworkReply &reply, const char *name)
{
    // Qt compares header names without regard to case.
    if (!reply.hasRawHeader(name))
        return std::nullopt;
    return reply.rawHeader(name);
}

} // namespace

namespace github {

std::optional<qint64> parseWholeNumber(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Gathered as a negative number so that the 64-bit minimum fits too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        const int digit = text[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. Division truncates towards
        // zero, which makes the bound exact: at value -922337203685477580 a digit 8 passes and
        // gives the 64-bit minimum, while a digit 9 moves the bound to -922337203685477579 and is
        // refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign does
    // not fit.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

std::optional<double> parseDecimalNumber(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counted over both sides of the point: "5." and ".5" pass this check, "." alone does not.
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    // QByteArray::toDouble reads with the C locale, whatever the user's locale says.
    const double value = text.toByteArray().toDouble(&ok);
    // Well-formed text can still be out of range, as "1e999" is.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace github

std::optional<RateLimit> RateLimit::fromResponse(const QNetworkReply &reply)
{
    return fromHeaders(header(reply, "X-RateLimit-Remaining"), header(reply, "X-RateLimit-Limit"),
                       header(reply, "X-RateLimit-Reset"));
}

std::optional<RateLimit> RateLimit::fromHeaders(const std::optional<QByteArray> &remaining,
                                                const std::optional<QByteArray> &limit,
                                                const std::optional<QByteArray> &reset)
{
    if (!remaining || !limit || !reset)
        return std::nullopt;
    const std::optional<qint64> remainingValue = github::parseWholeNumber(*remaining);
    const std::optional<qint64> limitValue = github::parseWholeNumber(*limit);
    const std::optional<double> resetSeconds = github::parseDecimalNumber(*reset);
    if (!remainingValue || !limitValue || !resetSeconds)
        return std::nullopt;
    // Milliseconds must fit 64 bits; far beyond any date GitHub will send.
    const double milliseconds = std::round(*resetSeconds * 1000.0);
    // Must come before the cast, because converting a double that qint64 cannot hold is undefined.
    // Below this bound a double still holds every whole millisecond exactly: 1712345678.5 seconds
    // become 1712345678500.
    if (std::fabs(milliseconds) > 9.0e15)
        return std::nullopt;
    const QDateTime resetAt = QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC);
    if (!resetAt.isValid())
        return std::nullopt;
    return RateLimit{1, *remainingValue, *limitValue, resetAt};
}

