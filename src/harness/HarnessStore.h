#pragma once

#include "foundation/AsyncGuard.h"
#include "harness/HarnessGitHub.h"
#include "harness/HarnessModels.h"
#include "storage/CacheWriteQueue.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class PersonalAccounts;
class StorageHooks;
class ManualRefresh;
class OrgConfigStore;

//! What views ask of an index again and again, worked out once per index: its primary
//! repository and, for every issue its documents name, the matching documents.
class HarnessLookups final
{
public:
    explicit HarnessLookups(std::shared_ptr<const HarnessIndex> index);

    const HarnessIndex &index() const { return *m_index; }
    const std::optional<QString> &primaryRepository() const { return m_primary; }
    //! As HarnessIndex::matches(), from the table built once.
    QList<HarnessMatch> matches(const QString &repository, qint64 number) const;
    //! Documents of the kind with front matter and a summary: the ones a sidebar counts.
    int describedCount(HarnessKind kind) const { return m_describedCounts[size_t(kind)]; }

private:
    std::shared_ptr<const HarnessIndex> m_index;
    std::optional<QString> m_primary;
    // "<repo>#<number>" to (document position, subject), subject matches first, then by path.
    QHash<QString, QList<std::pair<qsizetype, bool>>> m_matches;
    std::array<int, harness::allKinds.size()> m_describedCounts{};
};

//! The indexes read from harness repositories, one per organisation and harness repository, with
//! their cache files, their refresh from GitHub, the organisations' repository names, the
//! repositories' branch lists, and commits to a harness. Main thread only.
class HarnessStore final : public QObject
{
    Q_OBJECT

public:
    //! Reads every cache file of the "Harness" folder. `writer` writes one cache file on a worker
    //! (tests watch the writes with it); none: files::writeAtomically.
    explicit HarnessStore(AuthStore &auth, QObject *parent = nullptr, CacheWriteQueue::Writer writer = {});
    ~HarnessStore() override;

    //! An index read less than this long ago is not read again unless forced.
    static constexpr qint64 freshSeconds = 600;

    //! "<org>|<repo>", the repository exactly as configured.
    static QString key(const QString &org, const QString &repo);
    //! The folder of the cache files, inside Dovrin's data folder.
    static QString cacheFolder();
    //! "<org>@<owner>~<name>.json", every piece a safe file name.
    static QString cacheFileName(const QString &org, const QString &repo);

    //! The index of the harness, when one was read for the branch it names.
    std::shared_ptr<const HarnessIndex> index(const QString &org, const HarnessConfig &harness) const;
    //! The index kept for the organisation's harness repository `repo`, whichever branch it was
    //! read from; null when none is kept.
    std::shared_ptr<const HarnessIndex> storedIndex(const QString &org, const QString &repo) const
    {
        return m_indexes.value(key(org, repo));
    }
    //! The lookups of that index, worked out once per index.
    std::shared_ptr<const HarnessLookups> lookups(const QString &org, const HarnessConfig &harness) const;
    //! The organisation's harnesses as one index (the first's documents, then the others' with
    //! qualified paths), merged again only when one of them changed.
    std::shared_ptr<const HarnessIndex> combinedIndex(const QString &org, const QList<HarnessConfig> &harnesses) const;
    //! The lookups of the combined index.
    std::shared_ptr<const HarnessLookups> combinedLookups(const QString &org, const QList<HarnessConfig> &harnesses) const;

    bool isLoading(const QString &org, const QString &repo) const { return m_loading.contains(key(org, repo)); }
    //! The sentence of the last failed refresh of that harness.
    std::optional<QString> error(const QString &org, const QString &repo) const;
    //! Why that harness's index could not be written to its cache file; none once it was.
    std::optional<QString> cacheError(const QString &org, const QString &repo) const;
    //! The organisation's repository names, once loaded.
    std::optional<QStringList> repositories(const QString &org) const;
    //! The repository's branches, once loaded.
    std::optional<HarnessBranches> branches(const QString &repo) const;

    //! Reads the harness branch into its index unless one read for that branch is fresh; joins a
    //! read of the same harness under way. An unchanged head costs one request; a moved one the
    //! tree and the changed files, thirty to a request. A read of its own ends once its index is
    //! written to its cache file (on a worker). Never throws: a failure is kept as the harness's
    //! error.
    QCoro::Task<> refresh(QString org, HarnessConfig harness, bool force = false);
    //! Refreshes every harness at once and returns when all have ended.
    QCoro::Task<> loadConfigs(QString org, QList<HarnessConfig> harnesses, bool force = false);
    //! A forced refresh after the application's own commit.
    QCoro::Task<> reload(QString org, HarnessConfig harness);
    //! Loads the organisation's repository names once.
    QCoro::Task<> loadRepositories(QString org, OwnerKind owner = OwnerKind::Organisation);
    //! Loads the repository's branch list once.
    QCoro::Task<> loadBranches(QString repo);

