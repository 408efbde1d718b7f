#pragma once

// A store's asynchronous work bound to its owner once, at its start: its guard, the failure's log
// line and the routing of its sentence in one value.
//
//     QCoro::Task<> IssueStore::refresh(QString org, CancellationToken token)
//     {
//         const async::Work work(this, m_generation, lcOrg(), QStringLiteral("refreshing issues"));
//         auto fetching = m_api.fetchIssues(org, token);
//         auto refreshing = work.then(
//             std::move(fetching),
//             [&](RawIssuePage page) { apply(org, std::move(page)); }, // still current: write
//             [&](const QString &sentence) { setError(org, sentence); }); // logged; the user's sentence
//         co_await std::move(refreshing);                            // a cancellation passes through
//     }
//
// Work that then() does not fit catches by hand and routes what it caught with work.fail().

#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace async {

//! What a failure's sentence passes through before it is shown, given the failure and the sentence
//! report() gave: it may ask something first (a refused token is asked about again) and say
//! another sentence, or none.
using SentenceFilter
    = std::function<QCoro::Task<std::optional<QString>>(std::exception_ptr failure, std::optional<QString> sentence)>;

//! One piece of a store's work, bound to its owner (and generation) when it starts, with what it is
//! called in the log: the guard, the failure's log line and the routing of its sentence in one value.
//! Cheap to copy; it never touches the owner.
class Work final
{
public:
    //! Work that ends with its owner or with the generation it started in; a failure is logged
    //! under `category` as "<what> failed: …", and its sentence passes through `filter` when given.
    Work(const QObject *owner, const Generation &generation, const QLoggingCategory &category, QString what,
         SentenceFilter filter = {});
    //! Work that only needs its owner to still exist.
    Work(const QObject *owner, const QLoggingCategory &category, QString what);
    //! Work bound by a guard made earlier, where the work started.
    Work(Guard guard, const QLoggingCategory &category, QString what, SentenceFilter filter = {});

    const Guard &guard() const noexcept { return m_guard; }
    //! The owner still exists and the generation is the one the work started in: it may write.
    explicit operator bool() const noexcept { return m_guard.isCurrent(); }

    //! Awaits `task`, then, while the work is current, hands its value to `onSuccess`. A failure of
    //! either is logged and, while the work is still current, its sentence handed to `onFailure`.
    //! A cancellation is passed on to the caller and shows nothing. Either callback may be a
    //! coroutine, which is awaited; both may refer to the caller's locals, since the caller awaits.
    template<typename T, typename OnSuccess, typename OnFailure>
    QCoro::Task<> then(QCoro::Task<T> task, OnSuccess onSuccess, OnFailure onFailure) const;

    //! Routes a failure the caller caught itself: logged as then() logs it, and its sentence handed
    //! to `onFailure` while the work is still current. Nothing for a null failure or a cancellation
    //! (which the caller passes on).
    template<typename OnFailure>
    QCoro::Task<> fail(std::exception_ptr failure, OnFailure onFailure) const;

private:
    //! The sentence to show for `failure`, filtered, or none once the work is stale.
    QCoro::Task<std::optional<QString>> sentenceFor(std::exception_ptr failure) const;

    template<typename F, typename... Args>
    static QCoro::Task<> call(F &f, Args... args)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F &, Args...>>) {
            std::invoke(f, std::move(args)...);
        } else {
            auto running = std::invoke(f, std::move(args)...);
            co_await std::move(running);
        }
        co_return;
    }

    Guard m_guard;
    const QLoggingCategory *m_category;
    QString m_what;
    SentenceFilter m_filter;
};

template<typename T, typename OnSuccess, typename OnFailure>
QCoro::Task<> Work::then(QCoro::Task<T> task, OnSuccess onSuccess, OnFailure onFailure) const
{
    // Copied before the first suspension: the caller's Work may be a temporary.
    const Work work = *this;
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!work)
                co_return;
            auto succeeding = call(onSuccess);
            co_await std::move(succeeding);
        } else {
            T value = co_await std::move(task);
            if (!work)
                co_return;
            auto succeeding = call(onSuccess, std::move(value));
            co_await std::move(succeeding);
        }
        co_return;
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    auto failing = work.fail(std::move(failure), std::move(onFailure));
    co_await std::move(failing);
}

template<typename OnFailure>
QCoro::Task<> Work::fail(std::exception_ptr failure, OnFailure onFailure) const
{
    const Work work = *this;
    auto phrasing = work.sentenceFor(std::move(failure));
    const std::optional<QString> sentence = co_await std::move(phrasing);
    if (!sentence)
        co_return;
    auto failing = call(onFailure, *sentence);
    co_await std::move(failing);
}

} // namespace async
