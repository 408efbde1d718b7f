// The window's numbers by week, person and repository, the size risk of each repository, and the
// opened totals from the stored weekly counts.
#include "metrics/DeliveryBreakdowns.h"

#include "metrics/DeliveryFixtures.h"
#include "metrics/PullRequestTiming.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Durations in these tests are in seconds.
constexpr qint64 hour = 3600;
constexpr qint64 day = 86400;
const IsoCalendar utcCalendar{};

TEST(DeliveryBreakdownsTest, OpenedTotalsOfTheWindowAndOfTheComparisonMeetWithoutOverlap)
{
    // Each week's count is a different power of two, so a wrong sum shows exactly which weeks were
    // added or missed.
    const QMap<QDateTime, qint64> allWeeks{{utc(2025, 4, 21), 1}, {utc(2025, 4, 28), 2}, {utc(2025, 5, 5), 4},
                                           {utc(2025, 5, 12), 8}, {utc(2025, 5, 19), 16}};
    const QDateTime windowStart = utc(2025, 5, 7, 12);  // a Wednesday
    const QDateTime windowEnd = utc(2025, 5, 23, 12);   // a Friday
    const QDateTime comparisonStart = utc(2025, 4, 23, 12);
    // The window opens on a Wednesday, but the stored counts are per whole week, so the sum has to
    // begin at that week's Monday.
    const QDateTime firstWeek = utcCalendar.weekStart(windowStart);
    ASSERT_EQ(firstWeek, utc(2025, 5, 5));

    EXPECT_EQ(sumOpenedPerWeek(allWeeks, firstWeek, windowEnd), 4 + 8 + 16);
    // The comparison stops where the window's first week starts, and that end is exclusive. The
    // week of 5 May is therefore counted once, in the window, although the window itself opens two
    // days later.
    EXPECT_EQ(sumOpenedPerWeek(allWeeks, utcCalendar.weekStart(comparisonStart), firstWeek), 1 + 2);

    QMap<QDateTime, qint64> mayOnly = allWeeks;
    mayOnly.remove(utc(2025, 4, 21));
    mayOnly.remove(utc(2025, 4, 28));
    // No stored week in the range gives no value, not 0. Otherwise weeks that were never counted
    // would look like weeks in which nothing was opened.
    EXPECT_EQ(sumOpenedPerWeek(mayOnly, utcCalendar.weekStart(comparisonStart), firstWeek), std::nullopt);
    EXPECT_EQ(sumOpenedPerWeek(mayOnly, firstWeek, windowEnd), 28);
    EXPECT_EQ(sumOpenedPerWeek({}, firstWeek, windowEnd), std::nullopt);
    EXPECT_EQ(sumOpenedPerWeek({{utc(2025, 4, 21), 0}}, utc(2025, 4, 21), firstWeek), 0) << "a stored 0 is a count";
}

TEST(DeliveryBreakdownsTest, WeeksRunFromTheMondayOfTheWindowStartThroughItsEnd)
{
    // Window Wednesday 4 March 2026 to Monday 16 March 00:00: that Monday is still a row.
    const QDateTime start = utc(2026, 3, 4, 10);
    // Exactly the start of a week. The last week is the one holding this instant, so it gets a row
    // even though none of its time has passed.
    const QDateTime end = utc(2026, 3, 16);
    const QList<MetricPullRequest> coverage{PR("mon", 0).merged(utc(2026, 3, 2, 8)),
                                            PR("tue", 0).created(utc(2026, 3, 2)).merged(utc(2026, 3, 3, 8)),
                                            PR("next", 0).created(utc(2026, 3, 9)).merged(utc(2026, 3, 9, 2))};
    // Only the week of 9 March has a stored count, and it is 0. That separates the two results
    // below: no value for a week without a count, 0 for the one with it.
    const QList<WeekMetrics> weeks = makeWeekMetrics(coverage, start, end, {{utc(2026, 3, 9), 0}}, utcCalendar);
    ASSERT_EQ(weeks.size(), 3);
    EXPECT_EQ(weeks[0].start, utc(2026, 3, 2));
    EXPECT_EQ(weeks[0].merged, 2) << "the Monday and Tuesday before the window start count";
    EXPECT_EQ(weeks[0].opened, std::nullopt);
    EXPECT_EQ(weeks[0].cycleTime.count, 2);
    EXPECT_EQ(weeks[1].opened, 0);
    EXPECT_EQ(weeks[1].merged, 1);
    EXPECT_EQ(weeks[2].start, end);
    EXPECT_EQ(weeks[2].merged, 0);
    // A week without merges still gets a row, with an empty statistic, so the rows stay
    // continuous.
    EXPECT_EQ(weeks[2].cycleTime, DurationStat{});
}

