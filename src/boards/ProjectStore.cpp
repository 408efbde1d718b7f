/*
 * Holds board lists per owner, and boards with their items per query, in memory and in JSON files
 * under one folder. A load reads the file first if memory has nothing, asks GitHub where its
 * checks call for it, and stores the result, which updates memory, marks the file for writing and
 * signals the change. The work is done in coroutines, so after waiting they check that the store
 * still exists, and where results are stored also that m_generation is unchanged; clearCache bumps
 * it so that older results are dropped. Failures are kept apart as sentences, which leaves earlier
 * data readable.
 */
#include "boards/ProjectStore.h"

#include "boards/BoardLogging.h"
#include "boards/BoardQueries.h"
#include "boards/BoardWrites.h"
#include "foundation/AsyncWork.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "storage/StorageSettings.h"
#include "storage/CacheStep.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"
#include "sync/SyncRun.h"

#include <QDir>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QTimeZone>

namespace {

// The start of the file locations below, and the folder clearCache removes.
const QString projectsFolder = QStringLiteral("Projects");

// Locations stay relative to the bundle folder as map keys and in the write queue; they become
// full paths here, just before a file is touched.
QString absolute(const QString &location)
{
    return files::bundleFolder() + u'/' + location;
}

// For a request that succeeded but brought no board, as opposed to one that failed.
QString notFound(qint64 number)
{
    return QStringLiteral("Couldn't find project %1.").arg(number);
}

} // namespace

// Uses the atomic file writer; the other constructor lets the caller supply one.
ProjectStore::ProjectStore(AuthStore &auth, SyncActivity &activity, PersonalAccounts &accounts, QObject *parent)
    : ProjectStore(auth, activity, accounts,
                   [](const QString &path, const QByteArray &bytes) { files::writeAtomically(path, bytes); }, parent)
{
}

