// The issue text sync against a GitHub played by the test: which issues a pass fetches, its batches
// of 50 and their progress, the budget stop, the synced time moving only after a complete pass
// (narrowed searches, a failed search, a failed batch), an index that cannot be opened, and the
// generation that a clear advances.
#include "issues/IssueTextSync.h"

#include "IssueSamples.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "issuetext/IssueTextIndex.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>

#include <algorithm>

namespace {

const QString acme = QStringLiteral("acme");
// The store's clock is fixed at this moment, so a completed pass records exactly this value and
// the tests can compare it for equality.
const QDateTime passStart = utc(2026, 5, 4, 12);

// Pads the number to five digits, so issueId(7) is "I_00007". Sorted as text, the ids then follow
// their numbers, which the expected request lists depend on; unpadded, "I_10" would sort before
// "I_2".
QString issueId(int n)
{
    return QStringLiteral("I_%1").arg(n, 5, 10, QLatin1Char('0'));
}

//! GitHub as far as the text sync sees it: every issue's texts and update time.
struct FakeGitHub
{
    QMap<QString, FetchedIssueText> issues;
    // One entry per text request, holding its ids in order. Its size also numbers the current
    // request for lowBudgetAfter and failingRequest, so clearing it starts that count again.
    QList<QStringList> textRequests;
    QStringList searches;
    // The stop flag of each search, at the same position as its text in searches.
    QList<bool> stopWhenOver;
    //! Requests after which GitHub reports a low budget (-1: never).
    int lowBudgetAfter = -1;
    //! The text request (1-based) that fails (0: none).
    int failingRequest = 0;
    bool searchFails = false;
    //! Runs between a text request's answer and its return (tests act mid-pass here).
    std::function<void()> onTexts;

    // Adding a number again replaces its entry; this is how a test lets an issue change between
    // two passes.
    void add(int n, const QDateTime &updatedAt)
    {
        issues.insert(issueId(n), FetchedIssueText{issueId(n), QStringLiteral("Body of %1").arg(n),
                                                   QStringLiteral("@mara: comment on %1").arg(n), updatedAt});
    }

    //! The ids a search text matches, by its "updated:" window (both ends whole seconds, inclusive).
    QStringList matching(const QString &search) const
    {
        // The first moment may contain no dot, so it ends before "..". "updated:>=A" captures A
        // and no end; "updated:A..B" captures both. The "$" demands that the window closes the
        // search text.
        static const QRegularExpression window(QStringLiteral("updated:(>=)?([^ .]+)(?:\\.\\.(\\S+))?$"));
        const QRegularExpressionMatch match = window.match(search);
        EXPECT_TRUE(match.hasMatch()) << search.toStdString();
        const QDateTime from = QDateTime::fromString(match.captured(2), Qt::ISODate);
        const std::optional<QDateTime> to = match.captured(3).isEmpty()
                                              ? std::nullopt
                                              : std::optional(QDateTime::fromString(match.captured(3), Qt::ISODate));
        EXPECT_TRUE(from.isValid());
        QStringList ids;
        for (const FetchedIssueText &issue : issues) {
            // The end counts as a whole second: with an end of 06:00:00, a change at 06:00:00.999
            // matches and one at 06:00:01 does not.
            if (issue.updatedAt >= from && (!to || issue.updatedAt < to->addSecs(1)))
                ids.append(issue.id);
        }
        return ids;
    }

