/*
 * Wires the work log into the shell: registerFeature makes the one store, gives it to the shell to
 * own, and ties it to the cache list, the manual refresh, signing out, the issue window and the
 * people page. The callbacks registered on the way hold the store by reference, so it has to
 * outlive the registries that keep them. The people page is wrapped rather than replaced: a
 * factory found under the same name is kept and asked for whatever is not handled here, which
 * works only if that page was registered earlier.
 */
#include "worklog/views/WorkLogFeature.h"

#include "dates/BankHolidays.h"
#include "dates/PeopleDatesStore.h"
#include "details/PersonViews.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "issues/IssueViews.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "storage/HiddenStore.h"
#include "ui/AvatarCache.h"
#include "claude/ClaudeRunner.h"
#include "harness/HarnessStore.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"
#include "workload/PeopleItems.h"
#include "workload/WorkloadCache.h"
#include "worklog/StandupNotes.h"
#include "worklog/WorkLogLogging.h"
#include "worklog/WorkLogStore.h"
#include "worklog/views/ActivityPage.h"
#include "worklog/views/StandupPage.h"

#include <QDir>

namespace worklogviews {

namespace {

WorkLogPages::Stores stores(Shell &shell)
{
    // Filled by position, in the order the struct declares its fields: the first seven are
    // references and have to be there, the next four are pointers that may be null.
    WorkLogPages::Stores stores{shell.get<WorkLogStore>(),     shell.get<OrgConfigStore>(),   shell.get<HiddenStore>(),
                                shell.get<WorkloadCache>(),    shell.get<PeopleDatesStore>(), shell.get<BankHolidayStore>(),
                                shell.get<Preferences>(),      shell.find<IssueStore>(),      shell.find<HarnessStore>(),
                                shell.find<claude::ClaudeRunner>(),     shell.find<AvatarCache>()};
    // "Dates and Time Off" on the people's menus, from the dates feature where it is there.
    if (const PersonViews *views = shell.find<PersonViews>())
        stores.addPersonMenuItems = views->addMenuItems;
    return stores;
}

} // namespace

void registerFeature(Shell &shell)
{
    AuthStore &auth = shell.get<AuthStore>();
    PersonalAccounts *accounts = shell.find<PersonalAccounts>();
    // Without PersonalAccounts every owner counts as an organisation. The reference returned by
    // adopt() is what all the callbacks below capture.
    WorkLogStore &store = shell.adopt(std::make_unique<WorkLogStore>(
        auth, shell.get<SyncActivity>(), QString(),
        [accounts](const QString &org) { return accounts ? accounts->ownerKind(org) : OwnerKind::Organisation; }));

    // The Standup page names its day in the locale's long form, whose formatter is slow to make.
    standupnotes::prepareLongDate();

    shell.get<StorageHooks>().registerCache(
        &store, CacheEntry{.id = QStringLiteral("WorkLog"),
                           .title = QStringLiteral("Work log"),
                           .detail = QStringLiteral("PRs with their commits and reviews, behind Activity"),
                           .location = QDir(files::bundleFolder()).relativeFilePath(store.folder()),
                           .clear = [&store] { store.clearCache(); }});

    // Ctrl+R refreshes the work log only once a page has asked for it (its history may be in
    // memory, or cleared since).
    shell.get<ManualRefresh>().add(QStringLiteral("WorkLogStore"), [&store](ManualRefresh::Request request) -> QCoro::Task<> {
        // The request is a by-value parameter, so it lives in the coroutine's own frame while the
        // sync is awaited.
        if (store.history(request.org) || store.wasAskedFor(request.org))
            co_await store.sync(request.org, std::nullopt, true);
    });

    // With the store as context object the connection ends when the store does. Signing in changes
    // nothing here.
    QObject::connect(&auth, &AuthStore::signedInChanged, &store, [&store](bool signedIn) {
        if (!signedIn)
            store.clearCache();
    });

    // The issue window's linked pull requests come from the work log, fetched by address when the
    // history does not hold them.
    if (IssueViews *views = shell.find<IssueViews>()) {
        views->cachedPullRequest = [&store](const QString &org, const QUrl &url) { return store.cachedPullRequest(url, org); };
        // Returns without waiting for the fetch; the caller hears of changes through
        // watchPullRequests.
        views->loadPullRequests = [&store](const QString &org, const QList<QUrl> &urls) {
            async::detach(store.loadPullRequests(urls, org), lcWorkLog(), QStringLiteral("fetching linked pull requests"));
        };
        // Both connections end with the receiver. A history change of any organisation calls back,
        // its name being dropped, so a call does not mean that the caller's own pull requests
        // changed.
        views->watchPullRequests = [&store](QObject *receiver, std::function<void()> changed) {
            QObject::connect(&store, &WorkLogStore::linkedChanged, receiver, changed);
            QObject::connect(&store, &WorkLogStore::historyChanged, receiver, [changed](const QString &) { changed(); });
        };
    }

    // The people views: Activity and Standup here, the rest as before.
    const TopLevelPage *before = shell.pages().find(peopleitems::peoplePage);
    // The page factory below captures this copy, not the `before` pointer, so it does not rely on
    // the registry leaving the old entry in place.
    const auto earlier = before ? before->make : std::function<QWidget *(const PageEnvironment &, QWidget *)>{};
    QList<SidebarItemKind> items = before ? before->items : QList<SidebarItemKind>{};
    if (!items.contains(peopleitems::viewKind))
        items.append(peopleitems::viewKind);
    shell.pages().add({peopleitems::peoplePage,
                       [&shell, earlier](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           // An item of this kind with another value passes both tests and reaches
                           // the earlier factory, as do items of other kinds; with no earlier
                           // factory the result is null.
                           if (environment.item.is(peopleitems::viewKind)) {
                               if (environment.item.value == peopleitems::rawValue(PeopleView::Activity))
                                   return new ActivityPage(stores(shell), environment, parent);
                               if (environment.item.value == peopleitems::rawValue(PeopleView::Standup))
                                   return new StandupPage(stores(shell), environment, parent, StandupPage::DayWork::InBackground);
                           }
                           return earlier ? earlier(environment, parent) : nullptr;
                       },
                       items});
}

} // namespace worklogviews
