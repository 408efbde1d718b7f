// The issue store's sync: against the simulated GitHub, a first sync fetches the period's closed
// issues and every open issue, records its run, and sends only the planned searches; a fresh
// history sends nothing; failures keep the history; in the large world, open issues beyond 1000
// are all fetched before any is pruned, and passes cut at 1000 neither prune nor move the synced
// time. With a fake GitHub: at most four searches at once, the record merged last wins, and a
// cancelled sync merges nothing.
#include "issues/IssueStore.h"

#include "GitHubSim.h"
#include "IssueSamples.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "foundation/IsoCalendar.h"
#include "github/AuthStore.h"
#include "org/SnapshotQueries.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");
const QString issuesStep = QStringLiteral("issues");

QDateTime wholeSecondsNow()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

class IssueSyncTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim().isRunning());
        sim().useForApplication();
        sim().clearFaults();
        m_auth.setToken(sim().issueToken());
    }
    void TearDown() override
    {
        sim().clearFaults();
        if (m_store)
            m_store->removeAll();
    }

    virtual GitHubSim &sim() { return GitHubSim::shared(); }

    IssueStore &store(IssueStore::Dependencies dependencies = {})
    {
        m_store = std::make_unique<IssueStore>(m_auth, m_activity, m_preferences, m_accounts,
                                               std::move(dependencies));
        m_store->removeAll();
        m_store->setTimeZone(QTimeZone::utc());
        m_store->setClock([this] { return m_now; });
        return *m_store;
    }

    void sync(int days, bool force = false, CancellationToken token = {})
    {
        async::runToCompletion(m_store->sync(acme, days, force, std::move(token)), std::chrono::minutes(5));
    }

    std::shared_ptr<SyncRun> run() const { return m_activity.runs().value(acme).value(SyncRun::Kind::Issues); }

    //! How many issues the simulated GitHub matches for `query`.
    qint64 countOf(const QString &query)
    {
        const GitHubSim::Reply reply = sim().graphql(
            QStringLiteral("query($q: String!) { search(query: $q, type: ISSUE, first: 1) { issueCount } }"),
            QJsonObject{{QStringLiteral("q"), query}}, m_auth.token().value_or(QString()));
        return reply.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("issueCount")].toInteger(-1);
    }

    //! The GraphQL requests from log entry `from` on.
    QList<QJsonObject> graphQLSince(qsizetype from) const
    {
        return GitHubSim::shared().requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"));
    }

    static qsizetype openCount(const IssueHistory &history)
    {
        return std::count_if(history.issues.cbegin(), history.issues.cend(), [](const IssueRecord &r) { return r.isOpen(); });
    }

    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    QDateTime m_now = wholeSecondsNow();
    std::unique_ptr<IssueStore> m_store;
};

// --- Against the simulated GitHub ----------------------------------------------------------------

