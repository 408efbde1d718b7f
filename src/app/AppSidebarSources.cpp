/*
 * Turns the stores' data into the counts and rows the sidebar shows, and signals a change whenever
 * a source it listens to changes. Readers are const and fill caches keyed by the history's
 * revision and, where the workload matters, the workload cache's computation number. Short issue
 * histories are counted at once; longer ones go to a worker while the reader gets the previous
 * count or none. When the worker's result still fits the current revision it is stored and a
 * change is signalled, so that the sidebar reads again.
 */
#include "app/AppSidebarSources.h"

#include "pullrequests/Inbox.h"

#include "boards/BoardLogging.h"
#include "boards/ProjectStore.h"
#include "foundation/AsyncGuard.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/KeptIssueIndex.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "workload/WorkloadCache.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// An open issue counts when its record carries no project fields at all; a single entry is enough
// to leave it out.
int sidebar::notOnBoardCount(const IssueHistory &history)
{
    return int(std::count_if(history.issues.cbegin(), history.issues.cend(), [](const IssueRecord &record) {
        return record.isOpen() && record.projectFields.isEmpty();
    }));
}

// Boils a workload down to plain numbers. One cutoff, made from `now`, serves people and
// repositories alike, so a pull request cannot be stale in one row and fresh in another. The open
// issue count is not set here, because it needs the issue history; AppSidebarSources::workload()
// adds it.
SidebarWorkload sidebar::sidebarWorkload(const Workload &workload, const QDateTime &now)
{
    SidebarWorkload shown;
    shown.teams = workload.source().teams;
    const StaleCutoff cutoff(now);
    const auto staleOf = [&cutoff](const QList<const PullRequest *> &pulls) {
        return int(std::count_if(pulls.cbegin(), pulls.cend(), [&cutoff](const PullRequest *pull) { return cutoff.isStale(*pull); }));
    };
    for (const PersonWork &person : workload.people())
        shown.people.append(SidebarPersonLoad{person.person, int(person.pullRequests.size()), int(person.reviewRequests.size()),
                                              int(person.inProgressCount), staleOf(person.pullRequests)});
    for (const RepositoryWork &repository : workload.repositories())
        shown.repositories.append(SidebarRepositoryLoad{repository.name, int(repository.openPullRequests.size()),
                                                        int(repository.issues.size()), staleOf(repository.openPullRequests)});
    shown.openPullRequests = int(workload.openPullRequests().size());
    shown.assignedIssues = int(workload.assignedIssues().size());
    shown.unassignedIssues = int(workload.unassignedIssues().size());
    return shown;
}

namespace {

//! What the open issue count reads of a workload and its options, made on the main thread.
struct OpenRules
{
    IssuePoolRules pool;
    OrgFilters filters;
};

// Copies what the count needs into values, so a worker can use them without touching the workload
// or the options. Without a chosen team the set stays nullopt, which differs from a team without
// members: that gives an empty set.
OpenRules openRules(const Workload &workload, const WorkloadOptions &options)
{
    std::optional<QSet<QString>> team;
    if (workload.team())
        team = QSet<QString>(workload.team()->members.cbegin(), workload.team()->members.cend());
    return {IssuePoolRules{IssueFilters::State::Open, std::move(team), options.hidden, options.showHidden},
            options.filters};
}

// An issue must pass both tests: the pool's rules (open, team, hidden) and the repository filters.
// Reads nothing but its arguments, which lets it run on either thread.
int countOpen(const IssueHistory &history, const OpenRules &rules)
{
    return int(std::count_if(history.issues.cbegin(), history.issues.cend(), [&](const IssueRecord &record) {
        return rules.pool.admits(record)
            && !isRepoExcluded(record.repo, rules.filters.excludedRepos, rules.filters.focusRepos);
    }));
}

} // namespace

int sidebar::openIssueCount(const IssueHistory &history, const Workload &workload, const WorkloadOptions &options)
{
    return countOpen(history, openRules(workload, options));
}

AppSidebarSources::AppSidebarSources(IssueStore &issues, HarnessStore &harnesses, OrgConfigStore &configs,
                                     WorkloadCache *workloads, QObject *parent)
    : SidebarSources(parent)
    , m_issues(issues)
    , m_harnesses(harnesses)
    , m_configs(configs)
    , m_workloads(workloads)
{
    if (m_workloads)
        connect(m_workloads, &WorkloadCache::changed, this, &SidebarSources::changed);
    connect(&m_harnesses, &HarnessStore::indexChanged, this, [this](const QString &org) { Q_EMIT changed(org); });
    // An empty login stands for no single organisation, so the board counts of all of them are
    // dropped before the signal makes the sidebar read again.
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login.isEmpty())
            m_counts.clear();
        Q_EMIT changed(login);
    });
}

// The badge falls back to 0 when there is no workload cache, no known viewer or no workload for
// the organisation yet.
int AppSidebarSources::inboxAttention(const QString &org, const QString &viewerLogin) const
{
    if (!m_workloads || viewerLogin.isEmpty())
        return 0;
    const std::optional<Workload> work = m_workloads->workload(org);
    if (!work)
        return 0;
    // Without the issue history and with the default workflow: the badge counts no issues.
    const Inbox inbox = Inbox::build(viewerLogin, *work, nullptr, IssueWorkflow{});
    return Inbox::attentionCount(inbox.reviews, inbox.pullRequests);
}

