#pragma once

#include "issues/IssueFilters.h"
#include "issues/IssueRecords.h"
#include "issues/KeptIssueIndex.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

//! An open board of the organisation, as the board list names it.
struct OrgBoard
{
    //! The board's node id, which the add is sent with.
    QString id;
    qint64 number = 0;
    QString title;

    friend bool operator==(const OrgBoard &, const OrgBoard &) = default;
};

//! What the off-board list is about besides its filter bar: which board, which team, what is
//! hidden.
struct OffBoardScope
{
    //! The board the issues are not on; none: on no board at all.
    std::optional<qint64> board;
    //! Team members' logins: only issues assigned to one of them; none: every issue.
    std::optional<QSet<QString>> team;
    QSet<QString> hidden;
    bool showHidden = false;

    friend bool operator==(const OffBoardScope &, const OffBoardScope &) = default;
};

namespace offboard {

//! Whether `record` is not on `board` (on no board at all without one).
bool isOffBoard(const IssueRecord &record, std::optional<qint64> board);
//! What the scope leaves out of the issues of `state` besides their boards.
IssuePoolRules poolRules(IssueFilters::State state, const OffBoardScope &scope);

//! The history's issues of `state` that are not on the scope's board (on no board at all without
//! one), assigned to the team when there is one, and not hidden unless hidden ones show; the
//! latest closed, else opened, first.
QList<const IssueRecord *> candidates(const IssueHistory &history, IssueFilters::State state,
                                      const OffBoardScope &scope);

//! The members of the team with id `teamID` as the snapshot lists them; none without a team. A
//! team the snapshot does not list (none loaded yet, or gone) has nobody in it.
std::optional<QSet<QString>> teamMembers(const OrgSnapshot *snapshot, const std::optional<QString> &teamID);

//! The chosen board's title: the board list's, else "project <number>"; none without a board.
std::optional<QString> boardTitle(std::optional<qint64> board, const QList<OrgBoard> &boards);

//! "1 issue not on Roadmap", "0 issues not on any board".
QString headerText(qsizetype shown, const std::optional<QString> &boardTitle);
//! The line shown instead of rows: "Loading issues." without a history, "No issues match." while
//! filtering, else "Nothing here: every open issue is on a board." and the like.
QString emptyText(bool hasHistory, const IssueFilters &filters, const std::optional<QString> &boardTitle);
//! The caption line of a row: "acme/api#12 by ana · opened" (the date follows), then boards and
//! labels after it in suffix().
QString detailPrefix(const IssueRecord &record);
QString detailSuffix(const IssueRecord &record);

//! "Add to Board" for one issue, otherwise "Add <n> to Board".
QString addMenuLabel(qsizetype count);
//! "<n> selected".
QString selectedText(qsizetype count);

//! The issues of `shown` whose id is in `ids`, in list order: what an action on those ids affects
//! (ids of issues no longer shown count nowhere).
QList<const IssueRecord *> affected(const QList<const IssueRecord *> &shown, const QSet<QString> &ids);

//! The ids a context menu opened on the row of `clicked` acts on: the whole selection when that row
//! is selected, the row alone otherwise, nothing where no row is.
QSet<QString> menuTargets(const std::optional<QString> &clicked, const QSet<QString> &selection);

//! A pending add of issues to one board.
struct AddRequest
{
    OrgBoard board;
    //! Copies: the history may change while the sheet is open.
    QList<IssueRecord> issues;

    //! "Add 1 issue to Roadmap?", "Add 3 issues to Roadmap?".
    QString title() const;
    static QString explanation();
    //! "Add Issue", "Add 3 Issues".
    QString action() const;
};

//! The add of `issues` to `board`, leaving out, without a word, those already on it.
AddRequest startAdding(const OrgBoard &board, const QList<const IssueRecord *> &issues);

} // namespace offboard
