#pragma once

#include "foundation/KeyedListModel.h"

#include <QString>
#include <QStringList>
#include <QUuid>

class OrgConfigStore;

//! One repository project as its editor shows it.
struct RepoProjectItem
{
    QUuid id;
    QString name;
    QStringList repos;
    //! The repositories the add menu offers: the candidates the project does not hold.
    QStringList offered;

    const QUuid &key() const { return id; }
    friend bool operator==(const RepoProjectItem &, const RepoProjectItem &) = default;
};

//! An organisation's repository projects, a row each, following the settings store; edits are
//! written through it at once (setData), so a change made elsewhere shows at once too. Rows keep
//! their place while their project stays, so an editor open on a name stays open while typing.
class RepoProjectsModel final : public KeyedListModel<RepoProjectItem>
{
    Q_OBJECT
public:
    enum Role {
        //! QUuid.
        IdRole = Qt::UserRole + 1,
        //! QStringList, in the project's order.
        ReposRole,
        //! QStringList: what "add a repo" offers.
        OfferedRole,
        //! Written (any value): the project goes.
        RemoveRole,
        //! Written with a repository's name: it joins the project.
        AddRepoRole,
        //! Written with a repository's name: it leaves the project.
        RemoveRepoRole,
    };

    //! `candidates`: the repositories that may be added, in the order the repository list shows them.
    RepoProjectsModel(OrgConfigStore &configs, QString org, QStringList candidates, QObject *parent = nullptr);

    void setCandidates(QStringList candidates);
    //! Appends "New project" with no repositories.
    void addProject();
    const QStringList &candidates() const { return m_candidates; }

    //! Display and edit roles: the project's name; writing the edit role renames it.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void refresh();

    OrgConfigStore &m_configs;
    QString m_org;
    QStringList m_candidates;
};
