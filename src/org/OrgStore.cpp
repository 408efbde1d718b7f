#include "org/OrgStore.h"

#include "foundation/AsyncGuard.h"
#include "foundation/AsyncSignals.h"
#include "foundation/AsyncWork.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "foundation/LaunchClock.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "org/OrgListQuery.h"
#include "platform/Preferences.h"
#include "storage/CacheStep.h"
#include "storage/SharedCacheReads.h"
#include "storage/StorageSettings.h"
#include "storage/UserDatabase.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

// Members and teams change slowly: an automatic refresh fetches them at most hourly.
constexpr qint64 peopleMaxAgeSeconds = 3600;
// A delta is only trusted on top of a full fetch made within the last day.
constexpr qint64 fullFetchMaxAgeSeconds = 86400;
// A delta reaches back a little before the last fetch, so edits made during it are not missed.
constexpr qint64 deltaOverlapSeconds = 300;
// The step of a run that saves its snapshot on this computer.

// Runs on a worker thread: reads and decodes one snapshot file. The json values live and die
// here, on the thread that parsed them; only the plain record crosses back. A damaged cache is not
// the user's problem: the next refresh is a full fetch and replaces the file.
std::optional<OrgSnapshot> readSnapshotFile(const QString &path)
{
    launchclock::markThread("snapshot read begins");
    std::optional<OrgSnapshot> snapshot = decodeCacheFile<OrgSnapshot>(path, lcOrg());
    launchclock::markThread("snapshot decoded");
    return snapshot;
}