    // The functions keep a pointer to this object, so it must outlive the sync that receives them.
    IssueTextSync::Dependencies dependencies(AuthStore &auth)
    {
        return IssueTextSync::Dependencies{
            [this, &auth](GitHubAPI api, QStringList ids, RequestContext) -> QCoro::Task<QList<FetchedIssueText>> {
                // Recorded before anything can throw, so a request that fails still appears in the
                // list and in its count.
                textRequests.append(ids);
                reportBudget(api, auth);
                // The request has just been appended, so the size is its 1-based number and a
                // failingRequest of 0 never matches.
                if (textRequests.size() == failingRequest)
                    throw AppError(QStringLiteral("GitHub could not be reached."));
                QList<FetchedIssueText> found;
                // An id that is not known gives no entry instead of an error, so the answer can be
                // shorter than the request.
                for (const QString &id : ids) {
                    if (issues.contains(id))
                        found.append(issues.value(id));
                }
                // The answer is already gathered but the pass has not received it, so a clear or a
                // cancel made here falls between the two.
                if (onTexts)
                    onTexts();
                co_return found;
            },
            [this](GitHubAPI, QString search, RequestContext, bool stop) -> QCoro::Task<ChangedIssueIds> {
                searches.append(search);
                stopWhenOver.append(stop);
                if (searchFails)
                    throw AppError(QStringLiteral("GitHub could not be reached."));
                // Up to 1000 matches are returned as complete. Above that, a search told to stop
                // gives no ids, and one that is not gives the first 1000; both are marked
                // incomplete. With 1500 matches that means 0 or 1000 ids.
                QStringList ids = matching(search);
                if (ids.size() <= 1000)
                    co_return ChangedIssueIds{ids, true};
                if (stop)
                    co_return ChangedIssueIds{{}, false};
                co_return ChangedIssueIds{ids.mid(0, 1000), false};
            },
        };
    }

    void reportBudget(const GitHubAPI &api, AuthStore &)
    {
        // The current request is included: with lowBudgetAfter = 2, the first request reports 4000
        // left and the second already reports 100.
        const qsizetype sent = textRequests.size();
        const bool low = lowBudgetAfter >= 0 && sent >= lowBudgetAfter;
        api.onRateLimit(RateLimit{1, low ? 100 : 4000, 5000, passStart.addSecs(3600)});
    }
};

class IssueTextSyncTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_auth.setToken(QStringLiteral("test-token"));
        IssueStore::Dependencies storeDependencies{[](const QString &, const QByteArray &) {}, {}};
        m_store = std::make_unique<IssueStore>(m_auth, m_activity, m_preferences, m_accounts,
                                               std::move(storeDependencies));
        // Set before any pass runs, so that none records the real time.
        m_store->setClock([] { return passStart; });
        m_index = std::make_unique<IssueTextIndex>(m_folder.filePath(QStringLiteral("IssueText.sqlite")));
        // Built last because it refers to the store and the index, which must exist first.
        m_sync = std::make_unique<IssueTextSync>(*m_store, *m_index, m_accounts, m_github.dependencies(m_auth));
    }

    //! A history of issues 1…count, each known to GitHub and last updated a day before the pass.
    void historyOf(int count)
    {
        // The history is put together in full and handed over once. Its issues are also added to
        // the simulated GitHub with an update time of 3 May 12:00, which is before the windows
        // that the later passes search.
        IssueHistory history;
        history.orgLogin = acme;
        history.syncedAt = passStart;
        for (int n = 1; n <= count; ++n) {
            IssueRecord record = bareIssue(issueId(n), n);
            record.title = QStringLiteral("Title %1").arg(n);
            history.issues.insert(record.id, record);
            m_github.add(n, passStart.addDays(-1));
        }
        m_store->setHistory(history);
    }

    // Returns only when the pass has ended, so what follows sees its final state. A test that must
    // act during a pass does so from onTexts.
    void sync() { async::runToCompletion(m_sync->sync(acme)); }
    QSet<QString> indexed() { return async::runToCompletion(m_index->ids(acme)); }
    std::optional<QDateTime> syncedAt() { return async::runToCompletion(m_index->syncedAt(acme)); }
    // Writes the time straight into the index, to play an earlier pass that was completed at that
    // moment.
    void markSynced(const QDateTime &at) { async::runToCompletion(m_index->markSynced(acme, at)); }
    // Null when no pass has been recorded. There is one run for an organisation and kind, so a new
    // pass takes the place of the one before.
    std::shared_ptr<SyncRun> run() const
    {
        return m_activity.runs().value(acme).value(SyncRun::Kind::IssueText);
    }
    QList<qsizetype> requestSizes() const
    {
        QList<qsizetype> sizes;
        for (const QStringList &request : m_github.textRequests)
            sizes.append(request.size());
        return sizes;
    }

    // The order matters at the end of a test: members are destroyed from the last to the first, so
    // the sync goes before the index, the store and the simulated GitHub it refers to.
    QTemporaryDir m_folder;
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    FakeGitHub m_github;
    std::unique_ptr<IssueStore> m_store;
    std::unique_ptr<IssueTextIndex> m_index;
    std::unique_ptr<IssueTextSync> m_sync;
};

