#include "github/GraphQLReply.h"

#include "github/APIError.h"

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

} // namespace

namespace github {

GraphQLReply readGraphQLReply(const QByteArray &body, const std::function<void(const json::Value &data)> &decodeData)
{
    GraphQLReply reply;
    std::optional<QList<GraphQLMessage>> errors;
    try {
        const json::Document document = json::parse(body);
        const json::Value root = document.root();
        if (!root.isObject())
            root.fail(QStringLiteral("expected an object"));
        if (const std::optional<json::Value> data = root.optional<json::Value>("data")) {
            reply.hasData = true;
            try {
                decodeData(*data);
            } catch (const json::DecodeError &error) {
                root.rethrowWithin(error, "data");
            }
            reply.budget = readRateLimit(*data);
        }
        errors = root.optional<QList<GraphQLMessage>>("errors");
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
