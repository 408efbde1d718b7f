#include "workload/WorkloadTasks.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace workloadtasks {

std::optional<qint64> investmentBoard(const InvestmentSettings &settings)
{
    if (!settings.investments || !settings.investments->tracking)
        return std::nullopt;
    // The tracking is an object with one member named after its kind; only a board field names a
    // board.
    const QJsonDocument document = QJsonDocument::fromJson(settings.investments->tracking->text);
    const QJsonObject tracking = document.object();
    int kinds = 0;
    for (const QString &kind : {QStringLiteral("dovrin"), QStringLiteral("labels"), QStringLiteral("projectField")})
        kinds += tracking.contains(kind) ? 1 : 0;
    const QJsonValue field = tracking.value(QStringLiteral("projectField"));
    if (kinds != 1 || !field.isObject())
        return std::nullopt;
    const QJsonValue number = field.toObject().value(QStringLiteral("projectNumber"));
    if (!number.isDouble() || number.toDouble() != double(qint64(number.toDouble())))
        return std::nullopt;
    const qint64 board = qint64(number.toDouble());
    return board != 0 ? std::optional<qint64>(board) : std::nullopt;
}

} // namespace workloadtasks
