#include "foundation/Memory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace memory {

void adviseHugePages([[maybe_unused]] const void *data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#endif
}

void returnFreedPages()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void returnFreedPagesSoon(std::chrono::milliseconds delay)
{
    static bool waiting = false;
    if (waiting || !QCoreApplication::instance())
        return;
    waiting = true;
    QTimer::singleShot(delay, QCoreApplication::instance(), [] {
        waiting = false;
        // The walk over the heaps takes a while on a large organisation.
        QThreadPool::globalInstance()->start([] { returnFreedPages(); });
    });
}

} // namespace memory
