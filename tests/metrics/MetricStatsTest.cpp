// The stat records' equality and identities: a summary that differs anywhere is a different
// summary, and the row identities pages list by.
#include "metrics/MetricStats.h"

#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fixtures;

namespace {

TEST(MetricStatsTest, DurationStatsCompareAbsentApartFromZero)
{
    EXPECT_EQ(DurationStat{}, DurationStat{});
    EXPECT_NE((DurationStat{std::nullopt, std::nullopt, 0}), (DurationStat{0.0, std::nullopt, 0}));
    EXPECT_EQ((DurationStat{0.0, -0.0, 1}), (DurationStat{-0.0, 0.0, 1}));
    EXPECT_EQ(qHash(DurationStat{0.0, -0.0, 1}), qHash(DurationStat{-0.0, 0.0, 1}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE((DurationStat{nan, 1.0, 1}), (DurationStat{nan, 1.0, 1}));
    EXPECT_NE((StageSummary{{}, {}, 0.5}), (StageSummary{{}, {}, 0.25}));
}

TEST(MetricStatsTest, SummariesDifferingInAnyFieldAreNotEqual)
{
    DeliverySummary base;
    base.merged = 3;
    base.cycleTime = DurationStat{100.0, 200.0, 3};
    base.opened = 5;
    base.reworkShare = 0.5;

    std::vector<std::pair<const char *, DeliverySummary>> changed;
    const auto variant = [&](const char *what, auto change) {
        DeliverySummary s = base;
        change(s);
        changed.emplace_back(what, s);
    };
    variant("opened", [](DeliverySummary &s) { s.opened = 6; });
    variant("stages", [](DeliverySummary &s) { s.stages[CycleStage::Rework].share = 0.75; });
    variant("rework share", [](DeliverySummary &s) { s.reworkShare = 0.25; });
    variant("unreviewed share", [](DeliverySummary &s) { s.unreviewedShare = 0.0; });
    variant("size", [](DeliverySummary &s) { s.prSizeMedian = 40; });
    variant("answered share", [](DeliverySummary &s) { s.answeredShare = 1.0; });
    variant("repos", [](DeliverySummary &s) { s.repos.insert("acme/web", MergedCount{3, 100.0}); });
    variant("authors", [](DeliverySummary &s) { s.authors.insert("", MergedCount{1, std::nullopt}); });
    variant("time to first review", [](DeliverySummary &s) { s.timeToFirstReview.count = 1; });
    for (const auto &[what, s] : changed)
        EXPECT_NE(s, base) << what;
    DeliverySummary same = base;
    EXPECT_EQ(same, base);
    EXPECT_EQ(qHash(same), qHash(base));
}

TEST(MetricStatsTest, RowIdentities)
{
    const MetricPullRequest pr = PR("PR_1");
    const ReviewRequestOutcome whole{pr, "bob", utc(2026, 3, 2, 9), std::nullopt};
    EXPECT_EQ(whole.id(), QStringLiteral("PR_1-bob-1772442000.0"));
    ReviewRequestOutcome later = whole;
    later.requestedAt = whole.requestedAt.addMSecs(250);
    EXPECT_EQ(later.id(), QStringLiteral("PR_1-bob-1772442000.25"));
    EXPECT_NE(later.id(), whole.id());

    PullRequest open;
    open.id = "PR_9";
    const PendingReview a{open, "bob", utc(2026, 3, 2)};
    const PendingReview b{open, "bob", utc(2026, 3, 3)};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), QStringLiteral("PR_9-bob"));
    EXPECT_NE(a, b);

    const PersonMetrics person{Person{"lin", std::nullopt, std::nullopt}, 1, {}, {}, 0};
    const ReviewerMetrics reviewer{Person{"lin", std::nullopt, std::nullopt}, 0, 0, {}, 0, std::nullopt, 0};
    EXPECT_EQ(person.id(), reviewer.id());
}

} // namespace
