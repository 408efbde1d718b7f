#include "foundation/Async.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>

// ---------------------------------------------------------------------------------------------
// CancellationToken

struct CancellationToken::Entry
{
    std::function<void()> callback;
    bool active = true;
};

struct CancellationToken::State
{
    std::atomic<bool> cancelled{false};
    // Set by end(), before the callbacks run: they wake their waiters at once.
    std::atomic<bool> atOnce{false};
    // Guards `entries` and every entry's `active` flag. Never held while a callback runs, so that
    // callbacks may register, unregister and cancel freely.
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    // A child keeps its parent's flag: a grandchild still hears an ancestor's cancel once every
    // handle of the token between them is gone (a store's member token goes before the store's
    // lifetime ends). Declared first, so that the link below is dropped while the parent is there.
    std::shared_ptr<State> parent;
    // A child's link to its parent; dropped with the child, so a long-lived parent does not
    // collect callbacks of children that are gone.
    CancellationRegistration parentLink;
};

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

CancellationToken::CancellationToken(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

void CancellationToken::cancel() const
{
    cancelState(m_state, false);
}

void CancellationToken::end() const
{
    cancelState(m_state, true);
}

bool CancellationToken::endsAtOnce() const noexcept
{
    return m_state->atOnce.load(std::memory_order_acquire);
}

void CancellationToken::cancelState(const std::shared_ptr<State> &state, bool atOnce)
{
    std::vector<std::shared_ptr<Entry>> entries;
    {
        const std::lock_guard lock(state->mutex);
        if (state->cancelled.load(std::memory_order_relaxed))
            return;
        state->atOnce.store(atOnce, std::memory_order_relaxed);
        state->cancelled.store(true, std::memory_order_release);
        entries.swap(state->entries);
    }
    for (const std::shared_ptr<Entry> &entry : entries) {
        std::function<void()> callback;
        {
            // A callback that ran before this one may have dropped this registration.
            const std::lock_guard lock(state->mutex);
            if (!entry->active)
                continue;
            entry->active = false;
            callback = std::move(entry->callback);
        }
        callback();
    }
}

bool CancellationToken::isCancelled() const noexcept
{
    return m_state->cancelled.load(std::memory_order_acquire);
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled.load(std::memory_order_relaxed)) {
            auto entry = std::make_shared<Entry>();
            entry->callback = std::move(callback);
            m_state->entries.push_back(entry);
            return CancellationRegistration(m_state, std::move(entry));
        }
    }
    callback();
    return {};
}

CancellationToken CancellationToken::child() const
{
    CancellationToken child;
    child.m_state->parent = m_state;
    std::weak_ptr<State> weakChild = child.m_state;
    std::weak_ptr<State> weakParent = m_state;
    child.m_state->parentLink = onCancel([weakChild, weakParent] {
        const std::shared_ptr<State> parent = weakParent.lock();
        if (const std::shared_ptr<State> state = weakChild.lock())
            cancelState(state, parent && parent->atOnce.load(std::memory_order_acquire));
    });
    return child;
}

CancellationRegistration::CancellationRegistration(std::weak_ptr<CancellationToken::State> state,
                                                   std::shared_ptr<CancellationToken::Entry> entry)
    : m_state(std::move(state))
    , m_entry(std::move(entry))
{
}

