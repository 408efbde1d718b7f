#pragma once

#include "org/OrgRecords.h"

#include <QList>
#include <QString>

#include <vector>

//! A snapshot's logins, repositories and linked issue ids numbered once per snapshot, with each
//! item's numbers laid out in flat arrays: a workload is then worked out on small integers read in
//! order, without reading the items' texts again (which, as a fetch gives them, each live in their
//! own allocation). Made once per change of the snapshot and shared by every workload made from it
//! (whatever the team, the hidden items or the settings). Keeps a copy of the snapshot (sharing its
//! lists), so the positions below stay those of its items.
class SnapshotNumbers
{
public:
    //! An open or merged pull request, or an issue, by its place in the snapshot's lists.
    struct Item
    {
        //! TextNumbers::hash of its id: hidden ids are matched on it first.
        quint64 idHash = 0;
        int repo = 0;
        //! -1: no author (or an issue, whose author counts nowhere).
        int author = -1;
        //! [assignees, assignees + assigneeCount) in logins(), in the item's order.
        quint32 assignees = 0;
        quint32 assigneeCount = 0;
        //! Requested reviewers of a pull request, in logins() likewise.
        quint32 reviewers = 0;
        quint32 reviewerCount = 0;
        //! The progress numbers of the issues an open pull request links, in links().
        quint32 links = 0;
        quint32 linkCount = 0;
        //! An issue's progress number: its id's among the ids that can be in progress (those
        //! an open pull request links, or of an issue that links an open one); -1 when it has none.
        int progress = -1;
        //! An issue that links an open pull request.
        bool linksOpenPull = false;
    };

    explicit SnapshotNumbers(const OrgSnapshot &snapshot);

    //! The snapshot as given.
    const OrgSnapshot &snapshot() const { return m_snapshot; }

    //! Distinct logins (members, authors, assignees, reviewers) by number, as first met.
    const QList<QString> &loginTexts() const { return m_logins; }
    //! Distinct repositories by number, as first met.
    const QList<QString> &repoTexts() const { return m_repos; }
    //! How many progress numbers there are.
    int progressCount() const { return m_progressCount; }

    //! The login number of each member, in the snapshot's order.
    const std::vector<int> &members() const { return m_members; }
    const std::vector<Item> &openPullRequests() const { return m_open; }
    const std::vector<Item> &mergedPullRequests() const { return m_merged; }
    const std::vector<Item> &issues() const { return m_issues; }
    //! The login numbers the items' assignee and reviewer spans index.
    const std::vector<int> &logins() const { return m_itemLogins; }
    //! The progress numbers the open pull requests' link spans index.
    const std::vector<int> &links() const { return m_links; }

private:
    OrgSnapshot m_snapshot;
    QList<QString> m_logins;
    QList<QString> m_repos;
    int m_progressCount = 0;
    std::vector<int> m_members;
    std::vector<Item> m_open;
    std::vector<Item> m_merged;
    std::vector<Item> m_issues;
    std::vector<int> m_itemLogins;
    std::vector<int> m_links;
};
