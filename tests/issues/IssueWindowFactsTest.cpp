/*
 * Checks the words an issue's header shows: the state pill, the list of facts, and which board
 * moves are kept. Each function is given plain values and returns plain values, so the tests need
 * no window or store. A FactStyle carries the locale, the zone and the duration formatter, and
 * style() pins all three so that expected texts do not depend on the machine.
 */
#include "issues/IssueWindowFacts.h"

#include "IssueSamples.h"

#include <gtest/gtest.h>

namespace {

using issuewindow::Fact;
using Tone = issuewindow::StatePill::Tone;

issuewindow::FactStyle style(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
{
    // Durations written plainly so a test can see which number went in.
    return {locale, QTimeZone::utc(), [](double seconds) { return QStringLiteral("%1 sec").arg(seconds); }};
}

// Closed at 23:30 UTC on purpose: the date changes when the zone lies east of UTC, which the Oslo
// case relies on.
IssueRecord closed(const std::optional<QString> &reason)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.closedAt = utc(2025, 3, 9, 23, 30);
    record.stateReason = reason;
    return record;
}

QStringList labels(const QList<Fact> &facts)
{
    QStringList out;
    for (const Fact &fact : facts)
        out.append(fact.label);
    return out;
}

} // namespace

// No record gives a neutral "Issue" pill. A duplicate counts as not planned, and a closed issue
// without a reason counts as completed.
TEST(IssueWindowFacts, PillFollowsTheRecordsState)
{
    const IssueRecord open = bareIssue(QStringLiteral("I_1"));
    const IssueRecord duplicate = closed(QStringLiteral("DUPLICATE"));
    const IssueRecord notPlanned = closed(QStringLiteral("NOT_PLANNED"));
    const IssueRecord completed = closed(QStringLiteral("COMPLETED"));
    const IssueRecord noReason = closed(std::nullopt);
    EXPECT_EQ(issuewindow::statePill(nullptr), (issuewindow::StatePill{"Issue", Tone::Secondary}));
    EXPECT_EQ(issuewindow::statePill(&open), (issuewindow::StatePill{"Open", Tone::Green}));
    EXPECT_EQ(issuewindow::statePill(&duplicate), (issuewindow::StatePill{"Not planned", Tone::Secondary}));
    EXPECT_EQ(issuewindow::statePill(&notPlanned), (issuewindow::StatePill{"Not planned", Tone::Secondary}));
    EXPECT_EQ(issuewindow::statePill(&completed), (issuewindow::StatePill{"Completed", Tone::Purple}));
    EXPECT_EQ(issuewindow::statePill(&noReason), (issuewindow::StatePill{"Completed", Tone::Purple}));
}

// Without timing the progress line is left out altogether. That differs from timing that is given
// but empty, which says "Not started" in the next test.
TEST(IssueWindowFacts, ABareOpenIssueWithoutTimingShowsOnlyItsCreation)
{
    const auto facts = issuewindow::facts(bareIssue(QStringLiteral("I_1")), std::nullopt, style());
    EXPECT_EQ(facts, (QList<Fact>{{"Created", "Mar 1, 2025"}}));
}

TEST(IssueWindowFacts, ABareOpenIssueNeverInProgressIsCreatedAndNotStarted)
{
    const auto facts = issuewindow::facts(bareIssue(QStringLiteral("I_1")), IssueTimingFacts{}, style());
    EXPECT_EQ(facts, (QList<Fact>{{"Created", "Mar 1, 2025"}, {"In progress", "Not started"}}));
}

TEST(IssueWindowFacts, EveryFactInItsOrder)
{
    IssueRecord record = closed(QStringLiteral("DUPLICATE"));
    record.author = QStringLiteral("mara");
    record.assignees = {QStringLiteral("ola"), QStringLiteral("kim")};
    record.issueType = QStringLiteral("Bug");
    record.subIssuesAddedAt = {utc(2025, 3, 2), utc(2025, 3, 3), utc(2025, 3, 4), utc(2025, 3, 5)};
    record.reopenedAt = {utc(2025, 3, 6), utc(2025, 3, 7), utc(2025, 3, 8)};
    // The values are not in progress, 7200 seconds in progress, 86400 seconds of lead time, then
    // two shares. 0.57 times 100 falls just below 57 in floating point, so the share must be
    // rounded: cutting it off would show 56%. The 4 in "25% of 4" matches the four sub-issue dates
    // above.
    const IssueTimingFacts timing{false, 7200, 86400, 0.57, 0.25};
    const auto facts = issuewindow::facts(record, timing, style());
    EXPECT_EQ(facts, (QList<Fact>{{"Created", "Mar 1, 2025"},
                                   {"Opened by", "mara"},
                                   {"Closed, not planned", "Mar 9, 2025"},
                                   {"Assignees", "ola, kim"},
                                   {"Type", "Bug"},
                                   {"In progress", "7200 sec"},
                                   {"Lead time", "86400 sec"},
                                   {"Flow efficiency", "57%"},
                                   {"Scope creep", "25% of 4"},
                                   {"Reopened", "3 times"}}));
}

