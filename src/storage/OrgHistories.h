#pragma once

#include "foundation/AsyncGuard.h"
#include "foundation/FirstFrameGate.h"
#include "foundation/Memory.h"
#include "storage/CacheWriteQueue.h"
#include "storage/SharedCacheReads.h"
#include "storage/StorageSettings.h"

#include <QFileInfo>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

//! What a store keeps of each organisation's cache file: the decoded values by login, a revision
//! per login that every change bumps, and the shared reads that fill them from disk. The base of
//! the history stores (OrgHistoryStore) owns one beside the generation, errors and folder, and the
//! store says what changed through its own signals. Main thread only.
template <class T>
class OrgHistories final
{
public:
    using Read = typename SharedCacheReads<T>::Read;

    const QHash<QString, T> &all() const { return m_values; }
    bool contains(const QString &login) const { return m_values.contains(login); }
    bool isEmpty() const { return m_values.isEmpty(); }
    quint64 revision(const QString &login) const { return m_revisions.value(login, 0); }

    const T *find(const QString &login) const
    {
        const auto it = m_values.constFind(login);
        return it == m_values.cend() ? nullptr : &*it;
    }

    //! For a change in place; the caller bumps the revision with changed() once it is done.
    T *findToChange(const QString &login)
    {
        const auto it = m_values.find(login);
        return it == m_values.end() ? nullptr : &*it;
    }

    //! Holds `value` for `login` in place of what was there.
    void put(const QString &login, T value)
    {
        replace(login, std::move(value));
        changed(login);
    }

    //! put() without moving the revision on. What was there is freed on a worker: a large
    //! organisation's history is thousands of records, longer than a frame to free here. Moved in,
    //! never copied (QHash::insert would copy it).
    void replace(const QString &login, T value)
    {
        if (const auto it = m_values.find(login); it != m_values.end())
            memory::letGoOnWorker(std::exchange(*it, std::move(value)));
        else
            m_values.emplace(login, std::move(value));
    }

    void changed(const QString &login) { ++m_revisions[login]; }

    //! Reads `login`'s file at `path` unless a value is held (a missing file settles at once,
    //! without a worker), once a launch's first frame is drawn. True when the value read was put: not when the file was missing or
    //! damaged, nor when a value landed (a sync) or `guard` went stale (a clear) meanwhile, both of
    //! which win.
    QCoro::Task<bool> load(QString login, QString path, Read decode, async::Guard guard)
    {
        if (m_values.contains(login) || !QFileInfo::exists(path))
            co_return false;
        // A launch's first frame is made first (see FirstFrameGate.h).
        if (firstframegate::isHeld()) {
            auto opening = firstframegate::opened();
            co_await std::move(opening);
            if (!guard.ownerAlive() || !guard || m_values.contains(login))
                co_return false;
        }
        auto reading = m_loads.read(login, std::move(path), std::move(decode), guard);
        std::optional<T> loaded = co_await std::move(reading);
        if (!guard.ownerAlive() || !loaded || !guard || m_values.contains(login))
            co_return false;
        put(login, std::move(*loaded));
        co_return true;
    }

    //! The write of `login`'s value to `path` for the cache write queue; none without a value. The
    //! worker's copy shares the records with memory: a change made meanwhile copies the map once,
    //! not every record.
    std::optional<CacheWriteQueue::Job> writeJob(const QString &login, const QString &path) const
    {
        const auto it = m_values.constFind(login);
        if (it == m_values.cend())
            return std::nullopt;
        return CacheWriteQueue::Job{path, [value = *it] { return json::encode(value); }};
    }

    //! Forgets every value and the reads under way; every revision moves on, so nothing computed
    //! from a forgotten value passes for current. True when any value was held.
    bool clear()
    {
        m_loads.clear();
        const bool held = !m_values.isEmpty();
        m_values.clear();
        for (auto it = m_revisions.begin(); it != m_revisions.end(); ++it)
            ++it.value();
        return held;
    }

private:
    QHash<QString, T> m_values;
    QHash<QString, quint64> m_revisions;
    SharedCacheReads<T> m_loads;
};

namespace storage {

//! Deletes a store's cache folder inside the data folder after its memory was emptied; a folder
//! that stays is logged under `category`, and the next clear tries again.
inline void removeCacheFolder(const QString &folder, const QLoggingCategory &category)
{
    const Removal removal = removeInsideDataFolder(folder);
    if (removal == Removal::Failed || removal == Removal::Refused)
        qCWarning(category) << "A cache folder could not be deleted:" << QFileInfo(folder).fileName();
}

} // namespace storage
