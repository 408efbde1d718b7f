// The work log against the simulated GitHub, which checks every document against GitHub's
// schema: a first sync of acme (counts, windows, offsets from the authors' own clocks) read back
// from its cache file, a refresh, a failed search that stores nothing, a clear during a sync, and
// the pull requests fetched by address.
#include "worklog/WorkLogQueries.h"
#include "worklog/WorkLogStore.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "StoreGoing.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "support/QtPrinters.h"
#include "sync/SyncRun.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const QString acme = QStringLiteral("acme");

class WorkLogSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
        m_now = QDateTime::fromString(m_sim.info().value(QStringLiteral("now")).toString(), Qt::ISODate).toUTC();
        ASSERT_TRUE(m_now.isValid());
        m_auth.setToken(m_token);
        m_store.setClock([this] { return m_now; });
        m_store.setZone(QTimeZone("Europe/Berlin"));
    }

    std::shared_ptr<SyncRun> run() const { return m_activity.runs().value(acme).value(SyncRun::Kind::WorkLog); }

    void sync(std::optional<QDateTime> since = std::nullopt, bool force = false)
    {
        async::runToCompletion(m_store.sync(acme, since, force));
        async::runToCompletion(m_store.written(acme));
    }

    //! Every GraphQL request since `from` was accepted by GitHub's schema.
    void expectValidDocuments(qsizetype from)
    {
        const QList<QJsonObject> sent = m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"));
        ASSERT_FALSE(sent.isEmpty());
        for (const QJsonObject &entry : sent)
            EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 200)
                << entry.value(QStringLiteral("query")).toString().left(200).toStdString();
    }

    QDateTime m_now;
    QTemporaryDir m_folder;
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    WorkLogStore m_store{m_auth, m_activity, m_folder.path()};
};

TEST_F(WorkLogSimTest, AFirstSyncFillsTheHistoryAndItsFile)
{
    const qsizetype logged = m_sim.requestLog().size();
    sync();
    ASSERT_TRUE(run() && run()->isFinished());
    EXPECT_EQ(run()->failure(), std::nullopt);
    EXPECT_EQ(run()->step(QStringLiteral("prs"))->detail, QStringLiteral("Last 28 days, 5 searches"));
    const WorkLogHistory *history = m_store.history(acme);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->pullRequests.isEmpty());
    EXPECT_EQ(history->fetchedAt, m_now);
    EXPECT_EQ(history->version, 3);
    EXPECT_EQ(run()->step(QStringLiteral("prs"))->total, run()->step(QStringLiteral("prs"))->count)
        << "the counted total is what the searches brought";
    expectValidDocuments(logged);

    // The authors' clocks: several zones, one at +05:30, each commit's offset kept.
    QSet<qint64> offsets;
    for (const WorkLogPullRequest &pull : history->pullRequests) {
        EXPECT_EQ(history->pullRequests.key(pull), pull.id);
        EXPECT_TRUE(pull.repo.startsWith(u"acme/"));
        for (const WorkLogCommit &commit : pull.commits)
            if (commit.utcOffset)
                offsets.insert(*commit.utcOffset);
    }
    EXPECT_GE(offsets.size(), 3);
    EXPECT_TRUE(offsets.contains(19800));

    const std::optional<QByteArray> bytes = files::readIfPresent(m_store.cachePath(acme));
    ASSERT_TRUE(bytes);
    const std::optional<WorkLogHistory> read = worklogcache::decode(*bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pullRequests, history->pullRequests);
    EXPECT_EQ(read->coveredFrom, history->coveredFrom);

    // Read back by a store of its own.
    WorkLogStore again{m_auth, m_activity, m_folder.path()};
    again.load(acme);
    ASSERT_NE(again.history(acme), nullptr);
    EXPECT_EQ(again.history(acme)->pullRequests.size(), history->pullRequests.size());
}

