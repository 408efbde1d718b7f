// Issue nodes as the issue search returns them, and their mapping to records: Status changes,
// event dates, closing pull requests and board field values, with whatever is broken or unknown
// inside a node dropped alone.
#include "issues/IssueNodes.h"

#include "IssueSamples.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace {

//! The fixture's nodes, decoded as a search page decodes them: one that does not read is empty.
QList<json::Lossy<RawIssueRecord>> fixtureNodes()
{
    return json::decode<QList<json::Lossy<RawIssueRecord>>>(testData(QStringLiteral("issue-nodes.json")));
}

// Decodes the fixture anew on each call and skips nodes that did not read, as those have no value
// to look into. An id that is not found marks the test as failed and gives an empty record, so the
// caller's checks still run.
IssueRecord mappedNode(const QString &id)
{
    for (const json::Lossy<RawIssueRecord> &node : fixtureNodes()) {
        if (node.value && node.value->id == id)
            return node.value->issueRecord();
    }
    ADD_FAILURE() << "no node " << id.toStdString();
    return {};
}

TEST(IssueNodesTest, ANodeFailsOnlyForItsOwnRequiredMembers)
{
    const QList<json::Lossy<RawIssueRecord>> nodes = fixtureNodes();
    // Stops the test on another size, since nodes are indexed below.
    ASSERT_EQ(nodes.size(), 6);
    QStringList decoded;
    for (const auto &node : nodes) {
        if (node.value)
            decoded.append(node.value->id);
    }
    EXPECT_EQ(decoded, (QStringList{QStringLiteral("I_full"), QStringLiteral("I_nulls")}))
        << "null assignees, a timeline without nodes, an empty object and null do not read";
    // The error path starts with the node's place in the page, which tells which node was dropped
    // and for which member.
    EXPECT_EQ(nodes[2].error, QStringLiteral("[2].assignees: expected an object"));
    EXPECT_EQ(nodes[3].error, QStringLiteral("[3].timelineItems.nodes: missing"));
}

TEST(IssueNodesTest, TheMemberValuesCarryOver)
{
    const IssueRecord record = mappedNode(QStringLiteral("I_full"));
    EXPECT_EQ(record.id, QStringLiteral("I_full"));
    EXPECT_EQ(record.number, 42);
    EXPECT_EQ(record.title, QStringLiteral("Login times out"));
    EXPECT_EQ(record.url.toUrl(), QUrl(QStringLiteral("https://github.com/acme/api/issues/42")));
    EXPECT_EQ(record.repo, QStringLiteral("acme/api"));
    EXPECT_EQ(record.author, QStringLiteral("mara"));
    EXPECT_EQ(record.assignees, (QStringList{QStringLiteral("ola"), QStringLiteral("mara")}));
    EXPECT_EQ(record.labels, (QStringList{QStringLiteral("bug"), QStringLiteral("p1")}));
    EXPECT_EQ(record.issueType, QStringLiteral("Bug"));
    EXPECT_EQ(record.milestone, QStringLiteral("v2.1"));
    EXPECT_EQ(record.parentID, QStringLiteral("I_epic"));
    EXPECT_EQ(record.createdAt, utc(2025, 3, 1, 9));
    EXPECT_EQ(record.closedAt, utc(2025, 3, 12, 10));
    EXPECT_EQ(record.stateReason, QStringLiteral("COMPLETED"));

    // Compares the whole record and not single members: whatever is not set here has to equal what
    // bareIssue gives, so a null that turned into a stray value would show up.
    IssueRecord empty = bareIssue(QStringLiteral("I_nulls"), 3);
    empty.title = QStringLiteral("Nothing attached");
    empty.url = QUrl(QStringLiteral("https://github.com/acme/web/issues/3"));
    empty.repo = QStringLiteral("acme/web");
    empty.createdAt = utc(2025, 3, 2, 9);
    EXPECT_EQ(mappedNode(QStringLiteral("I_nulls")), empty)
        << "null labels, pull requests and board items are empty lists; null author, type, milestone and parent are absent";
}

TEST(IssueNodesTest, StatusChangesComeFromStatusEventsInTimeOrder)
{
    const IssueRecord record = mappedNode(QStringLiteral("I_full"));
    // Two changes share 9:00 on 3 March, so sorting by time has to be stable to leave Backlog
    // before In Progress. The second names no board and is kept all the same, with its number and
    // title absent.
    const QList<IssueStatusChange> expected{
        {utc(2025, 3, 3, 9), QStringLiteral("Backlog"), 4, QStringLiteral("Roadmap")},
        {utc(2025, 3, 3, 9), QStringLiteral("In Progress"), std::nullopt, std::nullopt},
        {utc(2025, 3, 3, 10), QStringLiteral("Done"), 4, QStringLiteral("Roadmap")},
    };
    EXPECT_EQ(record.statusChanges, expected)
        << "same-instant moves keep their order; an empty Status, no time, another letter case and an "
           "unreadable time give none";
}

