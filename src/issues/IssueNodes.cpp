/*
 * Holds the GraphQL selection for an issue node and turns the decoded answer into an IssueRecord.
 * issueRecord() drives the conversion: it copies the plain values, then hands the timeline to
 * statusChanges and eventDates, the closing pull requests to linkedPullRequests, and each project
 * item to projectFields, which gets its typed values from fieldValue. These helpers drop
 * incomplete entries rather than fail the whole issue, and put times in ascending order. Selection
 * and conversion have to change together, since the conversion reads the names and nesting the
 * fragment asks for.
 */
#include "issues/IssueNodes.h"

#include <QDate>

#include <algorithm>

namespace {

// Compared with an event's typeName, so it has to stay spelled like the GraphQL type in the
// fragment.
const QString statusChangedEvent = QStringLiteral("ProjectV2ItemStatusChangedEvent");

void sortByTime(QList<QDateTime> &dates)
{
    std::stable_sort(dates.begin(), dates.end());
}

// The value a board field's data type makes of one field value; none when the value lacks what
// its type needs, or the type is none of the six.
std::optional<IssueFieldValue> fieldValue(QStringView dataType, const RawIssueRecord::ProjectItem::FieldValue &raw)
{
    if (dataType == u"TEXT") {
        if (raw.text)
            return IssueFieldValue::text(*raw.text);
    } else if (dataType == u"NUMBER") {
        if (raw.number)
            return IssueFieldValue::number(*raw.number);
    } else if (dataType == u"DATE") {
        if (raw.date) {
            if (const auto day = calendarDay(*raw.date))
                return IssueFieldValue::date(*day);
        }
    } else if (dataType == u"SINGLE_SELECT") {
        if (raw.name) {
            // The position is the option's index in the field's own option list: with ids a, b, c
            // and optionId b it is 1. It stays unknownPosition when the value has no option id,
            // the field has no options or no id matches; the option's name is kept either way.
            qint64 position = IssueFieldValue::unknownPosition;
            // raw.field is dereferenced unchecked: projectFields calls this only after finding it
            // set.
            if (raw.optionId && raw.field->options) {
                const auto &options = *raw.field->options;
                const auto found = std::find_if(options.cbegin(), options.cend(),
                                                [&](const auto &option) { return option.id == *raw.optionId; });
                if (found != options.cend())
                    position = qint64(found - options.cbegin());
            }
            return IssueFieldValue::option(*raw.name, position);
        }
    } else if (dataType == u"ITERATION") {
        if (raw.title && raw.startDate) {
            if (const auto start = calendarDay(*raw.startDate))
                return IssueFieldValue::iteration(*raw.title, *start);
        }
    } else if (dataType == u"MULTI_SELECT") {
        // An empty selection counts as no value, so projectFields adds no entry for the field.
        if (raw.options && !raw.options->isEmpty()) {
            QStringList names;
            names.reserve(raw.options->size());
            for (const auto &option : *raw.options)
                names.append(option.name);
            return IssueFieldValue::options(std::move(names));
        }
    }
    // Known types end here too, for example a DATE whose text calendarDay rejects.
    return std::nullopt;
}

} // namespace

