/*
 * Builds the GraphQL documents for a project board and for its items, sends them, and turns the
 * replies into Board, BoardItem and ItemsPage values. A reply is first decoded into the Raw
 * structs, which mirror its JSON keys, then converted by plain functions that fill in defaults and
 * drop what is incomplete. Fetching and reading from data already at hand end in the same
 * conversions, so both give the same result for the same reply. A board takes one query; its items
 * come in pages of up to 50, each asked for with the cursor of the page before.
 */
#include "boards/BoardQueries.h"

#include "github/Connections.h"
#include "github/GraphQLAt.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>

namespace boardqueries {

namespace {

// ---- structure --------------------------------------------------------------------------------

struct RawOption
{
    QString id;
    QString name;
    std::optional<QString> color;
    std::optional<QString> description;
    static constexpr auto fields = std::tuple{json::field("id", &RawOption::id), json::field("name", &RawOption::name),
                                              json::optional("color", &RawOption::color),
                                              json::optional("description", &RawOption::description)};
};

// The start date stays text here because boardField sorts by it before parsing it. A date that
// cannot be parsed costs the option its start, not the whole field.
struct RawIteration
{
    QString id;
    QString title;
    QString startDate;
    std::optional<qint64> duration;
    static constexpr auto fields = std::tuple{json::field("id", &RawIteration::id), json::field("title", &RawIteration::title),
                                              json::field("startDate", &RawIteration::startDate),
                                              json::optional("duration", &RawIteration::duration)};
};

// This duration is the field's own, while each iteration can carry a different one. Missing
// completed iterations count as an empty list.
struct RawIterations
{
    std::optional<qint64> duration;
    QList<RawIteration> iterations;
    std::optional<QList<RawIteration>> completedIterations;
    static constexpr auto fields = std::tuple{json::optional("duration", &RawIterations::duration),
                                              json::field("iterations", &RawIterations::iterations),
                                              json::optional("completedIterations", &RawIterations::completedIterations)};
};

// Everything is optional because the document asks through inline fragments: a node that matches
// none of them arrives as an empty object, and options or a configuration come just with the field
// types that have them. boardField decides what is usable.
struct RawField
{
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> dataType;
    std::optional<QList<RawOption>> options;
    std::optional<RawIterations> configuration;
    static constexpr auto fields = std::tuple{json::optional("id", &RawField::id), json::optional("name", &RawField::name),
                                              json::optional("dataType", &RawField::dataType),
                                              json::optional("options", &RawField::options),
                                              json::optional("configuration", &RawField::configuration)};
};

struct RawNamed
{
    std::optional<QString> name;
    static constexpr auto fields = std::tuple{json::optional("name", &RawNamed::name)};
};

struct RawSort
{
    QString direction;
    std::optional<RawNamed> field;
    static constexpr auto fields = std::tuple{json::field("direction", &RawSort::direction),
                                              json::optional("field", &RawSort::field)};
};

struct RawView
{
    QString id;
    qint64 number = 0;
    QString name;
    QString layout;
    std::optional<QString> filter;
    std::optional<Connection<RawNamed>> groupByFields;
    std::optional<Connection<RawNamed>> verticalGroupByFields;
    std::optional<Connection<RawSort>> sortByFields;
    // Read from the JSON key "fields"; the member needs another name because the static tuple of
    // the struct is already called fields.
    std::optional<Connection<RawNamed>> visible;
    static constexpr auto fields = std::tuple{
        json::field("id", &RawView::id), json::field("number", &RawView::number), json::field("name", &RawView::name),
        json::field("layout", &RawView::layout), json::optional("filter", &RawView::filter),
        json::optional("groupByFields", &RawView::groupByFields),
        json::optional("verticalGroupByFields", &RawView::verticalGroupByFields),
        json::optional("sortByFields", &RawView::sortByFields), json::optional("fields", &RawView::visible)};
};

struct RawBoard
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    // Lossy nodes keep one unreadable field or view from failing the whole board: such a node has
    // no value, and toBoard skips it.
    Connection<json::Lossy<RawField>> fieldNodes;
    Connection<json::Lossy<RawView>> views;
    static constexpr auto fields = std::tuple{
        json::field("id", &RawBoard::id), json::field("number", &RawBoard::number), json::field("title", &RawBoard::title),
        json::field("url", &RawBoard::url), json::field("fields", &RawBoard::fieldNodes), json::field("views", &RawBoard::views)};
};

// Keeps the reply's order. An absent connection gives an empty list, and nodes without a name are
// left out, so the result can be shorter than the connection.
QStringList names(const std::optional<Connection<RawNamed>> &connection)
{
    QStringList out;
    if (!connection)
        return out;
    for (const RawNamed &node : connection->nodes) {
        if (node.name)
            out.append(*node.name);
    }
    return out;
}

// Gives none for a field without an id, a name or a data type, which toBoard then leaves out.
// Single-select options and iterations both end up in the same options list, so later code can
// treat either kind as an ordered set of choices.
std::optional<BoardField> boardField(const RawField &raw)
{
    if (!raw.id || !raw.name || !raw.dataType)
        return std::nullopt;
    BoardField field{.id = *raw.id, .name = *raw.name, .dataType = *raw.dataType, .options = {}, .iterationDuration = {}};
    for (const RawOption &option : raw.options.value_or(QList<RawOption>{})) {
        // An empty description is stored as none, so a reader has one case to test for instead of
        // two.
        field.options.append(BoardOption{.id = option.id,
                                         .name = option.name,
                                         .color = option.color,
                                         .start = {},
                                         .description = option.description && !option.description->isEmpty()
                                                            ? option.description
                                                            : std::nullopt,
                                         .duration = {}});
    }
    if (raw.configuration) {
        QList<RawIteration> all = raw.configuration->iterations;
        all += raw.configuration->completedIterations.value_or(QList<RawIteration>{});
        // Running and completed iterations arrive as two lists and are merged into one timeline.
        // Comparing text is enough because ISO dates sort like the days they name: "2024-01-29"
        // comes before "2024-02-12". With equal dates the stable sort leaves those from the first
        // list ahead of the completed ones.
        std::stable_sort(all.begin(), all.end(),
                         [](const RawIteration &a, const RawIteration &b) { return a.startDate < b.startDate; });
        for (const RawIteration &it : all) {
            // An iteration's title serves as the option's name. It has no colour, and its start is
            // empty when the date is malformed.
            field.options.append(BoardOption{.id = it.id,
                                             .name = it.title,
                                             .color = {},
                                             .start = boardDay(it.startDate),
                                             .description = {},
                                             .duration = it.duration});
        }
        field.iterationDuration = raw.configuration->duration;
    }
    return field;
}

BoardView boardView(const RawView &raw)
{
    BoardView view;
    view.id = raw.id;
    view.number = raw.number;
    view.name = raw.name;
    // Any layout text other than these two, an unknown one included, is shown as a table.
    view.layout = raw.layout == u"BOARD_LAYOUT"     ? BoardView::Layout::Board
                  : raw.layout == u"ROADMAP_LAYOUT" ? BoardView::Layout::Roadmap
                                                    : BoardView::Layout::Table;
    QString filter = raw.filter.value_or(QString());
    qsizetype from = 0;
    qsizetype to = filter.size();
    // Only spaces and tabs are trimmed. For " is:open" followed by a tab, size 9, from stops at 1
    // and to at 8, so mid(1, 7) gives "is:open". A filter of blanks alone ends with from equal to
    // to, and the second loop's bound keeps to from passing below it.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(filter.at(from)))
        ++from;
    while (to > from && blank(filter.at(to - 1)))
        --to;
    view.filter = filter.mid(from, to - from);
    view.groupBy = names(raw.groupByFields);
    view.columnBy = names(raw.verticalGroupByFields);
    if (raw.sortByFields) {
        // The order of the nodes is the order of the sort keys. A key whose field has no name is
        // dropped, since there would be nothing to sort by, and any direction but "DESC" means
        // ascending.
        for (const RawSort &sort : raw.sortByFields->nodes) {
            if (sort.field && sort.field->name)
                view.sortBy.append({*sort.field->name, sort.direction == u"DESC"});
        }
    }
    view.visibleFields = names(raw.visible);
    return view;
}

// Fields keep the reply's order, while views are put in order of their number. Nodes that could
// not be decoded and fields that boardField refuses are left out without failing the board.
Board toBoard(const RawBoard &raw)
{
    Board board{.id = raw.id, .number = raw.number, .title = raw.title, .url = raw.url, .boardFields = {}, .views = {}};
    for (const auto &node : raw.fieldNodes.nodes) {
        if (!node.value)
            continue;
        if (auto field = boardField(*node.value))
            board.boardFields.append(std::move(*field));
    }
    for (const auto &node : raw.views.nodes) {
        if (node.value)
            board.views.append(boardView(*node.value));
    }
    // Views numbered 4, 1, 2 become 1, 2, 4, so the first entry of board.views is the one with the
    // lowest number, whatever order the reply had.
    std::stable_sort(board.views.begin(), board.views.end(),
                     [](const BoardView &a, const BoardView &b) { return a.number < b.number; });
    return board;
}

// ---- items ------------------------------------------------------------------------------------

struct RawActor
{
    QString login;
    std::optional<QUrl> avatarUrl;
    static constexpr auto fields = std::tuple{json::field("login", &RawActor::login),
                                              json::optional("avatarUrl", &RawActor::avatarUrl)};
};

struct RawRepository
{
    QString nameWithOwner;
    static constexpr auto fields = std::tuple{json::field("nameWithOwner", &RawRepository::nameWithOwner)};
};

struct RawTitled
{
    QString title;
    static constexpr auto fields = std::tuple{json::field("title", &RawTitled::title)};
};

struct RawParent
{
    QString title;
    qint64 number = 0;
    static constexpr auto fields = std::tuple{json::field("title", &RawParent::title),
                                              json::field("number", &RawParent::number)};
};

struct RawSubIssues
{
    qint64 total = 0;
    qint64 percentCompleted = 0;
    static constexpr auto fields = std::tuple{json::field("total", &RawSubIssues::total),
                                              json::field("percentCompleted", &RawSubIssues::percentCompleted)};
};

struct RawCount
{
    qint64 totalCount = 0;
    static constexpr auto fields = std::tuple{json::field("totalCount", &RawCount::totalCount)};
};

// One shape for issues, pull requests and drafts; which members are filled depends on the fragment
// in itemsDocument that matched. A draft, for instance, brings a title, a time and assignees but
// no id, number or repository, so every member has to be optional.
struct RawContent
{
    std::optional<QString> id;
    std::optional<qint64> number;
    std::optional<QString> title;
    std::optional<QUrl> url;
    std::optional<QString> state;
    //! A pull request's state, asked under another name: its type differs from an issue's.
    std::optional<QString> pullRequestState;
    std::optional<QDateTime> updatedAt;
    std::optional<RawRepository> repository;
    std::optional<Connection<RawActor>> assignees;
    std::optional<Connection<IssueLabel>> labels;
    std::optional<RawTitled> milestone;
    std::optional<RawParent> parent;
    std::optional<RawSubIssues> subIssuesSummary;
    std::optional<RawCount> closedByPullRequestsReferences;
    static constexpr auto fields = std::tuple{
        json::optional("id", &RawContent::id), json::optional("number", &RawContent::number),
        json::optional("title", &RawContent::title), json::optional("url", &RawContent::url),
        json::optional("state", &RawContent::state), json::optional("pullRequestState", &RawContent::pullRequestState),
        json::optional("updatedAt", &RawContent::updatedAt), json::optional("repository", &RawContent::repository),
        json::optional("assignees", &RawContent::assignees), json::optional("labels", &RawContent::labels),
        json::optional("milestone", &RawContent::milestone), json::optional("parent", &RawContent::parent),
        json::optional("subIssuesSummary", &RawContent::subIssuesSummary),
        json::optional("closedByPullRequestsReferences", &RawContent::closedByPullRequestsReferences)};
};

struct RawValueOption
{
    QString id;
    static constexpr auto fields = std::tuple{json::field("id", &RawValueOption::id)};
};

// The options carry just their ids: itemValue needs them to find where the chosen one stands in
// the field's order.
struct RawValueField
{
    std::optional<QString> name;
    std::optional<QString> dataType;
    std::optional<QList<RawValueOption>> options;
    static constexpr auto fields = std::tuple{json::optional("name", &RawValueField::name),
                                              json::optional("dataType", &RawValueField::dataType),
                                              json::optional("options", &RawValueField::options)};
};

// The union of the value types asked for, flattened into one struct. The name here is a chosen
// option's and the title an iteration's; the name of the field itself is inside field. A value
// type without a fragment in the document arrives empty and is skipped for want of a field.
struct RawFieldValue
{
    std::optional<QString> text;
    std::optional<double> number;
    std::optional<QString> date;
    std::optional<QString> name;
    std::optional<QString> optionId;
    std::optional<QString> title;
    std::optional<QString> startDate;
    std::optional<RawValueField> field;
    static constexpr auto fields = std::tuple{
        json::optional("text", &RawFieldValue::text), json::optional("number", &RawFieldValue::number),
        json::optional("date", &RawFieldValue::date), json::optional("name", &RawFieldValue::name),
        json::optional("optionId", &RawFieldValue::optionId), json::optional("title", &RawFieldValue::title),
        json::optional("startDate", &RawFieldValue::startDate), json::optional("field", &RawFieldValue::field)};
};

// Content may be null while the item itself is still listed; boardItem then works from the id,
// type and field values alone.
struct RawItem
{
    QString id;
    QString type;
    std::optional<QDateTime> updatedAt;
    std::optional<RawContent> content;
    Connection<json::Lossy<RawFieldValue>> fieldValues;
    static constexpr auto fields = std::tuple{
        json::field("id", &RawItem::id), json::field("type", &RawItem::type),
        json::optional("updatedAt", &RawItem::updatedAt), json::optional("content", &RawItem::content),
        json::field("fieldValues", &RawItem::fieldValues)};
};

// The field's data type picks the member to read, not which members happen to be present. It is
// dereferenced unchecked, so the caller must have tested it, as boardItem does. None means an
// unsupported type, a missing member or a malformed date, and the item then has no value for that
// field.
std::optional<IssueFieldValue> itemValue(const RawFieldValue &raw, const RawValueField &field)
{
    const QString &type = *field.dataType;
    if (type == u"TEXT" && raw.text)
        return IssueFieldValue::text(*raw.text);
    if (type == u"NUMBER" && raw.number)
        return IssueFieldValue::number(*raw.number);
    if (type == u"DATE" && raw.date) {
        if (auto day = boardDay(*raw.date))
            return IssueFieldValue::date(*day);
        return std::nullopt;
    }
    if (type == u"SINGLE_SELECT" && raw.name) {
        // The position is the option's index in the field's own list, so values can be ordered as
        // the board orders its options: with ids a, b, c and the chosen id c it is 2. It stays
        // unknownPosition when the id is missing or not in the list, and the value still keeps its
        // name.
        qint64 position = IssueFieldValue::unknownPosition;
        if (raw.optionId && field.options) {
            for (qsizetype i = 0; i < field.options->size(); ++i) {
                if (field.options->at(i).id == *raw.optionId) {
                    position = i;
                    break;
                }
            }
        }
        return IssueFieldValue::option(*raw.name, position);
    }
    // An iteration is identified by title and start day together, so one whose date does not parse
    // falls through to none.
    if (type == u"ITERATION" && raw.title && raw.startDate) {
        if (auto day = boardDay(*raw.startDate))
            return IssueFieldValue::iteration(*raw.title, *day);
    }
    return std::nullopt;
}

// Starts from values that hold without any content and overwrites them with what the content
// provides. Members the reply lacks stay unset, so a reader can tell "not known" from zero or
// empty.
BoardItem boardItem(const RawItem &raw)
{
    BoardItem item;
    item.id = raw.id;
    // Any type outside these three counts as redacted, so an item of an unknown type is still
    // listed.
    item.kind = raw.type == u"ISSUE"          ? BoardItem::Kind::Issue
                : raw.type == u"PULL_REQUEST" ? BoardItem::Kind::PullRequest
                : raw.type == u"DRAFT_ISSUE"  ? BoardItem::Kind::Draft
                                              : BoardItem::Kind::Redacted;
    // Stays in place when the content is null or has no title.
    item.title = QStringLiteral("Untitled");
    item.updatedAt = raw.updatedAt;
    if (const auto &c = raw.content) {
        item.contentID = c->id;
        if (c->title)
            item.title = *c->title;
        item.number = c->number;
        item.url = c->url;
        if (c->repository)
            item.repo = c->repository->nameWithOwner;
        // At most one of the two is filled, since the issue fragment asks for state and the pull
        // request fragment for pullRequestState.
        item.state = c->state ? c->state : c->pullRequestState;
        if (c->assignees) {
            for (const RawActor &a : c->assignees->nodes)
                item.assignees.append(Person{.login = a.login, .name = {}, .avatarUrl = a.avatarUrl});
        }
        if (c->labels)
            item.labels = c->labels->nodes;
        if (c->milestone)
            item.milestone = c->milestone->title;
        if (c->parent)
            item.parent = QStringLiteral("#%1 %2").arg(c->parent->number).arg(c->parent->title);
        // An issue without sub-issues gets no progress at all rather than 0 percent. With a total
        // of 4 and 50 percent completed the value is 50.0, not 0.5.
        if (c->subIssuesSummary && c->subIssuesSummary->total > 0)
            item.subIssuesProgress = double(c->subIssuesSummary->percentCompleted);
        if (c->closedByPullRequestsReferences)
            item.linkedPullRequests = c->closedByPullRequestsReferences->totalCount;
        // The content's own time replaces the board item's time set above; the latter remains only
        // when the content has none.
        if (c->updatedAt)
            item.updatedAt = c->updatedAt;
    }
    for (const auto &node : raw.fieldValues.nodes) {
        // Checks the name and data type before itemValue dereferences the type and the insert
        // below uses the name as its key.
        if (!node.value || !node.value->field || !node.value->field->name || !node.value->field->dataType)
            continue;
        if (auto value = itemValue(*node.value, *node.value->field))
            item.values.insert(*node.value->field->name, std::move(*value));
    }
    return item;
}

// Where the two reads find their answer in a reply's data; the owner or the board may be null.
constexpr json::KeyPath boardPath{"organization?.projectV2?"};
// Both paths start at organization whatever the OwnerKind, so the text of ownerQueryField has to
// answer under that key for every kind of owner.
constexpr json::KeyPath itemsPath{"organization?.projectV2?.items"};
using RawItems = PagedConnection<json::Lossy<RawItem>>;

// None means that the owner or the board was null, which is different from a page with no items.
std::optional<ItemsPage> itemsPage(std::optional<RawItems> items)
{
    if (!items)
        return std::nullopt;
    ItemsPage page{.nodes = {}, .total = items->totalCount ? items->totalCount : items->issueCount,
                   .pageInfo = std::move(items->pageInfo)};
    page.nodes.reserve(items->nodes.size());
    // An unreadable item stays in the page as an empty entry, so the number of nodes still matches
    // what the server counted. Dropping it here would make the progress and the limit in
    // fetchBoardItems count short.
    for (const auto &node : items->nodes)
        page.nodes.append(node.value ? std::optional<BoardItem>(boardItem(*node.value)) : std::nullopt);
    return page;
}

// Ends in the middle of the argument list, as in "projectV2(number: 7", so the text appended by
// the caller has to begin with the closing bracket. The caller also has to close the braces of
// both the owner and the query.
QString ownerHead(QStringView head, OwnerKind owner, qint64 number)
{
    return head.toString() + QStringLiteral("\n  ") + ownerQueryField(owner) + QStringLiteral(" {\n    projectV2(number: ")
           + QString::number(number);
}

} // namespace

