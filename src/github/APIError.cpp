/*
 * Builds each kind of GitHub failure and recognises it again later. The factories compose the
 * user's sentence first, since the private constructor takes it, then attach the details that kind
 * carries. The predicates taking an exception_ptr share isOfKind(), so callers can test a stored
 * failure without a catch of their own.
 */
#include "github/APIError.h"

#include "github/ReplyText.h"
#include "platform/Network.h"

APIError::APIError(Kind kind, QString sentence)
    : AppError(std::move(sentence))
    , m_kind(kind)
{
}

APIError APIError::http(qint64 status, QString body, const QByteArray &contentType)
{
    QString sentence;
    // 503 gets the fixed sentence, its body staying readable through body(); 500 or 505 gets one
    // made from the reply.
    if (status >= 502 && status <= 504) {
        sentence = QStringLiteral("GitHub timed out. Try again in a moment.");
    } else {
        sentence = replytext::httpSentence(status, body, contentType);
    }
    APIError error(Kind::Http, std::move(sentence));
    error.m_status = status;
    // Moved only now: httpSentence() above still needed the text.
    error.m_body = std::move(body);
    return error;
}

APIError APIError::network(QString description)
{
    APIError error(Kind::Network, QStringLiteral("Network error: ") + description);
    error.m_detail = std::move(description);
    return error;
}

APIError APIError::timedOut()
{
    return APIError(Kind::TimedOut, replytext::noAnswerSentence(network::transferTimeout));
}

APIError APIError::graphQL(QStringList messages)
{
    // A reply that says neither what it holds nor why: the sentence must still say something.
    APIError error(Kind::GraphQL, messages.isEmpty() ? noDataSentence() : messages.join(u'\n'));
    error.m_messages = std::move(messages);
    return error;
}

APIError APIError::decoding(QString description)
{
    APIError error(Kind::Decoding, QStringLiteral("Could not read GitHub's response: ") + description);
    error.m_detail = std::move(description);
    return error;
}

const QString &APIError::noDataSentence()
{
    // Static because callers get a reference, which must outlive the call.
    static const QString sentence = QStringLiteral("GitHub answered without data and without saying why.");
    return sentence;
}

APIError APIError::unauthorized()
{
    return APIError(Kind::Unauthorized, QStringLiteral("Your GitHub session has expired. Sign in again."));
}

APIError APIError::addressRefused(QString sentence)
{
    return APIError(Kind::AddressRefused, std::move(sentence));
}

bool APIError::isGatewayFailure() const noexcept
{
    return m_kind == Kind::Http && m_status >= 502 && m_status <= 504;
}

bool APIError::isOfKind(const std::exception_ptr &error, Kind kind)
{
    // Rethrowing a null pointer is undefined behaviour, and AuthStore::refreshViewer() passes null
    // after a success.
    if (!error)
        return false;
    // An exception_ptr reveals its type only when rethrown; other exceptions, CancelledError
    // included, end in the catch-all as false.
    try {
        std::rethrow_exception(error);
    } catch (const APIError &apiError) {
        return apiError.kind() == kind;
    } catch (...) {
        return false;
    }
}

bool APIError::refusesToken(const std::exception_ptr &error)
{
    return isOfKind(error, Kind::Unauthorized);
}

bool APIError::timesOut(const std::exception_ptr &error)
{
    return isOfKind(error, Kind::TimedOut);
}
