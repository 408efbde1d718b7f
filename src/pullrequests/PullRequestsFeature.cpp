#include "pullrequests/PullRequestsFeature.h"

#include "ui/AvatarCache.h"
#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "pullrequests/PullRequestViews.h"
#include "pullrequests/PullRequestWindow.h"
#include "pullrequests/PullRequestsPage.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "shell/TeamChoice.h"
#include "storage/HiddenStore.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"

#include <QPointer>

namespace pullrequestsviews {

void registerFeature(Shell &shell)
{
    shell.adopt(std::make_unique<PullRequestViews>(PullRequestViews{
        [&shell](const PullRequestReference &reference, bool isEmbedded, QWidget *parent) -> QWidget * {
            return new PullRequestWindow(shell.get<OrgStore>(), shell.get<DetailStore>(), shell.get<AvatarCache>(), reference,
                                         isEmbedded, parent);
        }}));
    shell.detailPages().add<PullRequestReferenceSelection>(
        [&shell](const PullRequestReferenceSelection &selection, const DetailEnvironment &, QWidget *parent) -> QWidget * {
            return shell.get<PullRequestViews>().make(selection.reference, true, parent);
        });

    shell.pages().add({pullRequestsPage, [&shell](const PageEnvironment &environment, QWidget *parent) {
                           const QString org = environment.org;
                           const QPointer<const TeamChoice> team = environment.team;
                           const auto teamID = [team]() -> std::optional<QString> { return team ? team->id() : std::nullopt; };
                           const WorkloadFrame::Refresh refresh = [&shell](const QString &login) {
                               async::detach(shell.get<OrgStore>().refresh(login, OrgStore::RefreshMode::Manual), lcApp(),
                                             QStringLiteral("refreshing the organisation from the pull-request page"));
                           };
                           const auto navigate = environment.navigate;
                           const QString windowId = environment.windowId;
                           auto *frame = new WorkloadFrame(
                               shell.get<WorkloadCache>(), shell.get<OrgStore>(), org, teamID(), pullRequestsPage,
                               [&shell, org, team, teamID, navigate, windowId](QWidget *host) {
                                   Preferences &preferences = shell.get<Preferences>();
                                   std::optional<WindowState> window;
                                   if (!windowId.isEmpty())
                                       window.emplace(windowId, preferences);
                                   PullRequestsPage::Columns columns{
                                       [&preferences] { return preferences.bytesValue(columnsKey); },
                                       [&preferences](const QByteArray &data) { preferences.setValue(columnsKey, data); }};
                                   auto *page = new PullRequestsPage(shell.get<AuthStore>(), shell.get<HiddenStore>(),
                                                                     StoredPullRequestFilters(std::move(window)), std::move(columns),
                                                                     navigate, host);
                                   WorkloadCache &workloads = shell.get<WorkloadCache>();
                                   const auto show = [&workloads, page, org, teamID] {
                                       if (const std::optional<Workload> workload = workloads.workload(org, teamID()))
                                           page->setWorkload(*workload);
                                   };
                                   QObject::connect(&workloads, &WorkloadCache::changed, page, [show, org](const QString &login) {
                                       if (login.isEmpty() || login.compare(org, Qt::CaseInsensitive) == 0)
                                           show();
                                   });
                                   if (team)
                                       QObject::connect(team, &TeamChoice::changed, page, show);
                                   show();
                                   return page;
                               },
                               refresh, parent);
                           if (team)
                               QObject::connect(team, &TeamChoice::changed, frame, [frame, teamID] { frame->setTeamID(teamID()); });
                           return frame;
                       }});
}

} // namespace pullrequestsviews