// Reads a day written as "2024-02-12" and gives its midnight in UTC, so the same text yields the
// same instant in whatever time zone the program runs.
std::optional<QDateTime> boardDay(QStringView text)
{
    // The exact length and the two dashes are required before parsing, which refuses text with a
    // time after the day, such as "2024-02-12T08:00:00Z".
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    // Well-formed text can still name no real day: "2024-02-30" passes the test above and is
    // refused here.
    const QDate day = QDate::fromString(text.toString(), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(0, 0), QTimeZone::utc());
}

// The names selected here must match the keys of RawBoard and the structs inside it. The document
// asks for no page info, so one reply with up to 50 fields and 30 views is all that is read.
QString boardDocument(OwnerKind owner, qint64 number)
{
    // GitHub has no multi-select field type, so the board's fields are asked for without one.
    return ownerHead(u"query($login: String!) {", owner, number)
           + QStringLiteral(") {\n"
                            "      id number title url\n"
                            "      fields(first: 50) {\n"
                            "        nodes {\n"
                            "          ... on ProjectV2FieldCommon { id name dataType }\n"
                            "          ... on ProjectV2SingleSelectField { options { id name color description } }\n"
                            "          ... on ProjectV2IterationField {\n"
                            "            configuration {\n"
                            "              duration\n"
                            "              iterations { id title startDate duration }\n"
                            "              completedIterations { id title startDate duration }\n"
                            "            }\n"
                            "          }\n"
                            "        }\n"
                            "      }\n"
                            "      views(first: 30) {\n"
                            "        nodes {\n"
                            "          id number name layout filter\n"
                            "          groupByFields(first: 3) { nodes { ... on ProjectV2FieldCommon { name } } }\n"
                            "          verticalGroupByFields(first: 3) { nodes { ... on ProjectV2FieldCommon { name } } }\n"
                            "          sortByFields(first: 5) { nodes { direction field { ... on ProjectV2FieldCommon { name } } } }\n"
                            "          fields(first: 40) { nodes { ... on ProjectV2FieldCommon { name } } }\n"
                            "        }\n"
                            "      }\n"
                            "    }\n"
                            "  }\n"
                            "}");
}

