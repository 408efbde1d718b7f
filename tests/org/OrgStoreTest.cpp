#include "org/OrgStore.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/Viewer.h"
#include "github/PersonalAccounts.h"
#include "github/TokenKeychain.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

using Mode = OrgStore::RefreshMode;

QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// What the store asked the fetch for.
struct FetchCall
{
    QString login;
    OwnerKind owner = OwnerKind::Organisation;
    qint64 lookbackDays = 0;
    std::optional<OrgSnapshot> previous;
    OrgStore::Plan plan;
    std::shared_ptr<SyncRun> run;
};

OrgSnapshot snapshotOf(
    const QString &login, const QDateTime &fetchedAt, const QString &prTitle = QStringLiteral("Fix"))
{
    OrgSnapshot s;
    s.orgLogin = login;
    s.fetchedAt = fetchedAt;
    s.peopleFetchedAt = fetchedAt;
    s.fullFetchedAt = fetchedAt;
    s.lookbackDays = 14;
    s.members = { Person { QStringLiteral("alice"), QStringLiteral("Alice"), std::nullopt } };
    PullRequest pr;
    pr.id = QStringLiteral("PR_") + login;
    pr.number = 1;
    pr.title = prTitle;
    pr.url = QUrl(QStringLiteral("https://github.com/%1/api/pull/1").arg(login));
    pr.repo = login + QStringLiteral("/api");
    pr.state = QStringLiteral("OPEN");
    pr.createdAt = fetchedAt.addDays(-1);
    pr.updatedAt = fetchedAt;
    s.openPullRequests = { pr };
    return s;
}

// Stands in for GitHub behind the store: records each call and answers as the test says.
class FakeFetch
{
public:
    QList<FetchCall> calls;
    //! The snapshot to return, or a throw.
    std::function<OrgSnapshot(const FetchCall &)> answer = [](const FetchCall &call) {
        return snapshotOf(call.login, QDateTime::currentDateTimeUtc().addSecs(-1));
    };
    //! When set, a fetch waits for release() before it answers.
    bool hold = false;
    //! When set, a fetch waits until its token is cancelled, as a request GitHub never answers.
    bool holdUntilCancelled = false;
    QList<Organisation> organisations;
    std::optional<APIError> organisationsError;

    OrgStore::Fetchers fetchers()
    {
        return OrgStore::Fetchers {
            [this](GitHubAPI, QString login, OwnerKind owner, qint64 lookbackDays, std::optional<OrgSnapshot> previous,
                OrgStore::Plan plan, std::shared_ptr<SyncRun> run, CancellationToken token) {
                return fetch(this,
                    FetchCall { std::move(login), owner, lookbackDays, std::move(previous), plan, std::move(run) },
                    std::move(token));
            },
            [this](GitHubAPI, CancellationToken) { return fetchOrganisations(this); },
        };
    }

    void release() { m_released.cancel(); }

private:
    static QCoro::Task<OrgSnapshot> fetch(FakeFetch *self, FetchCall call, CancellationToken token)
    {
        self->calls.append(call);
        call.run->addStep(QStringLiteral("members"), QStringLiteral("Members"));
        if (self->holdUntilCancelled)
            co_await async::sleepFor(std::chrono::hours(1), token);
        if (self->hold) {
            try {
                co_await async::sleepFor(std::chrono::hours(1), self->m_released);
            } catch (const CancelledError &) { }
        }
        token.throwIfCancelled();
        co_return self->answer(call);
    }

    static QCoro::Task<QList<Organisation>> fetchOrganisations(FakeFetch *self)
    {
        co_await async::sleepFor(std::chrono::milliseconds(0));
        if (self->organisationsError)
            throw *self->organisationsError;
        co_return self->organisations;
    }

    CancellationToken m_released;
};

Organisation org(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Organisation { QStringLiteral("O_") + login, login, std::move(name), std::nullopt, std::nullopt,
        std::nullopt };
}

QStringList loginsOf(const QList<Organisation> &orgs)
{
    QStringList out;
    for (const Organisation &o : orgs)
        out.append(o.login);
    return out;
}

void writeCache(const QString &login, const OrgSnapshot &snapshot)
{
    files::writeAtomically(OrgStore::snapshotPath(login), json::encode(snapshot));
}

QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

class OrgStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_database = std::make_unique<UserDatabase>(m_preferences);
        m_auth.setToken(QStringLiteral("test-token"));
    }

    std::unique_ptr<OrgStore> makeStore()
    {
        auto store = std::make_unique<OrgStore>(
            m_auth, m_activity, *m_database, m_preferences, m_accounts, m_fake.fetchers());
        return store;
    }

    void reportBudget(qint64 limit, qint64 remaining, const QDateTime &resetAt)
    {
        m_auth.api()->onRateLimit(RateLimit { 1, remaining, limit, resetAt });
    }

    static bool inKeyring() { return qEnvironmentVariable("DOVRIN_IN_KEYRING") == u"1"; }

    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts { m_preferences };
    std::unique_ptr<UserDatabase> m_database;
    FakeFetch m_fake;
};

} // namespace

// --- The organisation list ----------------------------------------------------------------------

