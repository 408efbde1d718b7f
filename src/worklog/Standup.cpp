/*
 * Credits one day's pull requests, reviews and issues to the people who did them, then flattens
 * the result into timeline items. The make function lays out an entry per person first, finds
 * entries by login while it walks the records, and sorts only at the end. While records are walked
 * it holds pointers into result.entries, so that list must not grow or be reordered until both
 * loops are done. The item functions work from a finished Standup: each entry becomes an ordered
 * list with its commit runs folded, and those lists are then joined for the team.
 */
#include "worklog/Standup.h"

#include "org/RepoProject.h"

#include <QCollator>

#include <algorithm>

namespace standup {

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

void sortByDisplayName(QList<Person> &people)
{
    // Standup::make orders its entries with the same collator settings. Changing one alone would
    // list the same people in two different orders.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(people.begin(), people.end(), [&](const Person &a, const Person &b) {
        return collator.compare(displayName(a), displayName(b)) < 0;
    });
}

} // namespace standup

Standup Standup::make(const QDateTime &dayStart, const QDateTime &dayEnd, const QList<Person> &people,
                      const QList<WorkLogPullRequest> &pullRequests, const QList<IssueRecord> &issues,
                      const OrgFilters &filters, const QHash<QString, TimelineMark> &marks)
{
    // These lists only borrow the caller's records, which is enough because the other overload
    // copies whatever it keeps into the result.
    QList<const WorkLogPullRequest *> pulls;
    for (const WorkLogPullRequest &pull : pullRequests)
        pulls.append(&pull);
    QList<const IssueRecord *> records;
    for (const IssueRecord &issue : issues)
        records.append(&issue);
    return make(dayStart, dayEnd, people, pulls, records, filters, marks);
}

