/*
 * Builds one fixed organisation snapshot in memory out of small builder functions, with no network
 * or clock involved. sampleSnapshot() is the entry point: it starts from records filled with the
 * same defaults, then overrides the few fields that make each record different. Links hold plain
 * ids and are not pointers, so a link can name an item that no list in the snapshot contains.
 * Because the functions are inline, several test sources can include them without duplicate
 * definitions.
 */
#pragma once

// A small snapshot the column tests share: issues linked to pull requests from both sides, items
// outside the snapshot, and repositories with assigned and unassigned issues.

#include "org/OrgRecords.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

// The month is fixed, so day must be 1 to 31; other values give an invalid date. sampleTime(5) is
// 09:00 UTC on 5 March 2026, whatever the machine's own time zone.
inline QDateTime sampleTime(int day, int hour = 9)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
}

inline Person samplePerson(const QString &login)
{
    return Person{login, std::nullopt, QUrl(QStringLiteral("https://avatars.example/") + login)};
}

inline LinkedItem sampleLink(const QString &id, qint64 number, const QString &repo, const QString &state)
{
    // The id's prefix alone decides the URL path: PR_X with number 99 in other/repo ends in
    // other/repo/pull/99, while I_9 gets an issues path.
    const QString kind = id.startsWith(u"PR") ? QStringLiteral("pull") : QStringLiteral("issues");
    return LinkedItem{id, number, QStringLiteral("Item ") + id,
                      QUrl(QStringLiteral("https://github.com/%1/%2/%3").arg(repo, kind).arg(number)), repo, state};
}

inline Issue sampleIssue(const QString &id, qint64 number, const QString &repo, QList<Person> assignees)
{
    Issue issue;
    issue.id = id;
    issue.number = number;
    issue.title = QStringLiteral("Issue ") + id;
    issue.url = QUrl(QStringLiteral("https://github.com/%1/issues/%2").arg(repo).arg(number));
    issue.repo = repo;
    issue.state = QStringLiteral("OPEN");
    // Dates are the same for every sample issue, so code that sorts them by date meets ties unless
    // a test changes them.
    issue.createdAt = sampleTime(1);
    issue.updatedAt = sampleTime(5);
    issue.assignees = std::move(assignees);
    return issue;
}

inline PullRequest samplePull(const QString &id, qint64 number, const QString &repo)
{
    PullRequest pull;
    pull.id = id;
    pull.number = number;
    pull.title = QStringLiteral("Pull ") + id;
    pull.url = QUrl(QStringLiteral("https://github.com/%1/pull/%2").arg(repo).arg(number));
    pull.repo = repo;
    pull.state = QStringLiteral("OPEN");
    pull.author = samplePerson(QStringLiteral("ada"));
    pull.createdAt = sampleTime(2);
    pull.updatedAt = sampleTime(6);
    pull.additions = 12;
    pull.deletions = 3;
    return pull;
}

//! acme/web: I_1 (assigned, links PR_1 and the outside PR_X), I_2 (unassigned, before I_3 in the
//! snapshot), I_3 (assigned); PR_1 (links I_1 and the outside I_9), PR_2 (links I_1 only from its
//! side), PR_M merged. acme/api: PR_A alone.
inline OrgSnapshot sampleSnapshot()
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    snapshot.lookbackDays = 14;
    snapshot.members = {samplePerson(QStringLiteral("ada")), samplePerson(QStringLiteral("bo"))};
    const QString web = QStringLiteral("acme/web");
    Issue first = sampleIssue(QStringLiteral("I_1"), 1, web, {samplePerson(QStringLiteral("ada"))});
    first.author = samplePerson(QStringLiteral("bo"));
    // The second colour is not a hexadecimal number, so users of the snapshot also meet a label
    // whose colour cannot be parsed.
    first.labels = {IssueLabel{QStringLiteral("bug"), QStringLiteral("d73a4a")},
                    IssueLabel{QStringLiteral("p1"), QStringLiteral("zzzzzz")}};
    first.linkedPullRequests = {sampleLink(QStringLiteral("PR_1"), 10, web, QStringLiteral("OPEN")),
                                sampleLink(QStringLiteral("PR_X"), 99, QStringLiteral("other/repo"), QStringLiteral("MERGED"))};
    // The list takes a copy of first, so changes to first have to come before this statement.
    snapshot.issues = {first, sampleIssue(QStringLiteral("I_2"), 2, web, {}),
                       sampleIssue(QStringLiteral("I_3"), 3, web, {samplePerson(QStringLiteral("bo"))})};

    PullRequest one = samplePull(QStringLiteral("PR_1"), 10, web);
    one.linkedIssues = {sampleLink(QStringLiteral("I_1"), 1, web, QStringLiteral("OPEN")),
                        sampleLink(QStringLiteral("I_9"), 9, web, QStringLiteral("CLOSED"))};
    one.requestedReviewers = {samplePerson(QStringLiteral("bo"))};
    PullRequest two = samplePull(QStringLiteral("PR_2"), 11, web);
    two.linkedIssues = {sampleLink(QStringLiteral("I_1"), 1, web, QStringLiteral("OPEN"))};
    PullRequest merged = samplePull(QStringLiteral("PR_M"), 8, web);
    // samplePull() always says OPEN, so the state is replaced here. updatedAt stays at 6 March,
    // two days after the merge.
    merged.state = QStringLiteral("MERGED");
    merged.mergedAt = sampleTime(4);
    snapshot.openPullRequests = {one, two, samplePull(QStringLiteral("PR_A"), 5, QStringLiteral("acme/api"))};
    snapshot.mergedPullRequests = {merged};
    return snapshot;
}
