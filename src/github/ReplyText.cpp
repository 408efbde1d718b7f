/*
 * Boils the body of a failed reply down to one short sentence. httpSentence() asks shownBody(),
 * which discards web pages, lets messageOfBody() pick the text, and only then trims and cuts it.
 * Empty text means there is nothing to say, and the sentence then ends after the status.
 */
#include "github/ReplyText.h"

#include "foundation/Json.h"

#include <QStringDecoder>

namespace replytext {

QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // decode() returns a lazy result, and its conversion to QString above is what runs the
    // decoder, so an earlier check would find no error. Bad bytes don't stop decoding; they become
    // replacement characters.
    if (decoder.hasError())
        return {};
    return text;
}

QString messageOfBody(const QString &body)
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

bool isHtml(const QString &body, const QByteArray &contentType)
{
    // Cuts off parameters: "text/html; charset=utf-8" leaves "text/html". Splitting an empty type
    // still yields one empty piece, so first() has something to return.
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "text/html" || mediaType == "application/xhtml+xml")
        return true;
    QStringView start(body);
    // isSpace() is false for a byte-order mark, hence the separate test.
    while (!start.isEmpty() && (start.front().isSpace() || start.front() == QChar::ByteOrderMark))
        start = start.sliced(1);
    return start.startsWith(u"<!doctype", Qt::CaseInsensitive) || start.startsWith(u"<html", Qt::CaseInsensitive);
}

QString shownBody(const QString &body, const QByteArray &contentType)
{
    // A proxy's or GitHub's own error page says nothing a sentence can use, and fills the screen.
    if (isHtml(body, contentType))
        return {};
    // The message is taken out before the cut, since JSON cut short would no longer parse.
    const QString said = messageOfBody(body).trimmed();
    if (said.size() <= shownBodyLength)
        return said;
    qsizetype cut = shownBodyLength;
    // A high surrogate at index 299 has its other half at index 300, beyond the cut, so only 299
    // units are kept.
    if (said.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return said.first(cut).trimmed() + QChar(0x2026);
}

QString httpSentence(qint64 status, const QString &body, const QByteArray &contentType)
{
    QString sentence = QStringLiteral("GitHub returned HTTP ") + QString::number(status);
    if (const QString shown = shownBody(body, contentType); !shown.isEmpty())
        sentence += QStringLiteral(": ") + shown;
    return sentence;
}

QString noAnswerSentence(std::chrono::seconds timeout)
{
    return QStringLiteral("GitHub did not answer within %1 seconds.").arg(timeout.count());
}

} // namespace replytext
