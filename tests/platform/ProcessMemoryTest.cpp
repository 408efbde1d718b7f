#include "platform/ProcessMemory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

//! The flags /proc/self/smaps gives the mapping that holds `address` ("rd wr mr ... hg"); empty when
//! none holds it.
QList<QByteArray> mappingFlags(const void *address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    bool inside = false;
    // Read whole: the kernel's files give no size to read up to.
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        // A mapping's first line starts with its range; the lines after it with a name and a colon.
        if (dash > 0 && space > dash && !line.first(space).endsWith(':')) {
            bool fromOk = false;
            bool toOk = false;
            const std::uintptr_t from = line.first(dash).toULongLong(&fromOk, 16);
            const std::uintptr_t to = line.mid(dash + 1, space - dash - 1).toULongLong(&toOk, 16);
            inside = fromOk && toOk && from <= at && at < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).trimmed().split(' ');
        }
    }
    return {};
}

} // namespace

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// Blocks of a few megabytes come from the heaps once the start-up tuning is on; a point this far
// into one lies past the part of the heap used before the advice.
constexpr std::size_t blockSize = 6 * 1024 * 1024;
constexpr std::size_t pointInside = 4 * 1024 * 1024;

TEST(ProcessMemoryTest, StartUpTuningOffersTheMainHeapLargePagesAndEndsWithoutHarm)
{
    processmemory::tuneForStartUp();
    char *block = static_cast<char *>(std::malloc(blockSize));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(mappingFlags(block + pointInside).contains("hg"));
    std::free(block);
    processmemory::endStartUpTuning();
    void *later = std::malloc(1024);
    EXPECT_NE(later, nullptr);
    std::free(later);
}

TEST(ProcessMemoryTest, AWorkersHeapIsOfferedLargePagesOnceItAsks)
{
    processmemory::tuneForStartUp();
    QList<QByteArray> before;
    QList<QByteArray> after;
    std::thread worker([&] {
        char *first = static_cast<char *>(std::malloc(blockSize));
        before = mappingFlags(first + pointInside);
        std::free(first);
        processmemory::preferLargePagesOnThisThread();
        processmemory::preferLargePagesOnThisThread();
        char *second = static_cast<char *>(std::malloc(blockSize));
        after = mappingFlags(second + pointInside);
        std::free(second);
    });
    worker.join();
    processmemory::endStartUpTuning();
    ASSERT_FALSE(before.isEmpty()) << "the heap's mapping is listed";
    EXPECT_FALSE(before.contains("hg")) << "nothing asked for large pages before";
    EXPECT_TRUE(after.contains("hg"));
}

#endif
