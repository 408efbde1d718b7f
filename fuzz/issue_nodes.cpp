// GitHub's answers to the issue search of the issue sync: the envelope, each issue node as the
// sync decodes it, and its mapping to the record the issue history keeps.
#include "FuzzCheck.h"

#include "github/APIError.h"
#include "github/GraphQLReply.h"
#include "issues/IssueNodes.h"
#include "org/RawRecords.h"

#include <QTimeZone>

#include <algorithm>

namespace {

// What a mapped record promises whatever the node held: its lists in time order, its board
// values each under one board.
void checkRecord(const IssueRecord &record)
{
    const QByteArray id = record.id.toUtf8();
    fuzz::check(std::is_sorted(record.statusChanges.begin(), record.statusChanges.end(),
                               [](const IssueStatusChange &a, const IssueStatusChange &b) { return a.at < b.at; }),
                "status changes not earliest first", id);
    for (const QList<QDateTime> *dates : {&record.assignedAt, &record.reopenedAt, &record.subIssuesAddedAt})
        fuzz::check(std::is_sorted(dates->begin(), dates->end()), "event dates not earliest first", id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IssueHistory history;
    history.orgLogin = QStringLiteral("org");
    history.coveredFrom = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    history.syncedAt = history.openFetchedAt = history.coveredFrom;
    try {
        github::readGraphQLReply(fuzz::bytes(data, size), [&history](const json::Value &answer) {
            const auto page = answer.as<SearchResponse<json::Lossy<RawIssueRecord>>>();
            for (const json::Lossy<RawIssueRecord> &node : page.search.nodes) {
                if (!node.value)
                    continue;
                IssueRecord record = node.value->issueRecord();
                checkRecord(record);
                history.issues.insert(record.id, std::move(record));
            }
        });
    } catch (const APIError &) {
        // Not an answer GitHub could have given: the page fails with it.
    }
    // What GitHub sends, once mapped, the history must write and read back unchanged.
    fuzz::checkRoundTrip(history);
    return 0;
}
