/*
 * Shows the people in a frameless list and passes a clicked person's login to the navigate
 * callback. Changes of the workload reach the model through a ShownRebuild, whose callback
 * refreshes it.
 */
#include "workload/PeoplePage.h"

#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"
#include "workload/WorkloadCache.h"

#include <QListView>
#include <QVBoxLayout>

RowContent PeopleRowDelegate::content(const QModelIndex &index) const
{
    RowContent row;
    // data() gives out only the title, so the whole row is read from the model itself. With
    // another model type, a proxy for example, the cast gives null and the content stays blank.
    const auto *model = qobject_cast<const PeopleModel *>(index.model());
    const PeopleRow *person = model ? model->rowAt(index) : nullptr;
    if (!person)
        return row;
    row.title = person->title;
    row.detail = person->detail;
    row.avatar = person->avatar;
    return row;
}

PeoplePage::PeoplePage(WorkloadCache &workloads, AvatarCache &avatars, const QString &org, std::optional<QString> teamID,
                       std::function<void(const DetailSelection &)> navigate, QWidget *parent)
    : QWidget(parent)
{
    // A model following the cache itself would refresh on each change, even while the page is
    // hidden.
    m_model = new PeopleModel(workloads, org, std::move(teamID), this, PeopleModel::Follows::whenTold);
    // Kept behind another page, the list reads a new workload when it is shown again.
    auto *follow = new ShownRebuild(this, [model = m_model] { model->refresh(); }, ShownRebuild::WhileShown::atOnce);
    // The lambda copies org, as the reference may not outlive the constructor.
    connect(&workloads, &WorkloadCache::changed, follow, [follow, org](const QString &changed) {
        if (changed.isEmpty() || changed == org)
            follow->request();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new QListView(this);
    kit::flatScrollBars(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setModel(m_model);
    pagescroll::reachEndsByKey(m_list);
    m_list->setItemDelegate(new PeopleRowDelegate(m_list, avatars));
    column->addWidget(m_list);
    connect(m_list, &QListView::clicked, this, [this, navigate = std::move(navigate)](const QModelIndex &index) {
        // An empty navigate is allowed: calling it unchecked would throw.
        if (const PeopleRow *row = m_model->rowAt(index); row && navigate)
            navigate(PersonSelection{row->login});
    });
}
