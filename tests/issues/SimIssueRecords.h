#pragma once

// Open issues of the simulated world turned into issue records, for tests that need real node ids
// (writes to boards) without running the issue sync.

#include "GitHubSim.h"
#include "issues/IssueListFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

//! Up to `count` open issues of acme that are not on the board with node id `boardId`, in search
//! order, opened on successive days of March 2025.
inline QList<IssueRecord> openIssuesOffBoard(GitHubSim &sim, const QString &token, const QString &boardId, int count)
{
    const auto reply = sim.graphql(
        QStringLiteral("query { search(query: \"org:acme is:issue is:open\", type: ISSUE, first: 40) { nodes { ... on Issue { "
                       "id number title repository { nameWithOwner } projectItems(first: 20) { nodes { project { id } } } } } } }"),
        {}, token);
    QList<IssueRecord> records;
    int day = 1;
    const QJsonArray nodes = reply.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("nodes")].toArray();
    for (const QJsonValue node : nodes) {
        const QJsonArray boards = node[QStringLiteral("projectItems")][QStringLiteral("nodes")].toArray();
        if (std::any_of(boards.cbegin(), boards.cend(), [&boardId](const QJsonValue &item) {
                return item[QStringLiteral("project")][QStringLiteral("id")].toString() == boardId;
            }))
            continue;
        IssueRecord record = IssueListFixture::record(node[QStringLiteral("id")].toString(),
                                                      node[QStringLiteral("number")].toInteger(), day++);
        record.title = node[QStringLiteral("title")].toString();
        record.repo = node[QStringLiteral("repository")][QStringLiteral("nameWithOwner")].toString();
        records.append(record);
        if (records.size() == count)
            break;
    }
    return records;
}
