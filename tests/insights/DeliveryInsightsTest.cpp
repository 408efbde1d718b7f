/*
 * Pins down the wording, thresholds and ordering of the delivery figures: size tiles, risk lists,
 * goal counts, week-over-week explanations and rankings. Small builders make pull requests and
 * weekly summaries with just the fields a case needs, and the tests pass these to the insight
 * functions and compare the finished text. Table-driven tests run their cases in a loop and print
 * the case name on failure. Cases sit in pairs on either side of a limit, so moving a threshold in
 * the production code breaks a named case here. The tests share no mutable state and can run in
 * any order.
 */
#include "insights/DeliveryInsights.h"

#include "issues/IssueRecords.h"
#include "metrics/GoalEvaluation.h"
#include "metrics/PullRequestTiming.h"

#include <gtest/gtest.h>

namespace {

// Expected strings depend on this locale's decimal point, percent sign and minus, so it is passed
// explicitly instead of relying on the machine's default.
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Fixed origin for the times in these tests; offsets are counted from it, and UTC keeps daylight
// saving out of the differences.
const QDateTime t0(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Builds a pull request created at t0 and merged a day later, with lines counted as additions
// only. approvalAfter is in seconds from creation and may be negative; without it there is no
// review at all. The state parameter lets the same review be something other than an approval.
MetricPullRequest pr(const QString &id, qint64 lines, std::optional<qint64> approvalAfter = std::nullopt,
                     const QString &state = QStringLiteral("APPROVED"))
{
    MetricPullRequest p;
    p.id = id;
    // Skips the two-letter prefix, so "pr10" gets number 10, which later shows up in labels such
    // as "web#10".
    p.number = id.mid(2).toLongLong();
    p.title = QStringLiteral("PR ") + id;
    p.repo = QStringLiteral("acme/api");
    p.createdAt = t0;
    p.mergedAt = t0.addDays(1);
    p.additions = lines;
    if (approvalAfter)
        p.reviews.append(MetricReview{QStringLiteral("rev"), state, t0.addSecs(*approvalAfter)});
    return p;
}

// Rushed needs more than 400 lines, plus either no review or a first review that is an approval
// less than 900 seconds after the pull request was ready.
TEST(RushedRuleTest, LargeUnreviewedOrQuicklyApprovedIsRushed)
{
    struct Case
    {
        const char *name;
        MetricPullRequest pr;
        bool rushed;
    };
    // The comment at 10 s comes before the approval at 20 s. Although that approval is far inside
    // the limit, the earlier comment shows someone looked, so the result is not rushed.
    MetricPullRequest commentedThenApproved = pr(QStringLiteral("pr1"), 800, 10, QStringLiteral("COMMENTED"));
    commentedThenApproved.reviews.append(MetricReview{QStringLiteral("rev"), QStringLiteral("APPROVED"), t0.addSecs(20)});
    // Approval comes 4499 s after creation but 899 s after the ready time. Measured from creation
    // it would pass the 900 s limit, so the case fails if readyAt is ignored.
    MetricPullRequest ready = pr(QStringLiteral("pr2"), 800, 3600 + 899);
    ready.readyAt = t0.addSecs(3600);
    const Case cases[] = {
        {"401 lines, no review", pr(QStringLiteral("pr3"), 401), true},
        {"400 lines, no review", pr(QStringLiteral("pr4"), 400), false},
        {"approved at 899 s", pr(QStringLiteral("pr5"), 500, 899), true},
        {"approved at 900 s", pr(QStringLiteral("pr6"), 500, 900), false},
        {"approved before ready", pr(QStringLiteral("pr7"), 500, -60), true},
        {"commented first", commentedThenApproved, false},
        {"ready time counts, not creation", ready, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRushed(c.pr), c.rushed) << c.name;
}

TEST(GoalsHeaderTest, CountsOnlyTheGoalsOnTrack)
{
    // The third result keeps its default onTrack, which must add to the total but not to the count
    // on track.
    QList<GoalResult> results(3);
    results[0].onTrack = true;
    results[1].onTrack = false;
    EXPECT_EQ(insights::goalsHeaderCount(results), QStringLiteral("1 of 3 on track"));
    EXPECT_EQ(insights::goalsHeaderCount({}), QStringLiteral("0 of 0 on track"));
}

// The merged list and the size statistics are filled in by hand and independently, so the test
// checks how the tiles present given figures, not how those figures are computed.
TEST(SizeTilesTest, MedianLargeAndRushed)
{
    OrgMetrics metrics;
    for (int i = 0; i < 4; ++i)
        metrics.merged.append(pr(QStringLiteral("pr%1").arg(i), 100));
    metrics.prSize.median = 120;
    metrics.prSize.p75 = 300;
    // Two large out of four merged gives the 50%. The first has no review and counts as rushed;
    // the second was approved after 5000 s and does not, so the rushed tile shows 1.
    metrics.prSize.large = {pr(QStringLiteral("pr9"), 900), pr(QStringLiteral("pr8"), 500, 5000)};
    DeliverySummary previous;
    previous.prSizeMedian = 100;
    metrics.previous = previous;
    const QList<StatTile> tiles = insights::sizeTiles(metrics, english);
    // Asserted rather than expected, because the indexing below would run out of bounds on a
    // shorter list.
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].value, QStringLiteral("120"));
    EXPECT_EQ(tiles[0].detail, QStringLiteral("Lines changed · p75 300"));
    ASSERT_TRUE(tiles[0].change);
    // 120 against 100 is +20%, and growth in size counts as worse.
    EXPECT_EQ(tiles[0].change->text, QStringLiteral("+20%"));
    EXPECT_EQ(tiles[0].change->isWorse, true);
    EXPECT_EQ(tiles[1].value, QStringLiteral("2"));
    EXPECT_EQ(tiles[1].detail, QStringLiteral("Over 400 lines, 50% of merged"));
    EXPECT_EQ(tiles[2].value, QStringLiteral("1"));
    EXPECT_FALSE(tiles[0].clickable());

    // With nothing measured the value becomes a dash, and the share of merged is dropped because
    // there is no merged count to divide by.
    OrgMetrics empty;
    const QList<StatTile> none = insights::sizeTiles(empty, english);
    EXPECT_EQ(none[0].value, QStringLiteral("-"));
    EXPECT_FALSE(none[0].detail);
    EXPECT_FALSE(none[0].change);
    EXPECT_EQ(none[1].detail, QStringLiteral("Over 400 lines"));
    DeliverySummary zero;
    // A previous median of zero gives no base for a percentage, so no change is shown even though
    // the current median is 50.
    zero.prSizeMedian = 0;
    empty.previous = zero;
    empty.prSize.median = 50;
    EXPECT_FALSE(insights::sizeTiles(empty, english)[0].change);
}

TEST(SizeRiskListsTest, FirstFiveRowsAndTheirMarks)
{
    OrgMetrics metrics;
    // Seven entries go in so that the cut to five rows is visible. Sizes fall from 1000 to 994, so
    // the input is already largest first.
    for (int i = 0; i < 7; ++i) {
        RepoRisk risk{QStringLiteral("acme/r%1").arg(i), 3, {}, 250};
        if (i == 0)
            risk.rushed = {pr(QStringLiteral("pr1"), 900)};
        metrics.repoRisks.append(risk);
        MetricPullRequest large = pr(QStringLiteral("pr%1").arg(10 + i), 1000 - i);
        large.repo = i == 6 ? QStringLiteral("solo") : QStringLiteral("acme/web");
        metrics.prSize.large.append(large);
    }
    const QList<insights::RiskRow> rows = insights::riskRows(metrics);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (insights::RiskRow{QStringLiteral("r0"), QStringLiteral("3 large"), QStringLiteral("1 rushed"),
                                          QStringLiteral("median 250 lines")}));
    EXPECT_FALSE(rows[1].rushed);
    const QList<insights::LargestRow> largest = insights::largestRows(metrics);
    ASSERT_EQ(largest.size(), 5);
    EXPECT_EQ(largest[0].size, QStringLiteral("1000"));
    EXPECT_EQ(largest[0].where, QStringLiteral("web#10"));
    EXPECT_EQ(largest[0].rushedHelp, QStringLiteral("Merged without review"));
    // A name without a slash serves as both owner and short name. A trailing slash falls back to
    // the part before it, and a lone slash leaves nothing.
    EXPECT_EQ(insights::repoOwner(QStringLiteral("solo")), QStringLiteral("solo"));
    EXPECT_EQ(insights::repoShortName(QStringLiteral("solo")), QStringLiteral("solo"));
    EXPECT_EQ(insights::repoShortName(QStringLiteral("acme/")), QStringLiteral("acme"));
    EXPECT_EQ(insights::repoShortName(QStringLiteral("/"), false), QString());
}