TEST_F(OrgStoreTest, OrganisationListPutsThePersonalAccountFirstThenSortsByDisplayName)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    m_auth.setToken(sim.issueToken());

    struct Case
    {
        const char *name;
        QList<Organisation> fromGitHub;
        QStringList expected;
    };
    const Case cases[] = {
        { "logins only", { org("zeta"), org("Acme"), org("beta") }, { "mara", "Acme", "beta", "zeta" } },
        { "names before logins",
            { org("zz", QStringLiteral("Beta Corp")), org("alpha", QString()), org("cobalt"),
                org("aaa", QStringLiteral("Zulu")) },
            { "mara", "alpha", "zz", "cobalt", "aaa" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_fake.organisations = c.fromGitHub;
        auto store = makeStore();
        async::runToCompletion(store->loadOrganisations());
        EXPECT_EQ(loginsOf(store->orgs()), c.expected);
        EXPECT_FALSE(store->isLoadingOrgs());
        EXPECT_EQ(store->error(OrgStore::orgsErrorKey), std::nullopt);
    }

    auto store = makeStore();
    const Organisation &personal = store->orgs().at(0);
    EXPECT_EQ(personal.id, QStringLiteral("user:mara"));
    EXPECT_EQ(personal.description, QStringLiteral("Your personal account"));
    EXPECT_EQ(personal.isUser, true);
    EXPECT_EQ(store->orgs().at(1).isUser, std::nullopt);
    EXPECT_TRUE(m_accounts.contains(u"mara"));
    EXPECT_FALSE(m_accounts.contains(u"cobalt"));

    // Each fetch is told its owner's kind, in any letter case of the login.
    m_fake.calls.clear();
    for (const char *login : { "mara", "MARA", "cobalt" })
        async::runToCompletion(store->refresh(QString::fromLatin1(login), Mode::Manual));
    ASSERT_EQ(m_fake.calls.size(), 3);
    EXPECT_EQ(m_fake.calls[0].owner, OwnerKind::PersonalAccount);
    EXPECT_EQ(m_fake.calls[1].owner, OwnerKind::PersonalAccount);
    EXPECT_EQ(m_fake.calls[2].owner, OwnerKind::Organisation);
}

TEST_F(OrgStoreTest, RememberedListIsRestoredBeforeAnyRequest)
{
    QList<Organisation> remembered {
        OrgStore::personalEntry(Viewer { QStringLiteral("lee"), std::nullopt, std::nullopt }), org("acme")
    };
    m_preferences.setValue(OrgStore::orgsKey, json::encode(remembered));
    m_auth.setToken(std::nullopt);

    auto store = makeStore();
    EXPECT_EQ(store->orgs(), remembered);
    EXPECT_EQ(store->organisation(QStringLiteral("acme")), org("acme"));
    EXPECT_EQ(store->organisation(QStringLiteral("ACME")), std::nullopt);
    EXPECT_TRUE(m_accounts.contains(u"lee"));
    EXPECT_FALSE(m_accounts.contains(u"acme"));
    // And kept for the next start.
    EXPECT_EQ(m_preferences.stringListValue(PersonalAccounts::preferenceKey), QStringList { QStringLiteral("lee") });

    // Without a token nothing is fetched and nothing changes.
    async::runToCompletion(store->loadOrganisations());
    EXPECT_EQ(store->orgs(), remembered);

    // A remembered list that does not read is ignored.
    m_preferences.setValue(OrgStore::orgsKey, QByteArray("[{\"login\":1}]"));
    EXPECT_TRUE(makeStore()->orgs().isEmpty());
}

TEST_F(OrgStoreTest, RequestsAskedForWhileTheKeychainIsReadWaitForItsAnswer)
{
    if (!inKeyring())
        GTEST_SKIP() << "reads the keychain item: run through ctest";
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    m_fake.organisations = { org("acme") };
    struct Case
    {
        const char *name;
        bool tokenKept;
    };
    for (const Case &c : { Case { "a token in the keychain", true }, Case { "none", false } }) {
        SCOPED_TRACE(c.name);
        if (c.tokenKept)
            async::runToCompletion(saveKeychainToken(sim.issueToken()));
        else
            async::runToCompletion(deleteKeychainToken());
        m_preferences.remove(OrgStore::orgsKey);
        m_fake.calls.clear();
        AuthStore auth(m_preferences);
        OrgStore store(auth, m_activity, *m_database, m_preferences, m_accounts, m_fake.fetchers());

        // A window shown at start-up asks at once; the keychain answers later.
        QCoro::Task<> reading = auth.load();
        ASSERT_TRUE(auth.isReadingToken());
        QCoro::Task<> listing = store.loadOrganisations();
        QCoro::Task<> refreshing = store.refresh(QStringLiteral("acme"), Mode::Manual);
        EXPECT_FALSE(store.isLoadingOrgs());
        EXPECT_TRUE(m_fake.calls.isEmpty());

        async::runToCompletion(std::move(reading));
        async::runToCompletion(std::move(listing));
        async::runToCompletion(std::move(refreshing));
        if (c.tokenKept) {
            EXPECT_EQ(loginsOf(store.orgs()), (QStringList { sim.viewerLogin(), QStringLiteral("acme") }));
            ASSERT_EQ(m_fake.calls.size(), 1);
            EXPECT_EQ(m_fake.calls[0].login, QStringLiteral("acme"));
            EXPECT_NE(store.snapshot(QStringLiteral("acme")), nullptr);
        } else {
            EXPECT_TRUE(store.orgs().isEmpty()) << "nothing is asked without a token";
            EXPECT_TRUE(m_fake.calls.isEmpty());
        }
    }
    async::runToCompletion(deleteKeychainToken());
}

TEST_F(OrgStoreTest, FailedListLoadKeepsTheListAndRecordsTheSentence)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    m_auth.setToken(sim.issueToken());
    m_fake.organisations = { org("acme") };
    auto store = makeStore();
    async::runToCompletion(store->loadOrganisations());
    const QList<Organisation> before = store->orgs();
    ASSERT_EQ(before.size(), 2);

    const APIError failure = APIError::http(502, QStringLiteral("Bad gateway"));
    m_fake.organisationsError = failure;
    async::runToCompletion(store->loadOrganisations());
    EXPECT_EQ(store->orgs(), before);
    EXPECT_EQ(store->error(OrgStore::orgsErrorKey), failure.message());
    EXPECT_FALSE(store->isLoadingOrgs());
}

// --- Stars --------------------------------------------------------------------------------------

TEST_F(OrgStoreTest, StarsFollowTheDatabaseBothWays)
{
    auto store = makeStore();
    store->toggleStar(org("acme"));
    EXPECT_EQ(store->starred(), QSet<QString> { QStringLiteral("acme") });
    EXPECT_EQ(m_database->loadStarredOrgs(), QSet<QString> { QStringLiteral("acme") });
    store->toggleStar(org("acme"));
    EXPECT_TRUE(store->starred().isEmpty());
    EXPECT_TRUE(m_database->loadStarredOrgs().isEmpty());

    // Another process stars an organisation; the store hears of it through the listener.
    {
        UserDatabase other(m_database->storePath(), m_preferences);
        other.setStarred(QStringLiteral("beta"), true);
    }
    m_database->scheduleReload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->starred().contains(QStringLiteral("beta")); }, 5000));

    m_preferences.setValue(
        OrgStore::orgsKey, json::encode(QList<Organisation> { org("acme"), org("beta") }));
    EXPECT_EQ(loginsOf(makeStore()->starredOrganisations()), QStringList { QStringLiteral("beta") });
}

// --- Plans and staleness ------------------------------------------------------------------------

