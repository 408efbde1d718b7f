// Awaiting a signal and a worker's future: a later turn of the event loop, at most one resume
// however often the signal comes, an end when the sender goes, and nothing touched once the
// awaiting store is gone; with an ending token, an end at once when it is cancelled.
#include "foundation/AsyncSignals.h"

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <optional>

namespace {

// Delivers everything queued so far, and what those deliveries queue in turn.
void deliverQueued()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::sendPostedEvents();
}

QCoro::Task<> awaitOneThenTheOther(QObject *first, QObject *second, int *stage)
{
    async::Emission one(first, &QObject::objectNameChanged);
    co_await one;
    *stage = 1;
    async::Emission other(second, &QObject::objectNameChanged);
    co_await other;
    *stage = 2;
}

TEST(EmissionTest, ASignalEmittedTwiceInOneTurnResumesOnceAndNeverInsideTheEmitter)
{
    QObject first;
    QObject second;
    int stage = 0;
    auto waiting = awaitOneThenTheOther(&first, &second, &stage);
    first.setObjectName(QStringLiteral("a"));
    first.setObjectName(QStringLiteral("b"));
    EXPECT_EQ(stage, 0) << "resumed inside the emitter";
    deliverQueued();
    EXPECT_EQ(stage, 1) << "the second delivery must not resume the coroutine where it waits now";

    // The coroutine ends with the first of these; the second is still queued and must find nothing.
    second.setObjectName(QStringLiteral("c"));
    second.setObjectName(QStringLiteral("d"));
    async::runToCompletion(std::move(waiting));
    deliverQueued();
    EXPECT_EQ(stage, 2);
}

QCoro::Task<> emitThenAwait(QObject *sender)
{
    async::Emission renamed(sender, &QObject::objectNameChanged);
    sender->setObjectName(QStringLiteral("early"));
    co_await renamed;
}

TEST(EmissionTest, AnEmissionBeforeTheAwaitCounts)
{
    QObject sender;
    EXPECT_NO_THROW(async::runToCompletion(emitThenAwait(&sender), std::chrono::seconds(5)));
}

QCoro::Task<> awaitRename(QObject *sender, bool *resumed)
{
    async::Emission renamed(sender, &QObject::objectNameChanged);
    co_await renamed;
    *resumed = true;
}

TEST(EmissionTest, TheSenderGoneEndsTheWait)
{
    auto sender = std::make_unique<QObject>();
    bool resumed = false;
    auto waiting = awaitRename(sender.get(), &resumed);
    sender.reset();
    EXPECT_FALSE(resumed);
    async::runToCompletion(std::move(waiting), std::chrono::seconds(5));
    EXPECT_TRUE(resumed);

    const QObject *none = nullptr;
    const async::Emission fromNone(none, &QObject::objectNameChanged);
    EXPECT_TRUE(fromNone.hasEnded()) << "no sender: nothing to wait for";
}

QCoro::Task<> awaitRenameUntil(QObject *sender, CancellationToken ending, bool *resumed)
{
    async::Emission renamed(sender, &QObject::objectNameChanged, ending);
    co_await renamed;
    *resumed = true;
}

TEST(EmissionTest, AnEndingTokenEndsTheWaitInsideCancel)
{
    QObject sender;
    CancellationToken ending;
    bool resumed = false;
    auto waiting = awaitRenameUntil(&sender, ending, &resumed);
    deliverQueued();
    EXPECT_FALSE(resumed);
    ending.cancel();
    EXPECT_TRUE(resumed) << "no later turn of the event loop may come for an owner being destroyed";
    EXPECT_TRUE(waiting.isReady());

    // Cancelled before: the wait has ended before it starts; a signal later finds nothing queued.
    const async::Emission late(&sender, &QObject::objectNameChanged, ending);
    EXPECT_TRUE(late.hasEnded());

    // A signal first: the cancel afterwards resumes nothing a second time.
    CancellationToken unused;
    bool renamedFirst = false;
    auto signalled = awaitRenameUntil(&sender, unused, &renamedFirst);
    sender.setObjectName(QStringLiteral("a"));
    deliverQueued();
    EXPECT_TRUE(renamedFirst);
    EXPECT_TRUE(signalled.isReady());
    unused.cancel();
}

TEST(EmissionTest, DeliveriesStillQueuedGoWithIt)
{
    QObject sender;
    auto renamed = std::make_unique<async::Emission>(&sender, &QObject::objectNameChanged);
    sender.setObjectName(QStringLiteral("a"));
    EXPECT_FALSE(renamed->hasEnded());
    renamed.reset();
    deliverQueued(); // the delivery queued for the emission that went runs nothing

    async::Emission kept(&sender, &QObject::objectNameChanged);
    sender.setObjectName(QStringLiteral("b"));
    deliverQueued();
    EXPECT_TRUE(kept.hasEnded());
}

QCoro::Task<> settleAndRead(QFuture<int> future, std::optional<int> *result)
{
    auto finishing = async::settled(future);
    co_await std::move(finishing);
    *result = future.result();
}

TEST(SettledTest, AFutureDoneAlreadyStillArrivesOnALaterTurn)
{
    QFuture<int> done = QtConcurrent::run([] { return 7; });
    done.waitForFinished();
    std::optional<int> result;
    auto reading = settleAndRead(done, &result);
    EXPECT_FALSE(result.has_value()) << "landed inside the caller";
    async::runToCompletion(std::move(reading));
    EXPECT_EQ(result, 7);
}

// What a store wrote: kept outside it, so it can be read after the store is gone.
struct Written
{
    std::optional<int> value;
    int count = 0;
};

// The smallest store that reads on a worker the documented way.
class ReadingStore final : public QObject
{
public:
    explicit ReadingStore(std::shared_ptr<Written> written)
        : m_written(std::move(written))
    {
    }

    QCoro::Task<> load(QSemaphore *latch)
    {
        const async::Guard guard(this);
        QFuture<int> reading = QtConcurrent::run([latch] {
            latch->acquire();
            return 42;
        });
        auto finishing = async::settled(reading);
        co_await std::move(finishing);
        if (!guard)
            co_return;
        m_value = reading.result();
        m_written->value = m_value;
        ++m_written->count;
    }

private:
    std::shared_ptr<Written> m_written;
    int m_value = 0;
};

TEST(SettledTest, AStoreGoneWhileItsWorkerIsHeldTouchesNothing)
{
    auto written = std::make_shared<Written>();
    QSemaphore latch;
    auto store = std::make_unique<ReadingStore>(written);
    auto loading = store->load(&latch);
    store.reset();
    latch.release();
    async::runToCompletion(std::move(loading));
    deliverQueued();
    EXPECT_EQ(written->count, 0);

    // The same store kept alive takes the value.
    store = std::make_unique<ReadingStore>(written);
    auto kept = store->load(&latch);
    latch.release();
    async::runToCompletion(std::move(kept));
    EXPECT_EQ(written->value, 42);
    EXPECT_EQ(written->count, 1);
}

} // namespace
