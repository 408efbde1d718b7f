// The metrics store with GitHub played by fakes: what a sync fetches and when it skips, its run and
// steps, its checkpoints, its cache files, and a clear that no sync under way can undo.
#include "metrics/MetricsStore.h"
#include "metrics/DeliveryReport.h"
#include "metrics/MetricsPageTitles.h"
#include "metrics/SettingsHistoryFeed.h"
#include "org/OrgSelections.h"
#include "shell/DetailSelection.h"
#include "shell/PageTitleSources.h"
#include "shell/PageTitles.h"
#include "org/SettingsHistory.h"

#include "foundation/AsyncSignals.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimeZone>

#include <atomic>

namespace {

const QString acme = QStringLiteral("acme");

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

// Each test drives a real store whose three GitHub calls are replaced by fakes. The fakes note
// what they were asked in m_queries, m_totals and m_countedWeeks, and take their behaviour from
// the members below them, so a test sets those members, calls sync() and then compares the store,
// the run and the cache file.
class MetricsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The token comes first because a signed-out store sends no searches, which
        // SignedOutASyncOnlyReadsTheCache relies on.
        m_auth.setToken(QStringLiteral("test-token"));
        m_store = makeStore();
    }

    //! Puts `history` in acme's cache file and has the store read it.
    void loadCached(const MetricsHistory &history)
    {
        // The file is written past the store, which therefore knows nothing of it until load() has
        // run to its end.
        QDir().mkpath(MetricsStore::cacheFolder());
        files::writeAtomically(MetricsStore::cachePath(acme), json::encode(history));
        async::runToCompletion(m_store->load(acme));
    }

    // The fakes reach the fixture through `this`, so a knob such as m_perDay or m_onSearch can
    // change between two syncs and still take effect. m_writer is the exception: it is copied into
    // the store here, so a test that sets it must build a new store afterwards.
    std::unique_ptr<MetricsStore> makeStore()
    {
        MetricsStore::Dependencies dependencies = MetricsStore::defaultDependencies();
        dependencies.searchMerged = [this](GitHubAPI, QString query, RequestContext ctx, GitHubAPI::ProgressCallback progress,
                                           bool) -> QCoro::Task<MergedSearchResult> {
            m_queries.append(query);
            // Kept in a local because the hook below may start a second sync whose searches
            // lengthen m_queries before this one goes on. The number counts from the last
            // m_queries.clear(), not from the start of the test.
            const qsizetype asked = m_queries.size();
            if (m_onSearch)
                m_onSearch(asked);
            // A request in flight: it ends on a later turn, the first one when the test lets it.
            if (asked == 1 && m_holdFirstSearch) {
                QFuture<void> held = *m_holdFirstSearch;
                co_await async::settled(held);
            } else if (m_searchesTakeATurn) {
                co_await async::settled(QtFuture::makeReadyFuture());
            }
            // As GitHub's requests do, a cancelled one ends with the cancellation.
            ctx.cancel.throwIfCancelled();
            // The number is 1-based and compared with the current length of the list: 18 lets
            // seventeen searches through and fails the next. The default of -1 equals no length,
            // so nothing fails.
            if (m_failAtSearch == m_queries.size())
                throw APIError::http(500, QStringLiteral("boom"));
            // Takes the first and last day from the end of the query. The `$` makes the fake
            // depend on the merged range being the last term.
            static const QRegularExpression range(QStringLiteral(R"(merged:(\S+)\.\.(\S+)$)"));
            const QRegularExpressionMatch match = range.match(query);
            MergedSearchResult result;
            // A query for one repository gives that repository's name to its pull requests:
            // `repo:acme/api is:pr` yields `acme/api`, the five characters of `repo:` cut off. A
            // search of the whole organisation yields `acme/web`.
            const QString repo = query.startsWith(u"repo:") ? query.section(u' ', 0, 0).mid(5) : QStringLiteral("acme/web");
            // Both ends are included, so 2026-03-16..2026-03-18 gives three days and, at two a
            // day, six pull requests.
            for (QDate day = QDate::fromString(match.captured(1), Qt::ISODate);
                 day <= QDate::fromString(match.captured(2), Qt::ISODate); day = day.addDays(1)) {
                for (int i = 0; i < m_perDay; ++i) {
                    MetricPullRequest pr;
                    // The id is made from repository, day and index alone. A day fetched twice, as
                    // a top-up does, therefore brings the same ids again and replaces entries in
                    // the history instead of doubling them, which keeps the expected sizes at days
                    // times two.
                    pr.id = QStringLiteral("PR_%1_%2_%3").arg(repo, day.toString(Qt::ISODate)).arg(i);
                    pr.repo = repo;
                    // Noon matters where a test compares with m_now, which is 10:00: what merges
                    // on 18 March lies two hours ahead of the clock.
                    pr.mergedAt = QDateTime(day, QTime(12, 0), QTimeZone::utc());
                    pr.createdAt = pr.mergedAt.addDays(-1);
                    result.pullRequests.append(pr);
                }
            }
            // With m_overLimit the search claims more matches than it returns, which is how the
            // store can tell that a window was not read whole.
            result.matched = m_overLimit ? 5000 : result.pullRequests.size();
            if (progress)
                progress(result.pullRequests.size(), result.matched);
            co_return result;
        };
        // Answers 100 for each named search, whatever the query says, so a step's total can be
        // told apart from the number of pull requests really fetched.
        dependencies.countSearches = [this](GitHubAPI, QMap<QString, QString> searches, OwnerKind,
                                            RequestContext) -> QCoro::Task<QMap<QString, qint64>> {
            // Noted before the hook runs, so a request that the hook interrupts is still on
            // record.
            m_totals.append(searches);
            if (m_onTotals)
                m_onTotals();
            QMap<QString, qint64> counts;
            for (auto it = searches.cbegin(); it != searches.cend(); ++it)
                counts.insert(it.key(), 100);
            co_return counts;
        };
        // Reports progress after each week, so the step's count climbs to the number of weeks
        // asked for: ten weeks end at 10 of 10.
        dependencies.countOpened = [this](GitHubAPI, QString, OwnerKind, QList<QDateTime> weeks, IsoCalendar, RequestContext,
                                          std::function<void(qint64, qint64)> progress) -> QCoro::Task<QMap<QDateTime, qint64>> {
            m_countedWeeks.append(weeks);
            QMap<QDateTime, qint64> counts;
            for (const QDateTime &week : weeks) {
                counts.insert(week, 5);
                progress(counts.size(), weeks.size());
            }
            co_return counts;
        };
        // Without a writer of the test's own the default one stays, and the cache file really
        // appears on disk for fileHistory() to read.
        if (m_writer)
            dependencies.writeCache = m_writer;
        auto store = std::make_unique<MetricsStore>(m_auth, m_activity, m_accounts, std::move(dependencies));
        // The clock reads m_now at each call, so moving m_now forward ages the history of a store
        // that already exists.
        store->setClock([this] { return m_now; });
        store->setCalendar(IsoCalendar{});
        return store;
    }

    // Waits twice because the task of a sync can end while its cache file is still being written.
    // Without the second wait a test reading the file could find the old one or none.
    void sync(qint64 windowDays, bool force = false)
    {
        async::runToCompletion(m_store->sync(acme, windowDays, force));
        async::runToCompletion(m_store->cacheWritten(acme));
    }

    // Null when acme has no metrics run, since value() falls back to an empty map and then to an
    // empty pointer. Tests use that to show that no run was opened.
    std::shared_ptr<SyncRun> metricsRun() const
    {
        return m_activity.runs().value(acme).value(SyncRun::Kind::Metrics);
    }

    // Reads the disk and not the store, so a test can tell what was saved from what is merely in
    // memory. A file that is absent gives nullopt.
    static std::optional<MetricsHistory> fileHistory()
    {
        const std::optional<QByteArray> bytes = files::readIfPresent(MetricsStore::cachePath(acme));
        if (!bytes)
            return std::nullopt;
        return json::decode<MetricsHistory>(*bytes);
    }

    // This and the next three members are handed to the store and are declared before it, so they
    // are built earlier and destroyed later than m_store.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    std::unique_ptr<MetricsStore> m_store;
    // A Wednesday.
    QDateTime m_now = utc(2026, 3, 18, 10);
    QStringList m_queries;
    QList<QMap<QString, QString>> m_totals;
    QList<QList<QDateTime>> m_countedWeeks;
    int m_perDay = 2;
    bool m_overLimit = false;
    qsizetype m_failAtSearch = -1;
    std::function<void(qsizetype)> m_onSearch;
    // When set, search number 1 stays in flight until the test finishes this future.
    std::optional<QFuture<void>> m_holdFirstSearch;
    // Makes searches suspend once before they answer. Left off, a fake search runs through without
    // giving other tasks a turn.
    bool m_searchesTakeATurn = false;
    MetricsStore::CacheWriter m_writer;
    // Runs inside the totals request, before its answer is returned, so a test can act at a point
    // where that request is still open.
    std::function<void()> m_onTotals;
};

