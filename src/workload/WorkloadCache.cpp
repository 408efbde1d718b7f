#include "workload/WorkloadCache.h"

#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "foundation/Memory.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "workload/SnapshotNumbers.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>

namespace {

//! The snapshot's team of id `id`, if it still has one.
std::optional<Team> teamIn(const OrgSnapshot &snapshot, const QString &id)
{
    const auto found = std::find_if(snapshot.teams.cbegin(), snapshot.teams.cend(),
                                    [&id](const Team &candidate) { return candidate.id == id; });
    return found != snapshot.teams.cend() ? std::optional<Team>(*found) : std::nullopt;
}

} // namespace

WorkloadCache::WorkloadCache(OrgStore &orgs, OrgConfigStore &configs, HiddenStore &hidden, Preferences &preferences,
                             QObject *parent)
    : QObject(parent)
    , m_orgs(orgs)
    , m_configs(configs)
    , m_hidden(hidden)
    , m_preferences(preferences)
{
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &org) {
        // Its readers are told once the new workloads are made, so none makes them in this turn.
        if (m_worksAhead && workAhead(org))
            return;
        // What was under way is overtaken: this change is signalled now.
        if (org.isEmpty())
            m_ahead.clear();
        else
            m_ahead.remove(org);
        Q_EMIT changed(org);
    });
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
    m_ahead.remove(org);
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
    std::optional<Team> team = teamID ? teamIn(*snapshot, *teamID) : std::nullopt;
    // A team the snapshot lacks gives the whole organisation: keep that once, under no team.
    const QPair<QString, QString> key{org, team ? team->id : QString()};
    const Inputs inputs = inputsOf(org);
    const auto kept = m_cache.constFind(key);
    if (kept != m_cache.cend() && kept->inputs == inputs)
        return kept->workload;
    // While a worker makes it ahead of its readers, the one made before stays shown: changed()
    // follows when the new one lands. With nothing to make one from, it is waited for, as at launch.
    if (const auto pending = m_pending.find(org); pending != m_pending.end() && pending->ahead && pending->inputs == inputs) {
        // A team first read while it ran has its own worker still to come, finished or not: taking
        // this result now would only make that team here.
        if (kept != m_cache.cend()
            && (pending->late.contains(key.second)
                || (pending->teams.contains(key.second) && !pending->result.isFinished())))
            return kept->workload;
        // A team first read while the worker runs: made from the snapshot before, as every other
        // reader reads until the new ones land, rather than waiting for the worker here. The
        // worker's landing starts it again on the new snapshot.
        if (const auto before = m_numbers.constFind(org); kept == m_cache.cend() && !pending->teams.contains(key.second)
            && before != m_numbers.cend() && before->numbers) {
            Workload made(before->numbers, std::move(team), options(org));
            made.preloadOnWorker();
            ++m_computations;
            Inputs madeFor = inputs;
            madeFor.snapshot = before->revision;
            m_cache.insert(key, Cached{madeFor, made});
            // Numbers of this snapshot already (the worker makes only workloads): it is current.
            if (before->revision != inputs.snapshot)
                pending->late.append(key.second);
            return made;
        }
    }
    takePrepared(org);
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
    startPrepared(org, *snapshot, inputs, {QString()}, false);
}

QFuture<WorkloadCache::Prepared> WorkloadCache::startPrepared(const QString &org, const OrgSnapshot &snapshot,
                                                              const Inputs &inputs, const QStringList &teams, bool ahead)
{
    QList<std::optional<Team>> narrowed;
    QStringList made;
    for (const QString &id : teams) {
        if (id.isEmpty()) {
            narrowed.append(std::nullopt);
            made.append(id);
            continue;
        }
        if (std::optional<Team> team = teamIn(snapshot, id)) {
            narrowed.append(std::move(team));
            made.append(id);
        }
    }
    if (made.isEmpty()) {
        narrowed.append(std::nullopt);
        made.append(QString());
    }
    // The worker reads its own copies: the snapshot's lists are shared, never changed in place, and
    // the options are made here, where the stores they come from live.
    std::shared_ptr<const SnapshotNumbers> numbers;
    if (const auto found = m_numbers.constFind(org); found != m_numbers.cend() && found->revision == inputs.snapshot)
        numbers = found->numbers;
    QFuture<Prepared> result = QtConcurrent::run([numbers, copy = snapshot, options = options(org), narrowed, made] {
        Prepared prepared{numbers, {}, false};
        if (!prepared.numbers) {
            prepared.numbers = std::make_shared<const SnapshotNumbers>(copy);
            prepared.numbered = true;
        }
        for (qsizetype i = 0; i < made.size(); ++i) {
            Workload workload(prepared.numbers, narrowed.at(i), options);
            // The sidebar's counts read the workload by repository next, and a person's page its
            // lookups.
            workload.preload();
            prepared.workloads.append({made.at(i), std::move(workload)});
        }
        return prepared;
    });
    m_pending.insert(org, Pending{inputs, result, made, ahead, {}});
    return result;
}

bool WorkloadCache::workAhead(const QString &org, std::optional<QStringList> only)
{
    const OrgSnapshot *snapshot = org.isEmpty() ? nullptr : m_orgs.snapshot(org);
    if (!snapshot)
        return false;
    QStringList teams = only.value_or(QStringList());
    if (!only)
        for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
            if (it.key().first == org)
                teams.append(it.key().second);
    if (teams.isEmpty())
        return false;
    const Inputs inputs = inputsOf(org);
    const quint64 serial = ++m_serial;
    m_ahead.insert(org, Ahead{serial, inputs});
    auto *watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, org, serial] {
        watcher->deleteLater();
        landed(org, serial);
    });
    watcher->setFuture(startPrepared(org, *snapshot, inputs, teams, true));
    return true;
}

void WorkloadCache::landed(const QString &org, quint64 serial)
{
    const auto ahead = m_ahead.constFind(org);
    // A later snapshot has work of its own under way, or the organisation was let go of.
    if (ahead == m_ahead.cend() || ahead->serial != serial)
        return;
    const Inputs inputs = ahead->inputs;
    m_ahead.erase(ahead);
    // Inputs that moved meanwhile were signalled when they moved; their readers made their own.
    if (inputs != inputsOf(org))
        return;
    const QStringList late = m_pending.value(org).late;
    takePrepared(org);
    // Teams first read while it ran were given the snapshot before: theirs are made on a worker
    // too, and the readers are told once those land.
    if (!late.isEmpty() && workAhead(org, late))
        return;
    Q_EMIT changed(org);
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
    for (auto &[team, workload] : prepared.workloads) {
        ++m_computations;
        ++m_preparedComputations;
        const QPair<QString, QString> key{org, team};
        const auto kept = m_cache.find(key);
        if (kept == m_cache.end()) {
            m_cache.insert(key, Cached{inputs, std::move(workload)});
            continue;
        }
        // One made here for the same inputs meanwhile is the same workload, and may be read already.
        if (kept->inputs == inputs)
            continue;
        // The one it replaces is let go of on a worker: a large organisation's takes longer than
        // a frame to free.
        memory::letGoOnWorker(std::exchange(kept->workload, std::move(workload)));
        kept->inputs = inputs;
    }
}
