#pragma once

#include "foundation/Json.h"
#include "github/Connections.h"
#include "issues/IssueRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One issue node of the issue search, decoded member for member as issueNodeFragment() selects it,
// and its mapping to an IssueRecord.
//
// A node fails to decode only when one of its own required members is missing or unreadable. What
// goes wrong inside one timeline event, closing pull request, board item or field value drops that
// element alone. The mapping never fails: what it cannot use it leaves out.

//! A connection whose elements that do not decode are dropped. `nodes` must be there.
template <class Node>
struct LossyConnection
{
    QList<Node> nodes;

    static constexpr auto fields = std::tuple{json::lossy("nodes", &LossyConnection::nodes)};
};

template <class Node>
void fromJson(const json::Value &v, LossyConnection<Node> &out)
{
    // The lossy rule takes a missing list for an empty one; a connection without its nodes is
    // still a broken connection.
    if (v.isObject() && !v.find("nodes").value_or(json::Value()).isArray())
        (void)v.required<QList<json::Value>>("nodes");
    json::decodeFields(v, out);
}

struct RawIssueRecord
{
    struct Repository
    {
        QString nameWithOwner;
        static constexpr auto fields = std::tuple{json::field("nameWithOwner", &Repository::nameWithOwner, json::sharedText)};
    };
    struct Actor
    {
        QString login;
        static constexpr auto fields = std::tuple{json::field("login", &Actor::login, json::sharedText)};
    };
    struct Label
    {
        QString name;
        static constexpr auto fields = std::tuple{json::field("name", &Label::name, json::sharedText)};
    };
    struct IssueType
    {
        QString name;
        static constexpr auto fields = std::tuple{json::field("name", &IssueType::name, json::sharedText)};
    };
    struct Milestone
    {
        QString title;
        static constexpr auto fields = std::tuple{json::field("title", &Milestone::title, json::sharedText)};
    };
    struct Parent
    {
        QString id;
        static constexpr auto fields = std::tuple{json::field("id", &Parent::id)};
    };
    //! The name of a chosen option.
    struct Named
    {
        QString name;
        static constexpr auto fields = std::tuple{json::field("name", &Named::name, json::sharedText)};
    };
    //! A board, as a timeline event or a board item names it.
    struct Project
    {
        qint64 number = 0;
        QString title;
        static constexpr auto fields = std::tuple{json::field("number", &Project::number),
                                                  json::field("title", &Project::title, json::sharedText)};
    };
    //! One timeline event; only Status changes carry a status and a board.
    struct Event
    {
        QString typeName;
        std::optional<QDateTime> createdAt;
        std::optional<QString> status;
        std::optional<Project> project;
        static constexpr auto fields = std::tuple{json::field("__typename", &Event::typeName, json::sharedText),
                                                  json::optional("createdAt", &Event::createdAt),
                                                  json::optional("status", &Event::status, json::sharedText),
                                                  json::optional("project", &Event::project)};
    };
    //! A pull request that closes the issue.
    struct PullRequest
    {
        struct CommitNode
        {
            struct Commit
            {
                QDateTime authoredDate;
                static constexpr auto fields = std::tuple{json::field("authoredDate", &Commit::authoredDate)};
            };
            Commit commit;
            static constexpr auto fields = std::tuple{json::field("commit", &CommitNode::commit)};
        };
        struct Review
        {
            std::optional<QDateTime> submittedAt;
            static constexpr auto fields = std::tuple{json::optional("submittedAt", &Review::submittedAt)};
        };

        qint64 number = 0;
        QUrl url;
        QDateTime createdAt;
        std::optional<QDateTime> mergedAt;
        QString state;
        std::optional<Connection<CommitNode>> commits;
        std::optional<Connection<Review>> reviews;

        static constexpr auto fields = std::tuple{
            json::field("number", &PullRequest::number),      json::field("url", &PullRequest::url),
            json::field("createdAt", &PullRequest::createdAt), json::optional("mergedAt", &PullRequest::mergedAt),
            json::field("state", &PullRequest::state, json::sharedText), json::optional("commits", &PullRequest::commits),
            json::optional("reviews", &PullRequest::reviews)};
    };
    //! The issue's item on one board.
    struct ProjectItem
    {
        //! One field value; each kind fills its own members, a kind the selection does not ask
        //! for arrives as an empty object.
        struct FieldValue
        {
            struct Field
            {
                struct Option
                {
                    QString id;
                    static constexpr auto fields = std::tuple{json::field("id", &Option::id)};
                };
                std::optional<QString> name;
                std::optional<QString> dataType;
                std::optional<QList<Option>> options;
                static constexpr auto fields = std::tuple{json::optional("name", &Field::name, json::sharedText),
                                                          json::optional("dataType", &Field::dataType, json::sharedText),
                                                          json::optional("options", &Field::options)};
            };

