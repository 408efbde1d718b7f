#pragma once

// The timeline entries the timeline list's tests share.

#include "issues/IssueTimeline.h"

#include "IssueSamples.h"

//! An issue whose pull request has a run of three commits, then a lone one after a review: the
//! pull request opened, the issue opened, the run of three, the review, the lone commit.
inline QList<StandupItem> timelineEntries()
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.author = QStringLiteral("mara");
    record.linkedPullRequests = {IssueLinkedPullRequest{7, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")),
                                                        utc(2025, 3, 1, 8), std::nullopt, QStringLiteral("OPEN"), {}}};
    WorkLogPullRequest pull;
    pull.id = QStringLiteral("PR_7");
    pull.number = 7;
    pull.title = QStringLiteral("Fix the timeout");
    pull.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/7"));
    pull.repo = QStringLiteral("acme/api");
    pull.author = QStringLiteral("ola");
    pull.createdAt = utc(2025, 3, 1, 8);
    // The run's last commit has no address: its line opens nothing.
    pull.commits = {WorkLogCommit{utc(2025, 3, 2, 9), std::nullopt, 12, 3, std::nullopt, QStringLiteral("First"),
                                  QUrl(QStringLiteral("https://github.com/acme/api/commit/a1"))},
                    WorkLogCommit{utc(2025, 3, 2, 10), std::nullopt, 1204, 0, std::nullopt, QStringLiteral("Second"),
                                  QUrl(QStringLiteral("https://github.com/acme/api/commit/b2"))},
                    WorkLogCommit{utc(2025, 3, 2, 11), std::nullopt, 0, 5, std::nullopt, QStringLiteral("Third"), std::nullopt},
                    WorkLogCommit{utc(2025, 3, 3, 11), std::nullopt, 0, 0, std::nullopt, QStringLiteral("Lone"), std::nullopt}};
    pull.reviews = {WorkLogReview{utc(2025, 3, 2, 12), QStringLiteral("kim"), QStringLiteral("APPROVED")}};
    issuetimeline::Sources sources;
    sources.org = QStringLiteral("acme");
    sources.cachedPullRequest = [pull](const QString &, const QUrl &) { return std::optional(pull); };
    return issuetimeline::timelineItems(record, sources);
}