TEST_F(IssueSyncTest, AFirstSyncFetchesThePeriodAndEveryOpenIssueAndRecordsItsRun)
{
    IssueStore &issues = store();
    QSignalSpy synced(&issues, &IssueStore::historySynced);
    const qsizetype logStart = sim().requestLog().size();
    sync(30);
    // Read before the test asks anything itself.
    const QList<QJsonObject> requests = graphQLSince(logStart);

    const issuesync::Plan plan = issuesync::plan(nullptr, issuesync::PlanInput{m_now, 30, false, false, QTimeZone::utc()});
    const IssueHistory *history = issues.history(acme);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->coveredFrom, plan.windowStart);
    EXPECT_EQ(history->syncedAt, m_now);
    EXPECT_EQ(history->openFetchedAt, m_now);
    EXPECT_EQ(synced.count(), 1);
    EXPECT_TRUE(issues.syncing().isEmpty());
    EXPECT_EQ(issues.error(acme), std::nullopt);

    // What GitHub holds: every open issue and every issue closed since the window start.
    const QString base = issuesync::baseText(acme, OwnerKind::Organisation);
    const qint64 open = countOf(base + QStringLiteral(" is:open"));
    const qint64 closed = countOf(base + QStringLiteral(" closed:>=") + orgqueries::searchStamp(plan.windowStart));
    ASSERT_GT(open, 0);
    ASSERT_GT(closed, 0);
    EXPECT_EQ(openCount(*history), open);
    EXPECT_EQ(history->issues.size() - openCount(*history), closed);
    for (const IssueRecord &record : history->issues) {
        if (!record.isOpen()) {
            EXPECT_GE(*record.closedAt, plan.windowStart) << record.id.toStdString();
        }
    }

    // One counting request for the whole plan, then only the plan's searches, 15 issues a page.
    ASSERT_FALSE(requests.isEmpty());
    const QString counting = requests.first()[QStringLiteral("document")].toString();
    EXPECT_TRUE(counting.contains(QStringLiteral("s%1: search(").arg(plan.searches.size() - 1))) << counting.toStdString();
    QSet<QString> searched;
    for (qsizetype i = 1; i < requests.size(); ++i) {
        const QJsonObject &request = requests[i];
        EXPECT_TRUE(request[QStringLiteral("document")].toString().contains(QStringLiteral("search(query: $q, type: ISSUE, first: 15")));
        EXPECT_EQ(request[QStringLiteral("status")].toInt(), 200);
        searched.insert(request[QStringLiteral("variables")][QStringLiteral("q")].toString());
    }
    QSet<QString> planned;
    for (const issuesync::IssueSearch &search : plan.searches)
        planned.insert(search.text(base));
    EXPECT_EQ(searched, planned);
    EXPECT_EQ(qint64(requests.size() - 1), [&] {
        qint64 pages = 0;
        for (const QString &query : planned)
            pages += std::max<qint64>(1, (countOf(query) + 14) / 15);
        return pages;
    }()) << "one request a page, none beyond the last";

    // The run: one step with its detail, total, count and cost; the counting is overhead.
    const std::shared_ptr<SyncRun> recorded = run();
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->isFinished());
    EXPECT_EQ(recorded->failure(), std::nullopt);
    const std::optional<SyncStep> step = recorded->step(issuesStep);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->title, QStringLiteral("Issues"));
    EXPECT_EQ(step->detail, plan.detail());
    EXPECT_EQ(step->state, SyncStep::State::done());
    EXPECT_EQ(step->total, open + closed) << "no window shares an issue in this world's closing times";
    EXPECT_GE(step->count.value_or(0), history->issues.size());
    EXPECT_GE(step->cost, requests.size() - 1);
    EXPECT_GE(recorded->overheadCost(), 1);
}

// The history's cache file is written as the run's last step: a write that fails (a full disk)
// fails neither the fetch nor the run, but the step says so with the write's sentence.
TEST_F(IssueSyncTest, TheCacheWriteIsAStepThatSaysWhenItFailed)
{
    IssueStore &issues = store();
    const struct
    {
        std::optional<int> error;
        SyncStep::Status status;
    } cases[] = {{ENOSPC, SyncStep::Status::Warning}, {std::nullopt, SyncStep::Status::Done}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.value_or(0));
        std::optional<files::testing::ScopedWriteFault> fault;
        if (c.error)
            fault.emplace(files::testing::WriteFault{files::testing::WriteStep::Write, *c.error});
        sync(30, true);
        const std::shared_ptr<SyncRun> recorded = run();
        ASSERT_TRUE(recorded);
        // The sync is done once the history is in memory; its run, once it is on disk.
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorded->isFinished(); }));
        EXPECT_EQ(recorded->failure(), std::nullopt);
        EXPECT_EQ(recorded->step(issuesStep)->state, SyncStep::State::done());
        const std::optional<SyncStep> cache = recorded->step(QStringLiteral("cache"));
        ASSERT_TRUE(cache.has_value());
        EXPECT_EQ(cache->title, QStringLiteral("Cache"));
        EXPECT_EQ(cache->state.status, c.status);
        if (c.error) {
            EXPECT_TRUE(cache->state.message.endsWith(QStringLiteral("The disk is full.")))
                << cache->state.message.toStdString();
        }
        EXPECT_EQ(issues.cacheError(acme).has_value(), c.error.has_value());
    }
}

