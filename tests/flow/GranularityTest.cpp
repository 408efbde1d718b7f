// Bucket starts, the next bucket, axis labels, and the opened and closed counts per bucket.
#include "flow/IssueMetrics.h"

#include "FlowFixtures.h"

#include <gtest/gtest.h>

using namespace flowfixtures;

namespace {
// Keeps the bucket boundaries independent of the time zone of the machine running the tests.
const IsoCalendar kUtc{QTimeZone::utc()};
}

TEST(Granularity, BucketsStartOnTheirCalendarBoundary)
{
    struct Case
    {
        Granularity granularity;
        const char *date;
        const char *start;
        const char *next;
    };
    // 14 May 2025 is a Wednesday, so its week starts on Monday the 12th. The second quarter row
    // takes the last hour of the year: the quarter still starts on 1 October, and the next one has
    // to roll over into 2026.
    const QList<Case> cases{
        {Granularity::Day, "2025-05-15T13:00:00Z", "2025-05-15T00:00:00Z", "2025-05-16T00:00:00Z"},
        {Granularity::Week, "2025-05-14T13:00:00Z", "2025-05-12T00:00:00Z", "2025-05-19T00:00:00Z"},
        {Granularity::Month, "2025-05-15T13:00:00Z", "2025-05-01T00:00:00Z", "2025-06-01T00:00:00Z"},
        {Granularity::Quarter, "2025-05-15T13:00:00Z", "2025-04-01T00:00:00Z", "2025-07-01T00:00:00Z"},
        {Granularity::Quarter, "2025-12-31T23:00:00Z", "2025-10-01T00:00:00Z", "2026-01-01T00:00:00Z"},
        {Granularity::Year, "2025-05-15T13:00:00Z", "2025-01-01T00:00:00Z", "2026-01-01T00:00:00Z"},
    };
    for (const Case &c : cases) {
        const QDateTime start = granularity::bucketStart(c.granularity, at(c.date), kUtc);
        EXPECT_EQ(start, at(c.start)) << c.date;
        // nextBucket is given the computed start, not the original date, so each row also checks
        // that the two functions work in sequence, as when stepping through a range.
        EXPECT_EQ(granularity::nextBucket(c.granularity, start, kUtc), at(c.next)) << c.date;
    }
}

TEST(Granularity, BucketStartsFollowTheCalendarsZone)
{
    const IsoCalendar berlin{QTimeZone("Europe/Berlin")};
    // 23:30 UTC on 31 March is already 1 April in Berlin.
    EXPECT_EQ(granularity::bucketStart(Granularity::Month, at("2025-03-31T23:30:00Z"), berlin),
              at("2025-03-31T22:00:00Z"));
    // Across the clock change, a day is still a day of the wall clock.
    EXPECT_EQ(granularity::nextBucket(Granularity::Day, at("2025-03-29T23:00:00Z"), berlin), at("2025-03-30T22:00:00Z"));
}

TEST(Granularity, RawValuesAndLabels)
{
    EXPECT_EQ(granularity::fromRawValue(QStringLiteral("Quarter")), Granularity::Quarter);
    EXPECT_EQ(granularity::fromRawValue(QStringLiteral("quarter")), std::nullopt);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime start = at("2025-04-01T00:00:00Z");
    const QTimeZone utc = QTimeZone::utc();
    // The order of day and month comes from the locale, while the zone is passed separately to
    // place the instant on a calendar day.
    EXPECT_EQ(granularity::axisLabel(Granularity::Week, start, british, utc), QStringLiteral("1 Apr"));
    EXPECT_EQ(granularity::axisLabel(Granularity::Week, start, QLocale(QLocale::English, QLocale::UnitedStates), utc),
              QStringLiteral("Apr 1"));
    // The axis shortens the year to two digits for months and quarters; the readout and the year
    // axis write it in full.
    EXPECT_EQ(granularity::axisLabel(Granularity::Month, start, british, utc), QStringLiteral("Apr 25"));
    EXPECT_EQ(granularity::axisLabel(Granularity::Quarter, start, british, utc), QStringLiteral("Q2 25"));
    EXPECT_EQ(granularity::readoutLabel(Granularity::Quarter, start, british, utc), QStringLiteral("Q2 2025"));
    EXPECT_EQ(granularity::axisLabel(Granularity::Year, start, british, utc), QStringLiteral("2025"));
}

TEST(IssueBuckets, AWednesdayWindowStartsItsWeeksOnTheMondayBefore)
{
    // Now is Wednesday 21 May 10:00; 14 days back is Wednesday 7 May.
    const QDateTime now = at("2025-05-21T10:00:00Z");
    QMap<QString, IssueRecord> issues;
    // Issues are keyed by their own id, as the metrics expect them in the map.
    const auto add = [&](IssueRecord record) { issues.insert(record.id, record); };
    add(issue(QStringLiteral("I1"), "2025-05-05T09:00:00Z"));                         // the Monday before
    add(issue(QStringLiteral("I2"), "2025-05-13T09:00:00Z", "2025-05-14T09:00:00Z")); // same bucket
    add(issue(QStringLiteral("I3"), "2025-04-01T09:00:00Z", "2025-05-19T00:00:00Z")); // closed at a boundary
    const IssueMetrics metrics(issues, MetricsWindow{14}, std::nullopt, OrgConfig{}, now, kUtc);
    const QList<IssueMetrics::Bucket> buckets = metrics.buckets(Granularity::Week, now, kUtc);
    using B = IssueMetrics::Bucket;
    // Each row holds the start, opened, closed and open at the end. I1 was opened before the
    // window began but counts, because the first bucket reaches back to Monday. I3 closes at the
    // very instant between two buckets: its close is counted in the later one, yet it is no longer
    // open at the end of the earlier one, which leaves only I1 there.
    EXPECT_EQ(buckets, (QList<B>{{at("2025-05-05T00:00:00Z"), 1, 0, 2},
                                 {at("2025-05-12T00:00:00Z"), 1, 1, 1},
                                 {at("2025-05-19T00:00:00Z"), 0, 1, 1}}));
}

TEST(IssueBuckets, AnEndOnABoundaryGivesAFinalBucketAtThatInstant)
{
    const QDateTime now = at("2025-05-19T00:00:00Z");
    QMap<QString, IssueRecord> issues;
    issues.insert(QStringLiteral("I1"), issue(QStringLiteral("I1"), "2025-05-18T09:00:00Z"));
    const IssueMetrics metrics(issues, MetricsWindow{7}, std::nullopt, OrgConfig{}, now, kUtc);
    const QList<IssueMetrics::Bucket> buckets = metrics.buckets(Granularity::Week, now, kUtc);
    // Seven days back is Monday 12 May, so there is one full week and then the bucket that starts
    // at now. That last one has no length, but still reports the issue that is open.
    ASSERT_EQ(buckets.size(), 2);
    EXPECT_EQ(buckets.last(), (IssueMetrics::Bucket{now, 0, 0, 1}));
    EXPECT_EQ(buckets.first().openAtEnd, 1);

    const IssueMetrics empty({}, MetricsWindow{7}, std::nullopt, OrgConfig{}, now, kUtc);
    const QList<IssueMetrics::Bucket> days = empty.buckets(Granularity::Day, now, kUtc);
    // From 12 May to 19 May with both ends included makes eight days, not seven. Buckets are
    // produced even when there are no issues, so a chart keeps its axis.
    EXPECT_EQ(days.size(), 8);
    EXPECT_TRUE(std::all_of(days.begin(), days.end(), [](const IssueMetrics::Bucket &b) { return b.opened + b.closed + b.openAtEnd == 0; }));
}