TEST_F(MetricsStoreTest, AFirstSyncBackFillsToTheWantedWeekAndSavesTheHistory)
{
    sync(61);
    // 61 days before Wednesday 18 March is Friday 16 January; its week began on Monday 12 January.
    const MetricsHistory *history = m_store->history(acme);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->coveredFrom, utc(2026, 1, 12));
    EXPECT_EQ(history->syncedAt, m_now);
    EXPECT_EQ(history->formatVersion, 4);
    // 12 January to 18 March is 66 days: ten windows, the newest fetched first.
    ASSERT_EQ(m_queries.size(), 10);
    // The newest window is the running week cut off at today, Monday 16 to Wednesday 18 March. The
    // other nine are whole weeks, and 9 * 7 + 3 makes the 66 days.
    EXPECT_EQ(m_queries.first(), QStringLiteral("org:acme archived:false is:pr is:merged merged:2026-03-16..2026-03-18"));
    EXPECT_EQ(m_queries.last(), QStringLiteral("org:acme archived:false is:pr is:merged merged:2026-01-12..2026-01-18"));
    EXPECT_EQ(history->pullRequests.size(), 66 * 2);
    EXPECT_EQ(m_totals, (QList<QMap<QString, QString>>{
                            {{"backfill", "org:acme archived:false is:pr is:merged merged:2026-01-12..2026-03-18"}}}));
    // Ten weeks counted, 12 January to 16 March.
    ASSERT_EQ(m_countedWeeks.size(), 1);
    EXPECT_EQ(m_countedWeeks.first().size(), 10);
    EXPECT_EQ(history->openedPerWeek.size(), 10);

    const std::shared_ptr<SyncRun> run = metricsRun();
    ASSERT_TRUE(run && run->isFinished());
    EXPECT_EQ(run->failure(), std::nullopt);
    const SyncStep merged = *run->step(QStringLiteral("merged"));
    EXPECT_EQ(merged.title, QStringLiteral("Merged PRs"));
    EXPECT_EQ(merged.detail, QStringLiteral("10 weeks of history"));
    EXPECT_EQ(merged.state, SyncStep::State::done());
    // The count comes from the pull requests fetched, 66 days times two, and the total from the
    // single `backfill` entry of the totals request. The two fakes disagree on purpose here, so a
    // mix-up of the sources would show.
    EXPECT_EQ(merged.count, 132);
    EXPECT_EQ(merged.total, 100) << "the sum of the totals request";
    const SyncStep opened = *run->step(QStringLiteral("opened"));
    EXPECT_EQ(opened.detail, QStringLiteral("10 weeks"));
    EXPECT_EQ(opened.count, 10);
    EXPECT_TRUE(m_store->syncing().isEmpty());

    const std::optional<MetricsHistory> saved = fileHistory();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pullRequests, history->pullRequests);
    EXPECT_EQ(saved->syncedAt, m_now);

    // Another store reads it back at its first sync, which finds it fresh and sends nothing.
    m_store = makeStore();
    // Emptied so that the check below sees just what the second store asks for.
    m_queries.clear();
    sync(61);
    ASSERT_NE(m_store->history(acme), nullptr);
    EXPECT_EQ(m_store->history(acme)->pullRequests.size(), 132);
    EXPECT_TRUE(m_queries.isEmpty());
}

