// The checks of a workflow board: which issues each lists and in what order, the fix labels and
// done statuses, and the tick keys.
#include "boardtools/BoardChecks.h"

#include "boards/BoardModel.h"
#include "flow/FlowFixtures.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace flowfixtures;
using Flag = IssueSignals::Flag;

namespace {

const QDateTime kNow = at("2025-05-20T12:00:00Z");

OrgConfig configWithBoard(std::optional<int> board = 4)
{
    OrgConfig config;
    IssueWorkflow workflow;
    workflow.projectNumber = board;
    config.set(IssueWorkflowSettings{workflow});
    return config;
}

IssueRecord onStatus(const QString &id, qint64 number, const QString &repo, const QString &status)
{
    IssueRecord record = issue(id, "2025-05-01T12:00:00Z");
    record.number = number;
    record.repo = repo;
    record.statusChanges = {move("2025-05-02T12:00:00Z", status, 4)};
    return record;
}

QMap<Flag, QStringList> listed(const boardchecks::CheckGroups &checks)
{
    QMap<Flag, QStringList> out;
    for (const boardchecks::CheckGroup &group : checks.groups) {
        for (const IssueRecord &record : group.issues)
            out[group.flag].append(record.id);
    }
    return out;
}

Board statusBoard(QStringList options)
{
    Board board;
    BoardField status;
    status.name = QStringLiteral("Status");
    status.dataType = QStringLiteral("SINGLE_SELECT");
    for (const QString &name : options)
        status.options.append(BoardOption{name, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    board.boardFields = {status};
    return board;
}

} // namespace

TEST(BoardChecks, ListEachFlaggedIssueUnderItsChecksHighestNumberFirst)
{
    IssueHistory history;
    const auto add = [&history](IssueRecord record) { history.issues.insert(record.id, record); };
    add(onStatus(QStringLiteral("I1"), 7, QStringLiteral("acme/web"), QStringLiteral("Done")));
    add(onStatus(QStringLiteral("I2"), 12, QStringLiteral("acme/api"), QStringLiteral("Done")));
    add(onStatus(QStringLiteral("I3"), 3, QStringLiteral("acme/legacy"), QStringLiteral("Done")));
    IssueRecord quietReview = onStatus(QStringLiteral("I4"), 4, QStringLiteral("acme/api"), QStringLiteral("In Review"));
    add(quietReview);
    IssueRecord closed = onStatus(QStringLiteral("I5"), 5, QStringLiteral("acme/api"), QStringLiteral("In Progress"));
    closed.closedAt = at("2025-05-03T12:00:00Z");
    closed.stateReason = QStringLiteral("COMPLETED");
    add(closed);
    IssueRecord notPlanned = closed;
    notPlanned.id = QStringLiteral("I6");
    notPlanned.stateReason = QStringLiteral("NOT_PLANNED");
    add(notPlanned);
    IssueRecord offBoard = issue(QStringLiteral("I8"), "2025-05-01T12:00:00Z");
    offBoard.statusChanges = {move("2025-05-02T12:00:00Z", QStringLiteral("Done"), 9)};
    IssueLinkedPullRequest merged = linked("2025-05-02T12:00:00Z", QStringLiteral("MERGED"));
    merged.mergedAt = at("2025-05-03T12:00:00Z");
    offBoard.linkedPullRequests = {merged};
    add(offBoard);

    OrgConfig config = configWithBoard();
    config.excludedRepos.insert(QStringLiteral("acme/legacy"));
    const boardchecks::CheckGroups checks = boardchecks::checkGroups(config, &history, kNow);

    ASSERT_EQ(checks.groups.size(), 5);
    const QMap<Flag, QStringList> lists = listed(checks);
    EXPECT_EQ(lists.value(Flag::doneButOpen), (QStringList{"I2", "I1"})) << "12 of one repository before 7 of another";
    EXPECT_EQ(lists.value(Flag::quiet), QStringList());
    EXPECT_EQ(lists.value(Flag::reviewWithoutPR), QStringList{"I4"});
    EXPECT_EQ(lists.value(Flag::closedNotDone), QStringList{"I5"});
    EXPECT_EQ(lists.value(Flag::mergedNotDone), QStringList{"I8"}) << "no status on the workflow board";
    EXPECT_EQ(checks.total, 5);

    config.focusRepos = NameSet{QStringLiteral("acme/web")};
    EXPECT_EQ(boardchecks::checkGroups(config, &history, kNow).total, 1);
}

TEST(BoardChecks, NothingWithoutAWorkflowBoardOrHistory)
{
    EXPECT_TRUE(boardchecks::checkGroups(OrgConfig{}, nullptr, kNow).groups.isEmpty());
    EXPECT_TRUE(boardchecks::checkGroups(configWithBoard(std::nullopt), nullptr, kNow).groups.isEmpty());
    const boardchecks::CheckGroups empty = boardchecks::checkGroups(configWithBoard(), nullptr, kNow);
    EXPECT_EQ(empty.groups.size(), 5);
    EXPECT_EQ(empty.total, 0);
}

TEST(BoardChecks, DoneStatusesAndFixLabels)
{
    const struct
    {
        QStringList options;
        std::optional<QString> done;
    } cases[] = {
        {{"To do", "In Progress", "Shipped", "Done"}, QStringLiteral("Shipped")},
        {{"To do", "Completed"}, QStringLiteral("Completed")},
        {{"To do", "Closed"}, std::nullopt},
        {{"To do", "Undone", "Not done", "Done"}, QStringLiteral("Done")},
        {{"To do", "Not done"}, std::nullopt},
        {{"To do", "Doing"}, std::nullopt},
    };
    for (const auto &c : cases) {
        const Board board = statusBoard(c.options);
        EXPECT_EQ(boardchecks::doneStatusName(&board), c.done) << c.options.join(u',').toStdString();
    }
    EXPECT_EQ(boardchecks::doneStatusName(nullptr), std::nullopt);

    EXPECT_EQ(boardchecks::fixLabel(Flag::mergedNotDone, std::nullopt), QStringLiteral("Move to Done"));
    EXPECT_EQ(boardchecks::fixLabel(Flag::closedNotDone, QStringLiteral("Shipped")), QStringLiteral("Move to Shipped"));
    EXPECT_EQ(boardchecks::fixLabel(Flag::doneButOpen, std::nullopt), QStringLiteral("Close"));
    EXPECT_EQ(boardchecks::fixLabel(Flag::quiet, std::nullopt), std::nullopt);
    EXPECT_EQ(boardchecks::checkExplanation(Flag::reviewWithoutPR), QStringLiteral("In a review status with no open PR"));
}

TEST(BoardChecks, TickKeysBelongToOneCheck)
{
    const IssueRecord record = issue(QStringLiteral("I1"), "2025-05-01T12:00:00Z");
    const IssueRecord other = issue(QStringLiteral("I2"), "2025-05-01T12:00:00Z");
    EXPECT_EQ(boardchecks::tickKey(Flag::mergedNotDone, record), QStringLiteral("PR merged, not doneI1"));
    const QSet<QString> unticked{boardchecks::tickKey(Flag::mergedNotDone, record)};
    EXPECT_EQ(boardchecks::tickedIssues(Flag::mergedNotDone, {record, other}, unticked).size(), 1);
    EXPECT_EQ(boardchecks::tickedIssues(Flag::doneButOpen, {record, other}, unticked).size(), 2);
    EXPECT_EQ((boardchecks::Fix{Flag::doneButOpen, {}}.id()), QStringLiteral("Done, still open"));
}