TEST_F(OrgStoreTest, PlanForEachModeAndAge)
{
    const QDateTime now = at("2024-05-15T12:00:00Z");
    const auto previous
        = [&](std::optional<qint64> peopleAge, std::optional<qint64> fullAge, qint64 lookback = 14) {
              OrgSnapshot s = snapshotOf(QStringLiteral("acme"), now.addSecs(-600));
              s.peopleFetchedAt = peopleAge ? std::optional(now.addSecs(-*peopleAge)) : std::nullopt;
              s.fullFetchedAt = fullAge ? std::optional(now.addSecs(-*fullAge)) : std::nullopt;
              s.lookbackDays = lookback;
              return std::optional<OrgSnapshot>(s);
          };
    const std::optional<QDateTime> delta = now.addSecs(-600 - 300);
    struct Case
    {
        const char *name;
        std::optional<OrgSnapshot> previous;
        Mode mode;
        qint64 lookback;
        OrgStore::Plan expected;
    };
    const Case cases[] = {
        { "no snapshot, automatic", std::nullopt, Mode::Automatic, 14, { true, std::nullopt } },
        { "no snapshot, manual", std::nullopt, Mode::Manual, 14, { true, std::nullopt } },
        { "full mode", previous(60, 60), Mode::Full, 14, { true, std::nullopt } },
        { "automatic, people 30 min old", previous(1800, 7200), Mode::Automatic, 14, { false, delta } },
        { "automatic, people 2 h old", previous(7200, 7200), Mode::Automatic, 14, { true, delta } },
        { "automatic, people exactly 1 h old", previous(3600, 7200), Mode::Automatic, 14, { false, delta } },
        { "automatic, people never fetched", previous(std::nullopt, 7200), Mode::Automatic, 14,
            { true, delta } },
        { "manual, people 30 min old", previous(1800, 7200), Mode::Manual, 14, { true, delta } },
        { "full fetch 25 h old", previous(1800, 25 * 3600), Mode::Automatic, 14, { false, std::nullopt } },
        { "full fetch exactly a day old", previous(1800, 86400), Mode::Manual, 14, { true, std::nullopt } },
        { "never fully fetched", previous(1800, std::nullopt), Mode::Automatic, 14, { false, std::nullopt } },
        { "look-back changed", previous(1800, 7200, 14), Mode::Automatic, 30, { false, std::nullopt } },
        // A time in the future is no time at all: a clock that was wrong, or a damaged cache.
        { "fully fetched in the future", previous(1800, -365 * 86400), Mode::Automatic, 14, { true, std::nullopt } },
        { "people fetched in the future", previous(-3600, 7200), Mode::Automatic, 14, { true, delta } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OrgStore::Plan plan = OrgStore::planFor(c.previous, c.mode, c.lookback, now);
        EXPECT_EQ(plan.people, c.expected.people);
        EXPECT_EQ(plan.changesSince, c.expected.changesSince);
    }
    // Fetched in 2030: a delta would ask for what changed since then, which is nothing.
    for (const Mode mode : { Mode::Automatic, Mode::Manual }) {
        std::optional<OrgSnapshot> ahead = previous(1800, 7200);
        ahead->fetchedAt = at("2030-01-01T00:00:00Z");
        const OrgStore::Plan plan = OrgStore::planFor(ahead, mode, 14, now);
        EXPECT_TRUE(plan.people);
        EXPECT_EQ(plan.changesSince, std::nullopt);
    }
}

TEST_F(OrgStoreTest, LookbackPreferenceBelowOneCountsAsFourteenAndAboveNinetyAsNinety)
{
    EXPECT_EQ(OrgStore::lookbackDays(m_preferences), 14);
    const std::pair<int, qint64> cases[] = { { 0, 14 }, { -3, 14 }, { 1, 1 }, { 30, 30 }, { 90, 90 }, { 91, 90 },
        { 99999999, 90 } };
    for (const auto &[stored, expected] : cases) {
        m_preferences.setValue(OrgStore::lookbackDaysKey, stored);
        EXPECT_EQ(OrgStore::lookbackDays(m_preferences), expected) << stored;
    }
    // A stored 0 still allows a delta over a snapshot made with 14.
    m_preferences.setValue(OrgStore::lookbackDaysKey, 0);
    QDateTime fetchedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
    fetchedAt.setTime(QTime(fetchedAt.time().hour(), fetchedAt.time().minute(), fetchedAt.time().second()));
    OrgSnapshot previous = snapshotOf(QStringLiteral("acme"), fetchedAt);
    writeCache(QStringLiteral("acme"), previous);
    auto store = makeStore();
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Manual));
    ASSERT_EQ(m_fake.calls.size(), 1);
    EXPECT_EQ(m_fake.calls[0].lookbackDays, 14);
    EXPECT_EQ(m_fake.calls[0].plan.changesSince, previous.fetchedAt.addSecs(-300));
}