TEST_F(MetricsStoreTest, ACancelledSyncGivesItsOrganisationUpAtOnceSoTheSyncReplacingItRuns)
{
    // A window's first sync is cancelled while its first request is in flight and another starts
    // at once, as a window that is asked twice in one change does.
    QPromise<void> firstRequest;
    // A promise must be started before its future counts as running; finish() in the hook below
    // then ends the held request.
    firstRequest.start();
    m_holdFirstSearch = firstRequest.future();
    // Gives the first sync a turn in which to end while the second is still between two searches.
    // Without it the check on the claim might have nothing to look at.
    m_searchesTakeATurn = true;
    CancellationToken first;
    bool givenUpAtOnce = false;
    std::optional<QCoro::Task<>> second;
    bool firstEnded = false;
    QList<bool> claimedAfterTheFirstEnded;
    // The three branches follow the search numbers across both syncs: 1 belongs to the first sync,
    // which is cancelled and replaced from within its own request; 2 belongs to the replacement
    // and lets the held request end; later ones sample the claim once the first sync is over.
    m_onSearch = [&](qsizetype n) {
        if (n == 1) {
            first.cancel();
            // Read straight after cancel(), before the event loop has turned and before the second
            // sync can claim acme again, so a true here can come from nothing but the cancellation
            // itself.
            givenUpAtOnce = !m_store->syncing().contains(acme);
            second.emplace(m_store->sync(acme, 30, false));
        } else if (n == 2) {
            // The replacing sync runs; the first one's request now ends, cancelled.
            firstRequest.finish();
        } else if (firstEnded) {
            claimedAfterTheFirstEnded.append(m_store->syncing().contains(acme));
        }
    };
    auto firstTask = [&]() -> QCoro::Task<> {
        try {
            auto syncing = m_store->sync(acme, 30, false, first);
            co_await std::move(syncing);
        } catch (const CancelledError &) {
        }
        firstEnded = true;
    }();
    EXPECT_TRUE(givenUpAtOnce) << "the cancelled sync holds the organisation no longer";
    ASSERT_TRUE(second.has_value());
    async::runToCompletion(std::move(*second));
    async::runToCompletion(std::move(firstTask));
    async::runToCompletion(m_store->cacheWritten(acme));

    ASSERT_TRUE(firstEnded);
    // An empty list would satisfy the next check without having tested anything, so it has to be
    // ruled out first.
    EXPECT_FALSE(claimedAfterTheFirstEnded.isEmpty()) << "the first sync ended while the second still ran";
    EXPECT_FALSE(claimedAfterTheFirstEnded.contains(false)) << "its end leaves the second one's claim alone";
    const MetricsHistory *history = m_store->history(acme);
    ASSERT_NE(history, nullptr) << "the replacing sync brought the history";
    // 30 days before 18 March is 16 February, itself a Monday, so the window starts on that very
    // day: four whole weeks and three days.
    EXPECT_EQ(history->coveredFrom, utc(2026, 2, 16));
    EXPECT_EQ(history->syncedAt, m_now);
    EXPECT_EQ(history->pullRequests.size(), 31 * 2) << "16 February to 18 March";
    EXPECT_TRUE(m_store->syncing().isEmpty());
    EXPECT_EQ(m_store->error(acme), std::nullopt) << "a cancellation is no failure";
}

