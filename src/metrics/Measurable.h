#pragma once

#include "foundation/Json.h"
#include "metrics/MetricGoals.h"
#include "org/OrgConfigJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <span>

//! How long a scorecard period is; stored as "weekly", "monthly", "quarterly", "annual".
enum class ScorecardCadence : quint8 { Weekly, Monthly, Quarterly, Annual };
//! The delivery numbers a measurable can be worked out from, in the order every picker lists them.
enum class ScorecardMetric : quint8 { Throughput, CycleTime, FirstReview, Rework, Unreviewed, PrSize, Answered };
//! The unit of a measurable entered by hand.
enum class MeasurableUnit : quint8 { Number, Currency, Percent, Hours, Days };
//! Which side of the target is good.
enum class MeasurableComparison : quint8 { AtLeast, AtMost };

inline constexpr std::array<ScorecardCadence, 4> allScorecardCadences{
    ScorecardCadence::Weekly, ScorecardCadence::Monthly, ScorecardCadence::Quarterly, ScorecardCadence::Annual};
inline constexpr std::array<ScorecardMetric, 7> allScorecardMetrics{
    ScorecardMetric::Throughput, ScorecardMetric::CycleTime, ScorecardMetric::FirstReview, ScorecardMetric::Rework,
    ScorecardMetric::Unreviewed, ScorecardMetric::PrSize,    ScorecardMetric::Answered};
inline constexpr std::array<MeasurableUnit, 5> allMeasurableUnits{MeasurableUnit::Number, MeasurableUnit::Currency,
                                                                  MeasurableUnit::Percent, MeasurableUnit::Hours,
                                                                  MeasurableUnit::Days};

std::span<const json::EnumName<ScorecardCadence>> enumNames(ScorecardCadence);
std::span<const json::EnumName<ScorecardMetric>> enumNames(ScorecardMetric);
std::span<const json::EnumName<MeasurableUnit>> enumNames(MeasurableUnit);
std::span<const json::EnumName<MeasurableComparison>> enumNames(MeasurableComparison);

//! The stored text of a value ("weekly", "cycleTime", …).
template <json::NamedEnum E>
QString rawText(E value)
{
    const std::string_view name = json::enumName(value, enumNames(value));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}
//! The value a stored text names, exactly; none for any other text.
template <json::NamedEnum E>
std::optional<E> fromRawText(const QString &text)
{
    for (const auto &entry : enumNames(E{}))
        if (text == QLatin1String(entry.name.data(), qsizetype(entry.name.size())))
            return entry.value;
    return std::nullopt;
}

//! "Weekly", "Monthly", "Quarterly", "Annual".
QString cadenceTitle(ScorecardCadence cadence);
//! "week", "month", "quarter", "year".
QString cadenceNoun(ScorecardCadence cadence);
//! The name a measurable made from the metric gets: "PRs merged", "Cycle time", …
QString metricTitle(ScorecardMetric metric);
//! The one-line description under a computed row: "Merged in the period", …
QString metricDetail(ScorecardMetric metric);
//! More is better for throughput and answered review requests.
bool metricHigherIsBetter(ScorecardMetric metric);
//! "Number", "Money", "Percentage", "Hours", "Days".
QString unitTitle(MeasurableUnit unit);

//! One scorecard row.
struct Measurable
{
    QUuid id;
    QString name;
    ScorecardCadence cadence = ScorecardCadence::Weekly;
    std::optional<ScorecardMetric> metric;
    MeasurableUnit unit = MeasurableUnit::Number;
    std::optional<QString> currency;
    std::optional<QString> team;
    std::optional<QString> owner;
    MeasurableComparison comparison = MeasurableComparison::AtLeast;
    std::optional<double> target;
    QMap<QString, double> values;
    std::optional<QString> notes;

    //! The same text always gives the same id: FNV-1a and FNV-1 (64 bits each) of its UTF-8 bytes.
    static QUuid stableUuid(const QString &text);

    friend bool operator==(const Measurable &, const Measurable &) = default;

    static constexpr auto fields = std::tuple{json::field("id", &Measurable::id, json::uuidText),
                                              json::field("name", &Measurable::name),
                                              json::field("cadence", &Measurable::cadence),
                                              json::optional("metric", &Measurable::metric),
                                              json::field("unit", &Measurable::unit),
                                              json::optional("currency", &Measurable::currency),
                                              json::optional("team", &Measurable::team),
                                              json::optional("owner", &Measurable::owner),
                                              json::field("comparison", &Measurable::comparison),
                                              json::optional("target", &Measurable::target),
                                              json::field("values", &Measurable::values),
                                              json::optional("notes", &Measurable::notes)};
};

namespace scorecard {

//! The measurable a goal makes: weekly, computed, its id stable for the team and metric; none
//! without a target.
std::optional<Measurable> measurableFromGoal(ScorecardMetric metric, std::optional<double> target,
                                             const std::optional<QString> &team);
//! One measurable per set target, in metric order (shares as percents).
QList<Measurable> measurablesFromTargets(const MetricGoals::Targets &targets, const std::optional<QString> &team);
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
