// The project store against the simulated GitHub: its cache files and their names, freshness,
// the sync run of an items load, and failures shown rather than swallowed.
#include "boards/ProjectStore.h"

#include "GitHubSim.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "sync/SyncRun.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString acme = QStringLiteral("acme");

// Gives each test a store signed in to the simulated GitHub, with a clock that moves only when the
// test moves m_now. Freshness can thus be tested to the second without waiting.
class ProjectStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        // The token is issued after the reset and set before the store is made, so the first load
        // already has an account to work with.
        m_auth.setToken(m_sim.issueToken());
        m_store = makeStore();
    }
    // The simulator is shared by all the tests, so a fault left unused here could strike a later
    // one.
    void TearDown() override { m_sim.clearFaults(); }

    // Also called in the middle of a test to get a second store with empty memory, which has to
    // rely on the files the first one wrote. The clock lambda reads m_now at each call, so moving
    // it affects stores already made.
    std::unique_ptr<ProjectStore> makeStore()
    {
        auto store = std::make_unique<ProjectStore>(m_auth, m_activity, m_accounts);
        store->setClock([this] { return m_now; });
        return store;
    }

    // `from` is the log's size noted earlier, so only later requests are counted, and of these
    // only the ones to /graphql.
    qsizetype graphQLRequestsSince(qsizetype from) const
    {
        return m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql")).size();
    }

    // Null while no such run exists, because value() gives a default for a missing key; tests
    // assert it before using it. The run lives in m_activity, not in a store, so it can be read
    // whichever store did the load.
    std::shared_ptr<SyncRun> run() const { return m_activity.runs().value(acme).value(SyncRun::Kind::Projects); }

    // Dereferences the list without a check, so the query must have been loaded first. The item
    // comes back as a copy, which stays valid when the store replaces its list.
    std::optional<BoardItem> itemIn(const QString &query, const QString &id) const
    {
        for (const BoardItem &item : m_store->items(acme, 1, query)->items) {
            if (item.id == id)
                return item;
        }
        return std::nullopt;
    }

    //! An item of acme's board 1 in the list of `query` whose status is not `status`.
    std::optional<BoardItem> itemWithStatusOtherThan(const QString &query, const IssueFieldValue &status) const
    {
        for (const BoardItem &item : m_store->items(acme, 1, query)->items) {
            // An item without any status qualifies too, since an empty optional differs from every
            // value.
            if (item.value(QStringLiteral("Status")) != status)
                return item;
        }
        return std::nullopt;
    }

    GitHubSim &m_sim = GitHubSim::shared();
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    QDateTime m_now = QDateTime::currentDateTimeUtc();
    // Declared last and so destroyed first: the store is built on the auth, activity and accounts
    // objects above, and its clock reads m_now.
    std::unique_ptr<ProjectStore> m_store;
};

TEST(ProjectStoreNamesTest, BoardsAndListsKeepApartAndIgnoreLetterCase)
{
    // The key is the owner in lower case, a hash sign and the number. It is also what cacheChanged
    // carries.
    EXPECT_EQ(ProjectStore::boardKey(QStringLiteral("Acme"), 12), QStringLiteral("acme#12"));
    EXPECT_EQ(ProjectStore::listLocation(QStringLiteral("ACME")), ProjectStore::listLocation(acme));
    EXPECT_EQ(ProjectStore::boardLocation(QStringLiteral("ACME"), 12), ProjectStore::boardLocation(acme, 12));
    // Owners whose names could meet a board's number once joined by a hyphen stay apart.
    EXPECT_NE(ProjectStore::boardLocation(QStringLiteral("a-1"), 2), ProjectStore::boardLocation(QStringLiteral("a"), 12));
    // Joined by a hyphen, the list of "acme-12" and board 12 of "acme" would both be named
    // "acme-12". The next check shows what keeps such pairs apart: lists and boards have separate
    // folders.
    EXPECT_NE(ProjectStore::listLocation(QStringLiteral("acme-12")), ProjectStore::boardLocation(acme, 12));
    EXPECT_NE(QFileInfo(ProjectStore::listLocation(acme)).path(), QFileInfo(ProjectStore::boardLocation(acme, 12)).path());
    // A login that is no safe file name still stays inside its folder.
    EXPECT_TRUE(ProjectStore::boardLocation(QStringLiteral("../x"), 1).startsWith(u"Projects/Boards/"));
    // Staying under the folder by its prefix is not enough, as "../" later in the path could still
    // lead out of it.
    EXPECT_FALSE(ProjectStore::boardLocation(QStringLiteral("../x"), 1).contains(u"../"));
}