// --- The search texts and the comments text -------------------------------------------------------

TEST(IssueTextQueries, SearchesNameTheOwnerAndTheWindowInUtcWithAnExplicitZone)
{
    using namespace issuetextqueries;
    // 11:00 in a zone 3600 seconds ahead of UTC must come out as 10:00 with "+00:00".
    const QDateTime eastOfUtc = QDateTime(QDate(2026, 5, 4), QTime(11, 0, 0), QTimeZone(3600));
    EXPECT_EQ(searchMoment(eastOfUtc), QStringLiteral("2026-05-04T10:00:00+00:00"));
    EXPECT_EQ(changedIssuesSearch(u"acme", OwnerKind::Organisation, utc(2026, 5, 4, 9, 55)),
              QStringLiteral("org:acme archived:false is:issue updated:>=2026-05-04T09:55:00+00:00"));
    EXPECT_EQ(changedIssuesSearch(u"mara", OwnerKind::PersonalAccount, utc(2026, 5, 4), utc(2026, 5, 4, 6)),
              QStringLiteral("user:mara archived:false is:issue updated:2026-05-04T00:00:00+00:00..2026-05-04T06:00:00+00:00"));
}

TEST(IssueTextQueries, CommentsAreOneTextOfAuthoredLinesSeparatedByBlankLines)
{
    using issuetextqueries::commentsText;
    EXPECT_EQ(commentsText({}), QString());
    // A comment without an author gets "@someone". The line break inside a comment is kept, and
    // only a blank line separates one comment from the next.
    EXPECT_EQ(commentsText({{QStringLiteral("mara"), QStringLiteral("Seen on staging.")},
                            {std::nullopt, QStringLiteral("Me too.\nTwice.")}}),
              QStringLiteral("@mara: Seen on staging.\n\n@someone: Me too.\nTwice."));
}

// --- What a pass fetches -------------------------------------------------------------------------

TEST_F(IssueTextSyncTest, AFirstPassFetchesEveryIssueInBatchesOfFiftyAndRecordsItsStart)
{
    historyOf(120);
    QList<std::optional<qint64>> counts;
    // Attached just before the pass, so it counts only the two changes that the pass itself makes.
    QSignalSpy deep(m_store.get(), &IssueStore::deepSyncingChanged);
    // Called once for each of the three batches, while the pass is still under way; the store's
    // mark and the running step can only be seen from here.
    m_github.onTexts = [&] {
        EXPECT_TRUE(m_store->deepSyncing().contains(acme));
        const std::optional<SyncStep> step = run()->step(IssueTextSync::stepId);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->state.status, SyncStep::Status::Running);
        counts.append(step->count);
    };

    sync();

    EXPECT_TRUE(m_github.searches.isEmpty()) << "never complete before: nothing to search from";
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50, 50, 20}));
    // Seen while each next request was answered: the count of the batches before it.
    EXPECT_EQ(counts, (QList<std::optional<qint64>>{std::nullopt, 50, 100}));
    ASSERT_TRUE(run());
    EXPECT_TRUE(run()->isFinished());
    EXPECT_FALSE(run()->failure().has_value());
    const SyncStep step = *run()->step(IssueTextSync::stepId);
    EXPECT_EQ(step.title, QStringLiteral("Descriptions and comments"));
    EXPECT_EQ(step.detail, QStringLiteral("120 issues"));
    EXPECT_EQ(step.state.status, SyncStep::Status::Done);
    EXPECT_EQ(step.count, 120);
    EXPECT_EQ(step.total, 120);
    EXPECT_EQ(indexed().size(), 120);
    EXPECT_EQ(syncedAt(), passStart);
    EXPECT_FALSE(m_store->deepSyncing().contains(acme));
    EXPECT_EQ(deep.count(), 2) << "in, then out";

    // The row takes repository, number and title from the history, the texts from GitHub.
    const QList<IssueTextHit> hits = async::runToCompletion(m_index->search(acme, QStringLiteral("comment 7")));
    // The words are found separately, as the indexed text reads "comment on 7". All 120 issues
    // have "comment", so the test looks at which hit comes first and not at how many there are.
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(hits.first().id, issueId(7));
    EXPECT_EQ(hits.first().title, QStringLiteral("Title 7"));
    EXPECT_EQ(hits.first().repo, QStringLiteral("acme/api"));
    EXPECT_EQ(hits.first().number, 7);
}