TEST_F(IssueSyncTest, AFreshHistorySendsNothingAndAForcedSyncAsksForChangesAndOpenIssues)
{
    IssueStore &issues = store();
    sync(14);
    const std::shared_ptr<SyncRun> first = run();
    const IssueHistory before = *issues.history(acme);

    m_now = m_now.addSecs(300);
    const qsizetype logStart = sim().requestLog().size();
    sync(14);
    EXPECT_EQ(sim().requestLog().size(), logStart) << "nothing is due five minutes later";
    EXPECT_EQ(run(), first) << "and no run is recorded";

    sync(14, true);
    EXPECT_NE(run(), first);
    EXPECT_EQ(run()->step(issuesStep)->detail, QStringLiteral("2 searches"));
    const QList<QJsonObject> requests = graphQLSince(logStart);
    ASSERT_GE(requests.size(), 3);
    const QString base = issuesync::baseText(acme, OwnerKind::Organisation);
    QSet<QString> searched;
    for (qsizetype i = 1; i < requests.size(); ++i)
        searched.insert(requests[i][QStringLiteral("variables")][QStringLiteral("q")].toString());
    EXPECT_EQ(searched, (QSet<QString>{base + QStringLiteral(" updated:>=") + orgqueries::searchStamp(before.syncedAt.addSecs(-300)),
                                       base + QStringLiteral(" is:open")}));
    // Every issue stays; what comes in besides is what changed since shortly before the last sync
    // (an issue closed before the covered weeks may have changed since: the simulated world is
    // dated from its own start, so whether one did depends on when this runs).
    const IssueHistory &after = *issues.history(acme);
    for (const QString &id : before.issues.keys())
        EXPECT_TRUE(after.issues.contains(id)) << id.toStdString();
    for (const IssueRecord &record : after.issues) {
        if (!before.issues.contains(record.id)) {
            EXPECT_TRUE(record.closedAt && *record.closedAt < before.coveredFrom) << record.id.toStdString();
        }
    }
    EXPECT_EQ(after.syncedAt, m_now);
    EXPECT_EQ(after.coveredFrom, before.coveredFrom);
}

TEST_F(IssueSyncTest, AFailedSearchKeepsTheHistoryAndTheRunAndErrorsSayWhy)
{
    IssueStore &issues = store();
    sync(7);
    const IssueHistory before = *issues.history(acme);

    // Every issue page fails; the counting does not.
    ASSERT_TRUE(sim().addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 20},
                                           {QStringLiteral("match"), QStringLiteral("pageInfo")}}));
    m_now = m_now.addSecs(60);
    sync(7, true);
    const std::shared_ptr<SyncRun> failed = run();
    ASSERT_TRUE(failed->failure().has_value());
    EXPECT_EQ(issues.error(acme), failed->failure());
    EXPECT_EQ(failed->step(issuesStep)->state.status, SyncStep::Status::Failed);
    EXPECT_EQ(issues.history(acme)->syncedAt, before.syncedAt);
    EXPECT_EQ(issues.history(acme)->issues.keys(), before.issues.keys());
    EXPECT_TRUE(issues.syncing().isEmpty());

    // The next successful sync clears it.
    sim().clearFaults();
    sync(7, true);
    EXPECT_EQ(issues.error(acme), std::nullopt);
    EXPECT_EQ(issues.history(acme)->syncedAt, m_now);
}

TEST_F(IssueSyncTest, ARefusedTokenEndsTheSessionAndLeavesNoError)
{
    IssueStore &issues = store();
    sync(7);
    const IssueHistory before = *issues.history(acme);

    // GitHub refuses the token, and again when asked once more.
    ASSERT_TRUE(sim().addFault(QJsonObject{{QStringLiteral("status"), 401}, {QStringLiteral("count"), 50}}));
    m_now = m_now.addSecs(60);
    sync(7, true);
    EXPECT_EQ(run()->failure(), QStringLiteral("Your GitHub session has expired. Sign in again."));
    EXPECT_EQ(issues.error(acme), std::nullopt) << "the sign-in screen says it";
    EXPECT_FALSE(m_auth.token().has_value());
    EXPECT_EQ(issues.history(acme)->syncedAt, before.syncedAt);
    EXPECT_EQ(issues.history(acme)->issues.keys(), before.issues.keys());
}

TEST_F(IssueSyncTest, ACountThatFailsLeavesTheStepWithoutATotal)
{
    IssueStore &issues = store();
    ASSERT_TRUE(sim().addFault(QJsonObject{{QStringLiteral("status"), 500},
                                           {QStringLiteral("match"), QStringLiteral("{ issueCount }")}}));
    sync(7);
    const std::shared_ptr<SyncRun> recorded = run();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->failure(), std::nullopt);
    EXPECT_EQ(recorded->step(issuesStep)->total, std::nullopt);
    EXPECT_EQ(recorded->step(issuesStep)->state, SyncStep::State::done());
    ASSERT_NE(issues.history(acme), nullptr);
    EXPECT_GT(issues.history(acme)->issues.size(), 0);
}