// The write queue is told locations, not contents. It calls cacheJob to turn a location into the
// data that memory holds at that moment.
ProjectStore::ProjectStore(AuthStore &auth, SyncActivity &activity, PersonalAccounts &accounts, CacheWriter writer,
                           QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_activity(activity)
    , m_accounts(accounts)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_cacheWrites(std::move(writer), [this](const QString &location) { return cacheJob(location); }, lcBoards)
{
    // The loads and syncs under way end as the store goes, their requests aborted then.
    async::endWithOwner(this, m_lifetime);
}

// Finds what belongs in the file at `location`, going from location to key and from key to the
// data. For board 7 of "Acme" the location leads to "acme#7", and that to its entry in m_caches.
// None means there is nothing to write.
std::optional<CacheWriteQueue::Job> ProjectStore::cacheJob(const QString &location) const
{
    // The worker encodes a copy, which shares its lists with memory.
    if (const auto board = m_boardOfLocation.constFind(location); board != m_boardOfLocation.cend()) {
        // clearCache empties m_caches but keeps the location maps, so a known location can have no
        // entry.
        const auto entry = m_caches.constFind(*board);
        if (entry == m_caches.cend())
            return std::nullopt;
        return CacheWriteQueue::Job{absolute(location), [entry = *entry] { return json::encode(entry); }};
    }
    if (const auto owner = m_ownerOfLocation.constFind(location); owner != m_ownerOfLocation.cend()) {
        const auto list = m_lists.constFind(*owner);
        if (list == m_lists.cend())
            return std::nullopt;
        return CacheWriteQueue::Job{absolute(location), [list = *list] { return json::encode(list); }};
    }
    return std::nullopt;
}

QCoro::Task<> ProjectStore::boardWritten(QString login, qint64 number)
{
    auto writing = m_cacheWrites.written(boardLocation(login, number));
    co_await std::move(writing);
}

QCoro::Task<> ProjectStore::listWritten(QString login)
{
    auto writing = m_cacheWrites.written(listLocation(login));
    co_await std::move(writing);
}

// Concerns writing the board's file. Failed loads are kept in m_errors instead.
std::optional<QString> ProjectStore::cacheError(const QString &login, qint64 number) const
{
    return m_cacheWrites.error(boardLocation(login, number));
}

ProjectStore::~ProjectStore() = default;

// "Acme" and 7 give "acme#7". GitHub logins ignore case, so both spellings must reach the same
// entry. The board signals carry this key too.
QString ProjectStore::boardKey(const QString &login, qint64 number)
{
    return login.toLower() + u'#' + QString::number(number);
}

QString ProjectStore::listLocation(const QString &login)
{
    return projectsFolder + QStringLiteral("/Lists/") + files::cacheFileName(login.toLower()) + QStringLiteral(".json");
}

// Takes the lower-cased login like boardKey, so that one key never has two files.
QString ProjectStore::boardLocation(const QString &login, qint64 number)
{
    return projectsFolder + QStringLiteral("/Boards/") + files::cacheFileName(login.toLower()) + u'/'
           + QString::number(number) + QStringLiteral(".json");
}

// Null means no list was read or loaded yet, while an empty list means the owner has no open
// boards. The pointer reaches into m_lists, so do not keep it over a co_await or any change to the
// lists.
const QList<OrgProject> *ProjectStore::boardList(const QString &login) const
{
    const auto found = m_lists.constFind(login.toLower());
    return found == m_lists.constEnd() ? nullptr : &*found;
}

QString ProjectStore::listError(const QString &login) const
{
    return m_listErrors.value(login.toLower());
}

const BoardCache *ProjectStore::cache(const QString &login, qint64 number) const
{
    const auto found = m_caches.constFind(boardKey(login, number));
    return found == m_caches.constEnd() ? nullptr : &*found;
}

// Null when the board is unknown, and also when the board is known but this query was never
// loaded. The query is matched as exact text. The pointer lives as long as the entry in m_caches
// stays untouched.
const BoardItems *ProjectStore::items(const QString &login, qint64 number, const QString &query) const
{
    const BoardCache *entry = cache(login, number);
    if (!entry)
        return nullptr;
    const auto found = entry->items.constFind(query);
    return found == entry->items.constEnd() ? nullptr : &*found;
}

// Fills memory from the board's file and does nothing when memory already has the board. A file
// that gives no entry is no error: the caller simply finds nothing cached.
QCoro::Task<> ProjectStore::readCache(QString login, qint64 number)
{
    const QString key = boardKey(login, number);
    if (m_caches.contains(key))
        co_return;
    const async::Guard guard(this, m_generation);
    auto reading = m_boardReads.read(key, absolute(boardLocation(login, number)),
                                     [](const QString &path) { return decodeCacheFile<BoardCache>(path, lcBoards()); },
                                     guard);
    std::optional<BoardCache> entry = co_await std::move(reading);
    // A load that finished meanwhile holds newer data than the file.
    if (!guard || !entry || m_caches.contains(key))
        co_return;
    // Inserted directly and not through storeCache, as the data came from the file and need not be
    // written back.
    m_caches.insert(key, std::move(*entry));
    ++m_revision;
    Q_EMIT cacheChanged(key);
}

// The counterpart of readCache for an owner's list. m_revision is left alone, since it follows
// m_caches and not the lists.
QCoro::Task<> ProjectStore::readBoardList(QString login)
{
    const QString owner = login.toLower();
    if (m_lists.contains(owner))
        co_return;
    const async::Guard guard(this, m_generation);
    auto reading = m_listReads.read(
        owner, absolute(listLocation(login)),
        [](const QString &path) { return decodeCacheFile<QList<OrgProject>>(path, lcBoards()); }, guard);
    std::optional<QList<OrgProject>> list = co_await std::move(reading);
    if (!guard || !list || m_lists.contains(owner))
        co_return;
    m_lists.insert(owner, std::move(*list));
    Q_EMIT boardListChanged(owner);
}

// Replaces the whole entry, so callers start from a copy of the current one and change their part.
// Otherwise the items of other queries would be lost.
void ProjectStore::storeCache(const QString &login, qint64 number, BoardCache entry)
{
    const QString key = boardKey(login, number);
    const QString location = boardLocation(login, number);
    m_caches.insert(key, std::move(entry));
    // Set before markChanged, so that cacheJob can resolve the location whenever the queue asks.
    m_boardOfLocation.insert(location, key);
    m_cacheWrites.markChanged(location);
    ++m_revision;
    Q_EMIT cacheChanged(key);
}

void ProjectStore::storeBoardList(const QString &login, QList<OrgProject> list)
{
    const QString owner = login.toLower();
    const QString location = listLocation(login);
    m_ownerOfLocation.insert(location, owner);
    const auto found = m_lists.constFind(owner);
    // Compared before the insert, which would invalidate `found`. Order counts: the same boards in
    // another order are a change.
    const bool same = found != m_lists.constEnd() && *found == list;
    if (!same)
        m_lists.insert(owner, std::move(list));
    // Written even when unchanged: the file may be missing or older.
    m_cacheWrites.markChanged(location);
    if (!same)
        Q_EMIT boardListChanged(owner);
}

// An empty sentence clears the error. The signal is sent only on a real change, so clearing where
// there was no error is silent.
void ProjectStore::setError(const QString &key, const QString &sentence)
{
    if (m_errors.value(key) == sentence)
        return;
    if (sentence.isEmpty())
        m_errors.remove(key);
    else
        m_errors.insert(key, sentence);
    Q_EMIT errorChanged(key);
}

void ProjectStore::setListError(const QString &login, const QString &sentence)
{
    const QString owner = login.toLower();
    if (m_listErrors.value(owner) == sentence)
        return;
    if (sentence.isEmpty())
        m_listErrors.remove(owner);
    else
        m_listErrors.insert(owner, sentence);
    Q_EMIT listErrorChanged(owner);
}

// Both starting and ending a load discard the recorded field writes. A load must therefore call
// storeLoaded, which applies them, before it calls this with false.
void ProjectStore::setLoading(const QString &key, bool loading)
{
    if (loading == m_loading.contains(key))
        return;
    // The field writes recorded for a load are its own.
    m_patchesDuringLoad.remove(key);
    if (loading)
        m_loading.insert(key);
    else
        m_loading.remove(key);
    Q_EMIT loadingChanged(key);
}

// Loads for the same owner share one fetch: the first starts it and later ones wait for it. With
// two loads waiting, cancelling one takes `waiting` from 2 to 1 and the fetch goes on; cancelling
// the other takes it to 0 and ends the fetch.
QCoro::Task<> ProjectStore::loadBoardList(QString login, CancellationToken cancel)
{
    // Declared before the scope guards that refer to it, as locals are destroyed in reverse order.
    const async::Guard alive(this);
    const QString owner = login.toLower();
    // Counts loads from before the file is read, and includes those that end up joining another's
    // fetch.
    ++m_listLoads[owner];
    // Counted down however the load ends, unless the store has gone meanwhile.
    const auto counted = qScopeGuard([this, &alive, owner] {
        if (alive.ownerAlive() && --m_listLoads[owner] <= 0)
            m_listLoads.remove(owner);
    });
    auto reading = readBoardList(login);
    co_await std::move(reading);
    // The file is read on a worker: the store may have gone meanwhile.
    if (!alive.ownerAlive())
        co_return;
    auto asking = m_auth.readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!alive.ownerAlive())
        co_return;
    if (!api)
        co_return;
    // A load let go already starts nothing; a fetch every load has let go is ending and not joined.
    cancel.throwIfCancelled();
    // No co_await stands between this look and the insert into m_listFetches below, so two loads
    // cannot both find nothing and start a fetch.
    if (const std::shared_ptr<ListFetch> running = m_listFetches.value(owner); running && !running->cancel.isCancelled()) {
        const CancellationRegistration letGo = waitOn(running, cancel);
        // The future carries neither the list nor a failure. A joined load leaves its outcome in
        // m_lists and m_listErrors, where the fetching load put it.
        auto ending = async::settled(running->ended);
        co_await std::move(ending);
        cancel.throwIfCancelled();
        co_return;
    }
    auto fetch = std::make_shared<ListFetch>();
    // A child token lets this fetch be cancelled by itself, while the end of the store still
    // cancels it.
    fetch->cancel = m_lifetime.child();
    QPromise<void> ended;
    ended.start();
    fetch->ended = ended.future();
    m_listFetches.insert(owner, fetch);
    // A newer fetch may have replaced this one after its waiters let go, so the entry is removed
    // only if it is still this one. `ended` is finished in any case, even with the store gone, or
    // the joined loads would wait forever.
    const auto finished = qScopeGuard([this, &alive, &ended, owner, fetch] {
        if (alive.ownerAlive() && m_listFetches.value(owner) == fetch)
            m_listFetches.remove(owner);
        ended.finish();
    });
    // The load that fetches is a waiter like the others, so its own cancelling does not end a
    // fetch that others have joined.
    const CancellationRegistration letGo = waitOn(fetch, cancel);
    const async::Work work(this, m_generation, lcBoards(), QStringLiteral("loading the board list"));
    auto fetching = boardwrites::fetchOpenBoards(*api, login, m_accounts.ownerKind(login), {fetch->cancel});
    auto loading = work.then(
        std::move(fetching),
        [&](QList<OrgProject> list) {
            storeBoardList(login, std::move(list));
            setListError(login, {});
        },
        [&](const QString &sentence) { setListError(login, sentence); });
    co_await std::move(loading);
    // The list is kept for the loads still waiting; the one that let go ends as cancelled all the same.
    cancel.throwIfCancelled();
}

