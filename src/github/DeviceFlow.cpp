#include "github/DeviceFlow.h"

#include "github/GitHubHosts.h"
#include "github/ReplyText.h"
#include "platform/Network.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr qint64 leastInterval = 1;
constexpr qint64 slowDownStep = 5;
// The boot-time clock counts nanoseconds in 64 bits; a wait longer than this (about 31 years)
// could not be expressed, so a working interval beyond it is waited as this much.
constexpr qint64 longestWaitSeconds = 1'000'000'000;

// Whether the exchange itself failed: no answer at all, or one that broke off (a connection or
// proxy error, or a reply that does not parse as HTTP). An answer whose HTTP status the network
// layer also reports as an error (404 as ContentNotFoundError, 400 as ProtocolInvalidOperation...)
// is GitHub's answer, not a failure of the exchange.
bool isTransportFailure(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    return error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolFailure;
}

// The member as a string, or nothing when it is absent or of another kind.
std::optional<QString> stringMember(const json::Value &object, std::string_view key)
{
    const std::optional<json::Value> member = object.find(key);
    if (!member || !member->isString())
        return std::nullopt;
    return member->toString();
}

// The member as a JSON integer that fits 64 bits, or nothing.
std::optional<qint64> integerMember(const json::Value &object, std::string_view key)
{
    const std::optional<json::Value> member = object.find(key);
    if (!member || member->kind() != json::Kind::Integer)
        return std::nullopt;
    try {
        return member->toInt64();
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    if (b > 0 && a > std::numeric_limits<qint64>::max() - b)
        return std::numeric_limits<qint64>::max();
    return a + b;
}

QUrl endpoint(const Preferences &preferences, const QString &path)
{
    return github::webUrl(preferences, path);
}

} // namespace

AuthError::AuthError(Kind kind, qint64 status, QString payload, QString message)
    : AppError(std::move(message))
    , m_kind(kind)
    , m_status(status)
    , m_payload(std::move(payload))
{
}

AuthError AuthError::http(qint64 status, QString body, const QByteArray &contentType)
{
    QString message = replytext::httpSentence(status, body, contentType);
    return AuthError(Kind::Http, status, std::move(body), std::move(message));
}

AuthError AuthError::network(QString description)
{
    QString message = QStringLiteral("Network error: ") + description;
    return AuthError(Kind::Network, 0, std::move(description), std::move(message));
}

AuthError AuthError::parse(QString what)
{
    QString message = QStringLiteral("Could not parse GitHub response: ") + what;
    return AuthError(Kind::Parse, 0, std::move(what), std::move(message));
}

AuthError AuthError::server(QString text)
{
    QString message = QStringLiteral("GitHub error: ") + text;
    return AuthError(Kind::Server, 0, std::move(text), std::move(message));
}

AuthError AuthError::denied()
{
    return AuthError(Kind::Denied, 0, {}, QStringLiteral("Authorization was denied."));
}

AuthError AuthError::expired()
{
    return AuthError(Kind::Expired, 0, {}, QStringLiteral("The code expired before you authorized. Try again."));
}

namespace deviceflow {

QUrl deviceCodeEndpoint(const Preferences &preferences)
{
    return endpoint(preferences, QStringLiteral("login/device/code"));
}

QUrl tokenEndpoint(const Preferences &preferences)
{
    return endpoint(preferences, QStringLiteral("login/oauth/access_token"));
}

QByteArray formBody(const QHash<QString, QString> &fields)
{
    // toPercentEncoding keeps letters, digits and "-._~" and writes a space as %20; ":" is kept too,
    // as GitHub's own clients send it.
    const QByteArray keep(":");
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key(), keep);
        body += '=';
        body += QUrl::toPercentEncoding(it.value(), keep);
    }
    return body;
}

json::Document readReply(const QByteArray &body)
{
    try {
        json::Document document = json::parse(body);
        if (!document.root().isObject())
            throw AuthError::parse(AuthError::notAnObject);
        return document;
    } catch (const json::DecodeError &) {
        throw AuthError::parse(AuthError::notAnObject);
    }
}

DeviceCode readDeviceCode(const json::Value &root)
{
    const std::optional<QString> deviceCode = stringMember(root, "device_code");
    const std::optional<QString> userCode = stringMember(root, "user_code");
    const std::optional<QString> verification = stringMember(root, "verification_uri");
    const std::optional<qint64> expiresIn = integerMember(root, "expires_in");
    const std::optional<qint64> interval = integerMember(root, "interval");
    const QUrl verificationURI = verification ? QUrl(*verification, QUrl::StrictMode) : QUrl();
    if (!deviceCode || !userCode || !expiresIn || !interval || !verification || verification->isEmpty()
        || !verificationURI.isValid())
        throw AuthError::parse(AuthError::deviceCodeFieldsMissing);
    return DeviceCode{*deviceCode, *userCode, verificationURI, *expiresIn, *interval};
}

