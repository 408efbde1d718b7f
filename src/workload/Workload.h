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

class SnapshotNumbers;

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

//! One person's work in a workload, each list in the snapshot's order. Points into the workload's
//! snapshot, which lives as long as any copy of the workload.
struct PersonWork
{
    Person person;
    //! Open pull requests they own (authored or assigned).
    QList<const PullRequest *> pullRequests;
    //! Open pull requests waiting on their review.
    QList<const PullRequest *> reviewRequests;
    //! Issues assigned to them.
    QList<const Issue *> issues;
    //! Merged pull requests they authored.
    QList<const PullRequest *> merged;
    //! Which of `issues` count as in progress, in their order.
    QList<const Issue *> inProgressIssues;
    //! How many distinct issues (by id) `inProgressIssues` holds.
    qsizetype inProgressCount = 0;
    //! Open pull requests, plus review requests, plus issues in progress that none of their own open
    //! pull requests links.
    qsizetype inFlight = 0;

    //! The ids of `inProgressIssues`.
    QSet<QString> inProgressIssueIDs() const;
    //! The same as the value the person's column shows.
    PersonLoad load() const;
};

//! One repository's work in a workload: its open and merged pull requests and its issues (assigned
//! first), pointing into the workload's snapshot.
struct RepositoryWork
{
    QString name;
    QList<const PullRequest *> openPullRequests;
    QList<const PullRequest *> mergedPullRequests;
    QList<const Issue *> issues;

    //! The same as the value the repository's column shows.
    RepositoryItems items() const;
};

//! The work in flight of an organisation, or of one team of it: the open pull requests each person
//! owns, the reviews asked of them, their assigned issues (and which are in progress), what they
//! merged, and the same work by repository. Made from a snapshot, an optional team and the
//! options; its owner makes it again when any of them changes and never per paint.
//!
//! It keeps the snapshot (shared, not copied) and lists pointers into it, so making one costs a
//! pass over the items rather than copies of them. Copies of a workload share everything.
class Workload
{
public:
    //! The workload of an empty snapshot.
    Workload();
    Workload(const OrgSnapshot &snapshot, std::optional<Team> team, const WorkloadOptions &options);
    //! The same from the snapshot's numbers, made once per change of the snapshot and shared by
    //! every workload of it.
    Workload(const std::shared_ptr<const SnapshotNumbers> &numbers, std::optional<Team> team,
             const WorkloadOptions &options);

    //! The snapshot as given (its lists unfiltered).
    const OrgSnapshot &source() const;
    const std::optional<Team> &team() const;

    // The snapshot's members and items that pass the filters (not narrowed to the team).
    const QList<const Person *> &members() const;
    const QList<const PullRequest *> &filteredOpenPullRequests() const;
    const QList<const PullRequest *> &filteredMergedPullRequests() const;
    const QList<const Issue *> &filteredIssues() const;

    //! Larger in-flight count first, then by display name.
    const QList<PersonWork> &people() const;
    //! The filtered open pull requests that involve the team (owners or requested reviewers).
    const QList<const PullRequest *> &openPullRequests() const;
    //! The filtered merged pull requests that the team owns.
    const QList<const PullRequest *> &mergedPullRequests() const;
    //! Filtered issues with an assignee (of the team, with a team).
    const QList<const Issue *> &assignedIssues() const;
    //! Filtered issues without assignees; empty with a team.
    const QList<const Issue *> &unassignedIssues() const;
    //! Distinct snapshot items whose id is hidden, counted before any filter.
    int hiddenCount() const;

    //! The person's work, or null.
    const PersonWork *person(const QString &login) const;
    //! The person's work as their column shows it; none for someone not in the workload.
    std::optional<PersonLoad> personLoad(const QString &login) const;
    //! By repository: open pull requests plus issues, larger first, then by name (case counts).
    //! Worked out once, when first asked for, and kept with the workload.
    QList<RepositoryWork> repositories() const;
    std::optional<RepositoryItems> repository(const QString &name) const;
    //! A filtered open or merged pull request (the open one when both hold the id), or null.
    const PullRequest *pullRequest(const QString &id) const;
    //! A filtered issue, or null.
    const Issue *issue(const QString &id) const;
    //! The issue's own linked pull requests, then the filtered pull requests that name it.
    QList<LinkedItem> linkedPullRequests(const Issue &issue) const;
    //! Open pull requests that are no drafts and have no review yet, oldest first.
    QList<const PullRequest *> awaitingFirstReview() const;

    //! Works out now what the workload otherwise works out when first asked: the repositories and
    //! the lookups by id behind pullRequest(), issue() and linkedPullRequests(). A worker that makes
    //! a workload calls it before handing it over, so that the first page to read them (a person's,
    //! whose rows count each issue's pull requests) does not build them on the main thread.
    void preload() const;
    //! Starts making the lookups on a worker, for a workload made on the main thread: the first
    //! that needs them takes them from there, waiting only if they are not ready yet.
    void preloadOnWorker() const;

private:
    struct State;
    //! Shared by copies: a workload is made once and read by many pages.
    std::shared_ptr<const State> d;
};