// `waiting` goes down through cancelling alone; a load that ends normally does not lower it. The
// callback holds the fetch itself, not the store.
CancellationRegistration ProjectStore::waitOn(const std::shared_ptr<ListFetch> &fetch, const CancellationToken &cancel)
{
    ++fetch->waiting;
    return cancel.onCancel([fetch] {
        if (--fetch->waiting == 0)
            fetch->cancel.cancel();
    });
}

// Refreshes the board's definition and leaves its items as they are. It gives way to a loadItems
// under way for the same board, and it does not set the loading flag itself.
QCoro::Task<> ProjectStore::loadBoard(QString login, qint64 number, bool force)
{
    const QString key = boardKey(login, number);
    const async::Guard alive(this);
    auto reading = readCache(login, number);
    co_await std::move(reading);
    if (!alive.ownerAlive())
        co_return;
    auto asking = m_auth.readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!alive.ownerAlive())
        co_return;
    if (!api || m_loading.contains(key))
        co_return;
    if (!force) {
        // Checked after readCache, so a recent file can spare the request.
        if (const BoardCache *entry = cache(login, number); entry && entry->fetchedAt.secsTo(m_now()) < freshSeconds)
            co_return;
    }
    const async::Work work(this, m_generation, lcBoards(), QStringLiteral("loading a board"));
    auto fetching = boardqueries::fetchBoard(*api, login, m_accounts.ownerKind(login), number, {m_lifetime});
    auto loading = work.then(
        std::move(fetching),
        [&](std::optional<Board> board) {
            // A board already cached stays in place beside the error.
            if (!board) {
                setError(key, notFound(number));
                return;
            }
            // Read again after the fetch, so that items and field writes stored in the meantime
            // survive. The lists in the entry keep their own fetchedAt.
            BoardCache entry = m_caches.value(key);
            entry.board = std::move(*board);
            entry.fetchedAt = m_now();
            storeCache(login, number, std::move(entry));
            setError(key, {});
        },
        [&](const QString &sentence) { setError(key, sentence); });
    co_await std::move(loading);
}