TEST_F(ProjectStoreTest, AnItemsLoadRunsItsStepsKeepsTheBoardOnDiskAndStaysFresh)
{
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    ASSERT_TRUE(run());
    ASSERT_EQ(run()->steps().size(), 3);
    // An empty query stands for the whole board, and the step says so in words.
    EXPECT_EQ(run()->steps().at(1).detail, QStringLiteral("Everything"));
    EXPECT_EQ(run()->steps().at(2).title, QStringLiteral("Cache")) << "the board's file is written as a step";
    EXPECT_FALSE(run()->failure().has_value());
    ASSERT_NE(m_store->items(acme, 1, QString()), nullptr);
    // A copy, because the store it comes from is replaced below and the items read from disk are
    // compared with it.
    const QList<BoardItem> fetched = m_store->items(acme, 1, QString())->items;
    EXPECT_FALSE(fetched.isEmpty());
    EXPECT_FALSE(m_store->isLoading(acme, 1));
    // The file is written on a worker after the load has applied the board.
    async::runToCompletion(m_store->boardWritten(acme, 1));
    EXPECT_TRUE(QFileInfo::exists(files::bundleFolder() + u'/' + ProjectStore::boardLocation(acme, 1)));
    EXPECT_FALSE(m_store->cacheError(acme, 1).has_value());

    // Another store reads the file; within ten minutes nothing is fetched.
    m_store = makeStore();
    // The log's size is noted after the new store is made, so any request counted belongs to the
    // load that follows.
    qsizetype from = m_sim.requestLog().size();
    // 599 seconds after the fetch is one short of the 600 for which items stay fresh. The owner is
    // written "ACME" this time and must still lead to the file saved for "acme".
    m_now = m_now.addSecs(599);
    async::runToCompletion(m_store->loadItems(QStringLiteral("ACME"), 1, QString(), false));
    EXPECT_EQ(graphQLRequestsSince(from), 0);
    ASSERT_NE(m_store->items(acme, 1, QString()), nullptr);
    EXPECT_TRUE(m_store->items(acme, 1, QString())->items == fetched);

    // The 600th second: the items are no longer fresh, so an unforced load goes to GitHub.
    m_now = m_now.addSecs(1);
    from = m_sim.requestLog().size();
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    EXPECT_GE(graphQLRequestsSince(from), 2); // the structure and at least one page of items
}

