/*
 * Answers whether a repository is left out, and edits a list of projects that the caller owns.
 * Nothing is remembered between calls: a change to an existing project looks it up by id in the
 * list passed by reference, and an unknown id leaves that list as it was. Adding, removing and
 * offering repositories all compare through names::same, so they agree on which names mean the
 * same repository.
 */
#include "org/RepoProject.h"

#include <algorithm>

bool isRepoExcluded(QStringView repo, const NameSet &excluded, const std::optional<NameSet> &focus)
{
    // Asked for every issue of a history at each rebuild of some pages: an empty set needs no lookup.
    if (!excluded.isEmpty() && excluded.contains(repo))
        return true;
    return focus && !focus->contains(repo);
}

namespace repoProjects {

namespace {

RepoProject *findMutable(QList<RepoProject> &projects, const QUuid &id)
{
    const auto it
        = std::find_if(projects.begin(), projects.end(), [&id](const RepoProject &p) { return p.id == id; });
    // Points into the list's own storage, so it must be used before the list next grows or
    // shrinks.
    return it == projects.end() ? nullptr : &*it;
}

bool holds(const QStringList &repos, QStringView repo)
{
    return std::any_of(repos.begin(), repos.end(), [repo](const QString &r) { return names::same(r, repo); });
}

} // namespace

QUuid add(QList<RepoProject> &projects)
{
    RepoProject project { QUuid::createUuid(), QStringLiteral("New project"), {} };
    projects.append(project);
    return project.id;
}

void rename(QList<RepoProject> &projects, const QUuid &id, const QString &name)
{
    if (RepoProject *project = findMutable(projects, id))
        project->name = name;
}

void remove(QList<RepoProject> &projects, const QUuid &id)
{
    projects.removeIf([&id](const RepoProject &p) { return p.id == id; });
}

void addRepo(QList<RepoProject> &projects, const QUuid &id, const QString &repo)
{
    RepoProject *project = findMutable(projects, id);
    if (project && !holds(project->repos, repo))
        project->repos.append(repo);
}

void removeRepo(QList<RepoProject> &projects, const QUuid &id, const QString &repo)
{
    if (RepoProject *project = findMutable(projects, id))
        project->repos.removeIf([&repo](const QString &r) { return names::same(r, repo); });
}

QStringList offeredRepos(const RepoProject &project, const QStringList &candidates)
{
    QStringList out;
    for (const QString &candidate : candidates) {
        if (!holds(project.repos, candidate))
            out.append(candidate);
    }
    return out;
}

QString chipLabel(const QString &repo)
{
    // Empty pieces are skipped, so "acme/tools/" and "acme/tools" both give "tools". A text of
    // slashes alone leaves no piece and is shown whole.
    const QStringList pieces = repo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? repo : pieces.last();
}

std::optional<RepoProject> find(const QList<RepoProject> &projects, const QUuid &id)
{
    const auto it
        = std::find_if(projects.begin(), projects.end(), [&id](const RepoProject &p) { return p.id == id; });
    if (it == projects.end())
        return std::nullopt;
    // A copy: later changes to the list do not reach it.
    return *it;
}

} // namespace repoProjects
