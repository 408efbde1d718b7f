#pragma once

#include "foundation/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

//! What a planning session plans: its topic, the document it works on (when it has one), the
//! documents shared with it and the slug its plan file is named by. The planning feature fills it;
//! the session list only stores it whole and asks whether a session has one.
struct PlanningInfo
{
    QString topic;
    std::optional<QString> documentPath;
    QStringList documents;
    QString slug;

    friend bool operator==(const PlanningInfo &, const PlanningInfo &) = default;

    static constexpr auto fields = std::tuple{json::field("topic", &PlanningInfo::topic),
                                              json::optional("documentPath", &PlanningInfo::documentPath),
                                              json::defaulted("documents", &PlanningInfo::documents),
                                              json::field("slug", &PlanningInfo::slug)};
};
