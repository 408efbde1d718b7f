#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <QString>
#include <QStringList>

#include <optional>

//! One harness repository of an organisation.
struct HarnessConfig
{
    //! The harness repository's full name ("owner/name").
    QString repo;
    std::optional<QString> branch;
    //! The repositories it serves, each a full name or a bare repository name; absent and empty
    //! both mean it names none.
    std::optional<QStringList> repos;
    ExtraMembers extra;

    friend bool operator==(const HarnessConfig &, const HarnessConfig &) = default;

    static constexpr auto fields = std::tuple{json::field("repo", &HarnessConfig::repo),
                                              json::optional("branch", &HarnessConfig::branch),
                                              json::optional("repos", &HarnessConfig::repos),
                                              json::extra(&HarnessConfig::extra)};
};

//! The kinds of harness document; the raw values are stored.
enum class HarnessKind
{
    plans,
    requirements,
    findings,
    skills,
    prompts
};

//! The key of a kind in OrgConfig::authoring: "plan", "requirement", "finding", "skill", "prompt".
QString authoringKey(HarnessKind kind);