TEST_F(IssueTextSyncTest, OneIssueIsOneIssueAndADeletedOneCountsAsProcessed)
{
    historyOf(1);
    m_github.issues.clear(); // deleted on GitHub after the history had it
    sync();
    ASSERT_TRUE(run());
    const SyncStep step = *run()->step(IssueTextSync::stepId);
    EXPECT_EQ(step.detail, QStringLiteral("1 issue"));
    // The count follows the issues asked about, not the texts received, so a deleted issue cannot
    // keep a pass from being complete.
    EXPECT_EQ(step.count, 1);
    EXPECT_EQ(m_github.textRequests, (QList<QStringList>{{issueId(1)}}));
    EXPECT_TRUE(indexed().isEmpty());
    EXPECT_EQ(syncedAt(), passStart) << "the pass was complete";
}

TEST_F(IssueTextSyncTest, NothingHappensWithoutTokenHistoryOrBudgetOrWhileAPassRuns)
{
    // No history of the organisation in memory.
    sync();
    EXPECT_FALSE(run());
    historyOf(3);

    // Set by hand to play a pass that is already running. The call that is turned away must leave
    // the mark, because it belongs to the other pass.
    m_store->setDeepSyncing(acme, true);
    sync();
    EXPECT_FALSE(run());
    EXPECT_TRUE(m_store->deepSyncing().contains(acme)) << "the running pass keeps its mark";
    m_store->setDeepSyncing(acme, false);

    // 200 requests left are too few to begin a pass. The budget is put back to 4000 afterwards, so
    // that the missing token is the only obstacle in the last check.
    m_auth.api()->onRateLimit(RateLimit{1, 200, 5000, passStart.addSecs(600)});
    sync();
    EXPECT_FALSE(run());
    m_auth.api()->onRateLimit(RateLimit{1, 4000, 5000, passStart.addSecs(600)});

    // Comes last because the budget reports above go through the API object of the signed-in
    // account.
    m_auth.setToken(std::nullopt);
    sync();
    EXPECT_FALSE(run());
    EXPECT_TRUE(m_github.textRequests.isEmpty());
    EXPECT_FALSE(syncedAt().has_value());
}

TEST_F(IssueTextSyncTest, ASecondCallDuringAPassReturnsAtOnce)
{
    historyOf(60);
    bool secondEnded = false;
    m_github.onTexts = [&] {
        // onTexts runs for the second batch too; the second call is to be made only once.
        if (m_github.textRequests.size() != 1)
            return;
        QCoro::Task<> second = m_sync->sync(acme);
        // Nothing in it waits: it has ended before the first pass goes on.
        async::runToCompletion(std::move(second));
        secondEnded = true;
    };
    sync();
    EXPECT_TRUE(secondEnded);
    // 60 issues make 50 and 10. Had the second call done any fetching, further requests would
    // stand here.
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50, 10}));
}

TEST_F(IssueTextSyncTest, ALaterPassSearchesFromFiveMinutesBeforeTheLastAndFetchesOnlyWhatChanged)
{
    historyOf(5);
    sync();
    m_github.textRequests.clear();
    // Moves the recorded time from 12:00 back to 10:00, so the next search must start at 09:55.
    markSynced(utc(2026, 5, 4, 10));

    // 09:56 is before the recorded 10:00 but after 09:55, so only the overlap brings this issue
    // in.
    m_github.add(2, utc(2026, 5, 4, 9, 56));    // changed inside the overlap
    m_github.add(4, utc(2026, 5, 4, 11));       // changed since
    m_github.add(900, utc(2026, 5, 4, 11));     // not in the history
    sync();

    EXPECT_EQ(m_github.searches,
              QStringList{QStringLiteral("org:acme archived:false is:issue updated:>=2026-05-04T09:55:00+00:00")});
    // The search also matches 900, which is dropped because the history has no such issue. Issues
    // 1, 3 and 5 were last updated the day before and already have their texts.
    EXPECT_EQ(m_github.textRequests, (QList<QStringList>{{issueId(2), issueId(4)}}));
    EXPECT_FALSE(indexed().contains(issueId(900)));
    EXPECT_EQ(syncedAt(), passStart);
}