// Serves the kept entry while both the computation number and the issue revision match. A missing
// history is part of the key as nullopt: an entry made without one stops matching as soon as a
// history arrives. Pull request staleness is measured when the entry is built and stays with it
// until then.
std::optional<SidebarWorkload> AppSidebarSources::workload(const QString &org) const
{
    if (!m_workloads)
        return std::nullopt;
    const std::optional<Workload> work = m_workloads->workload(org);
    if (!work) {
        m_shown.remove(org);
        return std::nullopt;
    }
    // The sidebar reads again on every change of any store: the counts wait for a new workload or
    // a new issue history.
    const IssueHistory *history = m_issues.history(org);
    const std::optional<quint64> issues = history ? std::optional(m_issues.revision(org)) : std::nullopt;
    const auto found = m_shown.constFind(org);
    if (found != m_shown.cend() && found->computation == m_workloads->computations() && found->issues == issues)
        return found->workload;
    SidebarWorkload shown = sidebar::sidebarWorkload(*work, QDateTime::currentDateTimeUtc());
    if (history) {
        shown.openIssues = openIssues(org, *history, *work);
        // A count that stands in for one under way is not kept: the next read takes the worker's.
        const auto counted = m_openCounts.constFind(org);
        // For example, at revision 7 a long history may still show the count of revision 6. The
        // entry in m_openCounts then says 6, so the result is returned but not kept; keeping it
        // under 7 would freeze the old number.
        if (counted == m_openCounts.cend() || counted->revision != *issues
            || counted->computation != m_workloads->computations())
            return shown;
    }
    m_shown.insert(org, Shown{m_workloads->computations(), issues, shown});
    return shown;
}

// Gives the exact count if one is kept for this revision and computation, or if the history is
// short enough to count here. Otherwise it starts a worker and returns the last known count, or
// nullopt when there has been none, so the caller can tell "not known yet" from 0.
std::optional<int> AppSidebarSources::openIssues(const QString &org, const IssueHistory &history,
                                                 const Workload &workload) const
{
    const quint64 revision = m_issues.revision(org);
    const int computation = m_workloads->computations();
    const auto counted = m_openCounts.constFind(org);
    if (counted != m_openCounts.cend() && counted->revision == revision && counted->computation == computation)
        return counted->count;
    if (history.issues.size() <= countInline) {
        const int count = countOpen(history, openRules(workload, m_workloads->options(org)));
        m_openCounts.insert(org, OpenCount{revision, computation, count});
        return count;
    }
    countOnWorker(org);
    return counted != m_openCounts.cend() ? std::optional(counted->count) : std::nullopt;
}

// Runs at most one count per organisation at a time; a request during a run only leaves a mark in
// m_countAgain. One run yields both the board count and the open count, so it serves openIssues()
// and notOnBoardCount() together. Revision and computation are noted at the start, to judge at the
// end whether the result still applies.
void AppSidebarSources::countOnWorker(const QString &org) const
{
    if (m_counting.contains(org)) {
        m_countAgain.insert(org);
        return;
    }
    const IssueHistory *history = m_issues.history(org);
    if (!history)
        return;
    const quint64 revision = m_issues.revision(org);
    const int computation = m_workloads ? m_workloads->computations() : 0;
    // Stays empty when there is no workload to take rules from; the run then yields the board
    // count alone.
    std::optional<OpenRules> rules;
    if (m_workloads)
        if (const std::optional<Workload> work = m_workloads->workload(org))
            rules = openRules(*work, m_workloads->options(org));
    struct Counted
    {
        int notOnBoard = 0;
        std::optional<int> open;
    };
    // The const readers start the count, but parenting the watcher and emitting the signal need a
    // non-const object.
    auto *self = const_cast<AppSidebarSources *>(this);
    m_counting.insert(org);
    auto *watcher = new QFutureWatcher<Counted>(self);
    // Connected before setFuture(), so that even a very quick run is not missed. With this object
    // as parent and context, the handler cannot run after its destruction.
    connect(watcher, &QFutureWatcherBase::finished, self, [this, self, watcher, org, revision, computation] {
        watcher->deleteLater();
        // Cleared before any call to countOnWorker() below, which would otherwise find the
        // organisation still being counted and only leave another mark.
        m_counting.remove(org);
        const bool again = m_countAgain.remove(org);
        // The history went away or moved on during the run, so both numbers are dropped. A new run
        // starts only if somebody asked meanwhile; if not, the next read asks.
        if (!m_issues.history(org) || m_issues.revision(org) != revision) {
            if (again)
                countOnWorker(org);
            return;
        }
        const Counted counted = watcher->result();
        m_counts.insert(org, Count{revision, counted.notOnBoard});
        // The board count depends on the history alone, the open count also on the workload. If
        // the run began at computation 3 and the cache is now at 4, the first is kept and the
        // second dropped, with a recount if one was asked for.
        if (counted.open && m_workloads && m_workloads->computations() == computation) {
            m_openCounts.insert(org, OpenCount{revision, computation, *counted.open});
            m_shown.remove(org);
        } else if (again) {
            countOnWorker(org);
        }
        Q_EMIT self->changed(org);
    });
    // The worker reads its own shared copy of the history: a change in place on the main thread
    // copies the records rather than moving them under it.
    watcher->setFuture(QtConcurrent::run([history = *history, rules = std::move(rules)] {
        return Counted{sidebar::notOnBoardCount(history), rules ? std::optional(countOpen(history, *rules)) : std::nullopt};
    }));
}

