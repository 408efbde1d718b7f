/*
 * Sends the GraphQL mutations that add, set, clear and remove items on a project board, and reads
 * an owner's open boards page by page. Each write looks up one path in the reply and throws
 * BoardWriteError when nothing is found there, so a normal return means the reply held a payload.
 * addToOpenBoard() turns a board number into a node id through ProjectStore and hands over to
 * addToBoard(). errorText() turns a failure of such a write into the sentence to show. Nothing is
 * remembered here between calls.
 */
#include "boards/BoardWrites.h"

#include "boards/ProjectStore.h"

#include "github/APIError.h"
#include "github/Connections.h"
#include "github/GraphQLAt.h"

#include <cmath>
#include <charconv>

namespace boardwrites {

const QString addMutation = QStringLiteral(
    "mutation($project: ID!, $content: ID!) {\n"
    "  addProjectV2ItemById(input: { projectId: $project, contentId: $content }) { item { id } }\n"
    "}");

// GraphQL needs at least one selected field in a payload. clientMutationId serves as that field:
// no such id is sent, so null is its normal value.
const QString clearMutation = QStringLiteral(
    "mutation($project: ID!, $item: ID!, $field: ID!) {\n"
    "  clearProjectV2ItemFieldValue(input: { projectId: $project, itemId: $item, fieldId: $field }) { clientMutationId }\n"
    "}");

const QString deleteMutation = QStringLiteral(
    "mutation($project: ID!, $item: ID!) {\n"
    "  deleteProjectV2Item(input: { projectId: $project, itemId: $item }) { deletedItemId }\n"
    "}");

namespace {

// One node of the board list. closed is read because the query does not filter on it and
// fetchOpenBoards() has to drop closed boards itself.
struct ListedBoard
{
    QString id;
    qint64 number = 0;
    QString title;
    bool closed = false;
    static constexpr auto fields = std::tuple{json::field("id", &ListedBoard::id), json::field("number", &ListedBoard::number),
                                              json::field("title", &ListedBoard::title),
                                              json::field("closed", &ListedBoard::closed)};
};

// The keys must match the variables $project, $item and $field declared in clearMutation and in
// the document updateRequest() builds; the latter adds "value" to the same object.
QJsonObject ids(const QString &boardId, const QString &itemId, const QString &fieldId)
{
    return QJsonObject{{QStringLiteral("project"), boardId}, {QStringLiteral("item"), itemId}, {QStringLiteral("field"), fieldId}};
}

[[noreturn]] void unconfirmed()
{
    throw BoardWriteError(QStringLiteral("GitHub did not confirm the change."));
}

} // namespace

QCoro::Task<QString> addToBoard(GitHubAPI api, QString boardId, QString contentId, RequestContext ctx)
{
    QJsonObject variables{{QStringLiteral("project"), boardId}, {QStringLiteral("content"), contentId}};
    auto sending = github::graphQLRetryingAt<QString, "addProjectV2ItemById?.item?.id">(api, addMutation, std::move(variables),
                                                                                 std::move(ctx));
    const std::optional<QString> added = co_await std::move(sending);
    // An empty id counts as unconfirmed too, so a caller is never handed an id that names no item.
    if (!added || added->isEmpty())
        throw BoardWriteError(QStringLiteral("GitHub did not confirm the issue on the board."));
    co_return *added;
}

// The store is held by reference and read again after the first await, so it must outlive the
// loading. The other arguments belong to the coroutine.
QCoro::Task<> addToOpenBoard(GitHubAPI api, ProjectStore &projects, QString login, qint64 number, QString contentId)
{
    // The list is read here rather than the add skipped when no page has read it yet.
    if (!projects.boardList(login)) {
        auto loading = projects.loadBoardList(login);
        co_await std::move(loading);
    }
    // The list is asked for again because loading may still leave the store without one; boardId
    // then stays empty and the call ends in the exception below.
    std::optional<QString> boardId;
    if (const QList<OrgProject> *boards = projects.boardList(login))
        for (const OrgProject &board : *boards)
            if (board.number == number) {
                // The id is copied out, so the add below does not depend on the store's list
                // staying unchanged while it is awaited.
                boardId = board.id;
                break;
            }
    if (!boardId)
        throw BoardWriteError(QStringLiteral("board ") + QString::number(number) + QStringLiteral(" is not among the open boards"));
    auto adding = addToBoard(std::move(api), *boardId, std::move(contentId));
    co_await std::move(adding);
}

QString numberLiteral(double number)
{
    // std::to_chars() would write "inf" or "nan" here, and GraphQL has no literal for either.
    if (!std::isfinite(number))
        return QStringLiteral("0.0");
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
    // the buffer cannot run out. std::to_chars() also ignores the locale, so the decimal sign is a
    // point. 3 comes out as "3" and leaves as "3.0", while 0.5 and 1e+30 stay as they are.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // GraphQL reads digits alone as an Int: a whole number keeps a point.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E'))
        text += QStringLiteral(".0");
    return text;
}

// One instant can fall on two dates: 23:30 UTC on 15 March is already 16 March in a zone one hour
// ahead.
QDate pickedDay(const QDateTime &picked, const QTimeZone &zone)
{
    return picked.toTimeZone(zone).date();
}

UpdateRequest updateRequest(const QString &boardId, const QString &itemId, const ProjectField &field,
                            const ProjectFieldValue &value)
{
    // The first form that matches picks the input key and the declared type of $value. Text, dates
    // and option ids travel as variables, so quotes or line breaks in them need no escaping in the
    // document.
    QJsonObject variables = ids(boardId, itemId, field.id);
    QString input;
    QString declared;
    if (const auto *text = value.asText()) {
        input = QStringLiteral("{ text: $value }");
        declared = QStringLiteral(", $value: String!");
        variables.insert(QStringLiteral("value"), text->text);
    } else if (const auto *number = value.asNumber()) {
        // declared stays empty, since GraphQL rejects a document that declares a variable it does
        // not use. 3 gives "value: { number: 3.0 }" and only the three ids as variables.
        input = QStringLiteral("{ number: ") + numberLiteral(number->number) + QStringLiteral(" }");
    } else if (const auto *day = value.asDate()) {
        input = QStringLiteral("{ date: $value }");
        declared = QStringLiteral(", $value: Date!");
        variables.insert(QStringLiteral("value"), day->date.toString(Qt::ISODate));
    } else if (const auto *option = value.asOption()) {
        // A chosen iteration and a chosen single-select option both arrive as an option; only the
        // kind of the field tells which key the id belongs under.
        input = field.kind == ProjectField::Kind::Iteration ? QStringLiteral("{ iterationId: $value }")
                                                            : QStringLiteral("{ singleSelectOptionId: $value }");
        declared = QStringLiteral(", $value: String!");
        variables.insert(QStringLiteral("value"), option->id);
    }
    return UpdateRequest{
        .document = QStringLiteral("mutation($project: ID!, $item: ID!, $field: ID!") + declared + QStringLiteral(") {\n")
                    + QStringLiteral("  updateProjectV2ItemFieldValue(input: { projectId: $project, itemId: $item, "
                                     "fieldId: $field, value: ")
                    + input + QStringLiteral(" }) { clientMutationId }\n}"),
        .variables = std::move(variables)};
}

QCoro::Task<> setFieldValue(GitHubAPI api, QString boardId, QString itemId, ProjectField field,
                            std::optional<ProjectFieldValue> value, RequestContext ctx)
{
    if (!value) {
        // The payload confirms the change, whatever its (null) mutation id.
        auto clearing = github::graphQLRetryingAt<std::optional<QString>, "clearProjectV2ItemFieldValue?.clientMutationId">(api,
            clearMutation, ids(boardId, itemId, field.id), std::move(ctx));
        // The outer optional is empty when the payload is null, the inner one when only the id in
        // it is null. Testing the inner one would report successful changes as failures.
        const std::optional<std::optional<QString>> payload = co_await std::move(clearing);
        if (!payload)
            unconfirmed();
        co_return;
    }
    UpdateRequest request = updateRequest(boardId, itemId, field, *value);
    auto updating = github::graphQLRetryingAt<std::optional<QString>, "updateProjectV2ItemFieldValue?.clientMutationId">(api,
        std::move(request.document), std::move(request.variables), std::move(ctx));
    const std::optional<std::optional<QString>> payload = co_await std::move(updating);
    if (!payload)
        unconfirmed();
}

QCoro::Task<> removeFromBoard(GitHubAPI api, QString boardId, QString itemId, RequestContext ctx)
{
    QJsonObject variables{{QStringLiteral("project"), boardId}, {QStringLiteral("item"), itemId}};
    auto deleting = github::graphQLRetryingAt<std::optional<QString>, "deleteProjectV2Item?.deletedItemId">(api,
        deleteMutation, std::move(variables), std::move(ctx));
    // As in setFieldValue(), only a missing payload fails; one with a null deletedItemId still
    // counts as a removal.
    const std::optional<std::optional<QString>> payload = co_await std::move(deleting);
    if (!payload)
        unconfirmed();
}

QCoro::Task<QList<OrgProject>> fetchOpenBoards(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx)
{
    // The reply is read under "organization" for every kind of owner, so the field put in here has
    // to answer under that name.
    const QString document = QStringLiteral("query($login: String!, $cursor: String) {\n  ") + ownerQueryField(owner)
                             + QStringLiteral(" {\n"
                                              "    projectsV2(first: 50, after: $cursor, orderBy: { field: TITLE, "
                                              "direction: ASC }) { pageInfo { hasNextPage endCursor } nodes { id number "
                                              "title closed } }\n"
                                              "  }\n"
                                              "}");
    QList<OrgProject> out;
    std::optional<QString> cursor;
    while (true) {
        QJsonObject variables{{QStringLiteral("login"), login}};
        // The first request leaves out the nullable cursor, which makes GitHub start at the first
        // board.
        if (cursor)
            variables.insert(QStringLiteral("cursor"), *cursor);
        auto sending = github::graphQLRetryingAt<PagedConnection<ListedBoard>, "organization?.projectsV2", NullOnError::IsNone>(api,
            document, std::move(variables), ctx);
        const std::optional<PagedConnection<ListedBoard>> listed = co_await std::move(sending);
        // No owner or no connection ends the reading with the boards gathered so far; on the first
        // page that is an empty list.
        if (!listed)
            break;
        const auto &page = *listed;
        for (const ListedBoard &board : page.nodes) {
            if (!board.closed)
                out.append(OrgProject{board.id, board.number, board.title});
        }
        // A missing end cursor, or the one just used, would fetch the same page again without end,
        // so either stops the loop even if hasNextPage is true.
        if (!page.pageInfo.hasNextPage || !page.pageInfo.endCursor || page.pageInfo.endCursor == cursor)
            break;
        cursor = page.pageInfo.endCursor;
    }
    co_return out;
}

QString errorText(const std::exception_ptr &failure, const std::optional<QSet<QString>> &grantedScopes)
{
    if (!failure)
        return {};
    try {
        // Rethrowing lets the handlers sort the failure by type. The first match wins, so a more
        // general handler must stay below a more specific one. BoardWriteError ends in the
        // AppError handler.
        std::rethrow_exception(failure);
    } catch (const CancelledError &) {
        return {};
    } catch (const APIError &error) {
        const QString projectAccess = QStringLiteral("Dovrin needs project access. Sign out and back in to grant it.");
        if (grantedScopes) {
            // 404 counts as a refusal because GitHub also answers it for things a token may not
            // see. With only "repo" granted, a 404 asks for project access; a 500 keeps its own
            // message. The scope is compared whole, so "read:project" does not pass for "project".
            const bool refusal = error.kind() == APIError::Kind::GraphQL
                                 || (error.kind() == APIError::Kind::Http && (error.status() == 403 || error.status() == 404));
            return refusal && !grantedScopes->contains(QStringLiteral("project")) ? projectAccess : error.message();
        }
        // A token GitHub reports no scopes for: only its own words tell a missing access.
        const QString message = error.message();
        if (message.contains(QStringLiteral("scope"), Qt::CaseInsensitive)
            || message.contains(QStringLiteral("not accessible"), Qt::CaseInsensitive))
            return projectAccess;
        return message;
    } catch (const AppError &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

QString notSignedIn()
{
    return QStringLiteral("Not signed in");
}

} // namespace boardwrites