TEST_F(IssueTextSyncTest, NothingToFetchRecordsTheTimeWithoutARun)
{
    // A history without issues differs from no history at all: here the pass counts as complete
    // and records its time, whereas without a history nothing is recorded.
    IssueHistory empty;
    empty.orgLogin = acme;
    m_store->setHistory(empty);
    sync();
    EXPECT_FALSE(run());
    EXPECT_TRUE(m_github.searches.isEmpty());
    EXPECT_EQ(syncedAt(), passStart);
}

// --- Taking up what an earlier run left ----------------------------------------------------------

// A pass killed part of the way (or an index begun again) leaves issues without texts: resume()
// fetches just those, searching nothing, once per organisation.
TEST_F(IssueTextSyncTest, AResumedPassFetchesOnlyWhatTheIndexLacksAndOnlyOnce)
{
    // The requests are those expected of resume(). It records a time only where there was none:
    // with an earlier time, changes made since then have not been searched for, so moving it would
    // hide them from the next pass.
    const struct
    {
        const char *name;
        int indexedBefore;
        std::optional<QDateTime> completedBefore;
        QList<QStringList> requests;
        std::optional<QDateTime> syncedAfter;
    } cases[] = {
        {"a first pass killed after 3 of 8", 3, std::nullopt,
         {{issueId(4), issueId(5), issueId(6), issueId(7), issueId(8)}}, passStart},
        {"a later pass killed after 6 of 8", 6, utc(2026, 5, 1), {{issueId(7), issueId(8)}}, utc(2026, 5, 1)},
        {"nothing left", 8, utc(2026, 5, 1), {}, utc(2026, 5, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Besides the rows and the synced time, this must also forget that the organisation was
        // looked at, or resume() would do nothing from the second case on.
        async::runToCompletion(m_sync->clear());
        historyOf(8);
        QList<IssueText> rows;
        for (int n = 1; n <= c.indexedBefore; ++n)
            rows.append(IssueText{issueId(n), acme, QStringLiteral("acme/api"), n, QStringLiteral("Title"),
                                  QStringLiteral("Body"), QString(), passStart.addDays(-1)});
        // Rows written directly stand for the batches that a killed pass had already stored.
        async::runToCompletion(m_index->write(rows));
        if (c.completedBefore)
            markSynced(*c.completedBefore);
        m_github.textRequests.clear();
        m_github.searches.clear();
        // Holding the old run keeps it alive, so a new run cannot have the same address and
        // comparing the pointers is reliable.
        const std::shared_ptr<SyncRun> before = run();

        async::runToCompletion(m_sync->resume(acme));
        EXPECT_EQ(m_github.textRequests, c.requests);
        EXPECT_TRUE(m_github.searches.isEmpty());
        EXPECT_EQ(indexed().size(), 8);
        EXPECT_EQ(syncedAt(), c.syncedAfter);
        EXPECT_EQ(run() != before, !c.requests.isEmpty()) << "a run only when there is something to fetch";

        // Looked at once: a later arrival of the history asks nothing again.
        async::runToCompletion(m_index->remove({issueId(1)}));
        m_github.textRequests.clear();
        async::runToCompletion(m_sync->resume(acme));
        EXPECT_TRUE(m_github.textRequests.isEmpty());
    }
}

// An index found damaged when it is opened is put aside and begun again, and the texts of every
// history in memory are fetched again.
TEST_F(IssueTextSyncTest, ADamagedIndexIsRebuiltFromTheHistory)
{
    historyOf(3);
    sync();
    ASSERT_EQ(indexed().size(), 3);
    // The index and the sync are both released before the file is overwritten beneath them.
    m_index.reset();
    m_sync.reset();
    {
        // The inner scope closes the file, and so writes it out, before the new index opens it.
        QFile file(m_folder.filePath(QStringLiteral("IssueText.sqlite")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An SQLite database begins with a fixed header, so a file filled with one letter is not
        // accepted as one.
        file.write(QByteArray(8192, 'x'));
    }
    m_index = std::make_unique<IssueTextIndex>(m_folder.filePath(QStringLiteral("IssueText.sqlite")));
    m_sync = std::make_unique<IssueTextSync>(*m_store, *m_index, m_accounts, m_github.dependencies(m_auth));
    m_github.textRequests.clear();

    EXPECT_TRUE(indexed().isEmpty()) << "opened afresh";
    // No pass is started here: the rebuilt index has to bring the fetch about by itself. qWaitFor
    // runs the event loop while it waits, for at most 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return indexed().size() == 3; }, 20000));
    EXPECT_EQ(m_github.textRequests, (QList<QStringList>{{issueId(1), issueId(2), issueId(3)}}));
    EXPECT_TRUE(m_index->isAvailable());
    // The damaged file must be kept byte for byte, not emptied or overwritten by the new index.
    QFile aside(m_folder.filePath(QStringLiteral("IssueText.sqlite.damaged")));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(8192, 'x'));
}

// --- Passes that end early ------------------------------------------------------------------------

TEST_F(IssueTextSyncTest, ALowBudgetStopsBetweenBatchesWithoutMovingTheSyncedTime)
{
    // 200 issues would take four batches. The second answer reports a low budget, so the pass ends
    // before the third with 100 issues stored; it is Done, not failed.
    historyOf(200);
    m_github.lowBudgetAfter = 2;
    sync();
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50, 50}));
    ASSERT_TRUE(run());
    EXPECT_FALSE(run()->failure().has_value());
    EXPECT_EQ(run()->step(IssueTextSync::stepId)->state.status, SyncStep::Status::Done);
    EXPECT_EQ(run()->step(IssueTextSync::stepId)->count, 100);
    EXPECT_EQ(indexed().size(), 100);
    EXPECT_FALSE(syncedAt().has_value());

    // With the budget back, the next pass fetches what is still missing, and only that.
    m_github.lowBudgetAfter = -1;
    m_github.textRequests.clear();
    // The last budget reported was the low one, which would turn the next pass away before it
    // began.
    m_auth.api()->onRateLimit(RateLimit{1, 4000, 5000, passStart.addSecs(600)});
    sync();
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50, 50}));
    EXPECT_EQ(indexed().size(), 200);
    EXPECT_EQ(syncedAt(), passStart);
}

