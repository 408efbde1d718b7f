// An issue's signals: its status on a board, time in status, time in progress and attention flags.
#include "fieldviews/IssueSignals.h"

#include "flow/FlowFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace flowfixtures;
using Flag = IssueSignals::Flag;
using Flags = QList<Flag>;

namespace {

// Every age in these tests is measured up to this fixed moment. Most fixtures also use noon UTC,
// so the expected durations are whole days of 86400 seconds.
const QDateTime kNow = at("2025-05-20T12:00:00Z");

// Gives the issue a current status on the board without recording a move, so nothing says when
// that status began. The record is taken by value, so the caller's own stays unchanged and can
// serve as a base for several variants.
IssueRecord onBoard(IssueRecord record, qint64 board, const QString &status)
{
    IssueProjectFields fields;
    fields.projectNumber = board;
    fields.values.insert(QStringLiteral("Status"), IssueFieldValue::option(status, 1));
    record.projectFields.append(fields);
    return record;
}

// Replaces the whole list of moves instead of adding to it. The tests list moves oldest first.
IssueRecord moved(IssueRecord record, QList<IssueStatusChange> moves)
{
    record.statusChanges = std::move(moves);
    return record;
}

IssueRecord linkedTo(IssueRecord record, QList<IssueLinkedPullRequest> pulls)
{
    record.linkedPullRequests = std::move(pulls);
    return record;
}

// One date serves as both creation and merge, and the state is the upper-case "MERGED".
IssueLinkedPullRequest merged(const char *when)
{
    IssueLinkedPullRequest pull = linked(when, QStringLiteral("MERGED"));
    pull.mergedAt = at(when);
    return pull;
}

// Uses a default IssueWorkflow, so the status names in these tests are judged by its built-in
// rules. Without a board, moves count whichever board they carry.
IssueSignals signalsOf(const IssueRecord &record, std::optional<qint64> board = std::nullopt)
{
    return issuesignals::computeSignals(record, board, IssueWorkflow{}, kNow);
}

} // namespace

TEST(IssueSignals, StatusAndItsStartComeFromTheBoardOrItsMoves)
{
    // An issue with neither a board field nor a move must equal a default IssueSignals: no status,
    // no durations, no flags.
    const IssueRecord bare = issue(QStringLiteral("I1"), "2025-05-01T12:00:00Z");
    EXPECT_EQ(signalsOf(bare), IssueSignals{});

    const IssueRecord fieldOnly = onBoard(bare, 4, QStringLiteral("Todo"));
    const IssueSignals fromField = signalsOf(fieldOnly, 4);
    EXPECT_EQ(fromField.status, QStringLiteral("Todo"));
    // From 1 May noon to 20 May noon is 19 days.
    EXPECT_EQ(fromField.timeInStatus, 19 * 86400.0) << "no move recorded: counted from the issue's creation";

    const IssueRecord elsewhere = moved(bare, {move("2025-05-10T12:00:00Z", QStringLiteral("Doing"), 7),
                                               move("2025-05-12T12:00:00Z", QStringLiteral("Unboarded"))});
    EXPECT_FALSE(signalsOf(elsewhere, 4).status) << "moves on other boards or on none do not count for board 4";
    EXPECT_EQ(signalsOf(elsewhere).status, QStringLiteral("Unboarded")) << "without a board the last move decides";
    // The last move was on 12 May, which is 8 days before now. The earlier move to "Doing" does
    // not add to it.
    EXPECT_EQ(signalsOf(elsewhere).timeInStatus, 8 * 86400.0);

    // Done on 2 May and closed on 5 May gives 3 days; counting on to now would give 18.
    IssueRecord closed = moved(bare, {move("2025-05-02T12:00:00Z", QStringLiteral("Done"))});
    closed.closedAt = at("2025-05-05T12:00:00Z");
    EXPECT_EQ(signalsOf(closed).timeInStatus, 3 * 86400.0) << "a closed issue's clock stops at its close";
}

