#include "github/RequestLanes.h"

#include "sync/SyncRun.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>

struct RequestLanes::Waiter
{
    Waiter(RequestLanes *owner, RequestPriority urgency, quint64 place)
        : lanes(owner)
        , priority(urgency)
        , order(place)
    {
    }
    ~Waiter()
    {
        // Its coroutine went while it waited, or before it took the lane it was given.
        if (linked)
            lanes->m_waiting.remove(this);
        else if (admitted && !taken)
            lanes->release(priority == RequestPriority::Background);
    }
    Q_DISABLE_COPY_MOVE(Waiter)

    //! Resumes the waiting coroutine on a later turn, never inside whoever freed the lane; the
    //! call queued on `receiver` goes with the waiter when its coroutine goes first.
    void resumeLater()
    {
        QMetaObject::invokeMethod(&receiver, [handle = handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    RequestLanes *lanes;
    RequestPriority priority;
    quint64 order;
    std::coroutine_handle<> handle;
    QObject receiver;
    bool linked = false;
    bool admitted = false;
    bool taken = false;
    bool cancelled = false;
};

namespace {

struct Suspension
{
    std::coroutine_handle<> *handle;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const noexcept { *handle = waiting; }
    void await_resume() const noexcept {}
};

} // namespace

RequestLanes::RequestLanes(int lanes, int backgroundLanes)
    : m_lanes(std::max(1, lanes))
    , m_backgroundLanes(std::clamp(backgroundLanes, 1, std::max(1, lanes)))
{
}

RequestLanes::~RequestLanes() = default;

RequestLanes &RequestLanes::shared()
{
    // Never destroyed: a request still waiting as the program ends may leave the queue after
    // the statics have gone.
    static auto *lanes = new RequestLanes;
    return *lanes;
}

RequestLanes::Lane &RequestLanes::Lane::operator=(Lane &&other) noexcept
{
    if (this != &other) {
        release();
        m_lanes = std::exchange(other.m_lanes, nullptr);
        m_background = other.m_background;
    }
    return *this;
}

void RequestLanes::Lane::release()
{
    if (RequestLanes *lanes = std::exchange(m_lanes, nullptr))
        lanes->release(m_background);
}

void RequestLanes::pageChanged()
{
    m_frontSince = SyncRun::nextOrdinal();
}

bool RequestLanes::mayEnter(RequestPriority priority) const
{
    if (m_inFlight >= m_lanes)
        return false;
    if (priority == RequestPriority::Background && m_backgroundInFlight >= m_backgroundLanes)
        return false;
    return true;
}

QCoro::Task<RequestLanes::Lane> RequestLanes::enter(RequestPriority priority, CancellationToken cancel)
{
    cancel.throwIfCancelled();
    const bool background = priority == RequestPriority::Background;
    // Nothing as urgent waits ahead of it.
    const bool aheadOfTheQueue = m_waiting.empty() || m_waiting.front()->priority < priority;
    if (aheadOfTheQueue && mayEnter(priority)) {
        ++m_inFlight;
        if (background)
            ++m_backgroundInFlight;
        co_return Lane(this, background);
    }

    Waiter waiter(this, priority, m_nextOrder++);
    const auto place = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [priority](const Waiter *other) { return other->priority < priority; });
    m_waiting.insert(place, &waiter);
    waiter.linked = true;
    CancellationRegistration registration = cancel.onCancel([&waiter, cancel] {
        if (!waiter.linked)
            return;
        waiter.lanes->m_waiting.remove(&waiter);
        waiter.linked = false;
        waiter.cancelled = true;
        // Leaving may let a less urgent waiter through.
        waiter.lanes->admitWaiting();
        if (cancel.endsAtOnce())
            waiter.handle.resume();
        else
            waiter.resumeLater();
    });
    co_await Suspension{&waiter.handle};
    registration.reset();
    if (waiter.cancelled)
        throw CancelledError();
    waiter.taken = true;
    co_return Lane(this, background);
}

void RequestLanes::release(bool background)
{
    --m_inFlight;
    if (background)
        --m_backgroundInFlight;
    admitWaiting();
}

void RequestLanes::admitWaiting()
{
    // Most urgent first, background last: once one may not enter, none after it may.
    auto it = m_waiting.begin();
    while (it != m_waiting.end()) {
        Waiter *waiter = *it;
        if (!mayEnter(waiter->priority))
            return;
        it = m_waiting.erase(it);
        waiter->linked = false;
        waiter->admitted = true;
        ++m_inFlight;
        if (waiter->priority == RequestPriority::Background)
            ++m_backgroundInFlight;
        waiter->resumeLater();
    }
}