TEST_F(IssueSyncTest, TheManualRefreshForcesTheSyncOfAnOrganisationWithAHistory)
{
    IssueStore &issues = store();
    ManualRefresh refresh;
    issuesync::registerRefresh(refresh, issues);
    EXPECT_EQ(refresh.names(), QStringList{QStringLiteral("IssueStore")});

    // No page has shown acme's issues yet: the refresh leaves it to them.
    const qsizetype logStart = sim().requestLog().size();
    async::runToCompletion(refresh.refresh(ManualRefresh::Request{acme}));
    EXPECT_EQ(issues.history(acme), nullptr);
    EXPECT_EQ(sim().requestLog().size(), logStart);

    sync(7);
    const std::shared_ptr<SyncRun> first = run();
    m_now = m_now.addSecs(30);
    // The window's last 7 days are covered: only the changed and open issues are asked for.
    async::runToCompletion(refresh.refresh(ManualRefresh::Request{acme, ManualRefresh::Mode::Manual, 7}),
                           std::chrono::minutes(2));
    ASSERT_NE(run(), first) << "fresh as it is, the history is fetched again";
    EXPECT_EQ(run()->step(issuesStep)->detail, QStringLiteral("2 searches"));
    EXPECT_EQ(issues.history(acme)->syncedAt, m_now);
}

TEST_F(IssueSyncTest, ASyncUnderWayEndsAsTheStoreGoes)
{
    // GitHub answers slowly: the store goes while its requests are out.
    ASSERT_TRUE(sim().addFault(QJsonObject{{QStringLiteral("delayMs"), 5000}, {QStringLiteral("count"), 50}}));
    store();
    bool ended = false;
    [](QCoro::Task<> task, bool &done) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
        }
        done = true;
    }(m_store->sync(acme, 30, false, {}), ended);
    ASSERT_TRUE(QTest::qWaitFor([this] { return run() != nullptr; }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(ended);
    const std::shared_ptr<SyncRun> syncRun = run();

    // No later turn of the event loop: the sync ends in the store's going, and its run with it.
    m_store.reset();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(syncRun->finishedAt().has_value());
}

TEST_F(IssueSyncTest, NoTokenNoSync)
{
    IssueStore &issues = store();
    m_auth.setToken(std::nullopt);
    const qsizetype logStart = sim().requestLog().size();
    sync(7, true);
    EXPECT_EQ(issues.history(acme), nullptr);
    EXPECT_FALSE(run());
    EXPECT_EQ(sim().requestLog().size(), logStart);
}

// --- The large world: more than 1000 open issues -------------------------------------------------

class LargeIssueSyncTest : public IssueSyncTest
{
protected:
    static void SetUpTestSuite() { s_large = GitHubSim::startWithPreset(QStringLiteral("large")); }
    static void TearDownTestSuite() { s_large.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_large);
        IssueSyncTest::SetUp();
    }
    void TearDown() override
    {
        IssueSyncTest::TearDown();
        GitHubSim::shared().useForApplication();
    }

    GitHubSim &sim() override { return *s_large; }

    //! A history that covers this week, synced `syncedAgo` seconds ago, with its open issues
    //! fetched `openAgo` seconds ago, holding one open issue GitHub does not have.
    void seed(qint64 syncedAgo, qint64 openAgo)
    {
        IssueHistory history{acme, IsoCalendar{}.weekStartDaysBefore(0, m_now), m_now.addSecs(-syncedAgo),
                             m_now.addSecs(-openAgo), {}};
        history.issues.insert(QStringLiteral("I_planted"), bareIssue(QStringLiteral("I_planted")));
        m_store->setHistory(history);
    }

    const QString m_base = issuesync::baseText(acme, OwnerKind::Organisation);
    static inline std::unique_ptr<GitHubSim> s_large;
};

TEST_F(LargeIssueSyncTest, OpenIssuesBeyondAThousandAreAllFetchedBeforeAnyIsPruned)
{
    IssueStore &issues = store();
    seed(60, 7200);
    const qint64 open = countOf(m_base + QStringLiteral(" is:open"));
    ASSERT_GT(open, 2000);

    sync(0);
    const IssueHistory *history = issues.history(acme);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->issues.contains(QStringLiteral("I_planted"))) << "a complete open pass prunes";
    EXPECT_EQ(openCount(*history), open) << "not just the first 1000";
    EXPECT_EQ(history->openFetchedAt, m_now);
    EXPECT_EQ(run()->step(issuesStep)->detail, QStringLiteral("1 search")) << "planned as one, split to fetch";
    EXPECT_EQ(run()->step(issuesStep)->total, open);
}