TEST_F(ProjectStoreTest, AConfirmedFieldWriteShowsInEveryCachedListAndIsFetchedAgainNextTime)
{
    const QString issuesOnly = QStringLiteral("is:issue");
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    async::runToCompletion(m_store->loadItems(acme, 1, issuesOnly, false));
    ASSERT_NE(m_store->items(acme, 1, issuesOnly), nullptr);
    // A full copy of the board before the write, against which the untouched items are compared.
    const BoardItems everything = *m_store->items(acme, 1, QString());
    const IssueFieldValue done = IssueFieldValue::option(QStringLiteral("Done"), 3);
    // Taken from the issues list, because an issue is in the unfiltered list as well and the write
    // must show in both. Its status must differ from Done, or the patch would change nothing
    // visible.
    const std::optional<BoardItem> notDone = itemWithStatusOtherThan(issuesOnly, done);
    ASSERT_TRUE(notDone);
    const BoardItem written = *notDone;

    int emitted = 0;
    // Two cached lists are patched by one write, yet the signal is expected once, with the key in
    // lower case although the write names "ACME".
    QObject::connect(m_store.get(), &ProjectStore::cacheChanged, m_store.get(), [&emitted](const QString &key) {
        EXPECT_EQ(key, QStringLiteral("acme#1"));
        ++emitted;
    });
    const quint64 revision = m_store->revision();
    m_store->recordFieldWrite(QStringLiteral("ACME"), 1, written.id, QStringLiteral("Status"), done);
    EXPECT_EQ(emitted, 1);
    EXPECT_GT(m_store->revision(), revision);
    for (const QString &query : {QString(), issuesOnly}) {
        const std::optional<BoardItem> patched = itemIn(query, written.id);
        ASSERT_TRUE(patched) << query.toStdString();
        EXPECT_EQ(patched->value(QStringLiteral("Status")), done) << query.toStdString();
        // Only that field of that item changed.
        BoardItem unchanged = *patched;
        // Puts the old values back into the patched item, so the comparison covers everything but
        // the values; those are checked one by one below, leaving out Status.
        unchanged.values = written.values;
        EXPECT_TRUE(unchanged == written) << query.toStdString();
        for (const auto &entry : written.values) {
            if (entry.key != u"Status") {
                EXPECT_EQ(patched->values.value(entry.key), entry.value) << entry.key.toStdString();
            }
        }
    }
    for (const BoardItem &item : m_store->items(acme, 1, QString())->items) {
        if (item.id != written.id) {
            // Every other item is looked up by id in the earlier copy, so the check doesn't depend
            // on the order of the list.
            EXPECT_TRUE(item == *std::find_if(everything.items.cbegin(), everything.items.cend(),
                                              [&item](const BoardItem &before) { return before.id == item.id; }));
        }
    }

    // A clear takes the value away.
    m_store->recordFieldWrite(acme, 1, written.id, QStringLiteral("Status"), std::nullopt);
    // The item stays in the list with no status, and the clear sends a signal of its own.
    EXPECT_EQ(itemIn(issuesOnly, written.id)->value(QStringLiteral("Status")), std::nullopt);
    EXPECT_EQ(emitted, 2);

    // The lists were fresh, yet each is fetched again: a filter may now take the item in or leave it out.
    for (const QString &query : {QString(), issuesOnly}) {
        // The clock has not moved, so age alone would let both lists be served from the cache. A
        // request shows that the write marked each of them as due, and that reloading one doesn't
        // settle the other.
        const qsizetype from = m_sim.requestLog().size();
        async::runToCompletion(m_store->loadItems(acme, 1, query, false));
        EXPECT_GE(graphQLRequestsSince(from), 1) << query.toStdString();
        // recordFieldWrite changes the cache only and the simulator was never told of it, so a
        // real fetch brings the original status back. This tells fetched data from patched data.
        EXPECT_EQ(itemIn(query, written.id)->value(QStringLiteral("Status")), written.value(QStringLiteral("Status")))
            << "GitHub's own value again";
    }

    // A board not cached is left alone.
    m_store->recordFieldWrite(acme, 2, written.id, QStringLiteral("Status"), done);
    // Recording a write must not create an empty cache for a board that was never loaded.
    EXPECT_EQ(m_store->cache(acme, 2), nullptr);
}

