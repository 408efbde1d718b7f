// The delivery history's reads against the simulated GitHub: GitHub's schema accepts the merged
// search and the count documents, the world's merged pull requests decode into records with their
// reviews, requests and withdrawals, weekly counts retry GitHub's gateway failures, and a store's
// sync fills a history and its file.
#include "metrics/MetricQueries.h"
#include "metrics/MetricsStore.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Every date range in these tests is counted back from the simulated world's own present, so the
// ranges meet the world's data whatever the machine's clock says.
class MetricsSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so its failure has
        // to be checked here before the simulator is asked anything.
        if (HasFatalFailure())
            return;
        // An unreadable time gives an invalid date, and the assertion then keeps the test body
        // from running on it.
        m_now = QDateTime::fromString(m_sim.info().value(QStringLiteral("now")).toString(), Qt::ISODate).toUTC();
        ASSERT_TRUE(m_now.isValid());
    }

    QDateTime m_now;
    // The stores are given this same calendar, so the week starts the tests work out and those the
    // stores use agree.
    const IsoCalendar m_calendar{};
};

TEST_F(MetricsSimTest, MergedPullRequestsOfAYearDecodeWithTheirReviewTimeline)
{
    const QString query = metricqueries::mergedSearch(u"acme", OwnerKind::Organisation, m_now.addDays(-400), m_now);
    // The callback below writes here by reference, so the list has to outlive the search. The
    // search is run to its end within this scope.
    QList<qint64> progress;
    auto searching = searchMergedPullRequests(GitHubAPI(m_token), query, {},
                                              [&progress](qint64 read, std::optional<qint64>) { progress.append(read); },
                                              false);
    const MergedSearchResult result = async::runToCompletion(std::move(searching));
    ASSERT_TRUE(result.matched.has_value());
    EXPECT_GT(*result.matched, 100) << "the world merges pull requests all year";
    // GitHub's search hands out at most 1000 results however many match: 300 matches must give 300
    // records, but 1200 only 1000.
    EXPECT_EQ(result.pullRequests.size(), std::min<qint64>(*result.matched, 1000)) << "every node decodes";
    // The division rounds up, with one progress call per page: 125 records make 5 pages and 130
    // make 6.
    EXPECT_EQ(progress.size(), (result.pullRequests.size() + 24) / 25) << "pages of 25";

    // The checks in the loop pass on empty lists as well. These tallies prove that each case
    // really occurred in the decoded data.
    int withRequests = 0, withdrawn = 0, ready = 0, firstCommits = 0, reviewed = 0, approved = 0;
    for (const MetricPullRequest &pr : result.pullRequests) {
        EXPECT_TRUE(pr.repo.startsWith(u"acme/")) << pr.repo.toStdString();
        EXPECT_LE(pr.createdAt, pr.mergedAt);
        EXPECT_TRUE(pr.url.toUrl().isValid());
        // The comparison is strict, so reviews submitted at the same moment count as sorted in
        // either order.
        EXPECT_TRUE(std::is_sorted(pr.reviews.cbegin(), pr.reviews.cend(),
                                   [](const auto &a, const auto &b) { return a.submittedAt < b.submittedAt; }));
        for (const MetricReview &review : pr.reviews) {
            EXPECT_NE(review.state, QStringLiteral("PENDING"));
            // The author is optional, as GitHub gives none for a deleted account, so there may be
            // no login to compare with.
            if (pr.author) {
                EXPECT_NE(review.login, pr.author->login) << "no review of one's own";
            }
        }
        for (const MetricReviewRequest &request : pr.reviewRequests) {
            withdrawn += request.removedAt ? 1 : 0;
            if (request.removedAt) {
                EXPECT_GE(*request.removedAt, request.requestedAt);
            }
        }
        withRequests += pr.reviewRequests.isEmpty() ? 0 : 1;
        ready += pr.readyAt ? 1 : 0;
        firstCommits += pr.firstCommitAt ? 1 : 0;
        reviewed += pr.reviews.isEmpty() ? 0 : 1;
        approved += pr.finalApproval() ? 1 : 0;
    }
    EXPECT_GT(withRequests, 0);
    EXPECT_GT(withdrawn, 0) << "some requests were taken back before the merge";
    EXPECT_GT(ready, 0) << "some were drafts first";
    EXPECT_GT(firstCommits, 0);
    EXPECT_GT(reviewed, 0);
    EXPECT_GT(approved, 0);
}

