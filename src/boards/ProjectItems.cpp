/*
 * Turns a GraphQL reply about one issue into the boards the issue is on, with the editable fields
 * of those boards and the issue's values. The Raw structs mirror the reply and decode through
 * their `fields` tuples. projectItem then joins two separate lists of the reply, the project's
 * field definitions and the item's values, by field id. readProjectItems takes a reply already in
 * hand and fetchProjectItems sends the query itself; both use the same path and the same
 * conversion, and neither keeps state between calls.
 */
#include "boards/ProjectItems.h"

#include "boards/BoardQueries.h"
#include "github/Connections.h"
#include "github/GraphQLAt.h"

#include <QHash>

namespace projectitems {

// The page sizes are hard limits, as no cursor is asked for: an eleventh board, or a fifty-first
// field or value, does not come back. A key that a Raw struct below reads with json::field has to
// be selected here, or its decoding fails.
const QString query = QStringLiteral(
    "query($id: ID!) {\n"
    "  node(id: $id) {\n"
    "    ... on Issue {\n"
    "      projectItems(first: 10) {\n"
    "        nodes {\n"
    "          id\n"
    "          project {\n"
    "            id number title\n"
    "            fields(first: 50) {\n"
    "              nodes {\n"
    "                __typename\n"
    "                ... on ProjectV2FieldCommon { id name dataType }\n"
    "                ... on ProjectV2SingleSelectField { options { id name } }\n"
    "                ... on ProjectV2IterationField {\n"
    "                  configuration {\n"
    "                    iterations { id title startDate }\n"
    "                    completedIterations { id title startDate }\n"
    "                  }\n"
    "                }\n"
    "              }\n"
    "            }\n"
    "          }\n"
    "          fieldValues(first: 50) {\n"
    "            nodes {\n"
    "              __typename\n"
    "              ... on ProjectV2ItemFieldTextValue { text field { ... on ProjectV2FieldCommon { id } } }\n"
    "              ... on ProjectV2ItemFieldNumberValue { number field { ... on ProjectV2FieldCommon { id } } }\n"
    "              ... on ProjectV2ItemFieldDateValue { date field { ... on ProjectV2FieldCommon { id } } }\n"
    "              ... on ProjectV2ItemFieldSingleSelectValue { optionId field { ... on ProjectV2FieldCommon { id } } }\n"
    "              ... on ProjectV2ItemFieldIterationValue { iterationId field { ... on ProjectV2FieldCommon { id } } }\n"
    "            }\n"
    "          }\n"
    "        }\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}");

namespace {

struct RawOption
{
    QString id;
    QString name;
    static constexpr auto fields = std::tuple{json::field("id", &RawOption::id), json::field("name", &RawOption::name)};
};

struct RawIteration
{
    QString id;
    QString title;
    std::optional<QString> startDate;
    static constexpr auto fields = std::tuple{json::field("id", &RawIteration::id), json::field("title", &RawIteration::title),
                                              json::optional("startDate", &RawIteration::startDate)};
};

// Open and finished iterations arrive as two lists; projectItem joins them.
struct RawIterations
{
    QList<RawIteration> iterations;
    std::optional<QList<RawIteration>> completedIterations;
    static constexpr auto fields = std::tuple{json::field("iterations", &RawIterations::iterations),
                                              json::optional("completedIterations", &RawIterations::completedIterations)};
};

// One struct for the different kinds of field. Only `__typename` is required, because the other
// keys come from fragments: `options` for single-select fields, `configuration` for iteration
// fields.
struct RawField
{
    QString typeName;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> dataType;
    std::optional<QList<RawOption>> options;
    std::optional<RawIterations> configuration;
    static constexpr auto fields = std::tuple{
        json::field("__typename", &RawField::typeName), json::optional("id", &RawField::id),
        json::optional("name", &RawField::name), json::optional("dataType", &RawField::dataType),
        json::optional("options", &RawField::options), json::optional("configuration", &RawField::configuration)};
};

// The id sits in a fragment, so it may be absent even when the reference itself is there.
struct RawFieldRef
{
    std::optional<QString> id;
    static constexpr auto fields = std::tuple{json::optional("id", &RawFieldRef::id)};
};

// One struct for the five value types the query spells out; the fragment that matched decides
// which payload is set. A value of another type brings just its type name, has no `field`, and is
// skipped by projectItem.
struct RawValue
{
    QString typeName;
    std::optional<QString> text;
    std::optional<double> number;
    std::optional<QString> date;
    std::optional<QString> optionId;
    std::optional<QString> iterationId;
    std::optional<RawFieldRef> field;
    static constexpr auto fields = std::tuple{
        json::field("__typename", &RawValue::typeName), json::optional("text", &RawValue::text),
        json::optional("number", &RawValue::number), json::optional("date", &RawValue::date),
        json::optional("optionId", &RawValue::optionId), json::optional("iterationId", &RawValue::iterationId),
        json::optional("field", &RawValue::field)};
};

struct RawProject
{
    QString id;
    qint64 number = 0;
    QString title;
    // Read from the JSON key "fields"; the member needs another name because `fields` is the
    // decoding tuple.
    Connection<json::Lossy<RawField>> fieldNodes;
    static constexpr auto fields = std::tuple{json::field("id", &RawProject::id), json::field("number", &RawProject::number),
                                              json::field("title", &RawProject::title),
                                              json::field("fields", &RawProject::fieldNodes)};
};

struct RawItem
{
    QString id;
    RawProject project;
    Connection<json::Lossy<RawValue>> fieldValues;
    static constexpr auto fields = std::tuple{json::field("id", &RawItem::id), json::field("project", &RawItem::project),
                                              json::field("fieldValues", &RawItem::fieldValues)};
};

// Absent text and text that is no day both give none, so callers cannot tell them apart.
std::optional<QDate> day(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    if (auto at = boardqueries::boardDay(*text))
        return at->date();
    return std::nullopt;
}

// Collects the values by field id first, then walks the project's fields, so the result keeps the
// board's field order whatever order the values came in. For example, a value with optionId "a1"
// for field "F1" is stored under "F1", and the SINGLE_SELECT field "F1" then picks it up as option
// "a1".
ProjectItem projectItem(const RawItem &raw)
{
    QHash<QString, ProjectFieldValue> values;
    for (const auto &node : raw.fieldValues.nodes) {
        // Without a field id a value cannot be matched to a definition.
        if (!node.value || !node.value->field || !node.value->field->id)
            continue;
        const RawValue &v = *node.value;
        const QString &field = *v.field->id;
        if (v.text)
            values.insert(field, ProjectFieldValue::text(*v.text));
        if (v.number)
            values.insert(field, ProjectFieldValue::number(*v.number));
        // A date that does not read leaves the field without a value instead of dropping the item.
        if (auto d = day(v.date))
            values.insert(field, ProjectFieldValue::date(*d));
        // An iteration's id is stored as an option too; the field's kind tells the two apart.
        if (v.optionId)
            values.insert(field, ProjectFieldValue::option(*v.optionId));
        else if (v.iterationId)
            values.insert(field, ProjectFieldValue::option(*v.iterationId));
    }
    ProjectItem item{.id = raw.id, .projectID = raw.project.id, .projectNumber = raw.project.number,
                     .projectTitle = raw.project.title, .fields = {}};
    for (const auto &node : raw.project.fieldNodes.nodes) {
        if (!node.value || !node.value->id || !node.value->name || !node.value->dataType)
            continue;
        const RawField &f = *node.value;
        ProjectField field{.id = *f.id, .name = *f.name, .kind = ProjectField::Kind::Text, .options = {}, .value = {}};
        const QString &type = *f.dataType;
        if (type == u"TEXT") {
            field.kind = ProjectField::Kind::Text;
        } else if (type == u"NUMBER") {
            field.kind = ProjectField::Kind::Number;
        } else if (type == u"DATE") {
            field.kind = ProjectField::Kind::Date;
        } else if (type == u"SINGLE_SELECT") {
            field.kind = ProjectField::Kind::SingleSelect;
            for (const RawOption &o : f.options.value_or(QList<RawOption>{}))
                field.options.append({o.id, o.name, std::nullopt});
        } else if (type == u"ITERATION") {
            field.kind = ProjectField::Kind::Iteration;
            if (f.configuration) {
                QList<RawIteration> all = f.configuration->iterations;
                // With open iterations I3, I4 and completed I2, I1, the options are I3, I4, I2,
                // I1. The completed ones are needed so that a value naming a finished iteration
                // still finds its title.
                all += f.configuration->completedIterations.value_or(QList<RawIteration>{});
                for (const RawIteration &it : all)
                    field.options.append({it.id, it.title, day(it.startDate)});
            }
        } else {
            // Data types outside the five above, such as the title, are left out, even if a value
            // for them was collected.
            continue;
        }
        // A field the issue has no value for stays in the list with an empty `value`.
        if (auto found = values.constFind(field.id); found != values.constEnd())
            field.value = *found;
        item.fields.append(std::move(field));
    }
    return item;
}

} // namespace

namespace {

// Both steps may be missing: a null node, or a node that is no issue, gives no connection.
constexpr json::KeyPath itemsPath{"node?.projectItems?"};

// A missing connection and an empty one both give an empty list.
QList<ProjectItem> projectItems(const std::optional<Connection<RawItem>> &items)
{
    QList<ProjectItem> out;
    if (!items)
        return out;
    out.reserve(items->nodes.size());
    for (const RawItem &raw : items->nodes)
        out.append(projectItem(raw));
    return out;
}

} // namespace

QList<ProjectItem> readProjectItems(const json::Value &data)
{
    return projectItems(json::at<itemsPath, Connection<RawItem>>(data));
}

// A failed request is not caught here and reaches whoever awaits the task.
QCoro::Task<QList<ProjectItem>> fetchProjectItems(GitHubAPI api, QString issueId, RequestContext ctx)
{
    auto sending = github::graphQLRetryingAt<Connection<RawItem>, itemsPath, NullOnError::IsNone>(api,
        query, QJsonObject{{QStringLiteral("id"), issueId}}, std::move(ctx));
    co_return projectItems(co_await std::move(sending));
}

} // namespace projectitems