// The query and the cursor are nullable, so the first page can leave the cursor out. The selection
// has to request pageInfo, because fetchBoardItems follows it, and its names and aliases must
// match the keys of RawItem and RawContent. Linked pull requests are asked for one at a time
// because only their total is read.
QString itemsDocument(OwnerKind owner, qint64 number)
{
    // An issue's and a pull request's `state` have different types, which one selection cannot
    // merge: the pull request's is read as pullRequestState.
    return ownerHead(u"query($login: String!, $query: String, $cursor: String) {", owner, number)
           + QStringLiteral(
               ") {\n"
               "      items(first: 50, after: $cursor, query: $query) {\n"
               "        totalCount\n"
               "        pageInfo { hasNextPage endCursor }\n"
               "        nodes { id type updatedAt\n"
               "content {\n"
               "  ... on Issue {\n"
               "    id number title url state updatedAt\n"
               "    repository { nameWithOwner }\n"
               "    assignees(first: 5) { nodes { login avatarUrl } }\n"
               "    labels(first: 10) { nodes { name color } }\n"
               "    milestone { title }\n"
               "    parent { title number }\n"
               "    subIssuesSummary { total percentCompleted }\n"
               "    closedByPullRequestsReferences(first: 1) { totalCount }\n"
               "  }\n"
               "  ... on PullRequest {\n"
               "    id number title url pullRequestState: state updatedAt\n"
               "    repository { nameWithOwner }\n"
               "    assignees(first: 5) { nodes { login avatarUrl } }\n"
               "    labels(first: 10) { nodes { name color } }\n"
               "    milestone { title }\n"
               "  }\n"
               "  ... on DraftIssue { title updatedAt assignees(first: 5) { nodes { login avatarUrl } } }\n"
               "}\n"
               "fieldValues(first: 30) {\n"
               "  nodes {\n"
               "    ... on ProjectV2ItemFieldTextValue { text field { ... on ProjectV2FieldCommon { name dataType } } }\n"
               "    ... on ProjectV2ItemFieldNumberValue { number field { ... on ProjectV2FieldCommon { name dataType } } }\n"
               "    ... on ProjectV2ItemFieldDateValue { date field { ... on ProjectV2FieldCommon { name dataType } } }\n"
               "    ... on ProjectV2ItemFieldSingleSelectValue { name optionId field { ... on ProjectV2FieldCommon { name "
               "dataType } ... on ProjectV2SingleSelectField { options { id } } } }\n"
               "    ... on ProjectV2ItemFieldIterationValue { title startDate field { ... on ProjectV2FieldCommon { name "
               "dataType } } }\n"
               "  }\n"
               "} }\n"
               "      }\n"
               "    }\n"
               "  }\n"
               "}");
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments while
// it is suspended.
QCoro::Task<std::optional<Board>> fetchBoard(GitHubAPI api, QString login, OwnerKind owner, qint64 number,
                                             RequestContext ctx)
{
    // A missing owner or board comes as null beside an error: that is "no such board".
    auto sending = github::graphQLRetryingAt<RawBoard, boardPath, NullOnError::IsNone>(api,
        boardDocument(owner, number), QJsonObject{{QStringLiteral("login"), login}}, std::move(ctx));
    const std::optional<RawBoard> board = co_await std::move(sending);
    if (!board)
        co_return std::nullopt;
    co_return toBoard(*board);
}

// Reads a board from reply data already at hand, without a request, and gives none when the owner
// or the board is null.
std::optional<Board> readBoard(const json::Value &data)
{
    const std::optional<RawBoard> board = json::at<boardPath, RawBoard>(data);
    if (!board)
        return std::nullopt;
    return toBoard(*board);
}

// Reads a single page in the same way; following its cursor and applying a limit are left to the
// caller.
std::optional<ItemsPage> readItemsPage(const json::Value &data)
{
    return itemsPage(json::at<itemsPath, RawItems>(data));
}

// Collects pages until the last one, the limit or a vanished board, then drops the unreadable
// entries. The result's gap records why a list is not whole: BoardGone when the board disappears
// between pages, Capped when the limit cut it off.
QCoro::Task<BoardItems> fetchBoardItems(GitHubAPI api, QString login, OwnerKind owner, qint64 number, QString query,
                                        ItemsProgress progress, RequestContext ctx,
                                        qint64 limit)
{
    const QString document = itemsDocument(owner, number);
    // Empty entries stay in until the end, so the limit applies to the items the server returned,
    // not to those that could be read.
    QList<std::optional<BoardItem>> gathered;
    std::optional<QString> cursor;
    BoardItems out;
    bool first = true;
    while (gathered.size() < limit) {
        QJsonObject variables{{QStringLiteral("login"), login}, {QStringLiteral("query"), query}};
        if (cursor)
            variables.insert(QStringLiteral("cursor"), *cursor);
        // The context is copied, not moved, because the next turn of the loop needs it again.
        auto sending = github::graphQLRetryingAt<RawItems, itemsPath, NullOnError::IsNone>(api, document,
                                                                                      std::move(variables), ctx);
        std::optional<ItemsPage> page = itemsPage(co_await std::move(sending));
        if (!page) {
            // Gone from the first page: there is no board to show. Gone later: what came is kept,
            // and the list says it is not whole.
            if (!first)
                out.gap = BoardItemsGap::BoardGone;
            break;
        }
        first = false;
        gathered += std::move(page->nodes);
        // Both numbers are held to the limit, so the progress can reach its total: with a limit of
        // 120, 150 items gathered and 400 in all, it reports 120 of 120.
        if (progress)
            progress(std::min<qint64>(gathered.size(), limit),
                     page->total ? std::optional<qint64>(std::min<qint64>(*page->total, limit)) : std::nullopt);
        // Without a cursor the next request would return the first page again, so a missing one
        // ends the loop even if more pages are announced.
        if (!page->pageInfo.hasNextPage || !page->pageInfo.endCursor)
            break;
        cursor = page->pageInfo.endCursor;
        // Reached only when another page exists, so a board of exactly limit items is not marked
        // as capped. With a limit of 100, two full pages and a third announced, the loop ends here
        // at 100.
        if (gathered.size() >= limit)
            out.gap = BoardItemsGap::Capped;
    }
    // A limit that is no multiple of the page size is overshot by the last page: with 120, three
    // pages bring 150, and 30 are cut off. Items were lost, so the list is capped even if that
    // page was the last.
    if (gathered.size() > limit) {
        gathered.resize(limit);
        out.gap = BoardItemsGap::Capped;
    }
    // Unreadable items drop out only now, so the list can hold fewer items than were gathered
    // without a gap being set for it.
    for (std::optional<BoardItem> &node : gathered) {
        if (node)
            out.items.append(std::move(*node));
    }
    co_return out;
}

} // namespace boardqueries