TEST_F(LargeIssueSyncTest, AnOpenPassCutAtAThousandPrunesNothing)
{
    IssueStore &issues = store();
    seed(60, 7200);
    // Without counts nothing is split: the open search comes back cut at 1000.
    ASSERT_TRUE(sim().addFault(QJsonObject{{QStringLiteral("status"), 500},
                                           {QStringLiteral("match"), QStringLiteral("{ issueCount }")}}));
    sync(0);
    const IssueHistory *history = issues.history(acme);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->issues.contains(QStringLiteral("I_planted")));
    EXPECT_EQ(history->issues.size(), 1001);
    EXPECT_EQ(history->openFetchedAt, m_now.addSecs(-7200)) << "the open issues are still owed a complete pass";
    EXPECT_EQ(issues.error(acme), std::nullopt);
}

TEST_F(LargeIssueSyncTest, AChangedPassCutAtAThousandKeepsTheSyncedTime)
{
    IssueStore &issues = store();
    // The world changes less over a weekend: go back as many days as it takes for the changed
    // pass to be more than one search can hold.
    QDateTime syncedAt;
    qint64 matching = 0;
    for (qint64 days = 2; days <= 7 && matching <= 1000; ++days) {
        seed(days * 86400, 0);
        syncedAt = issues.history(acme)->syncedAt;
        matching = countOf(m_base + QStringLiteral(" updated:>=") + orgqueries::searchStamp(syncedAt.addSecs(-300)));
    }
    ASSERT_GT(matching, 1000);

    ASSERT_TRUE(sim().addFault(QJsonObject{{QStringLiteral("status"), 500},
                                           {QStringLiteral("match"), QStringLiteral("{ issueCount }")}}));
    sync(0);
    EXPECT_EQ(issues.history(acme)->syncedAt, syncedAt) << "what the cut pass missed is asked for again";
    EXPECT_EQ(issues.history(acme)->issues.size(), 1001);

    // Counted, the same pass is split into ranges that each fit, and then it moves on.
    sim().clearFaults();
    sync(0);
    EXPECT_EQ(issues.history(acme)->syncedAt, m_now);
    EXPECT_GE(issues.history(acme)->issues.size(), matching + 1);
    EXPECT_TRUE(issues.history(acme)->issues.contains(QStringLiteral("I_planted"))) << "no open search ran";
}

// --- With a fake GitHub ---------------------------------------------------------------------------

class FakeIssueSyncTest : public IssueSyncTest
{
protected:
    void SetUp() override { m_auth.setToken(QStringLiteral("test-token")); }
    void TearDown() override
    {
        if (m_store)
            m_store->removeAll();
    }

    //! Searches answer after a delay of their own, or wait for cancellation when it is negative;
    //! each returns one record of `shared` titled after its search.
    IssueStore::Dependencies fakes()
    {
        IssueStore::Dependencies dependencies;
        dependencies.fetchCounts = [this](GitHubAPI, QMap<QString, QString> searches, OwnerKind,
                                          RequestContext) -> QCoro::Task<QMap<QString, qint64>> {
            m_countRequests.push_back(searches);
            QMap<QString, qint64> counts;
            for (auto it = searches.cbegin(); it != searches.cend(); ++it)
                counts.insert(it.key(), m_count(it.value()));
            co_return counts;
        };
        dependencies.fetchIssues = [this](GitHubAPI, QString query, RequestContext ctx,
                                          GitHubAPI::ProgressCallback progress) -> QCoro::Task<SearchResult<IssueRecord>> {
            const int delay = m_delays.value(m_started.size(), 5);
            m_started.push_back(query);
            ++m_inFlight;
            m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
            struct Leave
            {
                int &inFlight;
                ~Leave() { --inFlight; }
            } leave{m_inFlight};
            if (progress)
                progress(1, 1);
            QCoro::Task<> waiting = async::sleepFor(std::chrono::milliseconds(delay < 0 ? 60000 : delay), ctx.cancel);
            co_await std::move(waiting);
            IssueRecord record = bareIssue(QStringLiteral("I_shared"));
            record.title = m_sameAnswer ? QStringLiteral("The same every time") : query;
            SearchResult<IssueRecord> result;
            result.items = {record};
            result.nodesRead = 1;
            result.total = 1;
            m_finished.push_back(query);
            co_return result;
        };
        return dependencies;
    }