// Like openIssues(), but keyed by revision alone, since no workload enters this count. A long
// history shows its previous count until the worker's arrives, and nullopt the first time.
std::optional<int> AppSidebarSources::notOnBoardCount(const QString &org) const
{
    const IssueHistory *history = m_issues.history(org);
    if (!history) {
        m_counts.remove(org);
        return std::nullopt;
    }
    // The sidebar reads its rows again on every change of any store: the scan waits for the history.
    const quint64 revision = m_issues.revision(org);
    const auto it = m_counts.constFind(org);
    if (it != m_counts.cend() && it->revision == revision)
        return it->count;
    if (history->issues.size() <= countInline) {
        const int count = sidebar::notOnBoardCount(*history);
        m_counts.insert(org, Count{revision, count});
        return count;
    }
    countOnWorker(org);
    return it != m_counts.cend() ? std::optional(it->count) : std::nullopt;
}

void AppSidebarSources::setProjects(ProjectStore *projects)
{
    // Returning early for the same store avoids a second connection, which would signal each
    // change twice.
    if (projects == m_projects)
        return;
    // Cuts the old store's signals first, so that it can no longer trigger reads once another has
    // taken its place.
    if (m_projects)
        disconnect(m_projects, nullptr, this, nullptr);
    m_projects = projects;
    if (m_projects)
        connect(m_projects, &ProjectStore::boardListChanged, this, [this](const QString &owner) { Q_EMIT changed(owner); });
    Q_EMIT changed(QString());
}

// An empty list can mean no project store, no list for this owner yet, or an owner without boards.
QList<SidebarBoard> AppSidebarSources::boards(const QString &org) const
{
    const QList<OrgProject> *list = m_projects ? m_projects->boardList(org) : nullptr;
    if (!list)
        return {};
    QList<SidebarBoard> shown;
    shown.reserve(list->size());
    for (const OrgProject &board : *list)
        shown.append(SidebarBoard{board.number, board.title});
    return shown;
}

// Does not wait for the list: the task is detached, and the boardListChanged connection made in
// setProjects() is what tells the sidebar of a new one.
void AppSidebarSources::loadBoards(const QString &org)
{
    if (m_projects && !org.isEmpty())
        async::detach(m_projects->loadBoardList(org), lcBoards(), QStringLiteral("loading the sidebar's boards"));
}

void AppSidebarSources::setRowSource(SidebarRowSource *source)
{
    if (source == m_rowSource)
        return;
    if (m_rowSource)
        disconnect(m_rowSource, nullptr, this, nullptr);
    m_rowSource = source;
    if (m_rowSource)
        connect(m_rowSource, &SidebarRowSource::changed, this, &SidebarSources::changed);
    // Signalled also when the source is taken away with null, so the rows it supplied disappear at
    // the next read.
    Q_EMIT changed(QString());
}

void AppSidebarSources::setPageCounts(SidebarCounts *counts)
{
    if (counts == m_pageCounts)
        return;
    if (m_pageCounts)
        disconnect(m_pageCounts, nullptr, this, nullptr);
    m_pageCounts = counts;
    if (m_pageCounts)
        connect(m_pageCounts, &SidebarCounts::changed, this, &SidebarSources::changed);
    Q_EMIT changed(QString());
}

std::optional<int> AppSidebarSources::pageCount(const QString &org, const PageId &page) const
{
    // Without a source the answer is nullopt, not 0: the count is unknown rather than empty.
    return m_pageCounts ? m_pageCounts->count(page, org) : std::nullopt;
}

QList<SidebarRow> AppSidebarSources::agentRows(const QString &org) const
{
    return m_rowSource ? m_rowSource->rows(org) : QList<SidebarRow>{};
}

void AppSidebarSources::activate(const QString &action)
{
    if (m_rowSource)
        m_rowSource->activate(action);
}

void AppSidebarSources::addMenuItems(QMenu &menu, const QString &action)
{
    if (m_rowSource)
        m_rowSource->addMenuItems(menu, action);
}

int AppSidebarSources::harnessCount(const QString &org, HarnessKind kind) const
{
    // The lookups are made once per index: the sidebar reads its rows on every change of any store.
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, org);
    // The shared pointer keeps the lookups alive during the call, even if the store replaces its
    // own. Until there are any, the count is 0.
    const std::shared_ptr<const HarnessLookups> lookups = m_harnesses.combinedLookups(org, harnesses);
    return lookups ? lookups->describedCount(kind) : 0;
}
