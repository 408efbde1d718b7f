#include "sessions/SessionRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray SessionRecord::jsonText() const
{
    // Qt's objects keep their keys sorted and do not escape "/", which is the form people and
    // other machines read; the record holds no numbers that a round through doubles could change.
    const QJsonDocument document = QJsonDocument::fromJson(json::encode(*this));
    if (!document.isObject())
        return QByteArrayLiteral("\n");
    QByteArray text = document.toJson(QJsonDocument::Indented);
    while (text.endsWith('\n'))
        text.chop(1);
    return text + '\n';
}

std::optional<SessionRecord> SessionRecord::fromJsonText(const QByteArray &text)
{
    try {
        return json::decode<SessionRecord>(text);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

QString SessionRecord::folderPath(const IssueReference &issue)
{
    const QStringList parts = issue.repo.split(u'/', Qt::SkipEmptyParts);
    const QString name = parts.isEmpty() ? issue.repo : parts.last();
    return QStringLiteral("sessions/") + name + u'-' + QString::number(issue.number);
}
