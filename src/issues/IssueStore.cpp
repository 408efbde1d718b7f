#include "issues/IssueStore.h"

#include "foundation/Files.h"
#include "foundation/KeyedValues.h"
#include "github/AuthStore.h"
#include "issues/IssueLogging.h"
#include "issues/IssueQueries.h"
#include "org/OrgListQuery.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"

#include <QFileInfo>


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

// Runs on a worker: reads and decodes one cache file. A damaged file is not the user's problem: the
// next sync fetches the history again and replaces it.
std::optional<IssueHistory> readCacheFile(const QString &path)
{
    return decodeCacheFile<IssueHistory>(path, lcIssues());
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

namespace {

// The dependencies given, each one left empty replaced by its default.
IssueStore::Dependencies completed(IssueStore::Dependencies dependencies)
{
    IssueStore::Dependencies defaults = IssueStore::defaultDependencies();
    if (!dependencies.writeCache)
        dependencies.writeCache = std::move(defaults.writeCache);
    if (!dependencies.fetchOldestIssue)
        dependencies.fetchOldestIssue = std::move(defaults.fetchOldestIssue);
    if (!dependencies.fetchIssues)
        dependencies.fetchIssues = std::move(defaults.fetchIssues);
    if (!dependencies.fetchCounts)
        dependencies.fetchCounts = std::move(defaults.fetchCounts);
    return dependencies;
}

} // namespace

IssueStore::IssueStore(AuthStore &auth, SyncActivity &activity, Preferences &preferences,
                       const PersonalAccounts &accounts, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , OrgHistoryStore({.owner = this, .auth = auth, .activity = activity, .category = lcIssues,
                       .folder = &IssueStore::cacheFolder, .writer = dependencies.writeCache,
                       .ownerKind = [&accounts](const QString &login) { return accounts.ownerKind(login); }})
    , m_preferences(preferences)
    , m_dependencies(completed(std::move(dependencies)))
{
    tellThrough(this, &IssueStore::historyChanged, &IssueStore::errorsChanged, &IssueStore::syncingChanged,
                &IssueStore::cacheWriteEnded, &IssueStore::cacheErrorChanged);
}

// The cache write queue goes first (it is declared last) and writes what is still waiting.
IssueStore::~IssueStore() = default;

// --- State ---------------------------------------------------------------------------------------

void IssueStore::setDeepSyncing(const QString &login, bool syncing)
{
    if (keyed::putMember(m_deepSyncing, login, syncing))
        Q_EMIT deepSyncingChanged();
}

// --- The cache -----------------------------------------------------------------------------------

QString IssueStore::cacheFolder()
{
    return issueCache().path();
}

QString IssueStore::cachePath(QStringView login)
{
    return files::cacheFilePath(cacheFolder(), login);
}

QCoro::Task<> IssueStore::load(QString login)
{
    auto loading = readCache(login, readCacheFile);
    if (co_await std::move(loading)) {
        m_trees.remove(login);
        Q_EMIT historyChanged(login);
    }
}

void IssueStore::setHistory(IssueHistory history)
{
    const QString login = history.orgLogin;
    m_trees.remove(login);
    put(login, std::move(history));
    queueWrite(login);
}

void IssueStore::landMerge(issuesync::Merged merged)
{
    const QString login = merged.history.orgLogin;
    IssueHistory *held = historyToChange(login);
    if (merged.changed || !held) {
        setHistory(std::move(merged.history));
        return;
    }
    // The records are the held ones; the revision stays, so every figure made from them stands.
    held->syncedAt = merged.history.syncedAt;
    held->openFetchedAt = merged.history.openFetchedAt;
    queueWrite(login);
}

void IssueStore::historyUpdated(const QString &login)
{
    // Changed in place: the records keep their ids and parents, so the families stay where they
    // were; the tree's copy goes, so the records as they were go with it.
    if (const auto kept = m_trees.find(login); kept != m_trees.end())
        kept->tree.reset();
    changed(login);
    queueWrite(login);
}

std::shared_ptr<const IssueTree> IssueStore::tree(const QString &login) const
{
    const auto kept = m_trees.constFind(login);
    return kept != m_trees.cend() && kept->revision == revision(login) ? kept->tree : nullptr;
}

std::shared_ptr<const IssueTree::Shape> IssueStore::treeShape(const QString &login) const
{
    const auto kept = m_trees.constFind(login);
    return kept != m_trees.cend() ? kept->shape : nullptr;
}

void IssueStore::keepTree(const QString &login, quint64 revision, std::shared_ptr<const IssueTree> tree)
{
    if (!tree || revision != this->revision(login) || !holds(login))
        return;
    KeptTree &kept = m_trees[login];
    kept.revision = revision;
    kept.shape = tree->shape();
    kept.tree = std::move(tree);
}

void IssueStore::removeAll()
{
    // Writes still waiting are dropped and the one under way is waited for, so no file comes back
    // after the folder has gone.
    const auto forgotten = forget();
    m_trees.clear();
    if (!forgotten.histories.isEmpty())
        Q_EMIT historyChanged(QString());
    if (!forgotten.errors.isEmpty())
        Q_EMIT errorsChanged();
    storage::removeCacheFolder(cacheFolder(), lcIssues());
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
    const async::Guard alive(this);
    auto signedIn = auth().readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(signedIn);
    if (!alive || !api)
        co_return;
    std::optional<QDateTime> oldest;
    try {
        auto asking = m_dependencies.fetchOldestIssue(*api, login, ownerKind(login), token);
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
    IssueHistory *history = historyToChange(org);
    if (!history)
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

void IssueStore::removeFromProject(const QString &org, const QString &issueID, qint64 projectNumber)
{
    IssueRecord *record = recordFor(org, issueID);
    if (!record)
        return;
    const qsizetype removed = record->projectFields.removeIf(
        [projectNumber](const IssueProjectFields &fields) { return fields.projectNumber == projectNumber; });
    if (removed > 0)
        historyUpdated(org);
}

void IssueStore::updateProjectFieldValues(const QString &org, qint64 projectNumber,
                                          const std::function<void(IssueFieldValues &)> &change)
{
    IssueHistory *history = historyToChange(org);
    if (!history)
        return;
    for (IssueRecord &record : history->issues) {
        // Records not on the board are only read, so they stay shared with what a write holds.
        if (!std::as_const(record).fieldsInProject(projectNumber))
            continue;
        change(record.fieldsInProject(projectNumber)->values);
    }
    historyUpdated(org);
}