// Loads the items of one query, and the board's definition with them when it is stale or the load
// is forced. At most one such load runs per board, whatever the query; a second one returns
// without waiting. Field writes made meanwhile are recorded and laid over the reply.
QCoro::Task<> ProjectStore::loadItems(QString login, qint64 number, QString query, bool force)
{
    const QString key = boardKey(login, number);
    const async::Guard alive(this);
    auto reading = readCache(login, number);
    co_await std::move(reading);
    if (!alive.ownerAlive())
        co_return;
    auto asking = m_auth.readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!alive.ownerAlive())
        co_return;
    if (!api || m_loading.contains(key))
        co_return;
    // Becomes the fetchedAt of what is stored. It is taken before the requests, since the reply
    // may miss changes made after this moment.
    const QDateTime start = m_now();
    const BoardCache *cached = cache(login, number);
    // Board and items age separately. If freshSeconds were 60, a board fetched 60 seconds ago
    // would be stale and items fetched 59 seconds ago still fresh.
    const bool stale = !cached || cached->fetchedAt.secsTo(start) >= freshSeconds;
    const BoardItems *cachedItems = items(login, number, query);
    if (!force && !stale && cachedItems && cachedItems->fetchedAt.secsTo(start) < freshSeconds)
        co_return;
    // With few requests left, old items are good enough. A query with nothing cached is still
    // fetched.
    if (!force && cachedItems && m_auth.isRateLimitLow())
        co_return;
    const bool fetchStructure = stale || force;
    // Set with no co_await since m_loading was checked, so two loads cannot both pass that check.
    setLoading(key, true);

    const async::Work work(this, m_generation, lcBoards(), QStringLiteral("loading board items"));
    const async::Guard &guard = work.guard();
    const OwnerKind owner = m_accounts.ownerKind(login);
    const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Projects, login);
    if (fetchStructure)
        run->addStep(QStringLiteral("board"), QStringLiteral("Board and views"));
    run->addStep(QStringLiteral("items"), QStringLiteral("Items"), query.isEmpty() ? QStringLiteral("Everything") : query);

    // Cleared (or the store gone) meanwhile: nothing of this load comes back, and the board may be
    // loaded again.
    const auto dropped = [&] {
        run->finish();
        // Asks about the store's life and not the generation: after a clearing the store is still
        // there, and its loading flag must be released or the board could not be loaded again.
        if (guard.ownerAlive())
            setLoading(key, false);
    };
    std::optional<Board> fetchedBoard;
    // A co_await is not allowed inside a catch handler, so the exception is carried out of it and
    // handled below.
    std::exception_ptr failure;
    try {
        if (fetchStructure) {
            auto fetching = run->performStep(
                QStringLiteral("board"), CancellationToken(),
                [&](SyncContext::Step step) -> QCoro::Task<std::optional<Board>> {
                    return boardqueries::fetchBoard(*api, login, owner, number, RequestContext(m_lifetime, step));
                },
                [](const std::optional<Board> &board) {
                    return board ? std::optional<qint64>(board->views.size()) : std::nullopt;
                });
            fetchedBoard = co_await std::move(fetching);
            if (!guard) {
                dropped();
                co_return;
            }
        }
        // No fetched board is normal when the cached definition was fresh. It is an error only if
        // memory has no board either.
        if (!fetchedBoard && !m_caches.contains(key)) {
            run->finish();
            setError(key, notFound(number));
            setLoading(key, false);
            co_return;
        }
        auto fetchingItems = run->performStep(
            QStringLiteral("items"), CancellationToken(),
            [&](SyncContext::Step step, SyncRun::Reporter report) -> QCoro::Task<BoardItems> {
                return boardqueries::fetchBoardItems(*api, login, owner, number, query, report,
                                                     RequestContext(m_lifetime, step));
            },
            [](const BoardItems &got) { return std::optional<qint64>(got.items.size()); });
        BoardItems got = co_await std::move(fetchingItems);
        if (!guard) {
            dropped();
            co_return;
        }
        // Comes before setLoading, which would discard the field writes that storeLoaded still has
        // to apply.
        storeLoaded(login, number, std::move(fetchedBoard), start, query, std::move(got));
        setError(key, {});
        setLoading(key, false);
        // The run ends once the board is on disk (the page has it already).
        auto saving = cachestep::written(m_cacheWrites, {boardLocation(login, number)}, run);
        co_await std::move(saving);
        run->finish();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        dropped();
        co_return;
    }
    run->finish(failure);
    // A structure that arrived before the items failed is kept: it is newer than what was shown.
    if (fetchedBoard)
        storeLoaded(login, number, std::move(fetchedBoard), start, query, std::nullopt);
    // Released on failure too, or later loads of this board would return at once.
    setLoading(key, false);
    auto failing = work.fail(failure, [&](const QString &sentence) { setError(key, sentence); });
    co_await std::move(failing);
}

