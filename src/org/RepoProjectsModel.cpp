/*
 * Shows one organisation's projects as rows built from its merged settings. An edit does not touch
 * the rows: it goes to the store, whose configChanged signal leads to a refresh that builds them
 * again. A new candidate list refreshes them too, since each row carries the repositories still on
 * offer.
 */
#include "org/RepoProjectsModel.h"

#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"

RepoProjectsModel::RepoProjectsModel(OrgConfigStore &configs, QString org, QStringList candidates, QObject *parent)
    : KeyedListModel(parent)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_candidates(std::move(candidates))
{
    // An empty name counts as a change to every organisation, this one included.
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            refresh();
    });
    refresh();
}

void RepoProjectsModel::setCandidates(QStringList candidates)
{
    // The order counts in this comparison, because the offered repositories are listed in the
    // candidates' order.
    if (candidates == m_candidates)
        return;
    // Stored before the refresh, which works out the offers from it.
    m_candidates = std::move(candidates);
    refresh();
}

void RepoProjectsModel::addProject()
{
    m_configs.addRepoProject(m_org);
}

void RepoProjectsModel::refresh()
{
    QList<RepoProjectItem> rows;
    for (const RepoProject &project : m_configs.mergedConfig(m_org).get<RepoProjectSettings>().repoProjects)
        rows.append({project.id, project.name, project.repos, repoProjects::offeredRepos(project, m_candidates)});
    setRows(std::move(rows));
}

QVariant RepoProjectsModel::data(const QModelIndex &index, int role) const
{
    const RepoProjectItem *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row->name;
    case IdRole:
        return row->id;
    case ReposRole:
        return row->repos;
    case OfferedRole:
        return row->offered;
    default:
        return {};
    }
}

bool RepoProjectsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const RepoProjectItem *row = rowAt(index);
    if (!row)
        return false;
    // The store's change comes back through configChanged and updates the rows; `row` may be gone
    // by then, so its id is copied first.
    const QUuid id = row->id;
    switch (role) {
    case Qt::EditRole:
        // Compared exactly, so a change of letter case alone is still written, while an unchanged
        // name does not reach the store.
        if (value.toString() == row->name)
            return false;
        m_configs.renameRepoProject(m_org, id, value.toString());
        return true;
    case RemoveRole:
        m_configs.removeRepoProject(m_org, id);
        return true;
    case AddRepoRole:
        m_configs.addRepoToProject(m_org, id, value.toString());
        return true;
    case RemoveRepoRole:
        m_configs.removeRepoFromProject(m_org, id, value.toString());
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags RepoProjectsModel::flags(const QModelIndex &index) const
{
    // Editable lets the name's editor open; without the selectable flag a click does not select
    // the row.
    return rowAt(index) ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}
