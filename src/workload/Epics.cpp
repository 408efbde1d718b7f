#include "workload/Epics.h"

#include "org/RepoProject.h"

#include <QHash>

#include <algorithm>

int Epic::closedCount() const
{
    return int(std::count_if(children.cbegin(), children.cend(),
                             [](const IssueRecord *child) { return child->closedAt.has_value(); }));
}

namespace epics {

QList<QDateTime> activityDates(const IssueRecord &issue)
{
    QList<QDateTime> dates;
    for (const IssueStatusChange &change : issue.statusChanges)
        dates.append(change.at);
    dates.append(issue.createdAt);
    if (issue.closedAt)
        dates.append(*issue.closedAt);
    for (const IssueLinkedPullRequest &pull : issue.linkedPullRequests) {
        dates.append(pull.activityAt);
        dates.append(pull.createdAt);
        if (pull.mergedAt)
            dates.append(*pull.mergedAt);
    }
    return dates;
}

namespace {

//! The latest of activityDates(), without making the list: run over the whole history.
QDateTime latestActivity(const IssueRecord &issue)
{
    QDateTime latest;
    const auto consider = [&latest](const QDateTime &date) {
        if (date.isValid() && (!latest.isValid() || date > latest))
            latest = date;
    };
    for (const IssueStatusChange &change : issue.statusChanges)
        consider(change.at);
    consider(issue.createdAt);
    if (issue.closedAt)
        consider(*issue.closedAt);
    for (const IssueLinkedPullRequest &pull : issue.linkedPullRequests) {
        for (const QDateTime &at : pull.activityAt)
            consider(at);
        consider(pull.createdAt);
        if (pull.mergedAt)
            consider(*pull.mergedAt);
    }
    return latest;
}

} // namespace

QList<Epic> allEpics(const IssueHistory &history, const IssueWorkflow &workflow, const PlanCount &plans)
{
    QHash<QString, QList<const IssueRecord *>> groups;
    QStringList order;
    for (const IssueRecord &record : history.issues) {
        if (!record.parentID)
            continue;
        auto found = groups.find(*record.parentID);
        if (found == groups.end()) {
            order.append(*record.parentID);
            found = groups.insert(*record.parentID, {});
        }
        found->append(&record);
    }
    QList<Epic> epics;
    epics.reserve(order.size());
    for (const QString &parentId : std::as_const(order)) {
        // A parent outside this history (another organisation's) makes no epic.
        const auto parent = history.issues.constFind(parentId);
        if (parent == history.issues.cend())
            continue;
        Epic epic;
        epic.issue = &*parent;
        epic.children = groups.value(parentId);
        epic.lastMoved = latestActivity(*parent);
        for (const IssueRecord *child : std::as_const(epic.children)) {
            const QDateTime moved = latestActivity(*child);
            if (moved.isValid() && (!epic.lastMoved.isValid() || moved > epic.lastMoved))
                epic.lastMoved = moved;
            if (child->isOpen() && !child->statusChanges.isEmpty()
                && workflow.isInProgressStatus(child->statusChanges.last().status))
                ++epic.inProgress;
            epic.pullRequests.append(child->linkedPullRequests);
        }
        if (!epic.lastMoved.isValid())
            epic.lastMoved = parent->createdAt;
        epic.plans = plans ? plans(*parent) : 0;
        epics.append(std::move(epic));
    }
    std::stable_sort(epics.begin(), epics.end(), [](const Epic &a, const Epic &b) {
        if (a.issue->isOpen() != b.issue->isOpen())
            return a.issue->isOpen();
        return a.lastMoved > b.lastMoved;
    });
    return epics;
}

QList<Epic> visibleEpics(const QList<Epic> &all, const OrgFilters &filters, const QString &search, bool showsClosed)
{
    const QStringList words = search.toLower().split(u' ', Qt::SkipEmptyParts);
    QList<Epic> shown;
    for (const Epic &epic : all) {
        const IssueRecord &issue = *epic.issue;
        if (!showsClosed && !issue.isOpen())
            continue;
        if (isRepoExcluded(issue.repo, filters.excludedRepos, filters.focusRepos))
            continue;
        if (!words.isEmpty()) {
            const QString text = (issue.title + u' ' + issue.repo + u' ' + QString::number(issue.number)).toLower();
            if (!std::all_of(words.cbegin(), words.cend(), [&text](const QString &word) { return text.contains(word); }))
                continue;
        }
        shown.append(epic);
    }
    return shown;
}

bool isQuiet(const Epic &epic, const QDateTime &now)
{
    return epic.issue->isOpen() && epic.lastMoved.secsTo(now) > quietSeconds;
}

QString pullRequestLine(const Epic &epic)
{
    if (epic.pullRequests.isEmpty())
        return {};
    const auto open = std::count_if(epic.pullRequests.cbegin(), epic.pullRequests.cend(),
                                    [](const IssueLinkedPullRequest &pull) { return pull.state == u"OPEN"; });
    const auto merged = std::count_if(epic.pullRequests.cbegin(), epic.pullRequests.cend(),
                                      [](const IssueLinkedPullRequest &pull) { return pull.mergedAt.has_value(); });
    return QStringLiteral("%1 open, %2 merged PRs").arg(open).arg(merged);
}

QString countText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" epic") : QStringLiteral(" epics"));
}

QString shortRepoName(const QString &repo)
{
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

QString detailPrefix(const IssueRecord &issue)
{
    return shortRepoName(issue.repo) + u'#' + QString::number(issue.number) + QStringLiteral(" · moved ");
}

QList<const IssueRecord *> orderedChildren(const Epic &epic)
{
    QList<const IssueRecord *> children = epic.children;
    std::stable_sort(children.begin(), children.end(), [](const IssueRecord *a, const IssueRecord *b) {
        if (a->isOpen() != b->isOpen())
            return a->isOpen();
        return a->number < b->number;
    });
    return children;
}

QString lastStatus(const IssueRecord &issue)
{
    return issue.statusChanges.isEmpty() ? QString() : issue.statusChanges.last().status;
}

} // namespace epics