TEST_F(MetricsStoreTest, ACancelledBackFillKeepsTheWeeksItFetchedWholeSoTheSyncReplacingItAsksOnlyForTheRest)
{
    sync(30);
    const QDateTime firstSynced = m_now;
    ASSERT_EQ(m_store->history(acme)->coveredFrom, utc(2026, 2, 16));
    // Two minutes on, the new clock differs from the time of the first sync, so the check on
    // syncedAt can tell whether the cancelled sync moved it.
    m_now = m_now.addSecs(120);
    m_queries.clear();
    // 90 days back to 15 December, newest week first after the top-up; while the fourth week is
    // asked for, a still wider window is picked, which cancels this sync and starts its own.
    CancellationToken ninetyDays;
    std::optional<QCoro::Task<>> wider;
    std::optional<MetricsHistory> atTheCancel;
    // Search 1 is the top-up, and 2 to 4 are the weeks of 9 February, 2 February and 26 January.
    // Number 5, the week of 19 January, is in flight when the cancellation comes.
    m_onSearch = [&](qsizetype n) {
        if (n != 5)
            return;
        ninetyDays.cancel();
        // A copy, taken between the cancellation and the start of the wider sync, because the
        // history behind the pointer grows as soon as that sync stores its own weeks.
        if (const MetricsHistory *held = m_store->history(acme))
            atTheCancel = *held;
        wider.emplace(m_store->sync(acme, 134, false));
    };
    auto cancelled = [&]() -> QCoro::Task<> {
        try {
            auto syncing = m_store->sync(acme, 90, false, ninetyDays);
            co_await std::move(syncing);
        } catch (const CancelledError &) {
        }
    }();
    ASSERT_TRUE(wider.has_value());
    async::runToCompletion(std::move(cancelled));
    async::runToCompletion(std::move(*wider));
    async::runToCompletion(m_store->cacheWritten(acme));

    ASSERT_TRUE(atTheCancel.has_value());
    // A cancellation keeps each week that was fetched whole, though far fewer than sixteen windows
    // were done. A failed request, in contrast, leaves what the last checkpoint held, as
    // AFailureKeepsWhatTheLastCheckpointSaved shows.
    EXPECT_EQ(atTheCancel->coveredFrom, utc(2026, 1, 26)) << "three weeks fetched whole, the fourth not";
    EXPECT_EQ(atTheCancel->syncedAt, firstSynced) << "its top-up is asked for again, its time not taken";
    const QStringList kept{QStringLiteral("merged:2026-02-09..2026-02-15"), QStringLiteral("merged:2026-02-02..2026-02-08"),
                           QStringLiteral("merged:2026-01-26..2026-02-01")};
    // The five searches of the cancelled sync come first in the list, so what follows them belongs
    // to the replacement.
    const QStringList asked = m_queries.mid(5);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.first().endsWith(u"merged:2026-03-17..2026-03-18")) << "the replacing sync's top-up first";
    for (const QString &query : asked)
        for (const QString &week : kept)
            EXPECT_FALSE(query.endsWith(week)) << "asked again: " << query.toStdString();
    // From 3 November to 25 January is 84 days, which makes the twelve weeks.
    EXPECT_EQ(asked.size(), 1 + 12) << "the top-up and 3 November to 25 January";
    const MetricsHistory *history = m_store->history(acme);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->coveredFrom, utc(2025, 11, 3));
    // The top-up days are fetched more than once, so this sum also shows that they are not counted
    // twice: 136 days times two is 272.
    EXPECT_EQ(history->pullRequests.size(), (utc(2025, 11, 3).daysTo(utc(2026, 3, 18)) + 1) * 2) << "no day missing";
}

TEST_F(MetricsStoreTest, TheManualRefreshSyncsTheFirstHistoryOfAnOrganisationWithoutOne)
{
    // Makes sure that the refresh starts with nothing in memory, so it cannot be topping up a
    // history that was there.
    ASSERT_EQ(m_store->history(acme), nullptr);
    async::runToCompletion(m_store->refresh(acme, MetricsWindow{30}));
    async::runToCompletion(m_store->cacheWritten(acme));
    ASSERT_NE(m_store->history(acme), nullptr);
    EXPECT_EQ(m_store->history(acme)->syncedAt, m_now);
    EXPECT_FALSE(m_queries.isEmpty());
    EXPECT_TRUE(fileHistory().has_value());
}