Standup Standup::make(const QDateTime &dayStart, const QDateTime &dayEnd, const QList<Person> &people,
                      const QList<const WorkLogPullRequest *> &pullRequests, const QList<const IssueRecord *> &issues,
                      const OrgFilters &filters, const QHash<QString, TimelineMark> &marks)
{
    Standup result{dayStart, dayEnd, {}};
    const qint64 start = dayStart.toMSecsSinceEpoch();
    const qint64 end = dayEnd.toMSecsSinceEpoch();
    // Compares instants in milliseconds, so the zone a timestamp carries makes no difference. As
    // both ends count, a dayEnd equal to the next day's dayStart would put an event at that
    // instant on both days.
    const auto onDay = [&](const QDateTime &at) {
        const qint64 ms = at.toMSecsSinceEpoch();
        return ms >= start && ms <= end;
    };

    // Holds positions rather than pointers because entries is still being filled. If a login
    // appears twice in people, both get an entry but the later one replaces the position, so it
    // takes all the credit.
    QHash<QString, qsizetype> entryOf;
    result.entries.reserve(people.size());
    for (const Person &person : people) {
        entryOf.insert(person.login, result.entries.size());
        StandupEntry entry;
        entry.person = person;
        if (const auto it = marks.constFind(person.login); it != marks.cend())
            entry.mark = *it;
        result.entries.append(std::move(entry));
    }
    if (result.entries.isEmpty())
        return result;
    // Asked once per login.
    QHash<QString, bool> counted;
    // Gives the entry to credit for a login, or null when the login is not in people or the
    // filters exclude it. An excluded person still has an entry, which simply stays without work.
    const auto counts = [&](const QString &login) -> StandupEntry * {
        const auto entry = entryOf.constFind(login);
        if (entry == entryOf.cend())
            return nullptr;
        auto it = counted.find(login);
        if (it == counted.end())
            it = counted.insert(login, !filters.excludesAuthor(login));
        return *it ? &result.entries[*entry] : nullptr;
    };

    for (const WorkLogPullRequest *pointer : pullRequests) {
        const WorkLogPullRequest &pull = *pointer;
        // Gathers all that happened on this pull request per person, so an author who opened it
        // and made two commits gets one item with opened set and two commits, not three items. A
        // linear search is enough for the few people on one pull request.
        QList<std::pair<StandupEntry *, StandupEntry::PullRequestWork>> work;
        const auto workOf = [&](StandupEntry *entry) -> StandupEntry::PullRequestWork & {
            for (auto &[owner, item] : work)
                if (owner == entry)
                    return item;
            // The item starts with a full copy of the pull request but no commits of its own; only
            // those of the day are added. The reference handed back is good until the next append,
            // so callers use it at once.
            work.append({entry, StandupEntry::PullRequestWork{pull, {}, false, false, false}});
            return work.last().second;
        };
        for (const WorkLogCommit &commit : pull.commits) {
            if (!onDay(commit.authoredAt))
                continue;
            // The pull request's author stands in only when the commit names nobody. A commit by a
            // named person who is not in people is dropped by counts, not passed on to the author.
            const std::optional<QString> &login = commit.author ? commit.author : pull.author;
            if (!login)
                continue;
            if (StandupEntry *entry = counts(*login))
                workOf(entry).commits.append(commit);
        }
        if (onDay(pull.createdAt) && pull.author)
            if (StandupEntry *entry = counts(*pull.author))
                workOf(entry).opened = true;
        // The person who merged gets the credit, and the author only when no merger is recorded.
        if (pull.mergedAt && onDay(*pull.mergedAt)) {
            const std::optional<QString> &login = pull.mergedBy ? pull.mergedBy : pull.author;
            if (login)
                if (StandupEntry *entry = counts(*login))
                    workOf(entry).merged = true;
        }
        // Any merge, even on another day, rules this out, so a merged pull request that also
        // carries a closing time is never shown as closed without merging.
        if (!pull.mergedAt && pull.closedAt && onDay(*pull.closedAt) && pull.author)
            if (StandupEntry *entry = counts(*pull.author))
                workOf(entry).closedUnmerged = true;
        // Hands the items over before the reviews are looked at, since the loop may move on to the
        // next pull request below.
        for (auto &[entry, item] : work) {
            std::stable_sort(item.commits.begin(), item.commits.end(),
                             [](const WorkLogCommit &a, const WorkLogCommit &b) { return a.authoredAt < b.authoredAt; });
            entry->pullRequests.append(std::move(item));
        }

        QList<WorkLogReview> reviews;
        // Authors' reviews on their own pull request are left out. When the author is unknown
        // there is nothing to compare with and every review of the day stays.
        for (const WorkLogReview &review : pull.reviews)
            if (onDay(review.submittedAt) && !(pull.author && review.author == *pull.author))
                reviews.append(review);
        if (reviews.isEmpty())
            continue;
        // Sorting before grouping leaves each reviewer's list earliest first without a sort per
        // person.
        std::stable_sort(reviews.begin(), reviews.end(),
                         [](const WorkLogReview &a, const WorkLogReview &b) { return a.submittedAt < b.submittedAt; });
        QList<std::pair<StandupEntry *, StandupEntry::ReviewWork>> reviewed;
        for (const WorkLogReview &review : std::as_const(reviews)) {
            StandupEntry *entry = counts(review.author);
            if (!entry)
                continue;
            auto it = std::find_if(reviewed.begin(), reviewed.end(), [&](const auto &pair) { return pair.first == entry; });
            if (it == reviewed.end()) {
                reviewed.append({entry, StandupEntry::ReviewWork{pull, {}}});
                // The append may move the list's storage, so the iterator is taken afresh.
                it = reviewed.end() - 1;
            }
            it->second.reviews.append(review);
        }
        for (auto &[entry, item] : reviewed)
            entry->reviews.append(std::move(item));
    }

    QHash<QString, bool> excludedRepos;
    // Without excluded or focus repositories the test is skipped altogether; otherwise its answer
    // is kept per repository, as many issues share one.
    const bool everyRepo = filters.excludedRepos.isEmpty() && !filters.focusRepos;
    for (const IssueRecord *pointer : issues) {
        const IssueRecord &issue = *pointer;
        if (!everyRepo) {
            auto excluded = excludedRepos.constFind(issue.repo);
            if (excluded == excludedRepos.cend())
                excluded = excludedRepos.insert(issue.repo, isRepoExcluded(issue.repo, filters.excludedRepos, filters.focusRepos));
            if (*excluded)
                continue;
        }
        const bool opened = onDay(issue.createdAt);
        const bool closed = issue.closedAt && onDay(*issue.closedAt);
        QList<IssueStatusChange> moves;
        for (const IssueStatusChange &change : issue.statusChanges)
            if (onDay(change.at))
                moves.append(change);
        if (!opened && !closed && moves.isEmpty())
            continue;
        // Puts the latest move last, which the notes rely on when they name the status an issue
        // ended the day in.
        std::stable_sort(moves.begin(), moves.end(),
                         [](const IssueStatusChange &a, const IssueStatusChange &b) { return a.at < b.at; });
        QList<std::pair<StandupEntry *, StandupEntry::IssueWork>> work;
        const auto workOf = [&](StandupEntry *entry) -> StandupEntry::IssueWork & {
            for (auto &[owner, item] : work)
                if (owner == entry)
                    return item;
            work.append({entry, StandupEntry::IssueWork{issue, false, false, {}}});
            return work.last().second;
        };
        if (opened && issue.author)
            if (StandupEntry *entry = counts(*issue.author))
                workOf(entry).opened = true;
        // Closings and moves go to every assignee alike, each with the full list of moves, while
        // the opening goes to the author. An author who is also an assignee gets both in one item,
        // and a closed issue without assignees is credited to nobody for the closing.
        if (closed || !moves.isEmpty()) {
            for (const QString &assignee : issue.assignees) {
                if (StandupEntry *entry = counts(assignee)) {
                    StandupEntry::IssueWork &item = workOf(entry);
                    item.closed = closed;
                    item.moves = moves;
                }
            }
        }
        for (auto &[entry, item] : work)
            entry->issues.append(std::move(item));
    }

    for (StandupEntry &entry : result.entries) {
        // Most commits first, then merged before unmerged, then the lower number. With #12 (1
        // commit), #15 (1 commit, merged) and #9 (3 commits) the order is #9, #15, #12.
        std::stable_sort(entry.pullRequests.begin(), entry.pullRequests.end(),
                         [](const StandupEntry::PullRequestWork &a, const StandupEntry::PullRequestWork &b) {
                             if (a.commits.size() != b.commits.size())
                                 return a.commits.size() > b.commits.size();
                             if (a.merged != b.merged)
                                 return a.merged;
                             return a.pr.number < b.pr.number;
                         });
        std::stable_sort(entry.issues.begin(), entry.issues.end(),
                         [](const StandupEntry::IssueWork &a, const StandupEntry::IssueWork &b) {
                             return a.record.number < b.record.number;
                         });
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Has to come after all crediting, because entryOf holds positions from the order of people.
    // Equal names keep that order.
    std::stable_sort(result.entries.begin(), result.entries.end(), [&](const StandupEntry &a, const StandupEntry &b) {
        return collator.compare(standup::displayName(a.person), standup::displayName(b.person)) < 0;
    });
    return result;
}

namespace {

//! The items of an entry as made, not yet ordered or folded.
void appendItems(const StandupEntry &entry, QList<StandupItem> &items)
{
    using Kind = StandupItem::Kind;
    // Appends an item with the fields that all kinds share and returns it, so the caller can set
    // the one field its kind needs. The next add may move the list's storage, so the reference
    // must not be kept.
    const auto add = [&](QDateTime at, Kind kind, StandupItem::Subject subject) -> StandupItem & {
        StandupItem item;
        item.at = std::move(at);
        item.kind = kind;
        item.subject = std::move(subject);
        item.person = entry.person;
        items.append(std::move(item));
        return items.last();
    };
    for (const StandupEntry::PullRequestWork &work : entry.pullRequests) {
        // The record is copied once here and the subject is reused for every event on it, instead
        // of a copy for each event.
        const auto subject = StandupItem::Subject::of(std::make_shared<const WorkLogPullRequest>(work.pr));
        // Each commit starts as an item of its own, so it can be sorted by its own time before
        // runs are folded.
        for (const WorkLogCommit &commit : work.commits)
            add(commit.authoredAt, Kind::Commits, subject).commits = {commit};
        if (work.opened)
            add(work.pr.createdAt, Kind::Opened, subject);
        // The flag says this person has the credit; the time is tested as well because it is
        // dereferenced.
        if (work.merged && work.pr.mergedAt)
            add(*work.pr.mergedAt, Kind::Merged, subject);
        if (work.closedUnmerged && work.pr.closedAt)
            add(*work.pr.closedAt, Kind::Closed, subject);
    }
    for (const StandupEntry::ReviewWork &work : entry.reviews) {
        const auto subject = StandupItem::Subject::of(std::make_shared<const WorkLogPullRequest>(work.pr));
        for (const WorkLogReview &review : work.reviews)
            add(review.submittedAt, Kind::Review, subject).review = review;
    }
    for (const StandupEntry::IssueWork &work : entry.issues) {
        const auto subject = StandupItem::Subject::of(std::make_shared<const IssueRecord>(work.record));
        if (work.opened)
            add(work.record.createdAt, Kind::IssueOpened, subject);
        // The text carries the status the issue was moved to.
        for (const IssueStatusChange &move : work.moves)
            add(move.at, Kind::Moved, subject).text = move.status;
        if (work.closed && work.record.closedAt)
            add(*work.record.closedAt, Kind::IssueClosed, subject);
    }
}

QList<StandupItem> sorted(QList<StandupItem> items)
{
    std::stable_sort(items.begin(), items.end(), [](const StandupItem &a, const StandupItem &b) {
        // The kind's rank decides only between events at the same instant. Where that ties too,
        // the stable sort keeps the order in which the items were appended.
        if (a.at != b.at)
            return a.at < b.at;
        return StandupItem::order(a.kind) < StandupItem::order(b.kind);
    });
    return items;
}

} // namespace

QList<StandupItem> standup::entryItems(const StandupEntry &entry)
{
    QList<StandupItem> items;
    appendItems(entry, items);
    // Sorting must come before folding, as a run is made of neighbouring commits and appendItems
    // groups by record, not by time.
    return StandupItem::mergeCommitRuns(sorted(std::move(items)));
}

QList<StandupItem> standup::timelineItems(const Standup &standup)
{
    // Runs fold inside each person's own list before the lists are interleaved: the fold does not
    // look at people, so folding the joined list would credit one person's run to another and
    // split a person's run around someone else's event.
    QList<StandupItem> items;
    for (const StandupEntry &entry : standup.entries)
        items.append(entryItems(entry));
    // Each person's list is in order only within itself, so the joined list is sorted again. Items
    // equal in time and kind stay in the order of the entries.
    return sorted(std::move(items));
}
