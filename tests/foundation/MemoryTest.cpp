#include "foundation/Memory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

//! This process's resident size, in kilobytes.
qint64 residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? -1 : fields[1].toLongLong() * sysconf(_SC_PAGESIZE) / 1024;
}

//! About 64 MB of small blocks, filled; all but the last freed, so they lie inside the heap, below
//! a block still held, where the C library keeps them resident.
class FreedInsideTheHeap
{
public:
    FreedInsideTheHeap()
    {
        constexpr std::size_t blockSize = 4000; // far below the size the C library maps on its own
        constexpr int blocks = 16384;
        m_held.reserve(blocks);
        for (int i = 0; i < blocks; ++i) {
            auto *block = static_cast<char *>(std::malloc(blockSize));
            std::memset(block, 1, blockSize);
            m_held.push_back(block);
        }
        for (int i = 0; i + 1 < blocks; ++i)
            std::free(m_held[i]);
        m_held.erase(m_held.begin(), m_held.end() - 1);
    }
    FreedInsideTheHeap(const FreedInsideTheHeap &) = delete;
    FreedInsideTheHeap &operator=(const FreedInsideTheHeap &) = delete;
    ~FreedInsideTheHeap() { std::free(m_held.back()); }

private:
    std::vector<char *> m_held;
};

constexpr qint64 returnedAtLeast = 32 * 1024; // kB

} // namespace

// Small blocks freed in the middle of the heap stay resident while a block above them is held:
// only handing the free pages back takes them out of the resident size, at once or a little later
// on a worker, for the main thread's callers (two calls in a row return them once).
TEST(Memory, FreedBlocksInsideTheHeapLeaveTheResidentSizeOnceReturned)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps a heap of its own";
#endif
    struct Case
    {
        const char *name;
        std::function<void()> returnThem;
        int waitMs;
    };
    const Case cases[] = {
        {"at once", [] { memory::returnFreedPages(); }, 0},
        {"soon, on a worker",
         [] {
             memory::returnFreedPagesSoon(std::chrono::milliseconds(20));
             memory::returnFreedPagesSoon(std::chrono::milliseconds(20));
         },
         10000},
    };
    for (const Case &c : cases) {
        const FreedInsideTheHeap freedBlocks;
        const qint64 freed = residentKilobytes();
        ASSERT_GT(freed, 0);
        c.returnThem();
        const auto returned = [&] { return freed - residentKilobytes() > returnedAtLeast; };
        EXPECT_TRUE(c.waitMs == 0 ? returned() : QTest::qWaitFor(returned, c.waitMs))
            << c.name << ": freed " << freed << " kB, now " << residentKilobytes() << " kB";
    }
}

#ifdef __GLIBC__
namespace {

//! The blocks the C library has mapped alone, each with its own pages.
std::size_t blocksMappedAlone()
{
    return mallinfo2().hblks;
}

} // namespace

// By default, freeing a large mapped block raises the size from which blocks are mapped alone to
// its own: a buffer of a few megabytes made after a larger one was freed is then carved from the
// heap, where it stays resident once freed. The configured heap keeps mapping such blocks alone.
TEST(Memory, AConfiguredHeapMapsABlockOfAFewMegabytesAloneAfterALargerOneWasFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps a heap of its own";
#endif
    if (std::getenv("MALLOC_MMAP_THRESHOLD_"))
        GTEST_SKIP() << "the environment sets the threshold";
    memory::configureHeap();
    void *large = std::malloc(std::size_t(24) << 20);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, std::size_t(24) << 20);
    std::free(large);

    const std::size_t before = blocksMappedAlone();
    void *buffer = std::malloc(memory::mappedAloneFrom * 2);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(blocksMappedAlone(), before + 1);
    std::free(buffer);
    EXPECT_EQ(blocksMappedAlone(), before);
}

#endif

namespace {

//! Says on which thread it was destroyed.
struct FreedOn
{
    explicit FreedOn(std::shared_ptr<std::atomic<QThread *>> where) : thread(std::move(where)) {}
    FreedOn(const FreedOn &) = delete;
    FreedOn &operator=(const FreedOn &) = delete;
    ~FreedOn() { thread->store(QThread::currentThread()); }

    std::shared_ptr<std::atomic<QThread *>> thread;
};

} // namespace

// A result several holders share has no one owner to hand it to a worker: whichever drops it last
// on the main thread, it is freed on a worker; dropped last on a worker, it is freed there at once.
TEST(Memory, ASharedResultDroppedLastOnTheMainThreadIsFreedOnAWorker)
{
    const auto freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    std::shared_ptr<const FreedOn> first = memory::sharedFreedOnWorker<FreedOn>(freedOn);
    std::shared_ptr<const FreedOn> second = first;
    first.reset();
    EXPECT_EQ(freedOn->load(), nullptr) << "freed while still held";
    second.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return freedOn->load() != nullptr; }, 10000));
    EXPECT_NE(freedOn->load(), QThread::currentThread());

    const auto freedThere = std::make_shared<std::atomic<QThread *>>(nullptr);
    std::shared_ptr<const FreedOn> onWorker = memory::sharedFreedOnWorker<FreedOn>(freedThere);
    QThread *worker = nullptr;
    QThread *freedBy = nullptr;
    // Waited for without waitForFinished(), which may run a task not yet started on this thread.
    const QFuture<void> dropping = QtConcurrent::run([&worker, &freedBy, &freedThere, &onWorker] {
        worker = QThread::currentThread();
        onWorker.reset();
        freedBy = freedThere->load(); // at once, within this task
    });
    ASSERT_TRUE(QTest::qWaitFor([&dropping] { return dropping.isFinished(); }, 10000));
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(freedBy, worker);
}
