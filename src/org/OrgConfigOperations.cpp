// The named changes of the organisation settings: each is one call of the write path.

#include "org/OrgConfigStore.h"
#include "org/TeamFileProblems.h"

#include <algorithm>

void OrgConfigStore::toggleExcludedRepo(const QString &org, const QString &repo)
{
    // The toggle ignores letter case: "Org/API" takes out a held "org/api" instead of adding a
    // second entry.
    update(org, [&repo](OrgConfig &c) { c.excludedRepos.toggle(repo); });
}

void OrgConfigStore::toggleRepoWithoutReview(const QString &org, const QString &repo)
{
    update(org, [&repo](OrgConfig &c) { c.reposWithoutReview.toggle(repo); });
}

void OrgConfigStore::toggleExcludedPerson(const QString &org, const QString &login)
{
    // Goes through toggleExcludedAuthor rather than the set's own toggle, because a bot is brought
    // back by includedAuthors.
    update(org, [&login](OrgConfig &c) { c.toggleExcludedAuthor(login); });
}

// --- Repository projects -------------------------------------------------------------------------

QUuid OrgConfigStore::addRepoProject(const QString &org)
{
    // Filled in by the change itself, so the caller gets the id of the new project. It stays a
    // null id if the change is not run.
    QUuid added;
    updateSlice<RepoProjectSettings>(org, [&added](RepoProjectSettings &c) { added = repoProjects::add(c.repoProjects); });
    return added;
}

void OrgConfigStore::renameRepoProject(const QString &org, const QUuid &id, const QString &name)
{
    updateSlice<RepoProjectSettings>(org, [&](RepoProjectSettings &c) { repoProjects::rename(c.repoProjects, id, name); });
}

void OrgConfigStore::removeRepoProject(const QString &org, const QUuid &id)
{
    // The focus is dropped before the project goes, so that it is not left naming a project that
    // has been removed. A focus on another project stays.
    if (m_focus.value(org) == id)
        setFocus(std::nullopt, org);
    updateSlice<RepoProjectSettings>(org, [&id](RepoProjectSettings &c) { repoProjects::remove(c.repoProjects, id); });
}

void OrgConfigStore::addRepoToProject(const QString &org, const QUuid &id, const QString &repo)
{
    updateSlice<RepoProjectSettings>(org, [&](RepoProjectSettings &c) { repoProjects::addRepo(c.repoProjects, id, repo); });
}

void OrgConfigStore::removeRepoFromProject(const QString &org, const QUuid &id, const QString &repo)
{
    updateSlice<RepoProjectSettings>(org, [&](RepoProjectSettings &c) { repoProjects::removeRepo(c.repoProjects, id, repo); });
}

// --- Team files that did not read ----------------------------------------------------------------

QString orgconfig::unreadableTeamFilesText(const QMap<QString, QString> &problems)
{
    QStringList lines;
    // One line for each problem, in the order of the map's keys. Passing both texts to a single
    // arg call keeps a "%2" inside the first from being taken for a placeholder.
    for (auto it = problems.cbegin(); it != problems.cend(); ++it)
        lines.append(QStringLiteral("“%1” in the harness could not be read: %2.").arg(it.key(), it.value()));
    // The closing advice follows at least one problem: two problems give three lines, and an empty
    // map gives an empty text.
    if (!lines.isEmpty())
        lines.append(QStringLiteral("What it holds shows as the defaults here, and nothing is written over it until it "
                                    "is mended in the harness or you choose to write over it."));
    return lines.join(u'\n');
}
