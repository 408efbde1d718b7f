#pragma once

#include "foundation/AsyncGuard.h"
#include "foundation/AsyncSignals.h"
#include "foundation/Files.h"
#include "foundation/Json.h"

#include <QFuture>
#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

//! Reads the cache file at `path` and decodes a T, leniently: a missing file is none, and so is a
//! damaged one (logged under `category`: the next sync rebuilds it). For a store's worker.
template <class T>
std::optional<T> decodeCacheFile(const QString &path, const QLoggingCategory &category)
{
    // Mapped with the room behind the bytes that lets the parser read them in place: a cache is
    // parsed once, and copying it into fresh memory first cost as much as the parse.
    const std::optional<files::MappedFile> file = files::mapIfPresent(path, json::roomForParse);
    if (!file)
        return std::nullopt;
    try {
        return json::decode<T>(json::PaddedBytes{file->bytes(), file->roomBehind()});
    } catch (const json::DecodeError &error) {
        qCInfo(category) << "Ignoring an unreadable cache file:" << error.message();
        return std::nullopt;
    }
}

//! A store's reads of its cache files, one per key (an organisation's login), each decoded on a
//! worker; a read asked for while one of the same key is under way joins it. The result always
//! arrives on a later turn of the event loop, never in the middle of the caller's own work.
//! Main thread only; owned by its store.
template <class T>
class SharedCacheReads final
{
public:
    //! Reads and decodes one file on a worker; none for a missing or damaged file.
    using Read = std::function<std::optional<T>(const QString &path)>;

    //! What the read of `key` gave. `alive` watches the owner, which holds this object: once the
    //! owner is gone the read ends with none and touches nothing of it; the worker's result is
    //! dropped.
    QCoro::Task<std::optional<T>> read(QString key, QString path, Read decode, async::Guard alive)
    {
        QFuture<std::optional<T>> reading = m_reads.value(key);
        const bool started = !reading.isValid();
        if (started) {
            reading = QtConcurrent::run(std::move(decode), std::move(path));
            m_reads.insert(key, reading);
        }
        auto finishing = async::settled(reading);
        co_await std::move(finishing);
        if (!alive.ownerAlive())
            co_return std::nullopt;
        if (started)
            m_reads.remove(key);
        co_return reading.result();
    }

    //! Forgets the reads under way: a later read starts afresh (a clear).
    void clear() { m_reads.clear(); }

private:
    QHash<QString, QFuture<std::optional<T>>> m_reads;
};
