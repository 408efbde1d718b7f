#pragma once

#include "boards/ProjectItems.h"
#include "foundation/Errors.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <exception>
#include <optional>

class ProjectStore;

//! A board write GitHub did not confirm, or could not be sent.
class BoardWriteError final : public AppError
{
public:
    using AppError::AppError;
};

//! Writes to boards (add an item, set or clear a field value, remove an item) and an owner's list
//! of open boards. A write succeeds only when GitHub answers with its payload: a refusal inside the
//! reply (a null payload beside errors) fails with GitHub's messages.
namespace boardwrites {

extern const QString addMutation;
extern const QString clearMutation;
extern const QString deleteMutation;

//! Puts issue or pull request `contentId` on board `boardId` (node ids) and returns the id of the
//! board item GitHub made (or already had).
QCoro::Task<QString> addToBoard(GitHubAPI api, QString boardId, QString contentId, RequestContext ctx = {});

//! Puts `contentId` on the open board numbered `number` of `login`, reading the owner's board list
//! first when the store holds none; throws BoardWriteError when that board is not among them.
QCoro::Task<> addToOpenBoard(GitHubAPI api, ProjectStore &projects, QString login, qint64 number, QString contentId);

//! Sets `value` of `field` (its id and kind are read) on item `itemId`, or clears it for none.
QCoro::Task<> setFieldValue(GitHubAPI api, QString boardId, QString itemId, ProjectField field,
                            std::optional<ProjectFieldValue> value, RequestContext ctx = {});

//! Removes item `itemId` from board `boardId`.
QCoro::Task<> removeFromBoard(GitHubAPI api, QString boardId, QString itemId, RequestContext ctx = {});

//! Every open board of `login`, by title, read 50 a page to the end.
QCoro::Task<QList<OrgProject>> fetchOpenBoards(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx = {});

//! The update mutation and its variables for one value (the number, when there is one, stands in
//! the document itself).
struct UpdateRequest
{
    QString document;
    QJsonObject variables;
};
UpdateRequest updateRequest(const QString &boardId, const QString &itemId, const ProjectField &field,
                            const ProjectFieldValue &value);

//! A number as the document carries it: the shortest text that reads back as the same double, a
//! whole number with ".0", anything not finite as "0.0".
QString numberLiteral(double number);

//! The calendar day the user picked: the date of `picked` in the zone it was picked in.
QDate pickedDay(const QDateTime &picked, const QTimeZone &zone);

//! The sentence of a failed write. A refusal while the granted scopes are known to lack "project"
//! asks for project access; with the scopes known, any other failure keeps its own sentence,
//! whatever words GitHub's message holds. Without them, a message of GitHub's that speaks of a
//! scope or of something not accessible asks for project access. Empty for a cancellation.
QString errorText(const std::exception_ptr &failure, const std::optional<QSet<QString>> &grantedScopes);

//! What a write says when nobody is signed in.
QString notSignedIn();

} // namespace boardwrites
