/*
 * Hands the shell factories for the people page, the epics page and the list of issues on no
 * board, and ties each new page to the stores it follows. The factories run later, whenever a page
 * is wanted, and hold the shell by reference, so it has to outlive them. Syncs and refreshes are
 * detached, and their results reach the pages through the stores' signals. Connections use the
 * page, its model or the frame as receiver, so they end with it.
 */
#include "workload/WorkloadPages.h"
#include "workload/PeopleItems.h"

#include "issues/IssueLists.h"
#include "shell/Shell.h"
#include "issues/IssueViews.h"
#include "boards/ProjectStore.h"
#include "shell/TeamChoice.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "workload/EpicsPage.h"
#include "workload/OffBoardPage.h"
#include "workload/PeoplePage.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"
#include "org/OrgStore.h"

#include <QLayout>
#include <QPushButton>

class AuthStore;
class AvatarCache;
class HiddenStore;
class IssueStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class ProjectStore;
class WorkloadCache;

namespace workloadviews {

void addTriageButton(const std::function<void(const QString &, const QStringList &, QWidget *)> &triage,
                     OffBoardPage &page)
{
    if (!triage)
        return;
    auto *button = new QPushButton(QStringLiteral("Triage with Claude…"), page.selectionBar());
    button->setObjectName(QStringLiteral("triage"));
    button->setToolTip(QStringLiteral("Ask Claude for board fields and categories of the selected issues"));
    page.selectionBar()->layout()->addWidget(button);
    // `triage` is copied because the parameter only refers to the caller's function. With the page
    // as the receiver, the click can't reach the captured reference after the page is gone.
    QObject::connect(button, &QPushButton::clicked, &page, [triage, &page] {
        QStringList ids;
        // The selection is read at the click, not when the button is made. With nothing selected
        // the click does nothing.
        for (const IssueRecord *issue : page.model().selectedIssues())
            ids.append(issue->id);
        if (!ids.isEmpty())
            triage(page.model().org(), ids, &page);
    });
}

void registerPages(Shell &context)
{
    // The pages size the issue sync as the issues page does: the window's metrics window and the
    // period before it.
    const auto startSync = [&context](const QString &org, int days, CancellationToken token) {
        // The token goes along with the sync, so the page that started it can still cancel it
        // after this returns.
        async::detach(context.get<IssueStore>().sync(org, days, false, std::move(token)), lcApp(),
                      QStringLiteral("the issue sync of the epics or off-board page"));
    };
    // Serves both "Try Again" in the failed state and the retry of the frame's error banner.
    const WorkloadFrame::Refresh refresh = [&context](const QString &org) {
        async::detach(context.get<OrgStore>().refresh(org, OrgStore::RefreshMode::Manual), lcApp(),
                      QStringLiteral("refreshing the organisation from its workload page"));
    };
    context.pages().add({peopleitems::peoplePage, [&context, refresh](const PageEnvironment &environment, QWidget *parent) {
                             const QString org = environment.org;
                             const auto navigate = environment.navigate;
                             // The choice may be destroyed before the page is built or a signal
                             // arrives. The pointer is then null and teamID() gives none, which
                             // means the whole organisation.
                             const QPointer<const TeamChoice> team = environment.team;
                             // A function rather than a value: the frame builds its page only once
                             // there is a workload, and the team may have changed by then.
                             const auto teamID = [team]() -> std::optional<QString> { return team ? team->id() : std::nullopt; };
                             auto *frame = new WorkloadFrame(
                                 context.get<WorkloadCache>(), context.get<OrgStore>(), org, teamID(), peopleitems::peoplePage,
                                 [&context, org, team, teamID, navigate](QWidget *host) {
                                     auto *page = new PeoplePage(context.get<WorkloadCache>(), context.get<AvatarCache>(), org, teamID(),
                                                                 navigate, host);
                                     // The frame doesn't remake this page, so the model has to be
                                     // told of a new team itself. The model is the receiver, which
                                     // ends the connection with the page even if the frame lives
                                     // on.
                                     if (team)
                                         QObject::connect(team, &TeamChoice::changed, &page->model(),
                                                          [page, teamID] { page->model().setTeamID(teamID()); });
                                     return page;
                                 },
                                 refresh, parent);
                             // The people page has no badges in any case; this takes away the
                             // error and warning banners as well.
                             frame->setUnframed();
                             // The frame reads the workload through its own team, so it follows
                             // the choice separately from the page's model.
                             if (team)
                                 QObject::connect(team, &TeamChoice::changed, frame,
                                                  [frame, teamID] { frame->setTeamID(teamID()); });
                             return frame;
                         }});
    context.pages().add({workloadviews::epicsPage, [&context, startSync](const PageEnvironment &environment, QWidget *parent) {
                             // The epics page gets startSync as it is, while the off-board page
                             // below wraps it to load the boards first.
                             return new EpicsPage(context.get<IssueStore>(), context.get<OrgConfigStore>(),
                                                  context.find<HarnessStore>(), context.get<Preferences>(),
                                                  context.get<AvatarCache>(), environment.org, environment.windowId,
                                                  environment.navigate, startSync, parent);
                         }});
    context.issueListPages().add(
        {issuelists::rawValue(IssueList::NotOnBoard), [&context, startSync](const PageEnvironment &environment, QWidget *parent) {
             std::optional<WindowState> window;
             // Without a window id there is no window state to restore, and the page is given
             // none.
             if (!environment.windowId.isEmpty())
                 window.emplace(environment.windowId, context.get<Preferences>());
             // The board list is read before the issues, so the picker and the add menus fill
             // while the history loads.
             const OffBoardPage::StartSync start = [&context, startSync](const QString &org, int days,
                                                                         CancellationToken token) {
                 // Started first but not waited for: the issue sync begins right after it, and
                 // followBoardList() tells the model when the boards arrive.
                 async::detach(context.get<ProjectStore>().loadBoardList(org), lcApp(),
                               QStringLiteral("loading the boards of the off-board page"));
                 startSync(org, days, std::move(token));
             };
             auto *page = new OffBoardPage(context.get<IssueStore>(), context.get<HiddenStore>(), context.get<AuthStore>(), context.get<Preferences>(),
                                           context.get<AvatarCache>(), environment.org, std::move(window),
                                           boardList(context.get<ProjectStore>()), environment.navigate, start, parent);
             followBoardList(context.get<ProjectStore>(), page->model());
             followTeam(context.get<OrgStore>(), environment.team, page->model());
             // The function is read when the page is made, so one set later reaches only pages
             // made after that.
             addTriageButton(context.get<IssueViews>().triage, *page);
             return page;
         }});
}

OffBoardModel::BoardList boardList(const ProjectStore &projects)
{
    // The store is held by reference and asked again on each call, so the boards are the current
    // ones, and the store has to outlive whoever keeps the function.
    return [&projects](const QString &org) {
        QList<OrgBoard> boards;
        // A list that hasn't been read and an empty one both give no boards. The entries are built
        // as values of their own, so they don't depend on the store keeping its list.
        if (const QList<OrgProject> *list = projects.boardList(org)) {
            boards.reserve(list->size());
            for (const OrgProject &project : *list)
                boards.append(OrgBoard{project.id, project.number, project.title});
        }
        return boards;
    };
}

void followTeam(OrgStore &orgs, const TeamChoice *team, OffBoardModel &model)
{
    if (!team)
        return;
    // The snapshot signal can arrive after the choice is gone. narrow() then does nothing, and the
    // model keeps the team it had.
    const QPointer<const TeamChoice> choice(team);
    const auto narrow = [&orgs, choice, &model] {
        if (choice)
            model.setTeam(offboard::teamMembers(orgs.snapshot(model.org()), choice->id()));
    };
    QObject::connect(team, &TeamChoice::changed, &model, narrow);
    // The team's members come with the snapshot.
    QObject::connect(&orgs, &OrgStore::snapshotChanged, &model, [&model, narrow](const QString &login) {
        // The signal reports any organisation's snapshot, so others are passed over. Case is
        // ignored: "Acme" and "acme" are the same login.
        if (login.compare(model.org(), Qt::CaseInsensitive) == 0)
            narrow();
    });
    // The signals report only later changes, so the present choice is applied once here.
    narrow();
}

void followBoardList(ProjectStore &projects, OffBoardModel &model)
{
    // The connection needs no first call, as boardList() reads the store whenever it is asked. The
    // login is matched without regard to case, as in followTeam().
    QObject::connect(&projects, &ProjectStore::boardListChanged, &model, [&model](const QString &login) {
        if (login.compare(model.org(), Qt::CaseInsensitive) == 0)
            model.boardsChanged();
    });
}

} // namespace workloadviews
