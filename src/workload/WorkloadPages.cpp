#include "workload/WorkloadPages.h"

#include "app/AppContext.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "issues/OpenIssuesPage.h"
#include "workload/EpicsPage.h"
#include "workload/OffBoardPage.h"

namespace workloadviews {

void registerPages(AppContext &context)
{
    // The pages size the issue sync as the issues page does: the metrics window and the period
    // before it.
    const auto startSync = [&context](const QString &org, CancellationToken token) {
        async::detach(context.issues().sync(org, OpenIssuesPage::syncDays, false, std::move(token)), lcApp(),
                      QStringLiteral("the issue sync of the epics or off-board page"));
    };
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
