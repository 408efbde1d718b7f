#pragma once

#include "details/PersonWork.h"
#include "details/SnapshotItems.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

//! What narrows a workload besides the snapshot and the team: the user's choices and the
//! organisation's filters.
struct WorkloadOptions
{
    //! Leaves draft pull requests out of the open ones.
    bool excludeDrafts = false;
    //! Hidden keys: an item's node id, or "person:" and a login.
    QSet<QString> hidden;
    //! Keeps hidden pull requests and issues (hidden people stay out all the same).
    bool showHidden = false;
    //! The organisation's effective filters: excluded repositories and authors, bots let back in,
    //! the focused repositories.
    OrgFilters filters;

    friend bool operator==(const WorkloadOptions &, const WorkloadOptions &) = default;
};

namespace workload {

//! Whether the person's work counts nowhere: an excluded author, a bot not let back in, or a
//! hidden person (whatever showHidden says).
bool isPersonExcluded(const QString &login, const WorkloadOptions &options);

//! The pull requests of `pulls` that are stale at `now` (isStale()), in order.
QList<PullRequest> stalePullRequests(const QList<PullRequest> &pulls, const QDateTime &now);

} // namespace workload

//! The work in flight of an organisation, or of one team of it: the open pull requests each person
//! owns, the reviews asked of them, their assigned issues (and which are in progress), what they
//! merged, and the same work by repository. A plain value made from a snapshot, an optional team
//! and the options; its owner makes it again when any of them changes and never per paint.
class Workload
{
public:
    //! The workload of an empty snapshot.
    Workload();
    Workload(const OrgSnapshot &snapshot, std::optional<Team> team, const WorkloadOptions &options);

    //! The snapshot's fields with members and the three item lists filtered (not narrowed to the
    //! team).
    const OrgSnapshot &snapshot() const;
    const std::optional<Team> &team() const;
    //! Larger in-flight count first, then by display name.
    const QList<PersonLoad> &people() const;
    //! The filtered open pull requests that involve the team (owners or requested reviewers).
    const QList<PullRequest> &openPullRequests() const;
    //! The filtered merged pull requests that the team owns.
    const QList<PullRequest> &mergedPullRequests() const;
    //! Filtered issues with an assignee (of the team, with a team).
    const QList<Issue> &assignedIssues() const;
    //! Filtered issues without assignees; empty with a team.
    const QList<Issue> &unassignedIssues() const;
    //! Distinct snapshot items whose id is hidden, counted before any filter.
    int hiddenCount() const;

    //! The person's load, or null.
    const PersonLoad *personLoad(const QString &login) const;
    //! By repository: open pull requests plus issues, larger first, then by name (case counts).
    QList<RepositoryItems> repositories() const;
    std::optional<RepositoryItems> repository(const QString &name) const;
    //! An open or merged pull request of the filtered snapshot, or null.
    const PullRequest *pullRequest(const QString &id) const;
    const Issue *issue(const QString &id) const;
    //! The issue's own linked pull requests, then those of the filtered snapshot that name it.
    QList<LinkedItem> linkedPullRequests(const Issue &issue) const;
    //! Open pull requests that are no drafts and have no review yet, oldest first.
    QList<PullRequest> awaitingFirstReview() const;

private:
    struct State;
    //! Shared by copies: a workload is made once and read by many pages.
    std::shared_ptr<const State> d;
};