TEST_F(OrgStoreTest, RefreshIfStaleBoundaries)
{
    const QDateTime now = at("2030-01-01T12:00:00Z");
    const QDateTime future = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
    struct Budget
    {
        qint64 limit;
        qint64 remaining;
        QDateTime resetAt;
    };
    struct Case
    {
        const char *name;
        std::optional<qint64> ageMs; // none: no snapshot on disk
        std::optional<Budget> budget;
        bool refreshes;
    };
    const Case cases[] = {
        { "200 s old", 200'000, std::nullopt, false },
        { "299 s old", 299'000, std::nullopt, false },
        { "exactly 300 s old", 300'000, std::nullopt, true },
        { "400 s old, 4000 of 5000 left", 400'000, Budget { 5000, 4000, future }, true },
        { "400 s old, 400 of 5000 left", 400'000, Budget { 5000, 400, future }, false },
        { "400 s old, 400 of 5000 left, reset passed", 400'000, Budget { 5000, 400, past }, true },
        { "400 s old, 500 of 5000 left", 400'000, Budget { 5000, 500, future }, true },
        { "small limit, 249 left", 400'000, Budget { 1000, 249, future }, false },
        { "small limit, 250 left", 400'000, Budget { 1000, 250, future }, true },
        { "no snapshot, budget low", std::nullopt, Budget { 5000, 10, future }, true },
        // A snapshot dated ahead of the clock never grows old: it counts as not fetched.
        { "fetched a year ahead", -365LL * 86400'000, std::nullopt, true },
    };
    int previousCalls = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(OrgStore::snapshotFolder()).removeRecursively();
        if (c.ageMs)
            writeCache(QStringLiteral("acme"), snapshotOf(QStringLiteral("acme"), now.addMSecs(-*c.ageMs)));
        if (c.budget)
            reportBudget(c.budget->limit, c.budget->remaining, c.budget->resetAt);
        else
            reportBudget(5000, 5000, future);
        auto store = makeStore();
        store->setClock([now] { return now; });
        async::runToCompletion(store->refreshIfStale(QStringLiteral("acme"), 300));
        EXPECT_EQ(m_fake.calls.size() - previousCalls, c.refreshes ? 1 : 0);
        // The cached file was read before deciding, whatever was decided.
        EXPECT_EQ(store->snapshot(QStringLiteral("acme")) != nullptr, c.ageMs.has_value() || c.refreshes);
        if (c.refreshes) {
            EXPECT_EQ(m_fake.calls.last().previous.has_value(), c.ageMs.has_value());
        }
        previousCalls = int(m_fake.calls.size());
    }
}

// --- Refreshes and the cache --------------------------------------------------------------------

TEST_F(OrgStoreTest, RefreshCachesTheSnapshotAndANewStoreReadsItBackOffTheMainThread)
{
    auto store = makeStore();
    QSignalSpy changed(store.get(), &OrgStore::snapshotChanged);
    m_fake.answer = [](const FetchCall &call) {
        OrgSnapshot s
            = snapshotOf(call.login, at("2030-01-01T12:00:00Z"), QStringLiteral("Make it \"fast\""));
        s.warnings = { QStringLiteral("Teams unavailable: forbidden") };
        return s;
    };
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Manual));

    ASSERT_EQ(m_fake.calls.size(), 1);
    EXPECT_FALSE(m_fake.calls[0].previous.has_value());
    EXPECT_EQ(m_fake.calls[0].plan, (OrgStore::Plan { true, std::nullopt }));
    ASSERT_NE(store->snapshot(QStringLiteral("acme")), nullptr);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store->snapshotRevision(QStringLiteral("acme")), 1u);
    EXPECT_TRUE(store->refreshing().isEmpty());

    // The run the store opened is listed and finished without a failure.
    const std::shared_ptr<SyncRun> run
        = m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Workload);
    ASSERT_TRUE(run);
    EXPECT_EQ(run, m_fake.calls[0].run);
    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(run->failure(), std::nullopt);

    // One file under its own name, nothing left over from the atomic write.
    EXPECT_EQ(filesUnder(OrgStore::snapshotFolder()), QStringList { QStringLiteral("acme.json") });
    const QByteArray bytes = files::readFile(OrgStore::snapshotFolder() + QStringLiteral("/acme.json"));
    EXPECT_EQ(bytes, json::encode(*store->snapshot(QStringLiteral("acme"))));

    // A new store reads the file only when asked, and the read does not finish inside the call.
    auto restarted = makeStore();
    EXPECT_EQ(restarted->snapshot(QStringLiteral("acme")), nullptr);
    QCoro::Task<> load = restarted->loadSnapshot(QStringLiteral("acme"));
    EXPECT_EQ(restarted->snapshot(QStringLiteral("acme")), nullptr);
    // A second request joins the read under way.
    QCoro::Task<> again = restarted->loadSnapshot(QStringLiteral("acme"));
    QSignalSpy loaded(restarted.get(), &OrgStore::snapshotChanged);
    async::runToCompletion(std::move(load));
    async::runToCompletion(std::move(again));
    ASSERT_NE(restarted->snapshot(QStringLiteral("acme")), nullptr);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(json::encode(*restarted->snapshot(QStringLiteral("acme"))), bytes);
    EXPECT_EQ(restarted->snapshot(QStringLiteral("acme"))->openPullRequests[0].title,
        QStringLiteral("Make it \"fast\""));

    // The next refresh builds on what was read.
    async::runToCompletion(restarted->refresh(QStringLiteral("acme"), Mode::Automatic));
    ASSERT_EQ(m_fake.calls.size(), 2);
    ASSERT_TRUE(m_fake.calls[1].previous.has_value());
    EXPECT_EQ(json::encode(*m_fake.calls[1].previous), bytes);
}

TEST_F(OrgStoreTest, AReadThatHasFinishedIsKeptWhenSettledAndDeliveredOnce)
{
    const QString acme = QStringLiteral("acme");
    auto store = makeStore();
    async::runToCompletion(store->refresh(acme, Mode::Manual));
    ASSERT_NE(store->snapshot(acme), nullptr);
    const QByteArray bytes = json::encode(*store->snapshot(acme));

    auto restarted = makeStore();
    EXPECT_FALSE(restarted->settleLoad(acme)) << "nothing read, nothing to keep";
    QSignalSpy changed(restarted.get(), &OrgStore::snapshotChanged);
    QCoro::Task<> load = restarted->loadSnapshot(acme);
    // The decode ends on its worker; its own delivery waits for the event loop, which does not turn
    // here.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(restarted->snapshot(acme), nullptr);
    ASSERT_TRUE(restarted->settleLoad(acme));
    ASSERT_NE(restarted->snapshot(acme), nullptr);
    EXPECT_EQ(json::encode(*restarted->snapshot(acme)), bytes);
    EXPECT_EQ(changed.count(), 1);
    async::runToCompletion(std::move(load));
    EXPECT_EQ(changed.count(), 1) << "the delivery keeps nothing twice";
    EXPECT_EQ(restarted->snapshotRevision(acme), 1u);
    EXPECT_TRUE(restarted->settleLoad(acme)) << "the snapshot is there";

    // Asked with a wait, it waits for a decode still under way instead of keeping nothing.
    auto waiting = makeStore();
    QCoro::Task<> third = waiting->loadSnapshot(acme);
    ASSERT_TRUE(waiting->settleLoad(acme, std::chrono::seconds(30)));
    ASSERT_NE(waiting->snapshot(acme), nullptr);
    EXPECT_EQ(json::encode(*waiting->snapshot(acme)), bytes);
    async::runToCompletion(std::move(third));
    EXPECT_EQ(waiting->snapshotRevision(acme), 1u);

    // A clear while the file was read drops what was read.
    auto cleared = makeStore();
    QCoro::Task<> second = cleared->loadSnapshot(acme);
    QThreadPool::globalInstance()->waitForDone();
    cleared->clearCache();
    EXPECT_FALSE(cleared->settleLoad(acme));
    async::runToCompletion(std::move(second));
    EXPECT_EQ(cleared->snapshot(acme), nullptr);
}

TEST_F(OrgStoreTest, ALaunchReadsTheFirstWindowsSnapshotBeforeAnyStoreAndTheStoreJoinsThatRead)
{
    const QString acme = QStringLiteral("acme");
    const QString beta = QStringLiteral("beta");
    const QList<Organisation> remembered {
        OrgStore::personalEntry(Viewer { QStringLiteral("lee"), std::nullopt, std::nullopt }), org(beta), org(acme)
    };
    m_preferences.setValue(OrgStore::orgsKey, json::encode(remembered));
    m_preferences.sync();
    const OrgSnapshot acmeSnapshot = snapshotOf(acme, at("2030-01-01T10:00:00Z"));
    const OrgSnapshot betaSnapshot = snapshotOf(beta, at("2030-01-02T10:00:00Z"));

    // The organisation is chosen as a new window chooses it: the first starred, else the first
    // organisation of the list.
    struct Case
    {
        const char *name;
        QStringList starred;
        QString chosen;
        OrgSnapshot snapshot;
    };
    const Case cases[] = {
        { "a star", { acme }, acme, acmeSnapshot },
        { "no star", {}, beta, betaSnapshot },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &login : { acme, beta })
            m_database->setStarred(login, c.starred.contains(login));
        writeCache(acme, acmeSnapshot);
        writeCache(beta, betaSnapshot);
        // Beta's file is the newest: the read starts on it before choosing, and keeps it only when
        // the choice is beta.
        QFile newest(OrgStore::snapshotPath(beta));
        ASSERT_TRUE(newest.open(QIODevice::ReadWrite));
        ASSERT_TRUE(newest.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
        newest.close();

        EarlySnapshotRead early = OrgStore::startEarlySnapshotRead();
        EXPECT_EQ(early.login.get(), c.chosen);
        early.read.waitForFinished();
        // Damaged on disk now: only the early read still has the snapshot.
        files::writeAtomically(OrgStore::snapshotPath(c.chosen), QByteArray("{"));

        auto store = makeStore();
        store->adoptEarlySnapshotRead(early);
        async::runToCompletion(store->loadSnapshot(c.chosen));
        ASSERT_NE(store->snapshot(c.chosen), nullptr) << "the store joined the read begun at launch";
        EXPECT_EQ(json::encode(*store->snapshot(c.chosen)), json::encode(c.snapshot));
        EXPECT_EQ(store->snapshotRevision(c.chosen), 1u);
    }
}

TEST_F(OrgStoreTest, AnEarlyReadThatNoLoadJoinsIsDroppedAndOneWithNothingToChooseReadsNothing)
{
    const QString acme = QStringLiteral("acme");
    const QString beta = QStringLiteral("beta");
    const auto readFor = [&](const QString &chosen) {
        writeCache(chosen, snapshotOf(chosen, at("2030-01-01T10:00:00Z")));
        EarlySnapshotRead early = OrgStore::startEarlySnapshotRead();
        EXPECT_EQ(early.login.get(), chosen);
        early.read.waitForFinished();
        files::writeAtomically(OrgStore::snapshotPath(chosen), QByteArray("{"));
        return early;
    };

    // Nothing remembered: nothing chosen, nothing read, and the store loads as before.
    EarlySnapshotRead nothing = OrgStore::startEarlySnapshotRead();
    EXPECT_EQ(nothing.login.get(), std::nullopt);
    EXPECT_EQ(nothing.read.result(), std::nullopt);

    m_preferences.setValue(OrgStore::orgsKey, json::encode(QList<Organisation> { org(acme), org(beta) }));
    m_preferences.sync();
    writeCache(beta, snapshotOf(beta, at("2030-01-02T10:00:00Z")));

    // The first load is of another organisation: the early read goes, and a later load of its
    // organisation reads the file as it now is (damaged: nothing).
    {
        auto store = makeStore();
        store->adoptEarlySnapshotRead(readFor(acme));
        async::runToCompletion(store->loadSnapshot(beta));
        ASSERT_NE(store->snapshot(beta), nullptr);
        async::runToCompletion(store->loadSnapshot(acme));
        EXPECT_EQ(store->snapshot(acme), nullptr);
    }
    // A clear before the first load drops it too.
    {
        auto store = makeStore();
        store->adoptEarlySnapshotRead(readFor(acme));
        store->clearCache();
        files::writeAtomically(OrgStore::snapshotPath(acme), QByteArray("{"));
        async::runToCompletion(store->loadSnapshot(acme));
        EXPECT_EQ(store->snapshot(acme), nullptr);
    }
}

TEST_F(OrgStoreTest, DamagedCacheFilesAreIgnoredAndReplaced)
{
    const std::pair<const char *, QByteArray> cases[] = {
        { "not JSON", QByteArray("{\"orgLogin\": \"acme\", ") },
        { "a member missing",
            QByteArray(
                R"({"orgLogin":"acme","fetchedAt":"2030-01-01T00:00:00Z","lookbackDays":14,)"
                R"("members":[],"teams":[],"openPullRequests":[],"mergedPullRequests":[],"issues":[]})") },
        { "wrong shape", QByteArray("[1,2,3]") },
    };
    for (const auto &[name, contents] : cases) {
        SCOPED_TRACE(name);
        const QString path = OrgStore::snapshotPath(u"acme");
        files::writeAtomically(path, contents);
        auto store = makeStore();
        async::runToCompletion(store->loadSnapshot(QStringLiteral("acme")));
        EXPECT_EQ(store->snapshot(QStringLiteral("acme")), nullptr);
        EXPECT_TRUE(store->errors().isEmpty());
        EXPECT_EQ(files::readFile(path), contents); // left alone until a refresh succeeds

        async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Automatic));
        EXPECT_FALSE(m_fake.calls.last().previous.has_value());
        EXPECT_EQ(m_fake.calls.last().plan, (OrgStore::Plan { true, std::nullopt }));
        EXPECT_NO_THROW(json::decode<OrgSnapshot>(files::readFile(path)));
    }
}

TEST_F(OrgStoreTest, UnsafeLoginsAreCachedUnderAMappedNameInsideTheSnapshotFolder)
{
    const QString logins[] = { QStringLiteral("../evil"), QStringLiteral("a/b"), QStringLiteral(".."),
        QStringLiteral("spa ce"), QString(400, QLatin1Char('x')) };
    for (const QString &login : logins) {
        SCOPED_TRACE(login.toStdString());
        {
            auto store = makeStore();
            async::runToCompletion(store->refresh(login, Mode::Manual));
            ASSERT_NE(store->snapshot(login), nullptr);
            EXPECT_TRUE(store->errors().isEmpty());
        } // the store waits for its cache writes as it goes
        // A later start reads it back: nothing of it was kept in memory only.
        auto restarted = makeStore();
        async::runToCompletion(restarted->loadSnapshot(login));
        ASSERT_NE(restarted->snapshot(login), nullptr);
        EXPECT_EQ(restarted->snapshot(login)->orgLogin, login);
    }
    // One file each, all directly inside the snapshot folder, none of them where the raw name leads.
    const QStringList written = filesUnder(OrgStore::snapshotFolder());
    EXPECT_EQ(written.size(), qsizetype(std::size(logins)));
    for (const QString &file : written)
        EXPECT_EQ(QFileInfo(OrgStore::snapshotFolder() + u'/' + file).absolutePath(), OrgStore::snapshotFolder());
    EXPECT_FALSE(QFileInfo::exists(files::dataFolder() + QStringLiteral("/evil.json")));
    EXPECT_FALSE(QFileInfo::exists(files::bundleFolder() + QStringLiteral("/evil.json")));
    EXPECT_EQ(
        OrgStore::snapshotPath(u"my-org.v2"), OrgStore::snapshotFolder() + QStringLiteral("/my-org.v2.json"));
}

TEST_F(OrgStoreTest, ErrorsAreKeptPerOrganisation)
{
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    writeCache(QStringLiteral("beta"), snapshotOf(QStringLiteral("beta"), old));
    const APIError failure = APIError::http(502, QStringLiteral("Bad gateway"));
    m_fake.answer = [&failure](const FetchCall &call) -> OrgSnapshot {
        if (call.login == u"beta")
            throw failure;
        return snapshotOf(call.login, QDateTime::currentDateTimeUtc());
    };
    auto store = makeStore();
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Manual));
    async::runToCompletion(store->refresh(QStringLiteral("beta"), Mode::Manual));

    EXPECT_EQ(store->errors(), (QHash<QString, QString> { { QStringLiteral("beta"), failure.message() } }));
    ASSERT_NE(store->snapshot(QStringLiteral("beta")), nullptr);
    EXPECT_EQ(store->snapshot(QStringLiteral("beta"))->fetchedAt, old.addMSecs(-old.time().msec()));
    EXPECT_EQ(json::decode<OrgSnapshot>(files::readFile(OrgStore::snapshotPath(u"beta"))).fetchedAt,
        store->snapshot(QStringLiteral("beta"))->fetchedAt);
    const std::shared_ptr<SyncRun> betaRun = m_fake.calls.last().run;
    EXPECT_TRUE(betaRun->isFinished());
    EXPECT_EQ(betaRun->failure(), failure.message());
    EXPECT_EQ(betaRun->step(QStringLiteral("members"))->state.status, SyncStep::Status::Skipped);
    EXPECT_EQ(m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Workload)->failure(),
        std::nullopt);
    EXPECT_TRUE(store->refreshing().isEmpty());

    // The next successful refresh clears that organisation's error only.
    store->clearCache();
    async::runToCompletion(store->refresh(QStringLiteral("beta"), Mode::Manual));
    EXPECT_EQ(store->error(QStringLiteral("beta")), failure.message());
    m_fake.answer
        = [](const FetchCall &call) { return snapshotOf(call.login, QDateTime::currentDateTimeUtc()); };
    async::runToCompletion(store->refresh(QStringLiteral("beta"), Mode::Manual));
    EXPECT_EQ(store->error(QStringLiteral("beta")), std::nullopt);
}

