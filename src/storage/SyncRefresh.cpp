#include "storage/SyncRefresh.h"

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"

ManualRefresh::ManualRefresh(QObject *parent)
    : QObject(parent)
{
}

void ManualRefresh::add(QString name, Refresh refresh)
{
    m_entries.push_back({std::move(name), std::move(refresh)});
}

QStringList ManualRefresh::names() const
{
    QStringList listed;
    for (const Entry &entry : m_entries)
        listed.push_back(entry.name);
    return listed;
}

QCoro::Task<> ManualRefresh::refresh(Request request)
{
    // A copy: the refresh outlives the footer that started it, and a store registered meanwhile
    // joins the next refresh.
    const QList<Entry> entries = m_entries;
    TaskGroup group;
    for (const Entry &entry : entries)
        group.spawn(runOne(entry, request));
    co_await group.wait();
}

QCoro::Task<> ManualRefresh::runOne(Entry entry, Request request)
{
    // `entry` lives in this frame, so a registered lambda's captures outlive its coroutine. Every
    // failure stops here, logged: the stores record their own outcomes, and one must not cancel
    // the rest. Tasks are made before they are awaited: GCC 12 may destroy temporaries of an
    // awaited expression twice.
    QCoro::Task<> work = entry.refresh(std::move(request));
    QCoro::Task<> logged = async::logged(std::move(work), lcStorage(), QStringLiteral("the refresh of ") + entry.name);
    co_await std::move(logged);
}

void ManualRefresh::setFetchDays(std::function<qint64(int windowDays)> fetchDays)
{
    m_fetchDays = std::move(fetchDays);
}

qint64 ManualRefresh::fetchDays(int windowDays) const
{
    return m_fetchDays ? m_fetchDays(windowDays) : std::max(windowDays, 0);
}

void ManualRefresh::setSnapshotTime(SnapshotTime snapshotTime)
{
    m_snapshotTime = std::move(snapshotTime);
}

std::optional<QDateTime> ManualRefresh::snapshotTime(const QString &org) const
{
    if (!m_snapshotTime)
        return std::nullopt;
    return m_snapshotTime(org);
}
