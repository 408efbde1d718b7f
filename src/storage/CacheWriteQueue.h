#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "foundation/WriteRetry.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

//! The writes of a store's cache files, one file per key (an organisation's login), off the main
//! thread and coalesced: a change marks the file out of date, and the next turn of the event loop
//! starts one write of the latest state, with at most one under way per file and one more after
//! it. dropAll() (a clear) drops the writes still waiting and waits for the one under way, so no
//! file comes back after its folder has gone. A write that fails is logged and kept as the key's
//! error until a later one succeeds; the queue writes the key's latest state again by itself a
//! while later (`WriteRetry`), so what could not be written reaches the disk once it can.
//!
//! Owned by its store, declared after what the jobs read, so it goes first. Main thread only.
class CacheWriteQueue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CacheWriteQueue)

public:
    //! Writes one file; throws an AppError (FileError) when it cannot. Runs on a worker.
    using Writer = std::function<void(const QString &path, const QByteArray &bytes)>;
    //! One write, made on the main thread when it starts: the file, and what encodes the state of
    //! that moment on the worker (a copy the function holds); no function: the file is removed,
    //! in its turn among the writes of its key.
    struct Job
    {
        QString path;
        std::function<QByteArray()> encode;
    };
    //! The job of a key's write; none when there is nothing to write any more.
    using JobFor = std::function<std::optional<Job>(const QString &key)>;
    using Category = const QLoggingCategory &(*)();

    CacheWriteQueue(Writer writer, JobFor jobFor, Category category, QObject *parent = nullptr);
    //! Waits for the writes under way and writes what is still out of date.
    ~CacheWriteQueue() override;

    //! The key's state changed: one write of it follows.
    void markChanged(const QString &key);
    //! Whether a write of the key is waiting or under way.
    bool isWriting(const QString &key) const;
    //! Ends once every write queued for the key so far has ended (written, failed or dropped).
    QCoro::Task<> written(QString key);
    //! Why the key's file could not be written the last time; none once a write has succeeded since.
    std::optional<QString> error(const QString &key) const;
    //! Drops the writes still waiting, waits for the one under way and forgets the errors.
    void dropAll();

Q_SIGNALS:
    //! A write of the key's file ended (an empty key: every write was dropped).
    void writeEnded(const QString &key);
    void errorChanged(const QString &key);

private:
    struct Outcome
    {
        enum class Kind : quint8 { Written, Dropped, Failed };
        Kind kind = Kind::Written;
        QString sentence;
    };
    struct Writes
    {
        bool scheduled = false;
        bool dirty = false;
        std::optional<QFuture<Outcome>> running;
        //! Tells the end of the write under way from that of one a clear dropped.
        quint64 serial = 0;
    };

    void start(const QString &key);
    void finished(const QString &key, quint64 serial, const Outcome &outcome);
    void setError(const QString &key, std::optional<QString> sentence);
    static Outcome write(const Job &job, const Writer &writer,
                         const std::shared_ptr<const std::atomic<quint64>> &generation, quint64 startedIn);

    Writer m_writer;
    JobFor m_jobFor;
    Category m_category;
    QHash<QString, Writes> m_writes;
    QHash<QString, QString> m_errors;
    //! The next try of each key whose last write failed.
    std::map<QString, std::unique_ptr<WriteRetry>> m_retries;
    void retryLater(const QString &key);
    quint64 m_serial = 0;
    // Advanced by dropAll(): a write queued before it is dropped on its worker.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
};