TEST_F(ProjectStoreTest, AFieldWriteConfirmedDuringAnItemsLoadStaysInEveryList)
{
    const QString issuesOnly = QStringLiteral("is:issue");
    // Both lists are cached first, so the write has a list that is being reloaded and one that is
    // not.
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    async::runToCompletion(m_store->loadItems(acme, 1, issuesOnly, false));
    const IssueFieldValue done = IssueFieldValue::option(QStringLiteral("Done"), 3);
    const std::optional<BoardItem> written = itemWithStatusOtherThan(issuesOnly, done);
    ASSERT_TRUE(written);

    // The load waits for GitHub, whose answer predates the write, when the write is confirmed.
    QCoro::Task<> loading = m_store->loadItems(acme, 1, QString(), true);
    // The coroutine runs as soon as it is called, up to its first wait, so the load is already
    // under way here without the event loop having run.
    ASSERT_TRUE(m_store->isLoading(acme, 1));
    // Falls between the request and its answer. If the load simply replaced the list with that
    // answer, the old status would overwrite the confirmed one.
    m_store->recordFieldWrite(acme, 1, written->id, QStringLiteral("Status"), done);
    async::runToCompletion(std::move(loading));
    EXPECT_FALSE(m_store->isLoading(acme, 1));

    for (const QString &query : {QString(), issuesOnly}) {
        const std::optional<BoardItem> shown = itemIn(query, written->id);
        ASSERT_TRUE(shown) << query.toStdString();
        EXPECT_EQ(shown->value(QStringLiteral("Status")), done) << query.toStdString();
        // m_now has not moved since the loads, so only a fetch time set back by the store can make
        // the lists this old. That is how they remain due, including the one whose load has just
        // ended.
        EXPECT_GE(m_store->items(acme, 1, query)->fetchedAt.secsTo(m_now), ProjectStore::freshSeconds)
            << "still due: " << query.toStdString();
    }

    // A load that starts after the write has nothing to apply again: GitHub's own value comes back.
    async::runToCompletion(m_store->loadItems(acme, 1, issuesOnly, false));
    // The earlier write must not be applied for ever: the simulator still holds the old status,
    // and it shows again.
    EXPECT_EQ(itemIn(issuesOnly, written->id)->value(QStringLiteral("Status")), written->value(QStringLiteral("Status")));
}

TEST_F(ProjectStoreTest, AnItemsFailureIsShownAndTheNewStructureKept)
{
    // Only requests containing "items(first" fail, so the board's structure arrives and the
    // failure strikes the step after it.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("match"), QStringLiteral("items(first")}}));
    // The task ends normally in spite of the 500: the failure is reported through error() and the
    // run, not thrown at the caller.
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    EXPECT_FALSE(m_store->error(acme, 1).isEmpty());
    ASSERT_TRUE(run());
    EXPECT_TRUE(run()->failure().has_value());
    const BoardCache *cache = m_store->cache(acme, 1);
    ASSERT_NE(cache, nullptr) << "the structure fetched before the failure was dropped";
    EXPECT_EQ(cache->board.number, 1);
    // Null rather than an empty list, so a query that failed cannot be taken for a board without
    // items.
    EXPECT_EQ(m_store->items(acme, 1, QString()), nullptr);
    EXPECT_FALSE(m_store->isLoading(acme, 1));

    // Not forced, and the clock is unchanged: without items for the query there is nothing fresh
    // to serve, so it fetches, and success clears the error.
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    EXPECT_TRUE(m_store->error(acme, 1).isEmpty());
    EXPECT_NE(m_store->items(acme, 1, QString()), nullptr);
}

