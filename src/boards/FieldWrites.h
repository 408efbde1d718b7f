#pragma once

#include "boards/ProjectItems.h"
#include "foundation/Errors.h"
#include "github/GitHubAPI.h"
#include "issues/IssueFieldValue.h"
#include "issues/IssueRecords.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

class IssueStore;
class ProjectStore;

//! A board field write that could not be made: the sentence says why (the board, field, option or
//! iteration asked for is not there, or the field takes no option).
class FieldWriteError final : public AppError
{
public:
    using AppError::AppError;
};

//! One pending write of one board field of one issue: the field by name and the option's name or
//! iteration's title, or none to clear it.
struct FieldChange
{
    IssueRecord issue;
    QString field;
    std::optional<QString> value;

    //! One change per issue and field name: the issue's id, U+0001, the field.
    QString id() const { return issue.id + QChar(0x0001) + field; }
    //! "Status to Done", or "Clear Status".
    QString label() const
    {
        return value ? field + QStringLiteral(" to ") + *value : QStringLiteral("Clear ") + field;
    }

    friend bool operator==(const FieldChange &, const FieldChange &) = default;
};

namespace fieldwrites {

//! Where a board's writes land: its node id when known (an issue can only be added to a board whose
//! id is known), its number and title.
struct BoardTarget
{
    std::optional<QString> id;
    qint64 number = 0;
    QString title;
};

//! Sets `field` (a name, letter case ignored) of issue `issueId` on `board` to the option or
//! iteration named `value`, or clears it for none, and patches the issue's record in `issues`
//! (recording a status move for a "Status" field). The issue is put on the board first when it
//! is not there and there is a value to write; a clear of an issue that is not on the board does
//! nothing. Items are matched by the board's id when it is known. Throws FieldWriteError for what
//! it finds itself, and GitHub's errors as they come (a refused write among them). With `boards`,
//! the board's cached lists show the written value too.
QCoro::Task<> setBoardField(QString field, std::optional<QString> value, QString issueId, BoardTarget board,
                            QString org, GitHubAPI api, IssueStore &issues, ProjectStore *boards = nullptr);

//! What the issue history keeps of `value` in `field`: options with their place in the field's
//! list, iterations with their first day (noIterationStart() when there is none); none when the
//! value names no option of the field, or for no value.
std::optional<IssueFieldValue> issueFieldValue(const ProjectField &field, const std::optional<ProjectFieldValue> &value);

//! The first day of an iteration that has none, wherever a write records one: the start of 1970
//! in UTC, so it never moves between writes and sorts before every dated iteration.
QDateTime noIterationStart();

//! Patches the issue's record after a confirmed write of `value` to `field` on `item`'s board: a
//! status move first for an option of a single-select field named "Status" (any letter case),
//! then the value under the field's own name; with `boards`, the item in the board's cached lists
//! too, so an open board page shows the write before its next load.
void recordWrite(IssueStore &issues, const QString &org, const QString &issueId, const ProjectItem &item,
                 const ProjectField &field, const std::optional<ProjectFieldValue> &value,
                 ProjectStore *boards = nullptr);

} // namespace fieldwrites
