#include "details/DetailStore.h"

#include "details/DetailCacheFile.h"
#include "details/DetailLogging.h"
#include "details/ItemDetailQuery.h"
#include "foundation/AsyncWork.h"
#include "foundation/Files.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "github/KeptSentences.h"
#include "storage/StorageSettings.h"

#include <QFileInfo>


#include <algorithm>
#include <utility>

namespace {

CacheEntry detailCache()
{
    return CacheEntry{
        .id = QStringLiteral("Details"),
        .title = QStringLiteral("PR and issue details"),
        .detail = QStringLiteral("Bodies, comments and checks of items you've opened"),
        .location = QStringLiteral("Details.json"),
    };
}

} // namespace

// Runs on a worker: reads and decodes the cache file. Only plain values cross back; a damaged file
// is not the user's problem (the details are fetched again as they are opened).
std::optional<DetailCacheFile> DetailStore::readCacheFile(const QString &path)
{
    return decodeCacheFile<DetailCacheFile>(path, lcDetails());
}

namespace {

// The ids of `fetchedAt` from the latest fetch to the earliest.
QStringList newestFirst(const QHash<QString, QDateTime> &fetchedAt)
{
    QStringList ids = fetchedAt.keys();
    std::sort(ids.begin(), ids.end(), [&fetchedAt](const QString &a, const QString &b) {
        const QDateTime &at = fetchedAt[a];
        const QDateTime &bt = fetchedAt[b];
        // Equal times fall back on the id, so the same maps always give the same file.
        return at != bt ? at > bt : a < b;
    });
    return ids;
}

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

DetailStore::Dependencies DetailStore::defaultDependencies()
{
    return Dependencies{
        [](GitHubAPI api, QString id, CancellationToken token) {
            // Asked for by a drawer or a page on screen.
            return fetchItemDetail(std::move(api), std::move(id),
                                   RequestContext(std::move(token), std::nullopt, RequestPriority::Front));
        },
        [](const QString &path, const QByteArray &bytes) { files::writeAtomically(path, bytes); },
    };
}

DetailStore::DetailStore(AuthStore &auth, QObject *parent)
    : DetailStore(auth, defaultDependencies(), parent)
{
}

DetailStore::DetailStore(AuthStore &auth, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_dependencies(std::move(dependencies))
    , m_cacheWrites(m_dependencies.writeCache, [this](const QString &) { return cacheJob(); }, lcDetails)
{
    connect(&m_cacheWrites, &CacheWriteQueue::writeEnded, this, &DetailStore::cacheWriteEnded);
}

Preferences &DetailStore::preferences() const
{
    return m_auth.preferences();
}

// The cache write queue goes first (it is declared last) and writes what is still waiting.
DetailStore::~DetailStore() = default;

// --- State ---------------------------------------------------------------------------------------

const ItemDetail *DetailStore::detail(const QString &id) const
{
    const auto it = m_details.constFind(id);
    return it == m_details.cend() ? nullptr : &*it;
}

std::optional<QString> DetailStore::error(const QString &id) const
{
    const auto it = m_errors.constFind(id);
    return it == m_errors.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool DetailStore::isFresh(const QString &id, const std::optional<QDateTime> &knownUpdate) const
{
    const auto held = m_details.constFind(id);
    const auto fetched = m_fetchedAt.constFind(id);
    if (held == m_details.cend() || fetched == m_fetchedAt.cend())
        return false;
    const double age = secondsBetween(*fetched, now());
    using State = ItemDetail::CheckState;
    if (held->checks == State::Pending || held->checks == State::Expected)
        return age < double(checksRunningFreshFor.count());
    if (knownUpdate && held->updatedAt)
        return *held->updatedAt >= *knownUpdate;
    return age < double(freshFor.count());
}

void DetailStore::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

QDateTime DetailStore::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

// --- Loading -------------------------------------------------------------------------------------

QCoro::Task<> DetailStore::load(QString id, std::optional<QDateTime> knownUpdate, bool force, CancellationToken token)
{
    const async::Guard alive(this);
    auto asking = m_auth.readyApi();
    std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!alive.ownerAlive())
        co_return;
    if (!api || m_loading.contains(id))
        co_return;
    if (!force && isFresh(id, knownUpdate))
        co_return;
    // Tested and set without a suspension in between: two loads of one id never both fetch.
    m_loading.insert(id);
    Q_EMIT itemChanged(id);

    // The fetch has ended once its failure is routed: the item stops loading before a refused token
    // is asked about again (a confirmed refusal ends the session, and the sign-in screen says so).
    const async::Work work(this, m_generation, lcDetails(), QStringLiteral("fetching an item's detail"),
                           [this, id, keeping = github::keptSentences(m_auth)](std::exception_ptr failure,
                                                                         std::optional<QString> sentence) {
                               m_loading.remove(id);
                               if (APIError::refusesToken(failure))
                                   Q_EMIT itemChanged(id);
                               return keeping(std::move(failure), std::move(sentence));
                           });
    // Signed out or cleared meanwhile, nothing is written: the answer belongs to the account before,
    // and the clear has forgotten this fetch already.
    auto fetching = m_dependencies.fetch(std::move(*api), id, token);
    auto loading = work.then(
        std::move(fetching),
        [&](std::optional<ItemDetail> fetched) {
            m_loading.remove(id);
            if (fetched)
                keep(id, std::move(*fetched), now());
            m_errors.remove(id);
            Q_EMIT itemChanged(id);
        },
        [&](const QString &sentence) {
            m_errors.insert(id, sentence);
            Q_EMIT itemChanged(id);
        });
    try {
        co_await std::move(loading);
    } catch (const CancelledError &) {
        // The page that asked has gone: nothing to record, and a later load is not blocked.
        if (work) {
            m_loading.remove(id);
            Q_EMIT itemChanged(id);
        }
        throw;
    }
}

void DetailStore::keep(const QString &id, ItemDetail detail, const QDateTime &at)
{
    m_details.insert(id, std::move(detail));
    m_fetchedAt.insert(id, at);
    m_cacheWrites.markChanged(cacheKey);
}

// --- The cache file ------------------------------------------------------------------------------

QString DetailStore::cachePath()
{
    return detailCache().path();
}

QCoro::Task<> DetailStore::loadCache()
{
    const QString path = cachePath();
    if (!QFileInfo::exists(path))
        co_return;
    const async::Guard guard(this, m_generation);
    // A write before the file is read would replace it with only what was fetched meanwhile.
    m_readingCache = true;
    auto reading = m_reads.read(cacheKey, path, m_dependencies.readCache, guard);
    std::optional<DetailCacheFile> file = co_await std::move(reading);
    if (!guard.ownerAlive())
        co_return;
    m_readingCache = false;
    if (std::exchange(m_writeHeld, false))
        m_cacheWrites.markChanged(cacheKey);
    if (!file || !guard)
        co_return;
    bool changed = false;
    for (auto it = file->begin(); it != file->end(); ++it) {
        // What was fetched while the file was read is newer than the file.
        if (m_fetchedAt.contains(it.key()) || !it->fetchedAt.isValid())
            continue;
        m_details.insert(it.key(), std::move(it->detail));
        m_fetchedAt.insert(it.key(), it->fetchedAt);
        changed = true;
    }
    if (!changed)
        co_return;
    Q_EMIT itemChanged(QString());
}

std::optional<CacheWriteQueue::Job> DetailStore::cacheJob()
{
    if (m_readingCache) {
        m_writeHeld = true; // the read's end writes the merged state
        return std::nullopt;
    }
    return CacheWriteQueue::Job{cachePath(), [details = m_details, fetchedAt = m_fetchedAt] {
                                    return json::encode(cacheFile(details, fetchedAt));
                                }};
}

DetailCacheFile DetailStore::cacheFile(const QHash<QString, ItemDetail> &details, const QHash<QString, QDateTime> &fetchedAt)
{
    DetailCacheFile file;
    const QStringList ids = newestFirst(fetchedAt);
    for (qsizetype i = 0; i < std::min(ids.size(), cacheLimit); ++i) {
        const auto held = details.constFind(ids[i]);
        if (held != details.cend())
            file.insert(ids[i], CachedDetail{*held, fetchedAt[ids[i]]});
    }
    return file;
}

QCoro::Task<> DetailStore::cacheWritten()
{
    return m_cacheWrites.written(cacheKey);
}

bool DetailStore::isWritingCache() const
{
    return m_cacheWrites.isWriting(cacheKey);
}

std::optional<QString> DetailStore::cacheError() const
{
    return m_cacheWrites.error(cacheKey);
}

void DetailStore::removeAll()
{
    m_generation.bump();
    // The write waiting is dropped and the one under way is waited for, so no file comes back
    // after it has gone.
    m_cacheWrites.dropAll();
    m_writeHeld = false;
    m_reads.clear();
    m_details.clear();
    m_errors.clear();
    m_fetchedAt.clear();
    // The fetches under way end unheard (their guards are stale): their ids may be asked again.
    m_loading.clear();
    const storage::Removal removal = storage::removeInsideDataFolder(cachePath());
    if (removal == storage::Removal::Failed || removal == storage::Removal::Refused)
        qCWarning(lcDetails) << "The detail cache could not be deleted";
    Q_EMIT itemChanged(QString());
}

void DetailStore::registerStorageHooks(StorageHooks &hooks)
{
    CacheEntry entry = detailCache();
    entry.clear = [this] { removeAll(); };
    hooks.registerCache(this, std::move(entry));
}
