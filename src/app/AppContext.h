#pragma once

#include "issues/IssueViews.h"
#include "org/OrgSettingsSections.h"
#include "shell/Shell.h"
#include "platform/Preferences.h"
#include "platform/TraySetting.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AuthStore;
class AvatarCache;
class BankHolidayStore;
class DetailStore;
struct EarlySnapshotRead;
class HarnessStore;
class TeamDataStore;
class SessionStore;
class SidebarRowSource;
class HiddenStore;
class WorkloadCache;
class IssueStore;
class IssueTextIndex;
class IssueTextSync;
class ManualRefresh;
class MetricsStore;
class ProjectStore;
class OrgConfigStore;
class OrgStore;
class PeopleDatesStore;
class PersonalAccounts;
class StorageHooks;
class StorageSettings;
class SyncActivity;
class Updater;
class UserDatabase;


//! The application's context: every store of the program, made once at start-up in a fixed order
//! and kept for the program's life, the registries features contribute to, and the little state
//! the whole program shares (the update check, where the next main window opens). Nothing else
//! makes a store: windows receive them from here.
//!
//! The order is the one the stores depend on: anything that reads preferences, the data folder or
//! the keychain comes after the move from the older identifier; stores that keep copies of the
//! user's data come after the database; stores that record sync runs after the sync activity. A
//! new store is one line in start().
class AppContext final
{
public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    //! Runs the start-up sequence once: makeStores(), then the token read. Asynchronous only
    //! because the keychain answers over D-Bus.
    QCoro::Task<> start();
    //! Makes every store, once, in order. The token is read from the keychain meanwhile, unless
    //! the read is held (none of the stores needs it when made), and may still be on its way when
    //! this ends; the cached snapshot of the organisation a first window shows starts loading as
    //! soon as the organisation store exists.
    QCoro::Task<> makeStores();
    //! The token read makeStores() began, for its caller to await once (a window can be built
    //! meanwhile); a task that ends at once when it was taken before or never began. After
    //! holdTokenRead(), the read begins here.
    QCoro::Task<> takeTokenRead();
    //! Before makeStores(): the token read is not begun while the stores are made, but by
    //! takeTokenRead(), and the store counts it as under way meanwhile. The launch begins it once its
    //! first window has drawn: the keychain's library loads and its session's key exchange runs on
    //! the main thread, and the first frame needs neither.
    void holdTokenRead() { m_tokenReadHeld = true; }
    //! The cached snapshot's read main() began at launch; the organisation store joins it when it
    //! is made, if it chose the same organisation. Before makeStores().
    void useEarlySnapshotRead(EarlySnapshotRead read);
    bool isStarted() const { return m_started; }
    //! After the features registered (and with them the slices of the organisation settings):
    //! what start-up does with the stored settings read whole.
    void featuresRegistered();

    //! The names of what start() made, in the order it made them.
    const QStringList &madeInOrder() const { return m_made; }

    // The stores, for the program's life once start() has run; asking before is a programming
    // error.
    StorageHooks &hooks() const { return existing(m_hooks); }
    //! The user's preferences of Dovrin's own domain: the one object the program reads and writes
    //! them through, handed to whoever needs them.
    Preferences &preferences() const { return existing(m_preferences); }
    AuthStore &auth() const { return existing(m_auth); }
    SyncActivity &activity() const { return existing(m_activity); }
    ManualRefresh &refresh() const { return existing(m_refresh); }
    UserDatabase &database() const { return existing(m_database); }
    HiddenStore &hidden() const { return existing(m_hidden); }
    //! Each organisation's workload, worked out once per change of its inputs.
    WorkloadCache &workloads() const { return existing(m_workloads); }
    OrgConfigStore &configs() const { return existing(m_configs); }
    //! The public holidays by country and year, behind every count of working days.
    BankHolidayStore &bankHolidays() const { return existing(m_bankHolidays); }
    //! People's start and end dates, time off and working settings, per organisation.
    PeopleDatesStore &peopleDates() const { return existing(m_peopleDates); }
    //! Which logins are personal accounts; the organisation store keeps it up to date.
    PersonalAccounts &personalAccounts() const { return existing(m_personalAccounts); }
    OrgStore &orgs() const { return existing(m_orgs); }
    //! The fetched details (descriptions, comments, checks) of single issues and pull requests.
    DetailStore &details() const { return existing(m_details); }
    //! The delivery histories (merged pull requests) of the organisations.
    MetricsStore &metrics() const { return existing(m_metrics); }
    //! The issue histories of the organisations.
    IssueStore &issues() const { return existing(m_issues); }
    //! The full-text index of issue titles, descriptions and recent comments ("IssueText.sqlite").
    IssueTextIndex &issueText() const { return existing(m_issueText); }
    //! What fills the index after the issue syncs; its clear() erases the index.
    IssueTextSync &issueTextSync() const { return existing(m_issueTextSync); }
    HarnessStore &harnesses() const { return existing(m_harnesses); }
    TeamDataStore &teamData() const { return existing(m_teamData); }
    //! The Claude Code sessions, their tabs and who waits on the user.
    SessionStore &sessions() const { return existing(m_sessions); }
    //! Each owner's open boards and the boards read so far.
    ProjectStore &projects() const { return existing(m_projects); }
    //! The pictures of people and organisations every view draws from.
    AvatarCache &avatars() const { return existing(m_avatars); }
    //! The update check of the program's own version.
    Updater &updater() const { return existing(m_updater); }
    //! The storage pane's model, shared by the settings window's General and Storage pages.
    StorageSettings &storageSettings() const { return existing(m_storageSettings); }

