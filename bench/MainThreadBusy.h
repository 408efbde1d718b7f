#pragma once

// What the landing benchmarks share: the main thread's own CPU time from a change until what it
// shows is laid out and painted, so the figures a worker makes meanwhile do not count.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <functional>

//! The time this thread spends working: its own CPU time, so a worker's time, while this thread
//! waits for it in the event loop, is not counted.
class MainThreadBusy final
{
public:
    void start() { m_started = threadSeconds(); }
    //! The seconds worked since start().
    double stop() const { return threadSeconds() - m_started; }

    //! Runs the loop until `done` is called or two minutes pass.
    bool runUntil(const std::function<void(std::function<void()> done)> &arm)
    {
        QEventLoop loop;
        bool finished = false;
        arm([&loop, &finished] {
            finished = true;
            loop.quit();
        });
        if (finished)
            return true;
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return finished;
    }

private:
    static double threadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    double m_started = 0;
};

//! Runs what the work posted (layouts, deferred deletions, queued calls) and paints `widget`.
inline void settle(QWidget &widget)
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    widget.repaint();
}