TEST_F(MetricsSimTest, WeeklyCountsAreAskedOneWeekAtATime)
{
    // At least two weeks are needed for the order of the requests to mean anything.
    const QList<QDateTime> weeks = m_calendar.weekStarts(m_now.addDays(-20), m_now.addDays(-7));
    ASSERT_GE(weeks.size(), 2);
    // The log's length is noted first, so that only requests made from here on are examined.
    const qsizetype logged = m_sim.requestLog().size();
    QList<QPair<qint64, qint64>> progress;
    auto counting = fetchOpenedPerWeek(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation, weeks,
                                       m_calendar, {}, [&progress](qint64 done, qint64 of) { progress.append({done, of}); });
    const QMap<QDateTime, qint64> counts = async::runToCompletion(std::move(counting));
    // A map's keys come out in ascending order, so this holds only if every week got an entry and
    // the weeks were listed oldest first.
    EXPECT_EQ(counts.keys(), weeks);
    const QList<QJsonObject> requests = m_sim.requestLog(logged, QStringLiteral("path"), QStringLiteral("/graphql"));
    // The loop below pairs request and week by position, so a differing number has to stop the
    // test here.
    ASSERT_EQ(requests.size(), weeks.size());
    for (qsizetype i = 0; i < weeks.size(); ++i) {
        // Progress is reported after each week as done out of total: for three weeks (1, 3), (2,
        // 3), (3, 3).
        EXPECT_EQ(progress[i], (QPair<qint64, qint64>{i + 1, weeks.size()}));
        const QString q = requests[i].value(QStringLiteral("variables")).toObject().value(QStringLiteral("q")).toString();
        // Both ends of GitHub's date range are included, so a week starting on the 2nd ends on the
        // 8th. Adding seven days instead of six would count the 9th in two weeks.
        EXPECT_EQ(q, metricqueries::createdSearch(u"acme", OwnerKind::Organisation, weeks[i], m_calendar.addDays(weeks[i], 6)));
        // The same count as the search itself gives.
        const GitHubSim::Reply direct = m_sim.graphql(metricqueries::countDocument(), {{QStringLiteral("q"), q}}, m_token);
        EXPECT_EQ(counts.value(weeks[i]),
                  direct.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("search")).toObject().value(QStringLiteral("issueCount")).toInteger());
    }
    // With no weeks to ask about the result is an empty map, and the progress callback may be left
    // out.
    EXPECT_TRUE(async::runToCompletion(fetchOpenedPerWeek(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation,
                                                          {}, m_calendar, {}, {}))
                    .isEmpty());
}

TEST_F(MetricsSimTest, AWeeklyCountRetriesAGatewayFailureAndAnyOtherFailureEndsTheCount)
{
    const QList<QDateTime> weeks{m_calendar.weekStart(m_now.addDays(-14)), m_calendar.weekStart(m_now.addDays(-7))};
    {
        // The override records the waits in place of really sleeping, and its scope ends before
        // the second half of the test.
        async::ScopedSleepOverride sleeps;
        // The fault strikes one request only, so a single retry is enough: both weeks are counted
        // after exactly one wait of two seconds.
        ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 503}, {QStringLiteral("count"), 1}}));
        auto counting = fetchOpenedPerWeek(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation, weeks,
                                           m_calendar, {}, {});
        EXPECT_EQ(async::runToCompletion(std::move(counting)).size(), 2);
        EXPECT_EQ(sleeps.recorded(), (std::vector<std::chrono::milliseconds>{2000ms}));
    }
    // The fault is tied to the second week's start date as it appears in the search text, so the
    // first week is counted normally before the refusal.
    const QString secondWeek = weeks[1].toUTC().date().toString(Qt::ISODate);
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 401}, {QStringLiteral("count"), 1},
                                {QStringLiteral("match"), QStringLiteral("created:") + secondWeek}}));
    auto failing = fetchOpenedPerWeek(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation, weeks,
                                      m_calendar, {}, {});
    // The exception replaces the whole result: the first week's finished count is not handed back
    // on its own.
    EXPECT_THROW(async::runToCompletion(std::move(failing)), APIError);
}