TEST_F(MetricsStoreTest, AFreshHistorySkipsUntilForcedOrAskedForMore)
{
    sync(30);
    // Holding the pointer keeps the run alive, so a later run cannot be given the same address and
    // pass for this one.
    const std::shared_ptr<SyncRun> first = metricsRun();
    m_now = m_now.addSecs(300);
    m_queries.clear();
    sync(30);
    EXPECT_TRUE(m_queries.isEmpty());
    EXPECT_EQ(metricsRun(), first) << "a skipped sync opens no run";

    // A longer window moves the wanted start back: the older weeks, and the day before the last sync.
    sync(45);
    EXPECT_NE(metricsRun(), first);
    EXPECT_EQ(metricsRun()->step(QStringLiteral("merged"))->detail,
              QStringLiteral("3 weeks of history, 1 week since the last sync"))
        << "26 January to 15 February: the history holds the day it began, 16 February, already";
    // A back-fill that ended on the first covered day would fetch 16 February a second time; it
    // has to stop at the 15th.
    for (const QString &query : std::as_const(m_queries))
        EXPECT_FALSE(query.contains(u"merged:2026-02-16..")) << query.toStdString();
    EXPECT_EQ(m_queries.first(), QStringLiteral("org:acme archived:false is:pr is:merged merged:2026-03-17..2026-03-18"))
        << "the top-up first, from a day before the last sync";
    EXPECT_EQ(m_store->history(acme)->coveredFrom, utc(2026, 1, 26));
    // The weeks never counted, and the current and the previous week again.
    EXPECT_EQ(m_countedWeeks.last(),
              (QList<QDateTime>{utc(2026, 1, 26), utc(2026, 2, 2), utc(2026, 2, 9), utc(2026, 3, 9), utc(2026, 3, 16)}));

    const std::shared_ptr<SyncRun> third = metricsRun();
    // The history is fresh and already reaches further back than 30 days, so nothing but the flag
    // can cause this run.
    sync(30, true);
    EXPECT_NE(metricsRun(), third) << "a forced sync always runs";
}

TEST_F(MetricsStoreTest, AFailureKeepsWhatTheLastCheckpointSaved)
{
    // 134 days back from 18 March: the week of 3 November 2025, twenty windows.
    m_failAtSearch = 18;
    sync(134);
    const MetricsHistory *history = m_store->history(acme);
    ASSERT_NE(history, nullptr) << "the checkpoint after the 16th window";
    // A checkpoint saves the weeks but not a sync time, so an unfinished history does not pass for
    // a fresh one and the next sync goes on with the back-fill.
    EXPECT_EQ(history->syncedAt, MetricsHistory::neverSynced());
    const std::optional<MetricsHistory> saved = fileHistory();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pullRequests.size(), history->pullRequests.size());
    // The sixteen newest windows: fifteen whole weeks and 16 to 18 March.
    EXPECT_EQ(history->pullRequests.size(), (15 * 7 + 3) * 2);
    // Fifteen weeks before Monday 16 March is Monday 1 December, the first day of the oldest
    // window saved.
    EXPECT_EQ(history->coveredFrom, utc(2025, 12, 1));
    EXPECT_EQ(m_store->error(acme), APIError::http(500, QStringLiteral("boom")).message());
    const std::shared_ptr<SyncRun> run = metricsRun();
    EXPECT_EQ(run->failure(), m_store->error(acme));
    EXPECT_EQ(run->step(QStringLiteral("merged"))->state.status, SyncStep::Status::Failed);
    // The opened step comes after the merged one, so a failure in the first leaves the second
    // skipped, not failed.
    EXPECT_EQ(run->step(QStringLiteral("opened"))->state, SyncStep::State::skipped());

    // The next sync fetches only what is still missing, and its success removes the error.
    m_failAtSearch = -1;
    m_queries.clear();
    sync(134);
    // Four weeks are missing, among them the one that search 17 had already brought. There is no
    // top-up search either, although the history was never synced to its end.
    EXPECT_EQ(m_queries.size(), 4) << "3 to 30 November: the checkpoint holds 1 December already";
    EXPECT_EQ(m_store->error(acme), std::nullopt);
    EXPECT_EQ(m_store->history(acme)->coveredFrom, utc(2025, 11, 3));
}

TEST_F(MetricsStoreTest, RemovingAllDuringASyncIsNotUndoneByItsCheckpointsOrItsEnd)
{
    // A run of another kind, begun first, to show that the clear drops the metrics run and nothing
    // else.
    const std::shared_ptr<SyncRun> workload = m_activity.begin(SyncRun::Kind::Workload, acme);
    // The clear comes from inside the tenth of twenty searches, so the sync still holds fetched
    // weeks that it could write back afterwards.
    m_onSearch = [this](qsizetype n) {
        if (n == 10)
            m_store->removeAll();
    };
    sync(134);
    EXPECT_EQ(m_store->history(acme), nullptr);
    EXPECT_FALSE(QFileInfo::exists(MetricsStore::cachePath(acme)));
    // The folder itself must be gone too; a late write by the sync would have brought it back.
    EXPECT_FALSE(QFileInfo::exists(MetricsStore::cacheFolder()));
    EXPECT_EQ(m_store->error(acme), std::nullopt);
    EXPECT_TRUE(m_store->syncing().isEmpty());
    EXPECT_LE(m_queries.size(), 10) << "the sync stopped at the clear";
    EXPECT_EQ(m_activity.runs().value(acme).value(SyncRun::Kind::Workload), workload)
        << "clearing the delivery history keeps the other runs";
    EXPECT_FALSE(m_activity.runs().value(acme).contains(SyncRun::Kind::Metrics));

    // The next sync starts from scratch.
    m_onSearch = {};
    m_queries.clear();
    sync(30);
    EXPECT_NE(m_store->history(acme), nullptr);
    // The detail names no weeks `since the last sync`, which shows that no earlier sync time
    // outlived the clear.
    EXPECT_EQ(metricsRun()->step(QStringLiteral("merged"))->detail, QStringLiteral("5 weeks of history"));
}

