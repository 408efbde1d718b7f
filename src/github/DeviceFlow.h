#pragma once

#include "foundation/Async.h"
#include "foundation/Errors.h"
#include "foundation/Json.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class Preferences;

// GitHub's OAuth device flow (RFC 8628): ask for a device code and a short user code, let the user
// enter the code on GitHub, and poll until GitHub hands out an access token, refuses, or the code
// expires. Nothing is kept between calls and nothing is written anywhere: what happens to the token
// is the caller's business. Only the web host is contacted (github::webUrl()); GitHubAPI is not
// used. Everything runs on the main thread.

//! One sign-in attempt, as the device-code reply gives it.
struct DeviceCode
{
    QString deviceCode; //!< sent back with every poll; never shown
    QString userCode; //!< what the user types on the verification page
    QUrl verificationURI; //!< the page where the user types it
    qint64 expiresIn = 0; //!< seconds the codes stay valid
    qint64 interval = 0; //!< least number of seconds between two polls

    friend bool operator==(const DeviceCode &, const DeviceCode &) = default;
};

//! Why the device flow failed; message() is the sentence the sign-in screen shows unchanged.
//! Cancellation is never an AuthError: it ends the flow with CancelledError.
class AuthError final : public AppError
{
public:
    enum class Kind { Http, Network, Parse, Server, Denied, Expired };

    //! The three texts a Parse error carries.
    static inline const QString notAnObject = QStringLiteral("response is not a JSON object");
    static inline const QString deviceCodeFieldsMissing = QStringLiteral("device code response missing fields");
    static inline const QString tokenFieldsMissing =
        QStringLiteral("token response missing 'access_token' and 'error'");

    //! A reply outside 200 to 299 (status 0: not an HTTP reply), with its body as UTF-8 text and
    //! its Content-Type. The sentence is replytext::httpSentence(), as for the API's own failures.
    static AuthError http(qint64 status, QString body, const QByteArray &contentType = {});
    //! The transfer failed; `description` is the network layer's description.
    static AuthError network(QString description);
    static AuthError parse(QString what);
    //! GitHub answered with an error we do not act on: its description, or its code.
    static AuthError server(QString text);
    static AuthError denied();
    static AuthError expired();

    Kind kind() const noexcept { return m_kind; }
    //! Http only.
    qint64 status() const noexcept { return m_status; }
    //! Http: the body. Network, Parse, Server: the payload text. Empty otherwise.
    const QString &payload() const noexcept { return m_payload; }

    //! Same kind, same payloads.
    friend bool operator==(const AuthError &a, const AuthError &b)
    {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_payload == b.m_payload;
    }

private:
    AuthError(Kind kind, qint64 status, QString payload, QString message);

    Kind m_kind;
    qint64 m_status = 0;
    QString m_payload;
};

namespace deviceflow {

inline const QString scope = QStringLiteral("read:user read:org repo project");
inline const QString grantType = QStringLiteral("urn:ietf:params:oauth:grant-type:device_code");

//! "/login/device/code" and "/login/oauth/access_token" on the web host, read afresh each time so
//! that a changed setting takes effect at the next sign-in.
QUrl deviceCodeEndpoint(const Preferences &preferences);
QUrl tokenEndpoint(const Preferences &preferences);

//! The form body of `fields`: "name=value" pairs joined by "&", percent-encoded as a URL query
//! component where only letters, digits and "-._~:" stay as they are (a space is %20, never "+").
QByteArray formBody(const QHash<QString, QString> &fields);

//! The body of a reply of either endpoint as postForm() reads it: a JSON object, else AuthError
//! Parse (notAnObject).
json::Document readReply(const QByteArray &body);

//! The device code of the device-code endpoint's reply (its root object). Fails with AuthError
//! Parse (deviceCodeFieldsMissing) when a field is missing or of another type.
DeviceCode readDeviceCode(const json::Value &root);

//! What one reply of the token endpoint says when the flow goes on.
struct TokenReply
{
    enum class Kind { Granted, Pending, SlowDown };
    Kind kind = Kind::Pending;
    //! Granted: the access token, as it came.
    QString token;
    //! SlowDown: the interval GitHub asks for, when it names one.
    std::optional<qint64> interval;
};

//! The token endpoint's reply (its root object): a token wins over an error in the same reply.
//! Fails with AuthError Expired, Denied, Server (the error's description, else its code) or Parse
//! (tokenFieldsMissing) when the flow ends there.
TokenReply readTokenReply(const json::Value &root);

} // namespace deviceflow

//! POSTs `fields` form-encoded to `endpoint` (60 s time-out, asking for JSON) and returns the reply,
//! whose root is a JSON object. Fails with AuthError Network, Http or Parse (notAnObject), or with
//! CancelledError when `cancel` fires before or during the exchange.
QCoro::Task<json::Document> postForm(QUrl endpoint, QHash<QString, QString> fields, CancellationToken cancel = {});

//! Asks GitHub for a new device code for github::clientId(). Fails as postForm does, or with
//! AuthError Parse (deviceCodeFieldsMissing) when the reply lacks a field or has one of another type.
//! `preferences` (where GitHub is, the client id) must outlive the task.
QCoro::Task<DeviceCode> requestDeviceCode(const Preferences &preferences, CancellationToken cancel = {});

//! Polls the token endpoint for `code` until GitHub grants a token (returned as it came), refuses
//! (Denied), lets the code expire (Expired), or answers something else (Server, Parse, Http). Waits
//! through async::sleepFor before every poll, the first included, at least one second. A network
//! failure is retried until the code's lifetime (wall clock) is over, then reads as Expired.
//! Cancelling ends it with CancelledError, during a wait or a request, and sends no further request.
QCoro::Task<QString> pollForToken(const Preferences &preferences, DeviceCode code, CancellationToken cancel = {});
