#include "foundation/Memory.h"

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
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

void prefault([[maybe_unused]] void *data, [[maybe_unused]] std::size_t bytes)
{
#ifdef __linux__
    // Linux 5.14 and later; an older kernel refuses the advice and the pages fault in as they are used.
    constexpr int populateWrite = 23; // MADV_POPULATE_WRITE, missing from older headers
    if (bytes == 0)
        return;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    // In steps: the kernel holds the process's memory map for reading while it brings pages in, so
    // another thread mapping memory meanwhile (loading a library, a large block) waits for one
    // step rather than for the whole buffer.
    constexpr std::uintptr_t step = std::uintptr_t(256) << 10;
    for (std::uintptr_t at = start; at < end; at += step) {
        if (madvise(reinterpret_cast<void *>(at), std::min(step, end - at), populateWrite) != 0)
            return;
    }
#endif
}

} // namespace memory
