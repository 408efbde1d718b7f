/*
 * Keeps runs in a map from organisation to kind and turns the change signals of each listed run
 * into orgChanged with that organisation's login. begin() connects a run, and every path that
 * drops one disconnects it, so only listed runs are announced. Signals go out after the maps have
 * changed, so a listener that reads back sees the new state.
 */
#include "storage/SyncActivity.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

SyncActivity::SyncActivity(QObject *parent)
    : QObject(parent)
{
}

SyncActivity::~SyncActivity()
{
    // Runs outlive the activity when a store still holds one: they must not call back into it.
    for (const auto &byKind : std::as_const(m_runs)) {
        for (const std::shared_ptr<SyncRun> &run : byKind)
            disconnect(run.get(), nullptr, this, nullptr);
    }
}

std::shared_ptr<SyncRun> SyncActivity::begin(SyncRun::Kind kind, const QString &org)
{
    auto run = std::make_shared<SyncRun>(kind);
    // operator[] adds a null entry for a new organisation or kind, hence the null check below.
    std::shared_ptr<SyncRun> &slot = m_runs[org][kind];
    // A replaced run may go on working; its changes are no longer this organisation's news.
    if (slot)
        disconnect(slot.get(), nullptr, this, nullptr);
    slot = run;
    // Captures org by value, since the lambda outlives the caller's reference.
    const auto announce = [this, org] { Q_EMIT orgChanged(org); };
    connect(run.get(), &SyncRun::stepsChanged, this, announce);
    connect(run.get(), &SyncRun::overheadCostChanged, this, announce);
    connect(run.get(), &SyncRun::finishedAtChanged, this, announce);
    connect(run.get(), &SyncRun::failureChanged, this, announce);
    Q_EMIT orgChanged(org);
    // The local pointer stays valid even if a listener changed m_runs during the signal; slot
    // might not.
    return run;
}

QList<std::shared_ptr<SyncRun>> SyncActivity::orgRuns(const QString &org) const
{
    QList<std::shared_ptr<SyncRun>> listed;
    const auto found = m_runs.constFind(org);
    if (found == m_runs.constEnd())
        return listed;
    // QMap keeps its keys sorted, and the kinds are declared in display order.
    for (const std::shared_ptr<SyncRun> &run : *found)
        listed.push_back(run);
    return listed;
}

bool SyncActivity::isSyncing(const QString &org) const
{
    const QList<std::shared_ptr<SyncRun>> listed = orgRuns(org);
    return std::any_of(listed.cbegin(), listed.cend(),
                       [](const std::shared_ptr<SyncRun> &run) { return !run->isFinished(); });
}

void SyncActivity::removeAll()
{
    if (m_runs.isEmpty())
        return;
    // m_runs is emptied first, so a listener may call begin() without disturbing the loops below.
    const Runs forgotten = std::exchange(m_runs, {});
    for (auto it = forgotten.cbegin(); it != forgotten.cend(); ++it) {
        for (const std::shared_ptr<SyncRun> &run : it.value())
            disconnect(run.get(), nullptr, this, nullptr);
    }
    for (auto it = forgotten.cbegin(); it != forgotten.cend(); ++it)
        Q_EMIT orgChanged(it.key());
}

void SyncActivity::removeRuns(SyncRun::Kind kind)
{
    // Signals wait until the loop ends: a listener that inserts into m_runs would invalidate the
    // iterator.
    QStringList changed;
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        const auto found = it->find(kind);
        if (found == it->end()) {
            ++it;
            continue;
        }
        disconnect(found->get(), nullptr, this, nullptr);
        it->erase(found);
        changed.append(it.key());
        // An organisation left without runs loses its entry; one with two kinds keeps the other.
        it = it->isEmpty() ? m_runs.erase(it) : std::next(it);
    }
    for (const QString &org : std::as_const(changed))
        Q_EMIT orgChanged(org);
}

void SyncActivity::setUnsaved(const QString &what, std::optional<QString> sentence)
{
    const auto found = m_unsaved.constFind(what);
    // Reporting the same sentence twice signals once; nullopt for an unlisted name signals
    // nothing.
    if (sentence ? (found != m_unsaved.constEnd() && *found == *sentence) : found == m_unsaved.constEnd())
        return;
    if (sentence)
        m_unsaved.insert(what, *sentence);
    else
        m_unsaved.remove(what);
    Q_EMIT unsavedChanged();
}
