#include "issuetext/IssueTextIndex.h"

#include "foundation/AsyncSignals.h"
#include "foundation/Files.h"
#include "issuetext/IssueTextDatabase.h"
#include "issuetext/IssueTextLogging.h"
#include "issuetext/MatchExpression.h"

#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>



namespace {

//! How an operation ended on the worker, handed back to the main thread.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    //! Whether the database was open when the operation ended.
    bool open = false;
    //! How many times the database had been begun again after damage by then.
    int rebuilt = 0;
};

//! The result of an operation that gives nothing back.
struct Done
{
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
    QFuture<Outcome<T>> future = QtConcurrent::run(&m_worker, [database = m_database, work = std::move(work)] {
        Outcome<T> outcome;
        try {
            outcome.value.emplace(work(*database));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        outcome.open = database->isOpen();
        outcome.rebuilt = database->rebuilt();
        return outcome;
    });
    const QPointer<IssueTextIndex> self(this);
    // Settled, so the result always arrives on a later turn of the event loop, even when the worker
    // was done before this coroutine got here.
    auto finishing = async::settled(future);
    co_await std::move(finishing);
    Outcome<T> outcome = future.takeResult();
    if (self)
        self->noteOutcome(outcome.error, outcome.open, outcome.rebuilt);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

void IssueTextIndex::noteOutcome(const std::exception_ptr &error, bool open, int rebuilt)
{
    if (rebuilt > m_rebuilt) {
        m_rebuilt = rebuilt;
        Q_EMIT this->rebuilt();
    }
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

void IssueTextIndex::setMergeAfter(qint64 rows)
{
    QFuture<void> setting
        = QtConcurrent::run(&m_worker, [database = m_database, rows] { database->setMergeAfter(rows); });
    Q_UNUSED(setting) // ordered before the operations that follow; nothing waits for it
}

QCoro::Task<> IssueTextIndex::markSynced(QString org, QDateTime at)
{
    auto writing = onWorker<bool>([org = std::move(org), at = std::move(at)](IssueTextDatabase &database) {
        database.markSynced(org, at);
        return database.wantsMerge();
    });
    if (co_await std::move(writing))
        co_await merge();
}

QCoro::Task<> IssueTextIndex::merge()
{
    // About 2 MB a step: a few tens of milliseconds that a search asked meanwhile waits at most.
    constexpr int pagesPerStep = 500;
    const QPointer<IssueTextIndex> self(this);
    for (bool more = true; more && self;) {
        try {
            auto merging = onWorker<bool>([](IssueTextDatabase &database) { return database.mergeStep(pagesPerStep); });
            more = co_await std::move(merging);
        } catch (const IssueTextError &) {
            // Logged as it came back; the next complete pass tries again.
            co_return;
        }
    }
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