    using ChangeFunction = std::function<QCoro::Task<std::optional<HarnessChange>>(QString headCommit)>;
    //! Commits the change `change` builds on the branch head, against that head; when GitHub
    //! refuses because the head moved, reads the head and builds the change once more. None when
    //! `change` gave nothing. With `refresh`, the index is read again afterwards (not awaited).
    //! Throws APIError, HarnessWriteError or what `change` throws.
    QCoro::Task<std::optional<QString>> commit(QString org, HarnessConfig harness, bool refresh, ChangeFunction change);
    //! The texts of `paths` at `commit`, in one request; none for a path with no text there.
    QCoro::Task<QMap<QString, std::optional<QString>>> fetchTexts(QString repo, QString commit, QStringList paths);

    //! Forgets every index and error and deletes the cache folder: the user signed out.
    void reset();

    //! Registers the cache folder with the storage pane.
    void registerStorageHooks(StorageHooks &hooks);
    //! Ctrl+R refreshes every harness of the organisation, forced.
    static void registerRefresh(ManualRefresh &refresh, HarnessStore &store, OrgConfigStore &configs);

    //! For tests: where "now" comes from.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    //! The index of the organisation's harness `repo` changed; both empty after reset().
    void indexChanged(const QString &org, const QString &repo);
    void loadingChanged(const QString &org, const QString &repo);
    void errorChanged(const QString &org, const QString &repo);
    //! cacheError() changed; both empty after reset().
    void cacheErrorChanged(const QString &org, const QString &repo);
    void repositoriesChanged(const QString &org);
    void branchesChanged(const QString &repo);
    //! Emitted when a fetch of the key ends, whatever its outcome.
    void fetchEnded(const QString &key);

private:
    struct Combined
    {
        QString signature;
        std::shared_ptr<const HarnessIndex> index;
    };

    void readCacheFolder();
    void loadCachedIndex(const QString &org, const QString &repo);
    //! The write of the index kept under `k` (a key()), encoded on the worker from the index itself.
    std::optional<CacheWriteQueue::Job> writeJob(const QString &k) const;
    //! The queue told that the write of `k` failed or went well again.
    void writeErrorChanged(const QString &k);
    void setIndex(const QString &org, const QString &repo, HarnessIndex index);
    void setError(const QString &org, const QString &repo, std::optional<QString> sentence);
    void setCacheError(const QString &org, const QString &repo, std::optional<QString> sentence);
    QCoro::Task<> fetch(QString org, HarnessConfig harness, GitHubAPI api);
    template<typename Value>
    static QCoro::Task<> readOnce(QPointer<HarnessStore> self, QHash<QString, Value> HarnessStore::*table, QString key,
                                  QCoro::Task<Value> reading, void (HarnessStore::*changed)(const QString &), QString what);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    AuthStore &m_auth;
    async::Generation m_generation;
    std::function<QDateTime()> m_clock;
    QHash<QString, std::shared_ptr<const HarnessIndex>> m_indexes;
    mutable QHash<QString, std::shared_ptr<const HarnessLookups>> m_lookups;
    mutable QHash<QString, Combined> m_combined;
    mutable QHash<QString, std::shared_ptr<const HarnessLookups>> m_combinedLookups;
    QSet<QString> m_loading;
    QSet<QString> m_fetching;
    QHash<QString, QString> m_errors;
    QHash<QString, QString> m_cacheErrors;
    QHash<QString, QStringList> m_repositories;
    QHash<QString, HarnessBranches> m_branches;
    //! Ended as the store goes: every read and commit it started ends with it.
    CancellationToken m_lifetime;
    // Last: it goes first, writing what is still waiting from the indexes above.
    CacheWriteQueue m_writes;
};

namespace harness {
//! The organisation's harnesses as its settings list them: the primary first, then the others.
QList<HarnessConfig> configured(const OrgConfigStore &configs, const QString &org);
} // namespace harness

//! Reads one harness branch into a new index, reusing what `previous` holds for unchanged blobs.
//! The index's fetch time is read from `now` once the index is complete, so a long read does not
//! start its ten fresh minutes early.
//! Throws APIError (a repository text that is not owner/name: APIError::graphQL with its sentence),
//! or CancelledError once `token` is cancelled.
QCoro::Task<HarnessIndex> fetchHarnessIndex(GitHubAPI api, HarnessConfig harness,
                                            std::shared_ptr<const HarnessIndex> previous,
                                            std::function<QDateTime()> now, CancellationToken token = {});
