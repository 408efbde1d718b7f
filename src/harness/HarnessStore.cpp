/*
 * Holds the parsed contents of harness repositories in memory, keeps them in a disk cache and
 * commits changes to them through GitHub. Most state hangs on the key "org|repo"; the merged index
 * is kept per organisation. refresh() brings in the cached file, decides whether a read is due and
 * runs fetch(), which calls fetchHarnessIndex() and stores the outcome through setIndex() or
 * setError() before the cache write is queued. Indexes are immutable and shared, so a reader may
 * hold one while a newer one takes its place. The coroutines can outlive the store, so they check
 * a QPointer after waiting before they touch members.
 */
#include "harness/HarnessStore.h"

#include "foundation/Async.h"
#include "foundation/AsyncSignals.h"
#include "foundation/AsyncWork.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/KeptSentences.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessParsing.h"
#include "org/OrgConfigStore.h"
#include "storage/StorageSettings.h"
#include "storage/SyncRefresh.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <utility>

namespace {

// Shared by cacheFolder() and registerStorageHooks(), so the location reported to storage matches
// the folder that is written.
const QString folderName = QStringLiteral("Harness");

// An unset branch matches only another unset one. An index read with no branch asked for does not
// match a setup that names "main", even if that is the branch it resolved to.
bool sameBranch(const std::optional<QString> &requested, const std::optional<QString> &configured)
{
    return requested == configured;
}

// Both sides of the lookup build their key here: "acme/api" and 12 give "acme/api#12".
QString matchKey(const QString &repo, qint64 number)
{
    return repo + u'#' + QString::number(number);
}

// The login a cache file is named after: the part before "@" of a current file, the whole name of
// an older one; stand-ins of unsafe logins are percent-decoded.
std::optional<QString> loginOfFile(const QString &baseName)
{
    const qsizetype at = baseName.indexOf(u'@');
    const QString name = at < 0 ? baseName : baseName.left(at);
    // No login can be recovered from a name starting with "%%", so the folder scan skips that
    // file. loadCachedIndex() still finds it, because it builds the file name from the login
    // instead of reading it back.
    if (name.isEmpty() || name.startsWith(u"%%"))
        return std::nullopt;
    return QUrl::fromPercentEncoding(name.toUtf8());
}

// The file an organisation's harness was kept in before the repository was part of the name; it
// goes once the file that follows it is written.
QString olderFileOf(const QString &path)
{
    // "acme@acme~harness.json" leads to "acme.json" in the same folder. This counts on the '@'
    // that cacheFileName() puts in; without one, left(-1) would return the whole name.
    const QFileInfo info(path);
    const QString base = info.fileName();
    return info.path() + u'/' + base.left(base.indexOf(u'@')) + QStringLiteral(".json");
}

// A file that does not decode counts as absent: it is logged, and the next refresh reads the
// repository as if nothing had been cached.
std::optional<HarnessIndex> decodeIndex(const QByteArray &bytes)
{
    try {
        return json::decode<HarnessIndex>(bytes);
    } catch (const json::DecodeError &error) {
        qCInfo(lcHarness) << "a harness cache file does not decode:" << error.message();
        return std::nullopt;
    }
}

} // namespace

// --- Lookups -----------------------------------------------------------------------------------

HarnessLookups::HarnessLookups(std::shared_ptr<const HarnessIndex> index)
    : m_index(std::move(index))
    , m_primary(m_index->primaryRepository())
{
    // m_matches stores positions in this list instead of copies of the documents. They stay right
    // because the index is const and m_index keeps it alive as long as the lookups.
    const QList<HarnessDocument> &documents = m_index->documents;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const HarnessDocument &document = documents[i];
        if (document.hasFrontMatter.value_or(false) && document.summary)
            ++m_describedCounts[size_t(document.kind)];
        // One entry per issue the document names, a subject when any of its references is.
        QHash<QString, bool> named;
        // A reference that names no repository belongs to the primary one; if there is no primary
        // either, it cannot be keyed and is dropped.
        for (const HarnessReference &reference : document.references) {
            const std::optional<QString> &repo = reference.repo ? reference.repo : m_primary;
            if (!repo)
                continue;
            // operator[] starts a new entry at false, and the OR then keeps a true once seen. A
            // document that mentions #12 twice, once as its subject, ends up with a single entry
            // marked as subject.
            bool &subject = named[matchKey(*repo, reference.number)];
            subject = subject || reference.isSubject;
        }
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            m_matches[it.key()].append({i, it.value()});
    }
    for (auto &list : m_matches) {
        // Documents that have the issue as their subject come first, and within both groups the
        // order is by path.
        std::stable_sort(list.begin(), list.end(), [&documents](const auto &a, const auto &b) {
            if (a.second != b.second)
                return a.second;
            return documents[a.first].path < documents[b.first].path;
        });
    }
}