CancellationRegistration &CancellationRegistration::operator=(CancellationRegistration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration()
{
    reset();
}

void CancellationRegistration::reset()
{
    const std::shared_ptr<CancellationToken::Entry> entry = std::exchange(m_entry, nullptr);
    const std::shared_ptr<CancellationToken::State> state = std::exchange(m_state, {}).lock();
    if (!entry || !state)
        return;
    std::function<void()> callback;
    {
        const std::lock_guard lock(state->mutex);
        entry->active = false;
        // Destroyed outside the lock: a callback's captures may own other registrations.
        callback = std::move(entry->callback);
        auto &entries = state->entries;
        entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
    }
}

// ---------------------------------------------------------------------------------------------
// Clock and sleeps

namespace {

// QTimer runs on CLOCK_MONOTONIC, which stands still while the machine is suspended. Waiting in
// chunks no longer than this and re-reading the boot-time clock after each one bounds how late a
// sleep ends after a resume.
constexpr std::chrono::milliseconds longestChunk{1000};

// The suspended sleep: woken by its timer, or on cancel by a call queued to the event loop (never
// inside cancel(), whose caller may be in the middle of changing its own state). Whichever comes
// first takes the handle, so the coroutine resumes once.
struct Sleeper
{
    QTimer timer;
    std::coroutine_handle<> waiting;
    bool cancelled = false;

    void wake()
    {
        if (const std::coroutine_handle<> handle = std::exchange(waiting, nullptr))
            handle.resume();
    }

    // From the token's callback: at once for an owner that is gone, else from the event loop.
    void cancel(const CancellationToken &token)
    {
        cancelled = true;
        timer.stop();
        if (token.endsAtOnce()) {
            wake();
            return;
        }
        // The timer as context: the call is dropped if the sleep is gone by then.
        QMetaObject::invokeMethod(&timer, [this] { wake(); }, Qt::QueuedConnection);
    }
};

struct NextChunk
{
    Sleeper &sleeper;
    std::chrono::milliseconds length;

    bool await_ready() const noexcept { return sleeper.cancelled; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        sleeper.waiting = handle;
        sleeper.timer.start(length);
    }
    void await_resume() const noexcept {}
};

} // namespace

namespace async {

std::chrono::nanoseconds monotonicNow() noexcept
{
    timespec now{};
#ifdef CLOCK_BOOTTIME
    clock_gettime(CLOCK_BOOTTIME, &now);
#else
    // Where there is no CLOCK_BOOTTIME (macOS), CLOCK_MONOTONIC already counts through sleep.
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

namespace {

ScopedSleepOverride *activeOverride = nullptr;

// One turn of the event loop, so that a test's clock still lets other work (and a cancel) in.
QCoro::Task<> yieldOnce(CancellationToken token)
{
    Sleeper sleeper;
    sleeper.timer.setSingleShot(true);
    QObject::connect(&sleeper.timer, &QTimer::timeout, &sleeper.timer, [&sleeper] { sleeper.wake(); });
    const CancellationRegistration registration = token.onCancel([&sleeper, token] { sleeper.cancel(token); });
    co_await NextChunk{sleeper, std::chrono::milliseconds(0)};
    if (sleeper.cancelled)
        throw CancelledError();
}

} // namespace

ScopedSleepOverride::ScopedSleepOverride(std::function<void(std::chrono::milliseconds)> onSleep)
    : m_onSleep(std::move(onSleep))
    , m_previous(activeOverride)
{
    activeOverride = this;
}

ScopedSleepOverride::~ScopedSleepOverride()
{
    activeOverride = m_previous;
}

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    if (ScopedSleepOverride *fake = activeOverride) {
        fake->m_recorded.push_back(duration);
        if (fake->m_onSleep)
            fake->m_onSleep(duration);
        co_await yieldOnce(std::move(token));
        co_return;
    }
    co_await sleepUntil(monotonicNow() + duration, std::move(token));
}

QCoro::Task<> sleepUntil(std::chrono::nanoseconds deadline, CancellationToken token)
{
    token.throwIfCancelled();
    Sleeper sleeper;
    sleeper.timer.setSingleShot(true);
    sleeper.timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sleeper.timer, &QTimer::timeout, &sleeper.timer, [&sleeper] { sleeper.wake(); });
    const CancellationRegistration registration = token.onCancel([&sleeper, token] { sleeper.cancel(token); });
    for (;;) {
        if (sleeper.cancelled)
            throw CancelledError();
        const std::chrono::nanoseconds remaining = deadline - monotonicNow();
        if (remaining <= std::chrono::nanoseconds::zero())
            co_return;
        co_await NextChunk{sleeper, std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), longestChunk)};
    }
}

} // namespace async

// ---------------------------------------------------------------------------------------------
// TaskGroup

struct TaskGroup::State
{
    explicit State(CancellationToken groupToken)
        : token(std::move(groupToken))
    {
    }

    CancellationToken token;
    int running = 0;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;

    void childFailed(std::exception_ptr error)
    {
        if (failure)
            return;
        // Failures after an outside cancel are usually its consequence (an aborted reply): the
        // group then simply ends cancelled.
        failure = token.isCancelled() ? std::make_exception_ptr(CancelledError()) : std::move(error);
        token.cancel();
    }

    void childEnded()
    {
        Q_ASSERT(running > 0);
        if (--running == 0) {
            if (const std::coroutine_handle<> handle = std::exchange(waiter, nullptr))
                handle.resume();
        }
    }
};

namespace {

struct AllChildrenEnded
{
    int &running;
    std::coroutine_handle<> &waiter;

    bool await_ready() const noexcept { return running == 0; }
    void await_suspend(std::coroutine_handle<> handle) noexcept
    {
        Q_ASSERT_X(!waiter, "TaskGroup::wait", "only one wait() at a time");
        waiter = handle;
    }
    void await_resume() const noexcept {}
};

} // namespace

TaskGroup::TaskGroup(const CancellationToken &parent)
    : m_state(std::make_shared<State>(parent.child()))
{
}

TaskGroup::~TaskGroup()
{
    if (m_state->running > 0)
        m_state->token.cancel();
}

CancellationToken TaskGroup::token() const
{
    return m_state->token;
}

void TaskGroup::cancel()
{
    m_state->token.cancel();
}

int TaskGroup::runningCount() const
{
    return m_state->running;
}

void TaskGroup::spawn(QCoro::Task<> child)
{
    ++m_state->running;
    // The returned task is dropped on purpose: QCoro lets the coroutine run on, and the shared
    // state keeps the group's bookkeeping alive until the last child has ended.
    runChild(m_state, std::move(child));
}

QCoro::Task<> TaskGroup::runChild(std::shared_ptr<State> state, QCoro::Task<> child)
{
    std::exception_ptr error;
    try {
        co_await child;
    } catch (...) {
        error = std::current_exception();
    }
    // Record the failure (and cancel the siblings) before counting this child out, so that the
    // waiter cannot resume between the two.
    if (error)
        state->childFailed(std::move(error));
    state->childEnded();
}

QCoro::Task<> TaskGroup::wait()
{
    // Held here, not read through `this`: the group may be gone by the time this resumes.
    const std::shared_ptr<State> state = m_state;
    co_await AllChildrenEnded{state->running, state->waiter};
    if (state->failure)
        std::rethrow_exception(state->failure);
}
