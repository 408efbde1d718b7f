#pragma once

#include "foundation/Json.h"
#include "github/RateLimit.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

//! What a GraphQL answer's envelope says besides its data: whether "data" came (not null), the
//! budget in its "rateLimit" block, and the messages of its "errors".
struct GraphQLReply
{
    bool hasData = false;
    //! None when the data has no readable rate-limit block.
    std::optional<RateLimit> budget;
    QStringList messages;
    //! The messages of the errors that took away data the query needs (then `decodeData` was not
    //! called): the request has failed even though data came.
    QStringList lostData;
};

namespace github {

//! Reads the body of a GraphQL answer. `decodeData` gets "data" when it is present and not null,
//! and keeps what it decodes; a json::DecodeError it throws is reported at "data". For a query
//! (not a mutation), errors whose path ends at a null object the query needs are listed in
//! `lostData` instead, except top-level fields named in `nullableOnError` ("*" for all). Throws
//! APIError::decoding when the body is not a JSON object, or its data or errors do not read.
GraphQLReply readGraphQLReply(const QByteArray &body, const std::function<void(const json::Value &data)> &decodeData,
                              bool mutation = false, std::span<const std::string_view> nullableOnError = {});

} // namespace github