TEST_F(IssueTextSyncTest, AFailedBatchKeepsTheEarlierOnesAndTheNextPassFetchesTheRest)
{
    // Five batches, of which the third fails: the first two stay stored, and the next pass fetches
    // the other 150 in three requests.
    historyOf(250);
    m_github.failingRequest = 3;
    sync();
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50, 50, 50}));
    ASSERT_TRUE(run());
    EXPECT_EQ(run()->failure(), QStringLiteral("GitHub could not be reached."));
    EXPECT_EQ(run()->step(IssueTextSync::stepId)->state, SyncStep::State::failed(QStringLiteral("GitHub could not be reached.")));
    EXPECT_EQ(indexed().size(), 100);
    EXPECT_FALSE(syncedAt().has_value());
    EXPECT_FALSE(m_store->deepSyncing().contains(acme));

    // Has to be reset along with the list of requests, since the count starts again and the third
    // request of the next pass would fail as well.
    m_github.failingRequest = 0;
    m_github.textRequests.clear();
    sync();
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50, 50, 50}));
    EXPECT_EQ(indexed().size(), 250);
    EXPECT_EQ(syncedAt(), passStart);
}

TEST_F(IssueTextSyncTest, ACancelledPassStopsBeforeItsNextBatch)
{
    historyOf(120);
    CancellationToken token;
    // Cancels during the first batch, so the check before the second one ends the pass. The step
    // is then Skipped, unlike a stop for the budget, which leaves it Done.
    m_github.onTexts = [&] { token.cancel(); };
    async::runToCompletion(m_sync->sync(acme, token));
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50}));
    ASSERT_TRUE(run());
    EXPECT_FALSE(run()->failure().has_value());
    EXPECT_EQ(run()->step(IssueTextSync::stepId)->state.status, SyncStep::Status::Skipped);
    EXPECT_FALSE(syncedAt().has_value());
    EXPECT_FALSE(m_store->deepSyncing().contains(acme));
}

// --- Searches cut at 1000 ------------------------------------------------------------------------

