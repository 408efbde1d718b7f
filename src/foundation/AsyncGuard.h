#pragma once

// What every store's asynchronous work repeats, in one place. A piece of store work is bound to its
// owner and its generation once, and its awaited value is handed on only while they hold:
//
//     QCoro::Task<> IssueStore::refresh(QString org, CancellationToken token)
//     {
//         const async::Work work(this, m_generation, lcOrg(), u"refreshing issues");
//         auto fetching = m_api.fetchIssues(org, token);
//         auto refreshing = work.then(
//             std::move(fetching),
//             [&](RawIssuePage page) { apply(org, std::move(page)); }, // still current: write
//             [&](const QString &sentence) { setError(org, sentence); }); // logged; the user's sentence
//         co_await std::move(refreshing);                            // a cancellation passes through
//     }
//
// Work that then() does not fit catches by hand and routes what it caught with work.fail(). Under
// both lies the Guard, for work that only needs to know whether it may still write; and, for work
// started from plain code that nobody awaits (a click, a show event):
//
//     async::detach(m_orgs.loadOrganisations(), lcApp(), QStringLiteral("reloading the organisations"));

#include "foundation/Errors.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace async {

//! A store's generation: sign-out and clear bump it, so that work started before writes nothing
//! when it resumes. Main thread only.
class Generation final
{
public:
    Generation();

    //! Every Guard made before this call stops being current.
    void bump() noexcept { ++*m_value; }

private:
    friend class Guard;
    std::shared_ptr<quint64> m_value;
};

//! What a coroutine of a store holds to tell, after each co_await, whether it may still write: its
//! owner still exists and, when the guard watches a generation, nobody bumped it meanwhile. Made
//! at the start of the work and kept by value in the coroutine's frame; it never touches the
//! owner, so it stays safe to ask after the owner is gone.
class Guard final
{
public:
    //! Work that only needs `owner` to still exist.
    explicit Guard(const QObject *owner);
    //! Work that also ends with the generation it started in.
    Guard(const QObject *owner, const Generation &generation);

    //! The owner still exists (whatever happened to the generation): time to undo what the work
    //! itself set up, such as a "loading" flag.
    bool ownerAlive() const noexcept { return !m_owner.isNull(); }
    //! The owner still exists and the generation is the one the work started in: it may write.
    bool isCurrent() const noexcept;
    explicit operator bool() const noexcept { return isCurrent(); }

    //! Routes how the work ended. `error` is null when it succeeded; then nothing happens. Otherwise
    //! the failure is logged under `category` as "<what> failed: …" (a cancellation only at debug
    //! level), and the sentence to show comes back: none for a cancellation or once the guard is no
    //! longer current, an AppError's message(), and the generic sentence for anything else.
    std::optional<QString> report(const std::exception_ptr &error, const QLoggingCategory &category,
                                  QStringView what) const;

private:
    QPointer<const QObject> m_owner;
    std::shared_ptr<const quint64> m_generation;
    quint64 m_startedIn = 0;
};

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

//! The sentence the user reads for a failure: none for no error or a cancellation, an AppError's
//! message(), and genericFailureSentence() for anything else, whose own text was written for
//! programmers and may say anything: it is logged under `category` instead of shown.
std::optional<QString> failureSentence(const std::exception_ptr &error, const QLoggingCategory &category);

//! What the user reads when something failed that no typed error describes.
const QString &genericFailureSentence();

//! `task`, with a failure nobody caught logged under `category` as "<what> failed: …" (a
//! cancellation only at debug level) instead of passed on: it always succeeds. For work whose
//! outcome its starter does not act on.
QCoro::Task<> logged(QCoro::Task<> task, const QLoggingCategory &category, QString what);

//! Lets `task` run on with nobody awaiting it, logged() so that a failure is not lost with it.
//! The task must not depend on its starter: it holds what it uses by value, and guards its owner.
void detach(QCoro::Task<> task, const QLoggingCategory &category, QString what);

} // namespace async
