#pragma once

#include "foundation/Async.h"
#include "foundation/Json.h"
#include "github/APIError.h"
#include "github/Connections.h"
#include "github/RateLimit.h"
#include "github/RequestLanes.h"
#include "sync/SyncRun.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

//! What a request carries from the task that sends it: the token that cancels it, the sync
//! step its GraphQL cost is charged to (none outside every step: then nothing is charged), and
//! how soon it should go out when the lanes are full (none: as priority() works it out).
struct RequestContext
{
    RequestContext() = default;
    RequestContext(CancellationToken cancelToken, std::optional<SyncContext::Step> chargedStep = std::nullopt,
                   std::optional<RequestPriority> urgency = std::nullopt)
        : cancel(std::move(cancelToken))
        , step(std::move(chargedStep))
        , priority(urgency)
    {
    }

    //! The priority given, else: the issue text index's runs are background; a run begun since
    //! the page in front last changed (`lanes`' frontSince) is that page's, so front; anything
    //! else is a sync.
    RequestPriority priorityIn(const RequestLanes &lanes) const;

    CancellationToken cancel;
    std::optional<SyncContext::Step> step;
    std::optional<RequestPriority> priority;
};

//! The application's only road to GitHub: the user's token and three optional callbacks through
//! which every request reports what it learns about that token. A plain value: copy it freely;
//! the callbacks are only ever called on the main thread.
//!
//!     GitHubAPI api{token, onRateLimit, onScopes, onRESTRateLimit};
//!     ViewerReply reply = co_await api.graphQLRetrying<ViewerReply>(
//!         QStringLiteral("query { viewer { login name avatarUrl } }"), {}, {token});
//!
//! Every request is sent from the main thread through the process's one HTTP client, and fails
//! with APIError, or with CancelledError when its token is cancelled while it waits. A large reply
//! is decoded on a worker (see decodeOnWorkerFrom), so a reply type's decoder must touch only the
//! value it makes; what it decodes to, and every callback, lands on the main thread. The token
//! appears in no log and no error text.
struct GitHubAPI
{
    GitHubAPI() = default;
    explicit GitHubAPI(QString accessToken, std::function<void(const RateLimit &)> rateLimitCallback = {},
                       std::function<void(const QSet<QString> &)> scopesCallback = {},
                       std::function<void(const RateLimit &)> restRateLimitCallback = {})
        : token(std::move(accessToken))
        , onRateLimit(std::move(rateLimitCallback))
        , onScopes(std::move(scopesCallback))
        , onRESTRateLimit(std::move(restRateLimitCallback))
    {
    }

    //! Sent as a bearer token with every request.
    QString token;
    //! The GraphQL budget of every GraphQL reply that reports one.
    std::function<void(const RateLimit &)> onRateLimit;
    //! The scopes granted to the token, from every GraphQL reply with an "X-OAuth-Scopes" header.
    std::function<void(const QSet<QString> &)> onScopes;
    //! The REST budget from the headers of every REST reply.
    std::function<void(const RateLimit &)> onRESTRateLimit;
    //! The API root requests go to (github::apiUrl() of the user's settings); none: the
    //! environment's, else github.com's, read at each request.
    std::optional<QUrl> apiRoot;

    //! Where this client's requests go; none when the environment names an address that cannot
    //! be used. A request without a root, or to one that would carry the token unencrypted, is
    //! not sent: it fails with APIError::addressRefused().
    std::optional<QUrl> root() const;

    template<class Node>
    using PageFunction = std::function<QCoro::Task<PagedConnection<Node>>(std::optional<QString> cursor)>;
    //! Nodes read so far (never above the limit) and the total to expect, when a page tells.
    using ProgressCallback = std::function<void(qint64 read, std::optional<qint64> total)>;

    //! Replies of at least this many bytes are decoded on a worker and only what they decode to
    //! lands on the main thread; smaller ones are decoded where they arrive, since handing them
    //! over costs the main thread about what reading them does (see bench/ReplyLandingBench.cpp).
    static constexpr qsizetype decodeOnWorkerFrom = 16 * 1024;

    //! Statuses of GitHub's gateway giving up: tried again, at most twice.
    static constexpr int maxGatewayRetries = 2;
    //! The longest "Retry-After" a REST read waits for, in seconds.
    static constexpr qint64 longestRetryAfter = 60;

