#include "foundation/AsyncWork.h"

#include "foundation/Errors.h"

#include <utility>

namespace {

// How a task failed, as the log and the user see it.
struct Failure
{
    enum class Kind : quint8
    {
        None,
        Cancelled,
        App,     // an AppError: its sentence is written for the user
        Unknown, // anything else: its text is for the log only
    };
    Kind kind = Kind::None;
    QString text;
};

Failure classify(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError &) {
        return {Failure::Kind::Cancelled, {}};
    } catch (const AppError &appError) {
        return {Failure::Kind::App, appError.message()};
    } catch (const std::exception &other) {
        return {Failure::Kind::Unknown, QString::fromUtf8(other.what())};
    } catch (...) {
        return {Failure::Kind::Unknown, QStringLiteral("an exception of unknown type")};
    }
}

// Logs `failure` as the outcome of `what`; the sentence to show, when there is one.
std::optional<QString> logAndPhrase(const Failure &failure, const QLoggingCategory &category, QStringView what)
{
    switch (failure.kind) {
    case Failure::Kind::None:
        return std::nullopt;
    case Failure::Kind::Cancelled:
        qCDebug(category).noquote() << what << "cancelled";
        return std::nullopt;
    case Failure::Kind::App:
        qCWarning(category).noquote() << what << "failed:" << failure.text;
        return failure.text;
    case Failure::Kind::Unknown:
        qCWarning(category).noquote() << what << "failed unexpectedly:" << failure.text;
        return async::genericFailureSentence();
    }
    return std::nullopt;
}

} // namespace

namespace async {

Generation::Generation()
    : m_value(std::make_shared<quint64>(0))
{
}

Guard::Guard(const QObject *owner)
    : m_owner(owner)
{
}

Guard::Guard(const QObject *owner, const Generation &generation)
    : m_owner(owner)
    , m_generation(generation.m_value)
    , m_startedIn(*generation.m_value)
{
}

bool Guard::isCurrent() const noexcept
{
    return !m_owner.isNull() && (!m_generation || *m_generation == m_startedIn);
}

std::optional<QString> Guard::report(const std::exception_ptr &error, const QLoggingCategory &category,
                                     QStringView what) const
{
    std::optional<QString> sentence = logAndPhrase(classify(error), category, what);
    if (!isCurrent())
        return std::nullopt;
    return sentence;
}

Work::Work(const QObject *owner, const Generation &generation, const QLoggingCategory &category, QString what,
           SentenceFilter filter)
    : m_guard(owner, generation)
    , m_category(&category)
    , m_what(std::move(what))
    , m_filter(std::move(filter))
{
}

Work::Work(const QObject *owner, const QLoggingCategory &category, QString what)
    : m_guard(owner)
    , m_category(&category)
    , m_what(std::move(what))
{
}

Work::Work(Guard guard, const QLoggingCategory &category, QString what, SentenceFilter filter)
    : m_guard(std::move(guard))
    , m_category(&category)
    , m_what(std::move(what))
    , m_filter(std::move(filter))
{
}

QCoro::Task<std::optional<QString>> Work::sentenceFor(std::exception_ptr failure) const
{
    // The category is one of the program's own, which live as long as the program.
    const Work work = *this;
    std::optional<QString> sentence = work.m_guard.report(failure, *work.m_category, work.m_what);
    if (!sentence)
        co_return std::nullopt;
    if (work.m_filter) {
        auto filtering = work.m_filter(std::move(failure), std::move(sentence));
        sentence = co_await std::move(filtering);
    }
    if (!work.m_guard)
        co_return std::nullopt;
    co_return sentence;
}

void endWithOwner(const QObject *owner, CancellationToken lifetime)
{
    // No context object: the connection goes with its sender. destroyed() comes from ~QObject,
    // after every QPointer to the owner reads null.
    QObject::connect(owner, &QObject::destroyed, [lifetime = std::move(lifetime)] { lifetime.end(); });
}

std::optional<QString> failureSentence(const std::exception_ptr &error, const QLoggingCategory &category)
{
    const Failure failure = classify(error);
    if (failure.kind == Failure::Kind::Unknown) {
        qCWarning(category).noquote() << "unexpected failure:" << failure.text;
        return genericFailureSentence();
    }
    if (failure.kind == Failure::Kind::App)
        return failure.text;
    return std::nullopt;
}

const QString &genericFailureSentence()
{
    static const QString sentence = QStringLiteral("Something went wrong.");
    return sentence;
}

QCoro::Task<> logged(QCoro::Task<> task, const QLoggingCategory &category, QString what)
{
    // The category is one of the program's own, which live as long as the program.
    const QLoggingCategory *const into = &category;
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    logAndPhrase(classify(failure), *into, what);
}

void detach(QCoro::Task<> task, const QLoggingCategory &category, QString what)
{
    // The returned task is dropped on purpose: QCoro lets the coroutine run on to its end.
    logged(std::move(task), category, std::move(what));
}

} // namespace async
