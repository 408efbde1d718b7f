#include "issuetext/IssueTextIndex.h"

#include "foundation/Files.h"
#include "issuetext/IssueTextDatabase.h"
#include "issuetext/IssueTextLogging.h"
#include "issuetext/MatchExpression.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>

namespace {

//! How an operation ended on the worker, handed back to the main thread.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    //! Whether the database was open when the operation ended.
    bool open = false;
};

//! The result of an operation that gives nothing back.
struct Done
{
};

//! An operation on its way back: the worker fills in the outcome, then posts one call to the main
//! thread, which resumes the coroutine waiting for it. One wake-up of the main thread, and no
//! event-loop turn more than that.
template<typename T>
struct Handover
{
    Outcome<T> outcome;
    // The main thread's alone.
    bool arrived = false;
    std::coroutine_handle<> waiting;

    //! On the worker, once the outcome is in.
    static void post(const std::shared_ptr<Handover> &handover)
    {
        // The application outlives the index, whose result may still be awaited after it is gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handover] {
                handover->arrived = true;
                if (const std::coroutine_handle<> waiting = std::exchange(handover->waiting, {}))
                    waiting.resume();
            },
            Qt::QueuedConnection);
    }
};

//! Awaits a handover. A coroutine destroyed while it waits is not resumed when the outcome comes.
template<typename T>
class Arrival final
{
public:
    explicit Arrival(std::shared_ptr<Handover<T>> handover)
        : m_handover(std::move(handover))
    {
    }
    ~Arrival() { m_handover->waiting = {}; }
    Q_DISABLE_COPY_MOVE(Arrival)

    struct Awaiter
    {
        Handover<T> *handover;
        bool await_ready() const noexcept { return handover->arrived; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { handover->waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() noexcept { return Awaiter{m_handover.get()}; }

private:
    std::shared_ptr<Handover<T>> m_handover;
};

} // namespace

QString IssueTextIndex::defaultPath()
{
    return QDir(files::bundleFolder()).filePath(fileName);
}

IssueTextIndex::IssueTextIndex(QObject *parent)
    : IssueTextIndex(defaultPath(), parent)
{
}

IssueTextIndex::IssueTextIndex(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_database(std::make_shared<IssueTextDatabase>(path))
{
    // One thread, kept for the index's life: the connection is only ever used there, one
    // operation at a time, in the order they were asked for.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_worker.setObjectName(QStringLiteral("IssueText"));
}

IssueTextIndex::~IssueTextIndex()
{
    // Closed on its own thread, after everything already asked for.
    QFuture<void> closing = QtConcurrent::run(&m_worker, [database = m_database] { database->close(); });
    closing.waitForFinished();
    m_worker.waitForDone();
}

std::optional<QString> IssueTextIndex::unavailableSentence() const
{
    if (!m_unavailable)
        return std::nullopt;
    return IssueTextError::sentence(IssueTextError::Reason::Unavailable);
}

void IssueTextIndex::setLockWait(int milliseconds)
{
    QFuture<void> setting
        = QtConcurrent::run(&m_worker, [database = m_database, milliseconds] { database->setLockWait(milliseconds); });
    Q_UNUSED(setting) // ordered before the operations that follow; nothing waits for it
}

template<typename T, typename Work>
QCoro::Task<T> IssueTextIndex::onWorker(Work work)
{
    auto handover = std::make_shared<Handover<T>>();
    m_worker.start([database = m_database, work = std::move(work), handover] {
        Outcome<T> &outcome = handover->outcome;
        try {
            outcome.value.emplace(work(*database));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        outcome.open = database->isOpen();
        Handover<T>::post(handover);
    });
    const QPointer<IssueTextIndex> self(this);
    // Always on a later turn of the event loop, even when the worker was done before this
    // coroutine got here: the result is a posted call.
    Arrival<T> arrival(handover);
    co_await arrival;
    Outcome<T> outcome = std::move(handover->outcome);
    if (self)
        self->noteOutcome(outcome.error, outcome.open);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

void IssueTextIndex::noteOutcome(const std::exception_ptr &error, bool open)
{
    bool unavailable = false;
    QString detail;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const IssueTextError &failure) {
            unavailable = failure.reason() == IssueTextError::Reason::Unavailable;
            detail = failure.detail();
            if (!unavailable)
                qCWarning(lcIssueText).noquote() << failure.message() << "SQLite:" << detail;
        } catch (...) {
            // Not the database's: the caller hears of it.
        }
    }
    if (unavailable && !m_unavailable) {
        // Said once, not on every operation that finds it still closed.
        m_unavailable = true;
        qCWarning(lcIssueText).noquote() << "The issue text index at" << m_path << "cannot be opened:" << detail;
        Q_EMIT availabilityChanged();
    } else if (!unavailable && open && m_unavailable) {
        m_unavailable = false;
        qCInfo(lcIssueText).noquote() << "The issue text index at" << m_path << "is open again";
        Q_EMIT availabilityChanged();
    }
}

QCoro::Task<> IssueTextIndex::open()
{
    auto opening = onWorker<Done>([](IssueTextDatabase &database) {
        database.open();
        return Done{};
    });
    co_await std::move(opening);
}

QCoro::Task<> IssueTextIndex::write(QList<IssueText> texts)
{
    auto writing = onWorker<Done>([texts = std::move(texts)](IssueTextDatabase &database) {
        database.write(texts);
        return Done{};
    });
    co_await std::move(writing);
}

QCoro::Task<> IssueTextIndex::remove(QStringList ids)
{
    auto removing = onWorker<Done>([ids = std::move(ids)](IssueTextDatabase &database) {
        database.remove(ids);
        return Done{};
    });
    co_await std::move(removing);
}

QCoro::Task<QSet<QString>> IssueTextIndex::ids(QString org)
{
    auto reading = onWorker<QSet<QString>>([org = std::move(org)](IssueTextDatabase &database) {
        return database.ids(org);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QDateTime>> IssueTextIndex::syncedAt(QString org)
{
    auto reading = onWorker<std::optional<QDateTime>>([org = std::move(org)](IssueTextDatabase &database) {
        return database.syncedAt(org);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> IssueTextIndex::markSynced(QString org, QDateTime at)
{
    auto writing = onWorker<Done>([org = std::move(org), at = std::move(at)](IssueTextDatabase &database) {
        database.markSynced(org, at);
        return Done{};
    });
    co_await std::move(writing);
}

QCoro::Task<QList<IssueTextHit>> IssueTextIndex::search(QString org, QString typed, int limit)
{
    std::optional<QStringList> phrases = issuetext::matchPhrases(typed);
    if (!phrases || limit <= 0)
        co_return QList<IssueTextHit>{};
    auto searching = onWorker<QList<IssueTextHit>>(
        [org = std::move(org), phrases = std::move(*phrases), limit](IssueTextDatabase &database) {
            return database.search(phrases, org, limit);
        });
    co_return co_await std::move(searching);
}

QCoro::Task<> IssueTextIndex::erase()
{
    auto erasing = onWorker<Done>([](IssueTextDatabase &database) {
        database.erase();
        return Done{};
    });
    co_await std::move(erasing);
}