// The organisation list as the preferences remember it; none when there is none or it cannot be
// read.
std::optional<QList<Organisation>> rememberedOrgs(const Preferences &preferences)
{
    if (!preferences.contains(OrgStore::orgsKey))
        return std::nullopt;
    try {
        return json::decode<QList<Organisation>>(preferences.bytesValue(OrgStore::orgsKey));
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

// The organisation a new window shows first, chosen as the store will choose it once made, from
// what the preferences and the user's store hold; none when either cannot be read.
std::optional<QString> rememberedFirstOrganisation()
{
    const std::optional<QSet<QString>> stars = UserDatabase::readStarredOrgs(UserDatabase::defaultStorePath());
    if (!stars)
        return std::nullopt;
    const Preferences preferences;
    const std::optional<QList<Organisation>> orgs = rememberedOrgs(preferences);
    if (!orgs)
        return std::nullopt;
    return OrgStore::chooseOrganisation(*orgs, OrgStore::starredAmong(*orgs, *stars));
}

// The snapshot file changed last, or none.
QString newestSnapshotFile()
{
    const QFileInfoList files = QDir(OrgStore::snapshotFolder())
                                    .entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : files.first().filePath();
}

// The snapshots as the storage pane lists them; their folder is where the store writes them.
CacheEntry snapshotCache()
{
    return CacheEntry{
        .id = QStringLiteral("Snapshots"),
        .title = QStringLiteral("Workload snapshots"),
        .detail = QStringLiteral("Members, teams, open and recently merged PRs, and open issues, per org"),
        .location = QStringLiteral("Snapshots"),
    };
}

} // namespace

QString OrgStore::personalAccountDescription()
{
    return QStringLiteral("Your personal account");
}

OrgStore::OrgStore(AuthStore &auth, SyncActivity &activity, UserDatabase &database, Preferences &preferences,
    PersonalAccounts &accounts, QObject *parent)
    : OrgStore(auth, activity, database, preferences, accounts, gitHubFetchers(), parent)
{ }

OrgStore::OrgStore(AuthStore &auth, SyncActivity &activity, UserDatabase &database, Preferences &preferences,
    PersonalAccounts &accounts, Fetchers fetchers, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_activity(activity)
    , m_database(database)
    , m_preferences(preferences)
    , m_accounts(accounts)
    , m_fetchers(std::move(fetchers))
{
    m_cacheWriter.setMaxThreadCount(1);
    // The fetches still under way end as the store goes, without reaching it.
    async::endWithOwner(this, m_lifetime);
    m_starred = m_database.loadStarredOrgs();
    const QPointer<OrgStore> self(this);
    m_database.addListener([self] {
        if (self)
            self->setStarred(self->m_database.loadStarredOrgs());
    });
    loadRememberedOrgs();
}

OrgStore::~OrgStore()
{
    // A write under way finishes before the store goes; the ones queued behind it still run.
    waitForCacheWrites();
}

void OrgStore::loadRememberedOrgs()
{
    std::optional<QList<Organisation>> remembered = rememberedOrgs(m_preferences);
    if (!remembered)
        return; // stays empty until the list is loaded from GitHub
    QList<Organisation> orgs = std::move(*remembered);
    QSet<QString> personal;
    for (const Organisation &org : std::as_const(orgs)) {
        if (org.isUser.value_or(false))
            personal.insert(org.login);
    }
    m_accounts.set(personal);
    setOrgs(std::move(orgs));
}

// --- State ----------------------------------------------------------------------------------

const OrgSnapshot *OrgStore::snapshot(const QString &login) const
{
    const auto it = m_snapshots.constFind(login);
    return it == m_snapshots.cend() ? nullptr : &*it;
}

std::optional<QString> OrgStore::error(const QString &key) const
{
    const auto it = m_errors.constFind(key);
    if (it == m_errors.cend())
        return std::nullopt;
    return *it;
}

std::optional<Organisation> OrgStore::organisation(const QString &login) const
{
    for (const Organisation &org : m_orgs) {
        if (org.login == login)
            return org;
    }
    return std::nullopt;
}

QList<Organisation> OrgStore::starredAmong(const QList<Organisation> &orgs, const QSet<QString> &starred)
{
    QList<Organisation> out;
    for (const Organisation &org : orgs) {
        if (starred.contains(org.login))
            out.append(org);
    }
    return out;
}

QDateTime OrgStore::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void OrgStore::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

void OrgStore::setOrgs(QList<Organisation> orgs)
{
    if (orgs == m_orgs)
        return;
    m_orgs = std::move(orgs);
    Q_EMIT orgsChanged();
}

void OrgStore::setStarred(QSet<QString> starred)
{
    if (starred == m_starred)
        return;
    m_starred = std::move(starred);
    Q_EMIT starredChanged();
}

void OrgStore::setLoadingOrgs(bool loading)
{
    if (loading == m_loadingOrgs)
        return;
    m_loadingOrgs = loading;
    Q_EMIT loadingOrgsChanged(loading);
}

void OrgStore::setError(const QString &key, std::optional<QString> sentence)
{
    if (sentence) {
        const auto it = m_errors.constFind(key);
        if (it != m_errors.cend() && *it == *sentence)
            return;
        m_errors.insert(key, *sentence);
    } else if (m_errors.remove(key) == 0) {
        return;
    }
    Q_EMIT errorsChanged();
}

void OrgStore::putSnapshot(const QString &login, OrgSnapshot snapshot)
{
    m_snapshots.insert(login, std::move(snapshot));
    ++m_revisions[login];
    Q_EMIT snapshotChanged(login);
}

void OrgStore::setRefreshing(const QString &login, bool refreshing)
{
    const bool changed = refreshing ? !m_refreshing.contains(login) : m_refreshing.contains(login);
    if (!changed)
        return;
    if (refreshing)
        m_refreshing.insert(login);
    else
        m_refreshing.remove(login);
    Q_EMIT refreshingChanged();
}

// --- Stars and the organisation list --------------------------------------------------------

void OrgStore::toggleStar(const Organisation &org)
{
    QSet<QString> starred = m_starred;
    const bool star = !starred.contains(org.login);
    if (star)
        starred.insert(org.login);
    else
        starred.remove(org.login);
    setStarred(std::move(starred));
    m_database.setStarred(org.login, star);
}

Organisation OrgStore::personalEntry(const Viewer &viewer)
{
    Organisation entry;
    entry.id = QStringLiteral("user:") + viewer.login;
    entry.login = viewer.login;
    entry.name = viewer.name;
    entry.avatarUrl = viewer.avatarUrl;
    entry.description = personalAccountDescription();
    entry.isUser = true;
    return entry;
}

std::optional<QString> OrgStore::chooseOrganisation(const QList<Organisation> &orgs, const QList<Organisation> &starred)
{
    if (!starred.isEmpty())
        return starred.first().login;
    for (const Organisation &org : orgs)
        if (!org.isUser.value_or(false))
            return org.login;
    if (!orgs.isEmpty())
        return orgs.first().login;
    return std::nullopt;
}

QList<Organisation> OrgStore::sortedByDisplayName(QList<Organisation> orgs)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(orgs.begin(), orgs.end(), [&collator](const Organisation &a, const Organisation &b) {
        return collator.compare(a.displayName(), b.displayName()) < 0;
    });
    return orgs;
}

QCoro::Task<> OrgStore::loadOrganisations(CancellationToken token)
{
    const async::Guard alive(this);
    auto asking = m_auth.readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!alive)
        co_return;
    if (!api)
        co_return;
    const async::Work work(this, m_generation, lcOrg(), QStringLiteral("OrgStore (%1)").arg(orgsErrorKey),
                           sentences());
    setLoadingOrgs(true);
    // However the load ends, unless the store has gone meanwhile.
    const auto loaded = qScopeGuard([this, guard = work.guard()] {
        if (guard.ownerAlive())
            setLoadingOrgs(false);
    });
    // The user and the list side by side. The user is the auth store's fetch, joined when the
    // window has asked for it already, so start-up sends the question once. Tasks are named
    // before they are awaited: GCC 12 may destroy temporaries of an awaited expression twice.
    AuthStore *auth = &m_auth;
    // The load ends with its asker or with the store, whichever goes first.
    const CancellationToken ending = m_lifetime.child();
    const CancellationRegistration following = token.onCancel([ending] { ending.cancel(); });
    QCoro::Task<std::tuple<Viewer, QList<Organisation>>> both = async::whenAll(
        ending, [auth](CancellationToken child) { return auth->fetchViewer(std::move(child)); },
        [api = *api, fetch = m_fetchers.organisations](CancellationToken child) { return fetch(api, std::move(child)); });
    auto loading = work.then(
        std::move(both),
        [&](std::tuple<Viewer, QList<Organisation>> answer) {
            auto &[viewer, fetched] = answer;
            QList<Organisation> orgs { personalEntry(viewer) };
            orgs.append(sortedByDisplayName(std::move(fetched)));
            m_accounts.set({ viewer.login });
            setError(orgsErrorKey, std::nullopt);
            m_preferences.setValue(orgsKey, json::encode(orgs));
            setOrgs(std::move(orgs));
        },
        [&](const QString &sentence) { setError(orgsErrorKey, sentence); });
    co_await std::move(loading);
}