TEST_F(MetricsStoreTest, RemovingAllWhileTheTotalsAreAskedForEndsTheSyncThere)
{
    sync(30);
    m_now = m_now.addDays(1);
    m_queries.clear();
    // Set after the first sync, which would otherwise have been cleared by its own totals request.
    m_onTotals = [this] { m_store->removeAll(); };
    sync(30, true);
    // The totals are asked for before the first search, so a sync that notices the clear has sent
    // no search at all.
    EXPECT_TRUE(m_queries.isEmpty()) << "no search after the clear";
    EXPECT_EQ(m_store->history(acme), nullptr);
    EXPECT_FALSE(QFileInfo::exists(MetricsStore::cachePath(acme)));
    EXPECT_TRUE(m_store->syncing().isEmpty());
}

TEST_F(MetricsStoreTest, ACacheOfAnotherFormatIsIgnoredAndWrittenOver)
{
    MetricsHistory old = MetricsHistory::empty(acme, utc(2025, 1, 1));
    old.formatVersion = 3;
    // Fresh, and reaching back to January 2025, this history would make a 30-day sync skip if it
    // were accepted. The format number is thus the one thing that can make the store fetch.
    old.syncedAt = m_now;
    QDir().mkpath(MetricsStore::cacheFolder());
    files::writeAtomically(MetricsStore::cachePath(acme), json::encode(old));
    async::runToCompletion(m_store->load(acme));
    EXPECT_EQ(m_store->history(acme), nullptr);
    sync(30);
    // The sync wrote to the same path, so the old contents are replaced and not kept beside the
    // new ones.
    EXPECT_EQ(fileHistory()->formatVersion, 4);
    EXPECT_EQ(fileHistory()->coveredFrom, utc(2026, 2, 16));
}

TEST_F(MetricsStoreTest, CacheFilesAreNamedThroughTheSafeFileName)
{
    const QString path = MetricsStore::cachePath(u"../escape");
    // A slash kept from the name would put the file in another folder than the cache's. Both sides
    // are made absolute, so the comparison does not depend on how the folder is spelled.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(MetricsStore::cacheFolder()).absoluteFilePath());
    EXPECT_EQ(MetricsStore::cachePath(acme), MetricsStore::cacheFolder() + QStringLiteral("/acme.json"));
}

TEST_F(MetricsStoreTest, AWindowThatCannotBeReadWholeSaysSoInTheStepsDetail)
{
    m_overLimit = true;
    // Three days back is Sunday 15 March, which belongs to the week of 9 March, so the sync covers
    // that week and the running one.
    sync(3);
    const SyncStep merged = *metricsRun()->step(QStringLiteral("merged"));
    ASSERT_TRUE(merged.detail.has_value());
    EXPECT_TRUE(merged.detail->startsWith(QStringLiteral("2 weeks of history · Incomplete: ")) ||
                merged.detail->startsWith(QStringLiteral("1 week of history · Incomplete: ")))
        << merged.detail->toStdString();
    // Being incomplete is a remark on the step, not a failure of it.
    EXPECT_EQ(merged.state, SyncStep::State::done());
}

TEST_F(MetricsStoreTest, AHistoryThatDoesNotReachTheWindowSaysWhereItBegins)
{
    sync(30);
    // A start on the first covered day is no shortfall. An earlier one is answered with the day
    // the history begins, and an organisation without a history with nullopt, since there is no
    // day to name.
    EXPECT_EQ(m_store->coverageShortfall(acme, utc(2026, 2, 16)), std::nullopt);
    EXPECT_EQ(m_store->coverageShortfall(acme, utc(2026, 1, 1)), utc(2026, 2, 16));
    EXPECT_EQ(coverageShortfallText(utc(2026, 2, 16), IsoCalendar{}), QStringLiteral("History covers only 16 February 2026 on"));
    EXPECT_EQ(m_store->coverageShortfall(QStringLiteral("other"), utc(2026, 1, 1)), std::nullopt);
}

TEST_F(MetricsStoreTest, SignedOutASyncOnlyReadsTheCache)
{
    m_auth.setToken(std::nullopt);
    // Forced, so that the missing token is the reason for the silence and not a history that is
    // still fresh.
    sync(30, true);
    EXPECT_TRUE(m_queries.isEmpty());
    EXPECT_EQ(metricsRun(), nullptr);
}

TEST_F(MetricsStoreTest, StatusTexts)
{
    // The first number is the weeks of back-fill, the second the weeks since the last sync. A part
    // that is zero is left out along with its comma, and one takes the singular.
    EXPECT_EQ(MetricsStore::statusText(1, 0), QStringLiteral("1 week of history"));
    EXPECT_EQ(MetricsStore::statusText(2, 1), QStringLiteral("2 weeks of history, 1 week since the last sync"));
    EXPECT_EQ(MetricsStore::statusText(0, 2), QStringLiteral("2 weeks since the last sync"));
    EXPECT_EQ(MetricsStore::statusText(0, 0), QString());
}

