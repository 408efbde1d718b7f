#include "issues/IssueStore.h"

#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "issues/IssueLogging.h"
#include "issues/IssueQueries.h"
#include "org/OrgListQuery.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroSignal>

namespace {

// The issue histories as the storage pane lists them; their folder is where the store writes them.
CacheEntry issueCache()
{
    return CacheEntry{
        .id = QStringLiteral("Issues"),
        .title = QStringLiteral("Issue history"),
        .detail = QStringLiteral("Issues with their board history, behind the issue metrics and investments"),
        .location = QStringLiteral("Issues"),
    };
}

// Runs on a worker: reads and decodes one cache file. Only the plain history crosses back.
std::optional<IssueHistory> readCacheFile(const QString &path)
{
    std::optional<QByteArray> bytes = files::readIfPresent(path);
    if (!bytes)
        return std::nullopt;
    json::reserveForParse(*bytes);
    try {
        return json::decode<IssueHistory>(*bytes);
    } catch (const json::DecodeError &error) {
        // Not the user's problem: the next sync fetches the history again and replaces the file.
        qCInfo(lcIssues) << "Ignoring an unreadable issue cache:" << error.message();
        return std::nullopt;
    }
}

std::optional<QString> sentenceOf(const QHash<QString, QString> &sentences, const QString &key)
{
    const auto it = sentences.constFind(key);
    return it == sentences.cend() ? std::nullopt : std::optional<QString>(*it);
}

// Puts `key` into the set or takes it out; whether that changed anything.
bool putMember(QSet<QString> &set, const QString &key, bool member)
{
    if (set.contains(key) == member)
        return false;
    if (member)
        set.insert(key);
    else
        set.remove(key);
    return true;
}

// Keeps `sentence` under `key`, or removes the key for none; whether that changed anything.
bool putSentence(QHash<QString, QString> &sentences, const QString &key, const std::optional<QString> &sentence)
{
    if (!sentence)
        return sentences.remove(key) > 0;
    const auto it = sentences.constFind(key);
    if (it != sentences.cend() && *it == *sentence)
        return false;
    sentences.insert(key, *sentence);
    return true;
}

} // namespace

IssueStore::Dependencies IssueStore::defaultDependencies()
{
    return Dependencies{
        [](const QString &path, const QByteArray &bytes) { files::writeAtomically(path, bytes); },
        [](GitHubAPI api, QString login, OwnerKind owner, CancellationToken token) {
            return fetchOldestIssueDate(std::move(api), std::move(login), owner, RequestContext(std::move(token)));
        },
        [](GitHubAPI api, QString query, RequestContext ctx, GitHubAPI::ProgressCallback progress) {
            return fetchIssueRecords(std::move(api), std::move(query), std::move(ctx), std::move(progress));
        },
        [](GitHubAPI api, QMap<QString, QString> searches, OwnerKind owner, RequestContext ctx) {
            return fetchCounts(std::move(api), std::move(searches), std::nullopt, owner, std::move(ctx));
        },
    };
}

IssueStore::IssueStore(AuthStore &auth, SyncActivity &activity, Preferences &preferences,
                       const PersonalAccounts &accounts, QObject *parent)
    : IssueStore(auth, activity, preferences, accounts, defaultDependencies(), parent)
{
}

