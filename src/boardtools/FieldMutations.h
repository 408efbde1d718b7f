#pragma once

#include "github/GitHubAPI.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

//! One select option as sent to GitHub.
struct FieldOptionInput
{
    //! GitHub's id of an existing option. Not sent: GitHub's option input has no id, so every
    //! options update makes new options; the id lets the writer map old values to new options.
    std::optional<QString> id;
    QString name;
    //! One of GitHub's colour names ("GRAY", "BLUE", …).
    QString color;
    QString description;

    friend bool operator==(const FieldOptionInput &, const FieldOptionInput &) = default;

    //! The option as a GraphQL input-object literal: { name: "…", color: GRAY, description: "…" }.
    QString literal() const;
};

size_t qHash(const FieldOptionInput &option, size_t seed = 0) noexcept;

// The writes of a board's structure: create, update (name and options) and delete one field.
// Names and ids travel as variables; options travel as literals in the document. A write
// succeeds only when GitHub answers with its payload and no error.
namespace boardfields {

//! GitHub's option colours, in the editor's order.
const QList<QString> &optionColors();

//! `text` as a quoted GraphQL string literal, with JSON's escapes (a slash too).
QString graphQLStringLiteral(const QString &text);

//! A document with its variables, as sent.
struct Mutation
{
    QString document;
    QJsonObject variables;
};

//! The documents; they throw BoardWriteError for a data type or colour GitHub has no name for
//! (both stand unquoted in the text).
Mutation createFieldMutation(const QString &projectId, const QString &name, const QString &dataType,
                             const QList<FieldOptionInput> &options);
Mutation updateFieldMutation(const QString &fieldId, const std::optional<QString> &name,
                             const std::optional<QList<FieldOptionInput>> &options);
Mutation deleteFieldMutation(const QString &fieldId);

QCoro::Task<> createProjectField(GitHubAPI api, QString projectId, QString name, QString dataType,
                                 QList<FieldOptionInput> options, RequestContext ctx = {});
QCoro::Task<> updateProjectField(GitHubAPI api, QString fieldId, std::optional<QString> name,
                                 std::optional<QList<FieldOptionInput>> options, RequestContext ctx = {});
QCoro::Task<> deleteProjectField(GitHubAPI api, QString fieldId, RequestContext ctx = {});

} // namespace boardfields
