#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"
#include "org/OrgConfigNames.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

//! A named group of an organisation's repositories (a product, a side project) that the user can
//! focus the whole application on.
struct RepoProject
{
    QUuid id;
    QString name;
    //! Full names ("owner/name"), in the order they were added.
    QStringList repos;

    friend bool operator==(const RepoProject &, const RepoProject &) = default;

    //! "id", "name" and "repos" are all required; other keys are ignored.
    static constexpr auto fields = std::tuple{json::field("id", &RepoProject::id, json::uuidText),
                                              json::field("name", &RepoProject::name),
                                              json::field("repos", &RepoProject::repos)};
};

//! Whether a repository is left out: excluded by the settings, or outside the focused project's
//! repositories when there is a focus (an empty focus leaves every repository out). Names compare
//! without letter case, as GitHub's do. Two lookups, no allocation.
bool isRepoExcluded(QStringView repo, const NameSet &excluded, const std::optional<NameSet> &focus);

//! Changes to an organisation's list of projects. Each acts on the first project with the given id
//! and changes nothing when there is none.
namespace repoProjects {

//! A fresh project named "New project" with no repositories, appended at the end.
QUuid add(QList<RepoProject> &projects);
void rename(QList<RepoProject> &projects, const QUuid &id, const QString &name);
//! Removes every project with that id; the others keep their order.
void remove(QList<RepoProject> &projects, const QUuid &id);
//! Appends `repo` unless the project holds it already in any spelling.
void addRepo(QList<RepoProject> &projects, const QUuid &id, const QString &repo);
//! Removes every entry naming `repo`, in any spelling; the rest keep their order.
void removeRepo(QList<RepoProject> &projects, const QUuid &id, const QString &repo);

//! The candidates, in their order, that `project` does not hold yet (in any spelling).
QStringList offeredRepos(const RepoProject &project, const QStringList &candidates);
//! What a chip shows: the last "/"-separated piece, or the whole text when there is none.
QString chipLabel(const QString &repo);
//! The first project with that id, or none.
std::optional<RepoProject> find(const QList<RepoProject> &projects, const QUuid &id);

} // namespace repoProjects

//! The repository projects the user can focus on, in the user's order; a slice of the
//! organisation's settings.
struct RepoProjectSettings
{
    QList<RepoProject> repoProjects;

    friend bool operator==(const RepoProjectSettings &, const RepoProjectSettings &) = default;

    static constexpr auto fields = std::tuple{json::defaulted("repoProjects", &RepoProjectSettings::repoProjects)};
};
