#pragma once

#include "fieldviews/IssueSignals.h"
#include "issues/IssueRecords.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class OrgConfig;
struct Board;
struct BoardOption;

// The checks of an organisation's workflow board against what its issues and pull requests say:
// one list per attention flag, each naming the issues whose place on the board disagrees.
namespace boardchecks {

struct CheckGroup
{
    IssueSignals::Flag flag = IssueSignals::Flag::quiet;
    //! Highest number first.
    QList<IssueRecord> issues;

    friend bool operator==(const CheckGroup &, const CheckGroup &) = default;
};

struct CheckGroups
{
    //! The five checks in flag order, empty ones included; empty without a workflow board.
    QList<CheckGroup> groups;
    //! The listed issues summed over the checks (an issue in two checks counts twice).
    qsizetype total = 0;
};

//! A fix asked for: the check and the issues ticked in it, in the check's order.
struct Fix
{
    IssueSignals::Flag flag = IssueSignals::Flag::mergedNotDone;
    QList<IssueRecord> issues;

    //! The check's title.
    QString id() const;
};

//! The board the checks look at: the number the organisation's issue workflow names, if any.
std::optional<qint64> workflowBoardNumber(const OrgConfig &config);

//! The checks over `history` under the organisation's effective settings `config`, at `now`.
CheckGroups checkGroups(const OrgConfig &config, const IssueHistory *history, const QDateTime &now);

QString checkTitle(IssueSignals::Flag flag);
QString checkExplanation(IssueSignals::Flag flag);
//! "Move to <done status>", "Close", or none for a check without a fix. `doneStatus` defaults to
//! "Done".
std::optional<QString> fixLabel(IssueSignals::Flag flag, const std::optional<QString> &doneStatus);

//! An option a move fix may write: its name holds "done", "complete", "shipped", "released" or
//! "closed", in any case.
bool isDoneOption(const BoardOption &option);
//! The first done option of the board's "Status" field, in board order; none without a board, such
//! a field or such an option.
std::optional<QString> doneStatusName(const Board *workflowBoard);

//! The key of an issue's tick box in one check: the check's title followed by the issue's id.
QString tickKey(IssueSignals::Flag flag, const IssueRecord &issue);
//! The check's issues whose boxes were not cleared, in order.
QList<IssueRecord> tickedIssues(IssueSignals::Flag flag, const QList<IssueRecord> &issues, const QSet<QString> &unticked);

} // namespace boardchecks