TEST(DeliveryBreakdownsTest, PersonRowsCountAuthoringAndReviewingAndSortWithTies)
{
    // Newest first, as the window's merged list is.
    const QList<MetricPullRequest> merged{
        PR("a3", 3 * day).author("bea"),
        PR("a2", 2 * day).author("bea").approve("Cy", hour).comment("Cy", 2 * day + hour).approve("dee", 3 * hour),
        PR("a1", day).author("Bea"),
        PR("x", day).noAuthor().approve("dee", hour),
    };
    // Not in the map of known people below, so the row can take the picture from nowhere but the
    // pull request.
    Person outsider{"bea", std::nullopt, QUrl("https://avatars.example/bea.png")};
    QList<MetricPullRequest> withPicture = merged;
    withPicture[0].author = outsider;
    // A reviewer counts once for each pull request: Cy both approves and comments on a2 and gets
    // 1. The pull request without an author still credits dee, who reaches 2 with it.
    const QHash<QString, qint64> given = countReviewsGiven(withPicture, std::nullopt);
    EXPECT_EQ(given, (QHash<QString, qint64>{{"Cy", 1}, {"dee", 2}}));

    const QHash<QString, Person> people{{"dee", Person{"dee", QStringLiteral("Dee"), std::nullopt}}};
    // The order goes by merged plus reviews given, highest first, then by login. Logins are told
    // apart by case, so "bea" with two merges and "Bea" with one are separate rows.
    const QList<PersonMetrics> rows = makePersonMetrics(withPicture, given, people, {"person:Cy"});
    QStringList order;
    for (const PersonMetrics &r : rows)
        order.append(r.person.login + '=' + QString::number(r.merged + r.reviewsGiven));
    // bea and dee tie at 2; Bea has 1. Cy is hidden; the authorless pull request makes no row.
    EXPECT_EQ(order, (QStringList{"bea=2", "dee=2", "Bea=1"}));
    EXPECT_EQ(rows[0].person, outsider) << "an outsider is named by their newest pull request";
    // Of bea's two pull requests only a2 was reviewed; the other adds no duration rather than a
    // zero.
    EXPECT_EQ(rows[0].timeToFirstReview.count, 1);
    EXPECT_EQ(rows[1].person.name, QStringLiteral("Dee"));
    EXPECT_EQ(rows[1].merged, 0);
    EXPECT_EQ(rows[1].cycleTime, DurationStat{});

    // Scoped to a team, only the members' reviews count.
    EXPECT_EQ(countReviewsGiven(merged, QSet<QString>{"dee"}), (QHash<QString, qint64>{{"dee", 2}}));
}

TEST(DeliveryBreakdownsTest, RepoRowsMostMergedFirstThenByName)
{
    const QList<MetricPullRequest> merged{PR("1").repo("acme/b"), PR("2").repo("acme/B"), PR("3").repo("acme/a"),
                                          PR("4").repo("acme/c"), PR("5").repo("acme/c")};
    QStringList order;
    for (const RepoMetrics &r : makeRepoMetrics(merged))
        order.append(r.repo);
    // Two merges put acme/c first. The others tie at one and sort by character code, where the
    // capital B comes before a.
    EXPECT_EQ(order, (QStringList{"acme/c", "acme/B", "acme/a", "acme/b"}));
}