// Sections and pages that show one owner's board list at once share one fetch of it. A load that
// lets go leaves the fetch to the others; only when every load has let go is the fetch dropped.
TEST_F(ProjectStoreTest, LoadsOfOneBoardListAtOnceShareOneFetch)
{
    qsizetype from = m_sim.requestLog().size();
    async::runToCompletion(m_store->loadBoardList(acme));
    // The number of requests one load needs, measured instead of assumed. Each case below is held
    // against it.
    const qsizetype alone = graphQLRequestsSince(from);
    ASSERT_GT(alone, 0);
    ASSERT_NE(m_store->boardList(acme), nullptr);
    // Copied, because every case clears the store and the pointer's list with it.
    const QList<OrgProject> expected = *m_store->boardList(acme);

    // One row of the table: how many loads start together, how many are cancelled, and at which
    // moment.
    struct Case
    {
        const char *name;
        int loads;
        //! How many of the loads, the first one (which starts the fetch) first, let go.
        int lettingGo;
        //! Whether they let go while the fetch is held up by GitHub, or right after asking.
        bool whileFetching;
    };
    const QList<Case> cases{
        {"three loads, none letting go", 3, 0, true},
        {"three loads, the first two letting go while it fetches", 3, 2, true},
        {"three loads, the first two letting go at once", 3, 2, false},
        {"two loads, both letting go while it fetches", 2, 2, true},
    };
    for (const Case &c : cases) {
        // Empties memory and disk, so that each case has to fetch and cannot be served what the
        // last one left.
        m_store->clearCache();
        ASSERT_EQ(m_store->boardList(acme), nullptr) << c.name;
        // Holds back one answer for 1.5 seconds, long enough for the cancellations to come before
        // it.
        ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("delayMs"), 1500}, {QStringLiteral("count"), 1}}));
        from = m_sim.requestLog().size();
        // One token for each load, so letting go of one says nothing about the others.
        QList<CancellationToken> tokens(c.loads);
        std::vector<QCoro::Task<>> loads;
        for (const CancellationToken &token : tokens)
            loads.push_back(m_store->loadBoardList(acme, token));
        if (c.whileFetching) {
            // Long enough for the loads to reach GitHub, which holds the answer back far longer.
            QEventLoop settling;
            // 300 ms is well inside the 1500 ms delay: the request is out and the answer isn't
            // back when the loop ends.
            QTimer::singleShot(300, &settling, &QEventLoop::quit);
            settling.exec();
        }
        // Starts at load 0, the one that began the fetch, to show that the fetch doesn't belong to
        // whoever asked first.
        for (int i = 0; i < c.lettingGo; ++i)
            tokens[i].cancel();
        // Every load is run to its end, the cancelled ones too. With three loads and two let go,
        // loads 0 and 1 must throw CancelledError and load 2 must return normally.
        for (qsizetype i = 0; i < c.loads; ++i) {
            bool cancelled = false;
            try {
                async::runToCompletion(std::move(loads[i]));
            } catch (const CancelledError &) {
                cancelled = true;
            }
            EXPECT_EQ(cancelled, i < c.lettingGo) << c.name << ", load " << i;
        }
        // The delay may still be waiting for a request when the loads let go early, and would then
        // slow the next case.
        m_sim.clearFaults();
        EXPECT_FALSE(m_store->isLoadingList(acme)) << c.name;
        EXPECT_TRUE(m_store->listError(acme).isEmpty()) << c.name;
        if (c.lettingGo < c.loads) {
            // Exactly as many requests as a single load: three separate fetches would give three
            // times the number, and a fetch restarted after a cancellation would give more as
            // well.
            EXPECT_EQ(graphQLRequestsSince(from), alone) << c.name << ": one fetch for all the loads";
            ASSERT_NE(m_store->boardList(acme), nullptr) << c.name;
            EXPECT_EQ(*m_store->boardList(acme), expected) << c.name;
        } else {
            // At most, not exactly: a dropped fetch may end before it has sent all its requests.
            EXPECT_LE(graphQLRequestsSince(from), alone) << c.name;
            EXPECT_EQ(m_store->boardList(acme), nullptr) << c.name << ": nobody waits for the answer any more";
            // GitHub still answers the held request, and logs it only then: let it land here
            // rather than in a later test's count.
            if (c.whileFetching) {
                QEventLoop answered;
                QTimer polling;
                // Looks at the log every 50 ms until the held request turns up; the single shot
                // below ends the wait after ten seconds if it never does.
                QObject::connect(&polling, &QTimer::timeout, &answered, [&] {
                    if (graphQLRequestsSince(from) > 0)
                        answered.quit();
                });
                polling.start(50);
                QTimer::singleShot(10000, &answered, &QEventLoop::quit);
                answered.exec();
            }
        }
    }
}

TEST_F(ProjectStoreTest, BoardAndListFailuresAreShownUntilALoadSucceeds)
{
    // A count of 2 gives one failure to the board's load and one to the list's, so the same two
    // calls succeed when repeated.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 2}}));
    async::runToCompletion(m_store->loadBoard(acme, 1, true));
    async::runToCompletion(m_store->loadBoardList(acme));
    // The two errors are kept apart, one under the board and one under the owner's list, and each
    // is cleared by its own load.
    EXPECT_FALSE(m_store->error(acme, 1).isEmpty());
    EXPECT_FALSE(m_store->listError(acme).isEmpty());
    EXPECT_EQ(m_store->boardList(acme), nullptr);

    async::runToCompletion(m_store->loadBoard(acme, 1, true));
    async::runToCompletion(m_store->loadBoardList(acme));
    EXPECT_TRUE(m_store->error(acme, 1).isEmpty());
    EXPECT_TRUE(m_store->listError(acme).isEmpty());
    ASSERT_NE(m_store->boardList(acme), nullptr);
    EXPECT_FALSE(m_store->boardList(acme)->isEmpty());
    ASSERT_NE(m_store->cache(acme, 1), nullptr);

    async::runToCompletion(m_store->loadBoard(acme, 999, true));
    // GitHub answering that there is no such project is also shown as an error, worded with the
    // number asked for.
    EXPECT_EQ(m_store->error(acme, 999), QStringLiteral("Couldn't find project 999."));
}

