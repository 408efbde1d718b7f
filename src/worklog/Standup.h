#pragma once

#include "dates/TimelineMarks.h"
#include "dates/WorkWeek.h"
#include "issues/IssueRecords.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"
#include "issues/WorkLogRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

//! What one person did on one working day.
struct StandupEntry
{
    struct PullRequestWork
    {
        WorkLogPullRequest pr;
        //! The person's commits on it within the day, oldest first.
        QList<WorkLogCommit> commits;
        bool opened = false;
        bool merged = false;
        //! Closed without a merge within the day; the author carries it.
        bool closedUnmerged = false;
        const QString &id() const { return pr.id; }
        friend bool operator==(const PullRequestWork &, const PullRequestWork &) = default;
    };
    struct ReviewWork
    {
        WorkLogPullRequest pr;
        //! Within the day, earliest first.
        QList<WorkLogReview> reviews;
        const QString &id() const { return pr.id; }
        friend bool operator==(const ReviewWork &, const ReviewWork &) = default;
    };
    struct IssueWork
    {
        IssueRecord record;
        bool opened = false;
        bool closed = false;
        //! The board moves within the day, for an assignee.
        QList<IssueStatusChange> moves;
        const QString &id() const { return record.id; }
        friend bool operator==(const IssueWork &, const IssueWork &) = default;
    };

    Person person;
    QList<PullRequestWork> pullRequests;
    QList<ReviewWork> reviews;
    QList<IssueWork> issues;
    std::optional<TimelineMark> mark;

    const QString &id() const { return person.login; }
    bool hasWork() const { return !pullRequests.isEmpty() || !reviews.isEmpty() || !issues.isEmpty(); }
    friend bool operator==(const StandupEntry &, const StandupEntry &) = default;
};

//! One working day's stand-up: an entry per person, by display name.
struct Standup
{
    QDateTime dayStart;
    QDateTime dayEnd;
    QList<StandupEntry> entries;
    friend bool operator==(const Standup &, const Standup &) = default;

    //! Credit goes only to people of `people` whom the settings do not leave out, never to anyone
    //! else instead. An instant counts on the day from its start to its end, both included.
    static Standup make(const QDateTime &dayStart, const QDateTime &dayEnd, const QList<Person> &people,
                        const QList<const WorkLogPullRequest *> &pullRequests, const QList<const IssueRecord *> &issues,
                        const OrgFilters &filters, const QHash<QString, TimelineMark> &marks);
    static Standup make(const QDateTime &dayStart, const QDateTime &dayEnd, const QList<Person> &people,
                        const QList<WorkLogPullRequest> &pullRequests, const QList<IssueRecord> &issues,
                        const OrgFilters &filters, const QHash<QString, TimelineMark> &marks);
};

namespace standup {

//! The person's name when set and not empty, else the login.
QString displayName(const Person &person);
//! By display name, case-insensitively in the locale; stable.
void sortByDisplayName(QList<Person> &people);

} // namespace standup

#include "issues/StandupItem.h"

namespace standup {

//! One entry's items in item order (the instant, then the kind's rank; ties as made): a commit
//! each, openings, merges, closings, reviews, issue openings, moves and closings; then one
//! person's consecutive commits on a pull request fold into one item.
QList<StandupItem> entryItems(const StandupEntry &entry);
//! Every entry's items as one team timeline, in item order; runs fold within each entry, never across people.
QList<StandupItem> timelineItems(const Standup &standup);

} // namespace standup
