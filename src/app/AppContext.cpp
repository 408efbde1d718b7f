#include "app/AppContext.h"
#include "foundation/Memory.h"

#include "app/PageTable.h"

#include "dates/BankHolidays.h"
#include "dates/PeopleDatesStore.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "details/DetailLogging.h"
#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "foundation/LaunchClock.h"
#include "github/BundleMove.h"
#include "github/PersonalAccounts.h"
#include "harness/HarnessStore.h"
#include "teamdata/TeamDataStore.h"
#include "sessions/SessionStore.h"
#include "sessions/SessionPaths.h"
#include "issues/IssueStore.h"
#include "issues/IssueTextSync.h"
#include "issuetext/IssueTextIndex.h"
#include "boards/ProjectStore.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "metrics/MetricsStore.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "foundation/Version.h"
#include "platform/Preferences.h"
#include "platform/Updater.h"
#include "ui/AvatarCache.h"
#include "storage/HiddenStore.h"
#include "workload/WorkloadCache.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"
#include "storage/UserDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Organisation data (and, later, people's absences) must not be readable by other users of the
// computer. What is made from now on is private as it is made; this repairs what earlier versions
// left readable. Only Dovrin's own folders: the data folder and the preferences' folder.
void makeOwnFilesPrivate()
{
    files::makePrivate(files::dataFolder());
    // Before the context opens its own: the move from the older identifier may write the file.
    const QString preferences = Preferences().fileName();
    files::makePrivate(QFileInfo(preferences).absolutePath());
    // Qt's settings keep the mode of a file that is there when they write it.
    files::preparePrivateFile(preferences);
    // A write cut short by a kill leaves its unfinished file beside the cache, for good unless it
    // goes here: this copy owns the data folder, and nothing of it writes yet. Each session's own
    // folder holds what its programs write and is left alone; the session list beside them is ours.
    QStringList sessionFolders;
    const QDir sessions(SessionStore::sessionsDirectory());
    for (const QString &name : sessions.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        sessionFolders.append(sessions.filePath(name));
    if (const int removed = files::removeStaleTemporaries(files::bundleFolder(), sessionFolders))
        qCInfo(lcApp) << "removed" << removed << "unfinished cache files";
}

} // namespace

AppContext::AppContext()
{
    pageids::describeAll();
}
AppContext::~AppContext() = default;

QCoro::Task<> AppContext::start()
{
    const async::Guard alive(&m_lifetime);
    auto making = makeStores();
    co_await std::move(making);
    if (!alive)
        co_return;
    auto reading = takeTokenRead();
    co_await std::move(reading);
}

void AppContext::useEarlySnapshotRead(EarlySnapshotRead read)
{
    m_earlyRead = std::make_unique<EarlySnapshotRead>(std::move(read));
}

QCoro::Task<> AppContext::takeTokenRead()
{
    if (m_tokenReadHeld && m_auth) {
        m_tokenReadHeld = false;
        return m_auth->load();
    }
    if (!m_tokenRead)
        return []() -> QCoro::Task<> { co_return; }();
    QCoro::Task<> reading = std::move(*m_tokenRead);
    m_tokenRead.reset();
    return reading;
}