TEST_F(IssueTextSyncTest, ASearchCutAtAThousandIsNarrowedUntilEveryChangedIssueIsFound)
{
    historyOf(2500);
    sync();
    // One change every 30 seconds puts the last of the 2500 at 75,000 seconds, or 20 hours 50
    // minutes, after this time and still before the pass. A window of about 8 hours 20 minutes
    // holds 1000 of them, so narrowing can succeed.
    const QDateTime last = utc(2026, 5, 3, 12);
    markSynced(last);
    // Every issue changed since, spread over the day.
    for (int n = 1; n <= 2500; ++n)
        m_github.add(n, last.addSecs(n * 30));
    m_github.textRequests.clear();
    sync();

    ASSERT_GT(m_github.searches.size(), 1);
    EXPECT_TRUE(m_github.stopWhenOver.first()) << "a window that can be narrowed stops at its first page";
    // Every window that gave its ids matched at most 1000, and together they cover every change.
    QSet<QString> found;
    // Plays the recorded searches again to see what each one matched. Windows with more than 1000
    // matches are left out, as they were stopped and gave no ids.
    for (const QString &search : m_github.searches) {
        const QStringList ids = m_github.matching(search);
        if (ids.size() <= 1000)
            found.unite(QSet<QString>(ids.cbegin(), ids.cend()));
    }
    EXPECT_EQ(found.size(), 2500);
    qsizetype fetched = 0;
    for (const QStringList &request : m_github.textRequests)
        fetched += request.size();
    // Together with the full set of ids above, a sum of exactly 2500 shows that no issue was
    // fetched twice where windows meet.
    EXPECT_EQ(fetched, 2500);
    EXPECT_EQ(syncedAt(), passStart) << "every window was complete";
}

TEST_F(IssueTextSyncTest, ASearchThatCannotBeNarrowedEnoughLeavesTheSyncedTimeWhereItWas)
{
    historyOf(1500);
    sync();
    // The changes all fall in the second 11:59:01. Search windows are made of whole seconds, so
    // even the narrowest one that holds them still matches 1500.
    const QDateTime last = utc(2026, 5, 4, 11, 59);
    markSynced(last);
    // 1500 issues changed within the same second, just after the last pass.
    for (int n = 1; n <= 1500; ++n)
        m_github.add(n, last.addSecs(1));
    m_github.textRequests.clear();
    sync();

    qsizetype fetched = 0;
    for (const QStringList &request : m_github.textRequests)
        fetched += request.size();
    EXPECT_EQ(fetched, 1000) << "the ids the search gave are fetched";
    // Narrowing has to end even when it does not help, so the number of searches in a pass is
    // bounded.
    EXPECT_LE(m_github.searches.size(), IssueTextSync::maxSearches);
    EXPECT_FALSE(m_github.stopWhenOver.last()) << "the narrowest window reads what it can";
    ASSERT_TRUE(run());
    EXPECT_FALSE(run()->failure().has_value());
    // 500 changed issues were not reported. Leaving the time at 11:59 lets the next search cover
    // them again.
    EXPECT_EQ(syncedAt(), last) << "the pass was incomplete";
}

TEST_F(IssueTextSyncTest, AFailedSearchFetchesTheMissingOnesAndKeepsTheSyncedTime)
{
    // No pass has run yet, so all three texts are missing; the time marked below is what makes the
    // pass search at all.
    historyOf(3);
    const QDateTime last = utc(2026, 5, 4, 10);
    markSynced(last);
    m_github.searchFails = true;
    sync();
    EXPECT_EQ(m_github.searches.size(), 1);
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{3}));
    EXPECT_EQ(indexed().size(), 3);
    // What changed since 10:00 is still unknown after the failed search, so the next pass must
    // search from the same point.
    EXPECT_EQ(syncedAt(), last);

    // Nothing missing and the search failing again: no run, the time stays.
    m_github.textRequests.clear();
    sync();
    EXPECT_TRUE(m_github.textRequests.isEmpty());
    EXPECT_EQ(syncedAt(), last);
}

// --- The index ------------------------------------------------------------------------------------