// Fetches the owner's board list, then the definitions of the given boards one after another,
// whatever the age of the cached ones. Items are not fetched. The first failure ends the loop, and
// what was stored before it stays. A failure is reported to the run, not to m_errors or
// m_listErrors.
QCoro::Task<> ProjectStore::sync(QString login, QList<qint64> numbers)
{
    const async::Guard alive(this);
    auto asking = m_auth.readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!alive.ownerAlive())
        co_return;
    if (!api)
        co_return;
    auto readingList = readBoardList(login);
    co_await std::move(readingList);
    if (!alive.ownerAlive())
        co_return;
    // Zero names no board. Dropping it first also means that a list of nothing but zeros adds no
    // "fields" step.
    numbers.removeAll(0);
    const async::Guard guard(this, m_generation);
    const OwnerKind owner = m_accounts.ownerKind(login);
    const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Projects, login);
    run->addStep(QStringLiteral("boards"), QStringLiteral("Boards"));
    if (!numbers.isEmpty())
        run->addStep(QStringLiteral("fields"), QStringLiteral("Investment board fields"));
    try {
        auto listing = run->performStep(
            QStringLiteral("boards"), CancellationToken(),
            [&](SyncContext::Step step) -> QCoro::Task<QList<OrgProject>> {
                return boardwrites::fetchOpenBoards(*api, login, owner, RequestContext(m_lifetime, step));
            },
            [](const QList<OrgProject> &list) { return std::optional<qint64>(list.size()); });
        QList<OrgProject> list = co_await std::move(listing);
        if (!guard)
            co_return;
        storeBoardList(login, std::move(list));
        setListError(login, {});
        for (const qint64 number : std::as_const(numbers)) {
            // Brings the items in from the file first. Without this the entry stored below would
            // hold the new board alone, and writing it would wipe the cached items from disk.
            auto reading = readCache(login, number);
            co_await std::move(reading);
            if (!guard)
                co_return;
            auto fetching = run->performStep(
                QStringLiteral("fields"), CancellationToken(),
                [&](SyncContext::Step step) -> QCoro::Task<std::optional<Board>> {
                    return boardqueries::fetchBoard(*api, login, owner, number, RequestContext(m_lifetime, step));
                },
                [](const std::optional<Board> &board) {
                    return board ? std::optional<qint64>(board->boardFields.size()) : std::nullopt;
                });
            std::optional<Board> board = co_await std::move(fetching);
            if (!guard)
                co_return;
            // A board that is not found is passed over, and the cached one stays.
            if (board) {
                BoardCache entry = m_caches.value(boardKey(login, number));
                entry.board = std::move(*board);
                entry.fetchedAt = m_now();
                storeCache(login, number, std::move(entry));
            }
        }
        QStringList written{listLocation(login)};
        for (const qint64 number : std::as_const(numbers))
            written.append(boardLocation(login, number));
        auto saving = cachestep::written(m_cacheWrites, written, run);
        co_await std::move(saving);
        run->finish();
    } catch (...) {
        if (guard)
            run->finish(std::current_exception());
    }
}