// A history that could not be written is no failure of the sync, but no success either: the run
// shows its "Cache" step with the write's sentence, as every cache's run does.
TEST_F(WorkLogSimTest, AHistoryThatCouldNotBeWrittenEndsTheRunWithAWarning)
{
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Write, ENOSPC});
        sync();
    }
    ASSERT_TRUE(run() && run()->isFinished());
    EXPECT_EQ(run()->failure(), std::nullopt);
    ASSERT_NE(m_store.history(acme), nullptr) << "the history is in memory";
    const std::optional<SyncStep> cache = run()->step(QStringLiteral("cache"));
    ASSERT_TRUE(cache) << "a Cache row";
    EXPECT_EQ(cache->state.status, SyncStep::Status::Warning);
    EXPECT_TRUE(cache->state.message.endsWith(QStringLiteral("The disk is full."))) << cache->state.message.toStdString();

    sync(std::nullopt, true);
    ASSERT_TRUE(run()->step(QStringLiteral("cache")));
    EXPECT_EQ(run()->step(QStringLiteral("cache"))->state.status, SyncStep::Status::Done) << "written this time";
}

TEST_F(WorkLogSimTest, AFreshHistoryIsLeftAloneAndAForcedRefreshSearchesOnce)
{
    sync();
    const qsizetype logged = m_sim.requestLog().size();
    sync();
    EXPECT_EQ(m_sim.requestLog().size(), logged) << "synced a moment ago: no request";
    sync(std::nullopt, true);
    EXPECT_EQ(run()->step(QStringLiteral("prs"))->detail, QStringLiteral("1 search"));
    expectValidDocuments(logged);
}

TEST_F(WorkLogSimTest, AFailedSearchStoresNothing)
{
    sync();
    const QByteArray before = files::readIfPresent(m_store.cachePath(acme)).value_or(QByteArray());
    const qsizetype held = m_store.history(acme)->pullRequests.size();
    m_now = m_now.addSecs(700);
    // The count passes; the search then fails for good.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 5}}));
    sync(m_now.addDays(-60));
    ASSERT_TRUE(run()->failure().has_value());
    EXPECT_TRUE(m_store.error(acme).has_value());
    EXPECT_EQ(m_store.history(acme)->pullRequests.size(), held);
    EXPECT_EQ(files::readIfPresent(m_store.cachePath(acme)).value_or(QByteArray()), before);
    EXPECT_FALSE(m_store.isSyncing(acme));

    // The next sync that succeeds takes the sentence away.
    ASSERT_TRUE(m_sim.clearFaults());
    sync(std::nullopt, true);
    EXPECT_EQ(run()->failure(), std::nullopt);
    EXPECT_EQ(m_store.error(acme), std::nullopt);
}

TEST_F(WorkLogSimTest, ASyncAskedForWhileOneRunsReturnsAtOnceWithoutARunOfItsOwn)
{
    auto first = m_store.sync(acme, std::nullopt, false);
    ASSERT_TRUE(m_store.isSyncing(acme));
    const std::shared_ptr<SyncRun> running = run();
    ASSERT_TRUE(running);
    auto second = m_store.sync(acme, std::nullopt, true);
    EXPECT_TRUE(second.isReady()) << "it waits on nothing";
    EXPECT_EQ(run(), running) << "no second run";
    async::runToCompletion(std::move(second));
    async::runToCompletion(std::move(first));
    EXPECT_FALSE(m_store.isSyncing(acme));
    EXPECT_EQ(running->failure(), std::nullopt);
    ASSERT_NE(m_store.history(acme), nullptr);
}

TEST_F(WorkLogSimTest, ARefusedTokenIsAskedAboutBeforeTheSessionEnds)
{
    // The first page of a search is refused once; GitHub then still accepts the token on asking.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 401}, {QStringLiteral("count"), 1},
                                {QStringLiteral("match"), QStringLiteral("after: $cursor")}}));
    sync();
    ASSERT_TRUE(run() && run()->isFinished());
    EXPECT_EQ(run()->failure(), APIError::unauthorized().message());
    EXPECT_EQ(m_auth.token(), m_token) << "one refusal that GitHub does not repeat ends no session";
    EXPECT_TRUE(m_store.error(acme).has_value());
    EXPECT_EQ(m_store.history(acme), nullptr);
    EXPECT_FALSE(QFileInfo::exists(m_store.cachePath(acme)));
}

