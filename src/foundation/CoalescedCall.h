#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

//! Runs `work` once, after the events under way, however often it was asked for before then: a
//! view that hears several changes in a row redraws once. Lives in its owner; never outlives it.
class CoalescedCall final
{
public:
    CoalescedCall(QObject *owner, std::function<void()> work)
        : m_owner(owner)
        , m_work(std::move(work))
    {
    }

    void request()
    {
        if (m_queued || !m_owner)
            return;
        m_queued = true;
        QTimer::singleShot(0, m_owner, [this] {
            m_queued = false;
            m_work();
        });
    }

    //! For a signal to call.
    auto requester()
    {
        return [this] { request(); };
    }

private:
    QPointer<QObject> m_owner;
    std::function<void()> m_work;
    bool m_queued = false;
};