TEST_F(OrgStoreTest, AConfirmedRefusalFinishesTheRunThenSignsOutAndClearsTheStore)
{
    if (!inKeyring())
        GTEST_SKIP() << "ending the session deletes the keychain item: run through ctest";
    // GitHub, asked again, refuses the token too: the simulator knows no such token.
    GitHubSim::shared().useForApplication();
    m_auth.setToken(QStringLiteral("not-a-token-the-simulator-issued"));
    m_auth.saveViewer(Viewer { QStringLiteral("mara"), std::nullopt, std::nullopt });
    m_preferences.setValue(OrgStore::orgsKey, json::encode(QList<Organisation> { org("acme") }));
    writeCache(QStringLiteral("beta"),
        snapshotOf(QStringLiteral("beta"), QDateTime::currentDateTimeUtc().addDays(-2)));
    m_fake.answer = [](const FetchCall &) -> OrgSnapshot { throw APIError::unauthorized(); };
    auto store = makeStore();
    async::runToCompletion(store->loadSnapshot(QStringLiteral("beta")));
    store->toggleStar(org("acme"));

    // When the token goes, the run must already show the failure.
    std::optional<QString> failureAtSignOut;
    bool finishedAtSignOut = false;
    QObject::connect(&m_auth, &AuthStore::tokenChanged, store.get(), [&] {
        const std::shared_ptr<SyncRun> run = m_fake.calls.value(0).run;
        finishedAtSignOut = run && run->isFinished();
        failureAtSignOut = run ? run->failure() : std::nullopt;
    });
    async::runToCompletion(store->refresh(QStringLiteral("beta"), Mode::Manual));

    EXPECT_TRUE(finishedAtSignOut);
    EXPECT_EQ(failureAtSignOut, APIError::unauthorized().message());
    EXPECT_EQ(m_auth.token(), std::nullopt);
    EXPECT_FALSE(m_auth.isSignedIn());
    // Signed out as the user's own Sign Out does: the remembered user goes too.
    EXPECT_EQ(m_auth.viewer(), std::nullopt);
    EXPECT_EQ(m_auth.expiredLogin(), std::nullopt);
    EXPECT_FALSE(m_preferences.contains(AuthStore::viewerKey));
    // Then the store is cleared, on disk as well; no error beside the sign-in screen's sentence.
    EXPECT_TRUE(store->orgs().isEmpty());
    EXPECT_EQ(store->snapshot(QStringLiteral("beta")), nullptr);
    EXPECT_TRUE(store->errors().isEmpty());
    EXPECT_FALSE(m_preferences.contains(OrgStore::orgsKey));
    EXPECT_FALSE(QFileInfo::exists(OrgStore::snapshotPath(u"beta")));
    EXPECT_TRUE(m_activity.runs().isEmpty());
    EXPECT_TRUE(store->refreshing().isEmpty());
    EXPECT_EQ(store->starred(), QSet<QString> { QStringLiteral("acme") }) << "stars are the user's, not the cache's";
}

