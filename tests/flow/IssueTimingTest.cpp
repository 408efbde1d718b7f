// An issue's in-progress clock: its spans, whether it runs now and its last status, and the
// measures read off it, as a table of cases.
#include "flow/IssueTiming.h"

#include "FlowFixtures.h"

#include <gtest/gtest.h>

using namespace flowfixtures;

namespace {

// The clock is pinned so that a running span ends at a known instant. It lies after the close on
// 10 May and after every move in the tables, so a span that reaches kNow is one that still runs.
const QDateTime kNow = at("2025-05-20T12:00:00Z");
// Flow efficiency counts calendar days, so the zone decides which day a timestamp belongs to. With
// UTC fixed here, the midnight case further down does not depend on the machine's own zone.
const IsoCalendar kUtc{QTimeZone::utc()};

// The defaults count moves whatever their board, fall back to linked pull requests, and treat only
// "In Progress" as in progress. A row of the table overrides just the setting it is about.
IssueWorkflow workflow(std::optional<int> board = std::nullopt, bool fallBack = true,
                       QSet<QString> statuses = {QStringLiteral("In Progress")})
{
    IssueWorkflow w;
    w.projectNumber = board;
    w.fallBackToPullRequests = fallBack;
    w.inProgressStatuses = std::move(statuses);
    return w;
}

using Spans = QList<IssueTiming::Span>;

// One row holds the input, a record and a workflow, and the three answers expected for it. Whether
// a time in progress exists is not listed, because it follows from the spans.
struct Case
{
    const char *name;
    IssueRecord record;
    IssueWorkflow workflow;
    // An empty list means the clock never ran. A span whose end is kNow goes with inProgress being
    // true.
    Spans spans;
    bool inProgress;
    // The status of the last move that counts for the workflow, spelled as the move spelled it,
    // even if that move came after the close. It has no value when no move counts, so the pull
    // request fallback leaves it unset.
    std::optional<QString> status;
};

// The record comes in by value, so the shared open and closed records stay unchanged from row to
// row.
IssueRecord withMoves(IssueRecord record, QList<IssueStatusChange> moves)
{
    record.statusChanges = std::move(moves);
    return record;
}

// Like withMoves, this works on a copy. The rows that use it carry no moves, which is what lets
// the fallback apply.
IssueRecord withLinks(IssueRecord record, QList<IssueLinkedPullRequest> links)
{
    record.linkedPullRequests = std::move(links);
    return record;
}

} // namespace

