#pragma once

#include "foundation/FlatMap.h"
#include "foundation/Json.h"
#include "foundation/LazyUrl.h"
#include "foundation/RecordsById.h"
#include "issues/IssueFieldValue.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// An organisation's issue history: one record per issue as the issue sync last saw it, with its
// board Status moves, the times it was assigned, reopened and given sub-issues, the pull requests
// that close it and its field values on every board it is on.
//
// The stored form (the per-organisation cache file) is exactly the tables below: members named as
// the fields, in this order; an absent optional is left out, every other member (lists included)
// is required; dates are whole-second ISO 8601 in UTC. Texts that recur across thousands of
// issues (repositories, people, labels, states, boards) share one copy per document, and issue
// addresses stay text until opened.

//! One move of an issue's Status on a board.
struct IssueStatusChange
{
    QDateTime at;
    //! The Status moved to, exactly as GitHub names the option.
    QString status;
    std::optional<qint64> projectNumber;
    std::optional<QString> projectTitle;

    friend bool operator==(const IssueStatusChange &, const IssueStatusChange &) = default;

    static constexpr auto fields = std::tuple{
        json::field("at", &IssueStatusChange::at),
        json::field("status", &IssueStatusChange::status, json::sharedText),
        json::optional("projectNumber", &IssueStatusChange::projectNumber),
        json::optional("projectTitle", &IssueStatusChange::projectTitle, json::sharedText)};
};

//! A pull request that closes the issue.
struct IssueLinkedPullRequest
{
    qint64 number = 0;
    LazyUrl url;
    QDateTime createdAt;
    std::optional<QDateTime> mergedAt;
    //! GitHub's state text, as it comes.
    QString state;
    //! When its commits were authored and its reviews submitted, earliest first.
    QList<QDateTime> activityAt;

    friend bool operator==(const IssueLinkedPullRequest &, const IssueLinkedPullRequest &) = default;

    static constexpr auto fields = std::tuple{
        json::field("number", &IssueLinkedPullRequest::number),
        json::field("url", &IssueLinkedPullRequest::url),
        json::field("createdAt", &IssueLinkedPullRequest::createdAt),
        json::optional("mergedAt", &IssueLinkedPullRequest::mergedAt),
        json::field("state", &IssueLinkedPullRequest::state, json::sharedText),
        json::field("activityAt", &IssueLinkedPullRequest::activityAt)};
};

//! An issue's values on one board by field name, sorted by name.
using IssueFieldValues = FlatMap<IssueFieldValue>;

//! The issue's values on one board, by field name; a field without a value has no entry.
struct IssueProjectFields
{
    qint64 projectNumber = 0;
    QString projectTitle;
    IssueFieldValues values;

    friend bool operator==(const IssueProjectFields &, const IssueProjectFields &) = default;

    static constexpr auto fields = std::tuple{
        json::field("projectNumber", &IssueProjectFields::projectNumber),
        json::field("projectTitle", &IssueProjectFields::projectTitle, json::sharedText),
        json::field("values", &IssueProjectFields::values)};
};

//! One issue. Only labels, statusChanges and projectFields change after a record is made (by the
//! store's in-place updates); a newer sync replaces the record whole.
struct IssueRecord
{
    //! GitHub's node id: the record's identity and its key in the history.
    QString id;
    qint64 number = 0;
    QString title;
    LazyUrl url;
    //! owner/name
    QString repo;
    std::optional<QString> author;
    //! Logins, in GitHub's order.
    QStringList assignees;
    QStringList labels;
    std::optional<QString> issueType;
    std::optional<QString> milestone;
    //! The parent issue's node id, for a sub-issue.
    std::optional<QString> parentID;
    QDateTime createdAt;
    //! None while the issue is open.
    std::optional<QDateTime> closedAt;
    //! GitHub's text: "COMPLETED", "NOT_PLANNED", "DUPLICATE", …
    std::optional<QString> stateReason;
    //! Oldest first.
    QList<IssueStatusChange> statusChanges;
    QList<QDateTime> assignedAt;
    QList<QDateTime> reopenedAt;
    QList<QDateTime> subIssuesAddedAt;
    QList<IssueLinkedPullRequest> linkedPullRequests;
    //! One entry per board the issue is on.
    QList<IssueProjectFields> projectFields;

    //! No closing date.
    bool isOpen() const { return !closedAt.has_value(); }
    //! Closed with the state reason "COMPLETED", exactly.
    bool isCompleted() const;
    //! Closed with the state reason "NOT_PLANNED" or "DUPLICATE", exactly.
    bool isNotPlanned() const;
    //! The first entry of projectFields for board `projectNumber`, or null.
    const IssueProjectFields *fieldsInProject(qint64 projectNumber) const;
    IssueProjectFields *fieldsInProject(qint64 projectNumber);

    friend bool operator==(const IssueRecord &, const IssueRecord &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &IssueRecord::id),
        json::field("number", &IssueRecord::number),
        json::field("title", &IssueRecord::title),
        json::field("url", &IssueRecord::url),
        json::field("repo", &IssueRecord::repo, json::sharedText),
        json::optional("author", &IssueRecord::author, json::sharedText),
        json::field("assignees", &IssueRecord::assignees, json::each(json::sharedText)),
        json::field("labels", &IssueRecord::labels, json::each(json::sharedText)),
        json::optional("issueType", &IssueRecord::issueType, json::sharedText),
        json::optional("milestone", &IssueRecord::milestone, json::sharedText),
        json::optional("parentID", &IssueRecord::parentID),
        json::field("createdAt", &IssueRecord::createdAt),
        json::optional("closedAt", &IssueRecord::closedAt),
        json::optional("stateReason", &IssueRecord::stateReason, json::sharedText),
        json::field("statusChanges", &IssueRecord::statusChanges),
        json::field("assignedAt", &IssueRecord::assignedAt),
        json::field("reopenedAt", &IssueRecord::reopenedAt),
        json::field("subIssuesAddedAt", &IssueRecord::subIssuesAddedAt),
        json::field("linkedPullRequests", &IssueRecord::linkedPullRequests),
        json::field("projectFields", &IssueRecord::projectFields)};
};

//! One organisation's issues, with the range of time the sync has covered.
struct IssueHistory
{
    //! The organisation's (or the user's own account's) login.
    QString orgLogin;
    //! Closed issues have been fetched from this moment on.
    QDateTime coveredFrom;
    //! When the last sync started; the next one asks for what changed since shortly before.
    QDateTime syncedAt;
    //! When the open issues were last fetched in full.
    QDateTime openFetchedAt;
    //! Every record by its id (each key shares its record's text).
    QMap<QString, IssueRecord> issues;

    static constexpr auto fields = std::tuple{
        json::field("orgLogin", &IssueHistory::orgLogin),
        json::field("coveredFrom", &IssueHistory::coveredFrom),
        json::field("syncedAt", &IssueHistory::syncedAt),
        json::field("openFetchedAt", &IssueHistory::openFetchedAt),
        json::field("issues", &IssueHistory::issues, json::byId<IssueRecord>)};
};