TEST_F(MetricsSimTest, AStoresSyncFillsTheHistoryAndItsFileFromTheSimulatedWorld)
{
    Preferences preferences;
    AuthStore auth(preferences);
    auth.setToken(m_token);
    SyncActivity activity;
    PersonalAccounts accounts(preferences);
    // The store is declared after the objects it is given, so it is destroyed before them.
    MetricsStore store(auth, activity, accounts);
    store.setCalendar(m_calendar);
    store.setClock([this] { return m_now; });
    const qsizetype logged = m_sim.requestLog().size();
    async::runToCompletion(store.sync(QStringLiteral("acme"), MetricsWindow{30}.fetchDays(m_now, m_calendar), true));
    // The sync and the writing of its file are awaited separately. Without this second wait the
    // check for the file at the end could run too early.
    async::runToCompletion(store.cacheWritten(QStringLiteral("acme")));

    const std::shared_ptr<SyncRun> run = activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Metrics);
    ASSERT_TRUE(run && run->isFinished());
    EXPECT_EQ(run->failure(), std::nullopt) << "every document passed GitHub's schema";
    const MetricsHistory *history = store.history(QStringLiteral("acme"));
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->pullRequests.isEmpty());
    EXPECT_EQ(run->step(QStringLiteral("merged"))->count, history->pullRequests.size());
    EXPECT_EQ(run->step(QStringLiteral("merged"))->total, history->pullRequests.size()) << "the totals request agrees";
    EXPECT_GT(run->totalCost(), 0);
    // This step counts weeks, not pull requests: five weeks in the map make a count of 5, whatever
    // numbers they hold.
    EXPECT_EQ(history->openedPerWeek.size(), run->step(QStringLiteral("opened"))->count);
    // The counts are summed because a single quiet week may rightly hold zero.
    qint64 opened = 0;
    for (const qint64 count : history->openedPerWeek)
        opened += count;
    EXPECT_GT(opened, 0);
    // The search is bounded by whole dates while the covered start is a moment in time, so a merge
    // up to a day earlier is let through.
    for (const MetricPullRequest &pr : history->pullRequests)
        EXPECT_GE(pr.mergedAt, history->coveredFrom.addDays(-1)) << pr.id.toStdString();
    for (const QJsonObject &entry : m_sim.requestLog(logged, QStringLiteral("path"), QStringLiteral("/graphql")))
        EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_TRUE(QFileInfo::exists(MetricsStore::cachePath(u"acme")));
}

class MetricsSimStoreTest : public MetricsSimTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it reads the world's time, which the store's clock
        // then returns.
        MetricsSimTest::SetUp();
        m_auth.setToken(m_token);
        m_store.setCalendar(m_calendar);
        m_store.setClock([this] { return m_now; });
    }

    // Returns only once the file is written too, so no write is pending when the next sync starts.
    // The days are passed on as given; a caller that wants a window's full fetch range converts it
    // first.
    void sync(qint64 windowDays, bool force)
    {
        async::runToCompletion(m_store.sync(QStringLiteral("acme"), windowDays, force));
        async::runToCompletion(m_store.cacheWritten(QStringLiteral("acme")));
    }

    // Gives the organisation's current metrics run, or an empty pointer when there is none, so
    // callers test it before use.
    std::shared_ptr<SyncRun> run() const
    {
        return m_activity.runs().value(QStringLiteral("acme")).value(SyncRun::Kind::Metrics);
    }

    // Members are built in the order they are declared, and each later one is handed earlier ones.
    // Moving the store up would give it objects not yet built.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    MetricsStore m_store{m_auth, m_activity, m_accounts};
};

TEST_F(MetricsSimStoreTest, ARefusedTokenThatGitHubStillAcceptsOnAskingLeavesTheSessionAndSaysSo)
{
    // The first page of the merged search (the totals request, refused, would go unheard).
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("status"), 401}, {QStringLiteral("count"), 1},
                                {QStringLiteral("match"), QStringLiteral("after: $cursor")}}));
    // The fault is used up by the first page, so when the store asks GitHub about the token again
    // it gets an ordinary answer.
    sync(14, true);
    ASSERT_TRUE(run() && run()->isFinished());
    // The run and the store word the same refusal differently: the run reports it as unauthorised,
    // the store as a plain 401.
    EXPECT_EQ(run()->failure(), APIError::unauthorized().message());
    EXPECT_EQ(m_store.error(QStringLiteral("acme")), APIError::http(401, {}).message());
    EXPECT_TRUE(m_store.syncing().isEmpty());
    EXPECT_EQ(m_auth.token(), m_token) << "one refusal that GitHub does not repeat ends no session";
    EXPECT_EQ(m_store.history(QStringLiteral("acme")), nullptr);
}