TEST_F(OrgStoreTest, OneRefusalThatGitHubDoesNotConfirmKeepsTheUserSignedIn)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    const QString token = sim.issueToken();
    m_auth.setToken(token);
    m_auth.saveViewer(Viewer { sim.viewerLogin(), std::nullopt, std::nullopt });
    OrgStore store(m_auth, m_activity, *m_database, m_preferences, m_accounts);
    async::runToCompletion(store.refresh(QStringLiteral("acme"), Mode::Full));
    ASSERT_NE(store.snapshot(QStringLiteral("acme")), nullptr);
    const QByteArray cached = files::readFile(OrgStore::snapshotPath(u"acme"));

    // A single 401 in the middle of a sync; the question asked after it is answered.
    const qsizetype logStart = sim.requestLog().size();
    ASSERT_TRUE(sim.addFault({ { QStringLiteral("status"), 401 }, { QStringLiteral("count"), 1 },
        { QStringLiteral("match"), QStringLiteral("membersWithRole(first: 100") }, { QStringLiteral("token"), token } }));
    async::runToCompletion(store.refresh(QStringLiteral("acme"), Mode::Full));

    EXPECT_EQ(m_auth.token(), token);
    EXPECT_TRUE(m_auth.isSignedIn());
    EXPECT_EQ(m_auth.expiredLogin(), std::nullopt);
    EXPECT_EQ(store.error(QStringLiteral("acme")), QStringLiteral("GitHub returned HTTP 401"));
    EXPECT_EQ(files::readFile(OrgStore::snapshotPath(u"acme")), cached);
    EXPECT_EQ(sim.requestLog(logStart, QStringLiteral("path"), QStringLiteral("/user")).size(), 1)
        << "the refusal was asked about once";
}
TEST_F(OrgStoreTest, OneRefreshPerOrganisationAtATime)
{
    m_fake.hold = true;
    auto store = makeStore();
    QCoro::Task<> first = store->refresh(QStringLiteral("acme"), Mode::Manual);
    ASSERT_TRUE(store->isRefreshing(QStringLiteral("acme")));
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Full));
    EXPECT_EQ(m_fake.calls.size(), 1);
    // Another organisation may refresh meanwhile.
    QCoro::Task<> other = store->refresh(QStringLiteral("beta"), Mode::Manual);
    EXPECT_EQ(m_fake.calls.size(), 2);
    m_fake.release();
    async::runToCompletion(std::move(first));
    async::runToCompletion(std::move(other));
    EXPECT_TRUE(store->refreshing().isEmpty());
    EXPECT_NE(store->snapshot(QStringLiteral("acme")), nullptr);
    EXPECT_NE(store->snapshot(QStringLiteral("beta")), nullptr);
}

TEST_F(OrgStoreTest, CancelledRefreshEndsTheRunWithoutAFailure)
{
    m_fake.hold = true;
    auto store = makeStore();
    CancellationToken token;
    QCoro::Task<> refresh = store->refresh(QStringLiteral("acme"), Mode::Manual, token);
    token.cancel();
    m_fake.release();
    EXPECT_THROW(async::runToCompletion(std::move(refresh)), CancelledError);
    const std::shared_ptr<SyncRun> run = m_fake.calls.at(0).run;
    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(run->failure(), std::nullopt);
    EXPECT_TRUE(store->errors().isEmpty());
    EXPECT_TRUE(store->refreshing().isEmpty());
    EXPECT_EQ(store->snapshot(QStringLiteral("acme")), nullptr);
}

TEST_F(OrgStoreTest, NoTokenNoRefresh)
{
    m_auth.setToken(std::nullopt);
    auto store = makeStore();
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Full));
    EXPECT_TRUE(m_fake.calls.isEmpty());
    EXPECT_TRUE(m_activity.runs().isEmpty());
    EXPECT_TRUE(store->errors().isEmpty());
}

TEST_F(OrgStoreTest, RemovingSnapshotsKeepsTheListClearingTheCacheDoesNot)
{
    m_preferences.setValue(OrgStore::orgsKey, json::encode(QList<Organisation> { org("acme") }));
    auto store = makeStore();
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Manual));
    ASSERT_TRUE(QFileInfo::exists(OrgStore::snapshotPath(u"acme")));
    const quint64 revision = store->snapshotRevision(QStringLiteral("acme"));

    store->removeSnapshots();
    EXPECT_TRUE(store->snapshots().isEmpty());
    EXPECT_GT(store->snapshotRevision(QStringLiteral("acme")), revision);
    EXPECT_FALSE(QFileInfo::exists(OrgStore::snapshotFolder()));
    EXPECT_EQ(store->orgs().size(), 1);
    EXPECT_TRUE(m_preferences.contains(OrgStore::orgsKey));
    EXPECT_FALSE(m_activity.runs().isEmpty());

    store->clearCache();
    EXPECT_TRUE(store->orgs().isEmpty());
    EXPECT_FALSE(m_preferences.contains(OrgStore::orgsKey));
    EXPECT_TRUE(m_activity.runs().isEmpty());
}

