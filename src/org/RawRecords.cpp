/*
 * Flattens decoded GitHub nodes into the application's records. The pull request, issue and team
 * conversions copy plain members across and leave nested connections to the helpers, which turn
 * actors into people, linked nodes into items and timeline events into request times. Nothing here
 * reports an error: an absent connection gives an empty result, and an actor without a login is
 * left out.
 */
#include "org/RawRecords.h"

#include <utility>

// --- Conversions ---------------------------------------------------------------------------------

std::optional<Person> RawActor::person() const
{
    if (!login)
        return std::nullopt;
    // The middle value is the name, which an actor does not carry.
    return Person{*login, std::nullopt, avatarUrl};
}

LinkedItem RawLinked::linkedItem() const
{
    return LinkedItem{id, number, title, url, repository.nameWithOwner, state};
}

namespace {

// Keeps the order of the actors and any duplicates, but the result can be shorter than the input.
QList<Person> peopleOf(const QList<RawActor> &actors)
{
    QList<Person> people;
    people.reserve(actors.size());
    for (const RawActor &actor : actors) {
        if (std::optional<Person> person = actor.person())
            people.push_back(std::move(*person));
    }
    return people;
}

// For connections whose nodes wrap the actor: `pick` says which member holds it. Both the member
// and its login may be absent, and either way the node is passed over.
template<class Node, class Pick>
QList<Person> peopleOf(const std::optional<Connection<Node>> &connection, Pick pick)
{
    QList<Person> people;
    if (!connection)
        return people;
    for (const Node &node : connection->nodes) {
        const std::optional<RawActor> &actor = pick(node);
        if (!actor)
            continue;
        if (std::optional<Person> person = actor->person())
            people.push_back(std::move(*person));
    }
    return people;
}

QList<LinkedItem> linkedItemsOf(const std::optional<Connection<RawLinked>> &connection)
{
    QList<LinkedItem> items;
    if (!connection)
        return items;
    items.reserve(connection->nodes.size());
    for (const RawLinked &linked : connection->nodes)
        items.push_back(linked.linkedItem());
    return items;
}

// The latest request time per user login, whatever the order of the events.
FlatMap<QDateTime>
requestTimesOf(const std::optional<Connection<json::Lossy<RawPullRequest::RequestedEvent>>> &timeline)
{
    FlatMap<QDateTime> times;
    if (!timeline)
        return times;
    for (const json::Lossy<RawPullRequest::RequestedEvent> &element : timeline->nodes) {
        // An element that could not be read as a request event has no value.
        if (!element.value)
            continue;
        const RawPullRequest::RequestedEvent &event = *element.value;
        // An event needs both a login to file it under and a time to compare.
        if (!event.requestedReviewer || !event.requestedReviewer->login || !event.createdAt)
            continue;
        const QString &login = *event.requestedReviewer->login;
        const QDateTime *known = times.get(login);
        // Events at 09:00, 11:00 and 10:00 for one login leave 11:00: the second replaces the
        // first and the third is older. `known` points into the map, so it is not used again after
        // the insert.
        if (!known || *event.createdAt >= *known)
            times.insert(login, *event.createdAt);
    }
    return times;
}

std::optional<ItemDetail::CheckState>
checksOf(const std::optional<Connection<RawPullRequest::CommitNode>> &commits)
{
    // The empty check must come before front(), which is undefined on an empty list.
    if (!commits || commits->nodes.isEmpty())
        return std::nullopt;
    const auto &rollup = commits->nodes.front().commit.statusCheckRollup;
    // A commit may carry no rollup; that gives no check state at all, not a failed one.
    if (!rollup)
        return std::nullopt;
    return checkStateFromText(rollup->state);
}

} // namespace

PullRequest RawPullRequest::pullRequest() const
{
    PullRequest pr;
    pr.id = id;
    pr.number = number;
    pr.title = title;
    pr.url = url;
    pr.repo = repository.nameWithOwner;
    pr.author = author ? author->person() : std::nullopt;
    pr.isDraft = isDraft;
    pr.state = state;
    pr.createdAt = createdAt;
    pr.updatedAt = updatedAt;
    pr.mergedAt = mergedAt;
    pr.reviewDecision = reviewDecision;
    pr.additions = additions;
    pr.deletions = deletions;
    pr.assignees = peopleOf(assignees.nodes);
    // The spelled-out return type hands back a reference into the node; a deduced one would copy
    // the actor.
    pr.requestedReviewers
        = peopleOf(reviewRequests, [](const ReviewRequest &r) -> const std::optional<RawActor> & { return r.requestedReviewer; });
    // Built from the events alone, independently of requestedReviewers, so a login can appear in
    // one and not in the other.
    pr.reviewRequestedAt = requestTimesOf(timelineItems);
    pr.reviewers = peopleOf(latestReviews, [](const Review &r) -> const std::optional<RawActor> & { return r.author; });
    pr.linkedIssues = linkedItemsOf(closingIssuesReferences);
    pr.checks = checksOf(commits);
    return pr;
}

Issue RawIssue::issue() const
{
    Issue out;
    out.id = id;
    out.number = number;
    out.title = title;
    out.url = url;
    out.repo = repository.nameWithOwner;
    out.author = author ? author->person() : std::nullopt;
    out.state = state;
    out.createdAt = createdAt;
    out.updatedAt = updatedAt;
    out.closedAt = closedAt;
    out.assignees = peopleOf(assignees.nodes);
    // Without a labels connection the issue keeps its default label list.
    if (labels)
        out.labels = labels->nodes;
    out.linkedPullRequests = linkedItemsOf(closedByPullRequestsReferences);
    return out;
}

Team RawTeam::team() const
{
    QStringList logins;
    logins.reserve(members.nodes.size());
    // A member's login is a required field, so no member is skipped here, unlike the actors above.
    for (const Member &member : members.nodes)
        logins.push_back(member.login);
    return Team{id, slug, name, logins};
}