TEST_F(MetricsSimStoreTest, ALowBudgetHoldsBackAnUnforcedSyncWhileAHistoryIsAtHand)
{
    // The first sync supplies the history. Holding back depends on having one to show.
    sync(14, true);
    const std::shared_ptr<SyncRun> first = run();
    ASSERT_TRUE(first && !first->failure());
    // GitHub reports a budget nearly spent: the next answer carries it back to the store.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("remaining"), 300}}));
    sync(28, true);
    ASSERT_TRUE(m_auth.isRateLimitLow());
    // Keeping this pointer also keeps the run alive, so a later run can't reuse its address and
    // pass for the same one.
    const std::shared_ptr<SyncRun> second = run();
    // Sixty days reach further back than the 28 just fetched, so there is something to ask for,
    // and only the low budget explains the skip.
    sync(60, false);
    EXPECT_EQ(run(), second) << "skipped: the history is there to show meanwhile";
    sync(60, true);
    EXPECT_NE(run(), second) << "a forced sync runs whatever the budget";
}

TEST_F(MetricsSimStoreTest, EachWiderWindowAsksOnlyForTheDaysTheHistoryDoesNotHoldYet)
{
    const QString acme = QStringLiteral("acme");
    // From no history: another test's file would make the first sync a top-up alone.
    QFile::remove(MetricsStore::cachePath(acme));
    // The two captures are the first and last day of the merged range in a search's text.
    static const QRegularExpression range(QStringLiteral(R"(is:merged merged:(\d{4}-\d{2}-\d{2})\.\.(\d{4}-\d{2}-\d{2}))"));
    // Every day a merged search asked for, page by page left out (the first page names the range).
    QMap<QDate, int> askedDays;
    QDate lastTopUpDay;
    qsizetype logged = m_sim.requestLog().size();
    // The windows grow and no sync is forced, so each one can build on the days already held.
    for (const qint64 windowDays : {qint64(30), qint64(90), qint64(134)}) {
        sync(MetricsWindow{windowDays}.fetchDays(m_now, m_calendar), false);
        const MetricsHistory *history = m_store.history(acme);
        ASSERT_NE(history, nullptr);
        // Coverage starts at the beginning of a week, so it can reach back further than the days
        // asked for.
        ASSERT_EQ(history->coveredFrom, m_calendar.weekStartDaysBefore(MetricsWindow{windowDays}.fetchDays(m_now, m_calendar), m_now));
        for (const QJsonObject &entry : m_sim.requestLog(logged, QStringLiteral("path"), QStringLiteral("/graphql"))) {
            const QJsonObject variables = entry.value(QStringLiteral("variables")).toObject();
            const QRegularExpressionMatch match = range.match(variables.value(QStringLiteral("q")).toString());
            // A request with a cursor is a later page of a range already counted. Counting it
            // again would make its days look asked for twice.
            if (!match.hasMatch() || variables.contains(QStringLiteral("cursor")))
                continue;
            const QDate last = QDate::fromString(match.captured(2), Qt::ISODate);
            // Both ends count: a range from the 2nd to the 8th adds one to each of seven days.
            for (QDate day = QDate::fromString(match.captured(1), Qt::ISODate); day <= last; day = day.addDays(1))
                ++askedDays[day];
        }
        // Moving the mark keeps the next round from counting this round's requests again.
        logged = m_sim.requestLog().size();
        // The clock stands still: each later sync's top-up asks for yesterday and today again.
        lastTopUpDay = m_now.toTimeZone(m_calendar.zone).date();
    }
    for (auto it = askedDays.cbegin(); it != askedDays.cend(); ++it) {
        // If today is the 15th, the 14th and 15th are passed over, and every asked day up to the
        // 13th must have been asked for exactly once.
        if (it.key() >= lastTopUpDay.addDays(-1))
            continue;
        EXPECT_EQ(it.value(), 1) << it.key().toString(Qt::ISODate).toStdString() << " asked for more than once";
    }
    // A day never asked for has no entry and so escapes the loop above. The number of distinct
    // days is what shows that the wide range was filled.
    EXPECT_GT(askedDays.size(), 130) << "the days of the widest window were all asked for";
}

} // namespace
