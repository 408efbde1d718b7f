#pragma once

#include "shell/Id.h"

#include "workload/OffBoardModel.h"

#include <QStringList>

#include <functional>

class Shell;
class OffBoardPage;
class OrgStore;
class TeamChoice;
class ProjectStore;

namespace workloadviews {

//! The epics page of the sidebar.
inline const PageId epicsPage{QStringLiteral("Epics")};

//! Registers the people page (framed while the workload is loading or failed), the epics page and
//! the list of issues on no board with the window's pages; the last two start the organisation's
//! issue sync when they come into view.
void registerPages(Shell &context);

//! The off-board page's boards: the organisation's open boards as the project store last read
//! them, in its order (none while it has no list).
OffBoardModel::BoardList boardList(const ProjectStore &projects);
//! Tells `model` whenever its organisation's board list changes, for as long as both live.
void followBoardList(ProjectStore &projects, OffBoardModel &model);
//! Narrows `model` to the members of the team `team` chooses (null: no choice, every issue), and
//! follows the choice and the organisation's snapshot, which lists the members.
void followTeam(OrgStore &orgs, const TeamChoice *team, OffBoardModel &model);
//! Offers "Triage with Claude…" for the selected issues in the page's selection bar when `triage`
//! is set (the Claude feature sets it).
void addTriageButton(const std::function<void(const QString &org, const QStringList &issueIds, QWidget *parent)> &triage,
                     OffBoardPage &page);

} // namespace workloadviews
