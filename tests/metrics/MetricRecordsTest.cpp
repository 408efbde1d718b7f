// The delivery history's records: the answers worked out from a pull request's reviews, the stored
// form with its alternating weekly counts and its version, and the week arithmetic of the calendar.
#include "metrics/IsoCalendar.h"
#include "metrics/MetricRecords.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Goes down to the second, the finest step the stored form keeps.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// The id is fixed and the fields not set here keep their defaults, so two records built this way
// differ just in the merge time and reviews given.
MetricPullRequest mergedAt(const QDateTime &merged, QList<MetricReview> reviews)
{
    MetricPullRequest pr;
    pr.id = QStringLiteral("PR_1");
    pr.mergedAt = merged;
    pr.reviews = std::move(reviews);
    return pr;
}

const QDateTime merge = utc(2026, 3, 4, 12);

TEST(MetricPullRequestTest, AReviewAtTheMergeCountsAsBeforeItAndOneASecondLaterDoesNot)
{
    // The comparison with the merge time is inclusive, and one second is enough to fall outside
    // it.
    const MetricPullRequest pr = mergedAt(merge, {{"ann", "COMMENTED", merge}, {"bo", "APPROVED", merge.addSecs(1)}});
    EXPECT_EQ(pr.reviewsBeforeMerge(), (QList<MetricReview>{{"ann", "COMMENTED", merge}}));
    EXPECT_EQ(pr.reviewerLogins(), (QStringList{"ann", "bo"})) << "reviews after the merge still name reviewers";
    EXPECT_EQ(pr.finalApproval(), std::nullopt) << "an approval after the merge only is none";
}

TEST(MetricPullRequestTest, TheFinalApprovalIsTheLastApprovalStoredBeforeTheMerge)
{
    const QDateTime early = merge.addSecs(-3600);
    const QDateTime later = merge.addSecs(-60);
    // Asking for changes at 11:59 does not cancel the approval of 11:00: other states are passed
    // over, not treated as a withdrawal.
    EXPECT_EQ(mergedAt(merge, {{"a", "APPROVED", early}, {"b", "CHANGES_REQUESTED", later}}).finalApproval(), early);
    // Stored order decides, not the times.
    EXPECT_EQ(mergedAt(merge, {{"a", "APPROVED", later}, {"b", "APPROVED", early}}).finalApproval(), early);
    EXPECT_EQ(mergedAt(merge, {{"a", "approved", early}}).finalApproval(), std::nullopt) << "letter case matters";
    EXPECT_EQ(mergedAt(merge, {}).finalApproval(), std::nullopt);
}

TEST(MetricPullRequestTest, ReviewerLoginsListEachReviewerOnceInTheOrderOfTheirFirstReview)
{
    // All three reviews carry the same time, so only their place in the list can decide the order.
    // The second one by A adds nothing.
    const MetricPullRequest pr = mergedAt(merge, {{"A", "COMMENTED", merge}, {"B", "APPROVED", merge}, {"A", "APPROVED", merge}});
    EXPECT_EQ(pr.reviewerLogins(), (QStringList{"A", "B"}));
    EXPECT_TRUE(mergedAt(merge, {}).reviewerLogins().isEmpty());
}

TEST(MetricPullRequestTest, EqualityCoversEveryFieldNotOnlyTheId)
{
    MetricPullRequest a = mergedAt(merge, {{"ann", "APPROVED", merge}});
    MetricPullRequest b = a;
    EXPECT_EQ(a, b);
    // Equal records must have equal hashes or a hashed container could not find them again. The
    // unequal pairs below are not checked for different hashes, since those may collide.
    EXPECT_EQ(qHash(a), qHash(b));
    b.reviews.append({"bo", "COMMENTED", merge});
    EXPECT_NE(a, b);
    // Going back to a before each change means that the next inequality comes from one field
    // alone.
    b = a;
    b.author = Person{QStringLiteral("ann"), std::nullopt, std::nullopt};
    EXPECT_NE(a, b);
    b = a;
    b.reviewRequests.append({"bo", merge, std::nullopt});
    MetricPullRequest c = b;
    // The two copies now differ in the removal time only, present in one and absent in the other.
    c.reviewRequests.first().removedAt = merge;
    EXPECT_NE(b, c) << "an absent removal equals only an absent one";
}