// The input is a ratio, not a percentage: 0.126 rounds to 13%, and values above 1 are not capped.
TEST(FormatPercentTest, WholePercentInTheLocale)
{
    EXPECT_EQ(formatPercent(0, english), QStringLiteral("0%"));
    EXPECT_EQ(formatPercent(1, english), QStringLiteral("100%"));
    EXPECT_EQ(formatPercent(0.126, english), QStringLiteral("13%"));
    EXPECT_EQ(formatPercent(1.5, english), QStringLiteral("150%"));
}

TEST(PreviousWeekPhraseTest, NamesTheCountBefore)
{
    DeliverySummary previous;
    previous.merged = 7;
    // The phrase starts with a comma because it is meant to continue a sentence.
    EXPECT_EQ(insights::previousWeekPhrase(previous), QStringLiteral(", 7 the week before"));
}

// Takes hours for readability and stores seconds; a missing cycle time stays missing rather than
// becoming zero.
MergedCount count(qint64 n, std::optional<double> hours)
{
    return {n, hours ? std::optional(*hours * 3600) : std::nullopt};
}

// A group gets a line when it has at least three pull requests now and its cycle time moved by at
// least 21600 s, six hours, in either direction. At most two lines come out, ordered by the size
// of the move.
TEST(GroupLinesTest, ThresholdsCountsAndOrder)
{
    struct Case
    {
        const char *name;
        QMap<QString, MergedCount> current;
        QMap<QString, MergedCount> previous;
        QStringList texts;
        QList<bool> worse;
    };
    const Case cases[] = {
        {"two PRs gives nothing", {{"acme/api", count(2, 30)}}, {{"acme/api", count(5, 10)}}, {}, {}},
        {"21600 s exactly moves", {{"acme/api", {3, 21600}}}, {{"acme/api", {3, 0}}},
         {QStringLiteral("api: cycle time 6.0h, was 0s (3 PRs)")}, {true}},
        {"21599 s does not", {{"acme/api", {3, 21599}}}, {{"acme/api", {3, 0}}}, {}, {}},
        {"the two largest of three, larger first",
         {{"acme/a", count(3, 10)}, {"acme/b", count(4, 40)}, {"acme/c", count(5, 1)}},
         {{"acme/a", count(3, 20)}, {"acme/b", count(4, 10)}, {"acme/c", count(5, 30)}},
         {QStringLiteral("b: cycle time 40h, was 10h (4 PRs)"), QStringLiteral("c: cycle time 1.0h, was 30h (5 PRs)")},
         {true, false}},
        {"missing before or no cycle time", {{"acme/a", count(3, 40)}, {"acme/b", count(3, std::nullopt)}},
         {{"acme/b", count(3, 1)}}, {}, {}},
        {"empty key never used", {{"", count(9, 40)}}, {{"", count(9, 1)}}, {}, {}},
    };
    for (const Case &c : cases) {
        const QList<DeliveryExplanation::Line> lines = DeliveryExplanation::groupLines(
            c.current, c.previous, [](const QString &k) { return insights::repoShortName(k); }, english);
        QStringList texts;
        QList<bool> worse;
        for (const auto &line : lines) {
            texts.append(line.text);
            // An unset flag is recorded as false, so these lists do not distinguish "not worse"
            // from "not stated".
            worse.append(line.isWorse.value_or(false));
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(worse, c.worse) << c.name;
    }
}

// Measures other than the merged count and repositories stay at their defaults, so a case produces
// lines just for what it sets afterwards.
DeliverySummary summary(qint64 merged, QMap<QString, MergedCount> repos = {})
{
    DeliverySummary s;
    s.merged = merged;
    s.repos = std::move(repos);
    return s;
}

TEST(ExplanationTest, LinesAndThresholds)
{
    struct Case
    {
        const char *name;
        DeliverySummary current;
        DeliverySummary previous;
        QStringList texts;
    };
    // The stages grow by 8000 s for coding, 1800 s for waiting and 4000 s for rework. Coding and
    // rework are the two largest, so waiting gets no line.
    DeliverySummary cycleNow = summary(4);
    DeliverySummary cycleBefore = summary(4);
    cycleNow.cycleTime.median = 7200;
    cycleBefore.cycleTime.median = 3600;
    cycleNow.stages[CycleStage::Coding].overall.median = 9000;
    cycleBefore.stages[CycleStage::Coding].overall.median = 1000;
    cycleNow.stages[CycleStage::Waiting].overall.median = 2800;
    cycleBefore.stages[CycleStage::Waiting].overall.median = 1000;
    cycleNow.stages[CycleStage::Rework].overall.median = 5000;
    cycleBefore.stages[CycleStage::Rework].overall.median = 1000;
    DeliverySummary smallMoveNow = cycleNow;
    // A move of 3540 s, 59 minutes, falls short of the hour. The stage lines depend on the overall
    // line, so they vanish too despite unchanged stage figures.
    smallMoveNow.cycleTime.median = 3600 + 3540;

    DeliverySummary reworkNow = summary(5);
    DeliverySummary reworkBefore = summary(5);
    // In double arithmetic 0.3 - 0.2 comes out slightly below 0.1, so the ten-point limit must not
    // be tested with a bare comparison of that difference.
    reworkNow.stages[CycleStage::Rework].share = 0.3;
    reworkBefore.stages[CycleStage::Rework].share = 0.2;
    DeliverySummary reworkFew = reworkNow;
    // A jump to 90% would be well over the limit, but four merged is below the minimum of five,
    // leaving just the line on the merged count.
    reworkFew.merged = 4;
    reworkFew.stages[CycleStage::Rework].share = 0.9;

    DeliverySummary sizeNow = summary(3);
    DeliverySummary sizeBefore = summary(3);
    sizeNow.prSizeMedian = 125;
    sizeBefore.prSizeMedian = 100;
    DeliverySummary sizeZero = sizeBefore;
    sizeZero.prSizeMedian = 0;

    DeliverySummary reviewNow = summary(3);
    DeliverySummary reviewBefore = summary(3);
    reviewNow.timeToFirstReview.median = 1800;
    // Zero is a real earlier value here and prints as "was 0s", unlike the size median, where a
    // zero base suppresses the line because the change is relative.
    reviewBefore.timeToFirstReview.median = 0;

    // Repository changes are listed by difference: api 5 - 2 is +3, web 2 - 3 is -1, and ops is
    // unchanged and left out. From zero the percentage is omitted, and with equal totals the
    // repository shifts are not mentioned.
    const Case cases[] = {
        {"the example", summary(12, {{"acme/api", {5, {}}}, {"acme/web", {2, {}}}, {"acme/ops", {5, {}}}}),
         summary(10, {{"acme/api", {2, {}}}, {"acme/web", {3, {}}}, {"acme/ops", {5, {}}}}),
         {QStringLiteral("12 PRs merged, up from 10 (+20%): api +3, web -1")}},
        {"from nothing", summary(5, {{"acme/api", {5, {}}}}), summary(0),
         {QStringLiteral("5 PRs merged, up from 0: api +5")}},
        {"down shows the minus of the formatter", summary(9), summary(10),
         {QStringLiteral("9 PRs merged, down from 10 (-10%)")}},
        {"equal counts say nothing", summary(4, {{"acme/api", {4, {}}}}), summary(4, {{"acme/web", {4, {}}}}), {}},
        {"cycle time an hour apart, two largest stages",
         cycleNow, cycleBefore,
         {QStringLiteral("Cycle time median 2.0h, was 1.0h"),
          QStringLiteral("Coding longer by 2.2h: median 2.5h, was 17m"),
          QStringLiteral("Rework longer by 1.1h: median 1.4h, was 17m")}},
        {"59 minutes hides every stage", smallMoveNow, cycleBefore, {}},
        {"rework ten points with five each", reworkNow, reworkBefore, {QStringLiteral("Rework on 30% of PRs, was 20%")}},
        {"rework needs five merged", reworkFew, reworkBefore, {QStringLiteral("4 PRs merged, down from 5 (-20%)")}},
        {"size up a quarter", sizeNow, sizeBefore, {QStringLiteral("PRs are bigger: median 125 lines, was 100")}},
        {"size against zero", sizeNow, sizeZero, {}},
        {"first review half an hour", reviewNow, reviewBefore, {QStringLiteral("First review median 30m, was 0s")}},
        {"equal summaries", cycleNow, cycleNow, {}},
    };
    for (const Case &c : cases) {
        QStringList texts;
        for (const auto &line : DeliveryExplanation::explain(c.current, c.previous, {}, english).lines)
            texts.append(line.text);
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

// dev1 has no entry in people and is shown by login. It moved 40 hours against 30 for dev2, so it
// comes first. The 60 hours print as 2.5d while 40 hours stay in hours.
TEST(ExplanationTest, AuthorsAreNamedByNameThenLogin)
{
    DeliverySummary now = summary(3);
    DeliverySummary before = summary(3);
    now.authors = {{"dev1", {3, 2.5 * 86400}}, {"dev2", {3, 40 * 3600.0}}};
    before.authors = {{"dev1", {3, 20 * 3600.0}}, {"dev2", {3, 10 * 3600.0}}};
    QHash<QString, Person> people;
    people.insert(QStringLiteral("dev2"), Person{QStringLiteral("dev2"), QStringLiteral("Dee Two"), std::nullopt});
    QStringList texts;
    for (const auto &line : DeliveryExplanation::explain(now, before, people, english).lines)
        texts.append(line.text);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("dev1: cycle time 2.5d, was 20h (3 PRs)"),
                                  QStringLiteral("Dee Two: cycle time 40h, was 10h (3 PRs)")}));
}

