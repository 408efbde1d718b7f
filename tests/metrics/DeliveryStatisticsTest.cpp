// The statistics behind every median: interpolated percentiles of durations, stage summaries with
// their one-minute floor, plain-element sizes, groupings and hidden people.
#include "metrics/DeliveryStatistics.h"

#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

namespace {

// The rank is p × (n − 1), counted from 0, and a fractional rank is interpolated. For 1 to 4 at
// 0.75 it is 2.25, a quarter of the way from 3 to 4, which gives 3.25. The values are passed in
// ascending order; an empty list has no percentile.
TEST(DeliveryStatisticsTest, PercentileInterpolatesBetweenTheNearestRanks)
{
    struct Case
    {
        QList<double> values;
        double p;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{}, 0.5, std::nullopt},
        {{42}, 0.5, 42.0},
        {{42}, 0.75, 42.0},
        {{10, 20}, 0.5, 15.0},
        {{10, 20}, 0.75, 17.5},
        {{1, 2, 3, 4}, 0.5, 2.5},
        {{1, 2, 3, 4}, 0.75, 3.25},
    };
    for (const Case &c : cases)
        EXPECT_EQ(percentile(c.values, c.p), c.expected) << c.values.size() << " values at " << c.p;
}

TEST(DeliveryStatisticsTest, DurationStatSortsItsOwnCopy)
{
    const QList<double> seconds{30, 120, 90};
    // Sorted 30, 90, 120: the median is 90, and rank 1.5 gives 105 for p75.
    EXPECT_EQ(makeDurationStat(seconds), (DurationStat{90.0, 105.0, 3}));
    EXPECT_EQ(seconds, (QList<double>{30, 120, 90})) << "the caller's list keeps its order";
    EXPECT_EQ(makeDurationStat({}), (DurationStat{std::nullopt, std::nullopt, 0}));
}

TEST(DeliveryStatisticsTest, DurationStatReadsTheSamePercentilesAsTheSortedValues)
{
    // Shuffled values with repeats, of every length up to a few dozen: whatever order the values
    // come in, the median and p75 are those of the sorted list.
    for (qsizetype n = 1; n <= 40; ++n) {
        QList<double> values;
        for (qsizetype i = 0; i < n; ++i)
            values.append(double((i * 7919) % 13) * 60.0 + double(i % 3));
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        SCOPED_TRACE(n);
        EXPECT_EQ(makeDurationStat(values), (DurationStat{percentile(sorted, 0.5), percentile(sorted, 0.75), n}));
    }
}

// Stages under 60 seconds stay in `overall` but are left out of `whenItHappens`, and `share` is
// the part that remains. Here 90 and 120 remain, with a median of 105 and a p75 of 90 + 0.75 × 30
// = 112.5.
TEST(DeliveryStatisticsTest, StageSummaryCountsOnlyAMinuteOrMoreAsHappening)
{
    const StageSummary summary = makeStageSummary({30, 90, 120});
    EXPECT_EQ(summary.overall, (DurationStat{90.0, 105.0, 3}));
    EXPECT_EQ(summary.whenItHappens, (DurationStat{105.0, 112.5, 2}));
    EXPECT_DOUBLE_EQ(summary.share, 2.0 / 3.0);

    const StageSummary quick = makeStageSummary({10, 59.999});
    EXPECT_EQ(quick.whenItHappens, DurationStat{});
    // With durations present but all under a minute, the share is a plain zero.
    EXPECT_EQ(quick.share, 0.0);
    EXPECT_EQ(quick.overall.count, 2);

    EXPECT_EQ(makeStageSummary({60}).whenItHappens, (DurationStat{60.0, 60.0, 1})) << "exactly a minute counts";
    EXPECT_EQ(makeStageSummary({}), StageSummary{});
}