IssueStore::IssueStore(AuthStore &auth, SyncActivity &activity, Preferences &preferences,
                       const PersonalAccounts &accounts, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_activity(activity)
    , m_preferences(preferences)
    , m_accounts(accounts)
    , m_dependencies(std::move(dependencies))
{
    Dependencies defaults = defaultDependencies();
    if (!m_dependencies.writeCache)
        m_dependencies.writeCache = std::move(defaults.writeCache);
    if (!m_dependencies.fetchOldestIssue)
        m_dependencies.fetchOldestIssue = std::move(defaults.fetchOldestIssue);
    if (!m_dependencies.fetchIssues)
        m_dependencies.fetchIssues = std::move(defaults.fetchIssues);
    if (!m_dependencies.fetchCounts)
        m_dependencies.fetchCounts = std::move(defaults.fetchCounts);
}

IssueStore::~IssueStore()
{
    // What waits for the next turn of the event loop would be lost with the store: it is written
    // now, after the write under way.
    for (auto it = m_writes.begin(); it != m_writes.end(); ++it) {
        if (it->running)
            it->running->waitForFinished();
        if (!it->dirty)
            continue;
        const auto history = m_histories.constFind(it.key());
        if (history == m_histories.cend())
            continue;
        const WriteOutcome outcome = writeCacheFile(cachePath(it.key()), *history, m_dependencies.writeCache, m_diskGeneration,
                                                    m_diskGeneration->load());
        if (outcome.kind == WriteOutcome::Kind::Failed)
            qCWarning(lcIssues) << "The issue cache of" << it.key() << "could not be written:" << outcome.sentence;
    }
}

// --- State ---------------------------------------------------------------------------------------

const IssueHistory *IssueStore::history(const QString &login) const
{
    const auto it = m_histories.constFind(login);
    return it == m_histories.cend() ? nullptr : &*it;
}

std::optional<QString> IssueStore::error(const QString &login) const
{
    return sentenceOf(m_errors, login);
}

std::optional<QString> IssueStore::cacheError(const QString &login) const
{
    return sentenceOf(m_cacheErrors, login);
}

void IssueStore::setSyncing(const QString &login, bool syncing)
{
    if (putMember(m_syncing, login, syncing))
        Q_EMIT syncingChanged();
}

void IssueStore::setDeepSyncing(const QString &login, bool syncing)
{
    if (putMember(m_deepSyncing, login, syncing))
        Q_EMIT deepSyncingChanged();
}

void IssueStore::setError(const QString &login, std::optional<QString> sentence)
{
    if (putSentence(m_errors, login, sentence))
        Q_EMIT errorsChanged();
}

void IssueStore::setCacheError(const QString &login, std::optional<QString> sentence)
{
    if (putSentence(m_cacheErrors, login, sentence))
        Q_EMIT cacheErrorChanged(login);
}

void IssueStore::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

QDateTime IssueStore::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

// --- The cache -----------------------------------------------------------------------------------

QString IssueStore::cacheFolder()
{
    return issueCache().path();
}

QString IssueStore::cachePath(QStringView login)
{
    return cacheFolder() + QLatin1Char('/') + files::cacheFileName(login) + QStringLiteral(".json");
}

QCoro::Task<> IssueStore::load(QString login)
{
    if (m_histories.contains(login))
        co_return;
    const QString path = cachePath(login);
    // No file (an organisation never synced) is settled here, without a worker.
    if (!QFileInfo::exists(path))
        co_return;
    QFuture<std::optional<IssueHistory>> reading = m_loads.value(login);
    const bool started = !reading.isValid();
    if (started) {
        reading = QtConcurrent::run(readCacheFile, path);
        m_loads.insert(login, reading);
    }
    const async::Guard guard(this, m_generation);
    // Through a watcher, so the history always arrives on a later turn of the event loop, never in
    // the middle of the caller's own work.
    QFutureWatcher<std::optional<IssueHistory>> watcher;
    auto finished = qCoro(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(reading);
    co_await std::move(finished);
    if (!guard.ownerAlive())
        co_return;
    if (started)
        m_loads.remove(login);
    std::optional<IssueHistory> loaded = reading.result();
    // A sync may have landed, or the store been cleared, while the file was decoded: both win.
    if (!loaded || !guard || m_histories.contains(login))
        co_return;
    m_histories.insert(login, std::move(*loaded));
    ++m_revisions[login];
    Q_EMIT historyChanged(login);
}

void IssueStore::setHistory(IssueHistory history)
{
    const QString login = history.orgLogin;
    m_histories.insert(login, std::move(history));
    historyUpdated(login);
}

void IssueStore::historyUpdated(const QString &login)
{
    ++m_revisions[login];
    Q_EMIT historyChanged(login);
    queueCacheWrite(login);
}

bool IssueStore::isWritingCache(const QString &login) const
{
    const auto it = m_writes.constFind(login);
    return it != m_writes.cend() && (it->scheduled || it->running);
}

void IssueStore::queueCacheWrite(const QString &login)
{
    CacheWrites &writes = m_writes[login];
    writes.dirty = true;
    if (writes.scheduled || writes.running)
        return; // the write waiting or under way is followed by one of the latest state
    writes.scheduled = true;
    // On the next turn of the event loop, so that every change made in this one goes in one write.
    QMetaObject::invokeMethod(this, [this, login] { startCacheWrite(login); }, Qt::QueuedConnection);
}

void IssueStore::startCacheWrite(const QString &login)
{
    const auto found = m_writes.find(login);
    if (found == m_writes.end() || !found->scheduled)
        return; // dropped by a clear meanwhile
    CacheWrites &writes = *found;
    writes.scheduled = false;
    writes.dirty = false;
    const auto history = m_histories.constFind(login);
    if (history == m_histories.cend()) {
        m_writes.erase(found);
        Q_EMIT cacheWriteEnded(login);
        return;
    }
    // The worker holds a copy that shares the records with memory; a change made meanwhile copies
    // the map once, not every record's texts.
    writes.running = QtConcurrent::run(writeCacheFile, cachePath(login), *history, m_dependencies.writeCache, m_diskGeneration,
                                       m_diskGeneration->load());
    writes.serial = ++m_writeSerial;
    // Heard through a watcher: a continuation attached while the worker finishes can deadlock in
    // this version of Qt.
    auto *watcher = new QFutureWatcher<WriteOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, login, serial = writes.serial] {
        watcher->deleteLater();
        cacheWriteFinished(login, serial, watcher->result());
    });
    watcher->setFuture(*writes.running);
}

