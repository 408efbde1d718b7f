#pragma once

// The turns of the event loop as the stall watchdog counts them (events run until the loop goes to
// block again, nested loops included), timed in the main thread's processor time, so that a key
// posted as the page walk posts it is timed with everything its turn runs: what it set off, and
// whatever a loop it returned to ran on after it.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <ctime>
#include <functional>
#include <vector>

namespace loopturns {

//! The main thread's processor time, in seconds.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

//! Watches every turn; a turn in which an event that `marks` picks out is delivered is a marked
//! turn, the others plain. Each turn's time goes to `marked` or `others` while they are set.
class Watch final : public QObject
{
public:
    explicit Watch(std::function<bool(QObject *, QEvent *)> marks)
        : m_marks(std::move(marks))
    {
        QCoreApplication::instance()->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!m_inTurn)
                return;
            m_inTurn = false;
            const double seconds = threadSeconds() - m_start;
            std::vector<double> *into = m_marked ? marked : others;
            if (into)
                into->push_back(seconds);
        });
    }
    ~Watch() override { QCoreApplication::instance()->removeEventFilter(this); }

    std::vector<double> *marked = nullptr;
    std::vector<double> *others = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_inTurn) {
            m_inTurn = true;
            m_marked = false;
            m_start = threadSeconds();
        }
        if (!m_marked && m_marks(watched, event))
            m_marked = true;
        return false;
    }

private:
    std::function<bool(QObject *, QEvent *)> m_marks;
    bool m_inTurn = false;
    bool m_marked = false;
    double m_start = 0;
};

} // namespace loopturns