// Merges a load into the current entry. Either part may be missing: no board when the definition
// was fresh, no items when their request failed. Lists of other queries are kept.
void ProjectStore::storeLoaded(const QString &login, qint64 number, std::optional<Board> board,
                               const QDateTime &fetchedAt, const QString &query, std::optional<BoardItems> items)
{
    const QString key = boardKey(login, number);
    BoardCache entry = m_caches.value(key);
    if (board) {
        entry.board = std::move(*board);
        entry.fetchedAt = fetchedAt;
    }
    // Taken even when there are no items, since recordFieldWrite has already applied these writes
    // to the lists in memory.
    const QList<FieldPatch> patches = m_patchesDuringLoad.take(key);
    if (items) {
        // Must come before the patches, as patchList sets the time back. If a load starts at 12:00
        // and a field is written during it, the list is first stamped 12:00, then patched and
        // stamped 1970, so the next loadItems fetches it again. The patches run in the order
        // recorded, so the last write to a field wins.
        items->fetchedAt = fetchedAt;
        for (const FieldPatch &patch : patches)
            patchList(*items, patch);
        entry.items.insert(query, std::move(*items));
    }
    storeCache(login, number, std::move(entry));
}

// Puts one written value into a list. The time is set back even if the item is not listed, as the
// write may have changed which items the query matches.
void ProjectStore::patchList(BoardItems &listed, const FieldPatch &patch)
{
    // Older than any freshness: the next load of the list fetches it again.
    listed.fetchedAt = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    for (BoardItem &item : listed.items) {
        if (item.id != patch.itemId)
            continue;
        // No value means the field was cleared, so its key goes.
        if (patch.value)
            item.values.insert(patch.field, *patch.value);
        else
            item.values.remove(patch.field);
    }
}

