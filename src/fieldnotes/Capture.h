#pragma once

#include "fieldnotes/FieldNotes.h"
#include "issues/IssueRecords.h"
#include "issuetext/IssueText.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class OrgConfig;

namespace fieldnotes {

//! The text the capture form searches for: `text` trimmed, once it has three characters; else empty.
QString captureQuery(const QString &text);

//! Open notes, most urgent first (no urgency counts as soon), then newest raised; stable.
QList<FieldNote> sortedOpenNotes(const QList<FieldNote> &notes);
//! Notes done at or after `todayStart`, in store order.
QList<FieldNote> dealtWithToday(const QList<FieldNote> &notes, const QDateTime &todayStart);

//! An open issue that covers the point being typed, with the text-index snippet that found it.
struct CaptureMatch
{
    IssueRecord record;
    std::optional<QString> snippet;
};
inline constexpr int maxMatches = 8;
inline constexpr int searchHitLimit = 20;
//! The open issues of the hits, in their order and once each; then, while fewer than eight, open
//! issues matching the query by their words, newest first. Empty without a query or a history.
QList<CaptureMatch> captureMatches(const QString &query, const QList<IssueTextHit> &hits, const IssueHistory *history);

inline constexpr int maxLinkCandidates = 30;
//! The issues the link popover offers for `search`: the open issues matching every word of it
//! (all of them for an empty search), newest created first, at most thirty. Unlike the capture
//! form's matches this starts from the first character, so "#7" finds issue 7.
QList<const IssueRecord *> linkCandidates(const IssueHistory *history, const QString &search);

//! The linked-issue record of an issue.
FieldNote::LinkedIssue linkedIssue(const IssueRecord &record);

//! The page's open issues in scope: open, not excluded or unfocused, not hidden, and, with a team,
//! unassigned or assigned to at least one member.
//! The records point into the history, valid until it changes.
QList<const IssueRecord *> openIssues(const IssueHistory *history, const OrgConfig &config,
                                      const QSet<QString> &hiddenKeys, const std::optional<QSet<QString>> &teamMembers);
//! Of the open issues in scope (as the figures gather them), those openIssues() keeps for the team,
//! in the same order: the same list without a second pass over the whole history.
QList<const IssueRecord *> onTeam(const QList<const IssueRecord *> &openInScope, const std::optional<QSet<QString>> &teamMembers);
//! Off `board` or without "Status" on it; newest created first.
QList<const IssueRecord *> triageIssues(const QList<const IssueRecord *> &open, qint64 board);
inline constexpr int triageBatch = 20;
//! The issues with a date under `dateField` on `board`, earliest first.
QList<std::pair<const IssueRecord *, QDateTime>> committedIssues(const QList<const IssueRecord *> &open, qint64 board,
                                                                 const QString &dateField);
//! The names of the board's date fields the open issues carry, code-point order; the current
//! choice first when none of them is it.
QStringList dateFieldChoices(const QList<const IssueRecord *> &open, qint64 board, const QString &current);

//! The page's three lists over the open issues, as triageIssues(), committedIssues() and
//! dateFieldChoices() give them, made in one pass that looks up each issue's board once.
struct BoardLists
{
    QList<const IssueRecord *> triage;
    //! For each of triage, in its order: on the board (without a Status) rather than off it.
    QList<bool> triageOnBoard;
    QList<std::pair<const IssueRecord *, QDateTime>> committed;
    QStringList dateChoices;
};
BoardLists boardLists(const QList<const IssueRecord *> &open, qint64 board, const QString &dateField);

//! When a note was raised, as its row says it: the time alone on the day it is seen (`now` in
//! `zone`), else the day of the month with the month's short name in the locale's order.
QString raisedText(const QDateTime &raisedAt, const QDateTime &now, const QTimeZone &zone, const QLocale &locale);

//! How near a committed date is: "3d overdue", "Today", "Tomorrow" or the day and month.
struct DueLabel
{
    enum class Tone : quint8 { Overdue, Soon, Later };
    QString text;
    Tone tone = Tone::Later;
    friend bool operator==(const DueLabel &, const DueLabel &) = default;
};
//! `due` is a board's date-only value as stored; `now` is an instant, seen in `zone`.
DueLabel dueLabel(const QDateTime &due, const QDateTime &now, const QTimeZone &zone, const QLocale &locale);

} // namespace fieldnotes