TEST(IssueTiming, SpansProgressAndStatusFollowTheBoardMoves)
{
    // Without a close, a span that no move ends runs on to kNow.
    const IssueRecord open = issue(QStringLiteral("I1"), "2025-05-01T09:00:00Z");
    // The close on 10 May at 09:00 caps every span. A move to Done on 14 May does not stretch the
    // time, and a first move on 11 May gives no span at all.
    const IssueRecord closed = issue(QStringLiteral("I2"), "2025-05-01T09:00:00Z", "2025-05-10T09:00:00Z",
                                     QStringLiteral("COMPLETED"));
    const QString progress = QStringLiteral("In Progress");
    const QString review = QStringLiteral("In Review");
    const QString done = QStringLiteral("Done");
    const QList<Case> cases{
        {"no moves, fallback off", open, workflow(std::nullopt, false), {}, false, std::nullopt},
        {"no moves, fallback on without linked pull requests", open, workflow(), {}, false, std::nullopt},
        {"moves on other boards and without a board are ignored",
         withMoves(open, {move("2025-05-02T00:00:00Z", progress, 5), move("2025-05-03T00:00:00Z", progress),
                          move("2025-05-04T00:00:00Z", done, 5)}),
         workflow(3, false), {}, false, std::nullopt},
        {"the workflow's board counts",
         withMoves(open, {move("2025-05-02T00:00:00Z", progress, 3), move("2025-05-04T00:00:00Z", done, 5)}),
         workflow(3, false), {{at("2025-05-02T00:00:00Z"), kNow}}, true, progress},
        {"two in-progress statuses make one span",
         withMoves(open, {move("2025-05-02T00:00:00Z", progress), move("2025-05-03T00:00:00Z", review),
                          move("2025-05-05T00:00:00Z", done)}),
         workflow(std::nullopt, false, {progress, review}), {{at("2025-05-02T00:00:00Z"), at("2025-05-05T00:00:00Z")}},
         false, done},
        {"letter case does not matter",
         withMoves(open, {move("2025-05-02T00:00:00Z", QStringLiteral("in progress"))}), workflow(std::nullopt, false),
         {{at("2025-05-02T00:00:00Z"), kNow}}, true, QStringLiteral("in progress")},
        {"out and back in: two spans, the second running",
         withMoves(open, {move("2025-05-02T00:00:00Z", progress), move("2025-05-03T00:00:00Z", QStringLiteral("Backlog")),
                          move("2025-05-06T00:00:00Z", progress)}),
         workflow(), {{at("2025-05-02T00:00:00Z"), at("2025-05-03T00:00:00Z")}, {at("2025-05-06T00:00:00Z"), kNow}}, true,
         progress},
        {"closed while in progress stops at the close",
         withMoves(closed, {move("2025-05-02T00:00:00Z", progress)}), workflow(),
         {{at("2025-05-02T00:00:00Z"), at("2025-05-10T09:00:00Z")}}, false, progress},
        {"moved to Done days after the close still stops at the close",
         withMoves(closed, {move("2025-05-02T00:00:00Z", progress), move("2025-05-14T00:00:00Z", done)}), workflow(),
         {{at("2025-05-02T00:00:00Z"), at("2025-05-10T09:00:00Z")}}, false, done},
        {"in progress only after the close",
         withMoves(closed, {move("2025-05-11T00:00:00Z", progress)}), workflow(std::nullopt, false), {}, false, progress},
        {"in progress after the close and moved out later",
         withMoves(closed, {move("2025-05-11T00:00:00Z", progress), move("2025-05-12T00:00:00Z", done)}),
         workflow(std::nullopt, false), {}, false, done},
        {"fallback: an open linked pull request starts the clock at the earliest",
         withLinks(open, {linked("2025-05-05T00:00:00Z", QStringLiteral("OPEN")),
                          linked("2025-05-02T00:00:00Z", QStringLiteral("MERGED"))}),
         workflow(), {{at("2025-05-02T00:00:00Z"), kNow}}, true, std::nullopt},
        {"fallback: merged and closed pull requests of an open issue",
         withLinks(open, {linked("2025-05-05T00:00:00Z", QStringLiteral("CLOSED")),
                          linked("2025-05-02T00:00:00Z", QStringLiteral("MERGED"))}),
         workflow(), {}, false, std::nullopt},
        {"fallback: a closed issue runs from the pull request to the close",
         withLinks(closed, {linked("2025-05-05T00:00:00Z", QStringLiteral("MERGED"))}), workflow(),
         {{at("2025-05-05T00:00:00Z"), at("2025-05-10T09:00:00Z")}}, false, std::nullopt},
        {"fallback: a pull request opened after the close",
         withLinks(closed, {linked("2025-05-11T00:00:00Z", QStringLiteral("MERGED"))}), workflow(), {}, false,
         std::nullopt},
        {"fallback off ignores linked pull requests",
         withLinks(open, {linked("2025-05-02T00:00:00Z", QStringLiteral("OPEN"))}), workflow(std::nullopt, false), {},
         false, std::nullopt},
    };
    // The expectations do not stop the loop, so one run reports each failing row, by its name.
    for (const Case &c : cases) {
        const IssueTiming timing(c.record, c.workflow, kNow);
        EXPECT_EQ(timing.intervals(), c.spans) << c.name;
        EXPECT_EQ(timing.isInProgress(), c.inProgress) << c.name;
        EXPECT_EQ(timing.currentStatus(), c.status) << c.name;
        // An issue that never ran has no time in progress at all, which is different from a time
        // of zero.
        EXPECT_EQ(timing.timeInProgress().has_value(), !c.spans.isEmpty()) << c.name;
    }
}

