#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <optional>

class QNetworkReply;

//! One reading of a GitHub budget: what the last GraphQL query cost (1 for a REST reading), what
//! is left in the current window, the window's size, and when it starts again.
struct RateLimit
{
    qint64 cost = 0;
    qint64 remaining = 0;
    qint64 limit = 0;
    QDateTime resetAt;

    friend bool operator==(const RateLimit &, const RateLimit &) = default;

    //! A GraphQL "rateLimit" block: all four keys required, resetAt an internet date-time.
    static constexpr auto fields = std::tuple{json::field("cost", &RateLimit::cost),
                                              json::field("remaining", &RateLimit::remaining),
                                              json::field("limit", &RateLimit::limit),
                                              json::field("resetAt", &RateLimit::resetAt)};

    //! The REST budget from a response's "X-RateLimit-Remaining", "X-RateLimit-Limit" and
    //! "X-RateLimit-Reset" headers (names in any case), with cost 1; nothing when one of them is
    //! missing or does not parse.
    static std::optional<RateLimit> fromResponse(const QNetworkReply &reply);
    //! The same from the three header values (none for a missing header): remaining and limit are
    //! whole decimal numbers, reset is decimal seconds since 1970-01-01 00:00 UTC.
    static std::optional<RateLimit> fromHeaders(const std::optional<QByteArray> &remaining,
                                                const std::optional<QByteArray> &limit,
                                                const std::optional<QByteArray> &reset);
};

namespace github {

//! A whole decimal number as GitHub's headers write it: an optional "+" or "-", then digits only,
//! nothing around them, within 64 bits.
std::optional<qint64> parseWholeNumber(QByteArrayView text);
//! A decimal number with an optional sign, fraction and exponent ("1712345678", "1.5e9"), nothing
//! around it; no hexadecimal, infinity or NaN.
std::optional<double> parseDecimalNumber(QByteArrayView text);

} // namespace github
