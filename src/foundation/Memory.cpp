/*
 * Steers how the process holds memory and reports how much it holds. The heap calls act only with
 * glibc and do nothing elsewhere, and the figures come from /proc, reading 0 where it cannot be
 * opened.
 */
#include "foundation/Memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <cstdlib>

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
    // The start is rounded up and the end down, so only whole 2 MiB pages inside the range are
    // advised: 4 MiB of data starting at address 3 MiB gives 4 to 6 MiB.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#endif
}

void configureHeap()
{
#ifdef __GLIBC__
    // A threshold set in the environment wins over the built-in one.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, int(mappedAloneFrom));
#endif
}

void returnFreedPages()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

namespace {

double statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = field + ':';
    // The file counts in kB: "VmRSS: 204800 kB" yields 200.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace

double residentMegabytes()
{
    return statusMegabytes("VmRSS");
}

double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM");
}

void returnFreedPagesSoon(std::chrono::milliseconds delay)
{
    // Calls made while a timer is pending fold into it; the flag drops before the trim starts, so
    // later calls can schedule another.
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
