#pragma once

#include "foundation/Json.h"
#include "org/MetricGoals.h"
#include "org/OrgConfigJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

//! One scorecard row. The enumerations are kept as their stored texts ("weekly", "number",
//! "atLeast"…), which must be among the known ones, until the scorecard feature gives them types.
struct Measurable
{
    QUuid id;
    QString name;
    QString cadence;
    std::optional<QString> metric;
    QString unit;
    std::optional<QString> currency;
    std::optional<QString> team;
    std::optional<QString> owner;
    QString comparison;
    std::optional<double> target;
    QMap<QString, double> values;
    std::optional<QString> notes;

    //! The same text always gives the same id: FNV-1a and FNV-1 (64 bits each) of its UTF-8 bytes.
    static QUuid stableUuid(const QString &text);

    friend bool operator==(const Measurable &, const Measurable &) = default;
};
void fromJson(const json::Value &v, Measurable &out);
void toJson(json::Writer &w, const Measurable &measurable);

namespace scorecard {

//! The starter scorecard: one weekly measurable per goal that is set, the organisation's first,
//! then each team's in ascending slug order, in metric order.
QList<Measurable> measurablesFromGoals(const MetricGoals &goals);

} // namespace scorecard