TEST(DeliveryBreakdownsTest, RepoRisksJudgeLargeChangesAgainstAllOfTheRepository)
{
    // Large means more than 400 lines: 400 in acme/small is not, 401 in acme/api is. A large
    // change is rushed when no approval came or it came too soon after ready; w1, a1 and a2 have
    // no approval at all.
    const QList<MetricPullRequest> merged{
        PR("w1").repo("acme/web").size(900),
        PR("w2").repo("acme/web").size(500).ready(hour).approve("bob", hour + 20 * 60),
        PR("w3").repo("acme/web").size(20),
        PR("w4").repo("acme/web").size(10),
        PR("s1").repo("acme/small").size(400),
        PR("a1").repo("acme/api").size(401),
        PR("a2").repo("acme/api").size(402),
    };
    const QList<RepoRisk> risks = makeRepoRisks(merged);
    ASSERT_EQ(risks.size(), 2) << "a repository without 401 lines has no row";
    EXPECT_EQ(risks[0].repo, "acme/api");
    EXPECT_EQ(risks[0].rushed.size(), 2);
    // With an even number of sizes the upper middle is taken, not the average: 401 and 402 give
    // 402.
    EXPECT_EQ(risks[0].medianSize, 402);
    EXPECT_EQ(risks[1].repo, "acme/web");
    EXPECT_EQ(risks[1].large, 2);
    ASSERT_EQ(risks[1].rushed.size(), 1);
    EXPECT_EQ(risks[1].rushed[0].id, "w1") << "approved twenty minutes after ready is not rushed";
    // The small changes are part of the median as well. Over the two large ones alone it would be
    // 900.
    EXPECT_EQ(risks[1].medianSize, 500) << "sizes 10, 20, 500, 900: the upper middle";

    // One rushed of five large comes after two of two, before one of three.
    QList<MetricPullRequest> ordered;
    // Every change here has 1000 lines, so all are large. The first ones, as many as rushed says,
    // get no approval; the rest are approved after an hour and do not count as rushed.
    const auto add = [&](const QString &repo, int large, int rushed) {
        for (int i = 0; i < large; ++i) {
            PR pr(repo + QString::number(i));
            pr.repo(repo).size(1000);
            if (i >= rushed)
                pr.approve("bob", hour);
            ordered.append(pr);
        }
    };
    add("acme/five", 5, 1);
    add("acme/three", 3, 1);
    add("acme/two", 2, 2);
    QStringList order;
    for (const RepoRisk &r : makeRepoRisks(ordered))
        order.append(r.repo);
    // Sorted by the number of rushed changes, then by the number of large ones, both highest
    // first. The share does not matter: one of five comes before one of three.
    EXPECT_EQ(order, (QStringList{"acme/two", "acme/five", "acme/three"}));
}

TEST(DeliveryBreakdownsTest, SummariesByKeyGiveCountAndMedianCycleTime)
{
    const QList<MetricPullRequest> merged{PR("1", hour).repo("acme/web"), PR("2", 3 * hour).repo("acme/web"),
                                          PR("3", hour).repo("acme/api").noAuthor()};
    const QMap<QString, MergedCount> byRepo
        = summarizeMergedByKey(merged, [](const MetricPullRequest &pr) { return pr.repo; });
    // Cycle times of one and three hours give two: an even count of durations is averaged here,
    // unlike the sizes above.
    EXPECT_EQ(byRepo.value("acme/web"), (MergedCount{2, double(2 * hour)}));
    EXPECT_EQ(byRepo.value("acme/api"), (MergedCount{1, double(hour)}));
    // The key function is called for pull requests without an author too, so it has to check
    // before reading the login. Those are grouped under the key it returns for them and not
    // dropped.
    const QMap<QString, MergedCount> byAuthor = summarizeMergedByKey(
        merged, [](const MetricPullRequest &pr) { return pr.author ? pr.author->login : QString(); });
    EXPECT_EQ(byAuthor.value(QString()).count, 1);
}

} // namespace