TEST_F(MetricsStoreTest, TheStoragePaneListsAndClearsTheHistories)
{
    sync(30);
    StorageHooks hooks;
    m_store->registerStorageHooks(hooks);
    const QList<CacheEntry> caches = hooks.caches();
    ASSERT_EQ(caches.size(), 1);
    EXPECT_EQ(caches.first().id, QStringLiteral("Metrics"));
    EXPECT_EQ(caches.first().path(), MetricsStore::cacheFolder());
    // The entry's clear has to go through the store: deleting the folder alone would leave the
    // history in memory.
    caches.first().clear();
    EXPECT_EQ(m_store->history(acme), nullptr);
    EXPECT_FALSE(QFileInfo::exists(MetricsStore::cachePath(acme)));
}

TEST_F(MetricsStoreTest, AFailedWriteIsKeptAsTheCacheErrorUntilOneSucceeds)
{
    // Atomic, so the test can flip it even if the writer is called on another thread.
    std::atomic<bool> failing{true};
    m_writer = [&failing](const QString &path, const QByteArray &bytes) {
        if (failing)
            throw FileError(QStringLiteral("The disk is full."), path);
        files::writeAtomically(path, bytes);
    };
    // SetUp has already built a store with the default writer; the failing one is picked up only
    // by a new store.
    m_store = makeStore();
    sync(7);
    EXPECT_EQ(m_store->cacheError(acme), QStringLiteral("The disk is full."));
    EXPECT_NE(m_store->history(acme), nullptr) << "memory keeps the history";
    EXPECT_FALSE(QFileInfo::exists(MetricsStore::cachePath(acme)));
    failing = false;
    // Forced because the history in memory is fresh despite the failed write, so a plain sync
    // would skip and the writer would not get its second chance.
    sync(7, true);
    EXPECT_EQ(m_store->cacheError(acme), std::nullopt);
    EXPECT_TRUE(fileHistory().has_value());
}

TEST_F(MetricsStoreTest, AChangeLeftUnwrittenIsWrittenWhenTheStoreGoes)
{
    // Calls the store directly, since the fixture's sync() would wait for the write and leave
    // nothing pending.
    async::runToCompletion(m_store->sync(acme, 7, false));
    // Without a write still under way, the file found below would say nothing about what the
    // destructor does.
    ASSERT_TRUE(m_store->isWritingCache(acme));
    // Destroying the store must finish the write before it returns, as the file is read on the
    // next line with no further wait.
    m_store.reset();
    ASSERT_TRUE(fileHistory().has_value());
    EXPECT_EQ(fileHistory()->syncedAt, m_now);
}

TEST_F(MetricsStoreTest, AReportFollowingTheStoreComputesFromItsCurrentHistory)
{
    DeliveryReport report;
    report.setClock([this] { return m_now; });
    report.setCalendar(IsoCalendar{});
    int changes = 0;
    QObject::connect(&report, &DeliveryReport::numbersChanged, [&changes] { ++changes; });
    report.follow(*m_store, acme);
    // The numbers are computed apart from the change that calls for them, so each check first lets
    // the report come to rest.
    report.settle();
    EXPECT_EQ(report.numbers(), nullptr) << "no history yet";
    EXPECT_EQ(changes, 0);

    sync(61);
    // The history now holds 132 pull requests. No window is set on the report, and its default
    // takes 60 of them: thirty days at two a day.
    report.settle();
    ASSERT_NE(report.numbers(), nullptr);
    EXPECT_EQ(report.numbers()->historyRevision, m_store->revision(acme));
    // Two a day at noon from Monday 16 February to Tuesday 17 March; the one of 18 March is after now.
    EXPECT_EQ(report.numbers()->metrics.merged.size(), 60);
    const int afterSync = changes;
    report.settle();
    EXPECT_EQ(changes, afterSync) << "nothing changed, nothing computed";

    m_store->removeAll();
    report.settle();
    EXPECT_EQ(report.numbers(), nullptr);
    // One signal for the clear: the numbers going away counts as a change like their arrival.
    EXPECT_EQ(changes, afterSync + 1);
}


