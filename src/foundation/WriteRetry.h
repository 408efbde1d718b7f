#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <algorithm>

//! Tries a write that failed again by itself, later: a full disk or a folder not writable for a
//! while would otherwise keep the user's change in memory until their next change or a clean quit,
//! and a crash or a kill meanwhile would lose it. The first try comes after firstDelay(), each
//! further one after twice as long as the one before, up to sixteen times the first; a success
//! starts over. Main thread only.
class WriteRetry final
{
public:
    //! `owner` holds this as a member (or through one), so the timer, its child, is still there
    //! when this goes.
    WriteRetry(QObject *owner, std::function<void()> retry)
        : m_timer(new QTimer(owner))
        , m_retry(std::move(retry))
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { m_retry(); });
    }
    ~WriteRetry() { delete m_timer; }
    Q_DISABLE_COPY_MOVE(WriteRetry)

    //! A write failed: the next try is set, unless one is set already.
    void failed()
    {
        if (m_timer->isActive())
            return;
        m_timer->start(m_nextDelay);
        m_nextDelay = std::min(m_nextDelay * 2, firstDelay() * 16);
    }
    //! A write succeeded: no try is set, and the next failure waits the first delay again.
    void succeeded()
    {
        m_timer->stop();
        m_nextDelay = firstDelay();
    }
    bool isSet() const { return m_timer->isActive(); }

    //! Half a minute, unless a test set another (for every retry made after).
    static std::chrono::milliseconds firstDelay() { return s_firstDelay; }
    static void setFirstDelay(std::chrono::milliseconds delay) { s_firstDelay = delay; }

private:
    QTimer *m_timer;
    std::function<void()> m_retry;
    std::chrono::milliseconds m_nextDelay = firstDelay();
    static inline std::chrono::milliseconds s_firstDelay{30'000};
};