// --- Snapshots ------------------------------------------------------------------------------

QString OrgStore::snapshotFolder()
{
    return snapshotCache().path();
}

QString OrgStore::snapshotPath(QStringView login)
{
    return snapshotFolder() + QLatin1Char('/') + files::cacheFileName(login) + QStringLiteral(".json");
}

EarlySnapshotRead OrgStore::startEarlySnapshotRead()
{
    // The organisation a window shows is, as a rule, the one refreshed last: the newest file starts
    // decoding at once, on a worker of its own, and is used when the choice agrees. Listing the
    // folder here costs less than the worker's own start-up would delay it.
    const QString guess = newestSnapshotFile();
    QFuture<std::optional<OrgSnapshot>> guessed;
    if (!guess.isEmpty())
        guessed = QtConcurrent::run(readSnapshotFile, guess);
    auto chosen = std::make_shared<std::promise<std::optional<QString>>>();
    EarlySnapshotRead early;
    early.login = chosen->get_future().share();
    early.read = QtConcurrent::run([chosen, guess, guessed]() -> std::optional<OrgSnapshot> {
        std::optional<QString> login;
        try {
            login = rememberedFirstOrganisation();
        } catch (...) {
            // Whatever stops the choice leaves it to the store.
        }
        chosen->set_value(login);
        if (!login)
            return std::nullopt;
        const QString path = snapshotPath(*login);
        return path == guess ? guessed.result() : readSnapshotFile(path);
    });
    return early;
}

void OrgStore::adoptEarlySnapshotRead(EarlySnapshotRead read)
{
    m_earlyRead = std::move(read);
}