TEST(IssueTiming, MeasuresTimeLeadTimeFlowEfficiencyAndScopeCreep)
{
    // Monday 15:00 to Wednesday 10:00, activity on Tuesday only.
    IssueRecord record = issue(QStringLiteral("I1"), "2025-05-01T09:00:00Z", "2025-05-14T10:00:00Z",
                               QStringLiteral("COMPLETED"));
    // These moves set the span that all the figures below rest on, from 12 May 15:00 to 14 May
    // 10:00. Its end is also the moment of the close.
    record.statusChanges = {move("2025-05-12T15:00:00Z", QStringLiteral("In Progress")),
                            move("2025-05-14T10:00:00Z", QStringLiteral("Done"))};
    // Two of the activity times fall on Tuesday 13 May and make one active day. The third, on 20
    // May, lies after the span and must not count.
    record.linkedPullRequests = {linked("2025-05-12T16:00:00Z", QStringLiteral("MERGED"),
                                        {at("2025-05-13T11:00:00Z"), at("2025-05-13T17:00:00Z"), at("2025-05-20T10:00:00Z")})};
    // Of the four additions, one comes before the start, one exactly at it and two after it.
    record.subIssuesAddedAt = {at("2025-05-11T00:00:00Z"), at("2025-05-12T15:00:00Z"), at("2025-05-13T00:00:00Z"),
                               at("2025-05-13T09:00:00Z")};
    const IssueTiming timing(record, workflow(), kNow);
    // Monday gives 9 hours, Tuesday 24 and Wednesday 10, which makes 43. The moves win over the
    // linked pull request, whose start at 16:00 would give 42.
    EXPECT_EQ(timing.timeInProgress(), 43 * 3600.0);
    // Lead time runs from creation to close, 1 May 09:00 to 14 May 10:00, which is 13 days and one
    // hour.
    EXPECT_EQ(timing.leadTime(), 13 * 86400.0 + 3600.0);
    // The assertion guards the dereference on the next line.
    ASSERT_TRUE(timing.flowEfficiency(kUtc));
    // The span touches Monday, Tuesday and Wednesday, and only Tuesday has activity. The pull
    // request opened on Monday inside the span, but that alone does not make Monday active, or the
    // result would be two thirds.
    EXPECT_DOUBLE_EQ(*timing.flowEfficiency(kUtc), 1.0 / 3.0);
    // An addition exactly at the start does not count as after it.
    EXPECT_EQ(timing.scopeCreep(), 2.0 / 4.0);

    // Without the addition at the start, two of three remain after it. The divisor is therefore
    // all the additions, not only the later ones.
    record.subIssuesAddedAt = {at("2025-05-11T00:00:00Z"), at("2025-05-13T00:00:00Z"), at("2025-05-13T09:00:00Z")};
    EXPECT_DOUBLE_EQ(*IssueTiming(record, workflow(), kNow).scopeCreep(), 2.0 / 3.0);

    // A span that ends at midnight counts the day it ends on.
    record.statusChanges.last().at = at("2025-05-14T00:00:00Z");
    // The span now ends as Wednesday begins, yet Wednesday still counts, so Tuesday is one day of
    // three. Leaving it out would give one half.
    EXPECT_DOUBLE_EQ(*IssueTiming(record, workflow(), kNow).flowEfficiency(kUtc), 1.0 / 3.0);

    record.linkedPullRequests.clear();
    record.subIssuesAddedAt.clear();
    // With no linked pull requests and no sub-issues there is nothing to measure, so both answers
    // are empty instead of zero.
    const IssueTiming bare(record, workflow(), kNow);
    EXPECT_FALSE(bare.flowEfficiency(kUtc));
    EXPECT_FALSE(bare.scopeCreep());

    // Neither closed nor ever moved: lead time lacks its end, and time in progress lacks a span.
    const IssueRecord stillOpen = issue(QStringLiteral("I9"), "2025-05-01T09:00:00Z");
    const IssueTiming open(stillOpen, workflow(), kNow);
    EXPECT_FALSE(open.leadTime());
    EXPECT_FALSE(open.timeInProgress());
}
