// Putting issues on a board: the mutation against the simulated GitHub (what it confirms and how a
// refusal reads), and the run of writes with its failures, its stop and its summary.
#include "boards/BoardWrites.h"
#include "boards/BulkWrite.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "github/APIError.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Google Test wants its environments registered before the tests run, which the initialiser of a
// global does. The framework owns the object; the pointer is kept only to have something to
// initialise.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

//! A board of acme and two of its issues, as the simulated GitHub names them.
struct Targets
{
    QString board;
    QStringList issues;
};

// Fetches the first board and up to two open issues in one query. Missing data does not fail here:
// it leaves the id empty or the list short, and SetUp checks for both.
Targets targets(GitHubSim &sim, const QString &token)
{
    const auto reply = sim.graphql(
        QStringLiteral("query { organization(login: \"acme\") { projectsV2(first: 1) { nodes { id } } } "
                       "search(query: \"org:acme is:issue is:open\", type: ISSUE, first: 2) { nodes { ... on Issue { id } } } }"),
        {}, token);
    const QJsonObject data = reply.json().value(QStringLiteral("data")).toObject();
    Targets out;
    // Indexing a JSON value that lacks the key or the element gives an undefined value, so a
    // broken chain ends in an empty string.
    out.board = data[QStringLiteral("organization")][QStringLiteral("projectsV2")][QStringLiteral("nodes")][0][QStringLiteral("id")].toString();
    for (const QJsonValue node : data[QStringLiteral("search")][QStringLiteral("nodes")].toArray())
        out.issues.append(node[QStringLiteral("id")].toString());
    return out;
}

class BoardAddTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A failed ASSERT in the base class only returns from the base's SetUp. Without this check
        // the query below would run against a simulator that did not come up.
        if (HasFatalFailure())
            return;
        m_targets = targets(m_sim, m_token);
        ASSERT_FALSE(m_targets.board.isEmpty());
        // The tests take issues 0 and 1 by index, so fewer than two must stop them here.
        ASSERT_EQ(m_targets.issues.size(), 2);
    }

    Targets m_targets;
};

TEST_F(BoardAddTest, GitHubConfirmsTheItemItMade)
{
    // The log may hold earlier requests, such as the query in SetUp. Its length now marks where
    // this test's own begin.
    const qsizetype from = m_sim.requestLog().size();
    const QString item = async::runToCompletion(boardwrites::addToBoard(GitHubAPI(m_token), m_targets.board, m_targets.issues.at(0)));
    EXPECT_TRUE(item.startsWith(u"PVTI_")) << item.toStdString();
    // The same issue again: the board's existing item.
    EXPECT_EQ(async::runToCompletion(boardwrites::addToBoard(GitHubAPI(m_token), m_targets.board, m_targets.issues.at(0))), item);
    // Sent as the mutation it is, with its two variables and no rate-limit block.
    const QList<QJsonObject> sent = m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"));
    // Both adds went out: the second was answered by GitHub and not from anything remembered here.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.first()[QStringLiteral("document")].toString(), boardwrites::addMutation);
    EXPECT_EQ(sent.first()[QStringLiteral("variables")][QStringLiteral("content")].toString(), m_targets.issues.at(0));
}

TEST_F(BoardAddTest, ARefusalFailsWithGitHubsMessageAndANullPayloadIsNoSuccess)
{
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("addProjectV2ItemById")}}));
    // A try block and not EXPECT_THROW, because the message is checked as well. The line after the
    // call is reached only if nothing was thrown.
    try {
        async::runToCompletion(boardwrites::addToBoard(GitHubAPI(m_token), m_targets.board, m_targets.issues.at(1)));
        ADD_FAILURE() << "a refused add passed";
    } catch (const APIError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Resource not accessible by integration"));
    }
    // An unknown issue gets NOT_FOUND beside the null payload.
    EXPECT_THROW(async::runToCompletion(boardwrites::addToBoard(GitHubAPI(m_token), m_targets.board, QStringLiteral("I_none"))),
                 APIError);
    // A payload without errors that names no item is not taken for an add.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("reply"), QStringLiteral("dataNull")}}));
    EXPECT_THROW(async::runToCompletion(boardwrites::addToBoard(GitHubAPI(m_token), m_targets.board, m_targets.issues.at(1))),
                 APIError);
}

// Rows I0, I1 and so on. The number after the letter is the row's index, and
// WhatARunComesToWhereverItStops reads it back from the id.
QList<BulkWrite::Row> rows(int count)
{
    QList<BulkWrite::Row> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("I%1").arg(i), QStringLiteral("Issue %1").arg(i), QStringLiteral("acme/api#%1").arg(i)});
    return out;
}

