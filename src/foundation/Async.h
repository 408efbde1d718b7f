#pragma once

// Asynchronous work: cancellation tokens, the boot-time clock and its sleeps, task groups, and a
// helper that runs a task to its end from plain code (tests).
//
// How a store's asynchronous function is written: see foundation/AsyncGuard.h, whose Guard tells
// after each co_await whether the store may still write and routes the failure the work ended
// with, and whose detach() starts work that nobody awaits. Waiting for a signal or for a worker's
// future: foundation/AsyncSignals.h.
//
// - Take the token by value and every other parameter by value too (QString, not const QString &):
//   what a reference points at may be gone by the time the coroutine resumes.
// - After each co_await the store may have been signed out, cleared or refreshed anew, or be gone:
//   ask its async::Guard before writing anything.
// - Never swallow CancelledError and never wrap it in another error. `catch (const AppError &)`
//   lets it pass; a `catch (...)` that cleans up must end with `throw;`. Only work that nobody
//   awaits may end it, in Guard::report(), which shows nothing for it.
// - Everything here belongs to the main thread, where all shared state lives. Only
//   CancellationToken::isCancelled() and throwIfCancelled() may also be called from a worker.

#include "foundation/Errors.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class CancellationRegistration;

//! A cheap, copyable handle to one shared "cancelled" flag. Copies share the flag: whoever holds a
//! copy can cancel, and everyone holding one sees it.
//!
//! A default-constructed token is a fresh, independent flag: it is cancelled only through itself
//! or its copies (so `CancellationToken token; start(token); ... token.cancel();` works, and a
//! defaulted `CancellationToken = {}` argument is simply never cancelled by anyone else).
class CancellationToken final
{
public:
    CancellationToken();

    //! Marks the token cancelled and runs the registered callbacks, in registration order, on the
    //! calling thread (the main thread). Cancelling twice does nothing the second time.
    void cancel() const;
    //! Cancels for an owner that is gone: those who wait wake inside this call rather than on a
    //! later turn of the event loop, which may never come (nothing is left to be in the middle
    //! of). Its children end the same way. Does nothing to a token already cancelled.
    void end() const;
    //! Whether the token was ended by end(), itself or through a parent: whoever waits on it
    //! wakes at once.
    bool endsAtOnce() const noexcept;
    //! Safe from any thread.
    bool isCancelled() const noexcept;
    //! Throws CancelledError when cancelled. Safe from any thread.
    void throwIfCancelled() const;

    //! Runs `callback` once when the token is cancelled, or at once if it already is. The callback
    //! is dropped, without running, when the returned registration goes. Callbacks must not throw.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

    //! A new token that is cancelled when this one is (at once if this one already is);
    //! cancelling the child leaves this token alone.
    [[nodiscard]] CancellationToken child() const;

    //! Whether both handles share one flag.
    bool sharesStateWith(const CancellationToken &other) const noexcept { return m_state == other.m_state; }

private:
    struct State;
    struct Entry;
    friend class CancellationRegistration;

    explicit CancellationToken(std::shared_ptr<State> state);
    static void cancelState(const std::shared_ptr<State> &state, bool atOnce);

    std::shared_ptr<State> m_state;
};

//! Keeps a callback registered with CancellationToken::onCancel; unregisters it when destroyed.
class CancellationRegistration final
{
public:
    CancellationRegistration() = default;
    CancellationRegistration(CancellationRegistration &&other) noexcept = default;
    CancellationRegistration &operator=(CancellationRegistration &&other) noexcept;
    CancellationRegistration(const CancellationRegistration &) = delete;
    CancellationRegistration &operator=(const CancellationRegistration &) = delete;
    ~CancellationRegistration();

    //! Unregisters now: the callback will not run after this returns.
    void reset();

private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<CancellationToken::State> state,
                             std::shared_ptr<CancellationToken::Entry> entry);

    std::weak_ptr<CancellationToken::State> m_state;
    std::shared_ptr<CancellationToken::Entry> m_entry;
};

//! Runs child coroutines concurrently and waits for all of them.
//!
//! Every child gets the group's token, a child of the token the group was made with. On the
//! first failure the group cancels its token, so the other children stop, and wait() still waits
//! for every child to end before it rethrows that first failure. Errors that follow it (typically
//! the siblings' CancelledError) are dropped. If the group's token was cancelled from outside
//! (the parent token, or cancel()) before any failure, wait() ends with CancelledError instead.
//! When every child succeeds, wait() succeeds, even if a cancel came too late to matter.
//!
//!     TaskGroup group(token);
//!     group.spawn([this](CancellationToken t) { return fetchMembers(t); });
//!     group.spawn([this](CancellationToken t) { return fetchTeams(t); });
//!     co_await group.wait();
//!
//! Always co_await wait() before the group goes out of scope: children may refer to the caller's
//! locals. As a last resort the destructor cancels children that are still running.
class TaskGroup final
{
public:
    explicit TaskGroup(const CancellationToken &parent = {});
    ~TaskGroup();
    Q_DISABLE_COPY_MOVE(TaskGroup)

    //! The token the children get.
    CancellationToken token() const;
    //! Cancels every child.
    void cancel();

    //! Adds a child that was started with token() (a QCoro task runs from the moment it is made).
    void spawn(QCoro::Task<> child);

    //! Starts `child(token())` and adds it. The callable is kept alive until its task ends, so a
    //! lambda may capture what its coroutine uses.
    template<typename F>
        requires std::is_invocable_r_v<QCoro::Task<>, F &, CancellationToken>
    void spawn(F child)
    {
        spawn(callWithToken(std::move(child), token()));
    }

    //! Ends when every child has ended; rethrows the first failure, as described above. May be
    //! awaited again later, with the same outcome.
    QCoro::Task<> wait();

