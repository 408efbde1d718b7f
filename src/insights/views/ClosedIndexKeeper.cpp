#include "insights/views/ClosedIndexKeeper.h"

#include "issues/IssueStore.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace recap {

ClosedIndexKeeper::ClosedIndexKeeper(IssueStore &issues, QObject *parent)
    : QObject(parent)
    , m_issues(issues)
{
    connect(&m_issues, &IssueStore::historyChanged, this, &ClosedIndexKeeper::historyChanged);
}

std::shared_ptr<const ClosedIndex> ClosedIndexKeeper::index(const QString &org)
{
    const IssueHistory *history = m_issues.history(org);
    if (!history)
        return nullptr;
    const quint64 revision = m_issues.revision(org);
    const auto kept = m_kept.constFind(org);
    if (kept != m_kept.cend() && kept->revision == revision)
        return kept->index;
    auto index = std::make_shared<const ClosedIndex>(*history);
    ++m_made;
    m_kept.insert(org, {revision, index});
    return index;
}

void ClosedIndexKeeper::historyChanged(const QString &login)
{
    // An empty login: every history may have gone or changed.
    const QStringList orgs = login.isEmpty() ? m_kept.keys() : QStringList{login};
    for (const QString &org : orgs) {
        const IssueHistory *history = m_issues.history(org);
        if (!history || m_issues.revision(org) != m_kept.value(org).revision)
            m_kept.remove(org);
        if (!history || history->issues.size() <= indexInline)
            continue;
        if (m_running.contains(org))
            m_again.insert(org);
        else
            startWorker(org);
    }
}

void ClosedIndexKeeper::startWorker(const QString &org)
{
    const quint64 revision = m_issues.revision(org);
    m_running.insert(org);
    auto *watcher = new QFutureWatcher<std::shared_ptr<const ClosedIndex>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, org, revision] {
        watcher->deleteLater();
        m_running.remove(org);
        ++m_made;
        // An index of a history that has changed since is dropped (the change asked for another), and
        // so is one a page made inline meanwhile: the pages keep sharing that.
        const auto kept = m_kept.constFind(org);
        if (m_issues.history(org) && m_issues.revision(org) == revision
            && (kept == m_kept.cend() || kept->revision != revision)) {
            m_kept.insert(org, {revision, watcher->result()});
            Q_EMIT indexed(org);
        }
        if (m_again.remove(org) && m_issues.history(org) && m_issues.revision(org) != revision)
            startWorker(org);
    });
    // The worker reads only its own shared copy of the history, and lets it go as soon as it is
    // done: while it is held, a change in place would copy every record.
    watcher->setFuture(QtConcurrent::run([history = std::make_shared<IssueHistory>(*m_issues.history(org))]() mutable {
        auto index = std::make_shared<const ClosedIndex>(*history);
        history.reset();
        return index;
    }));
}

} // namespace recap
