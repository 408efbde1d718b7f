#pragma once

#include "foundation/Errors.h"

#include <QString>
#include <QStringList>

#include <exception>

//! The one failure of every GitHub request. message() (and errorDescription()) is the sentence the
//! user reads. Cancellation is never an APIError: it stays CancelledError.
class APIError final : public AppError
{
public:
    enum class Kind : quint8 {
        //! Neither a success (200 to 299) nor 401, or no HTTP response at all (status 0).
        Http,
        //! The transfer itself failed.
        Network,
        //! GitHub sent nothing for as long as the HTTP client waits (network::transferTimeout).
        TimedOut,
        //! A GraphQL reply carried no data (or, for a mutation, carried errors).
        GraphQL,
        //! A successful reply did not have the expected shape.
        Decoding,
        //! GitHub refused the token (401).
        Unauthorized,
        //! Nothing was sent: the address the request would go to may not carry the token.
        AddressRefused,
    };

    //! `body` is the reply read as UTF-8, empty when its bytes are no valid UTF-8; `contentType`
    //! the reply's Content-Type header when there was one. The sentence is
    //! replytext::httpSentence() (at most 300 characters of the body, never a web page); 502, 503
    //! and 504 say GitHub timed out.
    static APIError http(qint64 status, QString body, const QByteArray &contentType = {});
    //! `description` is the platform's own text for the failed transfer.
    static APIError network(QString description);
    //! "GitHub did not answer within 60 seconds.": not a cancellation, though the platform reports
    //! it as one.
    static APIError timedOut();
    //! The "message" of each entry of the reply's "errors", in order; noDataSentence() for none.
    static APIError graphQL(QStringList messages);
    //! The sentence of a reply with neither data nor errors, such as `{"data":null}`.
    static const QString &noDataSentence();
    //! `description` names the value that failed, its key path and why.
    static APIError decoding(QString description);
    static APIError unauthorized();
    //! `sentence` says why the address may not carry the token.
    static APIError addressRefused(QString sentence);

    Kind kind() const noexcept { return m_kind; }
    //! The HTTP status of an Http error; 0 for the other kinds.
    qint64 status() const noexcept { return m_status; }
    //! The body of an Http error; empty for the other kinds.
    const QString &body() const noexcept { return m_body; }
    //! The description carried by a Network or Decoding error; empty for the other kinds.
    const QString &detail() const noexcept { return m_detail; }
    //! The messages of a GraphQL error; empty for the other kinds.
    const QStringList &messages() const noexcept { return m_messages; }

    //! The user's sentence; the same as message().
    QString errorDescription() const { return message(); }

    //! An Http error with status 502, 503 or 504: GitHub's gateway gave up, worth another try.
    bool isGatewayFailure() const noexcept;

    //! Whether `error` is an Unauthorized APIError: GitHub refused the token, the user must sign
    //! in again.
    static bool refusesToken(const std::exception_ptr &error);
    //! Whether `error` is a TimedOut APIError: it ends a whole sync run, never only its step.
    static bool timesOut(const std::exception_ptr &error);

private:
    APIError(Kind kind, QString sentence);
    static bool isOfKind(const std::exception_ptr &error, Kind kind);

    Kind m_kind;
    qint64 m_status = 0;
    QString m_body;
    QString m_detail;
    QStringList m_messages;
};