TEST_F(ProjectStoreTest, ALowBudgetHoldsBackAnUnforcedItemsLoadWhileItemsAreCached)
{
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    ASSERT_NE(m_store->items(acme, 1, QString()), nullptr);
    // GitHub reports a budget nearly spent: the next answer carries it back.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("remaining"), 300}}));
    // An hour is well past the ten minutes of freshness, so age is no reason to hold back either
    // of the unforced loads of this query. The load here is forced and goes through, bringing the
    // low budget with its answer.
    m_now = m_now.addSecs(3600);
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), true));
    ASSERT_TRUE(m_auth.isRateLimitLow());
    // Kept to compare by identity: a new run of the same kind would take its place in the
    // activity.
    const std::shared_ptr<SyncRun> forced = run();

    // Makes the items stale once more. Without this the next load would send nothing simply
    // because they are fresh, and the budget would go untested.
    m_now = m_now.addSecs(3600);
    qsizetype from = m_sim.requestLog().size();
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    EXPECT_EQ(graphQLRequestsSince(from), 0) << "the stale items stay while the budget is low";
    EXPECT_EQ(run(), forced) << "no run is opened";
    // Holding back is not a failure, so no error is shown.
    EXPECT_TRUE(m_store->error(acme, 1).isEmpty());

    // A query never loaded has nothing to show meanwhile, so it is fetched.
    from = m_sim.requestLog().size();
    async::runToCompletion(m_store->loadItems(acme, 1, QStringLiteral("is:open"), false));
    EXPECT_GE(graphQLRequestsSince(from), 1);
    EXPECT_NE(m_store->items(acme, 1, QStringLiteral("is:open")), nullptr);
}

TEST_F(ProjectStoreTest, AnItemsLoadOfABoardTheOwnerLacksSaysSoWithoutFailingItsRun)
{
    async::runToCompletion(m_store->loadItems(acme, 99, QString(), false));
    // The missing board is told to the user through error(), while the run counts as having done
    // its work.
    EXPECT_EQ(m_store->error(acme, 99), QStringLiteral("Couldn't find project 99."));
    ASSERT_TRUE(run());
    EXPECT_FALSE(run()->failure().has_value());
    // Two steps, not the three of a full load: with no board there is nothing to write, so no
    // cache step is added, and the items step is marked as skipped rather than left waiting.
    ASSERT_EQ(run()->steps().size(), 2);
    EXPECT_EQ(run()->steps().at(1).id, QStringLiteral("items"));
    EXPECT_EQ(run()->steps().at(1).state.status, SyncStep::Status::Skipped);
    EXPECT_FALSE(m_store->isLoading(acme, 99));
    EXPECT_EQ(m_store->cache(acme, 99), nullptr);
}

TEST_F(ProjectStoreTest, ClearingEmptiesTheStoreAndItsFolder)
{
    async::runToCompletion(m_store->loadBoard(acme, 1, true));
    async::runToCompletion(m_store->loadBoardList(acme));
    // The file is written after the load returns. Waiting here makes sure it exists before the
    // clear, so its absence afterwards means something.
    async::runToCompletion(m_store->listWritten(acme));
    ASSERT_TRUE(QFileInfo::exists(files::bundleFolder() + u'/' + ProjectStore::listLocation(acme)));
    m_store->clearCache();
    EXPECT_EQ(m_store->cache(acme, 1), nullptr);
    EXPECT_EQ(m_store->boardList(acme), nullptr);
    // The whole folder goes, not just the files of boards and lists held in memory.
    EXPECT_FALSE(QDir(files::bundleFolder() + QStringLiteral("/Projects")).exists());
}