// Carries a field write into the lists cached for the board, without waiting for a new load.
void ProjectStore::recordFieldWrite(const QString &login, qint64 number, const QString &itemId, const QString &field,
                                    const std::optional<IssueFieldValue> &value)
{
    const QString key = boardKey(login, number);
    const FieldPatch patch{itemId, field, value};
    // The reply under way may be older than this write. It is recorded before the cache is looked
    // up, so that the first load of a board, with nothing in memory yet, gets it too.
    if (m_loading.contains(key))
        m_patchesDuringLoad[key].append(patch);
    const auto found = m_caches.constFind(key);
    if (found == m_caches.cend())
        return;
    BoardCache entry = *found;
    // The item may be listed under several queries, so none is left out.
    for (BoardItems &listed : entry.items)
        patchList(listed, patch);
    storeCache(login, number, std::move(entry));
}

// Empties memory, drops queued writes and removes the folder. Loads under way are not stopped;
// they find the generation changed and discard their results. m_loading is left to them, as they
// release their own flags.
void ProjectStore::clearCache()
{
    // Comes first, so that anything started earlier counts as outdated from here on.
    m_generation.bump();
    // The keys are copied before the maps are emptied, because the signals below need them.
    const QStringList owners = m_lists.keys();
    const QStringList keys = m_caches.keys();
    const QStringList failed = m_errors.keys();
    const QStringList listFailed = m_listErrors.keys();
    m_lists.clear();
    m_caches.clear();
    m_errors.clear();
    m_listErrors.clear();
    m_patchesDuringLoad.clear();
    m_boardReads.clear();
    m_listReads.clear();
    // The writes still queued would bring files back into the folder about to go.
    m_cacheWrites.dropAll();
    // The signals follow once everything is empty, so a listener that looks into the store finds
    // nothing of the old data.
    ++m_revision;
    for (const QString &owner : owners)
        Q_EMIT boardListChanged(owner);
    for (const QString &key : keys)
        Q_EMIT cacheChanged(key);
    for (const QString &key : failed)
        Q_EMIT errorChanged(key);
    for (const QString &owner : listFailed)
        Q_EMIT listErrorChanged(owner);
    QDir(absolute(projectsFolder)).removeRecursively();
}

void ProjectStore::registerStorageHooks(StorageHooks &hooks)
{
    hooks.registerCache(this, CacheEntry{
                                  .id = QStringLiteral("Projects"),
                                  .title = QStringLiteral("Project boards"),
                                  .detail = QStringLiteral("Project board definitions and items"),
                                  .location = projectsFolder,
                                  .clear = [this] { clearCache(); },
                              });
}

// Makes a manual refresh run sync for the requested owner. `boardNumbers` is called at each
// refresh, not now, so the choice of boards can change in between; if it is empty, the board list
// alone is synced.
void ProjectStore::registerRefresh(ManualRefresh &refresh, std::function<QList<qint64>(const QString &org)> boardNumbers)
{
    const QPointer<ProjectStore> self(this);
    refresh.add(QStringLiteral("ProjectStore"), [self, boardNumbers](ManualRefresh::Request request) -> QCoro::Task<> {
        // The pointer turns null when the store is destroyed, and a refresh after that does
        // nothing.
        if (!self)
            co_return;
        auto syncing = self->sync(request.org, boardNumbers ? boardNumbers(request.org) : QList<qint64>{});
        co_await std::move(syncing);
    });
}
