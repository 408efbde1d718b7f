/*
 * Converts between a saved choice of columns and a list of indexes. Reading is all or nothing, so
 * one bad entry discards the whole choice, while writing merely skips bad indexes.
 */
#include "ui/ColumnChoice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace columnchoice {

QList<int> decode(const QByteArray &data, const QStringList &identifiers)
{
    QList<int> all;
    for (int i = 0; i < identifiers.size(); ++i)
        all.append(i);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (data.isEmpty() || error.error != QJsonParseError::NoError || !document.isObject())
        return all;
    const QJsonValue shown = document.object().value(QStringLiteral("shown"));
    if (!shown.isArray())
        return all;
    QList<int> result;
    for (const QJsonValue &value : shown.toArray()) {
        // With identifiers a, b, c, a shown list of c, a gives 2, 0, while c, c gives 0, 1, 2.
        const int found = int(identifiers.indexOf(value.toString()));
        if (!value.isString() || found < 0 || result.contains(found))
            return all;
        result.append(found);
    }
    return result.isEmpty() ? all : result;
}

QByteArray encode(const QList<int> &shown, const QStringList &identifiers)
{
    QJsonArray list;
    for (int column : shown)
        if (column >= 0 && column < identifiers.size())
            list.append(identifiers[column]);
    // An empty list is still written as an array, which decode reads back as every column.
    return QJsonDocument(QJsonObject{{QStringLiteral("shown"), list}}).toJson(QJsonDocument::Compact);
}

} // namespace columnchoice