    //! Sends one GraphQL query or mutation and decodes the reply's "data" as a T.
    //!
    //! A query gets the rate-limit block (addingRateLimit); its budget goes to onRateLimit and its
    //! cost to `ctx.step`. Scopes are reported even when the reply is a failure. A reply without
    //! data fails with APIError::graphQL; a mutation whose reply carries errors fails with them. A
    //! query's data is returned beside errors that took nothing it needs, and fails with the
    //! messages of those that did (see takesNeededData() in GitHubAPI.cpp): an error whose `path`
    //! leads to a null outside any list. A reply type names the top-level fields it can do
    //! without in `static constexpr std::array nullableOnError` ("*" for all of them).
    template<class T>
    QCoro::Task<T> graphQL(QString query, QJsonObject variables = {}, RequestContext ctx = {}) const
    {
        return runGraphQL<T>(*this, std::move(query), std::move(variables), std::move(ctx));
    }

    //! graphQL() that tries again, after 2 s and then 4 s, when GitHub answers 502, 503 or 504.
    //! The ordinary way to send GraphQL.
    template<class T>
    QCoro::Task<T> graphQLRetrying(QString query, QJsonObject variables = {}, RequestContext ctx = {}) const
    {
        return runGraphQLRetrying<T>(*this, std::move(query), std::move(variables), std::move(ctx));
    }

    //! GETs `path` (relative to the REST root, no leading slash) with `query` as its query items,
    //! sorted by name, and decodes the reply as a T with snake_case keys read as lowerCamelCase.
    //! Retries 502 to 504 like graphQLRetrying(), waits once for a "Retry-After" of at most 60 s
    //! on a first 403 or 429, and reports the REST budget of every reply. Charges no cost.
    template<class T>
    QCoro::Task<T> restGet(QString path, QMap<QString, QString> query = {}, RequestContext ctx = {}) const
    {
        return runRESTGet<T>(*this, std::move(path), std::move(query), std::move(ctx));
    }

    //! POSTs `jsonBody` (JSON text) to `path` with the REST headers, and decodes the reply as restGet()
    //! does (T = void reads nothing). Never retried: a write is not repeated behind the user's back.
    template<class T>
    QCoro::Task<T> restPost(QString path, QByteArray jsonBody, RequestContext ctx = {}) const
    {
        return runRESTPost<T>(*this, std::move(path), std::move(jsonBody), std::move(ctx));
    }

    //! Gathers a connection's nodes page by page until `limit` nodes are read or the pages end.
    //! `page` sends one query for the page after `cursor` (none for the first). After every page,
    //! `progress` (when given) hears the nodes read so far and the page's totalCount, else its
    //! issueCount, both cut down to `limit`. The nodes come back in page order, at most `limit`.
    //! A page's failure ends the read with it.
    template<class Node>
    static QCoro::Task<QList<Node>> fetchPages(qint64 limit, PageFunction<Node> page, ProgressCallback progress = {})
    {
        QList<Node> nodes;
        std::optional<QString> cursor;
        while (nodes.size() < limit) {
            PagedConnection<Node> connection = co_await page(cursor);
            nodes.append(std::move(connection.nodes));
            if (progress) {
                std::optional<qint64> total = connection.totalCount ? connection.totalCount : connection.issueCount;
                if (total)
                    total = std::min(*total, limit);
                progress(std::min<qint64>(nodes.size(), limit), total);
            }
            if (!connection.pageInfo.hasNextPage || !connection.pageInfo.endCursor)
                break;
            cursor = std::move(connection.pageInfo.endCursor);
        }
        if (nodes.size() > limit)
            nodes.erase(nodes.begin() + limit, nodes.end());
        co_return nodes;
    }

    //! The text to send for `query`: a query (not a mutation) gets
    //! " rateLimit { cost remaining limit resetAt } " right after its first "{".
    static QString addingRateLimit(const QString &query);
    //! Whether `query`, without its leading white space, begins with "mutation".
    static bool isMutation(const QString &query);
    //! The scopes of an "X-OAuth-Scopes" header: comma-separated, blanks and tabs around each
    //! trimmed, each counted once.
    static QSet<QString> parseScopes(QByteArrayView header);
    //! The wait before retry number `retriesSoFar` + 1 of a gateway failure: 2 s, then 4 s.
    static std::chrono::seconds gatewayRetryWait(int retriesSoFar);

    //! Decodes a REST reply: snake_case keys matched as lowerCamelCase, dates as internet
    //! date-times. Failure: APIError::decoding with the decoder's description.
    template<class T>
    static T decodeRESTReply(const QByteArray &body)
    {
        try {
            return json::decode<T>(body, json::KeyStyle::SnakeCase);
        } catch (const json::DecodeError &error) {
            throw APIError::decoding(error.message());
        }
    }

private:
    // Receives the reply's "data" object and keeps what it decodes; throws json::DecodeError.
    using DataDecoder = std::function<void(const json::Value &data)>;

