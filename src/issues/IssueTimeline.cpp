/*
 * Turns an issue record into a dated list of standup items and splits such a list into days.
 * timelineItems() gathers the issue's own events, adds the comments if details are at hand and
 * what pullRequestItems() makes of each linked pull request, then sorts everything together. Gaps
 * in the data are filled with placeholders, so an event without a known author or a pull request
 * that is not cached still appears. dayGroups() is a separate step that keeps the order it is
 * given, so it expects sorted items.
 */
#include "issues/IssueTimeline.h"
#include "github/GitHubHosts.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace issuetimeline {

namespace {

StandupItem entry(QDateTime at, StandupItem::Kind kind, const StandupItem::Subject &subject, Person person)
{
    StandupItem item;
    item.at = std::move(at);
    item.kind = kind;
    item.subject = subject;
    item.person = std::move(person);
    return item;
}

//! The owner and name of a pull request's web address: the first two parts of its path.
QString repoOf(const QUrl &url)
{
    // "/octo/app/pull/12" gives "octo/app": skipping empty parts drops the one before the leading
    // slash. A shorter path gives whatever parts it has.
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    return parts.mid(0, 2).join(u'/');
}

} // namespace

Person placeholderPerson()
{
    return Person{QString(), QStringLiteral("Someone"), std::nullopt};
}

// Falls back in steps: no login gives the placeholder, a member of the snapshot comes back with
// all that is known, and any other login gets no name and an avatar address built from the web
// root. Logins are compared exactly, including case.
Person person(const std::optional<QString> &login, const Sources &sources)
{
    if (!login)
        return placeholderPerson();
    if (sources.snapshot) {
        const auto &members = sources.snapshot->members;
        const auto member = std::find_if(members.cbegin(), members.cend(),
                                         [&login](const Person &p) { return p.login == *login; });
        if (member != members.cend())
            return *member;
    }
    return Person{*login, std::nullopt, github::loginAvatarUrl(QUrl(sources.webRoot), *login)};
}

