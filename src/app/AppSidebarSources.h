#pragma once

#include "app/SidebarRows.h"
#include "shell/SidebarCounts.h"

#include <QHash>
#include <QSet>
#include <QPointer>

class HarnessStore;
class IssueStore;
class OrgConfigStore;
class ProjectStore;
class Workload;
class WorkloadCache;
struct IssueHistory;
struct WorkloadOptions;

namespace sidebar {

//! Open issues of the history that are on no board.
int notOnBoardCount(const IssueHistory &history);

//! What the sidebar shows of a workload: each person's and repository's counts in flight, with the
//! open pull requests not updated for seven days before `now`.
SidebarWorkload sidebarWorkload(const Workload &workload, const QDateTime &now);

//! The open issues of the history that the issues page lists for the workload's team with the
//! workload's options: not in a left-out or unfocused repository, not hidden unless hidden ones
//! show, and assigned to one of the team when there is one.
int openIssueCount(const IssueHistory &history, const Workload &workload, const WorkloadOptions &options);

} // namespace sidebar

//! The sidebar's sources as far as the features that feed them exist: the "Not on a board" count
//! from the organisation's issue history, the harness documents of its harnesses, the open boards
//! the project store lists and, given the workloads, each organisation's work in flight; the rest
//! reads nothing until its feature lands.
//! Each is worked out once per change of what it is made from and tells the sidebar when it
//! changes.
class AppSidebarSources final : public SidebarSources
{
    Q_OBJECT

public:
    //! Histories of up to this many issues are counted when read; larger ones on a worker, the
    //! counts of the history before standing in until it lands (a count after a sync would
    //! otherwise scan every record on the main thread as the sync lands).
    static constexpr qsizetype countInline = 3000;

    //! Without workloads, no counts in flight.
    AppSidebarSources(IssueStore &issues, HarnessStore &harnesses, OrgConfigStore &configs,
                      WorkloadCache *workloads = nullptr, QObject *parent = nullptr);

    std::optional<SidebarWorkload> workload(const QString &org) const override;
    //! The reviews asked of the user plus their own pull requests with changes requested, from the
    //! organisation's whole workload; 0 without one.
    int inboxAttention(const QString &org, const QString &viewerLogin) const override;
    std::optional<int> notOnBoardCount(const QString &org) const override;
    //! The boards come from the project store once one is given; none before.
    void setProjects(ProjectStore *projects);
    QList<SidebarBoard> boards(const QString &org) const override;
    void loadBoards(const QString &org) override;
    int harnessCount(const QString &org, HarnessKind kind) const override;
    int waitingOnYou(const QString &) const override { return 0; }
    //! The rows a feature registered for the Agents section; none before one is given.
    void setRowSource(SidebarRowSource *source);
    QList<SidebarRow> agentRows(const QString &org) const override;
    //! The counts features registered for their pages' rows; none before they are given.
    void setPageCounts(SidebarCounts *counts);
    std::optional<int> pageCount(const QString &org, const PageId &page) const override;
    void activate(const QString &action) override;
    void addMenuItems(QMenu &menu, const QString &action) override;

private:
    struct Count
    {
        quint64 revision = 0;
        int count = 0;
    };
    //! The open issues the issues page lists, by the history's revision and the workload's
    //! computation they were counted from.
    struct OpenCount
    {
        quint64 revision = 0;
        int computation = 0;
        int count = 0;
    };
    //! The open issues of the organisation's history for its workload as it stands: counted now on
    //! a small history, otherwise the last count until a worker's lands; none before the first.
    std::optional<int> openIssues(const QString &org, const IssueHistory &history, const Workload &workload) const;
    //! Counts the organisation's history as the store holds it on a worker, one at a time; the
    //! counts are kept, and the sidebar told, if the history and workload are still the ones counted.
    void countOnWorker(const QString &org) const;
    struct Shown
    {
        int computation = 0;
        //! The issue history's revision the open issues were counted from; none without one.
        std::optional<quint64> issues;
        SidebarWorkload workload;
    };

    IssueStore &m_issues;
    HarnessStore &m_harnesses;
    OrgConfigStore &m_configs;
    WorkloadCache *m_workloads = nullptr;
    ProjectStore *m_projects = nullptr;
    QPointer<SidebarRowSource> m_rowSource;
    QPointer<SidebarCounts> m_pageCounts;
    mutable QHash<QString, Count> m_counts;
    mutable QHash<QString, OpenCount> m_openCounts;
    //! Organisations a worker counts, and those whose history or workload moved meanwhile.
    mutable QSet<QString> m_counting;
    mutable QSet<QString> m_countAgain;
    //! What the sidebar was given of each workload, by the computation it was made from.
    mutable QHash<QString, Shown> m_shown;
};
