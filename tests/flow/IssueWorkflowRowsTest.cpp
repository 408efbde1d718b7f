// The issue workflow settings' choices: boards to pick from, status rows with their dots and moves,
// and how a typed status is trimmed.
#include "flow/IssueWorkflowRows.h"

#include <gtest/gtest.h>

namespace {

BoardOption option(const QString &name, std::optional<QString> color)
{
    BoardOption o;
    o.name = name;
    o.color = std::move(color);
    return o;
}

} // namespace

TEST(IssueWorkflowRows, BoardChoicesJoinSeenAndOpenBoardsAndKeepTheChosenOne)
{
    const QList<OrgProject> open{{QStringLiteral("P1"), 7, QStringLiteral("Engineering Roadmap")}};
    EXPECT_EQ(workflowrows::boardChoices(nullptr, &open, 9),
              (QList<IssueMetrics::Board>{{7, QStringLiteral("Engineering Roadmap")}, {9, QStringLiteral("Project 9")}}));
    EXPECT_EQ(workflowrows::boardChoices(nullptr, nullptr, std::nullopt), QList<IssueMetrics::Board>{});
}

TEST(IssueWorkflowRows, RowsComeFromTheBoardElseFromWhatWasSeenAndAlwaysHoldWhatCounts)
{
    using Row = workflowrows::StatusRow;
    const QList<IssueMetrics::StatusCount> seen{{QStringLiteral("in progress"), 12}, {QStringLiteral("Done"), 4}};
    // The board's options in its order, colours by name, the seen count matched ignoring case.
    EXPECT_EQ(workflowrows::statusRows({option(QStringLiteral("Todo"), QStringLiteral("GRAY")),
                                        option(QStringLiteral("In Progress"), QStringLiteral("BLUE")),
                                        option(QStringLiteral("Odd"), QStringLiteral("TEAL")),
                                        option(QStringLiteral("None"), std::nullopt)},
                                       seen, {QStringLiteral("in progress")}),
              (QList<Row>{{QStringLiteral("Todo"), ThemeColor::Gray, std::nullopt},
                          {QStringLiteral("In Progress"), ThemeColor::Blue, 12},
                          {QStringLiteral("Odd"), ThemeColor::Gray, std::nullopt},
                          {QStringLiteral("None"), ThemeColor::Gray, std::nullopt}}));
    // No board: what was seen, then the counting statuses nobody named.
    EXPECT_EQ(workflowrows::statusRows({}, seen, {QStringLiteral("Review"), QStringLiteral("In Progress")}),
              (QList<Row>{{QStringLiteral("in progress"), std::nullopt, 12},
                          {QStringLiteral("Done"), std::nullopt, 4},
                          {QStringLiteral("Review"), std::nullopt, std::nullopt}}));
    // Nothing synced and the default workflow: the one row, without moves.
    EXPECT_EQ(workflowrows::statusRows({}, {}, {QStringLiteral("In Progress")}),
              (QList<Row>{{QStringLiteral("In Progress"), std::nullopt, std::nullopt}}));
    EXPECT_EQ(workflowrows::statusRows({}, {}, {}), QList<Row>{});
    EXPECT_EQ(workflowrows::movesText({QStringLiteral("x"), std::nullopt, 1}), QStringLiteral("1 moves"));
}

TEST(IssueWorkflowRows, TypedStatusesLoseSpacesAndTabsOnly)
{
    EXPECT_EQ(workflowrows::typedStatus(QStringLiteral("  In Review\t")), QStringLiteral("In Review"));
    EXPECT_EQ(workflowrows::typedStatus(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(workflowrows::typedStatus(QStringLiteral("\nx\n")), QStringLiteral("\nx\n"));
}