// Gives midnight UTC of the day written, so "2024-05-01" is 2024-05-01 00:00 UTC whatever the
// machine's time zone.
std::optional<QDateTime> calendarDay(QStringView text)
{
    // Exactly four digits, two and two: QDate alone would also take "2024-5-1".
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    // isDigit() also accepts digits of other scripts; the 0x7f limit leaves only ASCII 0 to 9. The
    // length test above keeps these indexes in range.
    for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!text[i].isDigit() || text[i].unicode() > 0x7f)
            return std::nullopt;
    }
    // "2024-02-30" has the right shape but names no real day, so it is turned away by the validity
    // test.
    const QDate day = QDate::fromString(text.toString(), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

// Picks the times of one event type out of the mixed timeline. Events without a time are skipped;
// equal times are all kept, so the result still counts the events.
QList<QDateTime> RawIssueRecord::eventDates(QStringView kind, const QList<Event> &events)
{
    QList<QDateTime> dates;
    for (const Event &event : events) {
        if (event.typeName == kind && event.createdAt)
            dates.append(*event.createdAt);
    }
    sortByTime(dates);
    return dates;
}

QList<IssueStatusChange> RawIssueRecord::statusChanges(const QList<Event> &events)
{
    QList<IssueStatusChange> changes;
    for (const Event &event : events) {
        // A change needs both a time to be ordered by and a status that isn't empty; the project
        // is optional and leaves its number and title unset when absent.
        if (event.typeName != statusChangedEvent || !event.createdAt || !event.status || event.status->isEmpty())
            continue;
        IssueStatusChange change{*event.createdAt, *event.status, std::nullopt, std::nullopt};
        if (event.project) {
            change.projectNumber = event.project->number;
            change.projectTitle = event.project->title;
        }
        changes.append(std::move(change));
    }
    // Stable, so changes at the same instant keep the order of the incoming events and the one
    // listed last stays last.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const IssueStatusChange &a, const IssueStatusChange &b) { return a.at < b.at; });
    return changes;
}

// Each pull request's activityAt merges commit author dates and review submission times, which is
// why it is sorted only after both loops. An absent connection gives the same empty list as one
// without nodes.
QList<IssueLinkedPullRequest> RawIssueRecord::linkedPullRequests(const std::optional<LossyConnection<PullRequest>> &prs)
{
    QList<IssueLinkedPullRequest> linked;
    if (!prs)
        return linked;
    linked.reserve(prs->nodes.size());
    for (const PullRequest &pr : prs->nodes) {
        IssueLinkedPullRequest entry{pr.number, pr.url, pr.createdAt, pr.mergedAt, pr.state, {}};
        if (pr.commits) {
            for (const PullRequest::CommitNode &node : pr.commits->nodes)
                entry.activityAt.append(node.commit.authoredDate);
        }
        if (pr.reviews) {
            for (const PullRequest::Review &review : pr.reviews->nodes) {
                // A review that is still pending has no submission time and adds no activity.
                if (review.submittedAt)
                    entry.activityAt.append(*review.submittedAt);
            }
        }
        sortByTime(entry.activityAt);
        linked.append(std::move(entry));
    }
    return linked;
}

IssueProjectFields RawIssueRecord::projectFields(const ProjectItem &item)
{
    IssueProjectFields fields{item.project.number, item.project.title, {}};
    for (const ProjectItem::FieldValue &raw : item.fieldValues.nodes) {
        // In GraphQL a node that matches none of the inline fragments comes back as an empty
        // object, so value kinds the selection doesn't name arrive without a field and are passed
        // over here.
        if (!raw.field || !raw.field->name || !raw.field->dataType)
            continue;
        if (std::optional<IssueFieldValue> value = fieldValue(*raw.field->dataType, raw))
            fields.values.insert(*raw.field->name, std::move(*value));
    }
    return fields;
}

// Optional parts that are absent, such as the author, labels or milestone, leave the record's
// member at its default.
IssueRecord RawIssueRecord::issueRecord() const
{
    IssueRecord record;
    record.id = id;
    record.number = number;
    record.title = title;
    record.url = url;
    record.repo = repository.nameWithOwner;
    if (author)
        record.author = author->login;
    record.assignees.reserve(assignees.nodes.size());
    for (const Actor &assignee : assignees.nodes)
        record.assignees.append(assignee.login);
    if (labels) {
        record.labels.reserve(labels->nodes.size());
        for (const Label &label : labels->nodes)
            record.labels.append(label.name);
    }
    if (issueType)
        record.issueType = issueType->name;
    if (milestone)
        record.milestone = milestone->title;
    if (parent)
        record.parentID = parent->id;
    record.createdAt = createdAt;
    record.closedAt = closedAt;
    record.stateReason = stateReason;
    // The same timeline nodes are scanned four times, each call keeping only its own event type. A
    // type added here also has to be added to the fragment's itemTypes and given a createdAt
    // selection.
    record.statusChanges = statusChanges(timelineItems.nodes);
    record.assignedAt = eventDates(u"AssignedEvent", timelineItems.nodes);
    record.reopenedAt = eventDates(u"ReopenedEvent", timelineItems.nodes);
    record.subIssuesAddedAt = eventDates(u"SubIssueAddedEvent", timelineItems.nodes);
    record.linkedPullRequests = linkedPullRequests(closedByPullRequestsReferences);
    if (projectItems) {
        record.projectFields.reserve(projectItems->nodes.size());
        for (const ProjectItem &item : projectItems->nodes)
            record.projectFields.append(projectFields(item));
    }
    return record;
}

// The text is an inline fragment, to be placed where a query selects a node that may be an issue.
// __typename is what eventDates and statusChanges tell events apart by, and the select field's
// options supply the order behind an option's position. The first and last arguments cap each
// connection and no page cursor is requested, so a record holds at most 20 labels, for instance.
const QString &issueNodeFragment()
{
    static const QString fragment = QStringLiteral(
        "... on Issue {\n"
        "  id number title url createdAt closedAt stateReason\n"
        "  repository { nameWithOwner }\n"
        "  author { login }\n"
        "  assignees(first: 10) { nodes { login } }\n"
        "  labels(first: 20) { nodes { name } }\n"
        "  issueType { name }\n"
        "  milestone { title }\n"
        "  parent { id }\n"
        "  timelineItems(itemTypes: [PROJECT_V2_ITEM_STATUS_CHANGED_EVENT, ASSIGNED_EVENT, REOPENED_EVENT, "
        "SUB_ISSUE_ADDED_EVENT], first: 100) {\n"
        "    nodes {\n"
        "      __typename\n"
        "      ... on ProjectV2ItemStatusChangedEvent { createdAt status project { number title } }\n"
        "      ... on AssignedEvent { createdAt }\n"
        "      ... on ReopenedEvent { createdAt }\n"
        "      ... on SubIssueAddedEvent { createdAt }\n"
        "    }\n"
        "  }\n"
        "  projectItems(first: 5) {\n"
        "    nodes {\n"
        "      project { number title }\n"
        "      fieldValues(first: 30) {\n"
        "        nodes {\n"
        "          ... on ProjectV2ItemFieldTextValue { text field { ... on ProjectV2FieldCommon { name dataType } } }\n"
        "          ... on ProjectV2ItemFieldNumberValue { number field { ... on ProjectV2FieldCommon { name dataType } } }\n"
        "          ... on ProjectV2ItemFieldDateValue { date field { ... on ProjectV2FieldCommon { name dataType } } }\n"
        "          ... on ProjectV2ItemFieldSingleSelectValue { name optionId field { ... on ProjectV2FieldCommon { name "
        "dataType } ... on ProjectV2SingleSelectField { options { id } } } }\n"
        "          ... on ProjectV2ItemFieldIterationValue { title startDate field { ... on ProjectV2FieldCommon { name "
        "dataType } } }\n"
        "        }\n"
        "      }\n"
        "    }\n"
        "  }\n"
        "  closedByPullRequestsReferences(first: 5, includeClosedPrs: true) {\n"
        "    nodes {\n"
        "      number url createdAt mergedAt state\n"
        "      commits(last: 50) { nodes { commit { authoredDate } } }\n"
        "      reviews(last: 20) { nodes { submittedAt } }\n"
        "    }\n"
        "  }\n"
        "}");
    return fragment;
}