TEST(OrderingsTest, StableRankings)
{
    MetricPullRequest a = pr(QStringLiteral("pr1"), 120);
    MetricPullRequest b = pr(QStringLiteral("pr2"), 300);
    MetricPullRequest c = pr(QStringLiteral("pr3"), 120);
    // Two pull requests tie at 120 lines and must keep their input order, which an unstable sort
    // would not guarantee.
    const QList<MetricPullRequest> bySize = insights::sortedByLinesChanged({a, b, c});
    EXPECT_EQ(bySize[0].id, b.id);
    EXPECT_EQ(bySize[1].id, a.id);
    EXPECT_EQ(bySize[2].id, c.id);

    MetricPullRequest early = pr(QStringLiteral("pr4"), 1);
    // This one takes four days from first commit to merge. The next has its first commit a day
    // after the merge, and still has to stay ahead of the one without a first commit.
    early.firstCommitAt = t0.addDays(-3);
    MetricPullRequest late = pr(QStringLiteral("pr5"), 1);
    late.firstCommitAt = t0.addDays(2);
    const QList<MetricPullRequest> byCycle = insights::sortedByCycleTime({late, a, early});
    EXPECT_EQ(byCycle[0].id, early.id);
    EXPECT_EQ(byCycle[1].id, late.id);

    IssueRecord open1, open2, closed1, closed2;
    open1.id = QStringLiteral("o1");
    open2.id = QStringLiteral("o2");
    closed1.id = QStringLiteral("c1");
    closed1.closedAt = t0.addDays(2);
    closed2.id = QStringLiteral("c2");
    closed2.closedAt = t0;
    // Open issues come first in input order, then closed ones from the earliest closing date.
    const QList<IssueRecord> issues = insights::sortedByClosingDate({closed1, open1, closed2, open2});
    QStringList ids;
    for (const IssueRecord &i : issues)
        ids.append(i.id);
    EXPECT_EQ(ids, (QStringList{"o1", "o2", "c2", "c1"}));
    // Two open issues must compare as equivalent, since a sort comparator that answers true both
    // ways breaks the strict ordering the standard algorithms require.
    EXPECT_FALSE(insights::closesBefore(open1, open2));
    EXPECT_TRUE(insights::closesBefore(open1, closed1));

    DeliverySummary now = summary(3, {{"acme/new", {3, {}}}});
    DeliverySummary before = summary(5, {{"acme/old", {5, {}}}});
    auto changes = insights::repositoryMergeChanges({QStringLiteral("acme/new"), QStringLiteral("acme/old"),
                                                     QStringLiteral("acme/none")},
                                                    now, before);
    // Sorted by name so the test fixes the pairs and not the order they are returned in. A
    // repository found in neither week still yields an entry of 0.
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes, (QList<std::pair<QString, qint64>>{{"acme/new", 3}, {"acme/none", 0}, {"acme/old", -5}}));
    EXPECT_TRUE(insights::repositoryMergeChanges({}, now, before).isEmpty());
}

} // namespace
