#include "workload/WorkloadPages.h"

#include "app/AppContext.h"
#include "app/TeamChoice.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "issues/OpenIssuesPage.h"
#include "workload/EpicsPage.h"
#include "workload/OffBoardPage.h"
#include "workload/PeoplePage.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"
#include "org/OrgStore.h"

namespace workloadviews {

void registerPages(AppContext &context)
{
    // The pages size the issue sync as the issues page does: the metrics window and the period
    // before it.
    const auto startSync = [&context](const QString &org, CancellationToken token) {
        async::detach(context.issues().sync(org, OpenIssuesPage::syncDays, false, std::move(token)), lcApp(),
                      QStringLiteral("the issue sync of the epics or off-board page"));
    };
    const WorkloadFrame::Refresh refresh = [&context](const QString &org) {
        async::detach(context.orgs().refresh(org, OrgStore::RefreshMode::Manual), lcApp(),
                      QStringLiteral("refreshing the organisation from its workload page"));
    };
    context.pages().add({WorkloadTab::People, [&context, refresh](const PageEnvironment &environment, QWidget *parent) {
                             const QString org = environment.org;
                             const auto navigate = environment.navigate;
                             const QPointer<const TeamChoice> team = environment.team;
                             const auto teamID = [team]() -> std::optional<QString> { return team ? team->id() : std::nullopt; };
                             auto *frame = new WorkloadFrame(
                                 context.workloads(), context.orgs(), org, teamID(), WorkloadTab::People,
                                 [&context, org, team, teamID, navigate](QWidget *host) {
                                     auto *page = new PeoplePage(context.workloads(), context.avatars(), org, teamID(),
                                                                 navigate, host);
                                     if (team)
                                         QObject::connect(team, &TeamChoice::changed, &page->model(),
                                                          [page, teamID] { page->model().setTeamID(teamID()); });
                                     return page;
                                 },
                                 refresh, parent);
                             if (team)
                                 QObject::connect(team, &TeamChoice::changed, frame,
                                                  [frame, teamID] { frame->setTeamID(teamID()); });
                             return frame;
                         }});
    context.pages().add({WorkloadTab::Epics, [&context, startSync](const PageEnvironment &environment, QWidget *parent) {
                             return new EpicsPage(context.issues(), context.configs(), context.avatars(), environment.org,
                                                  environment.navigate, startSync, parent);
                         }});
    context.issueListPages().add(
        {IssueList::NotOnBoard, [&context, startSync](const PageEnvironment &environment, QWidget *parent) {
             std::optional<WindowState> window;
             if (!environment.windowId.isEmpty())
                 window.emplace(environment.windowId, context.preferences());
             // The organisation's boards come with the project boards feature; until then the
             // board choices and the add menus are empty.
             const OffBoardModel::BoardList boards = [](const QString &) { return QList<OrgBoard>{}; };
             return new OffBoardPage(context.issues(), context.hidden(), context.auth(), context.preferences(),
                                     context.avatars(), environment.org, std::move(window), boards,
                                     environment.navigate, startSync, parent);
         }});
}

} // namespace workloadviews
