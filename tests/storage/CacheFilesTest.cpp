// A store's cache files: writes coalesced per key and off the main thread, dropped by a clear,
// failures kept until a write succeeds, waits that end cleanly; reads of one key shared while under
// way and ending with none once their owner is gone.
#include "storage/CacheStep.h"
#include "storage/CacheWriteQueue.h"
#include "storage/SharedCacheReads.h"

#include "foundation/Async.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "sync/SyncRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace {

// Gives the queue a disk made of memory. The queue asks for a key's job, which takes its bytes
// from the values, and the writer appends them to the written list. Two switches steer the writer:
// one holds it at a gate, the other makes it throw.
class CacheWriteQueueTest : public testing::Test
{
protected:
    // Both callbacks use the fixture, so a queue must not outlive it. The tests keep theirs in a
    // local variable, which goes before the fixture does.
    std::unique_ptr<CacheWriteQueue> makeQueue()
    {
        return std::make_unique<CacheWriteQueue>(
            [this](const QString &path, const QByteArray &bytes) {
                // The switch is read once, on arrival. Clearing it later lets new writes through,
                // but a write already held still needs a permit.
                if (gated) {
                    entered.release();
                    release.acquire();
                }
                // Thrown before the append, so a failed write leaves no trace in the list.
                if (failing)
                    throw FileError(QStringLiteral("The disk is full."), path);
                const QMutexLocker lock(&writing); // workers of two keys may overlap
                written.append(bytes);
            },
            [this](const QString &key) -> std::optional<CacheWriteQueue::Job> {
                // A key without a value has nothing to write, which the queue must tell apart from
                // a write that succeeded.
                if (!values.contains(key))
                    return std::nullopt;
                // The job carries its own copy of the value. A later change to the hash can't
                // reach a write under way, and the worker never reads the hash, which has no lock.
                return CacheWriteQueue::Job{key + QStringLiteral(".json"), [value = values.value(key)] { return value; }};
            },
            lcStorage);
    }

    //! Gives each key the value "1", marks it changed and returns once each write is held at the gate.
    void holdWrites(CacheWriteQueue &queue, const QStringList &keys)
    {
        gated = true;
        for (const QString &key : keys) {
            values.insert(key, "1");
            queue.markChanged(key);
        }
        // Takes the permits of all keys together or none, so it succeeds once each writer has
        // arrived. The events have to be processed meanwhile, as the writes start from the event
        // loop. The keys must differ: a repeated one would give a single write, and the loop would
        // not end.
        while (!entered.tryAcquire(int(keys.size())))
            QCoreApplication::processEvents();
    }

    QHash<QString, QByteArray> values;
    // Guards the list while workers append to it. The tests read it without the lock, after the
    // writes they look at have ended.
    QMutex writing;
    QList<QByteArray> written;
    // Atomic because the test's thread sets these while workers read them.
    std::atomic<bool> gated{false};
    std::atomic<bool> failing{false};
    // The two semaphores run in opposite directions: a writer reports its arrival on this one and
    // waits on the other for leave to go on.
    QSemaphore entered;
    QSemaphore release;
};

// The value is fetched when the write starts, not when the change is marked, so three marks
// without a turn of the event loop between them write "3" alone. The key counts as writing from
// the first mark on, before any worker has begun.
TEST_F(CacheWriteQueueTest, ChangesOfOneTurnAreOneWriteOfTheLatestState)
{
    auto queue = makeQueue();
    for (const char *value : {"1", "2", "3"}) {
        values.insert(QStringLiteral("acme"), value);
        queue->markChanged(QStringLiteral("acme"));
    }
    EXPECT_TRUE(queue->isWriting(QStringLiteral("acme")));
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    EXPECT_EQ(written, QList<QByteArray>{"3"});
    EXPECT_FALSE(queue->isWriting(QStringLiteral("acme")));
}

