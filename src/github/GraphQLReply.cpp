#include "github/GraphQLReply.h"

#include "github/APIError.h"

#include <algorithm>

namespace {

// One entry of a GraphQL reply's "errors".
struct GraphQLMessage
{
    QString message;

    static constexpr auto fields = std::tuple{json::field("message", &GraphQLMessage::message)};
};

// The "rateLimit" block of a reply's data. Whatever is wrong with it only means no reading.
std::optional<RateLimit> readRateLimit(const json::Value &data)
{
    if (!data.isObject())
        return std::nullopt;
    try {
        return data.optional<RateLimit>("rateLimit");
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

// Whether the error at `path` took away data the request needs. GitHub nulls the field that failed
// (or, where that may not be null, the nearest parent that may), so following the path through the
// data ends at a null, or a missing member, where the query asked for an object: an organisation
// behind SAML comes back null beside a FORBIDDEN error, and reading it as "no members" would
// overwrite good data. That fails the request. Partial data the step does not need may pass:
// - a path through a list element: one node among many, and lists are read leniently;
// - a top-level field the reply type names in `nullableOnError` (a deleted item, a count);
// - a path that still leads to data: the error took nothing away.
bool takesNeededData(const json::Value &data, const json::Value &path, std::span<const std::string_view> nullable)
{
    json::Value value = data;
    bool topLevel = true;
    for (const json::Value &step : path.elements()) {
        if (!step.isString() || !value.isObject())
            return false;
        const QByteArray name = step.toString().toUtf8();
        const std::optional<json::Value> member = value.find(std::string_view(name.constData(), size_t(name.size())));
        if (!member || member->isNull()) {
            const bool spared = topLevel && std::any_of(nullable.begin(), nullable.end(), [&name](std::string_view field) {
                                    return field == "*" || field == std::string_view(name.constData(), size_t(name.size()));
                                });
            return !spared;
        }
        value = *member;
        topLevel = false;
    }
    return false;
}

} // namespace

namespace github {

GraphQLReply readGraphQLReply(const QByteArray &body, const std::function<void(const json::Value &data)> &decodeData,
                              bool mutation, std::span<const std::string_view> nullableOnError)
{
    GraphQLReply reply;
    std::optional<QList<GraphQLMessage>> errors;
    try {
        const json::Document document = json::parse(body);
        const json::Value root = document.root();
        if (!root.isObject())
            root.fail(QStringLiteral("expected an object"));
        const std::optional<json::Value> data = root.optional<json::Value>("data");
        errors = root.optional<QList<GraphQLMessage>>("errors");
        // Looked at before the data is decoded: an object GitHub nulled must fail with GitHub's
        // words, not with the decoder's.
        if (data && errors && !mutation) {
            for (const json::Value &entry : root["errors"].elements()) {
                const std::optional<json::Value> path = entry.find("path");
                if (path && path->isArray() && takesNeededData(*data, *path, nullableOnError))
                    reply.lostData.push_back(entry["message"].toString());
            }
        }
        if (data) {
            reply.hasData = true;
            // A mutation that reports errors fails with GitHub's words whatever its data holds.
            const bool failedWrite = mutation && errors && !errors->isEmpty();
            if (reply.lostData.isEmpty() && !failedWrite) {
                try {
                    decodeData(*data);
                } catch (const json::DecodeError &error) {
                    root.rethrowWithin(error, "data");
                }
            }
            reply.budget = readRateLimit(*data);
        }
    } catch (const json::DecodeError &error) {
        throw APIError::decoding(error.message());
    }
    if (errors) {
        for (const GraphQLMessage &entry : std::as_const(*errors))
            reply.messages.push_back(entry.message);
    }
    return reply;
}

} // namespace github
