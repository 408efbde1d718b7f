/*
 * Indexes a snapshot by id once, then answers lookups from the index and gathers a repository's or
 * a member's work by scanning the snapshot's lists. The hashes hold addresses of elements in those
 * lists, so adding to or replacing a list would leave them dangling, while the gathered results
 * are copies. A member's issues are split by hasOpenPullRequest(), which relies on the links
 * merged by linkedPullRequests(). The staleness test stands apart and needs no index.
 */
#include "details/SnapshotItems.h"

#include <QSet>

#include <algorithm>
#include <atomic>

namespace {

// Atomic because indexes may be made on several threads at once.
std::atomic<std::int64_t> g_made = 0;

} // namespace

SnapshotItems::SnapshotItems(const OrgSnapshot &snapshot)
    : m_snapshot(snapshot)
{
    ++g_made;
    for (const QList<PullRequest> *list : {&snapshot.openPullRequests, &snapshot.mergedPullRequests})
        for (const PullRequest &pull : *list) {
            // The open list is walked first, so an id found in both lists ends up pointing at the
            // merged record. The linking lists below would then hold both entries, and
            // linkedPullRequests() drops the second.
            m_pullRequests.insert(pull.id, &pull);
            for (const LinkedItem &linked : pull.linkedIssues)
                m_linkingPullRequests[linked.id].append(&pull);
        }
    for (const Issue &issue : snapshot.issues)
        m_issues.insert(issue.id, &issue);
}

std::int64_t SnapshotItems::made()
{
    return g_made;
}

const PullRequest *SnapshotItems::pullRequest(const QString &id) const
{
    return m_pullRequests.value(id, nullptr);
}

const Issue *SnapshotItems::issue(const QString &id) const
{
    return m_issues.value(id, nullptr);
}

const Person *SnapshotItems::member(const QString &login) const
{
    for (const Person &member : m_snapshot.members)
        if (member.login == login)
            return &member;
    return nullptr;
}

QList<LinkedItem> SnapshotItems::linkedPullRequests(const Issue &issue) const
{
    QList<LinkedItem> items = issue.linkedPullRequests;
    QSet<QString> listed;
    for (const LinkedItem &item : items)
        listed.insert(item.id);
    for (const PullRequest *pull : m_linkingPullRequests.value(issue.id)) {
        if (listed.contains(pull->id))
            continue;
        // Recorded while adding, so a pull request that names the issue twice is still listed
        // once.
        listed.insert(pull->id);
        items.append(LinkedItem{pull->id, pull->number, pull->title, pull->url, pull->repo, pull->state});
    }
    return items;
}

std::optional<RepositoryItems> SnapshotItems::repository(const QString &name) const
{
    RepositoryItems items{name, {}, {}, {}};
    for (const PullRequest &pull : m_snapshot.openPullRequests)
        if (pull.repo == name)
            items.openPullRequests.append(pull);
    for (const PullRequest &pull : m_snapshot.mergedPullRequests)
        if (pull.repo == name)
            items.mergedPullRequests.append(pull);
    // Held back so that assigned issues lead without a sort: A and C unassigned, B and D assigned,
    // met as A, B, C, D, come out as B, D, A, C.
    QList<Issue> unassigned;
    for (const Issue &issue : m_snapshot.issues) {
        if (issue.repo != name)
            continue;
        (issue.assignees.isEmpty() ? unassigned : items.issues).append(issue);
    }
    items.issues.append(unassigned);
    if (items.openPullRequests.isEmpty() && items.mergedPullRequests.isEmpty() && items.issues.isEmpty())
        return std::nullopt;
    return items;
}

bool SnapshotItems::hasOpenPullRequest(const Issue &issue) const
{
    for (const LinkedItem &linked : linkedPullRequests(issue)) {
        const PullRequest *pull = pullRequest(linked.id);
        // The snapshot's own record decides when there is one, so a link still saying OPEN does
        // not count once that pull request is merged. The link's state serves for pull requests
        // the snapshot does not hold.
        if (pull ? !pull->isMerged() && pull->state == u"OPEN" : linked.state == u"OPEN")
            return true;
    }
    return false;
}

std::optional<PersonLoad> SnapshotItems::personLoad(const QString &login) const
{
    const Person *person = member(login);
    if (!person)
        return std::nullopt;
    PersonLoad load;
    load.person = *person;
    const auto named = [&login](const QList<Person> &people) {
        return std::any_of(people.cbegin(), people.cend(), [&login](const Person &p) { return p.login == login; });
    };
    for (const PullRequest &pull : m_snapshot.openPullRequests) {
        if (pull.author && pull.author->login == login)
            load.pullRequests.append(pull);
        // Tested apart from authorship, so one pull request can land in both lists.
        if (named(pull.requestedReviewers))
            load.reviewRequests.append(pull);
    }
    for (const PullRequest &pull : m_snapshot.mergedPullRequests)
        if (pull.author && pull.author->login == login)
            load.merged.append(pull);
    for (const Issue &issue : m_snapshot.issues) {
        if (!named(issue.assignees))
            continue;
        load.issues.append(issue);
        // The pull request may be anyone's, not just this member's.
        if (hasOpenPullRequest(issue))
            load.inProgressIssueIDs.insert(issue.id);
    }
    return load;
}

bool isStale(const PullRequest &pull, const QDateTime &now)
{
    return StaleCutoff(now).isStale(pull);
}

// The days are taken off before going back to UTC, which keeps the local time of day: if the
// clocks went forward an hour during the week, the cutoff lies 167 hours back, not 168.
StaleCutoff::StaleCutoff(const QDateTime &now)
    : m_weekAgo(now.toLocalTime().addDays(-7).toUTC())
{
}

bool StaleCutoff::isStale(const PullRequest &pull) const
{
    // An invalid `now` gives an invalid cutoff, and then nothing is stale. A pull request updated
    // exactly at the cutoff is not stale yet.
    return !pull.mergedAt && m_weekAgo.isValid() && pull.updatedAt < m_weekAgo;
}
