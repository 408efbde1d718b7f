#include "github/GitHubAPI.h"

#include "foundation/AsyncSignals.h"
#include "foundation/Logging.h"
#include "foundation/NaturalOrder.h"
#include "github/GitHubHosts.h"
#include "github/ReplyText.h"
#include "github/GraphQLReply.h"
#include "platform/Network.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <QCoro/QCoroNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// The threads replies are decoded on. Kept apart from the global pool, whose threads may be busy
// with long figures: a page of issues waits behind none of them. Idle threads end after the pool's
// usual expiry.
class DecodingThreads final : public QThreadPool
{
public:
    DecodingThreads() { setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2)); }
};
Q_GLOBAL_STATIC(DecodingThreads, decodingThreads)

const QString rateLimitSelection = QStringLiteral(" rateLimit { cost remaining limit resetAt } ");

struct LaterDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, LaterDeleter>;

void assertMainThread()
{
    Q_ASSERT_X(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(),
               "GitHubAPI", "requests are sent from the main thread");
}

// Whether the transfer itself failed, as opposed to an HTTP reply with an error status (which Qt
// also reports through error(), filing some statuses such as 400 and 422 under "protocol" errors).
// Errors below 200 are the connection's and the proxy's; past that, a reply that carries a status
// is an HTTP answer, and one without any status means nothing usable came back.
bool transferFailed(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    const int code = int(error);
    if (code >= 1 && code <= 199)
        return true;
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Waits for `reply` to finish. Cancelling `cancel` aborts the transfer, which then ends in
// CancelledError; one that timed out ends in APIError::timedOut (never "Operation canceled", which
// reads as if the user had cancelled); any other failed transfer ends in APIError::network.
QCoro::Task<> awaitTransfer(QNetworkReply *reply, CancellationToken cancel)
{
    CancellationRegistration registration = cancel.onCancel([guard = QPointer<QNetworkReply>(reply), cancel] {
        if (!guard)
            return;
        // The work's owner is gone: aborted now, since a later turn of the event loop may never
        // come and the request would wait for ever.
        if (cancel.endsAtOnce()) {
            guard->abort();
            return;
        }
        // Otherwise from the event loop rather than inside cancel(), so that the request does not
        // resume in the middle of whoever is cancelling.
        QMetaObject::invokeMethod(guard.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    co_await reply;
    registration.reset();
    if (transferFailed(*reply)) {
        if (cancel.isCancelled())
            throw CancelledError();
        qCWarning(lcGitHub).noquote() << "request to" << reply->url().path() << "failed:" << reply->errorString();
        if (network::timedOut(*reply))
            throw APIError::timedOut();
        throw APIError::network(reply->errorString());
    }
}

bool isHttpResponse(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

qint64 statusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toLongLong() : 0;
}

bool isSuccess(qint64 status)
{
    return status >= 200 && status <= 299;
}

bool isGatewayStatus(qint64 status)
{
    return status >= 502 && status <= 504;
}


// A failed status, with the body and the content type it came in (a web page is not shown).
APIError httpError(const QNetworkReply &reply, qint64 status, const QByteArray &bytes)
{
    return APIError::http(status, replytext::utf8OrEmpty(bytes), reply.rawHeader("Content-Type"));
}

// Logs a request GitHub answered with a failing `status` (0: no HTTP answer at all) and throws its
// error. The log says what was asked and how it ended: never the token, never what was sent.
[[noreturn]] void failRequest(QStringView request, const QNetworkReply &reply, qint64 status,
                              const QByteArray &bytes)
{
    qCWarning(lcGitHub).noquote() << request << "failed with HTTP status" << status;
    if (status == 401)
        throw APIError::unauthorized();
    throw httpError(reply, status, bytes);
}

// Where the request goes, checked before anything is sent: the token travels nowhere else.
QUrl checkedRoot(const GitHubAPI &api)
{
    const std::optional<QUrl> root = api.root();
    if (!root || !github::carriesTokenSafely(*root))
        throw APIError::addressRefused(
            QStringLiteral("Dovrin sent nothing: the API address may not carry your GitHub token."));
    return *root;
}

void setCommonHeaders(QNetworkRequest &request, const GitHubAPI &api)
{
    network::setTransferTimeout(request);
    // Redirects stay on GitHub's host: the token must never follow one elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + api.token.toUtf8());
}

QNetworkRequest restRequest(const GitHubAPI &api, const QUrl &url)
{
    QNetworkRequest request(url);
    setCommonHeaders(request, api);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
    return request;
}

// QUrlQuery takes "%" followed by two hex digits as already encoded; a literal "%" must stay one.
QString literalForQuery(const QString &text)
{
    QString out = text;
    out.replace(u'%', QStringLiteral("%25"));
    return out;
}

QUrl restUrl(const QUrl &root, const QString &path, const QMap<QString, QString> &query)
{
    QUrl url = root;
    url.setPath(url.path(QUrl::FullyDecoded) + path, QUrl::DecodedMode);
    if (!query.isEmpty()) {
        QList<std::pair<QString, QString>> items;
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            items.emplace_back(it.key(), it.value());
        std::stable_sort(items.begin(), items.end(),
                         [](const auto &a, const auto &b) { return scalarLess(a.first, b.first); });
        QUrlQuery urlQuery;
        for (const auto &[name, value] : items)
            urlQuery.addQueryItem(literalForQuery(name), literalForQuery(value));
        url.setQuery(urlQuery);
    }
    return url;
}

void reportRESTRateLimit(const GitHubAPI &api, const QNetworkReply &reply)
{
    if (!api.onRESTRateLimit)
        return;
    if (const std::optional<RateLimit> budget = RateLimit::fromResponse(reply))
        api.onRESTRateLimit(*budget);
}

// "Retry-After" as a whole number of seconds; an HTTP date, a fraction or anything else is none.
std::optional<qint64> retryAfterSeconds(const QNetworkReply &reply)
{
    if (!reply.hasRawHeader("Retry-After"))
        return std::nullopt;
    return github::parseWholeNumber(reply.rawHeader("Retry-After"));
}

} // namespace

RequestPriority RequestContext::priorityIn(const RequestLanes &lanes) const
{
    if (priority)
        return *priority;
    if (!step || !step->run)
        return RequestPriority::Sync;
    const SyncRun &run = *step->run;
    if (run.kind() == SyncRun::Kind::IssueText)
        return RequestPriority::Background;
    if (lanes.frontSince() > 0 && run.ordinal() >= lanes.frontSince())
        return RequestPriority::Front;
    return RequestPriority::Sync;
}

bool GitHubAPI::isMutation(const QString &query)
{
    return query.trimmed().startsWith(QLatin1StringView("mutation"));
}

QString GitHubAPI::addingRateLimit(const QString &query)
{
    if (isMutation(query))
        return query;
    const qsizetype brace = query.indexOf(u'{');
    if (brace < 0)
        return query;
    QString out = query;
    out.insert(brace + 1, rateLimitSelection);
    return out;
}

QSet<QString> GitHubAPI::parseScopes(QByteArrayView header)
{
    QSet<QString> scopes;
    const QString text = QString::fromUtf8(header);
    for (const QString &piece : text.split(u',', Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        while (begin < end && (piece[begin] == u' ' || piece[begin] == u'\t'))
            ++begin;
        while (end > begin && (piece[end - 1] == u' ' || piece[end - 1] == u'\t'))
            --end;
        scopes.insert(piece.sliced(begin, end - begin));
    }
    return scopes;
}

std::optional<QUrl> GitHubAPI::root() const
{
    return apiRoot ? apiRoot : github::apiUrlWithoutSettings();
}

std::chrono::seconds GitHubAPI::gatewayRetryWait(int retriesSoFar)
{
    return std::chrono::seconds((retriesSoFar + 1) * 2);
}

QCoro::Task<> GitHubAPI::decodeReply(qsizetype bytes, std::function<void()> decode, CancellationToken cancel)
{
    if (bytes < decodeOnWorkerFrom) {
        decode();
        co_return;
    }
    QFuture<std::exception_ptr> decoding
        = QtConcurrent::run(static_cast<QThreadPool *>(decodingThreads()), [decode = std::move(decode)]() -> std::exception_ptr {
              try {
                  decode();
                  return {};
              } catch (...) {
                  return std::current_exception();
              }
          });
    co_await async::settled(decoding, cancel);
    // Whoever cancelled no longer wants the reply: neither its data nor its failure.
    cancel.throwIfCancelled();
    if (const std::exception_ptr failure = decoding.result())
        std::rethrow_exception(failure);
}

void GitHubAPI::logFailedAttempt(QStringView request, qint64 status, std::optional<std::chrono::seconds> retryIn)
{
    if (retryIn)
        qCInfo(lcGitHub).noquote() << request << "answered with HTTP status" << status << "- trying again in"
                                   << retryIn->count() << "s";
    else
        qCWarning(lcGitHub).noquote() << request << "failed with HTTP status" << status;
}

QCoro::Task<> GitHubAPI::sendGraphQL(GitHubAPI api, QString query, QJsonObject variables, RequestContext ctx,
                                     DataDecoder decodeData, NullableFields nullable)
{
    assertMainThread();
    const bool mutation = isMutation(query);

    QNetworkRequest request(github::graphQLEndpoint(checkedRoot(api)));
    setCommonHeaders(request, api);
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject envelope{{QStringLiteral("query"), addingRateLimit(query)},
                               {QStringLiteral("variables"), variables}};
    const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);

    // A write is the user's own doing: it goes out first.
    const RequestPriority priority = mutation ? RequestPriority::Front : ctx.priorityIn(RequestLanes::shared());
    auto entering = RequestLanes::shared().enter(priority, ctx.cancel);
    RequestLanes::Lane lane = co_await std::move(entering);
    const ReplyHandle reply(network::shared().post(request, body));
    co_await awaitTransfer(reply.get(), ctx.cancel);
    lane.release();

    const bool http = isHttpResponse(*reply);
    const qint64 status = statusOf(*reply);
    if (http && api.onScopes && reply->hasRawHeader("X-OAuth-Scopes"))
        api.onScopes(parseScopes(reply->rawHeader("X-OAuth-Scopes")));
    const QString asked = QStringLiteral("GraphQL request");
    if (status == 401)
        failRequest(asked, *reply, status, {});
    const QByteArray bytes = reply->readAll();
    // A gateway failure is usually tried again: graphQLRetrying() logs it, with its wait.
    if (isGatewayStatus(status))
        throw httpError(*reply, status, bytes);
    if (!isSuccess(status))
        failRequest(asked, *reply, status, bytes);

    const auto decoded = std::make_shared<GraphQLReply>();
    std::function<void()> decode = [decoded, bytes, decodeData, mutation, nullable] {
        *decoded = github::readGraphQLReply(bytes, decodeData, mutation, nullable);
    };
    auto decoding = decodeReply(bytes.size(), std::move(decode), ctx.cancel);
    co_await std::move(decoding);
    GraphQLReply answer = std::move(*decoded);
    if (answer.hasData && answer.budget) {
        if (api.onRateLimit)
            api.onRateLimit(*answer.budget);
        if (ctx.step && ctx.step->run)
            ctx.step->run->addCost(answer.budget->cost, ctx.step->id);
    }
    // GitHub charged for the request all the same. The caller keeps its earlier data: the step
    // fails with what GitHub said went wrong.
    if (!answer.lostData.isEmpty()) {
        qCWarning(lcGitHub).noquote() << "GraphQL request lost data it needs:" << answer.lostData.join(QStringLiteral("; "));
        throw APIError::graphQL(std::move(answer.lostData));
    }
    // A query's partial data is still worth showing; a mutation that reports errors may have done
    // only part of its work, and its caller must hear about it.
    if (answer.hasData && !(mutation && !answer.messages.isEmpty()))
        co_return;
    qCWarning(lcGitHub).noquote() << asked << "failed with GraphQL errors:"
                                  << answer.messages.join(QStringLiteral("; "));
    throw APIError::graphQL(std::move(answer.messages));
}

QCoro::Task<QByteArray> GitHubAPI::sendRESTGet(GitHubAPI api, QString path, QMap<QString, QString> query,
                                               RequestContext ctx)
{
    assertMainThread();
    // Built once: every attempt sends the same request.
    const QNetworkRequest request = restRequest(api, restUrl(checkedRoot(api), path, query));
    const QString asked = QStringLiteral("GET /") + path;
    int retries = 0;
    const RequestPriority priority = ctx.priorityIn(RequestLanes::shared());
    for (;;) {
        auto entering = RequestLanes::shared().enter(priority, ctx.cancel);
        RequestLanes::Lane lane = co_await std::move(entering);
        ReplyHandle reply(network::shared().get(request));
        co_await awaitTransfer(reply.get(), ctx.cancel);
        lane.release();
        if (!isHttpResponse(*reply))
            failRequest(asked, *reply, 0, reply->readAll());
        const qint64 status = statusOf(*reply);
        reportRESTRateLimit(api, *reply);
        if (status == 401)
            failRequest(asked, *reply, status, {});
        if (isGatewayStatus(status) && retries < maxGatewayRetries) {
            reply.reset();
            logFailedAttempt(asked, status, gatewayRetryWait(retries));
            co_await async::sleepFor(gatewayRetryWait(retries), ctx.cancel);
            ++retries;
            continue;
        }
        if ((status == 403 || status == 429) && retries == 0) {
            const std::optional<qint64> seconds = retryAfterSeconds(*reply);
            if (seconds && *seconds <= longestRetryAfter) {
                reply.reset();
                logFailedAttempt(asked, status, std::chrono::seconds(*seconds));
                if (*seconds > 0)
                    co_await async::sleepFor(std::chrono::seconds(*seconds), ctx.cancel);
                retries = 1;
                continue;
            }
        }
        QByteArray bytes = reply->readAll();
        if (!isSuccess(status))
            failRequest(asked, *reply, status, bytes);
        co_return bytes;
    }
}

QCoro::Task<QByteArray> GitHubAPI::sendRESTPost(GitHubAPI api, QString path, QByteArray jsonBody, RequestContext ctx)
{
    assertMainThread();
    QNetworkRequest request = restRequest(api, restUrl(checkedRoot(api), path, {}));
    request.setRawHeader("Content-Type", "application/json");
    auto entering = RequestLanes::shared().enter(RequestPriority::Front, ctx.cancel);
    RequestLanes::Lane lane = co_await std::move(entering);
    const ReplyHandle reply(network::shared().post(request, jsonBody));
    co_await awaitTransfer(reply.get(), ctx.cancel);
    lane.release();
    const QString asked = QStringLiteral("POST /") + path;
    if (!isHttpResponse(*reply))
        failRequest(asked, *reply, 0, reply->readAll());
    const qint64 status = statusOf(*reply);
    reportRESTRateLimit(api, *reply);
    if (status == 401)
        failRequest(asked, *reply, status, {});
    QByteArray bytes = reply->readAll();
    if (!isSuccess(status))
        failRequest(asked, *reply, status, bytes);
    co_return bytes;
}