TEST_F(OrgStoreTest, TheStoragePaneListsTheSnapshotsAndClearsThemThroughTheStore)
{
    StorageHooks hooks;
    auto store = makeStore();
    store->registerStorageHooks(hooks);
    const QList<CacheEntry> caches = hooks.caches();
    ASSERT_EQ(caches.size(), 1);
    EXPECT_EQ(caches[0].id, QStringLiteral("Snapshots"));
    EXPECT_EQ(caches[0].title, QStringLiteral("Workload snapshots"));
    EXPECT_EQ(caches[0].detail, QStringLiteral("Members, teams, open and recently merged PRs, and open issues, per org"));
    EXPECT_EQ(caches[0].path(), OrgStore::snapshotFolder());

    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Manual));
    ASSERT_TRUE(QFileInfo::exists(OrgStore::snapshotPath(u"acme")));
    StorageSettings pane(m_auth, hooks);
    pane.measure();
    EXPECT_GT(pane.size(QStringLiteral("Snapshots")), 0);

    QSignalSpy changed(store.get(), &OrgStore::snapshotChanged);
    pane.clear(QStringLiteral("Snapshots"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(store->snapshots().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(OrgStore::snapshotFolder()));
    EXPECT_EQ(pane.size(QStringLiteral("Snapshots")), 0);

    // The cache is the store's: it leaves the list with it.
    store.reset();
    EXPECT_TRUE(hooks.caches().isEmpty());
    EXPECT_TRUE(pane.caches().isEmpty());
}

TEST_F(OrgStoreTest, ARefreshShowsItsSnapshotBeforeTheCacheIsWrittenAndWritesKeepTheirOrder)
{
    auto store = makeStore();
    int fetched = 0;
    m_fake.answer = [&fetched](const FetchCall &call) {
        ++fetched;
        return snapshotOf(call.login, at("2030-01-01T12:00:00Z").addSecs(fetched), QStringLiteral("Take %1").arg(fetched));
    };
    // Each refresh applies its snapshot and ends its run at once; its file is written on a worker,
    // queued behind the writes before it, so the next refresh may start while they are under way.
    std::vector<QCoro::Task<>> refreshes;
    for (int i = 1; i <= 12; ++i) {
        refreshes.push_back(store->refresh(QStringLiteral("acme"), Mode::Full));
        ASSERT_EQ(fetched, i) << "a write under way does not hold the next refresh back";
        EXPECT_FALSE(store->isRefreshing(QStringLiteral("acme")));
        EXPECT_EQ(store->snapshot(QStringLiteral("acme"))->openPullRequests[0].title, QStringLiteral("Take %1").arg(i));
    }
    for (QCoro::Task<> &refresh : refreshes)
        async::runToCompletion(std::move(refresh));

    // The file holds the last snapshot, whatever order the workers ran in, and nothing else is left.
    EXPECT_EQ(filesUnder(OrgStore::snapshotFolder()), QStringList { QStringLiteral("acme.json") });
    const OrgSnapshot onDisk = json::decode<OrgSnapshot>(files::readFile(OrgStore::snapshotPath(u"acme")));
    EXPECT_EQ(onDisk.openPullRequests[0].title, QStringLiteral("Take 12"));
    EXPECT_EQ(json::encode(onDisk), json::encode(*store->snapshot(QStringLiteral("acme"))));
}

TEST_F(OrgStoreTest, ACacheThatCannotBeWrittenEndsTheRunWithAWarningThatSaysWhy)
{
    // The snapshot folder replaced by a plain file: nothing can be saved under it.
    files::writeAtomically(OrgStore::snapshotFolder(), QByteArray("not a folder"));
    QString sentence;
    try {
        files::writeAtomically(OrgStore::snapshotPath(u"acme"), QByteArray("{}"));
    } catch (const FileError &error) {
        sentence = error.message();
    }
    ASSERT_FALSE(sentence.isEmpty());

    auto store = makeStore();
    const auto cacheStep = [this]() -> std::optional<SyncStep> {
        const std::shared_ptr<SyncRun> run = m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Workload);
        EXPECT_TRUE(run && run->isFinished());
        EXPECT_EQ(run->failure(), std::nullopt) << "the fetch itself went well";
        return run->step(QStringLiteral("cache"));
    };
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Full));
    EXPECT_NE(store->snapshot(QStringLiteral("acme")), nullptr) << "the window has the snapshot all the same";
    std::optional<SyncStep> step = cacheStep();
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->state.status, SyncStep::Status::Warning);
    EXPECT_EQ(step->state.message, sentence);

    // Once the folder can be made again, the cache step is done.
    ASSERT_TRUE(QFile::remove(OrgStore::snapshotFolder()));
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Full));
    step = cacheStep();
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->state.status, SyncStep::Status::Done);
    EXPECT_TRUE(QFileInfo::exists(OrgStore::snapshotPath(u"acme")));
}

TEST_F(OrgStoreTest, ACacheWriteStillQueuedNeverBringsTheFileBackAfterAClear)
{
    auto store = makeStore();
    for (int i = 0; i < 5; ++i) {
        QCoro::Task<> refreshing = store->refresh(QStringLiteral("acme"), Mode::Full);
        ASSERT_NE(store->snapshot(QStringLiteral("acme")), nullptr);
        store->removeSnapshots();
        EXPECT_FALSE(QFileInfo::exists(OrgStore::snapshotFolder()));
        async::runToCompletion(std::move(refreshing));
        EXPECT_FALSE(QFileInfo::exists(OrgStore::snapshotFolder())) << "round " << i;
    }
}

// --- Against the simulated GitHub ---------------------------------------------------------------

TEST_F(OrgStoreTest, ListsRefreshesAndCachesFromTheSimulatedGitHub)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    m_auth.setToken(sim.issueToken());
    OrgStore store(m_auth, m_activity, *m_database, m_preferences, m_accounts);

    async::runToCompletion(store.loadOrganisations());
    ASSERT_EQ(store.error(OrgStore::orgsErrorKey), std::nullopt);
    ASSERT_GE(store.orgs().size(), 2);
    EXPECT_EQ(store.orgs().at(0).id, QStringLiteral("user:") + sim.viewerLogin());
    ASSERT_TRUE(store.organisation(QStringLiteral("acme")).has_value());
    EXPECT_EQ(OrgStore::sortedByDisplayName(store.orgs().mid(1)), store.orgs().mid(1));

    // First refresh: everything, people included.
    async::runToCompletion(store.refresh(QStringLiteral("acme"), Mode::Automatic));
    ASSERT_EQ(store.error(QStringLiteral("acme")), std::nullopt);
    const OrgSnapshot *first = store.snapshot(QStringLiteral("acme"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->orgLogin, QStringLiteral("acme"));
    EXPECT_FALSE(first->members.isEmpty());
    EXPECT_TRUE(first->peopleFetchedAt.has_value());
    EXPECT_TRUE(first->fullFetchedAt.has_value());
    EXPECT_EQ(first->lookbackDays, 14);
    const std::shared_ptr<SyncRun> fullRun
        = m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Workload);
    ASSERT_TRUE(fullRun);
    EXPECT_TRUE(fullRun->isFinished());
    EXPECT_EQ(fullRun->failure(), std::nullopt);
    EXPECT_TRUE(fullRun->step(QStringLiteral("members")).has_value());
    EXPECT_TRUE(fullRun->step(QStringLiteral("open-prs")).has_value());
    EXPECT_GT(fullRun->totalCost(), 0);
    const QByteArray cached = files::readFile(OrgStore::snapshotPath(u"acme"));
    EXPECT_EQ(json::decode<OrgSnapshot>(cached).members, first->members);

    // Right after: an automatic refresh is a delta without people.
    async::runToCompletion(store.refresh(QStringLiteral("acme"), Mode::Automatic));
    const std::shared_ptr<SyncRun> deltaRun
        = m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Workload);
    ASSERT_NE(deltaRun, fullRun);
    EXPECT_EQ(deltaRun->failure(), std::nullopt);
    EXPECT_FALSE(deltaRun->step(QStringLiteral("members")).has_value());
    EXPECT_TRUE(deltaRun->step(QStringLiteral("changed-prs")).has_value());
    EXPECT_EQ(store.snapshot(QStringLiteral("acme"))->members, json::decode<OrgSnapshot>(cached).members);

    // A new store finds the young cache on disk and sends nothing.
    SyncActivity otherActivity;
    OrgStore restarted(m_auth, otherActivity, *m_database, m_preferences, m_accounts);
    const qsizetype requestsBefore = sim.requestLog().size();
    async::runToCompletion(restarted.refreshIfStale(QStringLiteral("acme"), 300));
    EXPECT_NE(restarted.snapshot(QStringLiteral("acme")), nullptr);
    EXPECT_TRUE(otherActivity.runs().isEmpty());
    EXPECT_EQ(sim.requestLog().size(), requestsBefore);

    // The personal account is fetched as a user: the user alone as its member, no teams.
    async::runToCompletion(store.refresh(sim.viewerLogin(), Mode::Manual));
    ASSERT_EQ(store.error(sim.viewerLogin()), std::nullopt);
    ASSERT_NE(store.snapshot(sim.viewerLogin()), nullptr);
    ASSERT_EQ(store.snapshot(sim.viewerLogin())->members.size(), 1);
    EXPECT_EQ(store.snapshot(sim.viewerLogin())->members[0].login, sim.viewerLogin());
    EXPECT_TRUE(store.snapshot(sim.viewerLogin())->teams.isEmpty());
}

