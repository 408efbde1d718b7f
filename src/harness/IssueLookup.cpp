/*
 * Turns an organisation's issue history into a hash index by repository and number, and keeps the
 * latest index per organisation in a cache object that is a child of the store. Both static entry
 * points share that cached record and compare it with the store's current revision and history.
 * One builds a stale index on the spot, while the other returns what was kept, builds on a worker
 * and calls the waiting pages back once the result is in.
 */
#include "harness/IssueLookup.h"

#include "issues/IssueStore.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Kept beside the store it reads, so it goes with it: the organisation's lookup and the history
// revision it was made at.
class IssueLookupCache final : public QObject
{
public:
    explicit IssueLookupCache(QObject *store)
        : QObject(store)
    {
        setObjectName(QStringLiteral("issueLookupCache"));
    }

    struct Kept
    {
        quint64 revision = 0;
        // Only compared as an address, to tell whether the store still holds the same history; it
        // is not read through.
        const IssueHistory *history = nullptr;
        std::shared_ptr<const IssueLookup> lookup;
        //! The revision a worker is making a lookup for, and who waits for it.
        std::optional<quint64> making;
        QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;

        // The lookup is tested too because a fresh record has revision 0, which could equal the
        // store's.
        bool current(const IssueHistory *of, quint64 at) const { return lookup && revision == at && history == of; }
    };
    QHash<QString, Kept> kept;
};

} // namespace

IssueLookup::IssueLookup(const IssueHistory *history)
{
    if (!history)
        return;
    m_byReference.reserve(history->issues.size());
    m_entries.reserve(history->issues.size());
    // The records' repository texts repeat: each is folded once.
    QHash<QString, int> asWritten;
    for (const IssueRecord &record : history->issues) {
        // With "Org/App" and then "org/app", each spelling is folded once and both end up with the
        // same repository number.
        auto known = asWritten.constFind(record.repo);
        if (known == asWritten.cend()) {
            const QString folded = record.repo.toLower();
            auto numbered = m_repos.constFind(folded);
            if (numbered == m_repos.cend())
                numbered = m_repos.insert(folded, int(m_repos.size()));
            known = asWritten.insert(record.repo, *numbered);
        }
        const quint64 reference = packed(*known, record.number);
        if (m_byReference.contains(reference))
            continue;
        const ThemeColor color = record.isOpen() ? ThemeColor::Green : record.isNotPlanned() ? ThemeColor::TextSecondary : ThemeColor::Purple;
        // The position is the list's size before the append, so this insert has to come first.
        m_byReference.insert(reference, m_entries.size());
        m_entries.append(Entry{record.id, record.number, record.title, record.repo, color, record.url});
    }
}

const IssueLookup::Entry *IssueLookup::record(const std::optional<QString> &repo, qint64 number) const
{
    // Packing keeps only the low 40 bits, so -1 would otherwise share a key with 2^40 - 1.
    if (!repo || number < 0)
        return nullptr;
    const auto numbered = m_repos.constFind(repo->toLower());
    if (numbered == m_repos.cend())
        return nullptr;
    const auto it = m_byReference.constFind(packed(*numbered, number));
    return it == m_byReference.cend() ? nullptr : &m_entries.at(*it);
}

namespace {

const std::shared_ptr<const IssueLookup> &emptyLookup()
{
    static const auto empty = std::make_shared<const IssueLookup>();
    return empty;
}

IssueLookupCache &cacheOf(const IssueStore *store)
{
    // The class inherits QObject's meta-object, so the object name is what picks out the cache; it
    // must match the name set in the constructor.
    auto *cache = store->findChild<IssueLookupCache *>(QStringLiteral("issueLookupCache"), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new IssueLookupCache(const_cast<IssueStore *>(store));
    return *cache;
}

} // namespace

std::shared_ptr<const IssueLookup> IssueLookup::soon(const IssueStore *store, const QString &org, QObject *context,
                                                     std::function<void()> ready)
{
    if (!store)
        return emptyLookup();
    IssueLookupCache *cache = &cacheOf(store);
    const IssueHistory *history = store->history(org);
    const quint64 revision = store->revision(org);
    IssueLookupCache::Kept &kept = cache->kept[org];
    // Cheap on this thread: it returns either the kept lookup or the shared empty one.
    if (!history || kept.current(history, revision))
        return of(store, org);
    const std::shared_ptr<const IssueLookup> meanwhile = kept.lookup ? kept.lookup : emptyLookup();
    // Queued before the check for a running worker, so later callers for the same revision are
    // called back as well.
    if (ready)
        kept.waiting.append({QPointer<QObject>(context), std::move(ready)});
    if (kept.making == revision)
        return meanwhile;
    kept.making = revision;
    // The copy shares the records with the store's history; the worker reads it alone.
    auto *watcher = new QFutureWatcher<std::shared_ptr<const IssueLookup>>(cache);
    QObject::connect(watcher, &QFutureWatcherBase::finished, cache, [cache, watcher, org, revision] {
        watcher->deleteLater();
        IssueLookupCache::Kept &done = cache->kept[org];
        // If revision 8 was requested while 7 was being built, the worker for 7 stops here and
        // leaves the waiters for the worker for 8.
        if (done.making != revision)
            return;
        done.making.reset();
        const auto *owner = static_cast<const IssueStore *>(cache->parent());
        // A newer history came meanwhile: what waits asks again and gets a making for that one.
        if (owner->revision(org) == revision) {
            done.revision = revision;
            done.history = owner->history(org);
            done.lookup = watcher->result();
        }
        // The list is emptied first because a callback may ask again, which can append to it or
        // rehash the map and invalidate `done`.
        const auto waiting = std::exchange(done.waiting, {});
        for (const auto &[waiter, call] : waiting)
            if (waiter)
                call();
    });
    watcher->setFuture(QtConcurrent::run([copy = *history] { return std::shared_ptr<const IssueLookup>(std::make_shared<const IssueLookup>(&copy)); }));
    return meanwhile;
}

std::shared_ptr<const IssueLookup> IssueLookup::of(const IssueStore *store, const QString &org)
{
    const std::shared_ptr<const IssueLookup> &empty = emptyLookup();
    if (!store)
        return empty;
    const IssueHistory *history = store->history(org);
    const quint64 revision = store->revision(org);
    IssueLookupCache::Kept &kept = cacheOf(store).kept[org];
    if (kept.current(history, revision))
        return kept.lookup;
    kept.revision = revision;
    kept.history = history;
    kept.lookup = history ? std::make_shared<const IssueLookup>(history) : empty;
    return kept.lookup;
}