QCoro::Task<> AppContext::makeStores()
{
    if (m_started)
        co_return;
    m_started = true;
    makeOwnFilesPrivate();

    // The registry the stores hand their cache clears and user-data figures to as they are made.
    m_hooks = std::make_unique<StorageHooks>();
    // The storage pane's rows, in the order a reader goes through them; a cache added later (the
    // harness documents) follows them.
    m_hooks->setOrder({QStringLiteral("Snapshots"), QStringLiteral("Metrics"), QStringLiteral("Issues"),
                       QStringLiteral("IssueText"), QStringLiteral("WorkLog"), QStringLiteral("Projects"),
                       QStringLiteral("Actions"), QStringLiteral("Details"), QStringLiteral("BankHolidays")});
    made("StorageHooks");

    // The application delegate is made by Application once the stores exist.
    // The "showsMenuBarExtra" preference is read through showsMenuBarExtra.

    // The context goes with its application, which a quit may delete while this waits: after each
    // await, nothing is touched unless the context is still there.
    const async::Guard alive(&m_lifetime);
    auto moving = migrateFromOldBundle();
    co_await std::move(moving);
    if (!alive)
        co_return;
    made("migrateFromOldBundle");
    // Opened after the move, which may have brought the older build's preferences in.
    m_preferences = std::make_unique<Preferences>();
    made("Preferences");
    m_bankHolidays = std::make_unique<BankHolidayStore>(*m_preferences);
    m_bankHolidays->registerStorageHooks(*m_hooks);
    made("BankHolidayStore");

    // Reading the token takes a while (the keychain answers over D-Bus). No store needs it when it
    // is made, so they are all made meanwhile, in their order, and the first window is built
    // before the read is awaited; a launch holds the read until that window has drawn.
    m_auth = std::make_unique<AuthStore>(*m_preferences);
    if (m_tokenReadHeld)
        m_auth->expectLoad();
    else
        m_tokenRead = m_auth->load();
    made("AuthStore");

    m_activity = std::make_unique<SyncActivity>();
    made("SyncActivity");
    // A sync's decoding and merging frees more than it keeps: once an organisation's runs have
    // all ended, that memory goes back to the system rather than staying with the process.
    QObject::connect(m_activity.get(), &SyncActivity::orgChanged, m_activity.get(), [activity = m_activity.get()](const QString &org) {
        if (!activity->isSyncing(org))
            memory::returnFreedPagesSoon();
    });
    // A refused request that did not end the session leaves no run saying that it did.
    QObject::connect(m_auth.get(), &AuthStore::refusalNotConfirmed, m_activity.get(), [activity = m_activity.get()] {
        const QString expired = APIError::unauthorized().message();
        const QString stillSignedIn = AuthStore::refusedButSignedInSentence();
        for (const auto &kinds : activity->runs()) {
            for (const std::shared_ptr<SyncRun> &run : kinds) {
                QStringList restated;
                for (const SyncStep &step : run->steps()) {
                    if (step.state.status == SyncStep::Status::Failed && step.state.message == expired)
                        restated.append(step.id);
                }
                for (const QString &id : std::as_const(restated))
                    run->updateStep(id, [&](SyncStep &each) { each.state = SyncStep::State::failed(stillSignedIn); });
                // Finished again with what happened: the run keeps its steps and says it anew.
                if (run->failure() == expired)
                    run->finish(std::make_exception_ptr(AppError(stillSignedIn)));
            }
        }
    });
    // Every store that fetches an organisation registers its part of the manual refresh here.
    m_refresh = std::make_unique<ManualRefresh>();
    // The histories reach back over the window and the period it is compared with.
    m_refresh->setFetchDays([](int windowDays) { return MetricsWindow{windowDays}.fetchDays(QDateTime::currentDateTimeUtc()); });
    made("ManualRefresh");

    m_database = std::make_unique<UserDatabase>(*m_preferences);
    made("UserDatabase");
    m_hidden = std::make_unique<HiddenStore>(*m_database);
    made("HiddenStore");
    registerUserDataHooks();

    m_configs = std::make_unique<OrgConfigStore>(*m_database, *m_preferences);
    m_configs->provideTo(*m_hooks);
    made("OrgConfigStore");
    m_peopleDates = std::make_unique<PeopleDatesStore>(*m_database);
    m_peopleDates->registerStorageHooks(*m_hooks);
    made("PeopleDatesStore");
    makeOrgStore();
    made("OrgStore");
    preloadFirstSnapshot();
    makeDetailStore();
    made("DetailStore");
    makeMetricsStore();
    made("MetricsStore");
    makeIssueStore();
    made("IssueStore");
    makeIssueTextIndex();
    made("IssueTextIndex");
    makeHarnessStore();
    made("HarnessStore");
    makeTeamDataStore();
    made("TeamDataStore");
    makeSessionStore();
    made("SessionStore");
    makeProjectStore();
    made("ProjectStore");
    m_workloads = std::make_unique<WorkloadCache>(*m_orgs, *m_configs, *m_hidden, *m_preferences);
    // A sync's snapshot of a large organisation takes longer than a frame to work out: the window
    // is given its workloads once a worker has made them.
    m_workloads->setWorksAhead(true);
    made("WorkloadCache");

    m_avatars = std::make_unique<AvatarCache>();
    made("AvatarCache");
    m_updater = std::make_unique<Updater>(dovrinVersion(), *m_preferences);
    made("Updater");

    m_storageSettings = std::make_unique<StorageSettings>(*m_auth, *m_hooks);
    made("StorageSettings");
    reportUnsaved();
    provideStores();
}