// Keeps the order the constructor sorted and returns copies of the documents; an issue nobody
// names gives an empty list.
QList<HarnessMatch> HarnessLookups::matches(const QString &repository, qint64 number) const
{
    QList<HarnessMatch> out;
    for (const auto &[position, subject] : m_matches.value(matchKey(repository, number)))
        out.append({m_index->documents[position], subject});
    return out;
}

// --- The store ---------------------------------------------------------------------------------

HarnessStore::HarnessStore(AuthStore &auth, QObject *parent, CacheWriteQueue::Writer writer)
    : QObject(parent)
    , m_auth(auth)
    , m_writes(
          [write = writer ? std::move(writer) : CacheWriteQueue::Writer(files::writeAtomically)](
              const QString &path, const QByteArray &bytes) {
              // Written first, removed second: if write throws, the older file is still there to
              // be read at the next start.
              write(path, bytes);
              QFile::remove(olderFileOf(path));
          },
          [this](const QString &k) { return writeJob(k); }, lcHarness)
{
    // The reads and commits under way end as the store goes, their requests aborted then, and
    // find their guards gone.
    async::endWithOwner(this, m_lifetime);
    connect(&m_writes, &CacheWriteQueue::errorChanged, this, &HarnessStore::writeErrorChanged);
    readCacheFolder();
}

HarnessStore::~HarnessStore() = default;

// writeJob() and writeErrorChanged() take the key apart again at its first '|', so the
// organisation must not contain that character. For "acme|acme/harness" they get "acme" and
// "acme/harness".
QString HarnessStore::key(const QString &org, const QString &repo)
{
    return org + u'|' + repo;
}

QString HarnessStore::cacheFolder()
{
    return files::bundleFolder() + u'/' + folderName;
}

QString HarnessStore::cacheFileName(const QString &org, const QString &repo)
{
    // Each piece through the safe names, so that neither a login nor a repository text can lead
    // out of the folder or onto another organisation's file.
    QStringList pieces;
    // An empty piece, as from "acme/" or an empty text, is passed on as "%", so the safe-name
    // function never receives an empty string. With plain names left as they are, "acme" and
    // "acme/harness" give "acme@acme~harness.json".
    for (const QString &piece : repo.split(u'/'))
        pieces.append(files::cacheFileName(piece.isEmpty() ? QStringLiteral("%") : piece));
    return files::cacheFileName(org) + u'@' + pieces.join(u'~') + QStringLiteral(".json");
}

// Runs in the constructor, so index() can answer before any request is made. It emits no signal,
// as nothing can be connected to the store yet.
void HarnessStore::readCacheFolder()
{
    const QDir folder(cacheFolder());
    for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        // QDir matches name filters without regard to case by default; this comparison keeps to
        // the exact lower-case suffix that cacheFileName() writes.
        if (info.suffix() != u"json")
            continue;
        const std::optional<QByteArray> bytes = files::readIfPresent(info.filePath(), json::roomForParse);
        if (!bytes)
            continue;
        std::optional<HarnessIndex> index = decodeIndex(*bytes);
        const std::optional<QString> login = loginOfFile(info.completeBaseName());
        if (!index || !login)
            continue;
        // The repository is taken from the decoded index, so only the login has to be won back
        // from the file name.
        const QString k = key(*login, index->repo);
        // A current file wins over an organisation's older one, in whatever order they are listed.
        if (!m_indexes.contains(k) || info.completeBaseName().contains(u'@'))
            m_indexes.insert(k, std::make_shared<const HarnessIndex>(std::move(*index)));
    }
}

// Covers files the folder scan could not assign to a login. An index already in memory wins, since
// it may be newer than the file.
void HarnessStore::loadCachedIndex(const QString &org, const QString &repo)
{
    const QString k = key(org, repo);
    if (m_indexes.contains(k))
        return;
    const std::optional<QByteArray> bytes
        = files::readIfPresent(cacheFolder() + u'/' + cacheFileName(org, repo), json::roomForParse);
    if (!bytes)
        return;
    if (std::optional<HarnessIndex> index = decodeIndex(*bytes)) {
        m_indexes.insert(k, std::make_shared<const HarnessIndex>(std::move(*index)));
        Q_EMIT indexChanged(org, repo);
    }
}