// Lead time, flow efficiency and scope creep are unset, and each adds no line. "so far" depends on
// isInProgress alone, as the same 60 seconds lose it once the flag is off.
TEST(IssueWindowFacts, InProgressNowSaysSoFarAndReopenedOnceSaysOnce)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.reopenedAt = {utc(2025, 3, 6)};
    IssueTimingFacts timing;
    timing.isInProgress = true;
    timing.timeInProgress = 60;
    auto facts = issuewindow::facts(record, timing, style());
    EXPECT_EQ(labels(facts), (QStringList{"Created", "In progress", "Reopened"}));
    EXPECT_EQ(facts[1].value, QStringLiteral("60 sec so far"));
    EXPECT_EQ(facts[2].value, QStringLiteral("Once"));
    timing.isInProgress = false;
    facts = issuewindow::facts(record, timing, style());
    EXPECT_EQ(facts[1].value, QStringLiteral("60 sec"));
}

TEST(IssueWindowFacts, AClosedIssueSaysClosedAndDatesFollowTheZoneAndLocale)
{
    const IssueRecord record = closed(QStringLiteral("COMPLETED"));
    auto facts = issuewindow::facts(record, std::nullopt, style());
    EXPECT_EQ(facts[1], (Fact{"Closed", "Mar 9, 2025"}));

    // The locale changes the month's name and the percent sign, but the order of month, day and
    // year stays as it is.
    issuewindow::FactStyle oslo = style(QLocale(QLocale::German, QLocale::Germany));
    oslo.zone = QTimeZone("Europe/Oslo");
    facts = issuewindow::facts(record, IssueTimingFacts{false, std::nullopt, std::nullopt, 0.5, std::nullopt}, oslo);
    // 23:30 UTC is already the next day in Oslo.
    EXPECT_EQ(facts[1], (Fact{"Closed", "März 10, 2025"}));
    EXPECT_EQ(facts.last(), (Fact{"Flow efficiency", QStringLiteral("50") + QLocale(QLocale::German).percent()}));
}

// With board 3 set, the first and last moves stay in their order. The move on board 5 goes, and so
// does the one that names no board. A workflow without a board number keeps all four.
TEST(IssueWindowFacts, BoardMovesOfTheWorkflowsBoardOnly)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.statusChanges = {
        IssueStatusChange{utc(2025, 3, 2), QStringLiteral("Todo"), 3, QStringLiteral("Roadmap")},
        IssueStatusChange{utc(2025, 3, 3), QStringLiteral("Doing"), 5, QStringLiteral("Other")},
        IssueStatusChange{utc(2025, 3, 4), QStringLiteral("Loose"), std::nullopt, std::nullopt},
        IssueStatusChange{utc(2025, 3, 5), QStringLiteral("Done"), 3, QStringLiteral("Roadmap")},
    };
    IssueWorkflow onBoard3;
    onBoard3.projectNumber = 3;
    const auto kept = issuewindow::shownStatusChanges(record, onBoard3);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].status, QStringLiteral("Todo"));
    EXPECT_EQ(kept[1].status, QStringLiteral("Done"));
    EXPECT_EQ(issuewindow::shownStatusChanges(record, issuewindow::workflowOrDefault(std::nullopt)), record.statusChanges);
}

// A workflow that is given is used as it is, and the default applies only when there is none.
TEST(IssueWindowFacts, TheDefaultWorkflowIsAnyBoardInProgressWithPullRequests)
{
    const IssueWorkflow workflow = issuewindow::workflowOrDefault(std::nullopt);
    EXPECT_EQ(workflow.projectNumber, std::nullopt);
    EXPECT_EQ(workflow.inProgressStatuses, (QSet<QString>{"In Progress"}));
    EXPECT_TRUE(workflow.fallBackToPullRequests);
    IssueWorkflow own;
    own.projectNumber = 9;
    EXPECT_EQ(issuewindow::workflowOrDefault(own).projectNumber, 9);
}