void IssueStore::cacheWriteFinished(const QString &login, quint64 serial, const WriteOutcome &outcome)
{
    const auto found = m_writes.find(login);
    if (found == m_writes.end() || found->serial != serial)
        return; // a clear took it over
    found->running.reset();
    switch (outcome.kind) {
    case WriteOutcome::Kind::Written:
        setCacheError(login, std::nullopt);
        break;
    case WriteOutcome::Kind::Failed:
        qCWarning(lcIssues) << "The issue cache of" << login << "could not be written:" << outcome.sentence;
        setCacheError(login, outcome.sentence);
        break;
    case WriteOutcome::Kind::Dropped:
        break;
    }
    if (found->dirty) {
        found->scheduled = true;
        QMetaObject::invokeMethod(this, [this, login] { startCacheWrite(login); }, Qt::QueuedConnection);
    } else {
        m_writes.erase(found);
    }
    Q_EMIT cacheWriteEnded(login);
}

IssueStore::WriteOutcome IssueStore::writeCacheFile(const QString &path, const IssueHistory &history,
                                                    const CacheWriter &writer,
                                                    const std::shared_ptr<const std::atomic<quint64>> &diskGeneration,
                                                    quint64 generation)
{
    // A write that a clear overtook is dropped, before encoding and again before writing.
    if (diskGeneration->load() != generation)
        return {WriteOutcome::Kind::Dropped, {}};
    QByteArray bytes;
    try {
        bytes = json::encode(history);
    } catch (const AppError &error) {
        return {WriteOutcome::Kind::Failed, error.message()};
    }
    if (diskGeneration->load() != generation)
        return {WriteOutcome::Kind::Dropped, {}};
    try {
        writer(path, bytes);
    } catch (const AppError &error) {
        return {WriteOutcome::Kind::Failed, error.message()};
    }
    return {WriteOutcome::Kind::Written, {}};
}

QCoro::Task<> IssueStore::cacheWritten(QString login)
{
    const async::Guard alive(this);
    while (alive && isWritingCache(login)) {
        auto ended = qCoro(this, &IssueStore::cacheWriteEnded);
        co_await std::move(ended);
    }
}

void IssueStore::removeAll()
{
    m_generation.bump();
    // Writes still waiting are dropped and the one under way is waited for, so no file comes back
    // after the folder has gone.
    ++*m_diskGeneration;
    QHash<QString, CacheWrites> writes = std::exchange(m_writes, {});
    for (CacheWrites &write : writes) {
        if (write.running)
            write.running->waitForFinished();
    }
    m_loads.clear();
    const bool hadHistories = !m_histories.isEmpty();
    m_histories.clear();
    for (auto it = m_revisions.begin(); it != m_revisions.end(); ++it)
        ++it.value();
    if (hadHistories)
        Q_EMIT historyChanged(QString());
    if (!m_errors.isEmpty()) {
        m_errors.clear();
        Q_EMIT errorsChanged();
    }
    const QStringList failedWrites = m_cacheErrors.keys();
    m_cacheErrors.clear();
    for (const QString &login : failedWrites)
        Q_EMIT cacheErrorChanged(login);
    const storage::Removal removal = storage::removeInsideDataFolder(cacheFolder());
    if (removal == storage::Removal::Failed || removal == storage::Removal::Refused)
        qCWarning(lcIssues) << "The issue cache folder could not be deleted";
    if (!writes.isEmpty())
        Q_EMIT cacheWriteEnded(QString());
}