// The job holds its own pointer to the index, so encoding it later is unaffected when setIndex()
// swaps in another. There is no job for a key whose index has gone, as after reset().
std::optional<CacheWriteQueue::Job> HarnessStore::writeJob(const QString &k) const
{
    std::shared_ptr<const HarnessIndex> index = m_indexes.value(k);
    const qsizetype bar = k.indexOf(u'|');
    if (!index || bar < 0)
        return std::nullopt;
    return CacheWriteQueue::Job{cacheFolder() + u'/' + cacheFileName(k.left(bar), k.mid(bar + 1)),
                                [index = std::move(index)] { return json::encode(*index); }};
}

void HarnessStore::writeErrorChanged(const QString &k)
{
    const qsizetype bar = k.indexOf(u'|');
    if (bar < 0)
        return;
    // Kept as the harness's cache error until a write succeeds: never passed off as saved.
    setCacheError(k.left(bar), k.mid(bar + 1), m_writes.error(k));
}

std::optional<QString> HarnessStore::cacheError(const QString &org, const QString &repo) const
{
    const auto it = m_cacheErrors.constFind(key(org, repo));
    return it == m_cacheErrors.cend() ? std::nullopt : std::optional(*it);
}

// An unchanged sentence returns early, so repeated failures with the same text do not signal
// again.
void HarnessStore::setCacheError(const QString &org, const QString &repo, std::optional<QString> sentence)
{
    if (cacheError(org, repo) == sentence)
        return;
    if (sentence)
        m_cacheErrors.insert(key(org, repo), *sentence);
    else
        m_cacheErrors.remove(key(org, repo));
    Q_EMIT cacheErrorChanged(org, repo);
}

void HarnessStore::setIndex(const QString &org, const QString &repo, HarnessIndex index)
{
    const QString k = key(org, repo);
    // A read at an unchanged head moves only the fetch time: nothing anyone shows changes, so the
    // pages that follow the index are not told (they would all rebuild).
    const auto before = m_indexes.constFind(k);
    // Has to be worked out before the insert, which moves the new index away and may invalidate
    // the iterator. The lookups are dropped before the signal too, so a listener that asks for
    // them gets ones built on the new index.
    const bool same = before != m_indexes.cend() && (*before)->sameContent(index);
    m_indexes.insert(k, std::make_shared<const HarnessIndex>(std::move(index)));
    m_lookups.remove(k);
    if (!same)
        Q_EMIT indexChanged(org, repo);
}

void HarnessStore::setError(const QString &org, const QString &repo, std::optional<QString> sentence)
{
    const QString k = key(org, repo);
    // With a sentence, nothing changes if the same one is stored; without, nothing changes if none
    // is stored. The contains() test is needed because value() returns an empty string for a
    // missing key, which would otherwise equal a stored empty sentence.
    if (sentence ? m_errors.value(k) == *sentence && m_errors.contains(k) : !m_errors.contains(k))
        return;
    if (sentence)
        m_errors.insert(k, *sentence);
    else
        m_errors.remove(k);
    Q_EMIT errorChanged(org, repo);
}

// After the configured branch changes, the held index stays in m_indexes but is not handed out, so
// documents of the former branch are not shown for the new one. A fetch then replaces it.
std::shared_ptr<const HarnessIndex> HarnessStore::index(const QString &org, const HarnessConfig &harness) const
{
    const auto it = m_indexes.constFind(key(org, harness.repo));
    if (it == m_indexes.cend() || !sameBranch((*it)->requestedBranch, harness.branch))
        return nullptr;
    return *it;
}

std::shared_ptr<const HarnessLookups> HarnessStore::lookups(const QString &org, const HarnessConfig &harness) const
{
    std::shared_ptr<const HarnessIndex> found = index(org, harness);
    if (!found)
        return nullptr;
    const QString k = key(org, harness.repo);
    const auto it = m_lookups.constFind(k);
    // Compares addresses, not contents. That is reliable because the cached lookups keep their
    // index alive, so a newer index cannot occupy the same address. A read at an unchanged head
    // also creates a new object and so leads to new lookups.
    if (it != m_lookups.cend() && &(*it)->index() == found.get())
        return *it;
    auto made = std::make_shared<const HarnessLookups>(std::move(found));
    m_lookups.insert(k, made);
    return made;
}