TEST_F(WorkLogSimTest, AClearDuringASyncKeepsNothingOfIt)
{
    auto syncing = m_store.sync(acme, std::nullopt, false);
    EXPECT_TRUE(m_store.isSyncing(acme));
    m_store.clearCache();
    async::runToCompletion(std::move(syncing));
    async::runToCompletion(m_store.written(acme));
    EXPECT_EQ(m_store.history(acme), nullptr);
    EXPECT_FALSE(QFileInfo::exists(m_store.cachePath(acme)));
    EXPECT_FALSE(m_store.isSyncing(acme));
}

// A store that goes while its sync waits on GitHub (the application closing) cancels the request:
// the sync ends at once, not when GitHub answers, and reaches nothing of the store.
TEST_F(WorkLogSimTest, AStoreThatGoesEndsItsSyncAtOnce)
{
    auto store = std::make_unique<WorkLogStore>(m_auth, m_activity, m_folder.filePath(QStringLiteral("gone")));
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("delayMs"), 30000}}));
    auto syncing = store->sync(acme, std::nullopt, false);
    ASSERT_TRUE(store->isSyncing(acme));
    const std::shared_ptr<SyncRun> stopped = run();
    store.reset();
    async::runToCompletion(std::move(syncing), std::chrono::seconds(10));
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->isFinished());
    EXPECT_EQ(stopped->failure(), std::nullopt) << "stopped, not failed";
}

TEST_F(WorkLogSimTest, PullRequestsByAddressKeepTheirOrderAndSkipOtherNodes)
{
    sync();
    QList<QUrl> pulls;
    for (const WorkLogPullRequest &pull : m_store.history(acme)->pullRequests)
        if (pulls.size() < 2)
            pulls.append(pull.url);
    ASSERT_EQ(pulls.size(), 2);
    const QUrl notAPull(m_sim.webUrl().toString() + QStringLiteral("/acme"));
    const qsizetype logged = m_sim.requestLog().size();
    auto fetching = worklogqueries::fetchPullRequests(GitHubAPI(m_token), {pulls[1], notAPull, pulls[0]});
    const QList<WorkLogPullRequest> fetched = async::runToCompletion(std::move(fetching));
    ASSERT_EQ(fetched.size(), 2);
    EXPECT_EQ(fetched[0].url, pulls[1]);
    EXPECT_EQ(fetched[1].url, pulls[0]);
    expectValidDocuments(logged);
    EXPECT_TRUE(async::runToCompletion(worklogqueries::fetchPullRequests(GitHubAPI(m_token), {})).isEmpty());
    EXPECT_EQ(m_sim.requestLog().size(), logged + 1) << "an empty list sends nothing";

    // Through a store without the history: two calls for one address send one request.
    WorkLogStore other{m_auth, m_activity, m_folder.filePath(QStringLiteral("other"))};
    const qsizetype before = m_sim.requestLog().size();
    auto first = other.loadPullRequests({pulls[0]}, acme);
    auto second = other.loadPullRequests({pulls[0]}, acme);
    async::runToCompletion(std::move(first));
    async::runToCompletion(std::move(second));
    EXPECT_EQ(m_sim.requestLog().size(), before + 1);
    ASSERT_TRUE(other.cachedPullRequest(pulls[0], QStringLiteral("globex")));
    EXPECT_EQ(other.cachedPullRequest(pulls[0], QStringLiteral("globex"))->url, pulls[0]);
}

} // namespace

TEST_F(WorkLogSimTest, ASyncUnderWayEndsAsTheStoreGoes)
{
    // GitHub answers slowly: the store goes while its requests are out.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("delayMs"), 5000}, {QStringLiteral("count"), 50}}));
    auto store = std::make_unique<WorkLogStore>(m_auth, m_activity, m_folder.path() + QStringLiteral("/gone"));
    store->setClock([this] { return m_now; });
    auto syncing = store->sync(acme, std::nullopt, true);
    expectSyncEndsAsTheStoreGoes(std::move(store), std::move(syncing), [this] { return run(); });
}
