#include "foundation/Memory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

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

} // namespace

// Small blocks freed in the middle of the heap stay resident while a block above them is held:
// only handing the free pages back takes them out of the resident size.
TEST(Memory, FreedBlocksInsideTheHeapLeaveTheResidentSizeOnceReturned)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps a heap of its own";
#endif
    constexpr std::size_t blockSize = 4000; // far below the size the C library maps on its own
    constexpr int blocks = 16384;           // about 64 MB
    std::vector<char *> held;
    held.reserve(blocks);
    for (int i = 0; i < blocks; ++i) {
        auto *block = static_cast<char *>(std::malloc(blockSize));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, blockSize);
        held.push_back(block);
    }
    const qint64 filled = residentKilobytes();
    ASSERT_GT(filled, 0);
    for (int i = 0; i + 1 < blocks; ++i)
        std::free(held[i]);
    const qint64 freed = residentKilobytes();
    memory::returnFreedPages();
    const qint64 returned = residentKilobytes();
    std::free(held.back());
    EXPECT_GT(freed - returned, 32 * 1024) << "filled " << filled << " kB, freed " << freed << " kB, returned " << returned << " kB";
}