QString firstLine(const QString &body)
{
    // Every character that ends a line: line feed, vertical tab, form feed, carriage return, next
    // line, line and paragraph separators.
    static const QRegularExpression lineBreak(QStringLiteral("[\\x{000A}\\x{000B}\\x{000C}\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    const QStringList lines = body.split(lineBreak, Qt::SkipEmptyParts);
    // Leading breaks are skipped, so "\r\n\nHello\nWorld" gives "Hello". A body that is empty or
    // holds nothing but breaks comes back unchanged. A line of spaces counts as a line.
    return lines.isEmpty() ? body : lines.first();
}

// Stands in for a pull request that is not cached. Author, commits and reviews stay unset, so its
// items name the placeholder person.
WorkLogPullRequest placeholderPullRequest(const IssueLinkedPullRequest &linked)
{
    const QUrl url = linked.url.toUrl();
    WorkLogPullRequest pull;
    pull.id = url.toString();
    pull.number = linked.number;
    pull.title = QStringLiteral("Pull request #") + QString::number(linked.number);
    pull.url = url;
    pull.repo = repoOf(url);
    pull.createdAt = linked.createdAt;
    pull.mergedAt = linked.mergedAt;
    // A merge also closes, so the merge time serves for both. For an unmerged link both stay empty
    // and no closing item appears.
    pull.closedAt = linked.mergedAt;
    return pull;
}

QList<StandupItem> pullRequestItems(const IssueLinkedPullRequest &linked, const Sources &sources)
{
    using Kind = StandupItem::Kind;
    std::optional<WorkLogPullRequest> held;
    // The lookup is optional, and it may also find nothing; either way the placeholder is used.
    if (sources.cachedPullRequest)
        held = sources.cachedPullRequest(sources.org, linked.url.toUrl());
    const auto pull = std::make_shared<const WorkLogPullRequest>(held ? std::move(*held) : placeholderPullRequest(linked));
    const auto subject = StandupItem::Subject::of(pull);

    QList<StandupItem> items;
    items.append(entry(pull->createdAt, Kind::Opened, subject, person(pull->author, sources)));
    for (const WorkLogCommit &commit : pull->commits) {
        // A commit without an author of its own is put on the pull request's author.
        StandupItem item = entry(commit.authoredAt, Kind::Commits, subject,
                                 person(commit.author ? commit.author : pull->author, sources));
        item.commits = {commit};
        items.append(std::move(item));
    }
    for (const WorkLogReview &review : pull->reviews) {
        StandupItem item = entry(review.submittedAt, Kind::Review, subject, person(review.author, sources));
        item.review = review;
        items.append(std::move(item));
    }
    // Merged is tested first, since a merged pull request can have a closing time as well, as the
    // placeholder does. The else keeps it to one ending item.
    if (pull->mergedAt)
        items.append(entry(*pull->mergedAt, Kind::Merged, subject,
                           person(pull->mergedBy ? pull->mergedBy : pull->author, sources)));
    else if (pull->closedAt)
        items.append(entry(*pull->closedAt, Kind::Closed, subject, person(pull->author, sources)));
    return items;
}

QList<StandupItem> timelineItems(const IssueRecord &record, const Sources &sources)
{
    using Kind = StandupItem::Kind;
    // The record is copied into shared ownership, so the items do not depend on the caller's
    // reference after the return.
    const auto subject = StandupItem::Subject::of(std::make_shared<const IssueRecord>(record));
    // Everything done to the issue is put on whoever holds it now, or whoever opened it.
    const Person actor
        = person(record.assignees.isEmpty() ? record.author : std::optional(record.assignees.first()), sources);

    QList<StandupItem> items;
    // Opening is credited to the author, unlike the events below, which go to the actor.
    items.append(entry(record.createdAt, Kind::IssueOpened, subject, person(record.author, sources)));
    for (const QDateTime &at : record.assignedAt)
        items.append(entry(at, Kind::Assigned, subject, actor));
    for (const IssueStatusChange &change : record.statusChanges) {
        StandupItem item = entry(change.at, Kind::Moved, subject, actor);
        item.text = change.status;
        items.append(std::move(item));
    }
    for (const QDateTime &at : record.subIssuesAddedAt)
        items.append(entry(at, Kind::SubIssueAdded, subject, actor));
    for (const QDateTime &at : record.reopenedAt)
        items.append(entry(at, Kind::Reopened, subject, actor));
    if (record.closedAt)
        items.append(entry(*record.closedAt, Kind::IssueClosed, subject, actor));
    if (sources.detail) {
        for (const Comment &comment : sources.detail->recentComments) {
            // The comment carries its author already: no lookup in the snapshot.
            StandupItem item = entry(comment.createdAt, Kind::Comment, subject,
                                     comment.author ? *comment.author : placeholderPerson());
            item.text = firstLine(comment.body);
            items.append(std::move(item));
        }
    }
    for (const IssueLinkedPullRequest &linked : record.linkedPullRequests)
        items.append(pullRequestItems(linked, sources));

    // Items of the same moment are ordered by kind, and those of the same kind too keep the order
    // in which they were gathered above, which is what the stable sort is for.
    std::stable_sort(items.begin(), items.end(), [](const StandupItem &a, const StandupItem &b) {
        if (a.at != b.at)
            return a.at < b.at;
        return StandupItem::order(a.kind) < StandupItem::order(b.kind);
    });
    return StandupItem::mergeCommitRuns(items);
}

QList<DayGroup> dayGroups(const QList<StandupItem> &items, const QTimeZone &zone)
{
    // The map yields the days in ascending order, and only days that have items. The zone decides
    // the day: 23:30 UTC falls on the next day in a zone two hours ahead.
    std::map<QDate, QList<StandupItem>> byDay;
    for (const StandupItem &item : items)
        byDay[item.at.toTimeZone(zone).date()].append(item);
    QList<DayGroup> groups;
    groups.reserve(qsizetype(byDay.size()));
    // Bound by non-const reference so that each list can be moved out; with const the move would
    // quietly become a copy.
    for (auto &[day, entries] : byDay)
        groups.append(DayGroup{day, std::move(entries)});
    return groups;
}

} // namespace issuetimeline