    // The top-level fields of T's data that an error may null without failing the request.
    using NullableFields = std::span<const std::string_view>;
    template<class T>
    static constexpr NullableFields nullableFieldsOf()
    {
        if constexpr (requires { T::nullableOnError; })
            return NullableFields(T::nullableOnError);
        else
            return {};
    }

    // The request itself, minus the result type. The coroutines take the API value by value: a
    // caller's temporary may be gone by the time they resume.
    static QCoro::Task<> sendGraphQL(GitHubAPI api, QString query, QJsonObject variables, RequestContext ctx,
                                     DataDecoder decodeData, NullableFields nullable);
    // The body of a successful reply.
    static QCoro::Task<QByteArray> sendRESTGet(GitHubAPI api, QString path, QMap<QString, QString> query,
                                               RequestContext ctx);
    static QCoro::Task<QByteArray> sendRESTPost(GitHubAPI api, QString path, QByteArray jsonBody, RequestContext ctx);
    // Runs `decode` over a reply of `bytes` bytes: on a worker from decodeOnWorkerFrom bytes up,
    // else here. `decode` keeps what it makes in what it owns (it may outlive the caller's frame
    // when the caller's owner goes) and touches no shared state. What it throws is rethrown here;
    // a `cancel` that comes while it runs ends this in CancelledError, and nothing lands.
    static QCoro::Task<> decodeReply(qsizetype bytes, std::function<void()> decode, CancellationToken cancel);
    // Logs that GitHub answered `request` with `status`, and when it is tried again (none: it is
    // not, and the request fails).
    static void logFailedAttempt(QStringView request, qint64 status, std::optional<std::chrono::seconds> retryIn);

    template<class T>
    static QCoro::Task<T> runGraphQL(GitHubAPI api, QString query, QJsonObject variables, RequestContext ctx)
    {
        // Owned with the decoder, which may still be running on a worker when this frame goes.
        const auto value = std::make_shared<std::optional<T>>();
        DataDecoder decodeData = [value](const json::Value &data) { value->emplace(data.as<T>()); };
        auto sending = sendGraphQL(std::move(api), std::move(query), std::move(variables), std::move(ctx),
                                   std::move(decodeData), nullableFieldsOf<T>());
        co_await std::move(sending);
        co_return std::move(**value);
    }

    template<class T>
    static QCoro::Task<T> runGraphQLRetrying(GitHubAPI api, QString query, QJsonObject variables, RequestContext ctx)
    {
        for (int retries = 0;; ++retries) {
            try {
                co_return co_await runGraphQL<T>(api, query, variables, ctx);
            } catch (const APIError &error) {
                if (!error.isGatewayFailure())
                    throw;
                const bool retrying = retries < maxGatewayRetries;
                logFailedAttempt(u"GraphQL request", error.status(),
                                  retrying ? std::optional(gatewayRetryWait(retries)) : std::nullopt);
                if (!retrying)
                    throw;
            }
            co_await async::sleepFor(gatewayRetryWait(retries), ctx.cancel);
        }
    }

    template<class T>
    static QCoro::Task<T> runRESTGet(GitHubAPI api, QString path, QMap<QString, QString> query, RequestContext ctx)
    {
        const CancellationToken cancel = ctx.cancel;
        auto sending = sendRESTGet(std::move(api), std::move(path), std::move(query), std::move(ctx));
        QByteArray body = co_await std::move(sending);
        auto decoding = decodedREST<T>(std::move(body), cancel);
        co_return co_await std::move(decoding);
    }

    template<class T>
    static QCoro::Task<T> runRESTPost(GitHubAPI api, QString path, QByteArray jsonBody, RequestContext ctx)
    {
        const CancellationToken cancel = ctx.cancel;
        auto sending = sendRESTPost(std::move(api), std::move(path), std::move(jsonBody), std::move(ctx));
        [[maybe_unused]] QByteArray body = co_await std::move(sending);
        if constexpr (!std::is_void_v<T>) {
            auto decoding = decodedREST<T>(std::move(body), cancel);
            co_return co_await std::move(decoding);
        }
    }

    template<class T>
    static QCoro::Task<T> decodedREST(QByteArray body, CancellationToken cancel)
    {
        const qsizetype bytes = body.size();
        const auto value = std::make_shared<std::optional<T>>();
        std::function<void()> decode = [value, body] { value->emplace(decodeRESTReply<T>(body)); };
        auto decoding = decodeReply(bytes, std::move(decode), std::move(cancel));
        co_await std::move(decoding);
        co_return std::move(**value);
    }
};
