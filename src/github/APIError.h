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
        //! A GraphQL reply carried no data (or, for a mutation, carried errors).
        GraphQL,
        //! A successful reply did not have the expected shape.
        Decoding,
        //! GitHub refused the token (401).
        Unauthorized,
    };

    //! `body` is the reply read as UTF-8, empty when its bytes are no valid UTF-8; `contentType`
    //! the reply's Content-Type header when there was one. The sentence shows what the body says
    //! (see shownBody()) after "GitHub returned HTTP <status>: ", or only the status when it says
    //! nothing worth showing; 502, 503 and 504 say GitHub timed out.
    static APIError http(qint64 status, QString body, const QByteArray &contentType = {});
    //! `description` is the platform's own text for the failed transfer.
    static APIError network(QString description);
    //! The "message" of each entry of the reply's "errors", in order.
    static APIError graphQL(QStringList messages);
    //! `description` names the value that failed, its key path and why.
    static APIError decoding(QString description);
    static APIError unauthorized();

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

    //! What an error body says: the text of its "message" when it is a JSON object with a text
    //! "message", the whole body, unchanged, otherwise.
    static QString messageOfBody(const QString &body);
    //! Whether the body is a web page: an HTML content type, or a body that opens with
    //! "<!DOCTYPE" or "<html" (in any case, after white space).
    static bool isHtml(const QString &body, const QByteArray &contentType = {});
    //! The part of an error body a sentence shows: nothing for a web page; else messageOfBody(),
    //! trimmed and cut to its first shownBodyLength characters (an ellipsis marks the cut).
    static QString shownBody(const QString &body, const QByteArray &contentType = {});
    static constexpr qsizetype shownBodyLength = 300;

private:
    APIError(Kind kind, QString sentence);

    Kind m_kind;
    qint64 m_status = 0;
    QString m_body;
    QString m_detail;
    QStringList m_messages;
};
