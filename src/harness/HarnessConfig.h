#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <QList>
#include <QMap>
#include <functional>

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

//! The key of a kind in AuthoringSettings::authoring: "plan", "requirement", "finding", "skill", "prompt".
QString authoringKey(HarnessKind kind);

//! The organisation's harness repositories; a slice of its settings, local to this machine.
struct HarnessSettings
{
    //! The primary harness.
    std::optional<HarnessConfig> harness;
    //! Further harnesses in the user's order.
    QList<HarnessConfig> otherHarnesses;

    //! The primary harness, then the others without those repeating the primary's repository.
    QList<HarnessConfig> harnesses() const;
    std::optional<HarnessConfig> harnessForRepo(const QString &repo) const;
    //! The harness that serves the given repositories: the first one naming any of them (the
    //! earliest repository deciding), else the first that names none, else the first of all.
    std::optional<HarnessConfig> harnessCovering(const QStringList &repos) const;
    //! Removes the harness of that repository; a removed primary is replaced by the first other.
    void removeHarness(const QString &repo);
    //! Applies `change` to the primary when it is that repository's, else to the first other one.
    void updateHarness(const QString &repo, const std::function<void(HarnessConfig &)> &change);

    friend bool operator==(const HarnessSettings &, const HarnessSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("harness", &HarnessSettings::harness),
                                              json::defaulted("otherHarnesses", &HarnessSettings::otherHarnesses)};
};

//! The organisation's own drafting instruction per harness document kind (see authoringKey()); a
//! slice of its settings.
struct AuthoringSettings
{
    std::optional<QMap<QString, QString>> authoring;

    friend bool operator==(const AuthoringSettings &, const AuthoringSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("authoring", &AuthoringSettings::authoring)};
};