// The sample is chosen to reach the special cases of the stored form: a title with quotes to
// escape, a person with one member absent, and one review request with a removal time beside one
// without. The tests below edit its encoded text, so a changed value here can break their search
// patterns.
MetricsHistory sampleHistory()
{
    MetricsHistory history = MetricsHistory::empty(QStringLiteral("acme"), utc(2026, 1, 5));
    history.syncedAt = utc(2026, 3, 9, 10, 15, 30);
    MetricPullRequest pr;
    pr.id = QStringLiteral("PR_kwA");
    pr.number = 7;
    pr.title = QStringLiteral("Speed up \"sync\"");
    pr.url = QUrl(QStringLiteral("https://github.com/acme/web/pull/7"));
    pr.repo = QStringLiteral("acme/web");
    pr.author = Person{QStringLiteral("ann"), std::nullopt, QUrl(QStringLiteral("https://avatars.example/u/1"))};
    pr.createdAt = utc(2026, 3, 2, 9);
    pr.mergedAt = utc(2026, 3, 3, 17);
    pr.firstCommitAt = utc(2026, 3, 1, 22);
    pr.readyAt = utc(2026, 3, 2, 10);
    pr.reviews = {{"bo", "CHANGES_REQUESTED", utc(2026, 3, 2, 12)}, {"bo", "APPROVED", utc(2026, 3, 3, 9)}};
    pr.reviewRequests = {{"bo", utc(2026, 3, 2, 10), std::nullopt}, {"cy", utc(2026, 3, 2, 10), utc(2026, 3, 2, 11)}};
    pr.additions = 120;
    pr.deletions = 7;
    // The key is the record's own id, so the id appears twice in the stored form: as the member
    // name and inside the record.
    history.pullRequests.insert(pr.id, pr);
    history.openedPerWeek.insert(utc(2026, 2, 23), 14);
    history.openedPerWeek.insert(utc(2026, 3, 2), 9);
    return history;
}

// Compares field by field, so that a failure names the part that differs.
void expectSameHistory(const MetricsHistory &a, const MetricsHistory &b)
{
    EXPECT_EQ(a.formatVersion, b.formatVersion);
    EXPECT_EQ(a.orgLogin, b.orgLogin);
    EXPECT_EQ(a.coveredFrom, b.coveredFrom);
    EXPECT_EQ(a.syncedAt, b.syncedAt);
    EXPECT_EQ(a.pullRequests, b.pullRequests);
    EXPECT_EQ(a.openedPerWeek, b.openedPerWeek);
}

TEST(MetricsHistoryFormTest, WritesTheStoredFormAndReadsItBack)
{
    const MetricsHistory history = sampleHistory();
    const QByteArray bytes = json::encode(history);
    // Pins the exact bytes: member order, no spaces, times in UTC with whole seconds. Absent
    // values leave no trace, as in the first review request, which has no removedAt. The weekly
    // counts form one flat array of week start, count, week start, count, in date order because
    // the map is sorted by its keys.
    EXPECT_EQ(bytes,
              QByteArray(R"({"formatVersion":4,"orgLogin":"acme","coveredFrom":"2026-01-05T00:00:00Z",)"
                         R"("syncedAt":"2026-03-09T10:15:30Z","pullRequests":{"PR_kwA":{"id":"PR_kwA","number":7,)"
                         R"("title":"Speed up \"sync\"","url":"https://github.com/acme/web/pull/7","repo":"acme/web",)"
                         R"("author":{"login":"ann","avatarUrl":"https://avatars.example/u/1"},"authorIsBot":false,)"
                         R"("createdAt":"2026-03-02T09:00:00Z","mergedAt":"2026-03-03T17:00:00Z",)"
                         R"("firstCommitAt":"2026-03-01T22:00:00Z","readyAt":"2026-03-02T10:00:00Z",)"
                         R"("reviews":[{"login":"bo","state":"CHANGES_REQUESTED","submittedAt":"2026-03-02T12:00:00Z"},)"
                         R"({"login":"bo","state":"APPROVED","submittedAt":"2026-03-03T09:00:00Z"}],)"
                         R"("reviewRequests":[{"login":"bo","requestedAt":"2026-03-02T10:00:00Z"},)"
                         R"({"login":"cy","requestedAt":"2026-03-02T10:00:00Z","removedAt":"2026-03-02T11:00:00Z"}],)"
                         R"("additions":120,"deletions":7}},)"
                         R"("openedPerWeek":["2026-02-23T00:00:00Z",14,"2026-03-02T00:00:00Z",9]})"));
    expectSameHistory(json::decode<MetricsHistory>(bytes), history);
}

