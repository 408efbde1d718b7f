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

    //! What `later`, met after everything considered so far, found.
    void consider(const Latest &later)
    {
        if (later.m_at && (!m_at || later.m_ms > m_ms)) {
            m_at = later.m_at;
            m_ms = later.m_ms;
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

//! A record with its key in the history's map.
struct Keyed
{
    QStringView key;
    const IssueRecord *record;
};

using KeyedIt = std::vector<Keyed>::const_iterator;

//! The first of `[from, end)` (sorted by key) whose key is not before `key`: steps of 1, 2, 4…
//! from `from` until one passes it, then a binary search within the last step.
KeyedIt gallopTo(KeyedIt from, KeyedIt end, QStringView key)
{
    const auto before = [](const Keyed &keyed, QStringView wanted) { return keyed.key < wanted; };
    std::ptrdiff_t step = 1;
    KeyedIt low = from;
    while (end - low > step && before(low[step - 1], key)) {
        low += step;
        step *= 2;
    }
    return std::lower_bound(low, low + std::min(step, std::ptrdiff_t(end - low)), key, before);
}

} // namespace

QList<Epic> allEpics(const IssueHistory &history, const IssueWorkflow &workflow, const PlanCount &plans)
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

    // The sub-issues by parent, the parents numbered in the order first met, with what the epic
    // takes from them worked out while each is at hand rather than in a second visit.
    struct Group
    {
        QList<const IssueRecord *> children;
        Latest latest;
        int inProgress = 0;
        QList<IssueLinkedPullRequest> pullRequests;
    };
    TextNumbers parents(4096);
    std::vector<Group> groups;
    // Every record with its key, in the map's (the keys') order, so that parents are found in this
    // array rather than by searching the tree again.
    std::vector<Keyed> records;
    records.reserve(size_t(history.issues.size()));
    for (auto it = history.issues.cbegin(), end = history.issues.cend(); it != end; ++it) {
        const IssueRecord &record = *it;
        records.push_back(Keyed{QStringView(it.key()), &record});
        if (!record.parentID)
            continue;
        const int number = parents.number(*record.parentID);
        if (size_t(number) == groups.size())
            groups.emplace_back();
        Group &group = groups[size_t(number)];
        group.children.append(&record);
        group.latest.considerActivity(record);
        if (record.isOpen() && !record.statusChanges.isEmpty() && isInProgress(record.statusChanges.last().status))
            ++group.inProgress;
        group.pullRequests.append(record.linkedPullRequests);
    }

    // What each epic sorts by, worked out before any epic is made, so that the epics are made once
    // and in place.
    struct Key
    {
        bool open = false;
        qint64 moved = 0;
        //! The latest activity; null when there is none.
        const QDateTime *lastMoved = nullptr;
        const IssueRecord *parent = nullptr;
        //! Also the order the parents were first met in.
        size_t group = 0;
    };
    std::vector<Key> keys;
    keys.reserve(groups.size());
    // The parents looked up in the order of their ids, each search starting where the one before
    // it ended: parents lie a few records apart, so each takes a few comparisons near the last.
    std::vector<size_t> byId(groups.size());
    for (size_t number = 0; number < groups.size(); ++number)
        byId[number] = number;
    std::sort(byId.begin(), byId.end(), [&parents](size_t a, size_t b) {
        return parents.text(int(a)) < parents.text(int(b));
    });
    auto from = records.cbegin();
    for (const size_t number : byId) {
        const QStringView id = parents.text(int(number));
        from = gallopTo(from, records.cend(), id);
        // A parent outside this history (another organisation's) makes no epic.
        if (from == records.cend() || from->key != id)
            continue;
        const IssueRecord *const parent = from->record;
        // The parent's activity first, as if met before its sub-issues.
        Latest latest;
        latest.considerActivity(*parent);
        latest.consider(groups[number].latest);
        keys.push_back(Key{parent->isOpen(), latest.sortKey(), latest.isValid() ? &latest.at() : nullptr, parent, number});
    }
    // Open first, then the latest moved; otherwise in the order the parents were first met.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.open != b.open)
            return a.open;
        if (a.moved != b.moved)
            return a.moved > b.moved;
        return a.group < b.group;
    });

    QList<Epic> epics;
    epics.reserve(qsizetype(keys.size()));
    for (const Key &key : keys) {
        Epic &epic = epics.emplace_back();
        epic.issue = key.parent;
        Group &group = groups[key.group];
        epic.children = std::move(group.children);
        epic.inProgress = group.inProgress;
        epic.pullRequests = std::move(group.pullRequests);
        epic.lastMoved = key.lastMoved ? *key.lastMoved : key.parent->createdAt;
        epic.plans = plans ? plans(*key.parent) : 0;
    }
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
