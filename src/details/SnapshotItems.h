#pragma once

#include "details/PersonWork.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

//! One repository's work in a snapshot, each list in the snapshot's order.
struct RepositoryItems
{
    //! The full name, "owner/name".
    QString name;
    QList<PullRequest> openPullRequests;
    QList<PullRequest> mergedPullRequests;
    //! Assigned issues first, then unassigned ones.
    QList<Issue> issues;
};

//! The items of one organisation's snapshot as the detail columns look them up: by id, the pull
//! requests linked to an issue from either side, and a repository's work. Indexed once when made;
//! holds pointers into the snapshot, which must outlive it unchanged.
class SnapshotItems final
{
public:
    explicit SnapshotItems(const OrgSnapshot &snapshot);

    const OrgSnapshot &snapshot() const { return m_snapshot; }
    //! How many were made so far, on any thread: each indexes the whole snapshot, which a page
    //! that looks nothing up by id does without (for tests).
    static std::int64_t made();

    //! An open or merged pull request, or null.
    const PullRequest *pullRequest(const QString &id) const;
    //! An open issue, or null.
    const Issue *issue(const QString &id) const;
    //! A member by login, or null.
    const Person *member(const QString &login) const;

    //! The issue's own linked pull requests in their order, then each pull request of the snapshot
    //! that names the issue among its linked issues and is not listed yet.
    QList<LinkedItem> linkedPullRequests(const Issue &issue) const;

    //! The repository's open and merged pull requests and issues; none when the snapshot holds
    //! nothing of it.
    std::optional<RepositoryItems> repository(const QString &name) const;

    //! A member's work: their open and merged pull requests, the reviews waiting on them and their
    //! assigned issues, those that an open pull request links counting as in progress. None for
    //! someone who is not a member.
    std::optional<PersonLoad> personLoad(const QString &login) const;

private:
    //! Whether an open pull request links the issue, from either side.
    bool hasOpenPullRequest(const Issue &issue) const;

    const OrgSnapshot &m_snapshot;
    QHash<QString, const PullRequest *> m_pullRequests;
    QHash<QString, const Issue *> m_issues;
    //! The pull requests naming each issue id among their linked issues, in snapshot order.
    QHash<QString, QList<const PullRequest *>> m_linkingPullRequests;
};

//! A snapshot's items indexed together with a copy of the snapshot that shares its lists (which
//! are never changed in place): the index can be made on a worker and outlives the snapshot it
//! was made from, its pointers staying those of the items it was given.
class KeptSnapshotItems final
{
public:
    explicit KeptSnapshotItems(const OrgSnapshot &snapshot)
        : m_snapshot(snapshot)
        , m_items(m_snapshot)
    {
    }
    KeptSnapshotItems(const KeptSnapshotItems &) = delete;
    KeptSnapshotItems &operator=(const KeptSnapshotItems &) = delete;

    const SnapshotItems &items() const { return m_items; }

private:
    const OrgSnapshot m_snapshot;
    const SnapshotItems m_items;
};

//! A pull request not merged and not updated in the seven days before `now`.
bool isStale(const PullRequest &pull, const QDateTime &now);

//! The staleness test for a whole list at one `now`: the week back is counted in local time (a
//! change of clocks on the way keeps it seven calendar days), and each local-time conversion reads
//! the time zone again, so it is worked out once here rather than once per pull request.
class StaleCutoff
{
public:
    explicit StaleCutoff(const QDateTime &now);

    //! As isStale(pull, now).
    bool isStale(const PullRequest &pull) const;

private:
    QDateTime m_weekAgo; // in UTC, so that each comparison is one of instants
};