QCoro::Task<> OrgStore::loadSnapshot(QString login)
{
    if (m_snapshots.contains(login))
        co_return;
    const QString path = snapshotPath(login);
    // No file (the usual case for a new organisation) is settled here, without a worker.
    if (!QFileInfo::exists(path))
        co_return;
    const auto under = m_loads.constFind(login);
    const bool started = under == m_loads.cend();
    QFuture<std::optional<OrgSnapshot>> load;
    if (started) {
        // The read begun at launch, when it chose this organisation; the choice is made in a moment
        // of the worker's time, long before any store exists.
        std::optional<EarlySnapshotRead> early = std::exchange(m_earlyRead, std::nullopt);
        if (early && early->login.get() == login)
            load = early->read;
        else
            load = QtConcurrent::run(readSnapshotFile, path);
        m_loads.insert(login, SnapshotLoad{load, async::Guard(this, m_generation)});
    } else {
        load = under->read;
    }
    const async::Guard guard(this, m_generation);
    // Settled rather than awaited directly, so the snapshot always arrives on a later turn of the
    // event loop: a read that happens to finish at once must not land inside this call, in the
    // middle of whatever the caller is doing.
    auto finishing = async::settled(load);
    co_await std::move(finishing);
    if (!guard.ownerAlive())
        co_return;
    std::optional<OrgSnapshot> snapshot = load.result();
    if (started)
        m_loads.remove(login);
    // A refresh may have landed, or the store been cleared, while the file was decoded: both win.
    if (snapshot && guard && !m_snapshots.contains(login))
        putSnapshot(login, std::move(*snapshot));
}

bool OrgStore::settleLoad(const QString &login, std::chrono::milliseconds wait)
{
    const auto under = m_loads.constFind(login);
    if (under == m_loads.cend() || m_snapshots.contains(login) || !under->guard)
        return m_snapshots.contains(login);
    // The decode runs on its worker meanwhile; this thread has nothing better to draw.
    const QDeadlineTimer deadline(wait);
    while (!under->read.isFinished() && !deadline.hasExpired())
        QThread::usleep(200);
    if (under->read.isFinished()) {
        // The read's own delivery comes later and finds the snapshot kept: it keeps nothing twice.
        std::optional<OrgSnapshot> snapshot = under->read.result();
        if (snapshot)
            putSnapshot(login, std::move(*snapshot));
    }
    return m_snapshots.contains(login);
}

OrgStore::Plan OrgStore::planFor(
    const std::optional<OrgSnapshot> &previous, RefreshMode mode, qint64 lookbackDays, const QDateTime &now)
{
    Plan plan;
    if (!previous || mode == RefreshMode::Full)
        return plan;
    // A time ahead of the clock (a clock that was wrong, a damaged cache) is no time at all: a
    // delta would ask for what changed since then, and an age below zero never grows old.
    const auto known = [&now](const std::optional<QDateTime> &at) { return at && *at <= now; };
    if (!known(previous->fetchedAt) || (previous->fullFetchedAt && !known(previous->fullFetchedAt)))
        return plan;
    if (mode == RefreshMode::Automatic)
        plan.people = !known(previous->peopleFetchedAt) || previous->peopleFetchedAt->secsTo(now) > peopleMaxAgeSeconds;
    if (known(previous->fullFetchedAt) && previous->fullFetchedAt->secsTo(now) < fullFetchMaxAgeSeconds
        && previous->lookbackDays == lookbackDays)
        plan.changesSince = previous->fetchedAt.addSecs(-deltaOverlapSeconds);
    return plan;
}

qint64 OrgStore::lookbackDays(const Preferences &preferences)
{
    const qint64 days = preferences.get<qint64>(lookbackDaysKey, defaultLookbackDays);
    // The settings offer 1 to 90 days; a value stored by hand beyond them is held to them.
    if (days < minLookbackDays)
        return defaultLookbackDays;
    return std::min(days, maxLookbackDays);
}

