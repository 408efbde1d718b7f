#pragma once

#include "app/SidebarRows.h"

#include <QHash>

class HarnessStore;
class IssueStore;
class OrgConfigStore;
struct IssueHistory;

namespace sidebar {

//! Open issues of the history that are on no board.
int notOnBoardCount(const IssueHistory &history);

} // namespace sidebar

//! The sidebar's sources as far as the features that feed them exist: the "Not on a board" count
//! from the organisation's issue history and the harness documents of its harnesses; the rest
//! reads nothing until its feature lands. The counts are worked out once per change of their
//! inputs and tell the sidebar when they change.
class AppSidebarSources final : public SidebarSources
{
    Q_OBJECT

public:
    AppSidebarSources(IssueStore &issues, HarnessStore &harnesses, OrgConfigStore &configs, QObject *parent = nullptr);

    std::optional<SidebarWorkload> workload(const QString &) const override { return std::nullopt; }
    int inboxAttention(const QString &, const QString &) const override { return 0; }
    std::optional<int> notOnBoardCount(const QString &org) const override;
    QList<SidebarBoard> boards(const QString &) const override { return {}; }
    void loadBoards(const QString &) override {}
    int harnessCount(const QString &org, HarnessKind kind) const override;
    int waitingOnYou(const QString &) const override { return 0; }

private:
    struct Count
    {
        quint64 revision = 0;
        int count = 0;
    };

    IssueStore &m_issues;
    HarnessStore &m_harnesses;
    OrgConfigStore &m_configs;
    mutable QHash<QString, Count> m_counts;
};