TEST_F(ProjectStoreTest, AnItemsLoadThatAClearOvertookKeepsNothingAndTheBoardLoadsAgain)
{
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    // Forced, because the items just loaded are fresh and an unforced load would end without a
    // request to overtake.
    QCoro::Task<> loading = m_store->loadItems(acme, 1, QString(), true);
    ASSERT_TRUE(m_store->isLoading(acme, 1));
    // Clears while the load waits. Its answer belongs to what was cleared, so applying it would
    // bring the board back into an emptied store.
    m_store->clearCache();
    async::runToCompletion(std::move(loading));
    EXPECT_EQ(m_store->cache(acme, 1), nullptr);
    EXPECT_FALSE(m_store->isLoading(acme, 1));
    ASSERT_TRUE(run());
    // The load keeps nothing but still closes its run, which would otherwise show as a sync that
    // never ends.
    EXPECT_TRUE(run()->isFinished());

    // The overtaken load must leave no mark that blocks or shortens a later one.
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    EXPECT_NE(m_store->items(acme, 1, QString()), nullptr);
}

TEST_F(ProjectStoreTest, AFailedWriteIsKeptAsTheCacheErrorWhileMemoryHoldsTheBoard)
{
    // The fourth argument replaces the function that writes files; this one throws for every path,
    // as a full disk would.
    auto failing = std::make_unique<ProjectStore>(m_auth, m_activity, m_accounts,
                                                  [](const QString &path, const QByteArray &) {
                                                      throw FileError(QStringLiteral("The disk is full."), path);
                                                  });
    async::runToCompletion(failing->loadItems(acme, 1, QString(), false));
    // Waiting for the write ends normally even when the write failed. The exception stops at the
    // store and is kept as the cache error.
    async::runToCompletion(failing->boardWritten(acme, 1));
    ASSERT_NE(failing->items(acme, 1, QString()), nullptr);
    // Only the message is kept, without the path given to FileError. Loading itself went well, so
    // the items above are still there.
    EXPECT_EQ(failing->cacheError(acme, 1), QStringLiteral("The disk is full."));
    EXPECT_FALSE(QFileInfo::exists(files::bundleFolder() + u'/' + ProjectStore::boardLocation(acme, 1)));
}

TEST_F(ProjectStoreTest, AStoreGoneWhileItsFilesAreReadTouchesNothing)
{
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    async::runToCompletion(m_store->loadBoardList(acme));
    // Both files must be complete before the second store starts, or its loads would have nothing
    // to read and the case would not be met.
    async::runToCompletion(m_store->boardWritten(acme, 1));
    async::runToCompletion(m_store->listWritten(acme));

    // Each load first reads its file on a worker; the store goes before the reads come back.
    auto store = makeStore();
    // Both tasks start at the call and are waiting when the store is destroyed below, so each
    // resumes with its store gone.
    QCoro::Task<> list = store->loadBoardList(acme);
    QCoro::Task<> items = store->loadItems(acme, 1, QString(), false);
    const qsizetype from = m_sim.requestLog().size();
    store.reset();
    // The tasks must still come to an end without reaching into the destroyed store, and without
    // going on to ask GitHub.
    async::runToCompletion(std::move(list));
    async::runToCompletion(std::move(items));
    EXPECT_EQ(graphQLRequestsSince(from), 0);
}

TEST_F(ProjectStoreTest, ADamagedFileIsIgnoredAndTheBoardFetchedAgain)
{
    const QString path = files::bundleFolder() + u'/' + ProjectStore::boardLocation(acme, 1);
    // No board has been written yet, so the folder may not exist, and writing the file needs it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // JSON cut off in the middle, so parsing fails. The load must treat this as if there were no
    // file and fetch, rather than fail or keep half a board.
    files::writeAtomically(path, QByteArrayLiteral("{\"board\": [1, 2"));
    const qint64 revision = qint64(m_store->revision());
    async::runToCompletion(m_store->loadItems(acme, 1, QString(), false));
    ASSERT_NE(m_store->cache(acme, 1), nullptr);
    EXPECT_EQ(m_store->cache(acme, 1)->board.number, 1);
    EXPECT_GT(qint64(m_store->revision()), revision);
}

} // namespace