TEST(BulkWriteTest, AFailedRowSaysSoAndTheOthersAreStillWritten)
{
    QStringList performed;
    // The writer stands in for the real mutation: it notes the order of the calls and fails the
    // middle row by throwing, whose message then becomes that row's error.
    BulkWrite run(rows(3), [&performed](const BulkWrite::Row &row) -> QCoro::Task<> {
        performed.append(row.id);
        if (row.id == u"I1")
            throw BoardWriteError(QStringLiteral("Resource not accessible by integration"));
        co_return;
    });
    // A run that has not started has nothing to sum up.
    EXPECT_TRUE(run.summary().isEmpty());
    async::runToCompletion(run.run());
    // All three ids, in order: the failure of I1 did not keep I2 from being tried.
    EXPECT_EQ(performed, (QStringList{QStringLiteral("I0"), QStringLiteral("I1"), QStringLiteral("I2")}));
    EXPECT_EQ(run.state(0), BulkWrite::RowState::Written);
    EXPECT_EQ(run.state(1), BulkWrite::RowState::Failed);
    EXPECT_EQ(run.error(1), QStringLiteral("Resource not accessible by integration"));
    EXPECT_EQ(run.state(2), BulkWrite::RowState::Written);
    EXPECT_EQ(run.phase(), BulkWrite::Phase::Finished);
    EXPECT_EQ(run.summary(), QStringLiteral("2 done, 1 failed."));
    EXPECT_TRUE(run.summaryIsFailure());
}

TEST(BulkWriteTest, AStopIsHonouredBeforeTheNextRow)
{
    // The writer has to reach the run it is handed to, so it goes through a pointer that is set
    // after construction and before run().
    BulkWrite *self = nullptr;
    QStringList performed;
    BulkWrite run(rows(4), [&](const BulkWrite::Row &row) -> QCoro::Task<> {
        performed.append(row.id);
        if (row.id == u"I1")
            self->requestStop(); // pressed while the second row is written
        co_return;
    });
    self = &run;
    async::runToCompletion(run.run());
    // The stop came during I1, which was still finished and counts as written. I2 and I3 were
    // never begun, hence "2 done, 2 not written".
    EXPECT_EQ(performed, (QStringList{QStringLiteral("I0"), QStringLiteral("I1")}));
    EXPECT_EQ(run.state(1), BulkWrite::RowState::Written);
    EXPECT_EQ(run.state(2), BulkWrite::RowState::Waiting);
    EXPECT_EQ(run.summary(), QStringLiteral("Stopped: 2 done, 2 not written."));
}

TEST(BulkWriteTest, SummariesOfAFullRun)
{
    // Succeeds at once without suspending and holds no state, so both runs can share it.
    const auto fine = [](const BulkWrite::Row &) -> QCoro::Task<> { co_return; };
    BulkWrite one(rows(1), fine);
    async::runToCompletion(one.run());
    // A run of a single row has a sentence of its own, without a count.
    EXPECT_EQ(one.summary(), QStringLiteral("Done on GitHub."));
    BulkWrite three(rows(3), fine);
    async::runToCompletion(three.run());
    EXPECT_EQ(three.summary(), QStringLiteral("All 3 done on GitHub."));
    EXPECT_FALSE(three.summaryIsFailure());
}

TEST(BulkWriteTest, WhatARunComesToWhereverItStops)
{
    // Rows that fail and the row during which Stop is pressed, with what the run says at its end.
    const struct
    {
        int rows;
        QList<int> failing;
        // The row during which Stop is pressed, or none for a run that is left alone.
        std::optional<int> stopDuring;
        QString summary;
        // What summaryIsFailure must say: true as soon as one row failed, stopped or not. Rows
        // left unwritten by a stop are no failure.
        bool red;
    } cases[] = {
        {3, {0, 1, 2}, std::nullopt, QStringLiteral("0 done, 3 failed."), true},
        {5, {0}, 1, QStringLiteral("Stopped: 1 done, 1 failed, 3 not written."), true},
        {5, {}, 1, QStringLiteral("Stopped: 2 done, 3 not written."), false},
        // Stop during the last row: every row was attempted, so the run is complete.
        {1, {}, 0, QStringLiteral("Done on GitHub."), false},
        {3, {}, 2, QStringLiteral("All 3 done on GitHub."), false},
        {3, {2}, 2, QStringLiteral("2 done, 1 failed."), true},
    };
    for (const auto &c : cases) {
        BulkWrite *self = nullptr;
        BulkWrite run(rows(c.rows), [&](const BulkWrite::Row &row) -> QCoro::Task<> {
            const int i = row.id.mid(1).toInt();
            // An empty optional equals no index, so such a run is never stopped. The stop comes
            // before the throw, so that one row can do both, as row 2 does in the last case.
            if (c.stopDuring == i)
                self->requestStop();
            if (c.failing.contains(i))
                throw BoardWriteError(QStringLiteral("No"));
            co_return;
        });
        self = &run;
        async::runToCompletion(run.run());
        EXPECT_EQ(run.summary(), c.summary);
        EXPECT_EQ(run.summaryIsFailure(), c.red) << c.summary.toStdString();
        // Handled rows are those attempted, failed ones included. With five rows and a stop during
        // row 1 that is 2; without a stop it is the number of rows.
        EXPECT_EQ(run.handled(), c.stopDuring ? *c.stopDuring + 1 : c.rows) << c.summary.toStdString();
    }
}

} // namespace