// Harnesses without a usable index are passed over. A single result is returned as the very object
// index() gave, which combinedLookups() relies on to tell it from a merge; only two or more are
// merged.
std::shared_ptr<const HarnessIndex> HarnessStore::combinedIndex(const QString &org, const QList<HarnessConfig> &harnesses) const
{
    QList<std::shared_ptr<const HarnessIndex>> found;
    for (const HarnessConfig &harness : harnesses)
        if (auto one = index(org, harness))
            found.append(std::move(one));
    if (found.isEmpty())
        return nullptr;
    if (found.size() == 1)
        return found.first();
    QStringList parts;
    for (const auto &one : found)
        parts.append(one->repo + u'@' + one->commit + u'@' + QString::number(one->fetchedAt.toMSecsSinceEpoch()));
    // Joins repo@commit@milliseconds for the indexes found, for example
    // "acme/a@c1@1000,acme/b@c2@2000". The fetch time makes a repeated read count as a change, and
    // the order counts because the first index is the base of the merge. One merge is kept per
    // organisation.
    const QString signature = parts.join(u',');
    const auto it = m_combined.constFind(org);
    if (it != m_combined.cend() && it->signature == signature)
        return it->index;
    QList<HarnessIndex> others;
    for (qsizetype i = 1; i < found.size(); ++i)
        others.append(*found[i]);
    auto merged = std::make_shared<const HarnessIndex>(found.first()->merged(others));
    m_combined.insert(org, Combined{signature, merged});
    m_combinedLookups.remove(org);
    return merged;
}

std::shared_ptr<const HarnessLookups> HarnessStore::combinedLookups(const QString &org, const QList<HarnessConfig> &harnesses) const
{
    std::shared_ptr<const HarnessIndex> combined = combinedIndex(org, harnesses);
    if (!combined)
        return nullptr;
    // True when combined is not the stored merge, so it must be one harness's own index. With two
    // configured and only the second read so far, the loop finds the second by its address and
    // shares its lookups instead of building another set.
    if (harnesses.size() == 1 || !m_combined.contains(org) || m_combined.value(org).index != combined) {
        // A single harness: its own lookups.
        for (const HarnessConfig &harness : harnesses)
            if (index(org, harness) == combined)
                return lookups(org, harness);
    }
    const auto it = m_combinedLookups.constFind(org);
    if (it != m_combinedLookups.cend() && &(*it)->index() == combined.get())
        return *it;
    auto made = std::make_shared<const HarnessLookups>(std::move(combined));
    m_combinedLookups.insert(org, made);
    return made;
}