// Two changes arrive while "1" is being written. They become one further write of what is current
// by then, so "2" never reaches the disk. The wait covers the follow-up too, not just the write
// that was running.
TEST_F(CacheWriteQueueTest, AChangeDuringAWriteIsFollowedByOneMore)
{
    auto queue = makeQueue();
    holdWrites(*queue, {QStringLiteral("acme")});
    values.insert(QStringLiteral("acme"), "2");
    queue->markChanged(QStringLiteral("acme"));
    values.insert(QStringLiteral("acme"), "3");
    queue->markChanged(QStringLiteral("acme"));
    // The follow-up must find the gate open, and the single permit frees the write already held
    // there.
    gated = false;
    release.release();
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    EXPECT_EQ(written, (QList<QByteArray>{"1", "3"}));
}

TEST_F(CacheWriteQueueTest, TwoWritesEndingInOneTurnLeaveNothingQueuedForAWaitThatEnded)
{
    auto queue = makeQueue();
    holdWrites(*queue, {QStringLiteral("acme"), QStringLiteral("globex")});
    auto waiting = queue->written(QStringLiteral("acme"));
    release.release(2);
    // Both workers done before the event loop hears of either: both ends come in one turn, and the
    // wait ends with the first of them while the other is still to be delivered.
    QThreadPool::globalInstance()->waitForDone();
    async::runToCompletion(std::move(waiting));
    // The wait stopped running the loop when it ended, so the end of the other write is delivered
    // by hand.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(queue->isWriting(QStringLiteral("acme")));
    EXPECT_FALSE(queue->isWriting(QStringLiteral("globex")));
    EXPECT_EQ(written.size(), 2);
}

TEST_F(CacheWriteQueueTest, AWaitForAQueueThatGoesEnds)
{
    auto queue = makeQueue();
    holdWrites(*queue, {QStringLiteral("acme")});
    auto waiting = queue->written(QStringLiteral("acme"));
    // The permit has to come before the reset: the queue's destructor waits for the held write on
    // this very thread, and nobody could release it afterwards.
    release.release();
    queue.reset(); // waits for the write under way
    // The time limit turns a wait that would hang into a failed test.
    EXPECT_NO_THROW(async::runToCompletion(std::move(waiting), std::chrono::seconds(5)));
    EXPECT_EQ(written, QList<QByteArray>{"1"});
}

TEST_F(CacheWriteQueueTest, AClearDropsWhatWaitsAndWaitsForWhatRuns)
{
    auto queue = makeQueue();
    values.insert(QStringLiteral("acme"), "1");
    queue->markChanged(QStringLiteral("acme"));
    // Comes in the same turn as the mark, before the event loop could start the write. The wait
    // below then has nothing to wait for, and the extra pass over the events gives a write left
    // behind its chance to show up.
    queue->dropAll();
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(written.isEmpty()) << "the waiting write never started";
}

TEST_F(CacheWriteQueueTest, AFailureIsKeptUntilAWriteSucceedsAndPendingWritesHappenAtTheEnd)
{
    auto queue = makeQueue();
    failing = true;
    values.insert(QStringLiteral("acme"), "1");
    queue->markChanged(QStringLiteral("acme"));
    // A wait ends when the write has failed as well; whether it worked is told by the error kept
    // for the key.
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    EXPECT_EQ(queue->error(QStringLiteral("acme")), QStringLiteral("The disk is full."));
    failing = false;
    queue->markChanged(QStringLiteral("acme"));
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    EXPECT_EQ(queue->error(QStringLiteral("acme")), std::nullopt);

    values.insert(QStringLiteral("globex"), "g");
    queue->markChanged(QStringLiteral("globex"));
    // No event loop runs between the mark and this line, so the write can only come from the
    // queue's destructor.
    queue.reset();
    EXPECT_EQ(written.last(), QByteArray("g")) << "written as the queue goes";
}

