#pragma once

#include "boards/BoardModel.h"
#include "claude/TriageChoices.h"
#include "foundation/Async.h"
#include "investments/InvestmentConfig.h"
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

using Setup = triage::Setup;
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

//! Brings the workflow board's structure (when stale) and the descriptions of the issues not held
//! yet up to date, one after another, then makes the choices and the prompt from what is held. A
//! failed load leaves what was there; a cancellation ends it with CancelledError.
QCoro::Task<Setup> prepare(Stores stores, QString org, QList<IssueRecord> issues, CancellationToken token);

//! Shows the triage sheet over `parent` at once; the sheet prepares its prompt (prepare()) and asks
//! Claude, and closing it stops both. Issues the history does not hold are left out; nothing opens
//! when none is left. Returns the sheet (a child of `parent`), or null.
QPointer<TriageSheet> open(Stores stores, claude::ClaudeRunner &runner, const QString &org,
                           const QStringList &issueIds, QWidget *parent);

//! Writes `changes` of the issues of `sheet` through the write sheet over `parent`, then records
//! `choices` (categories of `sheet`) when it closes; records them at once when there is nothing to
//! write.
QPointer<BulkWriteSheet> apply(Stores stores, const QString &org, const triage::Choices &sheet,
                               const QList<triage::FieldChange> &changes,
                               const QList<triage::CategoryChoice> &choices, QWidget *parent);

} // namespace triageopener