QCoro::Task<> OrgStore::refresh(QString login, RefreshMode mode, CancellationToken token)
{
    const async::Guard alive(this);
    QCoro::Task<> loading = loadSnapshot(login);
    co_await std::move(loading);
    if (!alive)
        co_return;
    auto asking = m_auth.readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!alive)
        co_return;
    if (!api || m_refreshing.contains(login))
        co_return;
    setRefreshing(login, true);

    const async::Guard guard(this, m_generation);
    std::optional<OrgSnapshot> previous;
    if (const OrgSnapshot *current = snapshot(login))
        previous = *current;
    const Plan plan = planFor(previous, mode, lookbackDays(m_preferences), now());
    const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Workload, login);
    // The fetch ends with its asker or with the store, whichever goes first.
    const CancellationToken work = m_lifetime.child();
    const CancellationRegistration following = token.onCancel([work] { work.cancel(); });

    std::exception_ptr failure;
    try {
        // The owner's kind is read here, on the main thread, and handed to the fetch as a value.
        QCoro::Task<OrgSnapshot> fetching = m_fetchers.snapshot(
            *api, login, m_accounts.ownerKind(login), lookbackDays(m_preferences), std::move(previous), plan, run, work);
        OrgSnapshot fetched = co_await std::move(fetching);
        if (!guard.ownerAlive()) {
            run->finish();
            co_return;
        }
        std::optional<QFuture<std::optional<QString>>> written;
        if (guard) {
            putSnapshot(login, fetched);
            setError(login, std::nullopt);
            written = queueCacheWrite(login, std::move(fetched));
            cachestep::begin(*run);
        }
        setRefreshing(login, false);
        // The refresh ends once the cache is on disk; the window has the snapshot already, and the
        // main thread is free meanwhile. A write that failed is no failure of the fetch, but
        // must not pass for a success either: the run ends with its sentence as a warning.
        if (written) {
            const std::optional<QString> unsaved = co_await *written;
            cachestep::end(*run, unsaved);
        }
        run->finish();
        co_return;
    } catch (const CancelledError &) {
        run->finish(std::current_exception());
        if (guard.ownerAlive())
            setRefreshing(login, false);
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The run shows the failure before the store acts on it (which may sign out and clear).
        run->finish(failure);
        if (!guard.ownerAlive())
            co_return;
        setRefreshing(login, false);
        if (guard) {
            QCoro::Task<> recording = recordError(failure, login);
            co_await std::move(recording);
        }
    }
}

QFuture<std::optional<QString>> OrgStore::queueCacheWrite(const QString &login, OrgSnapshot snapshot)
{
    CacheWrites &writes = m_cacheWrites[login];
    if (!writes.latest)
        writes.latest = std::make_shared<std::atomic<quint64>>(0);
    const CacheWriteTicket ticket{writes.latest, writes.latest->fetch_add(1) + 1, m_diskGeneration,
                                  m_diskGeneration->load()};
    auto write = [path = snapshotPath(login), snapshot = std::move(snapshot), ticket] { return writeCacheFile(path, snapshot, ticket); };
    // One worker runs the writes in the order they were queued, so an older snapshot never lands
    // after a newer one. Not a continuation of the write before: one attached while that write
    // ends can run twice in this version of Qt.
    writes.last = QtConcurrent::run(&m_cacheWriter, std::move(write));
    return *writes.last;
}

void OrgStore::waitForCacheWrites()
{
    for (CacheWrites &writes : m_cacheWrites)
        if (writes.last)
            writes.last->waitForFinished();
}

std::optional<QString> OrgStore::writeCacheFile(const QString &path, const OrgSnapshot &snapshot,
                                                const CacheWriteTicket &ticket)
{
    // A write that a later one was queued behind meanwhile, or that a clear overtook, is dropped.
    if (!ticket.isCurrent())
        return std::nullopt;
    const QByteArray bytes = json::encode(snapshot);
    if (!ticket.isCurrent())
        return std::nullopt;
    try {
        files::writeAtomically(path, bytes);
    } catch (const FileError &error) {
        // The old file stays; the next successful refresh writes it again.
        qCWarning(lcOrg).noquote() << "the snapshot cache could not be written:" << error.message();
        return error.message();
    }
    return std::nullopt;
}

bool OrgStore::CacheWriteTicket::isCurrent() const
{
    return latest->load() == number && diskGeneration->load() == generation;
}