    //! How many children have not ended yet.
    int runningCount() const;

private:
    struct State;

    template<typename F>
    static QCoro::Task<> callWithToken(F child, CancellationToken token)
    {
        co_await std::invoke(child, std::move(token));
    }

    static QCoro::Task<> runChild(std::shared_ptr<State> state, QCoro::Task<> child);

    std::shared_ptr<State> m_state;
};

namespace async {

//! Time since boot on a clock that keeps counting while the machine is suspended
//! (CLOCK_BOOTTIME). Only differences between two readings mean anything.
std::chrono::nanoseconds monotonicNow() noexcept;

//! Ends once `duration` has passed on monotonicNow()'s clock, suspended time included. Ends at
//! once with CancelledError when `token` is cancelled, before or during the wait; the wake-up
//! comes from the event loop right after cancel() returns, never from inside it (from inside
//! end(), whose owner is gone).
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancellationToken token = {});

//! For tests: while one is alive (on the main thread), sleepFor() does not wait. It records the
//! duration asked for, calls `onSleep` with it (a test may cancel a token or move its own clock
//! there), lets the event loop turn once, and returns; a cancelled token still ends it with
//! CancelledError. Overrides nest; the innermost one is used.
class ScopedSleepOverride final
{
public:
    explicit ScopedSleepOverride(std::function<void(std::chrono::milliseconds)> onSleep = {});
    ~ScopedSleepOverride();
    Q_DISABLE_COPY_MOVE(ScopedSleepOverride)

    //! Every duration asked of sleepFor() so far, in order.
    const std::vector<std::chrono::milliseconds> &recorded() const noexcept { return m_recorded; }

private:
    friend QCoro::Task<> sleepFor(std::chrono::milliseconds, CancellationToken);
    std::function<void(std::chrono::milliseconds)> m_onSleep;
    std::vector<std::chrono::milliseconds> m_recorded;
    ScopedSleepOverride *m_previous = nullptr;
};

//! The same, up to a deadline read from monotonicNow().
QCoro::Task<> sleepUntil(std::chrono::nanoseconds deadline, CancellationToken token = {});

namespace detail {

template<typename F>
using ChildResult = typename std::invoke_result_t<F &, CancellationToken>::value_type;

template<typename F, typename T>
QCoro::Task<> storeResult(F &child, CancellationToken token, std::optional<T> &slot)
{
    slot.emplace(co_await std::invoke(child, std::move(token)));
}

template<typename Input, typename F, typename T>
QCoro::Task<> storeMapped(const Input &input, F &map, CancellationToken token, std::optional<T> &slot)
{
    slot.emplace(co_await std::invoke(map, input, std::move(token)));
}

template<typename T>
std::vector<T> unwrapAll(std::vector<std::optional<T>> &slots)
{
    std::vector<T> values;
    values.reserve(slots.size());
    for (std::optional<T> &slot : slots)
        values.push_back(std::move(*slot));
    return values;
}

} // namespace detail

//! Runs every child concurrently in a TaskGroup under `token`; their results, in the children's
//! order. Children are callables taking a CancellationToken and returning QCoro::Task<T>.
template<typename F, typename T = detail::ChildResult<F>>
    requires(!std::is_void_v<T>)
QCoro::Task<std::vector<T>> whenAll(CancellationToken token, std::vector<F> children)
{
    TaskGroup group(token);
    std::vector<std::optional<T>> slots(children.size());
    for (std::size_t i = 0; i < children.size(); ++i)
        group.spawn(detail::storeResult(children[i], group.token(), slots[i]));
    co_await group.wait();
    co_return detail::unwrapAll(slots);
}

//! The same for children of different result types: a tuple of their results, in order.
template<typename... Fs>
    requires(sizeof...(Fs) > 0 && (std::is_invocable_v<Fs &, CancellationToken> && ...)
             && (!std::is_void_v<detail::ChildResult<Fs>> && ...))
QCoro::Task<std::tuple<detail::ChildResult<Fs>...>> whenAll(CancellationToken token, Fs... children)
{
    TaskGroup group(token);
    std::tuple<Fs...> callables(std::move(children)...);
    std::tuple<std::optional<detail::ChildResult<Fs>>...> slots;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (group.spawn(detail::storeResult(std::get<I>(callables), group.token(), std::get<I>(slots))), ...);
    }(std::index_sequence_for<Fs...>{});
    co_await group.wait();
    co_return std::apply(
        [](auto &...slot) { return std::tuple<detail::ChildResult<Fs>...>(std::move(*slot)...); }, slots);
}

//! Runs `map(input, token)` for every input concurrently; the results in the inputs' order.
template<typename Input, typename F,
         typename T = typename std::invoke_result_t<F &, const Input &, CancellationToken>::value_type>
    requires(!std::is_void_v<T>)
QCoro::Task<std::vector<T>> mapConcurrently(CancellationToken token, std::vector<Input> inputs, F map)
{
    TaskGroup group(token);
    std::vector<std::optional<T>> slots(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        group.spawn(detail::storeMapped(inputs[i], map, group.token(), slots[i]));
    co_await group.wait();
    co_return detail::unwrapAll(slots);
}

namespace detail {

template<typename T>
struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template<typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

//! Runs the event loop until `task` ends and returns its result or rethrows its failure. For
//! tests and other plain code outside coroutines. Throws std::runtime_error if the task has not
//! ended after `timeout`, so that a hung test fails instead of hanging.
template<typename T>
T runToCompletion(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    detail::collect(std::move(task), outcome);
    if (!outcome->done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &outcome->loop, &QEventLoop::quit);
        guard.start(timeout);
        outcome->loop.exec();
    }
    if (!outcome->done)
        throw std::runtime_error("runToCompletion: the task did not end in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace async
