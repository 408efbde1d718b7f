#pragma once

#include "app/SidebarRows.h"

#include <QHash>

class IssueStore;
struct IssueHistory;

namespace sidebar {

//! Open issues of the history that are on no board.
int notOnBoardCount(const IssueHistory &history);

} // namespace sidebar

//! The sidebar's sources as far as the features that feed them exist: the "Not on a board" count
//! from the organisation's issue history; the rest reads nothing until its feature lands. The
//! count is worked out once per change of the history and tells the sidebar when it changes.
class AppSidebarSources final : public SidebarSources
{
    Q_OBJECT

public:
    explicit AppSidebarSources(IssueStore &issues, QObject *parent = nullptr);

    std::optional<SidebarWorkload> workload(const QString &) const override { return std::nullopt; }
    int inboxAttention(const QString &, const QString &) const override { return 0; }
    std::optional<int> notOnBoardCount(const QString &org) const override;
    QList<SidebarBoard> boards(const QString &) const override { return {}; }
    void loadBoards(const QString &) override {}
    int harnessCount(const QString &, HarnessKind) const override { return 0; }
    int waitingOnYou(const QString &) const override { return 0; }

private:
    struct Count
    {
        quint64 revision = 0;
        int count = 0;
    };

    IssueStore &m_issues;
    mutable QHash<QString, Count> m_counts;
};
