#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>

namespace memory {

//! From this size on, configureHeap() has the C library map a block for itself alone and unmap it
//! when it is freed, instead of carving it from a heap where, freed, it stays resident.
inline constexpr std::size_t mappedAloneFrom = std::size_t(1) << 20;

//! Sets the C library's heap up before the program's threads start: blocks from mappedAloneFrom
//! on are always mapped alone. By default, a large block freed raises the size from which blocks
//! are mapped alone to its own (up to 32 MB), and the buffers of the replies and caches of many
//! megabytes that the workers decode and let go are then carved from the heaps of those threads,
//! where they stay resident once freed: the process held a third more than it used.
//! MALLOC_MMAP_THRESHOLD_ in the environment keeps its own setting. Nothing where the C library
//! has no such setting.
void configureHeap();

//! From this size on, a block is one the C library maps for itself alone rather than carving from
//! its heap (from mappedAloneFrom once configureHeap() ran; never past 32 MB otherwise), so advice
//! given to it reaches no other allocation.
inline constexpr std::size_t hugePagesFrom = std::size_t(8) << 20;

//! Asks the kernel to back the whole 2 MB pages inside `bytes` at `data` with huge pages. A large
//! buffer about to be filled then costs a few hundred page faults instead of tens of thousands,
//! each a trap that a virtual machine makes dearer still. Only a hint: where it is refused or
//! unknown, nothing changes but the speed.
void adviseHugePages(const void *data, std::size_t bytes);

//! Hands the pages the C library holds free (inside its heaps, where freed blocks stay resident
//! until a neighbour at the top is freed too) back to the system. What a closed page or a finished
//! computation freed then leaves the resident size. It walks every heap: call it off the main
//! thread, after something large was freed. Nothing where the C library cannot.
void returnFreedPages();

//! This process's resident size ("VmRSS" of /proc/self/status) in MB; 0 where it cannot be read.
double residentMegabytes();
//! The most this process has held resident since it started (or since the peak was started again
//! through /proc/self/clear_refs), "VmHWM", in MB; 0 where it cannot be read.
double peakResidentMegabytes();

//! returnFreedPages() on a worker, `delay` from now (what was just let go of is deleted on the event
//! loop's next turns); calls while one waits are served by it. Main thread only.
void returnFreedPagesSoon(std::chrono::milliseconds delay = std::chrono::seconds(1));

//! Lets go of `values` on a worker: figures made of many thousands of records (a page's copies of
//! the runs in its window) take longer than a frame to free, and a page replacing or dropping them
//! would hold this thread for it. Values only, that nothing on this thread shares any more.
template <class... T>
void letGoOnWorker(T &&...values)
{
    auto held = std::make_tuple(std::forward<T>(values)...);
    (void)QtConcurrent::run([held = std::move(held)]() mutable { [[maybe_unused]] const auto freed = std::move(held); });
}

//! Whether this is the thread the application's event loop runs on.
inline bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

//! The deleter of sharedFreedOnWorker(): what the main thread lets go of is deleted on a worker,
//! anything else at once.
template <class T>
struct DeleteOnWorker
{
    void operator()(const T *held) const
    {
        if (onMainThread())
            (void)QtConcurrent::run([held] { delete held; });
        else
            delete held;
    }
};

//! A `T` made of `args`, shared, and let go of on a worker if its last holder drops it on the main
//! thread: a result several pages hold (a window's delivery numbers) has no one owner that could
//! hand it to a worker, and the last of them to let go would otherwise free thousands of records
//! in its turn.
template <class T, class... Args>
std::shared_ptr<const T> sharedFreedOnWorker(Args &&...args)
{
    return std::shared_ptr<const T>(new T(std::forward<Args>(args)...), DeleteOnWorker<T>{});
}

} // namespace memory