QCoro::Task<> OrgStore::refreshIfStale(QString login, double maxAgeSeconds, CancellationToken token)
{
    const async::Guard alive(this);
    QCoro::Task<> loading = loadSnapshot(login);
    co_await std::move(loading);
    if (!alive)
        co_return;
    if (const OrgSnapshot *current = snapshot(login)) {
        const double age = double(current->fetchedAt.msecsTo(now())) / 1000.0;
        // Fetched "in the future" is as good as never: it must not hold every refresh back.
        if (age >= 0 && age < maxAgeSeconds)
            co_return;
        // Waiting costs nothing when there is a snapshot to show meanwhile.
        if (m_auth.isRateLimitLow())
            co_return;
    }
    QCoro::Task<> refreshing = refresh(login, RefreshMode::Automatic, token);
    co_await std::move(refreshing);
}

void OrgStore::deleteSnapshotFolder()
{
    // Writes still queued are dropped and the one under way is waited for, so no file comes back
    // after the folder has gone.
    ++*m_diskGeneration;
    waitForCacheWrites();
    storage::removeInsideDataFolder(snapshotFolder());
}

void OrgStore::removeSnapshots()
{
    m_generation.bump();
    m_earlyRead.reset();
    const bool hadSnapshots = !m_snapshots.isEmpty();
    m_snapshots.clear();
    for (auto it = m_revisions.begin(); it != m_revisions.end(); ++it)
        ++it.value();
    if (hadSnapshots)
        Q_EMIT snapshotChanged(QString());
    if (!m_errors.isEmpty()) {
        m_errors.clear();
        Q_EMIT errorsChanged();
    }
    deleteSnapshotFolder();
}

void OrgStore::clearCache()
{
    removeSnapshots();
    setOrgs({});
    m_activity.removeAll();
    m_preferences.remove(orgsKey);
}

async::SentenceFilter OrgStore::sentences()
{
    // Not a coroutine itself: the filter may go before the sentence is known, its arguments not.
    return [self = QPointer<OrgStore>(this)](std::exception_ptr failure, std::optional<QString> sentence) {
        return keptSentence(self, std::move(failure), std::move(sentence));
    };
}

QCoro::Task<std::optional<QString>> OrgStore::keptSentence(QPointer<OrgStore> self, std::exception_ptr failure,
                                                           std::optional<QString> sentence)
{
    if (!self)
        co_return std::nullopt;
    const QPointer<AuthStore> auth(&self->m_auth);
    const bool refused = APIError::refusesToken(failure);
    QCoro::Task<std::optional<QString>> keeping = auth->sentenceToKeep(std::move(failure), std::move(sentence));
    std::optional<QString> kept = co_await std::move(keeping);
    // GitHub refused the token again when asked: the account is signed out for good and what was
    // fetched with it goes too, the remembered user and organisation list included.
    if (refused && self && auth && !auth->token()) {
        QCoro::Task<> signingOut = auth->signOut();
        co_await std::move(signingOut);
        if (self)
            self->clearCache();
        co_return std::nullopt;
    }
    co_return kept;
}

QCoro::Task<> OrgStore::recordError(std::exception_ptr error, QString key)
{
    const async::Work routing(this, m_generation, lcOrg(), QStringLiteral("OrgStore (%1)").arg(key),
                              sentences());
    auto failing = routing.fail(std::move(error), [this, key](const QString &sentence) { setError(key, sentence); });
    co_await std::move(failing);
}

void OrgStore::registerStorageHooks(StorageHooks &hooks)
{
    CacheEntry snapshots = snapshotCache();
    snapshots.clear = [this] { removeSnapshots(); };
    hooks.registerCache(this, std::move(snapshots));
    hooks.onClearOrgCache(this, [this] { clearCache(); });
    hooks.provideStars(
        this, [this] { return int(m_starred.size()); },
        [this] {
            m_database.deleteAllStars();
            setStarred({});
        });
}

OrgStore::Fetchers OrgStore::gitHubFetchers()
{
    return Fetchers {
        // The store holds the run until the fetch has ended, so the reference stays good.
        [](GitHubAPI api, QString login, OwnerKind owner, qint64 lookback, std::optional<OrgSnapshot> previous,
            Plan plan, std::shared_ptr<SyncRun> run, CancellationToken token) {
            return fetchSnapshot(std::move(api), std::move(login), owner, lookback, std::move(previous),
                std::move(plan), *run, std::move(token));
        },
        [](GitHubAPI api, CancellationToken token) {
            return fetchViewerOrganisations(std::move(api), RequestContext(token));
        },
    };
}