TEST_F(IssueTextSyncTest, AnIndexThatCannotBeOpenedFetchesNothingAndSaysSoOnce)
{
    // A folder where the file should be: SQLite cannot open it.
    const QString blocked = m_folder.filePath(QStringLiteral("Blocked.sqlite"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    // This index and sync belong to the test alone; the fixture's own pair keeps its usable file
    // and takes no part.
    IssueTextIndex index(blocked);
    IssueTextSync sync(*m_store, index, m_accounts, m_github.dependencies(m_auth));
    historyOf(10);

    async::runToCompletion(sync.sync(acme));
    ASSERT_TRUE(run());
    EXPECT_EQ(run()->failure(), IssueTextError::sentence(IssueTextError::Reason::Unavailable));
    EXPECT_TRUE(m_github.textRequests.isEmpty()) << "texts that cannot be stored are not fetched";
    EXPECT_FALSE(index.isAvailable());
    EXPECT_FALSE(m_store->deepSyncing().contains(acme));

    // The id identifies the run, so an unchanged id after the second call means that no new run
    // was recorded for the same failure.
    const QUuid first = run()->id();
    async::runToCompletion(sync.sync(acme));
    EXPECT_EQ(run()->id(), first) << "said once";
    EXPECT_TRUE(m_github.textRequests.isEmpty());

    // Once the file can be opened, the pass runs, and a later failure would be said again.
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    // The same index object tries to open its file again on this pass, so no restart is needed
    // once the obstacle is gone.
    async::runToCompletion(sync.sync(acme));
    EXPECT_TRUE(index.isAvailable());
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{10}));
    EXPECT_NE(run()->id(), first);
    EXPECT_FALSE(run()->failure().has_value());
}

TEST_F(IssueTextSyncTest, AClearDuringAPassErasesTheIndexAndThePassWritesNothingMore)
{
    historyOf(150);
    m_github.onTexts = [&] {
        // By the second request the first batch is stored and the second is about to be handed
        // over. The clear has to erase the one and have the other dropped, and the third batch is
        // then not requested.
        if (m_github.textRequests.size() == 2)
            async::runToCompletion(m_sync->clear());
    };
    sync();
    EXPECT_EQ(requestSizes(), (QList<qsizetype>{50, 50}));
    EXPECT_TRUE(indexed().isEmpty()) << "the batch answered after the clear was dropped";
    EXPECT_FALSE(syncedAt().has_value());
    EXPECT_FALSE(m_store->deepSyncing().contains(acme));
}

TEST_F(IssueTextSyncTest, TheIndexIsTheStoragePanesSearchIndexCache)
{
    StorageHooks hooks;
    m_sync->registerStorageHooks(hooks);
    const QList<CacheEntry> caches = hooks.caches();
    ASSERT_EQ(caches.size(), 1);
    EXPECT_EQ(caches[0].title, QStringLiteral("Issue search index"));
    EXPECT_EQ(caches[0].detail, QStringLiteral("Issues' descriptions and recent comments, for searching them"));
    EXPECT_EQ(caches[0].location, QStringLiteral("IssueText.sqlite"));
    EXPECT_EQ(caches[0].companions,
              (QStringList{QStringLiteral("IssueText.sqlite-wal"), QStringLiteral("IssueText.sqlite-shm"),
                           QStringLiteral("IssueText.sqlite.damaged")}))
        << "a damaged file put aside is measured and cleared with the index";
    // Checked before the call below, because calling an empty std::function throws.
    ASSERT_TRUE(caches[0].erase);

    historyOf(2);
    sync();
    ASSERT_EQ(indexed().size(), 2);
    // Erasing must also remove the synced time; if it stayed, the next pass would take the emptied
    // index for one that had been completed.
    async::runToCompletion(caches[0].erase());
    EXPECT_TRUE(indexed().isEmpty());
    EXPECT_FALSE(syncedAt().has_value());
}

} // namespace

namespace {

TEST_F(IssueTextSyncTest, APassWhoseSyncAndIndexGoWhileItReadsTheIndexEndsWithoutTouchingThem)
{
    historyOf(3);
    // A QCoro task starts running when it is called and returns here at its first wait, so the
    // pass is already under way when its objects are destroyed.
    QCoro::Task<> pass = m_sync->sync(acme);
    // The pass waits on the index's worker; the application quits meanwhile.
    m_sync.reset();
    m_index.reset();
    // Lets the rest of the pass run although its sync and index are gone; after each wait it must
    // notice this before it uses them.
    async::runToCompletion(std::move(pass));
    EXPECT_TRUE(m_github.textRequests.isEmpty());
    // The store is still alive, so the pass must take its mark off there even when it ends this
    // way, or later passes would be turned away.
    EXPECT_FALSE(m_store->deepSyncing().contains(acme)) << "the organisation is free again";
}

} // namespace
