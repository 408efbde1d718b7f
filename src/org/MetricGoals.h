#pragma once

#include "foundation/Json.h"

#include <QMap>
#include <QString>

#include <optional>

//! Delivery goal thresholds of the organisation and of each team.
struct MetricGoals
{
    //! Seven optional goals; an absent one means no goal for that number.
    struct Targets
    {
        std::optional<double> cycleTimeHours;
        std::optional<double> firstReviewHours;
        std::optional<double> reworkShare;
        std::optional<double> unreviewedShare;
        std::optional<qint64> prSizeLines;
        std::optional<double> answeredShare;
        std::optional<double> mergedPerWeek;

        bool allUnset() const;
        friend bool operator==(const Targets &, const Targets &) = default;
    };

    Targets org;
    //! Team slug → that team's goals.
    QMap<QString, Targets> teams;

    friend bool operator==(const MetricGoals &, const MetricGoals &) = default;
};
void fromJson(const json::Value &v, MetricGoals::Targets &out);
void toJson(json::Writer &w, const MetricGoals::Targets &targets);
void fromJson(const json::Value &v, MetricGoals &out);
void toJson(json::Writer &w, const MetricGoals &goals);
