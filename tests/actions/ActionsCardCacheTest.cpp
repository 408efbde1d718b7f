// The overview's CI card worked out on a worker: the working-out state before the first figures,
// the same figures as worked out in place, the last figures kept while new ones are made, and a
// request superseded before its worker started doing nothing.
#include "actions/ActionsCardCache.h"

#include "actions/ActionsSummary.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

namespace {

// A text that is not an ISO date gives an invalid time instead of an error, so a typing slip shows
// only in the checks that use it.
QDateTime cardAt(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Odd ids belong to workflow 2 ("W2"), even ones to workflow 1 ("W1"). The run starts the moment
// it is created, so `seconds` is its whole length.
WorkflowRun cardRun(qint64 id, const char *repo, const char *conclusion, const QDateTime &created, double seconds)
{
    WorkflowRun made;
    made.id = id;
    made.repo = QString::fromLatin1(repo);
    made.workflowID = id % 2 + 1;
    made.name = QStringLiteral("W") + QString::number(made.workflowID);
    made.path = QStringLiteral(".github/workflows/w.yml");
    made.event = QStringLiteral("push");
    made.branch = QStringLiteral("main");
    made.headSha = QString::number(id);
    made.attempt = 1;
    made.status = QStringLiteral("completed");
    made.conclusion = QString::fromLatin1(conclusion);
    made.createdAt = created;
    made.startedAt = created;
    made.updatedAt = created.addMSecs(qint64(seconds * 1000));
    return made;
}

// Six runs on the default branch, created from nine days (id 1) to four days (id 6) before `now`
// and lasting 60 to 360 seconds, all inside the 30-day window the tests use. The newest run of
// each workflow, 5 for W2 and 6 for W1, is a failure, which is what the check on `attention`
// relies on.
ActionsHistory cardHistory(const QDateTime &now)
{
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    ActionsRepository api;
    api.name = QStringLiteral("acme/api");
    api.defaultBranch = QStringLiteral("main");
    api.coveredFrom = now.addDays(-90);
    history.repositories.insert(api.name, api);
    const char *outcomes[] = {"success", "success", "failure", "success", "failure", "failure"};
    for (qint64 id = 1; id <= 6; ++id) {
        const WorkflowRun made = cardRun(id, "acme/api", outcomes[id - 1], now.addDays(-10 + id), 60.0 * double(id));
        history.runs.insert(made.id, made);
    }
    return history;
}

//! The metrics as the card works them out, counting the workers that did.
ActionsCardCache::Compute counted(std::shared_ptr<std::atomic<int>> calls)
{
    // The counter is atomic because workers raise it while the test's thread reads it, and shared
    // so that it lives as long as the last copy of this function.
    return [calls](const ActionsHistory &shown, const MetricsWindow &w, const OrgFilters &filters, const QDateTime &at) {
        ++*calls;
        return ActionsMetrics::compute(shown, w, filters, at);
    };
}

TEST(ActionsCardCacheTest, TheCardShowsTheFiguresWorkedOutOnAWorkerAndItsLastOnesMeanwhile)
{
    const QDateTime now = cardAt("2025-03-20T10:00:00Z");
    ActionsHistory history = cardHistory(now);
    const QString org = QStringLiteral("acme");
    const MetricsWindow window{30};
    auto calls = std::make_shared<std::atomic<int>>(0);
    ActionsCardCache cache(counted(calls));
    QSignalSpy ready(&cache, &ActionsCardCache::ready);
    // The history goes in by the same address every time, so the test has to raise the revision
    // itself when it changes the contents.
    const auto ask = [&](quint64 revision, const QDateTime &at, bool syncing = false) {
        return cache.content(org, revision, &history, syncing, std::nullopt, window, {}, at);
    };

    const ActionsCardContent first = ask(1, now);
    EXPECT_TRUE(first.hasHistory);
    EXPECT_TRUE(first.workingOut) << "no figures yet: the card says they are being worked out";
    EXPECT_TRUE(first.tiles.isEmpty());
    // wait() counts only a signal that arrives while it runs, so this also needs `ready` to come
    // from the event loop and not from inside content().
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(ready.takeFirst().at(0).toString(), org);

    // The same figures the card showed when it worked them out in place.
    const ActionsMetrics inPlace = ActionsMetrics::compute(history, window, {}, now);
    const ActionsCardContent expected = actionssummary::cardContent(&history, false, std::nullopt, &inPlace, now);
    // Asked at 10:00:30 while the expected card is made for 10:00:00: the same minute, so the two
    // have to be equal.
    const ActionsCardContent worked = ask(1, now.addSecs(30));
    EXPECT_EQ(worked, expected);
    // An assertion, not an expectation: it ends the test before tiles[0] is read from an empty
    // list.
    ASSERT_EQ(worked.tiles.size(), 4);
    EXPECT_EQ(worked.tiles[0].detail, QStringLiteral("6 runs in 1 repos"));
    EXPECT_FALSE(worked.attention.isEmpty()) << "the failing default branch stands out";
    EXPECT_EQ(calls->load(), 1) << "the same revision and minute are not worked out again";

    // A new revision: the last figures, with the sync state of now, until the new ones arrive.
    history.runs.insert(7, cardRun(7, "acme/api", "success", now.addDays(-1), 60));
    // The history already holds seven runs, yet the tiles must still be those of the six; only the
    // sync state is new.
    const ActionsCardContent meanwhile = ask(2, now, true);
    EXPECT_TRUE(meanwhile.syncing);
    EXPECT_FALSE(meanwhile.workingOut);
    EXPECT_EQ(meanwhile.tiles, expected.tiles);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(ask(2, now).tiles[0].detail, QStringLiteral("7 runs in 1 repos"));
    EXPECT_EQ(calls->load(), 2);
}

TEST(ActionsCardCacheTest, ARequestSupersededBeforeItsWorkerStartsIsNeverWorkedOut)
{
    const QDateTime now = cardAt("2025-03-20T10:00:00Z");
    const ActionsHistory history = cardHistory(now);
    auto calls = std::make_shared<std::atomic<int>>(0);
    ActionsCardCache cache(counted(calls));
    QSignalSpy ready(&cache, &ActionsCardCache::ready);
    // The pool is kept busy, so every request below waits for a worker; all but the last are
    // superseded by then.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The blocker holds the pool's single thread and reads `release` by reference, so nothing
    // between here and waitForFinished() may leave the test early.
    std::atomic<bool> release = false;
    auto blocker = QtConcurrent::run([&release] {
        while (!release)
            QThread::msleep(1);
    });
    for (quint64 revision = 1; revision <= 5; ++revision)
        cache.content(QStringLiteral("acme"), revision, &history, true, std::nullopt, MetricsWindow{30}, {}, now);
    // Requests handed to the pool are counted even when superseded: five here, against the one
    // computation checked below.
    EXPECT_EQ(cache.started(), 5);
    release = true;
    blocker.waitForFinished();
    ASSERT_TRUE(ready.wait(5000));
    // Lets the superseded workers finish too, then delivers whatever signals they queued, so a
    // computation or signal too many would show in the counts below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The global pool is shared by the whole process, so the limit of one must not stay for the
    // tests that follow.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    EXPECT_EQ(calls->load(), 1) << "only the last revision asked for is worked out";
    EXPECT_EQ(ready.size(), 1);
    // The same revision and time as the last request, so its finished figures are shown without
    // more work.
    const ActionsCardContent shown
        = cache.content(QStringLiteral("acme"), 5, &history, false, std::nullopt, MetricsWindow{30}, {}, now);
    EXPECT_FALSE(shown.workingOut);
    EXPECT_EQ(shown.tiles.size(), 4);
}

TEST(ActionsCardCacheTest, WithoutAHistoryTheCardSaysWhyAtOnce)
{
    // No counting function is needed, since started() alone shows whether a worker was asked for.
    ActionsCardCache cache;
    const ActionsCardContent fetching
        = cache.content(QStringLiteral("acme"), 0, nullptr, true, std::nullopt, MetricsWindow{30}, {}, QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(fetching.hasHistory);
    EXPECT_FALSE(fetching.workingOut);
    EXPECT_TRUE(fetching.syncing);
    // The sync has ended with an error and there is still no history: the text given is passed
    // through to the card unchanged.
    const ActionsCardContent failed = cache.content(QStringLiteral("acme"), 0, nullptr, false, QStringLiteral("HTTP 500"),
                                                    MetricsWindow{30}, {}, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(failed.error, QStringLiteral("HTTP 500"));
    // Both answers were complete when content() returned, so there is no signal to wait for.
    EXPECT_EQ(cache.started(), 0);
}

} // namespace
