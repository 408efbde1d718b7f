#pragma once

#include "foundation/Json.h"
#include "metrics/MetricGoals.h"
#include "org/OrgConfigJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

//! One scorecard row. The enumerations are kept as their stored texts ("weekly", "number",
//! "atLeast"…), which must be among the known ones, until the scorecard feature gives them types.
//! The stored texts of a measurable's enumerations.
namespace measurable {
inline constexpr std::string_view cadences[] = {"weekly", "monthly", "quarterly", "annual"};
inline constexpr std::string_view metrics[] = {"throughput", "cycleTime", "firstReview", "rework",
                                               "unreviewed", "prSize",     "answered"};
inline constexpr std::string_view units[] = {"number", "currency", "percent", "hours", "days"};
inline constexpr std::string_view comparisons[] = {"atLeast", "atMost"};
} // namespace measurable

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

    static constexpr auto fields = std::tuple{
        json::field("id", &Measurable::id, json::uuidText),
        json::field("name", &Measurable::name),
        json::field("cadence", &Measurable::cadence, json::oneOf(measurable::cadences)),
        json::optional("metric", &Measurable::metric, json::oneOf(measurable::metrics)),
        json::field("unit", &Measurable::unit, json::oneOf(measurable::units)),
        json::optional("currency", &Measurable::currency),
        json::optional("team", &Measurable::team),
        json::optional("owner", &Measurable::owner),
        json::field("comparison", &Measurable::comparison, json::oneOf(measurable::comparisons)),
        json::optional("target", &Measurable::target),
        json::field("values", &Measurable::values),
        json::optional("notes", &Measurable::notes)};
};

namespace scorecard {

//! The starter scorecard: one weekly measurable per goal that is set, the organisation's first,
//! then each team's in ascending slug order, in metric order.
QList<Measurable> measurablesFromGoals(const MetricGoals &goals);

} // namespace scorecard

//! The scorecard rows; a slice of the organisation's settings. Absent: no scorecard was ever saved
//! (unlike a saved empty list).
struct ScorecardSettings
{
    std::optional<QList<Measurable>> scorecard;

    friend bool operator==(const ScorecardSettings &, const ScorecardSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("scorecard", &ScorecardSettings::scorecard)};
};
