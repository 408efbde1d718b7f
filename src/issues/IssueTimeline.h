#pragma once

#include "issues/IssueRecords.h"
#include "issues/StandupItem.h"
#include "issues/WorkLogRecords.h"
#include "org/OrgRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

// One issue's story as a single list of entries: its opening, assignments, board moves, sub-issues,
// reopenings and closing from its synced record, its recent comments from the cached detail, and
// the activity of each pull request linked to it from the work log. Sorted by time, commit runs
// folded, grouped by day.

namespace issuetimeline {

//! Where a login outside the organisation finds its picture: this, the login and ".png?size=64".
inline const QString gitHubWebRoot = QStringLiteral("https://github.com/");

//! What the timeline reads besides the record.
struct Sources
{
    //! The issue's organisation.
    QString org;
    //! The organisation's snapshot, for members' names and pictures; null when none is loaded.
    const OrgSnapshot *snapshot = nullptr;
    //! The issue's cached detail, for its recent comments; null when none is held.
    const ItemDetail *detail = nullptr;
    //! The work log's pull requests; empty while there is no work log.
    CachedPullRequest cachedPullRequest;
    QString webRoot = gitHubWebRoot;
};

//! "Someone": stands wherever an entry has nobody.
Person placeholderPerson();
//! The member of the snapshot with exactly this login; else the login with its GitHub picture;
//! no login: the placeholder.
Person person(const std::optional<QString> &login, const Sources &sources);

//! A comment's first non-empty line; the whole body when it has none.
QString firstLine(const QString &body);

//! What stands for a linked pull request the work log does not hold.
WorkLogPullRequest placeholderPullRequest(const IssueLinkedPullRequest &linked);
//! The linked pull request's entries (opening, each commit, each review, merge or close), unsorted.
QList<StandupItem> pullRequestItems(const IssueLinkedPullRequest &linked, const Sources &sources);
//! Every entry of the issue, sorted by time (same-instant entries by StandupItem::order, then in
//! the order they were made) and with commit runs folded.
QList<StandupItem> timelineItems(const IssueRecord &record, const Sources &sources);

//! One calendar day of the timeline and its entries in timeline order.
struct DayGroup
{
    QDate day;
    QList<StandupItem> items;

    friend bool operator==(const DayGroup &, const DayGroup &) = default;
};
//! The entries by the day of their time in `zone`, earliest day first. A folded run of commits
//! stays whole on the day it began.
QList<DayGroup> dayGroups(const QList<StandupItem> &items, const QTimeZone &zone);

} // namespace issuetimeline
