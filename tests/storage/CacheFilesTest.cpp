// A store's cache files: writes coalesced per key and off the main thread, dropped by a clear,
// failures kept until a write succeeds, waits that end cleanly; reads of one key shared while under
// way and ending with none once their owner is gone.
#include "storage/CacheWriteQueue.h"
#include "storage/SharedCacheReads.h"

#include "foundation/Async.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

namespace {

class CacheWriteQueueTest : public testing::Test
{
protected:
    std::unique_ptr<CacheWriteQueue> makeQueue()
    {
        return std::make_unique<CacheWriteQueue>(
            [this](const QString &path, const QByteArray &bytes) {
                if (gated) {
                    entered.release();
                    release.acquire();
                }
                if (failing)
                    throw FileError(QStringLiteral("The disk is full."), path);
                const QMutexLocker lock(&writing); // workers of two keys may overlap
                written.append(bytes);
            },
            [this](const QString &key) -> std::optional<CacheWriteQueue::Job> {
                if (!values.contains(key))
                    return std::nullopt;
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
        while (!entered.tryAcquire(int(keys.size())))
            QCoreApplication::processEvents();
    }

    QHash<QString, QByteArray> values;
    QMutex writing;
    QList<QByteArray> written;
    std::atomic<bool> gated{false};
    std::atomic<bool> failing{false};
    QSemaphore entered;
    QSemaphore release;
};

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

TEST_F(CacheWriteQueueTest, AChangeDuringAWriteIsFollowedByOneMore)
{
    auto queue = makeQueue();
    holdWrites(*queue, {QStringLiteral("acme")});
    values.insert(QStringLiteral("acme"), "2");
    queue->markChanged(QStringLiteral("acme"));
    values.insert(QStringLiteral("acme"), "3");
    queue->markChanged(QStringLiteral("acme"));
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
    release.release();
    queue.reset(); // waits for the write under way
    EXPECT_NO_THROW(async::runToCompletion(std::move(waiting), std::chrono::seconds(5)));
    EXPECT_EQ(written, QList<QByteArray>{"1"});
}

TEST_F(CacheWriteQueueTest, AClearDropsWhatWaitsAndWaitsForWhatRuns)
{
    auto queue = makeQueue();
    values.insert(QStringLiteral("acme"), "1");
    queue->markChanged(QStringLiteral("acme"));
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
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    EXPECT_EQ(queue->error(QStringLiteral("acme")), QStringLiteral("The disk is full."));
    failing = false;
    queue->markChanged(QStringLiteral("acme"));
    async::runToCompletion(queue->written(QStringLiteral("acme")));
    EXPECT_EQ(queue->error(QStringLiteral("acme")), std::nullopt);

    values.insert(QStringLiteral("globex"), "g");
    queue->markChanged(QStringLiteral("globex"));
    queue.reset();
    EXPECT_EQ(written.last(), QByteArray("g")) << "written as the queue goes";
}

TEST(SharedCacheReadsTest, ReadsOfOneKeyUnderWayAreShared)
{
    QObject owner;
    SharedCacheReads<int> reads;
    std::atomic<int> decoded{0};
    const auto decode = [&decoded](const QString &path) -> std::optional<int> {
        ++decoded;
        return int(path.size());
    };
    auto first = reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(&owner));
    auto second = reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(&owner));
    EXPECT_EQ(async::runToCompletion(std::move(first)), 3);
    EXPECT_EQ(async::runToCompletion(std::move(second)), 3);
    EXPECT_EQ(decoded.load(), 1);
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
        latch.acquire();
        return int(path.size());
    };
    auto first = owner->reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(owner.get()));
    auto joined = owner->reads.read(QStringLiteral("acme"), QStringLiteral("abc"), decode, async::Guard(owner.get()));
    owner.reset();
    latch.release();
    EXPECT_EQ(async::runToCompletion(std::move(first)), std::nullopt);
    EXPECT_EQ(async::runToCompletion(std::move(joined)), std::nullopt);
}

} // namespace