std::optional<QString> HarnessStore::error(const QString &org, const QString &repo) const
{
    const auto it = m_errors.constFind(key(org, repo));
    return it == m_errors.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QStringList> HarnessStore::repositories(const QString &org) const
{
    const auto it = m_repositories.constFind(org);
    return it == m_repositories.cend() ? std::nullopt : std::optional(*it);
}

std::optional<HarnessBranches> HarnessStore::branches(const QString &repo) const
{
    const auto it = m_branches.constFind(repo);
    return it == m_branches.cend() ? std::nullopt : std::optional(*it);
}

// The arguments are taken by value because the coroutine may still run after the caller's
// variables have gone. Loading the cached file first lets a recent fetch from an earlier run
// satisfy an unforced call without a request.
QCoro::Task<> HarnessStore::refresh(QString org, HarnessConfig harness, bool force)
{
    const QPointer<HarnessStore> self(this);
    const QString k = key(org, harness.repo);
    loadCachedIndex(org, harness.repo);
    if (!force) {
        const auto held = index(org, harness);
        if (held && held->fetchedAt.isValid() && held->fetchedAt.secsTo(now()) < freshSeconds)
            co_return;
    }
    // A window shown at start-up asks before the keychain has answered.
    auto keychain = m_auth.tokenRead();
    co_await std::move(keychain);
    if (!self)
        co_return;
    // An unforced call is content with the fetch under way and ends with it. A forced one reads
    // again afterwards, because the running fetch may have resolved the head before the commit
    // that prompted the reload.
    if (m_fetching.contains(k)) {
        // fetchEnded is emitted for whichever harness has finished, so the loop checks its own key
        // after each signal.
        while (self && m_fetching.contains(k)) {
            async::Emission ended(this, &HarnessStore::fetchEnded, m_lifetime);
            co_await ended;
        }
        if (!self || !force)
            co_return;
        // Someone else started a fetch meanwhile: that one stands for this forced call.
        if (m_fetching.contains(k)) {
            while (self && m_fetching.contains(k)) {
                async::Emission ended(this, &HarnessStore::fetchEnded, m_lifetime);
                co_await ended;
            }
            co_return;
        }
    }
    // Asked for after the waits, so it reflects the sign-in state at this point. Without an API
    // the call ends quietly and stores no error.
    const std::optional<GitHubAPI> api = m_auth.api();
    if (!api)
        co_return;
    // Nothing is awaited between the last look at m_fetching and this insert, so no other call on
    // this thread can start the same fetch in between. The guard in fetch() takes both marks away
    // again.
    m_fetching.insert(k);
    m_loading.insert(k);
    Q_EMIT loadingChanged(org, harness.repo);
    // The fetch is not tied to this caller: it runs to its end and stores its outcome.
    auto fetching = fetch(org, harness, *api);
    co_await std::move(fetching);
    if (!self)
        co_return;
    // Waits for the cache write as well, so whoever awaits refresh() continues after the file has
    // been dealt with, not just the memory.
    auto saving = m_writes.written(k);
    co_await std::move(saving);
}

QCoro::Task<> HarnessStore::fetch(QString org, HarnessConfig harness, GitHubAPI api)
{
    const async::Work work(this, m_generation, lcHarness(), QStringLiteral("refreshing a harness"),
                           github::keptSentences(m_auth));
    const QString k = key(org, harness.repo);
    // However the fetch ends, it has ended once its outcome is stored, unless the store has gone.
    const auto ended = qScopeGuard([this, guard = work.guard(), k, org, repo = harness.repo] {
        if (!guard.ownerAlive())
            return;
        // The mark goes before fetchEnded is emitted: a waiting refresh() looks at m_fetching when
        // it wakes and would otherwise go back to waiting.
        m_fetching.remove(k);
        if (m_loading.remove(k))
            Q_EMIT loadingChanged(org, repo);
        Q_EMIT fetchEnded(k);
    });
    // The index held so far goes along so that unchanged files need not be read again. The clock
    // goes through a QPointer because it may be asked after the store has gone; it then falls back
    // to the system time.
    auto reading = fetchHarnessIndex(api, harness, m_indexes.value(k), [self = QPointer<HarnessStore>(this)] {
        return self ? self->now() : QDateTime::currentDateTimeUtc();
    }, m_lifetime);
    // On success the index is stored before the key is marked, because writeJob() takes what it
    // writes from m_indexes. On failure only the sentence is set: the former index stays on show
    // and no cache write is queued. Capturing by reference works because this frame waits for the
    // work below.
    auto fetching = work.then(
        std::move(reading),
        [&](HarnessIndex fresh) {
            setIndex(org, harness.repo, std::move(fresh));
            setError(org, harness.repo, std::nullopt);
            m_writes.markChanged(k);
        },
        [&](const QString &sentence) { setError(org, harness.repo, sentence); });
    co_await std::move(fetching);
}

QCoro::Task<> HarnessStore::loadConfigs(QString org, QList<HarnessConfig> harnesses, bool force)
{
    if (harnesses.isEmpty())
        co_return;
    // Every harness starts before the first is awaited: they load side by side.
    std::vector<QCoro::Task<>> running;
    running.reserve(size_t(harnesses.size()));
    for (const HarnessConfig &harness : harnesses)
        running.push_back(refresh(org, harness, force));
    for (QCoro::Task<> &task : running)
        co_await std::move(task);
}

QCoro::Task<> HarnessStore::reload(QString org, HarnessConfig harness)
{
    // The true is the force flag: the read neither stops at a recent index nor settles for a fetch
    // that is already running.
    auto refreshing = refresh(std::move(org), std::move(harness), true);
    co_await std::move(refreshing);
}

// One routine for the tables that are filled by a single request; the member pointers choose the
// table and the signal. The value is in the table before the signal goes out, so a listener can
// read it at once. Only an AppError is swallowed here; other exceptions reach the awaiting caller.
template<typename Value>
QCoro::Task<> HarnessStore::readOnce(QPointer<HarnessStore> self, QHash<QString, Value> HarnessStore::*table, QString key,
                                     QCoro::Task<Value> reading, void (HarnessStore::*changed)(const QString &),
                                     QString what)
{
    // A failure leaves no trace: the next call asks again.
    try {
        Value value = co_await std::move(reading);
        if (!self)
            co_return;
        ((*self).*table).insert(key, std::move(value));
        Q_EMIT((*self).*changed)(key);
    } catch (const AppError &error) {
        qCInfo(lcHarness) << what << "could not be read:" << error.message();
    }
}

QCoro::Task<> HarnessStore::loadRepositories(QString org, OwnerKind owner)
{
    const std::optional<GitHubAPI> api = m_auth.api();
    // A list already held is not requested again, and without an API the table stays unset, so a
    // later call can still fill it.
    if (m_repositories.contains(org) || !api)
        co_return;
    auto reading = readOnce(this, &HarnessStore::m_repositories, org, harnessgithub::fetchRepositoryNames(*api, org, owner, {m_lifetime}),
                            &HarnessStore::repositoriesChanged, QStringLiteral("the repository names"));
    co_await std::move(reading);
}

QCoro::Task<> HarnessStore::loadBranches(QString repo)
{
    const auto parts = harnessgithub::ownerAndName(repo);
    const std::optional<GitHubAPI> api = m_auth.api();
    // A text that does not split into owner and name ends here without an error, since there is
    // nothing to ask for. The table is keyed by the full text, not by its parts.
    if (m_branches.contains(repo) || !parts || !api)
        co_return;
    auto reading = readOnce(this, &HarnessStore::m_branches, repo, harnessgithub::fetchBranches(*api, parts->first, parts->second, {m_lifetime}),
                            &HarnessStore::branchesChanged, QStringLiteral("the branches"));
    co_await std::move(reading);
}

// Returns the new commit's id, or nothing when the change function decides there is nothing to
// commit. A missing API or a malformed repository throws before any request.
QCoro::Task<std::optional<QString>> HarnessStore::commit(QString org, HarnessConfig harness, bool refresh,
                                                         ChangeFunction change)
{
    const std::optional<GitHubAPI> api = m_auth.api();
    if (!api)
        throw APIError::unauthorized();
    const auto parts = harnessgithub::ownerAndName(harness.repo);
    if (!parts)
        throw HarnessWriteError::invalidRepo(harness.repo);
    const QPointer<HarnessStore> self(this);
    // A copy: the store may be gone when a later attempt starts.
    const CancellationToken lifetime = m_lifetime;
    for (int attempt = 0;; ++attempt) {
        auto reading = harnessgithub::branchHead(*api, parts->first, parts->second, harness.branch, {lifetime});
        const HarnessBranchHead head = co_await std::move(reading);
        // The change is built against this exact head, and the same id goes to createCommit() as
        // the expected one. If the branch has moved, the loop builds the change again on the new
        // head, so it is not sent on the strength of files that are out of date.
        auto building = change(head.oid);
        std::optional<HarnessChange> built = co_await std::move(building);
        if (!built)
            co_return std::nullopt;
        // Only the sending is inside the try. Errors from reading the head or building the change
        // go straight to the caller and are not retried.
        try {
            // Nothing is sent for a store that went while the change was built.
            lifetime.throwIfCancelled();
            auto sending = harnessgithub::createCommit(*api, harness.repo, head.name, head.oid, std::move(*built), {lifetime});
            const QString oid = co_await std::move(sending);
            // Detached, so the caller gets its commit id without waiting for the new read. self is
            // checked again because the store may have gone while the commit was being sent.
            if (refresh && self)
                async::detach(reload(org, harness), lcHarness(), QStringLiteral("reading a harness again after a commit"));
            co_return oid;
        } catch (const APIError &error) {
            if (!harnessgithub::isHeadMovedError(error))
                throw;
            // Two attempts in all: a moved head at attempt 0 goes round once more, and at attempt
            // 1 it becomes headMoved.
            if (attempt >= 1)
                throw HarnessWriteError::headMoved(harness.repo);
            qCInfo(lcHarness) << "the harness head moved while committing; building the change again";
        }
    }
}

QCoro::Task<QMap<QString, std::optional<QString>>> HarnessStore::fetchTexts(QString repo, QString commit, QStringList paths)
{
    const std::optional<GitHubAPI> api = m_auth.api();
    if (!api)
        throw APIError::unauthorized();
    const auto parts = harnessgithub::ownerAndName(repo);
    if (!parts)
        throw HarnessWriteError::invalidRepo(repo);
    QStringList expressions;
    // Git's "commit:path" form, such as "c1:docs/a.md", reads the file as it was in that commit,
    // whatever the branch holds by now.
    for (const QString &path : paths)
        expressions.append(commit + u':' + path);
    auto reading = harnessgithub::fetchBlobTexts(*api, parts->first, parts->second, expressions, {m_lifetime});
    const QList<std::optional<QString>> texts = co_await std::move(reading);
    QMap<QString, std::optional<QString>> out;
    // Texts are matched to paths by position. value() gives an empty optional past the end of the
    // reply, so each requested path has an entry even when its text is missing.
    for (qsizetype i = 0; i < paths.size(); ++i)
        out.insert(paths[i], texts.value(i));
    co_return out;
}

void HarnessStore::reset()
{
    // Comes before the clearing because fetch() hands this counter to its work object. m_fetching
    // and m_loading are left alone: the guard of a running fetch still clears them and wakes those
    // who wait.
    m_generation.bump();
    m_indexes.clear();
    m_lookups.clear();
    m_errors.clear();
    // The old errors are kept just long enough to know whether cacheErrorChanged has anything to
    // report.
    const QHash<QString, QString> unsaved = std::exchange(m_cacheErrors, {});
    // No write still waiting brings a file back into the folder about to go.
    m_writes.dropAll();
    m_combined.clear();
    m_combinedLookups.clear();
    QDir(cacheFolder()).removeRecursively();
    // Emitted last, so that listeners find memory and folder already emptied. The signals name no
    // organisation or repository because the reset concerns them all.
    Q_EMIT indexChanged(QString(), QString());
    Q_EMIT errorChanged(QString(), QString());
    if (!unsaved.isEmpty())
        Q_EMIT cacheErrorChanged(QString(), QString());
}

void HarnessStore::registerStorageHooks(StorageHooks &hooks)
{
    // Clearing this cache runs reset(), so the indexes in memory go together with the files.
    hooks.registerCache(this, CacheEntry{
                                  .id = QStringLiteral("Harness"),
                                  .title = QStringLiteral("Harness documents"),
                                  .detail = QStringLiteral("The documents and team data read from harness repositories"),
                                  .location = folderName,
                                  .clear = [this] { reset(); },
                              });
}

void HarnessStore::registerRefresh(ManualRefresh &refresh, HarnessStore &store, OrgConfigStore &configs)
{
    QPointer<HarnessStore> harnesses = &store;
    QPointer<OrgConfigStore> settings = &configs;
    // The callback may be called after either store has gone, hence the two QPointers. It reads
    // the configured harnesses at the time of the request, so a changed setup is followed without
    // registering again.
    refresh.add(QStringLiteral("HarnessStore"), [harnesses, settings](ManualRefresh::Request request) -> QCoro::Task<> {
        if (!harnesses || !settings)
            co_return;
        const QList<HarnessConfig> list = harness::configured(*settings, request.org);
        auto loading = harnesses->loadConfigs(request.org, list, true);
        co_await std::move(loading);
    });
}

QList<HarnessConfig> harness::configured(const OrgConfigStore &configs, const QString &org)
{
    return configs.config(org).get<HarnessSettings>().harnesses();
}

// --- Reading a branch --------------------------------------------------------------------------

namespace {

// All that parseDocument() needs for one file, held by value, so the worker thread touches neither
// the store nor the index being built.
struct Parsing
{
    QString path;
    QString sha;
    HarnessKind kind;
    QString text;
};

} // namespace

// Resolves the branch to a commit, lists its tree, takes over entries whose path and sha are
// unchanged, and downloads the rest. It knows nothing of the store: the former index, the clock
// and the token are passed in. A failing request throws, so a partly read index is never returned.
QCoro::Task<HarnessIndex> fetchHarnessIndex(GitHubAPI api, HarnessConfig harness,
                                            std::shared_ptr<const HarnessIndex> previous,
                                            std::function<QDateTime()> now, CancellationToken token)
{
    const auto parts = harnessgithub::ownerAndName(harness.repo);
    if (!parts)
        throw APIError::graphQL({harness.repo + QStringLiteral(" isn't owner/name.")});
    const auto &[owner, name] = *parts;

    auto resolving = harnessgithub::branchHead(api, owner, name, harness.branch, {token});
    const HarnessBranchHead head = co_await std::move(resolving);

    // What may be kept: an index of another parser version keeps its data files only.
    std::optional<HarnessIndex> basis;
    if (previous) {
        // A copy, because the former index is shared and const. After a parser change its
        // documents would carry old results, so they are dropped, while data files are plain text
        // and can stay.
        basis = *previous;
        if (basis->parserVersion != HarnessIndex::currentParserVersion) {
            basis->parserVersion.reset();
            basis->documents.clear();
        }
    }
    // With the same commit, the same requested branch, data files present and a current parser,
    // only the fetch time moves, and resolving the head was the sole request. An index whose
    // parser version was reset above fails the last test and goes through the full read.
    if (basis && basis->commit == head.oid && sameBranch(basis->requestedBranch, harness.branch) && basis->dataFiles
        && basis->parserVersion) {
        basis->fetchedAt = now();
        co_return std::move(*basis);
    }

    auto listing = harnessgithub::fetchTree(api, harness.repo, head.oid, {token});
    const QList<HarnessTreeEntry> entries = co_await std::move(listing);

    QHash<QString, HarnessDataFile> keptFiles;
    QHash<QString, HarnessDocument> documentsBySha;
    if (basis) {
        for (const HarnessDataFile &file : basis->dataFiles.value_or(QList<HarnessDataFile>()))
            keptFiles.insert(file.path, file);
        // Files with identical contents have the same sha, and only the first is kept under it. If
        // a.md and b.md are equal, the table holds a.md; b.md then fails the path test below and
        // is read again, so it does not appear under the wrong path.
        for (const HarnessDocument &document : basis->documents)
            if (!documentsBySha.contains(document.sha))
                documentsBySha.insert(document.sha, document);
    }

    QList<HarnessDataFile> dataFiles;
    QList<HarnessTreeEntry> fileQueue;
    QList<HarnessDocument> documents;
    QList<std::pair<HarnessTreeEntry, HarnessKind>> documentQueue;
    for (const HarnessTreeEntry &entry : entries) {
        // Two separate tests, not an else: a path that qualifies as both a data file and a
        // document goes into both lists.
        if (harnessparse::isDataFilePath(entry.path)) {
            const auto kept = keptFiles.constFind(entry.path);
            if (kept != keptFiles.cend() && kept->sha == entry.sha)
                dataFiles.append(*kept);
            else
                fileQueue.append(entry);
        }
        if (const std::optional<HarnessKind> kind = harnessparse::kindForPath(entry.path)) {
            const auto kept = documentsBySha.constFind(entry.sha);
            if (kept != documentsBySha.cend() && kept->path == entry.path)
                documents.append(*kept);
            else
                documentQueue.append({entry, *kind});
        }
    }

    // Names the files by commit id instead of by branch, so all batches read the same state even
    // if the branch moves between two requests.
    const auto expressions = [&head](const auto &run, auto pathOf) {
        QStringList out;
        for (const auto &item : run)
            out.append(head.oid + u':' + pathOf(item));
        return out;
    };
    // mid() stops at the end of the list, so the last batch may be shorter: with a batch size of
    // 50, 120 files would go out as 50, 50 and 20.
    for (qsizetype from = 0; from < fileQueue.size(); from += harnessgithub::blobBatchSize) {
        const QList<HarnessTreeEntry> run = fileQueue.mid(from, harnessgithub::blobBatchSize);
        auto reading = harnessgithub::fetchBlobTexts(api, owner, name,
                                                     expressions(run, [](const HarnessTreeEntry &e) { return e.path; }), {token});
        const QList<std::optional<QString>> texts = co_await std::move(reading);
        // A file whose text does not come back is left out of the index. value() also covers a
        // reply shorter than the batch.
        for (qsizetype i = 0; i < run.size(); ++i)
            if (const std::optional<QString> text = texts.value(i))
                dataFiles.append({run[i].path, run[i].sha, *text});
    }
    for (qsizetype from = 0; from < documentQueue.size(); from += harnessgithub::blobBatchSize) {
        const auto run = documentQueue.mid(from, harnessgithub::blobBatchSize);
        auto reading = harnessgithub::fetchBlobTexts(
            api, owner, name, expressions(run, [](const std::pair<HarnessTreeEntry, HarnessKind> &e) { return e.first.path; }),
            {token});
        const QList<std::optional<QString>> texts = co_await std::move(reading);
        QList<Parsing> parsing;
        for (qsizetype i = 0; i < run.size(); ++i)
            if (const std::optional<QString> text = texts.value(i))
                parsing.append({run[i].first.path, run[i].first.sha, run[i].second, *text});
        // Parsing runs on a worker; the documents come back to this thread.
        QFuture<QList<HarnessDocument>> parsed = QtConcurrent::run([parsing = std::move(parsing)] {
            QList<HarnessDocument> out;
            for (const Parsing &p : parsing)
                out.append(harnessparse::parseDocument(p.path, p.sha, p.kind, p.text));
            return out;
        });
        QList<HarnessDocument> done = co_await std::move(parsed);
        documents.append(std::move(done));
    }

    // Up to here the reused entries stand before the downloaded ones. Sorting by path makes the
    // order independent of how much was reused.
    const auto byPath = [](const auto &a, const auto &b) { return a.path < b.path; };
    std::sort(dataFiles.begin(), dataFiles.end(), byPath);
    std::sort(documents.begin(), documents.end(), byPath);
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = harness.repo;
    // requestedBranch keeps what the setup asked for, unset included, and branch the name it
    // resolved to. The first is what sameBranch() compares, here on the next read and in
    // HarnessStore::index().
    index.requestedBranch = harness.branch;
    index.branch = head.name;
    index.commit = head.oid;
    index.fetchedAt = now();
    index.documents = std::move(documents);
    index.dataFiles = std::move(dataFiles);
    co_return index;
}
