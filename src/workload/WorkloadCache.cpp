#include "workload/WorkloadCache.h"

#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "workload/SnapshotNumbers.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>

WorkloadCache::WorkloadCache(OrgStore &orgs, OrgConfigStore &configs, HiddenStore &hidden, Preferences &preferences,
                             QObject *parent)
    : QObject(parent)
    , m_orgs(orgs)
    , m_configs(configs)
    , m_hidden(hidden)
    , m_preferences(preferences)
{
    connect(&m_orgs, &OrgStore::snapshotChanged, this, &WorkloadCache::changed);
    // The workload reads the filters and these slices only; another feature's settings pass by.
    m_configs.follow<RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings>(
        this, [this](const QString &org) { Q_EMIT changed(org); });
    connect(&m_hidden, &HiddenStore::keysChanged, this, [this] {
        ++m_hiddenRevision;
        Q_EMIT changed({});
    });
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == excludeDraftsKey || key == showHiddenKey)
            Q_EMIT changed({});
    });
}

WorkloadOptions WorkloadCache::options(const QString &org) const
{
    WorkloadOptions options;
    options.excludeDrafts = m_preferences.boolValue(excludeDraftsKey);
    options.showHidden = m_preferences.boolValue(showHiddenKey);
    options.hidden = m_hidden.keys();
    options.filters = m_configs.config(org);
    const QString prefix = HiddenStore::personKey({});
    for (const QString &key : options.hidden)
        if (key.startsWith(prefix))
            options.filters.excludedAuthors.insert(key.mid(prefix.size()));
    return options;
}

WorkloadCache::Inputs WorkloadCache::inputsOf(const QString &org) const
{
    return Inputs{m_orgs.snapshotRevision(org), m_configs.revision(org), m_hiddenRevision,
                  m_preferences.boolValue(excludeDraftsKey), m_preferences.boolValue(showHiddenKey)};
}

std::shared_ptr<const SnapshotNumbers> WorkloadCache::numbersOf(const QString &org, const OrgSnapshot &snapshot) const
{
    const quint64 revision = m_orgs.snapshotRevision(org);
    Numbers &kept = m_numbers[org];
    if (!kept.numbers || kept.revision != revision) {
        kept.revision = revision;
        kept.numbers = std::make_shared<const SnapshotNumbers>(snapshot);
        ++m_numberings;
    }
    return kept.numbers;
}

void WorkloadCache::forget(const QString &org) const
{
    m_numbers.remove(org);
    m_pending.remove(org);
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = it.key().first == org ? m_cache.erase(it) : std::next(it);
}

std::optional<Workload> WorkloadCache::workload(const QString &org, const std::optional<QString> &teamID) const
{
    const OrgSnapshot *snapshot = m_orgs.snapshot(org);
    if (!snapshot) {
        forget(org);
        return std::nullopt;
    }
    std::optional<Team> team;
    if (teamID) {
        const auto found = std::find_if(snapshot->teams.cbegin(), snapshot->teams.cend(),
                                        [&teamID](const Team &candidate) { return candidate.id == *teamID; });
        if (found != snapshot->teams.cend())
            team = *found;
    }
    takePrepared(org);
    // A team the snapshot lacks gives the whole organisation: keep that once, under no team.
    const QPair<QString, QString> key{org, team ? team->id : QString()};
    const Inputs inputs = inputsOf(org);
    if (const auto found = m_cache.constFind(key); found != m_cache.cend() && found->inputs == inputs)
        return found->workload;
    Workload made(numbersOf(org, *snapshot), std::move(team), options(org));
    // The lookups by id wait for the first page that reads them (a person's), which a worker has
    // them ready for by then.
    made.preloadOnWorker();
    ++m_computations;
    m_cache.insert(key, Cached{inputs, made});
    return made;
}

void WorkloadCache::prepare(const QString &org)
{
    const OrgSnapshot *snapshot = m_orgs.snapshot(org);
    if (!snapshot)
        return;
    const Inputs inputs = inputsOf(org);
    if (const auto kept = m_cache.constFind({org, QString()}); kept != m_cache.cend() && kept->inputs == inputs)
        return;
    if (const auto pending = m_pending.constFind(org); pending != m_pending.cend() && pending->inputs == inputs)
        return;
    // The worker reads its own copies: the snapshot's lists are shared, never changed in place, and
    // the options are made here, where the stores they come from live.
    std::shared_ptr<const SnapshotNumbers> numbers;
    if (const auto found = m_numbers.constFind(org); found != m_numbers.cend() && found->revision == inputs.snapshot)
        numbers = found->numbers;
    m_pending.insert(org, Pending{inputs, QtConcurrent::run([numbers, copy = *snapshot, options = options(org)] {
                                      Prepared prepared{numbers, Workload(), false};
                                      if (!prepared.numbers) {
                                          prepared.numbers = std::make_shared<const SnapshotNumbers>(copy);
                                          prepared.numbered = true;
                                      }
                                      prepared.workload = Workload(prepared.numbers, std::nullopt, options);
                                      // The sidebar's counts read the workload by repository next, and
                                      // a person's page its lookups.
                                      prepared.workload.preload();
                                      return prepared;
                                  })});
}

void WorkloadCache::takePrepared(const QString &org) const
{
    const auto pending = m_pending.find(org);
    if (pending == m_pending.end())
        return;
    const Pending taken = *pending;
    m_pending.erase(pending);
    // Inputs that moved since it started make it stale: it is left to end unused.
    const Inputs inputs = inputsOf(org);
    if (taken.inputs != inputs)
        return;
    Prepared prepared = taken.result.result();
    if (prepared.numbered) {
        m_numbers.insert(org, Numbers{inputs.snapshot, prepared.numbers});
        ++m_numberings;
    }
    ++m_computations;
    ++m_preparedComputations;
    m_cache.insert({org, QString()}, Cached{inputs, std::move(prepared.workload)});
}
