#pragma once

// Awaiting a signal, and a worker's future, from a coroutine on the main thread.
//
// Use these instead of QCoro's qCoro(sender, &Sender::signal). That one queues each delivery on the
// sender itself and only disconnects when the first one runs: a signal emitted twice in one turn
// of the event loop delivers twice, and when the first delivery lets the coroutine end, the second
// resumes through the freed awaiter and jumps into freed memory. A store's signal (a write ended, a
// fetch ended) is emitted once per key, so two keys ending in one turn are enough.

#include "foundation/Async.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>

#include <QCoro/QCoroTask>

#include <coroutine>

namespace async {

//! Awaits the next emission of one signal. Ends on a later turn of the event loop, never inside
//! the emitter's own code, and also ends once the sender is gone, so that a loop waiting for a
//! store's signal re-checks its guard and stops instead of waiting for ever. Listens from the
//! moment it is made: an emission before the co_await counts.
//!
//! Its deliveries go through an object it owns, so those still queued go with it, and it resumes
//! the coroutine at most once. It neither moves nor copies: make it where it is awaited, once.
//!
//!     while (alive && isWriting(key)) {
//!         async::Emission ended(this, &CacheWriteQueue::writeEnded);
//!         co_await ended;
//!     }
class Emission final
{
public:
    //! A null sender counts as gone: the emission has ended at once.
    template <class Sender, class Signal>
    Emission(const Sender *sender, Signal signal)
    {
        if (!sender) {
            m_ended = true;
            return;
        }
        m_onSignal = QObject::connect(sender, signal, &m_receiver, [this] { end(); }, Qt::QueuedConnection);
        m_onGone = QObject::connect(sender, &QObject::destroyed, &m_receiver, [this] { end(); }, Qt::QueuedConnection);
    }
    //! The same, and also ended at once, inside cancel(), when `ending` is cancelled. For an owner
    //! that cancels its own waits as it is destroyed: no later turn of the event loop may come
    //! (the program is ending), and a wait that never ends keeps its coroutines for ever.
    template <class Sender, class Signal>
    Emission(const Sender *sender, Signal signal, const CancellationToken &ending)
        : Emission(sender, signal)
    {
        if (!m_ended)
            m_onCancel = ending.onCancel([this] { end(); });
    }
    ~Emission() = default;
    Q_DISABLE_COPY_MOVE(Emission)

    //! Whether the signal came or the sender went.
    bool hasEnded() const noexcept { return m_ended; }

    //! What co_await uses: a handle on this object, which itself stays where it was made.
    struct Awaiter
    {
        Emission *emission;
        bool await_ready() const noexcept { return emission->m_ended; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { emission->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() noexcept { return Awaiter{this}; }

private:
    void end();

    // First, so it goes last: its destructor drops the connections and the deliveries still queued.
    QObject m_receiver;
    QMetaObject::Connection m_onSignal;
    QMetaObject::Connection m_onGone;
    CancellationRegistration m_onCancel;
    std::coroutine_handle<> m_waiting;
    bool m_ended = false;
};

//! Ends once `future` has finished, always on a later turn of the event loop (even when the worker
//! was done before this was awaited), so that its result never lands in the middle of the caller's
//! own work. The result is then ready to read without blocking. Nothing of it stays queued once the
//! coroutine that awaits it is gone.
template <class T>
QCoro::Task<> settled(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    Emission finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    co_await finished;
}

//! The same, and ended at once, inside end(), when `ending` is ended (its owner is gone: the
//! future may never finish, nor a later turn of the event loop come). A plain cancel leaves it
//! waiting for the future. The caller tells the two apart with `ending`.
template <class T>
QCoro::Task<> settled(QFuture<T> future, CancellationToken ending)
{
    const CancellationToken ended;
    const CancellationRegistration following = ending.onCancel([ending, ended] {
        if (ending.endsAtOnce())
            ended.cancel();
    });
    QFutureWatcher<T> watcher;
    Emission finished(&watcher, &QFutureWatcherBase::finished, ended);
    watcher.setFuture(future);
    co_await finished;
}

} // namespace async
