#include "storage/CacheWriteQueue.h"

#include "foundation/AsyncGuard.h"
#include "foundation/AsyncSignals.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

void removeFile(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileError(QStringLiteral("Couldn't remove “%1”: %2.").arg(QDir::toNativeSeparators(path), file.errorString()), path);
}

} // namespace

CacheWriteQueue::CacheWriteQueue(Writer writer, JobFor jobFor, Category category, QObject *parent)
    : QObject(parent)
    , m_writer(std::move(writer))
    , m_jobFor(std::move(jobFor))
    , m_category(category)
{
}

CacheWriteQueue::~CacheWriteQueue()
{
    // What waits for the next turn of the event loop would be lost: it is written now, after the
    // write under way, and so is what failed last time and waits for its next try.
    QStringList keys;
    for (auto it = m_writes.begin(); it != m_writes.end(); ++it) {
        if (it->running)
            it->running->waitForFinished();
        if (it->dirty)
            keys.append(it.key());
    }
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it)
        if (!keys.contains(it.key()))
            keys.append(it.key());
    for (const QString &key : std::as_const(keys)) {
        const std::optional<Job> job = m_jobFor(key);
        if (!job)
            continue;
        const Outcome outcome = write(*job, m_writer, m_generation, m_generation->load());
        if (outcome.kind == Outcome::Kind::Failed)
            qCWarning(m_category) << "The cache of" << key << "could not be written:" << outcome.sentence;
    }
}

void CacheWriteQueue::markChanged(const QString &key)
{
    Writes &writes = m_writes[key];
    writes.dirty = true;
    if (writes.scheduled || writes.running)
        return; // the write waiting or under way is followed by one of the latest state
    writes.scheduled = true;
    // On the next turn of the event loop, so that every change made in this one goes in one write.
    QMetaObject::invokeMethod(this, [this, key] { start(key); }, Qt::QueuedConnection);
}

bool CacheWriteQueue::isWriting(const QString &key) const
{
    const auto it = m_writes.constFind(key);
    return it != m_writes.cend() && (it->scheduled || it->running);
}

std::optional<QString> CacheWriteQueue::error(const QString &key) const
{
    const auto it = m_errors.constFind(key);
    return it == m_errors.cend() ? std::nullopt : std::optional<QString>(*it);
}

void CacheWriteQueue::setError(const QString &key, std::optional<QString> sentence)
{
    if (!sentence) {
        if (m_errors.remove(key) == 0)
            return;
    } else {
        const auto it = m_errors.constFind(key);
        if (it != m_errors.cend() && *it == *sentence)
            return;
        m_errors.insert(key, *sentence);
    }
    Q_EMIT errorChanged(key);
}

void CacheWriteQueue::start(const QString &key)
{
    const auto found = m_writes.find(key);
    if (found == m_writes.end() || !found->scheduled)
        return; // dropped meanwhile
    found->scheduled = false;
    found->dirty = false;
    std::optional<Job> job = m_jobFor(key);
    if (!job) {
        m_writes.erase(found);
        Q_EMIT writeEnded(key);
        return;
    }
    found->running = QtConcurrent::run(write, std::move(*job), m_writer, m_generation, m_generation->load());
    found->serial = ++m_serial;
    // Heard through a watcher: a continuation attached while the worker finishes can deadlock in
    // this version of Qt.
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, serial = found->serial] {
        watcher->deleteLater();
        finished(key, serial, watcher->result());
    });
    watcher->setFuture(*found->running);
}

void CacheWriteQueue::finished(const QString &key, quint64 serial, const Outcome &outcome)
{
    const auto found = m_writes.find(key);
    if (found == m_writes.end() || found->serial != serial)
        return; // a clear took it over
    found->running.reset();
    if (outcome.kind == Outcome::Kind::Written) {
        m_retries.erase(key);
        setError(key, std::nullopt);
    } else if (outcome.kind == Outcome::Kind::Failed) {
        qCWarning(m_category) << "The cache of" << key << "could not be written:" << outcome.sentence;
        setError(key, outcome.sentence);
        if (!found->dirty)
            retryLater(key);
    }
    if (found->dirty) {
        found->scheduled = true;
        QMetaObject::invokeMethod(this, [this, key] { start(key); }, Qt::QueuedConnection);
    } else {
        m_writes.erase(found);
    }
    Q_EMIT writeEnded(key);
}

CacheWriteQueue::Outcome CacheWriteQueue::write(const Job &job, const Writer &writer,
                                                const std::shared_ptr<const std::atomic<quint64>> &generation,
                                                quint64 startedIn)
{
    // A write that a clear overtook is dropped, before encoding and again before writing.
    if (generation->load() != startedIn)
        return {Outcome::Kind::Dropped, {}};
    try {
        if (!job.encode) {
            removeFile(job.path);
            return {Outcome::Kind::Written, {}};
        }
        const QByteArray bytes = job.encode();
        if (generation->load() != startedIn)
            return {Outcome::Kind::Dropped, {}};
        writer(job.path, bytes);
    } catch (const AppError &error) {
        return {Outcome::Kind::Failed, error.message()};
    }
    return {Outcome::Kind::Written, {}};
}

void CacheWriteQueue::retryLater(const QString &key)
{
    auto it = m_retries.find(key);
    if (it == m_retries.end()) {
        it = m_retries.emplace(key, std::make_unique<WriteRetry>(this, [this, key] {
                 // A clear or a write that worked meanwhile leaves nothing to try again.
                 if (m_errors.contains(key))
                     markChanged(key);
             })).first;
    }
    it->second->failed();
}

QCoro::Task<> CacheWriteQueue::written(QString key)
{
    const async::Guard alive(this);
    while (alive && isWriting(key)) {
        async::Emission ended(this, &CacheWriteQueue::writeEnded);
        co_await ended;
    }
}

void CacheWriteQueue::dropAll()
{
    ++*m_generation;
    QHash<QString, Writes> writes = std::exchange(m_writes, {});
    for (Writes &write : writes) {
        if (write.running)
            write.running->waitForFinished();
    }
    m_retries.clear();
    const QStringList failed = m_errors.keys();
    m_errors.clear();
    for (const QString &key : failed)
        Q_EMIT errorChanged(key);
    if (!writes.isEmpty())
        Q_EMIT writeEnded(QString());
}
