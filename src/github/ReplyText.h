#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// What a failed reply from GitHub says, in the words a sentence may show. Shared by the API
// client and the device flow, so that both read an error body, a web page and a silence alike.
namespace replytext {

//! The bytes as UTF-8 text (a leading byte-order mark dropped); empty when they are no valid UTF-8.
QString utf8OrEmpty(const QByteArray &bytes);

//! What an error body says: the text of its "message" when it is a JSON object with a text
//! "message", the whole body, unchanged, otherwise.
QString messageOfBody(const QString &body);
//! Whether the body is a web page: an HTML content type, or a body that opens with "<!DOCTYPE" or
//! "<html" (in any case, after white space).
bool isHtml(const QString &body, const QByteArray &contentType = {});
//! The part of an error body a sentence shows: nothing for a web page; else messageOfBody(),
//! trimmed and cut to its first shownBodyLength characters (an ellipsis marks the cut).
QString shownBody(const QString &body, const QByteArray &contentType = {});
inline constexpr qsizetype shownBodyLength = 300;

//! "GitHub returned HTTP <status>", then ": " and shownBody() when that says anything.
QString httpSentence(qint64 status, const QString &body, const QByteArray &contentType = {});

//! "GitHub did not answer within 60 seconds.", for a transfer that went `timeout` without data.
QString noAnswerSentence(std::chrono::seconds timeout);

} // namespace replytext