    //! Every search returns the same record, whatever it asked.
    bool m_sameAnswer = false;
    std::function<qint64(const QString &)> m_count = [](const QString &) { return qint64(1); };
    QList<QMap<QString, QString>> m_countRequests;
    QList<int> m_delays;
    QStringList m_started;
    QStringList m_finished;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};

TEST_F(FakeIssueSyncTest, AtMostFourSearchesAtOnceAndTheRecordMergedLastWins)
{
    IssueStore &issues = store(fakes());
    // Ten searches: the later a search starts, the sooner it ends.
    m_delays = {90, 80, 70, 60, 50, 40, 30, 20, 10, 5};
    m_now = utc(2025, 3, 12, 10);
    sync(60);
    ASSERT_EQ(m_started.size(), 11) << "ten weekly windows and the open search";
    EXPECT_EQ(m_maxInFlight, 4);
    EXPECT_EQ(m_countRequests.size(), 1) << "every search counted in one request";
    EXPECT_EQ(m_countRequests.first().size(), 11);
    ASSERT_EQ(m_finished.size(), 11);
    EXPECT_EQ(issues.history(acme)->issues.value(QStringLiteral("I_shared")).title, m_finished.last());
    EXPECT_EQ(run()->step(issuesStep)->count, 11);
    EXPECT_EQ(run()->step(issuesStep)->total, 11);
}

// A forced sync (the footer's Refresh) that brings back only what is held: no page is told, the
// revision stays (every figure made from the history stands), but the synced time moves on and
// reaches the cache file. One that brings back a different record tells the pages once.
TEST_F(FakeIssueSyncTest, AForcedSyncThatFindsNothingNewTellsThePagesNothingButKeepsItsTime)
{
    QList<QByteArray> written;
    IssueStore::Dependencies dependencies = fakes();
    dependencies.writeCache = [&written](const QString &, const QByteArray &bytes) { written.push_back(bytes); };
    IssueStore &issues = store(std::move(dependencies));
    m_sameAnswer = true;
    m_now = utc(2025, 3, 12, 10);
    sync(14);
    ASSERT_TRUE(issues.history(acme));
    async::runToCompletion(issues.cacheWritten(acme));

    for (const bool sameAnswer : {true, false}) {
        SCOPED_TRACE(sameAnswer ? "the same record" : "a different record");
        m_sameAnswer = sameAnswer;
        m_now = m_now.addSecs(3600);
        const quint64 revision = issues.revision(acme);
        const qsizetype writes = written.size();
        QSignalSpy changed(&issues, &IssueStore::historyChanged);
        QSignalSpy synced(&issues, &IssueStore::historySynced);
        sync(14, true);
        EXPECT_EQ(changed.count(), sameAnswer ? 0 : 1);
        EXPECT_EQ(issues.revision(acme) == revision, sameAnswer);
        EXPECT_EQ(synced.count(), 1);
        EXPECT_EQ(issues.history(acme)->syncedAt, m_now);
        async::runToCompletion(issues.cacheWritten(acme));
        ASSERT_EQ(written.size(), writes + 1);
        EXPECT_EQ(json::decode<IssueHistory>(written.last()).syncedAt, m_now) << "the new time is on disk";
    }
}

TEST_F(FakeIssueSyncTest, WhatTheCountSaysIsTooManyIsSplitAndCountedAgain)
{
    IssueStore &issues = store(fakes());
    m_now = utc(2025, 3, 12, 10);
    // The week of 2025-03-03 holds 2500 closed issues; the rest fit.
    const QString base = issuesync::baseText(acme, OwnerKind::Organisation);
    const QString crowded = issuesync::closedWindowSearch({utc(2025, 3, 3), utc(2025, 3, 10)}).text(base);
    m_count = [crowded](const QString &query) { return query == crowded ? qint64(2500) : qint64(10); };
    sync(3);
    ASSERT_EQ(m_countRequests.size(), 2) << "the plan, then the parts of the one split";
    EXPECT_EQ(m_countRequests[1].size(), 3);
    EXPECT_EQ(m_started.size(), 5) << "three parts, the rest of this week, the open search";
    EXPECT_FALSE(m_started.contains(crowded));
    EXPECT_EQ(run()->step(issuesStep)->detail, QStringLiteral("3 searches"));
    EXPECT_EQ(run()->step(issuesStep)->total, 50);
    EXPECT_EQ(issues.history(acme)->coveredFrom, utc(2025, 3, 3));
}

