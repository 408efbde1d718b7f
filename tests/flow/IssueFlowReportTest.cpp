// The report keeps the window's numbers: one computation per change of its inputs, none for an
// unchanged one, and a long window worked out on a worker.
#include "flow/IssueFlowReport.h"

#include "FlowFixtures.h"
#include "foundation/Memory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

using namespace flowfixtures;

namespace {

// One issue completed on 10 May, and a report whose clock reads 20 May.
IssueHistory oneCompletedIssue()
{
    IssueHistory history;
    history.issues.insert(QStringLiteral("I1"), issue(QStringLiteral("I1"), "2025-05-01T00:00:00Z", "2025-05-10T00:00:00Z",
                                                      QStringLiteral("COMPLETED")));
    return history;
}

void ready(IssueFlowReport &report)
{
    report.setClock([] { return at("2025-05-20T10:00:00Z"); });
    report.setCalendar(IsoCalendar{QTimeZone::utc()});
}

} // namespace

TEST(IssueFlowReport, ComputesOncePerChangeOfItsInputs)
{
    const IssueHistory history = oneCompletedIssue();
    IssueFlowReport report;
    ready(report);
    QSignalSpy changed(&report, &IssueFlowReport::metricsChanged);
    EXPECT_FALSE(report.metrics());

    report.setHistory(&history, 1);
    report.setWindow(MetricsWindow{30});
    report.settle();
    ASSERT_TRUE(report.metrics());
    EXPECT_EQ(report.metrics()->completed.size(), 1);
    EXPECT_EQ(changed.size(), 1);

    // The same inputs again: nothing to do.
    report.setHistory(&history, 1);
    report.setWindow(MetricsWindow{30});
    report.settle();
    EXPECT_EQ(changed.size(), 1);

    report.setWindow(MetricsWindow{7});
    report.settle();
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(report.metrics()->completed.isEmpty());

    // A year goes to a worker; settle waits for it.
    report.setWindow(MetricsWindow{365});
    EXPECT_TRUE(report.isComputing());
    report.settle();
    EXPECT_FALSE(report.isComputing());
    EXPECT_EQ(report.metrics()->completed.size(), 1);
    EXPECT_EQ(changed.size(), 3);

    report.setHistory(nullptr, 0);
    EXPECT_FALSE(report.metrics());
    EXPECT_EQ(changed.size(), 4);
}

TEST(IssueFlowReport, AMonthIsWorkedOutOnAWorkerToo)
{
    const IssueHistory history = oneCompletedIssue();
    IssueFlowReport report;
    ready(report);
    // A month, the longest window once worked out where it was asked for.
    report.setHistory(&history, 1);
    report.setWindow(MetricsWindow{30});
    // The computation starts in the turn after the change; the numbers arrive from the worker in a
    // later one, never within it.
    QCoreApplication::sendPostedEvents(&report, QEvent::MetaCall);
    EXPECT_TRUE(report.isComputing());
    EXPECT_FALSE(report.metrics());
    report.settle();
    ASSERT_TRUE(report.metrics());
    EXPECT_EQ(report.metrics()->completed.size(), 1);
}

//! The report's numbers of the last 90 days of `history`, worked out.
void settledOver90Days(IssueFlowReport &report, const IssueHistory &history)
{
    ready(report);
    report.setHistory(&history, 1);
    report.setWindow(MetricsWindow{90});
    report.settle();
}

// A long window's numbers are thousands of issues' spans, and the page holds them besides the
// report: whoever lets go of them last on the main thread, they are freed on a worker.
TEST(IssueFlowReport, NumbersAreFreedOnAWorkerWhoeverDropsThemLast)
{
    const IssueHistory history = oneCompletedIssue();
    IssueFlowReport report;
    settledOver90Days(report, history);
    ASSERT_TRUE(report.metrics());
    // The figures share the numbers' life; both go when the last holder of either lets go.
    ASSERT_TRUE(report.figures());
    const auto deleterOf = [](const auto &shared) {
        return std::get_deleter<memory::DeleteOnWorker<IssueFlowReport::Result>>(shared);
    };
    EXPECT_NE(deleterOf(report.metrics()), nullptr);
    EXPECT_NE(deleterOf(report.figures()), nullptr);
}

// The chart's buckets, the breakdown's rows and the order choices the page shows are worked out
// with the numbers, on the worker, for every granularity and grouping the page can switch to.
TEST(IssueFlowReport, WorksOutWhatThePageShowsWithTheNumbers)
{
    const IssueHistory history = oneCompletedIssue();
    IssueFlowReport report;
    settledOver90Days(report, history);
    ASSERT_TRUE(report.metrics());
    ASSERT_TRUE(report.figures());
    const IssueMetrics &metrics = *report.metrics();
    const IssueFlowFigures &figures = *report.figures();
    for (const Granularity granularity : granularity::all) {
        const QList<IssueMetrics::Bucket> expected = metrics.buckets(granularity, at("2025-05-20T10:00:00Z"), IsoCalendar{QTimeZone::utc()});
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(figures.buckets[size_t(granularity)], expected) << granularity::rawValue(granularity).toStdString();
    }
    for (const IssueMetrics::Grouping grouping : issuegrouping::all)
        EXPECT_EQ(figures.groups[size_t(grouping)], metrics.groups(grouping)) << issuegrouping::rawValue(grouping).toStdString();
    EXPECT_EQ(figures.orderOptions, issueflow::orderOptions(metrics));

    report.setHistory(nullptr, 0);
    EXPECT_FALSE(report.metrics());
    EXPECT_FALSE(report.figures());
}
