#include "foundation/Memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace memory {

namespace {

#ifdef __linux__
constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;

// The 2 MB pages that lie wholly inside `bytes` at `data`, given to madvise with `advice`.
void advise(const void *data, std::size_t bytes, int advice)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, advice);
}
#endif

} // namespace

void adviseHugePages([[maybe_unused]] const void *data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    advise(data, bytes, MADV_HUGEPAGE);
#endif
}

void releaseLazily([[maybe_unused]] const void *data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_FREE)
    advise(data, bytes, MADV_FREE);
#endif
}

} // namespace memory
