#pragma once

#include "boards/BoardModel.h"
#include "claude/TriageChoices.h"
#include "foundation/Async.h"
#include "org/InvestmentConfig.h"
#include "org/OrgConfig.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AuthStore;
class DetailStore;
class IssueStore;
class OrgConfigStore;
class ProjectStore;
class TriageSheet;
class BulkWriteSheet;

namespace claude {
class ClaudeRunner;
}

//! Starting a triage of some of an organisation's issues: the workflow board's fields and the
//! investment categories are offered to Claude, and what the user keeps is written to the board
//! (through the write sheet) and, for categories kept in Dovrin, to the organisation's settings.
namespace triageopener {

//! Where the organisation keeps its categories; the board field's name when it is a field.
struct Tracking
{
    triage::CategoryTracking kind = triage::CategoryTracking::InDovrin;
    std::optional<QString> field;
};
//! No settings, no tracking and anything unknown count as kept in Dovrin.
Tracking trackingOf(const std::optional<InvestmentConfig> &investments);

//! The workflow board's number in the settings; none when the workflow names no board.
std::optional<qint64> workflowBoardNumber(const OrgConfig &config);

//! The board's fields as the prompt describes them, in the board's order.
QList<triage::BoardField> boardFields(const Board &board);

struct Setup
{
    triage::Choices choices;
    QString prompt;
};
//! The choices and the prompt for `issues` (in order) with the workflow board (none: no fields)
//! and each issue's body (none: left empty).
Setup setupOf(const OrgConfig &config, const Board *board, QList<IssueRecord> issues,
              const std::function<std::optional<QString>(const QString &issueId)> &body);

//! What a triage reads and writes.
struct Stores
{
    IssueStore &issues;
    DetailStore &details;
    OrgConfigStore &configs;
    ProjectStore &projects;
    AuthStore &auth;
};

//! Brings the workflow board and the issues' details up to date, then shows the triage sheet over
//! `parent`. Issues the history does not hold are left out; nothing opens when none is left.
//! Ends when the sheet is shown (or nothing opened); the sheet is a child of `parent`.
QCoro::Task<> open(Stores stores, claude::ClaudeRunner &runner, QString org,
                          QStringList issueIds, QPointer<QWidget> parent);

//! Writes `changes` of the issues of `sheet` through the write sheet over `parent`, then records
//! `choices` (categories of `sheet`) when it closes; records them at once when there is nothing to
//! write.
QPointer<BulkWriteSheet> apply(Stores stores, const QString &org, const triage::Choices &sheet,
                               const QList<triage::FieldChange> &changes,
                               const QList<triage::CategoryChoice> &choices, QWidget *parent);

} // namespace triageopener