TEST_F(OrgStoreTest, AnOrganisationBehindSamlFailsTheRefreshAndKeepsTheEarlierCache)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    const QString token = sim.issueToken();
    m_auth.setToken(token);
    OrgStore store(m_auth, m_activity, *m_database, m_preferences, m_accounts);
    async::runToCompletion(store.refresh(QStringLiteral("acme"), Mode::Full));
    ASSERT_EQ(store.error(QStringLiteral("acme")), std::nullopt);
    const OrgSnapshot before = *store.snapshot(QStringLiteral("acme"));
    ASSERT_FALSE(before.members.isEmpty());
    const QByteArray cachedBefore = files::readFile(OrgStore::snapshotPath(u"acme"));

    // GitHub answers the member pages with the organisation null beside a FORBIDDEN error.
    ASSERT_TRUE(sim.addFault({{QStringLiteral("forbidden"), QStringLiteral("organization")},
                              {QStringLiteral("match"), QStringLiteral("membersWithRole(first: 100")},
                              {QStringLiteral("token"), token}}));
    async::runToCompletion(store.refresh(QStringLiteral("acme"), Mode::Full));
    sim.clearFaults();

    const std::optional<QString> error = store.error(QStringLiteral("acme"));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("SAML enforcement"))) << error->toStdString();
    const std::shared_ptr<SyncRun> run = m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Workload);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->failure(), error);
    EXPECT_EQ(run->step(QStringLiteral("members"))->state.status, SyncStep::Status::Failed);
    EXPECT_EQ(store.snapshot(QStringLiteral("acme"))->members, before.members);
    EXPECT_EQ(files::readFile(OrgStore::snapshotPath(u"acme")), cachedBefore);
}

TEST_F(OrgStoreTest, RevokedTokenAgainstTheSimulatedGitHubSignsOutAndClearsTheList)
{
    if (!inKeyring())
        GTEST_SKIP() << "ending the session deletes the keychain item: run through ctest";
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    m_auth.setToken(QStringLiteral("not-a-token-the-simulator-issued"));
    m_auth.saveViewer(Viewer { QStringLiteral("mara"), std::nullopt, std::nullopt });
    m_preferences.setValue(OrgStore::orgsKey, json::encode(QList<Organisation> { org("acme") }));
    writeCache(QStringLiteral("beta"), snapshotOf(QStringLiteral("beta"), QDateTime::currentDateTimeUtc()));
    OrgStore store(m_auth, m_activity, *m_database, m_preferences, m_accounts);
    ASSERT_EQ(loginsOf(store.orgs()), QStringList { QStringLiteral("acme") });

    // The list load's refusal, confirmed when asked again: signed out, and the store cleared.
    async::runToCompletion(store.loadOrganisations());
    EXPECT_EQ(m_auth.token(), std::nullopt);
    EXPECT_EQ(m_auth.viewer(), std::nullopt);
    EXPECT_FALSE(m_preferences.contains(AuthStore::viewerKey));
    EXPECT_TRUE(store.orgs().isEmpty());
    EXPECT_TRUE(store.errors().isEmpty());
    EXPECT_FALSE(m_preferences.contains(OrgStore::orgsKey));
    EXPECT_FALSE(QFileInfo::exists(OrgStore::snapshotPath(u"beta")));
    EXPECT_FALSE(store.isLoadingOrgs());
}
// --- Work that outlives its moment ---------------------------------------------------------------

TEST_F(OrgStoreTest, ARefreshThatEndsAfterAClearWritesNothing)
{
    struct Case
    {
        const char *name;
        std::function<OrgSnapshot(const FetchCall &)> answer;
    };
    const Case cases[] = {
        { "a snapshot", [](const FetchCall &call) { return snapshotOf(call.login, QDateTime::currentDateTimeUtc()); } },
        { "a failure", [](const FetchCall &) -> OrgSnapshot { throw APIError::http(500, QStringLiteral("late")); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFetch fake;
        fake.hold = true;
        fake.answer = c.answer;
        OrgStore store(m_auth, m_activity, *m_database, m_preferences, m_accounts, fake.fetchers());
        QCoro::Task<> refresh = store.refresh(QStringLiteral("acme"), Mode::Manual);
        ASSERT_TRUE(store.isRefreshing(QStringLiteral("acme")));
        store.clearCache(); // signed out while the fetch was under way
        fake.release();
        async::runToCompletion(std::move(refresh));

        EXPECT_EQ(store.snapshot(QStringLiteral("acme")), nullptr);
        EXPECT_TRUE(store.errors().isEmpty());
        EXPECT_TRUE(store.refreshing().isEmpty()) << "the store's own flag is still put back";
        EXPECT_FALSE(QFileInfo::exists(OrgStore::snapshotPath(u"acme")));
    }
}

TEST_F(OrgStoreTest, AFailureThatIsNoAppErrorShowsTheGenericSentence)
{
    m_fake.answer = [](const FetchCall &) -> OrgSnapshot { throw std::out_of_range("vector::_M_range_check: 3 >= 3"); };
    auto store = makeStore();
    async::runToCompletion(store->refresh(QStringLiteral("acme"), Mode::Manual));
    EXPECT_EQ(store->error(QStringLiteral("acme")), async::genericFailureSentence());
    EXPECT_EQ(m_fake.calls.last().run->failure(), async::genericFailureSentence());
}

namespace {

// How a task nobody else awaits ended, read without turning the event loop.
struct Ending
{
    bool ended = false;
    bool cancelled = false;
};

QCoro::Task<> watch(QCoro::Task<> task, std::shared_ptr<Ending> ending)
{
    try {
        co_await task;
    } catch (const CancelledError &) {
        ending->cancelled = true;
    } catch (...) {
    }
    ending->ended = true;
}

} // namespace

TEST_F(OrgStoreTest, AFetchStillUnderWayEndsCancelledAsTheStoreGoes)
{
    m_fake.holdUntilCancelled = true;
    auto store = makeStore();
    const auto ending = std::make_shared<Ending>();
    watch(store->refresh(QStringLiteral("acme"), Mode::Manual), ending);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_fake.calls.isEmpty(); }));
    ASSERT_FALSE(ending->ended);
    const std::shared_ptr<SyncRun> run = m_fake.calls.first().run;

    // Gone with no later turn of the event loop: the fetch and the refresh end in the store's
    // going, and the run says it ended.
    store.reset();
    EXPECT_TRUE(ending->ended);
    EXPECT_TRUE(ending->cancelled);
    EXPECT_TRUE(run->finishedAt().has_value());
}
