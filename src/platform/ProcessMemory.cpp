#include "platform/ProcessMemory.h"

#include <QtGlobal>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define DOVRIN_TUNE_GLIBC_MALLOC 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#endif

namespace processmemory {

#ifdef DOVRIN_TUNE_GLIBC_MALLOC
namespace {

constexpr std::uintptr_t largePage = 2 * 1024 * 1024;
// How far a heap grows at once. A worker's heap is reserved at 64 MiB by the allocator anyway;
// asking for that much at once maps it in one piece that large pages can back.
constexpr int startUpTopPad = 64 * 1024 * 1024;
// Allocations up to this size come from the heap instead of a mapping of their own (which would be
// zero-filled page by page each time): the most the allocator's own threshold would grow to.
constexpr int startUpMmapThreshold = 32 * 1024 * 1024;
// The allocator's documented default, restored for the long run.
constexpr int defaultTopPad = 128 * 1024;

// How much address space the allocator reserves for each worker's heap (64-bit).
constexpr std::uintptr_t workerHeapReserve = 64 * 1024 * 1024;
// Beyond the per-thread cache's largest block: served by the thread's own heap.
constexpr std::size_t probeSize = 4096;

std::uintptr_t alignUp(std::uintptr_t at)
{
    return (at + largePage - 1) & ~(largePage - 1);
}

void adviseLargePages(std::uintptr_t from, std::uintptr_t to)
{
    from = alignUp(from);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

//! The start and end of the anonymous memory that holds `at`, from /proc/self/maps: its mapping and
//! the anonymous ones right after it (a heap's reserve beyond what it uses); false when not found.
bool anonymousRangeOf(std::uintptr_t at, std::uintptr_t &start, std::uintptr_t &end)
{
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, maps)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        unsigned long inode = 1;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %lu", &from, &to, &inode) != 3)
            continue;
        if (!found && from <= at && at < to && inode == 0) {
            start = from;
            end = to;
            found = true;
        } else if (found) {
            if (from != end || inode != 0)
                break;
            end = to;
        }
    }
    std::fclose(maps);
    return found;
}

} // namespace

void tuneForStartUp()
{
    ::mallopt(M_TOP_PAD, startUpTopPad);
    ::mallopt(M_MMAP_THRESHOLD, startUpMmapThreshold);
    // The main heap grows now, by the pad, and its free end is offered to large pages: the window
    // is built in it.
    void *probe = std::malloc(largePage);
    adviseLargePages(reinterpret_cast<std::uintptr_t>(probe), reinterpret_cast<std::uintptr_t>(::sbrk(0)));
    std::free(probe);
}

void preferLargePagesOnThisThread()
{
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    // A worker's heap is a mapping of its own, found through a block of it; the main thread's heap
    // was seen to at start-up. The probe is larger than what the thread's cache of freed blocks
    // holds, which may come from other threads' heaps.
    void *probe = std::malloc(probeSize);
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    const auto brk = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (at < brk || !anonymousRangeOf(at, start, end))
        return;
    // The allocator reserves a worker's heap as one block of this size, aligned to it; the advice
    // covers that block (what was touched in it keeps its small pages), whatever lies next to it.
    const std::uintptr_t block = at & ~(workerHeapReserve - 1);
    adviseLargePages(std::max(start, block), std::min(end, block + workerHeapReserve));
}

void endStartUpTuning()
{
    // The mapping threshold stays: it is where the allocator's own would end up after the first
    // large allocation freed.
    ::mallopt(M_TOP_PAD, defaultTopPad);
    // What the start-up freed (the snapshot file's bytes, the parser's buffers) goes back to the
    // system now rather than whenever a heap next shrinks.
    ::malloc_trim(0);
}

#else

void tuneForStartUp() { }
void preferLargePagesOnThisThread() { }
void endStartUpTuning() { }

#endif

} // namespace processmemory
