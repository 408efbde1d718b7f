#pragma once

// The last result of a view's computation that takes longer than a frame, worked out once per
// change of what it is made of (its key) on a worker, and kept for the redraws that change none of
// it (a hover, a resize, a selection):
//
//     m_balance.request(this, key, [history = *history, config, range] { return compute(history, config, range); },
//                       [this] { rebuild(); });            // on the main thread, while the page exists
//     if (const InvestmentBalance *balance = m_balance.value()) …  // the last one, maybe a stale key's
//
// The worker is handed values only, never the view; a result whose key is no longer the one asked
// for last, or whose view has gone, is dropped. A result landing is moved into place, and the one it
// replaces freed on a worker, so the turn that applies it costs what the view does with it.

#include "foundation/AsyncGuard.h"
#include "foundation/AsyncSignals.h"
#include "foundation/AsyncWork.h"
#include "foundation/Memory.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace async {

//! Main thread only; a member of the view it serves.
template <class Key, class Value>
class LatestResult final
{
public:
    LatestResult(const QLoggingCategory &category, QString what) : m_category(&category), m_what(std::move(what)) {}
    LatestResult(const LatestResult &) = delete;
    LatestResult &operator=(const LatestResult &) = delete;

    //! Asks for the result under `key`. Nothing happens when it is the key of the kept result or of
    //! the work under way; otherwise `compute` starts on a worker (it must hold only values) and,
    //! once it is done and `key` is still the last asked for and `owner` still exists, its result is
    //! kept and `ready` called. Returns whether work started.
    template <class Compute>
    bool request(const QObject *owner, Key key, Compute compute, std::function<void()> ready)
    {
        if (m_asked == key)
            return false;
        m_asked = std::move(key);
        m_generation.bump();
        const Work work(owner, m_generation, *m_category, m_what);
        auto running = run(work, QtConcurrent::run(std::move(compute)), this, *m_asked, std::move(ready));
        detach(std::move(running), *m_category, m_what);
        return true;
    }

    //! The last result kept, possibly of an older key; null before the first arrives.
    const Value *value() const { return m_value ? &*m_value : nullptr; }
    //! The kept result is the one of the key asked for last.
    bool isCurrent() const { return m_value && m_valueKey == m_asked; }
    //! Forgets the key asked for and the kept result's, so that the next request computes again
    //! (the result stays shown meanwhile).
    void invalidate()
    {
        m_asked.reset();
        m_valueKey.reset();
        m_generation.bump();
    }

private:
    // Reaches `self` only while the work is current: the owner, which holds this object, exists,
    // and no later request bumped the generation.
    static QCoro::Task<> run(Work work, QFuture<Value> computing, LatestResult *self, Key key, std::function<void()> ready)
    {
        auto finishing = settled(computing);
        co_await std::move(finishing);
        if (!work)
            co_return;
        // Taken rather than copied, and the result it replaces let go of on a worker: a large
        // organisation's (a balance of thousands of issues, a grid of 200 people) takes longer
        // than a frame to copy or free here.
        if (self->m_value)
            memory::letGoOnWorker(*std::exchange(self->m_value, std::nullopt));
        self->m_value.emplace(computing.takeResult());
        self->m_valueKey = std::move(key);
        if (ready)
            ready();
    }

    const QLoggingCategory *m_category;
    QString m_what;
    Generation m_generation;
    std::optional<Key> m_asked;
    std::optional<Key> m_valueKey;
    std::optional<Value> m_value;
};

//! The latest results of one computation for several slots kept apart (the overview's cards: an
//! organisation and a window each), each slot's made on its first ask. Main thread only.
template <class Slot, class Key, class Value>
class LatestResults final
{
public:
    LatestResults(const QLoggingCategory &category, QString what) : m_category(&category), m_what(std::move(what)) {}

    LatestResult<Key, Value> &at(const Slot &slot)
    {
        for (const auto &[held, result] : m_results)
            if (held == slot)
                return *result;
        m_results.emplace_back(slot, std::make_unique<LatestResult<Key, Value>>(*m_category, m_what));
        return *m_results.back().second;
    }

private:
    const QLoggingCategory *m_category;
    QString m_what;
    std::vector<std::pair<Slot, std::unique_ptr<LatestResult<Key, Value>>>> m_results;
};

} // namespace async
