// A view's last result worked out on a worker: the turn that lands it moves it into place and
// leaves the result it replaces to a worker to free, so a large one costs that turn nothing.
#include "foundation/LatestResult.h"

#include "foundation/Logging.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QThread>

#include <map>
#include <memory>
#include <mutex>

namespace {

//! What became of the results: how often one was copied, and on which thread each was freed.
struct Fate
{
    std::mutex lock;
    int copies = 0;
    std::map<int, QThread *> freedOn;

    QThread *threadThatFreed(int id)
    {
        const std::scoped_lock held(lock);
        const auto found = freedOn.find(id);
        return found == freedOn.end() ? nullptr : found->second;
    }
};

//! A result that tells its fate; a moved-from one tells nothing.
struct Result
{
    Result(int which, std::shared_ptr<Fate> told) : id(which), fate(std::move(told)) {}
    Result(const Result &other) : id(other.id), fate(other.fate)
    {
        const std::scoped_lock held(fate->lock);
        ++fate->copies;
    }
    Result(Result &&other) noexcept : id(std::exchange(other.id, 0)), fate(std::move(other.fate)) {}
    // Assigned over, the result held before is freed there and then.
    Result &operator=(const Result &other)
    {
        freed();
        id = other.id;
        fate = other.fate;
        const std::scoped_lock held(fate->lock);
        ++fate->copies;
        return *this;
    }
    Result &operator=(Result &&other) noexcept
    {
        freed();
        id = std::exchange(other.id, 0);
        fate = std::move(other.fate);
        return *this;
    }
    ~Result() { freed(); }

    void freed()
    {
        if (!fate || id == 0)
            return;
        const std::scoped_lock held(fate->lock);
        fate->freedOn[id] = QThread::currentThread();
    }

    int id;
    std::shared_ptr<Fate> fate;
};

//! Asks for the result of `key` and waits until it has landed.
bool land(async::LatestResult<int, Result> &latest, const QObject &owner, int key, const std::shared_ptr<Fate> &fate)
{
    bool landed = false;
    latest.request(&owner, key, [key, fate] { return Result(key, fate); }, [&landed] { landed = true; });
    return QTest::qWaitFor([&landed] { return landed; }, 10000);
}

TEST(LatestResult, ALandedResultIsMovedIntoPlaceAndTheOneItReplacesFreedOnAWorker)
{
    const auto fate = std::make_shared<Fate>();
    const QObject owner;
    async::LatestResult<int, Result> latest(lcFoundation(), QStringLiteral("testing"));

    ASSERT_TRUE(land(latest, owner, 1, fate));
    ASSERT_NE(latest.value(), nullptr);
    EXPECT_EQ(latest.value()->id, 1);
    ASSERT_TRUE(land(latest, owner, 2, fate));
    EXPECT_EQ(latest.value()->id, 2);
    EXPECT_TRUE(latest.isCurrent());

    EXPECT_EQ(fate->copies, 0) << "a landed result was copied on the main thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fate->threadThatFreed(1) != nullptr; }, 10000))
        << "the replaced result was never freed";
    EXPECT_NE(fate->threadThatFreed(1), QThread::currentThread()) << "the replaced result was freed in the landing's turn";
    EXPECT_EQ(fate->threadThatFreed(2), nullptr) << "the kept result was freed";
}

} // namespace
