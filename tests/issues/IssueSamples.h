/*
 * Builds the fixed values that the issue tests compare against, from a single UTC instant up to a
 * whole history. The pieces build on each other: the full issue starts as a bare one and overrides
 * it, and the history holds one of each under its own id. Nothing depends on the clock or the
 * machine's time zone, so the encoded form is the same on each run. Tests pin that form as literal
 * text and against a stored file, so changing a value here means changing those too.
 */
#pragma once

// Values the issue tests share: instants in UTC and a small history that holds every kind of
// member and field value.

#include "issues/IssueRecords.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <QUrl>

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

//! An open issue with nothing but its required members.
inline IssueRecord bareIssue(const QString &id, qint64 number = 1)
{
    // closedAt and stateReason stay unset, which is what makes the issue open. The number also
    // goes into the title and URL: 3 gives "Issue 3" and a URL ending in /issues/3.
    IssueRecord record;
    record.id = id;
    record.number = number;
    record.title = QStringLiteral("Issue %1").arg(number);
    record.url = QUrl(QStringLiteral("https://github.com/acme/api/issues/%1").arg(number));
    record.repo = QStringLiteral("acme/api");
    record.createdAt = utc(2025, 3, 1, 9);
    return record;
}

//! A closed issue with every member set and a value of each of the six kinds.
inline IssueRecord fullIssue()
{
    IssueRecord record = bareIssue(QStringLiteral("I_full"), 42);
    // The quotes and the dash outside ASCII make the stored form prove its escaping and its UTF-8.
    record.title = QStringLiteral("Login times out \"sometimes\" — on iOS");
    record.author = QStringLiteral("mara");
    record.assignees = {QStringLiteral("ola"), QStringLiteral("mara")};
    record.labels = {QStringLiteral("bug"), QStringLiteral("p1")};
    record.issueType = QStringLiteral("Bug");
    record.milestone = QStringLiteral("v2.1");
    record.parentID = QStringLiteral("I_epic");
    record.closedAt = utc(2025, 3, 12, 10);
    record.stateReason = QStringLiteral("COMPLETED");
    // One change names its project and the other does not, so both forms of these optionals get
    // stored.
    record.statusChanges = {
        IssueStatusChange{utc(2025, 3, 2, 9), QStringLiteral("Backlog"), 4, QStringLiteral("Roadmap")},
        IssueStatusChange{utc(2025, 3, 3, 9), QStringLiteral("In Progress"), std::nullopt, std::nullopt},
    };
    // The same instant twice on purpose: repeated entries have to survive storing, not be merged.
    record.assignedAt = {utc(2025, 3, 1, 10), utc(2025, 3, 1, 10)};
    record.reopenedAt = {utc(2025, 3, 5, 8)};
    record.subIssuesAddedAt = {};
    record.linkedPullRequests = {
        IssueLinkedPullRequest{7, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")), utc(2025, 3, 4, 9),
                               utc(2025, 3, 12, 9, 30), QStringLiteral("MERGED"),
                               {utc(2025, 3, 4, 8), utc(2025, 3, 10, 16)}},
        IssueLinkedPullRequest{8, QUrl(QStringLiteral("https://github.com/acme/api/pull/8")), utc(2025, 3, 6, 9),
                               std::nullopt, QStringLiteral("CLOSED"), {}},
    };
    IssueProjectFields roadmap{4, QStringLiteral("Roadmap"), {}};
    roadmap.values.insert(QStringLiteral("Notes"), IssueFieldValue::text(QStringLiteral("Needs design")));
    roadmap.values.insert(QStringLiteral("Estimate"), IssueFieldValue::number(2.5));
    roadmap.values.insert(QStringLiteral("Target"), IssueFieldValue::date(utc(2025, 4, 1)));
    roadmap.values.insert(QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("In Progress"), 1));
    roadmap.values.insert(QStringLiteral("Sprint"), IssueFieldValue::iteration(QStringLiteral("Sprint 4"), utc(2025, 3, 3)));
    roadmap.values.insert(QStringLiteral("Platforms"),
                          IssueFieldValue::options({QStringLiteral("iOS"), QStringLiteral("Web")}));
    // The second board has no values, so an empty set of fields is covered as well.
    record.projectFields = {roadmap, IssueProjectFields{9, QStringLiteral("Bugs"), {}}};
    return record;
}

inline IssueHistory sampleHistory()
{
    IssueHistory history;
    history.orgLogin = QStringLiteral("acme");
    history.coveredFrom = utc(2025, 2, 10);
    // Whole seconds, because fractions are lost in the stored form and the history would not read
    // back equal.
    history.syncedAt = utc(2025, 3, 12, 11, 5, 7);
    history.openFetchedAt = utc(2025, 3, 12, 11);
    const IssueRecord full = fullIssue();
    const IssueRecord bare = bareIssue(QStringLiteral("I_bare"), 3);
    history.issues.insert(full.id, full);
    history.issues.insert(bare.id, bare);
    return history;
}
