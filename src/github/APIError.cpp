#include "github/APIError.h"

#include "foundation/Json.h"

APIError::APIError(Kind kind, QString sentence)
    : AppError(std::move(sentence))
    , m_kind(kind)
{
}

APIError APIError::http(qint64 status, QString body, const QByteArray &contentType)
{
    QString sentence;
    if (status >= 502 && status <= 504) {
        sentence = QStringLiteral("GitHub timed out. Try again in a moment.");
    } else {
        sentence = QStringLiteral("GitHub returned HTTP ") + QString::number(status);
        if (const QString shown = shownBody(body, contentType); !shown.isEmpty())
            sentence += QStringLiteral(": ") + shown;
    }
    APIError error(Kind::Http, std::move(sentence));
    error.m_status = status;
    error.m_body = std::move(body);
    return error;
}

APIError APIError::network(QString description)
{
    APIError error(Kind::Network, QStringLiteral("Network error: ") + description);
    error.m_detail = std::move(description);
    return error;
}

APIError APIError::graphQL(QStringList messages)
{
    APIError error(Kind::GraphQL, messages.join(u'\n'));
    error.m_messages = std::move(messages);
    return error;
}

APIError APIError::decoding(QString description)
{
    APIError error(Kind::Decoding, QStringLiteral("Could not read GitHub's response: ") + description);
    error.m_detail = std::move(description);
    return error;
}

APIError APIError::unauthorized()
{
    return APIError(Kind::Unauthorized, QStringLiteral("Your GitHub session has expired. Sign in again."));
}

bool APIError::isGatewayFailure() const noexcept
{
    return m_kind == Kind::Http && m_status >= 502 && m_status <= 504;
}

bool APIError::refusesToken(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &apiError) {
        return apiError.kind() == Kind::Unauthorized;
    } catch (...) {
        return false;
    }
}

QString APIError::messageOfBody(const QString &body)
{
    try {
        const json::Document document = json::parse(body.toUtf8());
        const json::Value root = document.root();
        if (root.isObject()) {
            if (const std::optional<json::Value> message = root.find("message"); message && message->isString())
                return message->toString();
        }
    } catch (const json::DecodeError &) {
        // Not JSON: the body speaks for itself.
    }
    return body;
}

bool APIError::isHtml(const QString &body, const QByteArray &contentType)
{
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "text/html" || mediaType == "application/xhtml+xml")
        return true;
    QStringView start(body);
    while (!start.isEmpty() && (start.front().isSpace() || start.front() == QChar::ByteOrderMark))
        start = start.sliced(1);
    return start.startsWith(u"<!doctype", Qt::CaseInsensitive) || start.startsWith(u"<html", Qt::CaseInsensitive);
}

QString APIError::shownBody(const QString &body, const QByteArray &contentType)
{
    // A proxy's or GitHub's own error page says nothing a sentence can use, and fills the screen.
    if (isHtml(body, contentType))
        return {};
    const QString said = messageOfBody(body).trimmed();
    if (said.size() <= shownBodyLength)
        return said;
    qsizetype cut = shownBodyLength;
    if (said.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return said.first(cut).trimmed() + QChar(0x2026);
}
