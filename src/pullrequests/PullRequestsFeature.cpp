/*
 * Registers the feature with the shell: the inbox and pull-request pages, the review watcher, and
 * the maker of single pull-request views. Both pages are built alike: a factory copies what it
 * needs from the environment and returns a WorkloadFrame, whose inner factory makes the page and
 * passes it to followWorkload. From then on the page gets new workloads when the cache or the team
 * changes. Detail pages go through the same maker as separate windows, differing only in the
 * embedded flag. The factories hold the shell by reference, so it has to outlive them.
 */
#include "pullrequests/PullRequestsFeature.h"

#include "ui/AvatarCache.h"
#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "pullrequests/InboxPage.h"
#include "pullrequests/PullRequestViews.h"
#include "pullrequests/ReviewBadges.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/SessionStore.h"
#include "pullrequests/PullRequestWindow.h"
#include "pullrequests/PullRequestsPage.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "shell/TeamChoice.h"
#include "storage/HiddenStore.h"
#include "ui/ShownRebuild.h"
#include "workload/WorkloadCache.h"
#include "worklog/WorkLogStore.h"
#include "workload/WorkloadFrame.h"

#include <QPointer>

namespace pullrequestsviews {

namespace {

//! Shows the window's workload of `org` on `page` now and whenever it changes, following the team.
template<typename Page>
void followWorkload(Shell &shell, Page *page, const QString &org, const QPointer<const TeamChoice> &team)
{
    WorkloadCache &workloads = shell.get<WorkloadCache>();
    // The team is read anew on each run; once the choice is gone, the QPointer is null and the
    // workload without a team is asked for. If the cache has no workload yet, the page keeps what
    // it shows.
    const auto show = [&workloads, page, org, team] {
        const std::optional<QString> teamID = team ? team->id() : std::nullopt;
        if (const std::optional<Workload> workload = workloads.workload(org, teamID))
            page->setWorkload(*workload);
    };
    // A page behind another one takes the new workload when it is next shown, not in the turn the
    // workload lands on every page kept.
    auto *follow = new ShownRebuild(page, show, ShownRebuild::WhileShown::atOnce);
    // An empty login counts as a change to every org. With `follow` as context, the connection
    // ends when it is destroyed.
    QObject::connect(&workloads, &WorkloadCache::changed, follow, [follow, org](const QString &login) {
        if (login.isEmpty() || login.compare(org, Qt::CaseInsensitive) == 0)
            follow->request();
    });
    if (team)
        QObject::connect(team, &TeamChoice::changed, follow, &ShownRebuild::request);
    // The first fill runs directly rather than as a request, so a workload already in the cache is
    // on the page before this returns.
    show();
}

void registerInbox(Shell &shell, std::function<void()> openSessions)
{
    // The factory can run more than once, so it copies openSessions for each page instead of
    // moving it.
    shell.pages().add({inboxPage, [&shell, openSessions](const PageEnvironment &environment, QWidget *parent) {
                           // The environment is only a reference. The lambdas below capture these
                           // copies, so they don't need it to outlive this call.
                           const QString org = environment.org;
                           const QPointer<const TeamChoice> team = environment.team;
                           const QString windowId = environment.windowId;
                           const auto navigate = environment.navigate;
                           const auto openElsewhere = environment.addOpenElsewhere;
                           const WorkloadFrame::Refresh refresh = [&shell](const QString &login) {
                               async::detach(shell.get<OrgStore>().refresh(login, OrgStore::RefreshMode::Manual), lcApp(),
                                             QStringLiteral("refreshing the organisation from the inbox"));
                           };
                           auto *frame = new WorkloadFrame(
                               shell.get<WorkloadCache>(), shell.get<OrgStore>(), org, team ? team->id() : std::nullopt, inboxPage,
                               [&shell, org, team, windowId, navigate, openSessions, openElsewhere](QWidget *host) {
                                   // The issue sync covers the window's metrics window and the period before it.
                                   const InboxPage::StartSync sync = [&shell, windowId](const QString &login, CancellationToken token) {
                                       // Read when a sync starts, not when the page is made, so a
                                       // window chosen since then counts. The days to fetch are
                                       // reckoned from the current UTC time.
                                       const MetricsWindow window = chosenMetricsWindow(shell.get<Preferences>(), windowId);
                                       async::detach(shell.get<IssueStore>().sync(login, int(window.fetchDays(QDateTime::currentDateTimeUtc())),
                                                                                  false, std::move(token)),
                                                     lcApp(), QStringLiteral("the inbox's issue sync"));
                                   };
                                   auto *page = new InboxPage({shell.get<AuthStore>(), shell.get<IssueStore>(), shell.get<OrgConfigStore>(),
                                                               shell.get<SessionStore>(), shell.get<DetailStore>(), shell.get<Preferences>(),
                                                               shell.get<HiddenStore>(), shell.find<HarnessStore>()},
                                                              org, navigate, sync, host, windowId);
                                   // The setters come before followWorkload, which may hand over a
                                   // workload at once; the page then already has its avatars,
                                   // badges and handlers.
                                   page->setOpenSessions(openSessions);
                                   page->setOpenElsewhere(openElsewhere);
                                   page->setAvatars(shell.find<AvatarCache>());
                                   page->setReviewBadges(shell.find<ReviewBadges>());
                                   followWorkload(shell, page, org, team);
                                   return page;
                               },
                               refresh, parent);
                           // The inbox is the workload itself: no counts or banners above it.
                           frame->setUnframed();
                           return frame;
                       }});
}

void registerWatcher(Shell &shell)
{
    // The watcher asks for the API through a lambda each time it needs it, rather than keeping the
    // one present at registration.
    AuthStore &auth = shell.get<AuthStore>();
    ReviewWatcher &watcher = shell.adopt(std::make_unique<ReviewWatcher>(shell.get<Preferences>(), [&auth] { return auth.api(); }));
    // Another account, or none, starts from nothing: its first check announces nothing.
    auto login = std::make_shared<std::optional<QString>>(auth.viewer() ? std::optional(auth.viewer()->login) : std::nullopt);
    // The last login sits behind a shared pointer so the handler can update it between signals.
    QObject::connect(&auth, &AuthStore::viewerChanged, &watcher, [&auth, &watcher, login] {
        const std::optional<QString> now = auth.viewer() ? std::optional(auth.viewer()->login) : std::nullopt;
        // A signal that leaves the login as it was must not reset the watcher. Going from "ana" to
        // "ana" returns here; "ana" to "ben", or to nobody, goes on and forgets the account.
        if (now == *login)
            return;
        *login = now;
        watcher.forgetAccount();
    });
    // The token is read after the loop's first check: a sign-in checks at once rather than at the
    // loop's next turn.
    QObject::connect(&auth, &AuthStore::signedInChanged, &watcher, [&watcher](bool signedIn) {
        // A watcher that hasn't been started is left alone: signing in speeds up a running loop
        // but doesn't begin one.
        if (signedIn && watcher.isStarted())
            async::detach(watcher.checkNow(), lcApp(), QStringLiteral("the review watcher's check on signing in"));
    });
}

} // namespace

void registerFeature(Shell &shell, std::function<void()> openSessions)
{
    registerInbox(shell, std::move(openSessions));
    registerWatcher(shell);
    // The shell owns the views object, while each widget made belongs to `parent`. With a null
    // parent, whoever asked for the widget has to see to its deletion.
    shell.adopt(std::make_unique<PullRequestViews>(PullRequestViews{
        [&shell](const PullRequestReference &reference, bool isEmbedded, QWidget *parent) -> QWidget * {
            // The work-log store is optional and fetched with find; the window accepts null and
            // then leaves out the summary and activity.
            auto *window = new PullRequestWindow(shell.get<OrgStore>(), shell.get<DetailStore>(), shell.get<AvatarCache>(), reference,
                                                 isEmbedded, shell.find<WorkLogStore>(), parent);
            // Inside a page stack the page's own toolbar stands; only a window of its own offers the review.
            if (const ReviewBadges *badges = shell.find<ReviewBadges>(); !isEmbedded && badges && badges->makeButton)
                window->addAccessory(badges->makeButton(reference, window));
            return window;
        }}));
    // The views are looked up when a detail page is made, not at registration. Passing true means
    // no window title and no review button.
    shell.detailPages().add<PullRequestReferenceSelection>(
        [&shell](const PullRequestReferenceSelection &selection, const DetailEnvironment &, QWidget *parent) -> QWidget * {
            return shell.get<PullRequestViews>().make(selection.reference, true, parent);
        });

    shell.pages().add({pullRequestsPage, [&shell](const PageEnvironment &environment, QWidget *parent) {
                           const QString org = environment.org;
                           const QPointer<const TeamChoice> team = environment.team;
                           // Serves both the frame's first team and later changes, since it reads
                           // the choice at each call and gives none once the choice is gone.
                           const auto teamID = [team]() -> std::optional<QString> { return team ? team->id() : std::nullopt; };
                           const WorkloadFrame::Refresh refresh = [&shell](const QString &login) {
                               async::detach(shell.get<OrgStore>().refresh(login, OrgStore::RefreshMode::Manual), lcApp(),
                                             QStringLiteral("refreshing the organisation from the pull-request page"));
                           };
                           const auto navigate = environment.navigate;
                           const QString windowId = environment.windowId;
                           const auto openElsewhere = environment.addOpenElsewhere;
                           auto *frame = new WorkloadFrame(
                               shell.get<WorkloadCache>(), shell.get<OrgStore>(), org, teamID(), pullRequestsPage,
                               [&shell, org, team, teamID, navigate, windowId, openElsewhere](QWidget *host) {
                                   Preferences &preferences = shell.get<Preferences>();
                                   std::optional<WindowState> window;
                                   // Without a window id there is no window state, and the filters
                                   // are given an empty optional.
                                   if (!windowId.isEmpty())
                                       window.emplace(windowId, preferences);
                                   // The columns are read and written under one key that takes no
                                   // window id, so windows share them, unlike the filters, which
                                   // get the window's state. Both callbacks hold the preferences
                                   // by reference.
                                   PullRequestsPage::Columns columns{
                                       [&preferences] { return preferences.bytesValue(columnsKey); },
                                       [&preferences](const QByteArray &data) { preferences.setValue(columnsKey, data); }};
                                   auto *page = new PullRequestsPage(shell.get<AuthStore>(), shell.get<HiddenStore>(),
                                                                     StoredPullRequestFilters(std::move(window)), std::move(columns),
                                                                     navigate, host);
                                   page->setOpenElsewhere(openElsewhere);
                                   page->setAvatars(shell.find<AvatarCache>());
                                   page->setReviewBadges(shell.find<ReviewBadges>());
                                   // Last, for the same reason as in the inbox: the first workload
                                   // may arrive within this call.
                                   followWorkload(shell, page, org, team);
                                   return page;
                               },
                               refresh, parent);
                           frame->setUnframed();
                           // The frame has its own team, apart from the page's: followWorkload
                           // updates the page, and this connection keeps the frame on the same
                           // choice.
                           if (team)
                               QObject::connect(team, &TeamChoice::changed, frame, [frame, teamID] { frame->setTeamID(teamID()); });
                           return frame;
                       }});
}

} // namespace pullrequestsviews
