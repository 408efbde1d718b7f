#pragma once

// What every store's asynchronous work repeats, in one place:
//
//     QCoro::Task<> IssueStore::refresh(QString org, CancellationToken token)
//     {
//         const async::Guard guard(this, m_generation); // bumped by signOut() and clearCache()
//         std::exception_ptr failure;
//         try {
//             auto fetching = m_api.fetchIssues(org, token);
//             RawIssuePage page = co_await std::move(fetching);
//             if (!guard)          // the store is gone, or was signed out or cleared meanwhile:
//                 co_return;       // write nothing
//             apply(org, std::move(page));
//         } catch (const CancelledError &) {
//             throw;               // the caller's to hear; nothing shows it
//         } catch (...) {
//             failure = std::current_exception();
//         }
//         if (const std::optional<QString> sentence = guard.report(failure, lcOrg(), u"refreshing issues"))
//             setError(org, *sentence);
//     }
//
// and, for work started from plain code that nobody awaits (a click, a show event):
//
//     async::detach(m_orgs.loadOrganisations(), lcApp(), QStringLiteral("reloading the organisations"));

#include "foundation/Async.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <exception>
#include <memory>
#include <optional>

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

//! Ends `lifetime` when `owner` is destroyed, once no Guard of it reads it as alive: the owner's
//! work still waiting wakes at once with CancelledError, finds its guard gone and touches nothing
//! of the owner. Cancelling the token in the owner's destructor instead would wake the work on a
//! later turn of the event loop, which may never come, or inside the destructor while its guards
//! still read the owner as alive.
//!
//! A widget is the exception: QWidget's destructor says it is destroyed while its guards still
//! read it as alive. Work of a widget therefore also stops once `lifetime.endsAtOnce()`.
void endWithOwner(const QObject *owner, CancellationToken lifetime);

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