TokenReply readTokenReply(const json::Value &root)
{
    // A token wins over an error in the same reply.
    if (std::optional<QString> token = stringMember(root, "access_token"))
        return TokenReply{TokenReply::Kind::Granted, std::move(*token), std::nullopt};
    const std::optional<QString> error = stringMember(root, "error");
    if (!error)
        throw AuthError::parse(AuthError::tokenFieldsMissing);
    if (*error == QLatin1String("authorization_pending"))
        return TokenReply{TokenReply::Kind::Pending, {}, std::nullopt};
    if (*error == QLatin1String("slow_down"))
        return TokenReply{TokenReply::Kind::SlowDown, {}, integerMember(root, "interval")};
    if (*error == QLatin1String("expired_token"))
        throw AuthError::expired();
    if (*error == QLatin1String("access_denied"))
        throw AuthError::denied();
    throw AuthError::server(stringMember(root, "error_description").value_or(*error));
}

} // namespace deviceflow

QCoro::Task<json::Document> postForm(QUrl endpoint, QHash<QString, QString> fields, CancellationToken cancel)
{
    cancel.throwIfCancelled();

    QNetworkRequest request(endpoint);
    network::setTransferTimeout(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");

    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network::shared().post(request, deviceflow::formBody(fields)), [](QNetworkReply *r) { r->deleteLater(); });
    const CancellationRegistration abortOnCancel = cancel.onCancel([r = QPointer<QNetworkReply>(reply.get())] {
        // Aborted from the event loop rather than inside cancel(), so that the request does not
        // resume in the middle of whoever is cancelling.
        if (r)
            QMetaObject::invokeMethod(r.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    co_await reply.get();

    if (reply->error() != QNetworkReply::NoError && cancel.isCancelled())
        throw CancelledError();
    if (isTransportFailure(*reply)) {
        // Qt words a time-out as "Operation canceled", which reads as if the user had cancelled.
        if (network::timedOut(*reply))
            throw AuthError::network(replytext::noAnswerSentence(network::transferTimeout));
        throw AuthError::network(reply->errorString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    const qint64 code = status.isValid() ? status.toLongLong() : 0;
    if (code < 200 || code > 299)
        throw AuthError::http(code, replytext::utf8OrEmpty(body), reply->rawHeader("Content-Type"));

    co_return deviceflow::readReply(body);
}

QCoro::Task<DeviceCode> requestDeviceCode(const Preferences &preferences, CancellationToken cancel)
{
    QHash<QString, QString> fields;
    fields.insert(QStringLiteral("client_id"), github::clientId(preferences));
    fields.insert(QStringLiteral("scope"), deviceflow::scope);
    const json::Document reply = co_await postForm(deviceflow::deviceCodeEndpoint(preferences), std::move(fields), cancel);
    co_return deviceflow::readDeviceCode(reply.root());
}

QCoro::Task<QString> pollForToken(const Preferences &preferences, DeviceCode code, CancellationToken cancel)
{
    qint64 interval = std::max(code.interval, leastInterval);
    constexpr qint64 longestLifetime = std::numeric_limits<qint64>::max() / 1000;
    const qint64 lifetimeMs = std::clamp(code.expiresIn, -longestLifetime, longestLifetime) * 1000;
    const qint64 deadlineMs = saturatingAdd(QDateTime::currentMSecsSinceEpoch(), lifetimeMs);
    QHash<QString, QString> fields;
    fields.insert(QStringLiteral("client_id"), github::clientId(preferences));
    fields.insert(QStringLiteral("device_code"), code.deviceCode);
    fields.insert(QStringLiteral("grant_type"), deviceflow::grantType);

    for (;;) {
        co_await async::sleepFor(std::chrono::seconds(std::min(interval, longestWaitSeconds)), cancel);

        std::optional<json::Document> reply;
        try {
            reply.emplace(co_await postForm(deviceflow::tokenEndpoint(preferences), fields, cancel));
        } catch (const AuthError &error) {
            if (error.kind() != AuthError::Kind::Network)
                throw;
            if (QDateTime::currentMSecsSinceEpoch() < deadlineMs)
                continue;
            throw AuthError::expired();
        }
        const deviceflow::TokenReply answer = deviceflow::readTokenReply(reply->root());
        switch (answer.kind) {
        case deviceflow::TokenReply::Kind::Granted:
            co_return answer.token;
        case deviceflow::TokenReply::Kind::Pending:
            break;
        case deviceflow::TokenReply::Kind::SlowDown:
            interval = saturatingAdd(interval, slowDownStep);
            if (answer.interval)
                interval = std::max(interval, *answer.interval);
            break;
        }
    }
}