void AppContext::reportUnsaved()
{
    SyncActivity *activity = m_activity.get();
    Preferences *preferences = m_preferences.get();
    QObject::connect(preferences, &Preferences::saveErrorChanged, activity, [activity, preferences] {
        activity->setUnsaved(QStringLiteral("Preferences"), preferences->saveError());
    });
    UserDatabase *database = m_database.get();
    QObject::connect(database, &UserDatabase::lastSaveErrorChanged, activity, [activity, database] {
        const QString sentence = database->lastSaveError();
        activity->setUnsaved(QStringLiteral("Your data"), sentence.isEmpty() ? std::nullopt : std::optional(sentence));
    });
    TeamDataStore *team = m_teamData.get();
    QObject::connect(team, &TeamDataStore::saveErrorChanged, activity, [activity, team](const QString &org) {
        activity->setUnsaved(QStringLiteral("Team data changes of ") + org, team->saveError(org));
    });
    DetailStore *details = m_details.get();
    QObject::connect(details, &DetailStore::cacheWriteEnded, activity, [activity, details] {
        activity->setUnsaved(QStringLiteral("Details cache"), details->cacheError());
    });
    SessionStore *sessions = m_sessions.get();
    QObject::connect(sessions, &SessionStore::saveErrorChanged, activity, [activity, sessions] {
        activity->setUnsaved(QStringLiteral("Session list"), sessions->saveError());
    });
    HarnessStore *harnesses = m_harnesses.get();
    auto known = std::make_shared<QSet<std::pair<QString, QString>>>();
    QObject::connect(harnesses, &HarnessStore::cacheErrorChanged, activity,
                     [activity, harnesses, known](const QString &org, const QString &repo) {
                         // Both empty: every harness cache was cleared.
                         const QSet<std::pair<QString, QString>> which
                             = org.isEmpty() && repo.isEmpty() ? *known : QSet<std::pair<QString, QString>>{{org, repo}};
                         for (const auto &[login, name] : which) {
                             const std::optional<QString> sentence = harnesses->cacheError(login, name);
                             activity->setUnsaved(QStringLiteral("Harness cache of ") + name, sentence);
                             if (sentence)
                                 known->insert({login, name});
                             else
                                 known->remove({login, name});
                         }
                     });
}

void AppContext::provideStores()
{
    m_shell.provide(*m_hooks);
    m_shell.provide(*m_preferences);
    m_shell.provide(*m_bankHolidays);
    m_shell.provide(*m_auth);
    m_shell.provide(*m_activity);
    m_shell.provide(*m_refresh);
    m_shell.provide(*m_database);
    m_shell.provide(*m_hidden);
    m_shell.provide(*m_configs);
    m_shell.provide(*m_peopleDates);
    m_shell.provide(*m_personalAccounts);
    m_shell.provide(*m_orgs);
    m_shell.provide(*m_details);
    m_shell.provide(*m_metrics);
    m_shell.provide(*m_issues);
    m_shell.provide(*m_issueText);
    m_shell.provide(*m_issueTextSync);
    m_shell.provide(*m_harnesses);
    m_shell.provide(*m_teamData);
    m_shell.provide(*m_sessions);
    m_shell.provide(*m_projects);
    m_shell.provide(*m_workloads);
    m_shell.provide(*m_avatars);
    m_shell.provide(*m_updater);
    m_shell.provide(*m_storageSettings);
    m_shell.provide(m_issueViews);
    m_shell.provide(m_orgSettingsSections);
}

void AppContext::made(const char *name)
{
    launchclock::mark(name);
    m_made.append(QString::fromLatin1(name));
}

void AppContext::registerUserDataHooks()
{
    HiddenStore *hidden = m_hidden.get();
    UserDatabase *database = m_database.get();
    m_hooks->provideHidden(
        hidden, [hidden] { return int(hidden->keys().size()); },
        [hidden, database] {
            hidden->setKeys({});
            database->deleteAllHidden();
        });
    // Starred organisations belong to the organisation store; until it exists they are read from
    // the database directly.
    m_hooks->provideStars(
        database, [database] { return int(database->loadStarredOrgs().size()); },
        [database] { database->deleteAllStars(); });
    m_hooks->provideStoreSize(database, [database] { return database->storeSize(); });
    QObject::connect(hidden, &HiddenStore::keysChanged, m_hooks.get(), &StorageHooks::notifyUserDataChanged);
}