TEST(MetricsHistoryFormTest, AnEmptyHistoryWritesAnEmptyObjectAndAnEmptyArray)
{
    const MetricsHistory history = MetricsHistory::empty(QStringLiteral("acme"), utc(2026, 1, 5));
    const QByteArray bytes = json::encode(history);
    EXPECT_TRUE(bytes.contains(R"("pullRequests":{},"openedPerWeek":[])")) << bytes.constData();
    // A history that was never synced still writes a date, the first day of year 1, instead of
    // leaving the member out. It must survive the round trip unchanged, or the comparison with
    // neverSynced() would fail after loading.
    EXPECT_TRUE(bytes.contains(R"("syncedAt":"0001-01-01T00:00:00Z")")) << bytes.constData();
    const MetricsHistory read = json::decode<MetricsHistory>(bytes);
    EXPECT_EQ(read.syncedAt, MetricsHistory::neverSynced()) << "the never-synced value reads back as exactly itself";
    expectSameHistory(read, history);
}

TEST(MetricsHistoryFormTest, AbsentOptionalsAreLeftOutAndNullOnesReadAsAbsent)
{
    MetricsHistory history = sampleHistory();
    // A reference into the map, so the resets below change the history itself. The sample has one
    // pull request, which makes first() unambiguous.
    MetricPullRequest &pr = history.pullRequests.first();
    pr.author.reset();
    pr.firstCommitAt.reset();
    pr.readyAt.reset();
    const QByteArray bytes = json::encode(history);
    // The closing quote is part of the pattern; without it, author would also match authorIsBot,
    // which is still written.
    for (const char *member : {"\"author\"", "\"firstCommitAt\"", "\"readyAt\""})
        EXPECT_FALSE(bytes.contains(member)) << member;
    QByteArray withNulls = bytes;
    // Puts the three members back as explicit nulls, just before a member that is always there.
    withNulls.replace(R"("authorIsBot")", R"("author":null,"firstCommitAt":null,"readyAt":null,"authorIsBot")");
    expectSameHistory(json::decode<MetricsHistory>(withNulls), history);
}

TEST(MetricsHistoryFormTest, TheVersionIsOptionalOnReadingAndOtherMembersAreIgnored)
{
    QByteArray bytes = json::encode(sampleHistory());
    // Removes the version and puts an unknown member with nested content in its place; the next
    // line adds another inside a pull request. Both have to be skipped at their own level.
    bytes.replace(R"("formatVersion":4,)", R"("later":{"x":[1]},)");
    bytes.replace(R"("additions")", R"("labels":["x"],"additions")");
    const MetricsHistory read = json::decode<MetricsHistory>(bytes);
    EXPECT_EQ(read.formatVersion, std::nullopt);
    // A missing version counts as not current, but the records still read. The same goes for
    // version 3 below: decoding does not refuse it, so the caller has to ask hasCurrentFormat().
    EXPECT_FALSE(read.hasCurrentFormat());
    EXPECT_EQ(read.pullRequests, sampleHistory().pullRequests);
    QByteArray three = json::encode(sampleHistory());
    three.replace(R"("formatVersion":4)", R"("formatVersion":3)");
    EXPECT_FALSE(json::decode<MetricsHistory>(three).hasCurrentFormat());
}

TEST(MetricsHistoryFormTest, WeeklyCountsAreReadInAnyOrderAndALaterPairWins)
{
    QByteArray bytes = json::encode(MetricsHistory::empty(QStringLiteral("acme"), utc(2026, 1, 5)));
    // 2 March comes first and again last, with 9 and then 11. The later pair replaces the earlier
    // one, and the result is sorted although February stands in the middle.
    bytes.replace(R"("openedPerWeek":[])",
                  R"("openedPerWeek":["2026-03-02T00:00:00Z",9,"2026-02-23T00:00:00Z",14,"2026-03-02T00:00:00Z",11])");
    const MetricsHistory read = json::decode<MetricsHistory>(bytes);
    EXPECT_EQ(read.openedPerWeek, (QMap<QDateTime, qint64>{{utc(2026, 2, 23), 14}, {utc(2026, 3, 2), 11}}));
}