TEST(IssueNodesTest, EventDatesByKindKeepRepeats)
{
    const IssueRecord record = mappedNode(QStringLiteral("I_full"));
    // The instant 10:00 on 1 March appears twice, as two events may fall together. Folding equal
    // dates would lose one of them.
    EXPECT_EQ(record.assignedAt, (QList<QDateTime>{utc(2025, 3, 1, 10), utc(2025, 3, 1, 10), utc(2025, 3, 2, 8)}));
    EXPECT_EQ(record.reopenedAt, QList<QDateTime>{utc(2025, 3, 5, 8)});
    EXPECT_EQ(record.subIssuesAddedAt, QList<QDateTime>{utc(2025, 3, 4, 8)});
}

TEST(IssueNodesTest, ClosingPullRequestsWithTheirActivity)
{
    const IssueRecord record = mappedNode(QStringLiteral("I_full"));
    // The first pull request has activity at 8:00, before its own date of 9:00, and that entry is
    // kept. The second has no activity and stays with an empty list, so missing commits are no
    // reason to drop it, unlike a commit that cannot be read.
    const QList<IssueLinkedPullRequest> expected{
        {7, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")), utc(2025, 3, 4, 9), utc(2025, 3, 12, 9, 30),
         QStringLiteral("MERGED"), {utc(2025, 3, 4, 8), utc(2025, 3, 4, 10), utc(2025, 3, 4, 12)}},
        {8, QUrl(QStringLiteral("https://github.com/acme/api/pull/8")), utc(2025, 3, 6, 9), std::nullopt,
         QStringLiteral("CLOSED"), {}},
    };
    EXPECT_EQ(record.linkedPullRequests, expected)
        << "a pull request without a state, or with a commit without its date, is left out alone";
}

// The type of each value follows the data type of its field. One bad value costs only itself, not
// the board it is on.
TEST(IssueNodesTest, BoardFieldValuesByDataType)
{
    const IssueRecord record = mappedNode(QStringLiteral("I_full"));
    // Stops the test on another size, as both entries are indexed below.
    ASSERT_EQ(record.projectFields.size(), 2) << "items without a whole board are dropped; two on one board stay two";
    const IssueProjectFields &roadmap = record.projectFields[0];
    EXPECT_EQ(roadmap.projectNumber, 4);
    EXPECT_EQ(roadmap.projectTitle, QStringLiteral("Roadmap"));
    // An empty text is still a value, so Notes is present. An option whose place is not known
    // keeps its name and takes unknownPosition, so it can be shown though not ranked. Summary
    // occurs twice in the node and the later text, "second", is what remains.
    const IssueFieldValues expected{
        {QStringLiteral("Notes"), IssueFieldValue::text(QString())},
        {QStringLiteral("Estimate"), IssueFieldValue::number(5)},
        {QStringLiteral("Target"), IssueFieldValue::date(utc(2024, 5, 1))},
        {QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("In Progress"), 2)},
        {QStringLiteral("Priority"), IssueFieldValue::option(QStringLiteral("Gone"), IssueFieldValue::unknownPosition)},
        {QStringLiteral("Area"), IssueFieldValue::option(QStringLiteral("Platform"), IssueFieldValue::unknownPosition)},
        {QStringLiteral("Sprint"), IssueFieldValue::iteration(QStringLiteral("Sprint 4"), utc(2025, 3, 3))},
        {QStringLiteral("Platforms"), IssueFieldValue::options({QStringLiteral("iOS"), QStringLiteral("Web")})},
        {QStringLiteral("Summary"), IssueFieldValue::text(QStringLiteral("second"))},
    };
    EXPECT_EQ(roadmap.values, expected)
        << "no value without its member, an unreadable day, no start, no options, an unknown kind or data type, "
           "no field or data type, or a member of the wrong type; a later value of a field replaces the earlier";
    // Both entries are for board 4, yet their values are not merged: Status is In Progress on the
    // first and Done here.
    EXPECT_EQ(record.projectFields[1],
              (IssueProjectFields{4, QStringLiteral("Roadmap"),
                                  {{QStringLiteral("Status"),
                                    IssueFieldValue::option(QStringLiteral("Done"), IssueFieldValue::unknownPosition)}}}));
}

TEST(IssueNodesTest, CalendarDaysAreYearMonthDayOnly)
{
    EXPECT_EQ(calendarDay(u"2024-05-01"), utc(2024, 5, 1));
    EXPECT_EQ(calendarDay(u"2024-12-31"), utc(2024, 12, 31));
    // Each text breaks one rule: parts need their zeros, as in 05 for 5, the separators are
    // hyphens, and nothing may follow the day. 2024-02-30 has the right form but is no real day.
    // The full-width digits are digits to Unicode, so a check by character class alone would let
    // them through.
    for (const char16_t *text : {u"soon", u"", u"2024-5-1", u"2024-02-30", u"2024-05-01T00:00:00Z", u"20240501",
                                 u"2024/05/01", u"２０２４-05-01"})
        EXPECT_EQ(calendarDay(text), std::nullopt) << QString::fromUtf16(text).toStdString();
}

} // namespace