void AppContext::makeOrgStore()
{
    m_personalAccounts = std::make_unique<PersonalAccounts>(*m_preferences);
    m_orgs = std::make_unique<OrgStore>(*m_auth, *m_activity, *m_database, *m_preferences, *m_personalAccounts);
    if (m_earlyRead)
        m_orgs->adoptEarlySnapshotRead(std::move(*std::exchange(m_earlyRead, nullptr)));
    // Takes over the starred organisations from the database-backed stand-in above.
    m_orgs->registerStorageHooks(*m_hooks);

    // The snapshot is the first part of every manual refresh; the footer's "Updated …" reads it.
    QPointer<OrgStore> orgs = m_orgs.get();
    m_refresh->add(QStringLiteral("OrgStore"), [orgs](ManualRefresh::Request request) -> QCoro::Task<> {
        if (!orgs)
            co_return;
        const OrgStore::RefreshMode mode
            = request.mode == ManualRefresh::Mode::Full ? OrgStore::RefreshMode::Full : OrgStore::RefreshMode::Manual;
        try {
            auto task = orgs->refresh(request.org, mode);
            co_await std::move(task);
        } catch (const CancelledError &) {
            // A cancelled refresh is no failure of the store.
        }
    });
    m_refresh->setSnapshotTime([orgs](const QString &org) -> std::optional<QDateTime> {
        const OrgSnapshot *snapshot = orgs ? orgs->snapshot(org) : nullptr;
        return snapshot ? std::optional<QDateTime>(snapshot->fetchedAt) : std::nullopt;
    });
    ManualRefresh *refresh = m_refresh.get();
    QObject::connect(m_orgs.get(), &OrgStore::snapshotChanged, refresh, [refresh](const QString &login) {
        refresh->notifySnapshot(login);
    });
    addSignOutReset(QStringLiteral("OrgStore"), [orgs] {
        if (orgs)
            orgs->clearCache();
    });
}

void AppContext::makeDetailStore()
{
    m_details = std::make_unique<DetailStore>(*m_auth);
    m_details->registerStorageHooks(*m_hooks);
    // The details kept from the last run show at once; read on a worker meanwhile.
    async::detach(m_details->loadCache(), lcDetails(), QStringLiteral("reading the item detail cache"));
    QPointer<DetailStore> details = m_details.get();
    addSignOutReset(QStringLiteral("DetailStore"), [details] {
        if (details)
            details->removeAll();
    });
}

void AppContext::makeMetricsStore()
{
    // Kept across sign-out, like the organisations: clearing the cache is what empties it.
    m_metrics = std::make_unique<MetricsStore>(*m_auth, *m_activity, *m_personalAccounts);
    m_metrics->registerStorageHooks(*m_hooks);
    m_metrics->registerRefresh(*m_refresh);
}

void AppContext::makeProjectStore()
{
    m_projects = std::make_unique<ProjectStore>(*m_auth, *m_activity, *m_personalAccounts);
    m_projects->registerStorageHooks(*m_hooks);
    // The board investment categories are tracked in is refreshed with the rest.
    m_projects->registerRefresh(*m_refresh, [configs = m_configs.get()](const QString &org) {
        const InvestmentConfig config = investments::effectiveConfig(configs->config(org).get<InvestmentSettings>().investments);
        const InvestmentTracking tracking = config.trackingOrDefault();
        return tracking.kind == InvestmentTracking::Kind::ProjectField ? QList<qint64>{tracking.projectNumber}
                                                                       : QList<qint64>{};
    });
    QPointer<ProjectStore> projects = m_projects.get();
    addSignOutReset(QStringLiteral("ProjectStore"), [projects] {
        if (projects)
            projects->clearCache();
    });
}

void AppContext::makeIssueStore()
{
    m_issues = std::make_unique<IssueStore>(*m_auth, *m_activity, *m_preferences, *m_personalAccounts);
    m_issues->registerStorageHooks(*m_hooks);
    QPointer<IssueStore> issues = m_issues.get();
    addSignOutReset(QStringLiteral("IssueStore"), [issues] {
        if (issues)
            issues->removeAll();
    });
}

