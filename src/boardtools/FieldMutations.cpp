#include "boardtools/FieldMutations.h"

#include "boards/BoardWrites.h"
#include "github/GraphQLAt.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace boardfields {

namespace {

const QSet<QString> &customTypes()
{
    static const QSet<QString> types{QStringLiteral("SINGLE_SELECT"), QStringLiteral("TEXT"), QStringLiteral("NUMBER"),
                                     QStringLiteral("DATE"), QStringLiteral("ITERATION")};
    return types;
}

QString optionList(const QList<FieldOptionInput> &options)
{
    QStringList literals;
    for (const FieldOptionInput &option : options) {
        if (!optionColors().contains(option.color))
            throw BoardWriteError(QStringLiteral("GitHub has no option colour named ") + option.color + u'.');
        literals.append(option.literal());
    }
    return QStringLiteral("singleSelectOptions: [") + literals.join(QStringLiteral(", ")) + u']';
}

QCoro::Task<> send(GitHubAPI api, Mutation mutation, RequestContext ctx, QString payloadPath)
{
    // Only the payload's presence is read: a null one beside errors is a refusal.
    std::optional<std::optional<QString>> payload;
    if (payloadPath == u"create") {
        auto sending = github::graphQLRetryingAt<std::optional<QString>, "createProjectV2Field?.clientMutationId">(
            api, std::move(mutation.document), std::move(mutation.variables), std::move(ctx));
        payload = co_await std::move(sending);
    } else if (payloadPath == u"update") {
        auto sending = github::graphQLRetryingAt<std::optional<QString>, "updateProjectV2Field?.clientMutationId">(
            api, std::move(mutation.document), std::move(mutation.variables), std::move(ctx));
        payload = co_await std::move(sending);
    } else {
        auto sending = github::graphQLRetryingAt<std::optional<QString>, "deleteProjectV2Field?.clientMutationId">(
            api, std::move(mutation.document), std::move(mutation.variables), std::move(ctx));
        payload = co_await std::move(sending);
    }
    if (!payload)
        throw BoardWriteError(QStringLiteral("GitHub did not confirm the change."));
}

} // namespace

const QList<QString> &optionColors()
{
    static const QList<QString> colors{QStringLiteral("GRAY"),   QStringLiteral("BLUE"),  QStringLiteral("GREEN"),
                                       QStringLiteral("YELLOW"), QStringLiteral("ORANGE"), QStringLiteral("RED"),
                                       QStringLiteral("PINK"),   QStringLiteral("PURPLE")};
    return colors;
}

QString graphQLStringLiteral(const QString &text)
{
    // A one-element array encodes the text as JSON does; strip the brackets.
    const QByteArray encoded = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    if (encoded.size() < 4)
        return QStringLiteral("\"\"");
    QString literal = QString::fromUtf8(encoded.mid(1, encoded.size() - 2));
    // JSON encoders that follow the web's habit escape the slash; do the same for one reading.
    literal.replace(u'/', QStringLiteral("\\/"));
    return literal;
}

Mutation createFieldMutation(const QString &projectId, const QString &name, const QString &dataType,
                             const QList<FieldOptionInput> &options)
{
    if (!customTypes().contains(dataType))
        throw BoardWriteError(QStringLiteral("GitHub cannot create a field of type ") + dataType + u'.');
    QStringList entries{QStringLiteral("projectId: $project"), QStringLiteral("name: $name"),
                        QStringLiteral("dataType: ") + dataType};
    if (dataType == u"SINGLE_SELECT")
        entries.append(optionList(options));
    return Mutation{.document = QStringLiteral("mutation($project: ID!, $name: String!) {\n  createProjectV2Field(input: { ")
                                + entries.join(QStringLiteral(", ")) + QStringLiteral(" }) { clientMutationId }\n}"),
                    .variables = QJsonObject{{QStringLiteral("project"), projectId}, {QStringLiteral("name"), name}}};
}

Mutation updateFieldMutation(const QString &fieldId, const std::optional<QString> &name,
                             const std::optional<QList<FieldOptionInput>> &options)
{
    QStringList entries{QStringLiteral("fieldId: $field")};
    QJsonObject variables{{QStringLiteral("field"), fieldId}};
    if (name) {
        entries.append(QStringLiteral("name: $name"));
        variables.insert(QStringLiteral("name"), *name);
    }
    if (options)
        entries.append(optionList(*options));
    return Mutation{.document = QStringLiteral("mutation($field: ID!") + (name ? QStringLiteral(", $name: String!") : QString())
                                + QStringLiteral(") {\n  updateProjectV2Field(input: { ") + entries.join(QStringLiteral(", "))
                                + QStringLiteral(" }) { clientMutationId }\n}"),
                    .variables = std::move(variables)};
}

Mutation deleteFieldMutation(const QString &fieldId)
{
    return Mutation{
        .document = QStringLiteral(
            "mutation($field: ID!) {\n  deleteProjectV2Field(input: { fieldId: $field }) { clientMutationId }\n}"),
        .variables = QJsonObject{{QStringLiteral("field"), fieldId}}};
}

QCoro::Task<> createProjectField(GitHubAPI api, QString projectId, QString name, QString dataType,
                                 QList<FieldOptionInput> options, RequestContext ctx)
{
    Mutation mutation = createFieldMutation(projectId, name, dataType, options);
    auto sending = send(std::move(api), std::move(mutation), std::move(ctx), QStringLiteral("create"));
    co_await std::move(sending);
}

QCoro::Task<> updateProjectField(GitHubAPI api, QString fieldId, std::optional<QString> name,
                                 std::optional<QList<FieldOptionInput>> options, RequestContext ctx)
{
    Mutation mutation = updateFieldMutation(fieldId, name, options);
    auto sending = send(std::move(api), std::move(mutation), std::move(ctx), QStringLiteral("update"));
    co_await std::move(sending);
}

QCoro::Task<> deleteProjectField(GitHubAPI api, QString fieldId, RequestContext ctx)
{
    Mutation mutation = deleteFieldMutation(fieldId);
    auto sending = send(std::move(api), std::move(mutation), std::move(ctx), QStringLiteral("delete"));
    co_await std::move(sending);
}

} // namespace boardfields

QString FieldOptionInput::literal() const
{
    // No id entry: GitHub's option input has none.
    return QStringLiteral("{ name: ") + boardfields::graphQLStringLiteral(name) + QStringLiteral(", color: ") + color
           + QStringLiteral(", description: ") + boardfields::graphQLStringLiteral(description) + QStringLiteral(" }");
}

size_t qHash(const FieldOptionInput &option, size_t seed) noexcept
{
    return qHashMulti(seed, option.id.value_or(QString()), option.id.has_value(), option.name, option.color, option.description);
}