    //! What features plug into: the registries they contribute to, and every store above found
    //! by its type once makeStores() has run. Features are handed the shell, never the context.
    Shell &shell() { return m_shell; }
    const Shell &shell() const { return m_shell; }
    PageRegistry &pages() { return m_shell.pages(); }
    const PageRegistry &pages() const { return m_shell.pages(); }
    IssueListRegistry &issueListPages() { return m_shell.issueListPages(); }
    const IssueListRegistry &issueListPages() const { return m_shell.issueListPages(); }
    DetailPageRegistry &detailPages() { return m_shell.detailPages(); }
    const DetailPageRegistry &detailPages() const { return m_shell.detailPages(); }
    SettingsSectionRegistry &settingsSections() { return m_shell.settingsSections(); }
    OrgSettingsSectionRegistry &orgSettingsSections() { return m_orgSettingsSections; }
    //! How an issue is shown, set by the features that show issues.
    IssueViews &issueViews() { return m_issueViews; }
    const IssueViews &issueViews() const { return m_issueViews; }
    //! The place the next main window opens at.
    PendingNavigation &pendingNavigation() { return m_shell.pendingNavigation(); }
    //! The rows a feature adds to the sidebar's Agents section (the sessions'); null: none.
    SidebarRowSource *sidebarRows() const { return m_shell.sidebarRows(); }

    //! Empties the caches of what was fetched with the signed-out user's token, in order; user
    //! data, organisations and metrics stay. Does nothing while someone is signed in.
    void resetOnSignOut();
    //! What resetOnSignOut() runs, by store name, in order. Stores of GitHub data add their clear
    //! here when they are made.
    void addSignOutReset(QString name, std::function<void()> reset);
    QStringList signOutResetNames() const;

private:
    template<typename Store> static Store &existing(const std::unique_ptr<Store> &store)
    {
        Q_ASSERT_X(store, "AppContext", "a store was asked for before start() made it");
        return *store;
    }
    //! Runs every sign-out reset, in the order they were added.
    void runResets();
    // The keychain read of the token while nobody awaits it.
    std::optional<QCoro::Task<>> m_tokenRead;
    bool m_tokenReadHeld = false;
    //! Notes a step of makeStores(), in madeInOrder() and among the start-up marks.
    void made(const char *name);
    void registerUserDataHooks();
    void makeOrgStore();
    void makeDetailStore();
    void makeMetricsStore();
    void makeIssueStore();
    void makeIssueTextIndex();
    void makeHarnessStore();
    void makeTeamDataStore();
    void makeSessionStore();
    void makeProjectStore();
    void preloadFirstSnapshot();
    //! Makes every store findable through the shell, by its type.
    //! Hands what each store could not write to the sync activity, which the footer's "Not saved" reads.
    void reportUnsaved();
    void provideStores();

    // A plain object that lives exactly as long as the context (which is no QObject itself), for
    // the async guards of its start-up.
    QObject m_lifetime;
    bool m_started = false;
    QStringList m_made;

    // Declared in the order they are made, so they go in reverse: a store never outlives one it
    // holds.
    std::unique_ptr<StorageHooks> m_hooks;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<BankHolidayStore> m_bankHolidays;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<SyncActivity> m_activity;
    std::unique_ptr<ManualRefresh> m_refresh;
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<HiddenStore> m_hidden;
    std::unique_ptr<OrgConfigStore> m_configs;
    std::unique_ptr<PeopleDatesStore> m_peopleDates;
    std::unique_ptr<PersonalAccounts> m_personalAccounts;
    std::unique_ptr<OrgStore> m_orgs;
    std::unique_ptr<DetailStore> m_details;
    std::unique_ptr<MetricsStore> m_metrics;
    std::unique_ptr<IssueStore> m_issues;
    std::unique_ptr<IssueTextIndex> m_issueText;
    std::unique_ptr<IssueTextSync> m_issueTextSync;
    std::unique_ptr<HarnessStore> m_harnesses;
    std::unique_ptr<TeamDataStore> m_teamData;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<ProjectStore> m_projects;
    std::unique_ptr<WorkloadCache> m_workloads;
    std::unique_ptr<AvatarCache> m_avatars;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<StorageSettings> m_storageSettings;

    std::unique_ptr<EarlySnapshotRead> m_earlyRead;

    Shell m_shell;
    IssueViews m_issueViews;
    OrgSettingsSectionRegistry m_orgSettingsSections;

    struct Reset
    {
        QString name;
        std::function<void()> reset;
    };
    QList<Reset> m_signOutResets;
};