// A full disk that frees up again: what failed is written by itself, with no further change to
// carry it, so a kill after the space came back loses nothing.
TEST_F(CacheWriteQueueTest, AFailedWriteIsTriedAgainByItselfWithTheLatestState)
{
    // The first delay is shared by all queues, so it is put back at the end for the tests that
    // follow.
    const std::chrono::milliseconds before = WriteRetry::firstDelay();
    WriteRetry::setFirstDelay(std::chrono::milliseconds(1));
    auto queue = makeQueue();
    failing = true;
    values.insert(QStringLiteral("acme"), "1");
    queue->markChanged(QStringLiteral("acme"));
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    ASSERT_TRUE(queue->error(QStringLiteral("acme")).has_value());
    // No events are processed between the failed write and these two lines, so the next try meets
    // both the new value and a working disk. That is why "2" is written and "1" is not.
    values.insert(QStringLiteral("acme"), "2");
    failing = false;
    // No markChanged: only the queue's own try writes it.
    while (queue->error(QStringLiteral("acme")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(written, QList<QByteArray>{QByteArray("2")});
    WriteRetry::setFirstDelay(before);
}

TEST_F(CacheWriteQueueTest, AQueueGoingWritesWhatFailedWithoutAChangeSince)
{
    auto queue = makeQueue(); // its tries wait half a minute: none comes before it goes
    failing = true;
    values.insert(QStringLiteral("acme"), "1");
    queue->markChanged(QStringLiteral("acme"));
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    ASSERT_TRUE(queue->error(QStringLiteral("acme")).has_value());
    failing = false;
    // The key has an error but no change waiting. The destructor must count it as unsaved all the
    // same, or "1" would be lost.
    queue.reset();
    EXPECT_EQ(written, QList<QByteArray>{QByteArray("1")});
}

TEST_F(CacheWriteQueueTest, AClearForgetsAFailedWriteSoNeitherATryNorTheQueueGoingWritesItBack)
{
    const std::chrono::milliseconds before = WriteRetry::firstDelay();
    WriteRetry::setFirstDelay(std::chrono::milliseconds(1));
    auto queue = makeQueue();
    failing = true;
    values.insert(QStringLiteral("acme"), "1");
    queue->markChanged(QStringLiteral("acme"));
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    ASSERT_TRUE(queue->error(QStringLiteral("acme")).has_value());
    queue->dropAll();
    EXPECT_EQ(queue->error(QStringLiteral("acme")), std::nullopt);
    // The disk works again, so a try or a last write that the clear failed to cancel would succeed
    // and show in the list.
    failing = false;
    // Longer than the try would have waited; a timer of its own wakes the loop meanwhile.
    bool over = false;
    QTimer::singleShot(20, [&over] { over = true; });
    while (!over)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(queue->isWriting(QStringLiteral("acme")));
    queue.reset();
    EXPECT_TRUE(written.isEmpty()) << "a cleared cache is not written back";
    WriteRetry::setFirstDelay(before);
}

// The footer says "Not saved" while a run's cache step ends with a warning: once the files that
// failed are on disk after all, the step says so too.
TEST_F(CacheWriteQueueTest, ACacheStepThatFailedTurnsDoneOnceEveryFailedFileIsWritten)
{
    const QString acme = QStringLiteral("acme");
    const QString globex = QStringLiteral("globex");
    const auto status = [](const SyncRun &run) { return run.step(cachestep::id)->state.status; };
    auto queue = makeQueue();
    failing = true;
    values.insert(acme, "1");
    values.insert(globex, "1");
    queue->markChanged(acme);
    queue->markChanged(globex);
    auto run = std::make_shared<SyncRun>(SyncRun::Kind::Metrics);
    // Both writes fail with the same text, and the step's message holds it once.
    async::runToCompletion(cachestep::written(*queue, {acme, globex}, run));
    ASSERT_EQ(status(*run), SyncStep::Status::Warning);
    EXPECT_EQ(run->step(cachestep::id)->state.message, QStringLiteral("The disk is full."));

    failing = false;
    // The step has to follow each failed file by itself: acme reaching the disk must not settle
    // the warning while globex is still missing.
    queue->markChanged(acme);
    async::runToCompletion(queue->written(acme));
    EXPECT_EQ(status(*run), SyncStep::Status::Warning) << "one of the two files is still not on disk";
    queue->markChanged(globex);
    async::runToCompletion(queue->written(globex));
    EXPECT_EQ(status(*run), SyncStep::Status::Done);

    // Once the step is done it stops following the files, so a later failure of acme belongs to a
    // later run.
    failing = true;
    queue->markChanged(acme);
    async::runToCompletion(queue->written(acme));
    EXPECT_EQ(status(*run), SyncStep::Status::Done) << "a finished follow-up does not come back";

    auto gone = std::make_shared<SyncRun>(SyncRun::Kind::Metrics);
    async::runToCompletion(cachestep::written(*queue, {acme}, gone));
    ASSERT_EQ(status(*gone), SyncStep::Status::Warning);
    // Without a value the queue gets no job for the key. The wait still ends, but nothing reached
    // the disk, so the step must not turn done.
    values.remove(acme);
    queue->markChanged(acme);
    async::runToCompletion(queue->written(acme));
    EXPECT_EQ(status(*gone), SyncStep::Status::Warning) << "a write that had nothing to write wrote nothing";
    gone.reset();
    failing = false;
    values.insert(acme, "3");
    queue->markChanged(acme);
    async::runToCompletion(queue->written(acme)); // the run is gone: nothing to tell, nothing touched
    EXPECT_EQ(queue->error(acme), std::nullopt);
}

// The timer is found as a child of the owner and read directly. No event loop runs here, so it
// never fires, which the count of tries confirms at the end.
TEST(WriteRetryTest, EachTryWaitsTwiceAsLongUpToSixteenTimesTheFirstAndASuccessStartsOver)
{
    QObject owner;
    int tries = 0;
    WriteRetry retry(&owner, [&tries] { ++tries; });
    QTimer *timer = owner.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    QList<int> waits;
    for (int i = 0; i < 7; ++i) {
        retry.failed();
        waits.append(timer->interval());
        retry.failed(); // a second failure while a try is set changes nothing
        EXPECT_EQ(timer->interval(), waits.last());
        // Stands in for the wait running out: with no try set any more, the next failure sets a
        // new one with a longer delay. From half a minute the waits go 30, 60, 120, 240 and 480
        // seconds, then stay at 480.
        timer->stop();
    }
    const int first = int(WriteRetry::firstDelay().count());
    EXPECT_EQ(waits, (QList<int>{first, 2 * first, 4 * first, 8 * first, 16 * first, 16 * first, 16 * first}));
    retry.failed();
    // Cancels the try just set and forgets the seven failures before it, so the next wait is the
    // first delay again.
    retry.succeeded();
    EXPECT_FALSE(retry.isSet());
    retry.failed();
    EXPECT_EQ(timer->interval(), first);
    EXPECT_EQ(tries, 0);
}

TEST(SharedCacheReadsTest, ReadsOfOneKeyUnderWayAreShared)
{
    QObject owner;
    SharedCacheReads<int> reads;
    std::atomic<int> decoded{0};
    // Returns the length of the path, so each result tells which path was read: "abc" gives 3 and
    // "abcd" gives 4.
    const auto decode = [&decoded](const QString &path) -> std::optional<int> {
        ++decoded;
        return int(path.size());
    };
    auto first = reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(&owner));
    // The event loop has not run since the first call, so that read is still under way and this
    // one joins it: one decode serves both.
    auto second = reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(&owner));
    EXPECT_EQ(async::runToCompletion(std::move(first)), 3);
    EXPECT_EQ(async::runToCompletion(std::move(second)), 3);
    EXPECT_EQ(decoded.load(), 1);
    // The same key with another path. Getting 4 and not 3 shows that the ended read's result is
    // not handed out again.
    EXPECT_EQ(async::runToCompletion(reads.read(QStringLiteral("acme"), QStringLiteral("abcd"), decode, async::Guard(&owner))), 4)
        << "a read after the last one ended starts afresh";
}

TEST(SharedCacheReadsTest, ReadsWhoseOwnerWentEndWithNoneAndTouchNothingOfIt)
{
    struct Owner : QObject
    {
        SharedCacheReads<int> reads;
    };
    auto owner = std::make_unique<Owner>();
    QSemaphore latch;
    const auto decode = [&latch](const QString &path) -> std::optional<int> {
        // Holds the worker inside the decode until the owner is gone.
        latch.acquire();
        return int(path.size());
    };
    auto first = owner->reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(owner.get()));
    auto joined = owner->reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(owner.get()));
    // The owner goes first and the latch opens after. A destructor that waited for the read would
    // block here for good, since the release comes from this same thread.
    owner.reset();
    // One permit is enough for both reads because they share a decode. It returns 3, yet both end
    // with none, since their guard's owner no longer exists.
    latch.release();
    EXPECT_EQ(async::runToCompletion(std::move(first)), std::nullopt);
    EXPECT_EQ(async::runToCompletion(std::move(joined)), std::nullopt);
}

} // namespace