TEST(MetricsHistoryFormTest, ABrokenRuleMakesTheWholeHistoryUnreadable)
{
    const QByteArray good = json::encode(sampleHistory());
    // Each left side must match the encoded sample byte for byte, so a change to the sample or to
    // the written form has to be followed here.
    const QList<QPair<QByteArray, QByteArray>> breaks{
        {R"(,"2026-03-02T00:00:00Z",9])", R"(,"2026-03-02T00:00:00Z"])"},       // an odd number of elements
        {R"("2026-03-02T00:00:00Z",9])", R"("2026-03-02T00:00:00Z","9"])"},     // a count as text
        {R"("mergedAt":"2026-03-03T17:00:00Z")", R"("mergedAt":"yesterday")"},  // no date
        {R"("additions":120,)", ""},                                            // a required member
        {R"("url":"https://github.com/acme/web/pull/7")", R"("url":7)"},        // another type
    };
    for (const auto &[from, to] : breaks) {
        // Starts again from the intact bytes, so each case breaks one rule and no damage carries
        // over.
        QByteArray broken = good;
        broken.replace(from, to);
        // Makes sure the replacement found its text. Otherwise the unchanged history would decode
        // normally and the failure would seem to lie in the decoder.
        ASSERT_NE(broken, good) << from.constData();
        EXPECT_THROW(json::decode<MetricsHistory>(broken), json::DecodeError) << to.constData();
    }
}

TEST(MetricsHistoryFormTest, FractionsOfASecondAreDroppedOnWriting)
{
    MetricsHistory history = sampleHistory();
    // 30.75 seconds comes back as 30, cut off and not rounded to 31.
    history.syncedAt = utc(2026, 3, 9, 10, 15, 30).addMSecs(750);
    const MetricsHistory read = json::decode<MetricsHistory>(json::encode(history));
    EXPECT_EQ(read.syncedAt, utc(2026, 3, 9, 10, 15, 30));
}

// --- The calendar ----------------------------------------------------------------------------------

const IsoCalendar berlin{QTimeZone("Europe/Berlin")};

TEST(IsoCalendarTest, AWeekStartsOnMondayMidnightInTheCalendarsZone)
{
    // Monday 2 March 2026 00:00 in Berlin is 1 March 23:00 UTC.
    const QDateTime monday = utc(2026, 3, 1, 23);
    EXPECT_EQ(berlin.weekStart(monday), monday) << "Monday midnight gives itself";
    // Berlin is one hour ahead of UTC in early March, so 22:59 UTC is the last minute of the local
    // Sunday, and 23:00 UTC already belongs to the next week.
    EXPECT_EQ(berlin.weekStart(utc(2026, 3, 8, 22, 59)), monday) << "Sunday 23:59 local";
    EXPECT_EQ(berlin.weekStart(utc(2026, 3, 8, 23, 0)), utc(2026, 3, 8, 23)) << "the next Monday";
    // Without a zone the calendar works in UTC, and Wednesday 4 March goes back to Monday 2 March
    // at midnight.
    EXPECT_EQ(IsoCalendar{}.weekStart(utc(2026, 3, 4, 15)), utc(2026, 3, 2));
}

TEST(IsoCalendarTest, DaysAreCalendarDaysAcrossAClockChange)
{
    // Berlin moves its clocks forward on 29 March 2026: that day has 23 hours.
    const QDateTime before = utc(2026, 3, 28, 11); // 12:00 local
    // The result is 23 hours later, not 24. Adding 86400 seconds would give 11:00 UTC, which is
    // 13:00 on the local clock after the change.
    EXPECT_EQ(berlin.addDays(before, 1), utc(2026, 3, 29, 10)) << "12:00 local the next day";
    // Seven calendar days before Wednesday 1 April is Wednesday 25 March, whose week starts on
    // Monday 23 March. That midnight lies before the clock change, so it is 23:00 UTC on the 22nd.
    EXPECT_EQ(berlin.weekStartDaysBefore(7, utc(2026, 4, 1, 10)), utc(2026, 3, 22, 23));
}

TEST(IsoCalendarTest, WeekStartsRunFromTheWeekOfTheFirstDateThroughTheLast)
{
    const QDateTime wednesday = utc(2026, 3, 4, 15);
    // The first entry, 2 March, is earlier than the date passed in, because the list starts with
    // the week that contains it. The end is inclusive: 16 March is itself a Monday midnight and is
    // listed.
    EXPECT_EQ(IsoCalendar{}.weekStarts(wednesday, utc(2026, 3, 16)),
              (QList<QDateTime>{utc(2026, 3, 2), utc(2026, 3, 9), utc(2026, 3, 16)}));
    EXPECT_EQ(IsoCalendar{}.weekStarts(wednesday, utc(2026, 3, 8, 12)), (QList<QDateTime>{utc(2026, 3, 2)}));
    // The end falls before the Monday of the first date's week, so there is nothing to list.
    EXPECT_TRUE(IsoCalendar{}.weekStarts(wednesday, utc(2026, 3, 1)).isEmpty());
}

TEST(IsoCalendarTest, TheSharedCalendarIsMadeOnceWithTheSystemZone)
{
    // Compares addresses, not values: repeated calls must return the same object, so a reference
    // to it can be kept.
    EXPECT_EQ(&IsoCalendar::shared(), &IsoCalendar::shared());
    EXPECT_EQ(IsoCalendar::shared().zone, QTimeZone::systemTimeZone());
}

} // namespace