void AppContext::makeIssueTextIndex()
{
    // Nothing is opened until the first operation; the storage pane lists it right after the
    // issue histories.
    m_issueText = std::make_unique<IssueTextIndex>();
    m_issueTextSync = std::make_unique<IssueTextSync>(*m_issues, *m_issueText, *m_personalAccounts);
    m_issueTextSync->registerStorageHooks(*m_hooks);
    QPointer<IssueTextSync> textSync = m_issueTextSync.get();
    // Texts follow every issue sync: the issues it brought in or changed are what the index lacks.
    QObject::connect(m_issues.get(), &IssueStore::historySynced, m_issueTextSync.get(), [textSync](const QString &login) {
        if (textSync)
            async::detach(textSync->sync(login), lcApp(), QStringLiteral("syncing issue texts"));
    });
    // A history's first arrival (its cache read at launch) takes up a pass an earlier run left
    // undone; later changes cost a look at a set.
    QObject::connect(m_issues.get(), &IssueStore::historyChanged, m_issueTextSync.get(), [textSync, this](const QString &login) {
        if (textSync && !login.isEmpty() && m_issues->history(login))
            async::detach(textSync->resume(login), lcApp(), QStringLiteral("resuming the issue text sync"));
    });
    // The texts were fetched with the signed-out user's token: erased, and a pass under way
    // writes nothing more (its generation moved).
    addSignOutReset(QStringLiteral("IssueTextIndex"), [textSync] {
        if (textSync)
            async::detach(textSync->clear(), lcApp(), QStringLiteral("erasing the issue search index"));
    });
}

void AppContext::makeHarnessStore()
{
    // The cached indexes are read now, so the harness counts and pages show before any read.
    m_harnesses = std::make_unique<HarnessStore>(*m_auth);
    m_harnesses->registerStorageHooks(*m_hooks);
    QPointer<HarnessStore> harnesses = m_harnesses.get();
    addSignOutReset(QStringLiteral("HarnessStore"), [harnesses] {
        if (harnesses)
            harnesses->reset();
    });
}

void AppContext::makeSessionStore()
{
    m_sessions = std::make_unique<SessionStore>(*m_preferences, m_harnesses.get());
}

void AppContext::featuresRegistered()
{
    // Older builds kept one harness checkout per organisation; the keys now name the harness too.
    // The harnesses are a feature's slice: read once it is registered.
    for (auto it = m_configs->configs().cbegin(); it != m_configs->configs().cend(); ++it)
        if (const std::optional<HarnessConfig> &harness = it.value().get<HarnessSettings>().harness)
            sessionpaths::migrateHarnessPathKeys(it.key(), harness->repo, *m_preferences);
}

void AppContext::makeTeamDataStore()
{
    m_teamData = std::make_unique<TeamDataStore>(*m_harnesses);
    m_teamData->registerStorageHooks(*m_hooks);
    // Each slice's file comes from its registration, which the features make after this.
    m_teamData->setSlices(&m_configs->slices());
    // The harness as stored on this machine: the effective settings are themselves made from the
    // team data.
    QPointer<OrgConfigStore> configs = m_configs.get();
    m_teamData->setSetup([configs](const QString &org) -> std::optional<HarnessConfig> {
        return configs ? configs->configs().value(org).get<HarnessSettings>().harness : std::nullopt;
    });
    m_configs->setTeam(m_teamData.get());
    m_peopleDates->setTeam(m_teamData.get());
    QObject::connect(m_teamData.get(), &TeamDataStore::teamDataChanged, m_configs.get(),
                     [configs = m_configs.get(), people = m_peopleDates.get()](const QString &org) {
                         configs->teamDataChanged(org);
                         people->notifyTeamChanged();
                     });
}

void AppContext::preloadFirstSnapshot()
{
    // The organisation a new window shows first follows from the remembered list and the stars, so
    // its cache is read on a worker from now on, while the token is read and the window is built;
    // the read main() began at launch is joined when it chose the same. The window joins this read
    // instead of starting its own.
    const std::optional<QString> first = OrgStore::chooseOrganisation(m_orgs->orgs(), m_orgs->starredOrganisations());
    if (!first)
        return;
    auto loading = m_orgs->loadSnapshot(*first);
    Q_UNUSED(loading)
}

void AppContext::resetOnSignOut()
{
    if (m_auth && m_auth->isSignedIn())
        return;
    // A session GitHub ended goes the way of a sign-out: what its token fetched is emptied, so
    // nothing of it stays on disk or shows to whoever signs in next.
    runResets();
}

void AppContext::runResets()
{
    for (const Reset &reset : std::as_const(m_signOutResets))
        reset.reset();
}

void AppContext::addSignOutReset(QString name, std::function<void()> reset)
{
    m_signOutResets.append(Reset{std::move(name), std::move(reset)});
}

QStringList AppContext::signOutResetNames() const
{
    QStringList names;
    for (const Reset &reset : m_signOutResets)
        names.append(reset.name);
    return names;
}