void IssueStore::registerStorageHooks(StorageHooks &hooks)
{
    CacheEntry entry = issueCache();
    entry.clear = [this] { removeAll(); };
    hooks.registerCache(this, std::move(entry));
}

// --- Oldest issue --------------------------------------------------------------------------------

std::optional<QDateTime> IssueStore::earliestIssueDate(const QString &login) const
{
    if (const auto it = m_earliest.constFind(login); it != m_earliest.cend())
        return *it;
    const double seconds = m_preferences.get<double>(earliestIssueKeyPrefix + login, 0);
    if (seconds > 0)
        return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
    return std::nullopt;
}

QCoro::Task<> IssueStore::fetchEarliestIssueDate(QString login, CancellationToken token)
{
    if (earliestIssueDate(login))
        co_return;
    const std::optional<GitHubAPI> api = m_auth.api();
    if (!api)
        co_return;
    const async::Guard alive(this);
    std::optional<QDateTime> oldest;
    try {
        auto asking = m_dependencies.fetchOldestIssue(*api, login, m_accounts.ownerKind(login), token);
        oldest = co_await std::move(asking);
    } catch (const AppError &error) {
        // Asked again by the next page that wants it.
        qCInfo(lcIssues) << "The oldest issue of" << login << "could not be read:" << error.message();
        co_return;
    }
    if (!oldest || !alive)
        co_return;
    m_earliest.insert(login, *oldest);
    m_preferences.setValue(earliestIssueKeyPrefix + login, double(oldest->toMSecsSinceEpoch()) / 1000.0);
    Q_EMIT earliestChanged(login);
}

// --- In-place updates ----------------------------------------------------------------------------

IssueRecord *IssueStore::recordFor(const QString &org, const QString &issueID)
{
    const auto history = m_histories.find(org);
    if (history == m_histories.end())
        return nullptr;
    const auto record = history->issues.find(issueID);
    return record == history->issues.end() ? nullptr : &*record;
}

void IssueStore::setFieldValue(const QString &org, const QString &issueID, qint64 projectNumber,
                               const QString &projectTitle, const QString &fieldName,
                               const std::optional<IssueFieldValue> &value)
{
    IssueRecord *record = recordFor(org, issueID);
    if (!record)
        return;
    if (IssueProjectFields *fields = record->fieldsInProject(projectNumber)) {
        if (value)
            fields->values.insert(fieldName, *value);
        else
            fields->values.remove(fieldName);
    } else {
        IssueProjectFields added{projectNumber, projectTitle, {}};
        if (value)
            added.values.insert(fieldName, *value);
        record->projectFields.append(std::move(added));
    }
    historyUpdated(org);
}

void IssueStore::setLabels(const QString &org, const QString &issueID, const QStringList &labels)
{
    IssueRecord *record = recordFor(org, issueID);
    if (!record)
        return;
    record->labels = labels;
    historyUpdated(org);
}

void IssueStore::appendStatusChange(const QString &org, const QString &issueID, const QString &status,
                                    std::optional<qint64> projectNumber, std::optional<QString> projectTitle)
{
    IssueRecord *record = recordFor(org, issueID);
    if (!record)
        return;
    record->statusChanges.append(IssueStatusChange{now(), status, projectNumber, std::move(projectTitle)});
    historyUpdated(org);
}

void IssueStore::addToProject(const QString &org, const QString &issueID, qint64 projectNumber,
                              const QString &projectTitle)
{
    IssueRecord *record = recordFor(org, issueID);
    if (!record || record->fieldsInProject(projectNumber))
        return;
    record->projectFields.append(IssueProjectFields{projectNumber, projectTitle, {}});
    historyUpdated(org);
}

void IssueStore::updateProjectFieldValues(const QString &org, qint64 projectNumber,
                                          const std::function<void(QMap<QString, IssueFieldValue> &)> &change)
{
    const auto history = m_histories.find(org);
    if (history == m_histories.end())
        return;
    for (IssueRecord &record : history->issues) {
        // Records not on the board are only read, so they stay shared with what a write holds.
        if (!std::as_const(record).fieldsInProject(projectNumber))
            continue;
        change(record.fieldsInProject(projectNumber)->values);
    }
    historyUpdated(org);
}
