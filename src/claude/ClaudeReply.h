#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <optional>

namespace claude {

//! The texts a reply may hold its JSON in, in the order they are tried: the block after the last
//! ```json fence (up to the next fence), the whole reply, and the span from the first { or [ to the
//! last } or ]. Nothing is trimmed.
QStringList replyCandidates(const QString &reply);

//! The first candidate that parses as JSON and that `decode` turns into a value; none otherwise.
template<typename Decode>
auto decodeReply(const QString &reply, Decode decode) -> decltype(decode(QJsonDocument()))
{
    for (const QString &candidate : replyCandidates(reply)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            continue;
        if (auto value = decode(document))
            return value;
    }
    return std::nullopt;
}

} // namespace claude