            std::optional<QString> text;
            std::optional<double> number;
            //! A calendar day, "2024-05-01".
            std::optional<QString> date;
            std::optional<QString> name;
            std::optional<QString> optionId;
            std::optional<QString> title;
            //! A calendar day.
            std::optional<QString> startDate;
            std::optional<QList<Named>> options;
            std::optional<Field> field;

            static constexpr auto fields = std::tuple{
                json::optional("text", &FieldValue::text),
                json::optional("number", &FieldValue::number),
                json::optional("date", &FieldValue::date),
                json::optional("name", &FieldValue::name, json::sharedText),
                json::optional("optionId", &FieldValue::optionId),
                json::optional("title", &FieldValue::title, json::sharedText),
                json::optional("startDate", &FieldValue::startDate),
                json::optional("options", &FieldValue::options),
                json::optional("field", &FieldValue::field)};
        };

        Project project;
        LossyConnection<FieldValue> fieldValues;

        static constexpr auto fields = std::tuple{json::field("project", &ProjectItem::project),
                                                  json::field("fieldValues", &ProjectItem::fieldValues)};
    };

    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    QDateTime createdAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> stateReason;
    Repository repository;
    std::optional<Actor> author;
    Connection<Actor> assignees;
    std::optional<Connection<Label>> labels;
    std::optional<IssueType> issueType;
    std::optional<Milestone> milestone;
    std::optional<Parent> parent;
    LossyConnection<Event> timelineItems;
    std::optional<LossyConnection<PullRequest>> closedByPullRequestsReferences;
    std::optional<LossyConnection<ProjectItem>> projectItems;

    static constexpr auto fields = std::tuple{
        json::field("id", &RawIssueRecord::id),
        json::field("number", &RawIssueRecord::number),
        json::field("title", &RawIssueRecord::title),
        json::field("url", &RawIssueRecord::url),
        json::field("createdAt", &RawIssueRecord::createdAt),
        json::optional("closedAt", &RawIssueRecord::closedAt),
        json::optional("stateReason", &RawIssueRecord::stateReason, json::sharedText),
        json::field("repository", &RawIssueRecord::repository),
        json::optional("author", &RawIssueRecord::author),
        json::field("assignees", &RawIssueRecord::assignees),
        json::optional("labels", &RawIssueRecord::labels),
        json::optional("issueType", &RawIssueRecord::issueType),
        json::optional("milestone", &RawIssueRecord::milestone),
        json::optional("parent", &RawIssueRecord::parent),
        json::field("timelineItems", &RawIssueRecord::timelineItems),
        json::optional("closedByPullRequestsReferences", &RawIssueRecord::closedByPullRequestsReferences),
        json::optional("projectItems", &RawIssueRecord::projectItems)};

    //! The record this node stands for. Never fails.
    IssueRecord issueRecord() const;

    //! The times of the timeline events of `kind` ("AssignedEvent", …), earliest first; events
    //! without a time give none.
    static QList<QDateTime> eventDates(QStringView kind, const QList<Event> &events);
    //! The node's Status changes, earliest first; changes at the same instant keep their order.
    static QList<IssueStatusChange> statusChanges(const QList<Event> &events);
    //! One entry per closing pull request that decoded, in response order.
    static QList<IssueLinkedPullRequest> linkedPullRequests(const std::optional<LossyConnection<PullRequest>> &prs);
    //! The values of one board item by field name.
    static IssueProjectFields projectFields(const ProjectItem &item);
};

//! The selection of one issue node in the issue search ("... on Issue { … }"), which
//! RawIssueRecord decodes. GitHub's schema has no multi-select field value yet, so none is
//! asked for: such fields read nothing until it has.
const QString &issueNodeFragment();

//! The instant 00:00:00 UTC of a calendar day written "2024-05-01"; none for any other text.
std::optional<QDateTime> calendarDay(QStringView text);