TEST(IssueSignals, FlagsFollowTheTable)
{
    const IssueRecord base = issue(QStringLiteral("I1"), "2025-05-01T12:00:00Z");
    const QString inProgress = QStringLiteral("In Progress");
    // Exactly five times 24 hours before now, the limit at which an issue in progress is not yet
    // quiet.
    const char *fiveDaysAgo = "2025-05-15T12:00:00Z";
    IssueRecord closedDone = moved(base, {move("2025-05-02T12:00:00Z", QStringLiteral("Done"))});
    closedDone.closedAt = at("2025-05-03T12:00:00Z");
    closedDone.stateReason = QStringLiteral("COMPLETED");
    IssueRecord closedBare = base;
    closedBare.closedAt = closedDone.closedAt;
    closedBare.stateReason = QStringLiteral("COMPLETED");
    IssueRecord closedInProgress = moved(closedBare, {move("2025-05-02T12:00:00Z", inProgress)});
    // Copied only after the close date and the move are in place, so that it differs from
    // closedInProgress in nothing but the reason.
    IssueRecord notPlanned = closedInProgress;
    notPlanned.stateReason = QStringLiteral("NOT_PLANNED");
    IssueRecord justOverFive = moved(base, {move(fiveDaysAgo, inProgress)});
    // One millisecond earlier makes the age five days and one millisecond. With the exact case in
    // the table, this fixes the comparison as strictly more than five days.
    justOverFive.statusChanges[0].at = justOverFive.statusChanges[0].at.addMSecs(-1);

    const struct
    {
        const char *name;
        IssueRecord record;
        // Compared as a list, so order counts: a row with two flags must name them in the order
        // computeSignals gives them, mergedNotDone before reviewWithoutPR.
        Flags flags;
    } cases[] = {
        {"no status: only merged-not-done can apply", linkedTo(base, {merged("2025-05-02T12:00:00Z")}),
         {Flag::mergedNotDone}},
        {"quiet exactly five days is not quiet", moved(base, {move(fiveDaysAgo, inProgress)}), {}},
        {"quiet a moment more is", justOverFive, {Flag::quiet}},
        {"in-progress status in another case", moved(base, {move("2025-05-01T12:00:00Z", QStringLiteral("in progress"))}),
         {Flag::quiet}},
        {"recent pull request activity keeps it from quiet",
         linkedTo(moved(base, {move("2025-05-01T12:00:00Z", inProgress)}),
                  {linked("2025-05-02T12:00:00Z", QStringLiteral("OPEN"), {at("2025-05-19T12:00:00Z")})}),
         {}},
        {"review without an open pull request", moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("In Review"))}),
         {Flag::reviewWithoutPR}},
        {"a lower-case open state is not open",
         linkedTo(moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Code review"))}),
                  {linked("2025-05-02T12:00:00Z", QStringLiteral("open"))}),
         {Flag::reviewWithoutPR}},
        {"review with its only pull request merged",
         linkedTo(moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("In Review"))}), {merged("2025-05-18T12:00:00Z")}),
         {Flag::mergedNotDone, Flag::reviewWithoutPR}},
        {"done and merged: done-but-open alone",
         linkedTo(moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Done"))}), {merged("2025-05-18T12:00:00Z")}),
         {Flag::doneButOpen}},
        {"Undone is not done", moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Undone"))}), {}},
        {"Not done is not done", moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Not done"))}), {}},
        {"Not yet shipped is not done", moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Not yet shipped"))}), {}},
        {"a word beginning with not is no negation", moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Noted, done"))}),
         {Flag::doneButOpen}},
        {"done before a not still counts", moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Done, not released"))}),
         {Flag::doneButOpen}},
        {"Completed is done", moved(base, {move("2025-05-19T12:00:00Z", QStringLiteral("Completed"))}), {Flag::doneButOpen}},
        {"closed, completed, no status", closedBare, {}},
        {"closed, completed, done", closedDone, {}},
        {"closed, completed, in progress", closedInProgress, {Flag::closedNotDone}},
        {"closed as not planned", notPlanned, {}},
    };
    // No board is passed, so the moves, which carry none here, decide the status. The row's name
    // is printed on failure because all rows share this one assertion. In the pull request
    // activity row, for example, the move is 19 days old and would be quiet, but activity on 19
    // May leaves one quiet day.
    for (const auto &c : cases)
        EXPECT_EQ(signalsOf(c.record).flags, c.flags) << c.name;
}

TEST(IssueSignals, TimeInProgressUsesTheGivenBoard)
{
    // Both boards record the same status a day apart, so a calculation that mixed them up would
    // give the wrong length for one: 10 to 20 May is 10 days on board 4, 11 to 20 May is 9 on
    // board 7.
    const IssueRecord record = moved(issue(QStringLiteral("I1"), "2025-05-01T12:00:00Z"),
                                     {move("2025-05-10T12:00:00Z", QStringLiteral("In Progress"), 4),
                                      move("2025-05-11T12:00:00Z", QStringLiteral("In Progress"), 7)});
    EXPECT_EQ(signalsOf(record, 4).inProgress, 10 * 86400.0);
    EXPECT_EQ(signalsOf(record, 7).inProgress, 9 * 86400.0);
    // An issue that was never in progress has no duration at all, which is different from zero.
    EXPECT_FALSE(signalsOf(issue(QStringLiteral("I2"), "2025-05-01T12:00:00Z")).inProgress);
}

TEST(IssueSignals, FlagTextsRoundTrip)
{
    // Going through allFlags tests every flag listed there in both directions, so two flags
    // sharing a text would fail.
    for (const Flag flag : issuesignals::allFlags)
        EXPECT_EQ(issuesignals::flagFromRawText(issuesignals::rawText(flag)), flag);
    // A text that belongs to no flag gives an empty optional, not some default flag.
    EXPECT_FALSE(issuesignals::flagFromRawText(u"quiet in progress"));
    EXPECT_EQ(issuesignals::rawText(Flag::closedNotDone), QStringLiteral("Closed, not done"));
}
