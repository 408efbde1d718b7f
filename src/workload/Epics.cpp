#include "workload/Epics.h"

#include "org/RepoProject.h"
#include "foundation/TextNumbers.h"

#include <algorithm>
#include <limits>
#include <vector>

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

//! The latest of some moments, compared by their milliseconds since the epoch (worked out once
//! each, not per comparison); an invalid moment counts for nothing. Among equal ones the first met
//! stays.
class Latest
{
public:
    void consider(const QDateTime &date)
    {
        if (!date.isValid())
            return;
        const qint64 ms = date.toMSecsSinceEpoch();
        if (!m_at || ms > m_ms) {
            m_at = &date;
            m_ms = ms;
        }
    }

    //! Everything activityDates() lists, without making the list: run over the whole history.
    void considerActivity(const IssueRecord &issue)
    {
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
    }

    bool isValid() const { return m_at != nullptr; }
    const QDateTime &at() const { return *m_at; }
    //! Before every valid moment when there is none, as an invalid QDateTime sorts.
    qint64 sortKey() const { return m_at ? m_ms : std::numeric_limits<qint64>::min(); }

private:
    const QDateTime *m_at = nullptr;
    qint64 m_ms = 0;
};

} // namespace

QList<Epic> allEpics(const IssueHistory &history, const IssueWorkflow &workflow, const PlanCount &plans)
{
    // The tree shares the history's records, so the epics point into `history` as they did.
    return allEpics(IssueTree(history), workflow, plans);
}

QList<Epic> allEpics(const IssueTree &tree, const IssueWorkflow &workflow, const PlanCount &plans)
{
    // Whether a status counts as in progress, asked once per distinct text (few: a board's).
    TextNumbers statuses;
    std::vector<bool> inProgressStatus;
    const auto isInProgress = [&](const QString &status) {
        const int number = statuses.number(status);
        if (size_t(number) == inProgressStatus.size())
            inProgressStatus.push_back(workflow.isInProgressStatus(status));
        return bool(inProgressStatus[size_t(number)]);
    };

    // What each epic sorts by and takes from its sub-issues, worked out before any epic is made, so
    // that the epics are made once and in place.
    struct Key
    {
        bool open = false;
        qint64 moved = 0;
        //! The latest activity; null when there is none.
        const QDateTime *lastMoved = nullptr;
        //! Also the order the parents were first met in.
        size_t family = 0;
        int inProgress = 0;
        QList<IssueLinkedPullRequest> pullRequests;
    };
    const std::vector<IssueTree::Family> &families = tree.families();
    // The records read, family after family (the parent first): they lie all over the history, so
    // memory is asked for those a few places ahead while these are read.
    std::vector<const IssueRecord *> order;
    for (const IssueTree::Family &family : families) {
        order.push_back(family.parent);
        order.insert(order.end(), family.children.cbegin(), family.children.cend());
    }
    const auto prefetchRecord = [&order](size_t at) {
        if (at >= order.size())
            return;
        const IssueRecord &record = *order[at];
        __builtin_prefetch(&record.createdAt);
        __builtin_prefetch(&record.statusChanges);
        __builtin_prefetch(&record.linkedPullRequests);
    };
    const auto prefetchLists = [&order](size_t at) {
        if (at >= order.size())
            return;
        const IssueRecord &record = *order[at];
        __builtin_prefetch(record.statusChanges.constData());
        __builtin_prefetch(record.linkedPullRequests.constData());
    };
    constexpr size_t recordAhead = 8;
    constexpr size_t listsAhead = 4;
    size_t visited = 0;
    const auto visit = [&]() -> const IssueRecord & {
        prefetchRecord(visited + recordAhead);
        prefetchLists(visited + listsAhead);
        return *order[visited++];
    };

    std::vector<Key> keys;
    keys.reserve(families.size());
    for (size_t at = 0; at < families.size(); ++at) {
        Key &key = keys.emplace_back();
        key.family = at;
        // The parent's activity first, as if met before its sub-issues.
        Latest latest;
        const IssueRecord &parent = visit();
        latest.considerActivity(parent);
        for (size_t c = 0; c < families[at].children.size(); ++c) {
            const IssueRecord &child = visit();
            latest.considerActivity(child);
            if (child.isOpen() && !child.statusChanges.isEmpty() && isInProgress(child.statusChanges.last().status))
                ++key.inProgress;
            key.pullRequests.append(child.linkedPullRequests);
        }
        key.open = parent.isOpen();
        key.moved = latest.sortKey();
        key.lastMoved = latest.isValid() ? &latest.at() : nullptr;
    }
    // Open first, then the latest moved; otherwise in the order the parents were first met.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.open != b.open)
            return a.open;
        if (a.moved != b.moved)
            return a.moved > b.moved;
        return a.family < b.family;
    });

    QList<Epic> epics;
    epics.reserve(qsizetype(keys.size()));
    for (Key &key : keys) {
        const IssueTree::Family &family = families[key.family];
        Epic &epic = epics.emplace_back();
        epic.issue = family.parent;
        epic.children = QList<const IssueRecord *>(family.children.cbegin(), family.children.cend());
        epic.inProgress = key.inProgress;
        epic.pullRequests = std::move(key.pullRequests);
        epic.lastMoved = key.lastMoved ? *key.lastMoved : family.parent->createdAt;
        epic.plans = plans ? plans(*family.parent) : 0;
    }
    return epics;
}

QList<Epic> visibleEpics(const QList<Epic> &all, const OrgFilters &filters, const QString &search, bool showsClosed)
{
    const QStringList words = searchWords(search);
    QList<Epic> shown;
    for (const Epic &epic : all)
        if (isListed(epic, filters, showsClosed) && (words.isEmpty() || matchesWords(searchText(*epic.issue), words)))
            shown.append(epic);
    return shown;
}

bool isListed(const Epic &epic, const OrgFilters &filters, bool showsClosed)
{
    const IssueRecord &issue = *epic.issue;
    if (!showsClosed && !issue.isOpen())
        return false;
    return !isRepoExcluded(issue.repo, filters.excludedRepos, filters.focusRepos);
}

QStringList searchWords(const QString &search)
{
    return search.toLower().split(u' ', Qt::SkipEmptyParts);
}

QString searchText(const IssueRecord &issue)
{
    return (issue.title + u' ' + issue.repo + u' ' + QString::number(issue.number)).toLower();
}

bool matchesWords(const QString &text, const QStringList &words)
{
    return std::all_of(words.cbegin(), words.cend(), [&text](const QString &word) { return text.contains(word); });
}

bool isQuiet(const Epic &epic, const QDateTime &now)
{
    return epic.issue->isOpen() && epic.lastMoved.msecsTo(now) > quietSeconds * 1000;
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
