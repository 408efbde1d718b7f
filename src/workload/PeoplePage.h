#pragma once

#include "shell/DetailSelection.h"
#include "ui/RowList.h"
#include "workload/PeopleModel.h"

#include <QWidget>

#include <functional>
#include <optional>

class QListView;

//! A person of the workload: picture, name and what they have in flight.
class PeopleRowDelegate final : public RowDelegate
{
    Q_OBJECT

public:
    using RowDelegate::RowDelegate;
    RowContent content(const QModelIndex &index) const override;
};

//! The people of the organisation's workload, most in flight first; clicking one opens their page.
class PeoplePage final : public QWidget
{
    Q_OBJECT

public:
    //! The people of the organisation, or of its team with id `teamID`.
    PeoplePage(WorkloadCache &workloads, AvatarCache &avatars, const QString &org, std::optional<QString> teamID,
               std::function<void(const DetailSelection &)> navigate, QWidget *parent = nullptr);

    PeopleModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }

private:
    PeopleModel *m_model = nullptr;
    QListView *m_list = nullptr;
};
