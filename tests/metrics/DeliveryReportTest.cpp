// The report that keeps a window's numbers current: one computation per change of its inputs, none
// for an unchanged one, and a result whose inputs changed meanwhile never shown.
#include "metrics/DeliveryReport.h"

#include "foundation/Memory.h"
#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

using namespace fixtures;

namespace {

// The clock stands still at 19 March noon and `changes` counts the signals, so a test can tell one
// computation from two. `history` is declared before `report` and therefore destroyed after it,
// since the report is given its address.
class DeliveryReportTest : public ::testing::Test
{
protected:
    DeliveryReportTest()
    {
        report.setClock([] { return utc(2026, 3, 19, 12); });
        report.setCalendar(IsoCalendar{});
        QObject::connect(&report, &DeliveryReport::numbersChanged, [this] { ++changes; });
        history.pullRequests.insert("a", PR("a").merged(utc(2026, 3, 10)));
        history.pullRequests.insert("b", PR("b").merged(utc(2026, 3, 16)).author("bob"));
    }

    //! Runs whatever is queued: the start of a computation, the delivery of a finished one.
    static void drain()
    {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        // The finished result reaches this thread as an event, so without a second pass numbers()
        // would still be the old one.
        QCoreApplication::processEvents();
    }

    MetricsHistory history = MetricsHistory::empty("acme", utc(2026, 1, 1));
    DeliveryReport report;
    int changes = 0;
};

// Setters only mark the numbers as out of date; the computation starts from the event loop and
// sees the last values. Of the two windows set, just the 7 days are computed, and b, merged on 16
// March, is bob's one pull request in them.
TEST_F(DeliveryReportTest, ChangesInOneTurnMakeOneComputation)
{
    report.setHistory(&history, 1);
    report.setWindow(MetricsWindow{14});
    report.setWindow(MetricsWindow{7});
    report.setTeam(Team{"T", "core", "Core", {"bob"}});
    EXPECT_TRUE(report.isComputing());
    EXPECT_EQ(report.numbers(), nullptr) << "nothing computed while painting";
    drain();
    EXPECT_EQ(changes, 1);
    ASSERT_NE(report.numbers(), nullptr);
    EXPECT_EQ(report.numbers()->metrics.window, MetricsWindow{7});
    EXPECT_EQ(report.numbers()->metrics.merged.size(), 1) << "bob's pull request of the last 7 days";
    EXPECT_EQ(report.numbers()->current.merged, 1);
    EXPECT_EQ(report.numbers()->historyRevision, 1u);
    EXPECT_FALSE(report.isComputing());
}

TEST_F(DeliveryReportTest, UnchangedInputsComputeNothing)
{
    report.setHistory(&history, 1);
    report.settle();
    // Holding the pointer keeps this result alive, so the equality below really means the same
    // object and not a reused address.
    const auto first = report.numbers();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(changes, 1);

    report.setHistory(&history, 1);
    // 30 days is the window the report starts with, so this changes nothing.
    report.setWindow(MetricsWindow{30});
    report.setGoals(std::nullopt);
    report.setHiddenKeys({});
    EXPECT_FALSE(report.isComputing());
    drain();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(report.numbers(), first) << "the same result, not a recomputed copy";

    history.pullRequests.remove("a");
    // The address is the same as before; the new revision is what marks the history as changed.
    report.setHistory(&history, 2);
    report.settle();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(report.numbers()->metrics.merged.size(), 1);
}

TEST_F(DeliveryReportTest, AResultWhoseInputsChangedMeanwhileIsDropped)
{
    report.setHistory(&history, 1);
    // A single pass, and not drain(), so that the computation for 30 days has begun but its result
    // has not been delivered when the window changes.
    QCoreApplication::processEvents(); // the first computation starts on a worker
    ASSERT_TRUE(report.isComputing());
    report.setWindow(MetricsWindow{7});
    drain();
    EXPECT_EQ(changes, 1) << "only the newer result is shown";
    EXPECT_EQ(report.numbers()->metrics.window, MetricsWindow{7});
}

TEST_F(DeliveryReportTest, GoalsOfTheTeamInForce)
{
    MetricGoals goals;
    goals.org.mergedPerWeek = 10;
    goals.org.prSizeLines = 300;
    MetricGoals::Targets core;
    core.mergedPerWeek = 0.5;
    // The key matches the team's "core", not its "T" or "Core".
    goals.teams.insert("core", core);
    report.setHistory(&history, 1);
    report.setGoals(goals);
    report.settle();
    ASSERT_EQ(report.numbers()->goals.size(), 2);
    // Two merged against ⌊30 × 10 ÷ 7⌋ = 42.
    EXPECT_EQ(report.numbers()->goals[0].onTrack, false);

    report.setTeam(Team{"T", "core", "Core", {"alice", "bob"}});
    report.settle();
    EXPECT_EQ(report.numbers()->targets.mergedPerWeek, 0.5);
    EXPECT_EQ(report.numbers()->goals[0].onTrack, true) << "two merged against ⌊30 × 0.5 ÷ 7⌋ = 2";
    EXPECT_EQ(changes, 2);
}

TEST_F(DeliveryReportTest, NoHistoryNoNumbers)
{
    report.settle();
    EXPECT_EQ(report.numbers(), nullptr);
    EXPECT_EQ(changes, 0);
    report.setHistory(&history, 1);
    report.settle();
    ASSERT_NE(report.numbers(), nullptr);
    // Taking the history away also clears the numbers and signals it, which is the second change;
    // settling without one at the start signalled nothing.
    report.setHistory(nullptr, 0);
    report.settle();
    EXPECT_EQ(report.numbers(), nullptr);
    EXPECT_EQ(changes, 2);
}

TEST_F(DeliveryReportTest, RecomputeTakesTheTimeAgain)
{
    QDateTime now = utc(2026, 3, 19, 12);
    // Captures the variable by reference, so the test can move the time. The report does not
    // notice that by itself, hence the call to recompute().
    report.setClock([&now] { return now; });
    report.setHistory(&history, 1);
    report.settle();
    EXPECT_EQ(report.numbers()->metrics.merged.size(), 2);
    now = utc(2026, 4, 12);
    report.recompute();
    report.settle();
    EXPECT_EQ(report.numbers()->now, now);
    // 30 days before 12 April is 13 March, so b of the 16th stays.
    EXPECT_EQ(report.numbers()->metrics.merged.size(), 1) << "10 March has left the 30 days";
}

} // namespace

namespace {

// A large window's numbers are many thousands of records, and pages hold them besides the report:
// whoever lets go of them last on the main thread, they are freed on a worker, not in its turn.
TEST_F(DeliveryReportTest, NumbersAreFreedOnAWorkerWhoeverDropsThemLast)
{
    report.setHistory(&history, 1);
    drain();
    ASSERT_NE(report.numbers(), nullptr);
    // get_deleter gives a pointer only if the shared pointer was made with exactly this deleter
    // type, so the check needs no timing.
    EXPECT_NE(std::get_deleter<memory::DeleteOnWorker<DeliveryNumbers>>(report.numbers()), nullptr);
    report.settle();
    report.setWindow(MetricsWindow{7});
    // settle() gets its result by another route than drain(), and that result must carry the same
    // deleter.
    report.settle();
    EXPECT_NE(std::get_deleter<memory::DeleteOnWorker<DeliveryNumbers>>(report.numbers()), nullptr)
        << "settled on the main thread";
}

} // namespace