TEST_F(MetricsStoreTest, AMergedPullRequestOnlyTheHistoryHoldsIsTitledByItsPlace)
{
    PageTitleSources sources;
    metricstitles::addTo(sources, *m_store);
    // Listens before the cache is loaded, so the signal of that load is caught.
    QSignalSpy told(&sources, &PageTitleSources::changed);
    const PullRequestSelection old{QStringLiteral("PR_OLD")};

    PageTitles before;
    sources.apply(acme, before);
    EXPECT_EQ(before.title(old), QStringLiteral("Pull request")) << "no history yet";

    MetricsHistory cached = MetricsHistory::empty(acme, utc(2026, 1, 5));
    cached.syncedAt = m_now;
    MetricPullRequest pr;
    pr.id = QStringLiteral("PR_OLD");
    pr.number = 42;
    pr.repo = QStringLiteral("acme/web");
    pr.createdAt = utc(2026, 1, 6);
    pr.mergedAt = utc(2026, 1, 7);
    cached.pullRequests.insert(pr.id, pr);
    loadCached(cached);
    ASSERT_FALSE(told.isEmpty()) << "the windows hear of the history";
    EXPECT_EQ(told.last().at(0).toString(), acme);

    // What the snapshot holds stays beside what the history adds; an open one is the workload's.
    PageTitles titles;
    // PR_OLD gets number 99 here and 42 in the history, so the title shows which of the two
    // sources answered.
    titles.mergedPullRequests.insert(QStringLiteral("PR_RECENT"), {QStringLiteral("acme/api"), 7});
    titles.pullRequests.insert(QStringLiteral("PR_OLD"), {QStringLiteral("acme/web"), 99});
    sources.apply(acme, titles);
    EXPECT_EQ(titles.title(PullRequestSelection{QStringLiteral("PR_RECENT")}), QStringLiteral("acme/api#7"));
    EXPECT_EQ(titles.title(old), QStringLiteral("acme/web#99")) << "the open pull request of the workload first";
    // With the open entry gone, the title falls back to the merged entry that apply() added from
    // the history.
    titles.pullRequests.clear();
    EXPECT_EQ(titles.title(old), QStringLiteral("acme/web#42"));

    PageTitles elsewhere;
    sources.apply(QStringLiteral("globex"), elsewhere);
    EXPECT_EQ(elsewhere.title(old), QStringLiteral("Pull request")) << "another organisation's history";

    m_store->removeAll();
    // A new object, because apply() adds to what it is given, and titles from the earlier call
    // could hide that the history is gone.
    PageTitles cleared;
    sources.apply(acme, cleared);
    EXPECT_EQ(cleared.title(old), QStringLiteral("Pull request"));
}

TEST_F(MetricsStoreTest, TheSettingsPanesReadTheMergedHistoryAndHearOfItsChanges)
{
    SettingsHistorySource source;
    // Two reasons for having nothing to read: here no store feeds the source yet, and after feed()
    // the store has no history for acme. Both give nullopt, not an empty list.
    EXPECT_EQ(source.read(acme), std::nullopt) << "nobody reads a history yet";
    settingshistory::feed(source, *m_store);
    QSignalSpy changed(&source, &SettingsHistorySource::changed);
    EXPECT_EQ(source.read(acme), std::nullopt) << "acme has no history yet";

    // A cached history: one pull request with two reviews by one reviewer and one by another, one
    // by a bot, one without an author.
    MetricsHistory cached = MetricsHistory::empty(acme, utc(2026, 1, 5));
    cached.syncedAt = m_now;
    // The reviewers are given one per review, so a login named twice stands for two reviews by the
    // same person.
    const auto merged = [](const QString &id, const QString &repo, std::optional<Person> author, bool bot,
                           QStringList reviewers) {
        MetricPullRequest pr;
        pr.id = id;
        pr.repo = repo;
        pr.author = std::move(author);
        pr.authorIsBot = bot;
        pr.mergedAt = utc(2026, 2, 2);
        pr.createdAt = utc(2026, 2, 1);
        for (const QString &login : reviewers)
            pr.reviews.append({login, QStringLiteral("COMMENTED"), utc(2026, 2, 1, 12)});
        return pr;
    };
    for (const MetricPullRequest &pr :
         {merged(QStringLiteral("PR_A"), QStringLiteral("acme/web"), Person{QStringLiteral("dana"), std::nullopt, std::nullopt},
                 false, {QStringLiteral("eli"), QStringLiteral("eli"), QStringLiteral("fay")}),
          merged(QStringLiteral("PR_B"), QStringLiteral("acme/docs"),
                 Person{QStringLiteral("renovate"), std::nullopt, std::nullopt}, true, {}),
          merged(QStringLiteral("PR_C"), QStringLiteral("acme/web"), std::nullopt, false, {QStringLiteral("dana")})})
        cached.pullRequests.insert(pr.id, pr);
    loadCached(cached);

    ASSERT_FALSE(changed.isEmpty()) << "the load is announced";
    EXPECT_EQ(changed.last().at(0).toString(), acme);
    const std::optional<MergedHistory> history = source.read(acme);
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(history->size(), 3) << "bots' pull requests too";
    QStringList read;
    // One line per pull request, with `-` for a missing author and the reviewers joined by commas.
    // PR_A reads `PR_A acme/web dana eli,fay`: eli's two reviews became one login. PR_B ends in a
    // space because nobody reviewed it.
    for (const MergedPullRequestFacts &pr : *history)
        read.append(pr.id + u' ' + pr.repo + u' ' + (pr.author ? pr.author->login : QStringLiteral("-"))
                    + (pr.authorIsBot ? QStringLiteral(" bot ") : QStringLiteral(" ")) + pr.reviewerLogins.join(u','));
    EXPECT_EQ(read, (QStringList{"PR_A acme/web dana eli,fay", "PR_B acme/docs renovate bot ", "PR_C acme/web - dana"}));
    EXPECT_EQ(source.read(QStringLiteral("globex")), std::nullopt);

    m_store->removeAll();
    EXPECT_EQ(source.read(acme), std::nullopt) << "a cleared history is read as none";
    EXPECT_EQ(changed.last().at(0).toString(), QString()) << "every organisation's went";
}

} // namespace