// A sync stopped before it finished merges nothing and is no failure, but it says so: in its step
// (the sync panel) and as the organisation's sentence (the page, which would wait for ever).
TEST_F(FakeIssueSyncTest, ACancelledSyncMergesNothingAndSaysItStopped)
{
    IssueStore &issues = store(fakes());
    m_delays = {-1, -1, -1, -1, -1, -1};
    CancellationToken token;
    QCoro::Task<> syncing = issues.sync(acme, 14, false, token);
    QTimer::singleShot(50, [token] { token.cancel(); });
    async::runToCompletion(std::move(syncing));
    EXPECT_EQ(issues.history(acme), nullptr);
    EXPECT_EQ(issues.error(acme), IssueStore::unfinishedSentence);
    EXPECT_TRUE(issues.syncing().isEmpty());
    ASSERT_TRUE(run());
    EXPECT_TRUE(run()->isFinished());
    EXPECT_EQ(run()->failure(), std::nullopt);
    EXPECT_EQ(run()->step(issuesStep)->state, SyncStep::State::warning(IssueStore::unfinishedSentence));
    EXPECT_TRUE(m_finished.isEmpty());
}

// A page asks for weeks further back and goes before they have all come: the weeks next to the
// history came first, and those that came whole stay, so the next sync asks only for the rest.
TEST_F(FakeIssueSyncTest, ABackFillStoppedPartWayKeepsTheWeeksNextToTheHistoryThatCameWhole)
{
    IssueStore &issues = store(fakes());
    m_now = utc(2025, 3, 12, 10);
    sync(14);
    ASSERT_TRUE(issues.history(acme));
    ASSERT_EQ(issues.history(acme)->coveredFrom, utc(2025, 2, 24));
    const IssueHistory before = *issues.history(acme);
    const QString base = issuesync::baseText(acme, OwnerKind::Organisation);
    const auto week = [&base](QDate monday) {
        const QDateTime start(monday, QTime(0, 0), QTimeZone::utc());
        return issuesync::closedWindowSearch({start, start.addDays(7)}).text(base);
    };

    // Sixty days reach back to 6 January: seven weeks. The two newest come back; the others wait
    // until the page goes.
    m_started.clear();
    m_finished.clear();
    m_delays = {5, 5, -1, -1, -1, -1, -1};
    CancellationToken page;
    QCoro::Task<> syncing = issues.sync(acme, 60, false, page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_finished.size() == 2; }));
    page.cancel();
    async::runToCompletion(std::move(syncing));
    EXPECT_EQ(m_finished, (QStringList{week(QDate(2025, 2, 17)), week(QDate(2025, 2, 10))}))
        << "the weeks next to the history first";
    const IssueHistory *kept = issues.history(acme);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->coveredFrom, utc(2025, 2, 10));
    EXPECT_EQ(kept->syncedAt, before.syncedAt) << "what changed meanwhile is still asked for";
    EXPECT_EQ(kept->openFetchedAt, before.openFetchedAt);
    EXPECT_EQ(issues.error(acme), IssueStore::unfinishedSentence) << "the sync still says it stopped";

    m_started.clear();
    m_delays.clear();
    sync(60);
    EXPECT_EQ(m_started, (QStringList{week(QDate(2025, 2, 3)), week(QDate(2025, 1, 27)), week(QDate(2025, 1, 20)),
                                      week(QDate(2025, 1, 13)), week(QDate(2025, 1, 6))}))
        << "only the weeks still missing, newest first";
    EXPECT_EQ(issues.history(acme)->coveredFrom, utc(2025, 1, 6));
    EXPECT_EQ(issues.error(acme), std::nullopt);
}

