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

        static constexpr auto fields = std::tuple{
            json::optional("cycleTimeHours", &Targets::cycleTimeHours),
            json::optional("firstReviewHours", &Targets::firstReviewHours),
            json::optional("reworkShare", &Targets::reworkShare),
            json::optional("unreviewedShare", &Targets::unreviewedShare),
            json::optional("prSizeLines", &Targets::prSizeLines),
            json::optional("answeredShare", &Targets::answeredShare),
            json::optional("mergedPerWeek", &Targets::mergedPerWeek)};
    };

    Targets org;
    //! Team slug → that team's goals.
    QMap<QString, Targets> teams;

    friend bool operator==(const MetricGoals &, const MetricGoals &) = default;

    static constexpr auto fields = std::tuple{json::field("org", &MetricGoals::org),
                                              json::field("teams", &MetricGoals::teams)};
};

//! The delivery goals of the organisation and its teams; a slice of the organisation's settings.
struct GoalSettings
{
    std::optional<MetricGoals> goals;

    friend bool operator==(const GoalSettings &, const GoalSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("goals", &GoalSettings::goals)};
};
