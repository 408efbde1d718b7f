#pragma once

#include "issues/IssueRecords.h"
#include "issues/IssueTree.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

//! An issue that has sub-issues in the organisation's history, with what its sub-issues say about
//! its progress. Points into the history it was made from; valid until that history changes.
struct Epic
{
    const IssueRecord *issue = nullptr;
    //! Its sub-issues the history holds, in no particular order.
    QList<const IssueRecord *> children;
    //! Open sub-issues whose last board move is to an in-progress status.
    int inProgress = 0;
    //! The latest moment anything happened to it or a sub-issue.
    QDateTime lastMoved;
    //! The linked pull requests of every sub-issue, one list after another (repeats kept).
    QList<IssueLinkedPullRequest> pullRequests;
    //! Harness documents about it.
    int plans = 0;

    //! Sub-issues closed, whatever the reason.
    int closedCount() const;
};

namespace epics {

//! How many harness documents make an issue their subject; none counted while there is no harness.
using PlanCount = std::function<int(const IssueRecord &)>;

//! An epic stands still for this long before it counts as quiet.
inline constexpr qint64 quietSeconds = 14 * 24 * 3600;

//! Every epic of the history: each parent the history holds, with its sub-issues; open epics first,
//! then the latest moved first. Heavy: made once per change of the history or the workflow.
QList<Epic> allEpics(const IssueHistory &history, const IssueWorkflow &workflow, const PlanCount &plans = {});
//! The same from the history's tree (made once per history revision), which the epics point into.
QList<Epic> allEpics(const IssueTree &tree, const IssueWorkflow &workflow, const PlanCount &plans = {});

//! The epics of `all` the page lists, in order: closed ones only with `showsClosed`, the parent's
//! repository not excluded nor outside the focus, and every space-separated word of `search` in the
//! parent's title, repository and number (lower-cased).
QList<Epic> visibleEpics(const QList<Epic> &all, const OrgFilters &filters, const QString &search, bool showsClosed);
//! What visibleEpics() lets through, a piece at a time, for a list that keeps each epic's search
//! text: whether the toggle and the repository filters let `epic` through; the words of `search`;
//! the text an epic's words are looked for in; whether `text` holds every one of `words`.
bool isListed(const Epic &epic, const OrgFilters &filters, bool showsClosed);
QStringList searchWords(const QString &search);
QString searchText(const IssueRecord &issue);
bool matchesWords(const QString &text, const QStringList &words);

//! Dates of what happened to an issue: its board moves, its opening and closing, and its linked
//! pull requests' activity, opening and merge.
QList<QDateTime> activityDates(const IssueRecord &issue);

//! Open, and nothing moved for more than fourteen days before `now`.
bool isQuiet(const Epic &epic, const QDateTime &now);

//! "N open, M merged PRs", or empty without linked pull requests.
QString pullRequestLine(const Epic &epic);
//! "1 epic", "0 epics", "12 epics".
QString countText(qsizetype count);
//! The last piece of "owner/name"; empty when there is none.
QString shortRepoName(const QString &repo);
//! "widget#7 · moved ": what precedes the relative time in an epic's detail line.
QString detailPrefix(const IssueRecord &issue);
//! Open sub-issues first, then by number.
QList<const IssueRecord *> orderedChildren(const Epic &epic);
//! The status of the sub-issue's last board move; empty when it never moved.
QString lastStatus(const IssueRecord &issue);

} // namespace epics
