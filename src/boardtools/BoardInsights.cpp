#include "boardtools/BoardInsights.h"

#include "issues/IssueRecords.h"
#include "metrics/DeliveryStatistics.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace boardinsights {

QList<Row> rows(const Board &board, const QList<BoardItem> &items, const IssueHistory *history, const QDateTime &windowStart)
{
    QHash<QString, QList<double>> spells;
    if (history) {
        for (const IssueRecord &issue : history->issues) {
            QList<const IssueStatusChange *> changes;
            for (const IssueStatusChange &change : issue.statusChanges)
                if (change.projectNumber && *change.projectNumber == board.number)
                    changes.append(&change);
            for (qsizetype i = 0; i < changes.size(); ++i) {
                const std::optional<QDateTime> end = i + 1 < changes.size() ? std::optional(changes.at(i + 1)->at) : issue.closedAt;
                if (!end || *end < windowStart)
                    continue;
                const double seconds = double(changes.at(i)->at.msecsTo(*end)) / 1000.0;
                // A move after the close ends before it began: no spell.
                if (seconds < 0)
                    continue;
                spells[changes.at(i)->status].append(seconds);
            }
        }
    }
    QHash<QString, qint64> current;
    for (const BoardItem &item : items)
        if (const std::optional<IssueFieldValue> value = item.value(QStringLiteral("Status")))
            ++current[value->displayText()];

    const BoardField *status = board.field(u"Status");
    QStringList order;
    QSet<QString> optionNames;
    if (status) {
        for (const BoardOption &option : status->options) {
            if (optionNames.contains(option.name))
                continue;
            order.append(option.name);
            optionNames.insert(option.name);
        }
    }
    QSet<QString> others;
    for (auto it = spells.cbegin(); it != spells.cend(); ++it)
        if (!optionNames.contains(it.key()))
            others.insert(it.key());
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        if (!optionNames.contains(it.key()))
            others.insert(it.key());
    QStringList rest(others.begin(), others.end());
    std::sort(rest.begin(), rest.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    order += rest;

    QList<Row> out;
    for (const QString &name : order) {
        Row row;
        row.status = name;
        if (status)
            for (const BoardOption &option : status->options)
                if (option.name == name) {
                    row.color = option.color;
                    break;
                }
        row.now = current.value(name, 0);
        QList<double> durations = spells.value(name);
        std::sort(durations.begin(), durations.end());
        row.time.median = percentile(durations, 0.5);
        row.time.p75 = percentile(durations, 0.75);
        row.time.count = durations.size();
        out.append(row);
    }
    return out;
}

} // namespace boardinsights
