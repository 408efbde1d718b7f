#pragma once

#include "foundation/Async.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "org/OrgRecords.h"
#include "storage/SyncActivity.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

//! What one snapshot fetch covers. The organisation store decides it from the refresh mode and
//! the previous snapshot's times.
struct SnapshotPlan
{
    //! Fetch members and teams again; otherwise they are carried over from the previous snapshot.
    bool people = true;
    //! None: everything (open pull requests, those merged within the look-back, open issues).
    //! Set: only the pull requests and issues updated at or after it, merged into the previous
    //! snapshot. Ignored without a previous snapshot.
    std::optional<QDateTime> changesSince;

    friend bool operator==(const SnapshotPlan &, const SnapshotPlan &) = default;
};

//! What a delta brought: the pull requests and issues updated since the plan's time, in any state.
struct SnapshotChanges
{
    QList<PullRequest> pullRequests;
    QList<Issue> issues;
    //! A search matched more than its 1000 results, so the lists are incomplete.
    bool truncated = false;
};

//! The three lists of a snapshot.
struct SnapshotLists
{
    QList<PullRequest> openPullRequests;
    QList<PullRequest> mergedPullRequests;
    QList<Issue> issues;
};

//! `previous`'s lists with `changes` applied: an open pull request is (re)placed in the open list,
//! a merged one in the merged list, any other state leaves both; an open issue is (re)placed, any
//! other leaves. The last change of an id wins; a duplicate id in `previous` keeps its first
//! occurrence. Merged entries merged before `cutoff` (or with no merge time) are dropped, changed
//! or not. Each list sorted by updatedAt, newest first. `changes.truncated` is not read.
SnapshotLists applyingChanges(const OrgSnapshot &previous, const SnapshotChanges &changes, const QDateTime &cutoff);

//! "Showing 1,000 of 8,144", the numbers written as `locale` writes them.
QString showingOf(qint64 shown, qint64 matched, const QLocale &locale = {});

//! A sentence for each list of `snapshot` that its search could not return whole, in the order
//! open pull requests, merged pull requests, open issues: "Showing 1,000 of 8,144 open issues".
//! Empty for a complete snapshot.
QStringList snapshotShortfalls(const OrgSnapshot &snapshot, const QLocale &locale = {});
//! The sentences of snapshotShortfalls() for the pull request lists alone, open then merged.
QStringList pullRequestShortfalls(const OrgSnapshot &snapshot, const QLocale &locale = {});
//! A shortfall as the pages show it: "Showing 1,000 of 1,501 open pull requests. GitHub's search
//! returns at most 1,000 at once." ("at once": the changes synced since add to the list, which can
//! then hold a few more than one search returns.)
QString searchLimitNotice(const QString &shortfall, const QLocale &locale = {});

//! Where a fetch reads the present and the user's time zone from. Tests pin both.
struct SnapshotClock
{
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    QTimeZone zone = QTimeZone::systemTimeZone();
};

//! Fetches the snapshot of `login` as steps of `run` (already begun; this never finishes it).
//!
//! Steps, in this order: "members" and "teams" when people are fetched (the plan says so, or
//! there is no previous snapshot); then "open-prs", "merged-prs" and "issues" for a full fetch,
//! or "changed-prs" and "changed-issues" for a delta (a plan with changesSince and a previous
//! snapshot). Every part runs at once, and beside them one counts request, charged to the run's
//! overhead, gives the steps their totals (its failure is logged and leaves them without). A
//! failing part other than teams cancels the others (their steps end skipped) and the fetch fails
//! with its error. A teams failure only leaves the snapshot without teams, with the warning "Teams
//! unavailable: …". A time-out or a refused token fails the fetch wherever it happens, teams and
//! counts included. A
//! delta that matched more than 1000 items is replaced by a full fetch without people, whose
//! steps are added to the same run. A full fetch whose search matched more than 1000 keeps the
//! match count in the snapshot and says how much it shows in its step's detail; a delta carries
//! the previous counts over while its lists stay shorter than them. `lookbackDays` is at least 1 (the caller substitutes 14 for an
//! unset preference). fetchedAt is the moment the fetch started.
QCoro::Task<OrgSnapshot> fetchSnapshot(GitHubAPI api, QString login, OwnerKind owner, qint64 lookbackDays,
                                       std::optional<OrgSnapshot> previous, SnapshotPlan plan, SyncRun &run,
                                       CancellationToken token = {}, SnapshotClock clock = {});
