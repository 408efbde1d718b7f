#pragma once

#include "foundation/Async.h"


#include <QCoro/QCoroTask>

#include <coroutine>
#include <list>
#include <utility>

//! How soon a request should go out when more are waiting than the lanes take.
enum class RequestPriority : quint8 {
    //! Nothing on screen waits for it: the issue text index, say.
    Background,
    //! A sync some page reads, started before the page in front was opened.
    Sync,
    //! What the page in front asked for.
    Front,
};

//! The lanes every GitHub request goes out through: at most `lanes` in flight, at most
//! `backgroundLanes` of them background ones, so that what a page asks for never queues behind a
//! long back-fill. A freed lane goes to the most urgent waiting request, the earliest first among
//! equals. Main thread only.
//!
//!     RequestLanes::Lane lane = co_await RequestLanes::shared().enter(priority, cancel);
//!     // ... send, and await the reply; the lane is freed as `lane` goes.
class RequestLanes final
{
public:
    //! Qt's HTTP/1.1 connections to one host: more in flight would only queue inside Qt, first
    //! come first served.
    static constexpr int defaultLanes = 6;
    static constexpr int defaultBackgroundLanes = 4;

    explicit RequestLanes(int lanes = defaultLanes, int backgroundLanes = defaultBackgroundLanes);
    ~RequestLanes();
    Q_DISABLE_COPY_MOVE(RequestLanes)

    //! The process's lanes, which GitHubAPI's requests use.
    static RequestLanes &shared();

    //! A lane held; freed when it goes.
    class Lane final
    {
    public:
        Lane() = default;
        Lane(Lane &&other) noexcept
            : m_lanes(std::exchange(other.m_lanes, nullptr))
            , m_background(other.m_background)
        {
        }
        Lane &operator=(Lane &&other) noexcept;
        Lane(const Lane &) = delete;
        Lane &operator=(const Lane &) = delete;
        ~Lane() { release(); }
        //! Frees the lane now.
        void release();

    private:
        friend class RequestLanes;
        Lane(RequestLanes *lanes, bool background)
            : m_lanes(lanes)
            , m_background(background)
        {
        }
        RequestLanes *m_lanes = nullptr;
        bool m_background = false;
    };

    //! Ends holding a lane: at once when one is free for `priority` and nothing as urgent waits,
    //! else once one is given to it, on a later turn of the event loop. Ends with CancelledError
    //! when `cancel` is cancelled first.
    QCoro::Task<Lane> enter(RequestPriority priority, CancellationToken cancel = {});

    //! The page in front changed: the syncs it starts from now on are what it needs first.
    void pageChanged();
    //! The first sync run (SyncRun::ordinal) begun since the page in front last changed: it and
    //! the runs after it are that page's own. 0 before any page was shown.
    quint64 frontSince() const { return m_frontSince; }

    int inFlight() const { return m_inFlight; }
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }

private:
    struct Waiter;
    bool mayEnter(RequestPriority priority) const;
    void admitWaiting();

    const int m_lanes;
    const int m_backgroundLanes;
    int m_inFlight = 0;
    int m_backgroundInFlight = 0;
    quint64 m_nextOrder = 0;
    // Most urgent first, the earliest first among equals.
    std::list<Waiter *> m_waiting;
    quint64 m_frontSince = 0;
    void release(bool background);
};