// The page that started a sync goes (its sync is stopped) while another asks for one: the sync
// starts again for the one still asking, and its history clears the sentence. One whose asker
// went too is not started again.
TEST_F(FakeIssueSyncTest, ASyncStoppedWhileAnotherAskedStartsAgain)
{
    IssueStore &issues = store(fakes());
    for (const bool secondAskerStays : {true, false}) {
        SCOPED_TRACE(secondAskerStays);
        issues.removeAll();
        m_started.clear();
        m_delays = {-1, -1, -1, -1, -1, -1};
        CancellationToken first;
        QCoro::Task<> syncing = issues.sync(acme, 14, false, first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_started.isEmpty(); }));
        const std::shared_ptr<SyncRun> stoppedRun = run();
        m_delays.clear();
        CancellationToken second;
        async::runToCompletion(issues.sync(acme, 30, false, second));
        if (!secondAskerStays)
            second.cancel();
        first.cancel();
        async::runToCompletion(std::move(syncing));
        EXPECT_EQ(stoppedRun->step(issuesStep)->state.status, SyncStep::Status::Warning);
        if (secondAskerStays) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return issues.history(acme) != nullptr; }));
            EXPECT_NE(run(), stoppedRun);
            EXPECT_EQ(issues.error(acme), std::nullopt);
            const issuesync::Plan plan
                = issuesync::plan(nullptr, issuesync::PlanInput{m_now, 30, false, false, QTimeZone::utc()});
            EXPECT_EQ(issues.history(acme)->coveredFrom, plan.windowStart) << "the days the later asker wanted";
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(run(), stoppedRun);
            EXPECT_EQ(issues.history(acme), nullptr);
            EXPECT_TRUE(issues.syncing().isEmpty());
        }
    }
}

// The store goes while its sync waits on GitHub (the application closing): the request under way
// is cancelled, and the sync ends without reaching the store again, whether the count or a search
// was under way. A count that fails is no reason to go on with the searches of a store that has gone.
TEST_F(FakeIssueSyncTest, AStoreThatGoesCancelsItsSyncAndIsNotReachedAgain)
{
    enum class Waiting { Count, Search };
    for (const Waiting waiting : {Waiting::Count, Waiting::Search}) {
        SCOPED_TRACE(waiting == Waiting::Count ? "counting" : "searching");
        m_started.clear();
        m_finished.clear();
        IssueStore::Dependencies dependencies = fakes();
        std::optional<CancellationToken> countToken;
        if (waiting == Waiting::Count) {
            // The count fails once it has waited, as a refused or broken reply would.
            dependencies.fetchCounts = [&countToken](GitHubAPI, QMap<QString, QString>, OwnerKind,
                                                     RequestContext ctx) -> QCoro::Task<QMap<QString, qint64>> {
                countToken = ctx.cancel;
                QCoro::Task<> answering = async::sleepFor(std::chrono::milliseconds(200), ctx.cancel);
                co_await std::move(answering);
                throw APIError::network(QStringLiteral("connection closed"));
            };
        }
        m_delays = {-1, -1, -1, -1, -1, -1};
        IssueStore &issues = store(std::move(dependencies));
        QCoro::Task<> syncing = issues.sync(acme, 14);
        ASSERT_TRUE(QTest::qWaitFor([&] { return waiting == Waiting::Count ? countToken.has_value() : !m_started.isEmpty(); }));
        const qsizetype startedBefore = m_started.size();
        const std::shared_ptr<SyncRun> stopped = run();
        m_store.reset();

        // Well before the searches' own minute: only the cancellation ends them this soon.
        async::runToCompletion(std::move(syncing), std::chrono::seconds(10));
        if (countToken) {
            EXPECT_TRUE(countToken->isCancelled());
        }
        EXPECT_EQ(m_started.size(), startedBefore) << "nothing was asked after the store went";
        EXPECT_TRUE(m_finished.isEmpty());
        EXPECT_EQ(m_inFlight, 0);
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(stopped->isFinished());
    }
}

TEST_F(FakeIssueSyncTest, ASecondCallWhileOneRunsDoesNothing)
{
    IssueStore &issues = store(fakes());
    m_delays = {30, 30, 30};
    QCoro::Task<> first = issues.sync(acme, 7);
    EXPECT_TRUE(issues.syncing().contains(acme));
    QCoro::Task<> second = issues.sync(acme, 7, true);
    async::runToCompletion(std::move(second));
    async::runToCompletion(std::move(first));
    const issuesync::Plan plan = issuesync::plan(nullptr, issuesync::PlanInput{m_now, 7, false, false, QTimeZone::utc()});
    EXPECT_EQ(m_started.size(), plan.searches.size()) << "only the first sync searched";
    EXPECT_NE(issues.history(acme), nullptr);
}

} // namespace