// Unlike durations, sizes are not interpolated: the result is an element of the list, at the index
// n × p rounded down. For four sizes that is index 2 for the median and 3 for p75; for three it is
// 1 and 2.
TEST(DeliveryStatisticsTest, SizeStatTakesPlainElementsNeverAverages)
{
    const auto sized = [](std::initializer_list<qint64> sizes) {
        QList<MetricPullRequest> prs;
        // The id is the position in the list, so the ids checked at the end show where each size
        // stood.
        for (const qint64 s : sizes)
            prs.append(PR(QString::number(prs.size())).size(s));
        return prs;
    };
    SizeStat even = makeSizeStat(sized({10, 20, 30, 40}));
    EXPECT_EQ(even.median, 30);
    EXPECT_EQ(even.p75, 40);
    SizeStat odd = makeSizeStat(sized({30, 10, 20}));
    EXPECT_EQ(odd.median, 20);
    EXPECT_EQ(odd.p75, 30);
    SizeStat one = makeSizeStat(sized({7}));
    EXPECT_EQ(one.median, 7);
    EXPECT_EQ(one.p75, 7);
    EXPECT_EQ(makeSizeStat({}), (SizeStat{std::nullopt, std::nullopt, {}}));

    // Large from 401 lines, largest first, equal sizes in input order.
    const SizeStat large = makeSizeStat(sized({400, 500, 401, 900, 500}));
    QStringList ids;
    for (const MetricPullRequest &pr : large.large)
        ids.append(pr.id);
    // 900, then the two of 500 in input order, then 401; the 400 at position 0 is just under the
    // limit.
    EXPECT_EQ(ids, (QStringList{"3", "1", "4", "2"}));
}

TEST(DeliveryStatisticsTest, GroupingsKeepInputOrderInsideEachGroup)
{
    const QList<MetricPullRequest> prs{PR("a").author("bob"), PR("b").noAuthor(), PR("c").author("bob").repo("acme/api"),
                                       PR("d").noAuthor().repo("acme/api")};
    const auto byAuthor = groupPullRequestsByAuthor(prs);
    EXPECT_EQ(byAuthor.size(), 2);
    EXPECT_EQ(byAuthor.value("bob").size(), 2);
    EXPECT_EQ(byAuthor.value("bob").at(1).id, "c");
    EXPECT_EQ(byAuthor.value(QString()).size(), 2) << "no author goes under the empty login";
    const auto byRepo = groupPullRequestsByRepo(prs);
    EXPECT_EQ(byRepo.value("acme/api").at(0).id, "c");
    EXPECT_EQ(byRepo.value("acme/web").at(1).id, "b");

    const IsoCalendar calendar{};
    // s merges in the last minute of Sunday, so it still belongs to the week of Monday 2 March,
    // while n at midnight opens the next. The key is the instant the week starts.
    const QList<MetricPullRequest> weekly{PR("m").merged(utc(2026, 3, 2)), PR("s").merged(utc(2026, 3, 8, 23, 59)),
                                          PR("n").merged(utc(2026, 3, 9))};
    const auto byWeek = groupPullRequestsByWeek(weekly, calendar);
    EXPECT_EQ(byWeek.value(utc(2026, 3, 2)).size(), 2);
    EXPECT_EQ(byWeek.value(utc(2026, 3, 9)).size(), 1);
}

TEST(DeliveryStatisticsTest, HiddenPeopleAreMatchedByTheWholeKeyExactly)
{
    const QSet<QString> logins{"lin", "Lin", "linda"};
    // "Lin" stays because case matters, and "linda" because a key does not match as a prefix.
    EXPECT_EQ(excludingHiddenPeople(logins, {"person:lin"}), (QSet<QString>{"Lin", "linda"}));
    EXPECT_EQ(excludingHiddenPeople(logins, {}), logins);
    EXPECT_EQ(excludingHiddenPeople(logins, {"lin"}), logins) << "a pull request key hides no one";
}

TEST(DeliveryStatisticsTest, PeopleByLoginKeepTheFirstOfARepeatedLogin)
{
    const QList<Person> members{Person{"bob", QStringLiteral("Bob One"), std::nullopt},
                                Person{"bob", QStringLiteral("Bob Two"), std::nullopt}};
    // The order of the members decides, so inserting them one after another without a check would
    // wrongly leave the second name.
    EXPECT_EQ(peopleByLogin(members).value("bob").name, QStringLiteral("Bob One"));
}

} // namespace
