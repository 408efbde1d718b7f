#include "app/AppSidebarSources.h"

#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"

#include <algorithm>

int sidebar::notOnBoardCount(const IssueHistory &history)
{
    return int(std::count_if(history.issues.cbegin(), history.issues.cend(), [](const IssueRecord &record) {
        return record.isOpen() && record.projectFields.isEmpty();
    }));
}

AppSidebarSources::AppSidebarSources(IssueStore &issues, HarnessStore &harnesses, OrgConfigStore &configs,
                                     QObject *parent)
    : SidebarSources(parent)
    , m_issues(issues)
    , m_harnesses(harnesses)
    , m_configs(configs)
{
    connect(&m_harnesses, &HarnessStore::indexChanged, this, [this](const QString &org) { Q_EMIT changed(org); });
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login.isEmpty())
            m_counts.clear();
        Q_EMIT changed(login);
    });
}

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
    const int count = sidebar::notOnBoardCount(*history);
    m_counts.insert(org, Count{revision, count});
    return count;
}

int AppSidebarSources::harnessCount(const QString &org, HarnessKind kind) const
{
    // The lookups are made once per index: the sidebar reads its rows on every change of any store.
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, org);
    const std::shared_ptr<const HarnessLookups> lookups = m_harnesses.combinedLookups(org, harnesses);
    return lookups ? lookups->describedCount(kind) : 0;
}
