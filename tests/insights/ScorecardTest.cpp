/*
 * Checks the scorecard from stored rows to displayed text: identity and JSON of a measurable, the
 * periods it is shown for, the values worked out from merged pull requests, and the wording of
 * cells, sections and notes. Rows with a metric get their values from a history, which Data sorts
 * into one bucket per period; rows without one carry values entered by hand, keyed by the period's
 * first day. Lists of periods run from newest to oldest, and cells follow the same order. A
 * missing value, a value of zero and a period before the history are three different states, and
 * many of the expectations exist to keep them apart.
 */
#include "insights/Scorecard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

using namespace scorecard;

namespace {

// Fixed so that grouping marks, currency placement and month names in the expected texts don't
// vary with the machine.
const QLocale english(QLocale::English, QLocale::UnitedKingdom);

QDateTime local(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Builds a weekly row for a metric, titled as the metric is. The comparison defaults to AtLeast
// even for metrics where lower is better, so tests that judge such a value pass AtMost themselves.
Measurable computed(ScorecardMetric metric, std::optional<double> target,
                    MeasurableComparison comparison = MeasurableComparison::AtLeast)
{
    Measurable m = blank(ScorecardCadence::Weekly);
    m.metric = metric;
    m.name = metricTitle(metric);
    m.target = target;
    m.comparison = comparison;
    return m;
}

// The hashed text is the team, a bar and the metric, with nothing before the bar for the whole
// organisation. Rows made from goals take their ids from it, so a change to the hash would give
// those rows new identities.
TEST(StableUuidTest, SameTextSameId)
{
    EXPECT_EQ(Measurable::stableUuid(QStringLiteral("|throughput")), Measurable::stableUuid(QStringLiteral("|throughput")));
    EXPECT_NE(Measurable::stableUuid(QStringLiteral("|throughput")), Measurable::stableUuid(QStringLiteral("|cycleTime")));
    EXPECT_NE(Measurable::stableUuid(QStringLiteral("api|cycleTime")), Measurable::stableUuid(QStringLiteral("web|cycleTime")));
    // FNV-1a and FNV-1 of the empty text are their offset bases, big-endian.
    EXPECT_EQ(Measurable::stableUuid(QString()).toString(QUuid::WithoutBraces).toUpper(),
              QStringLiteral("CBF29CE4-8422-2325-8422-2325CBF29CE4"));
}

TEST(MeasurableJsonTest, OnlyWhatIsSetIsWritten)
{
    Measurable m = blank(ScorecardCadence::Monthly);
    m.id = QUuid::fromString(QStringLiteral("6F1C1A3E-0000-4000-8000-000000000001"));
    m.name = QStringLiteral("Hires");
    const QByteArray bytes = json::encode(m);
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    // QJsonObject lists its keys in sorted order, hence the alphabetical list. Optional fields
    // that aren't set are absent, while "values" is written even when empty.
    EXPECT_EQ(object.keys(), (QStringList{"cadence", "comparison", "id", "name", "unit", "values"}));
    EXPECT_EQ(object.value("cadence").toString(), QStringLiteral("monthly"));
    // QUuid writes small letters by default, so the encoder has to turn the id into capitals.
    EXPECT_EQ(object.value("id").toString(), QStringLiteral("6F1C1A3E-0000-4000-8000-000000000001"));
    EXPECT_EQ(json::decode<Measurable>(bytes), m);
    Measurable full = computed(ScorecardMetric::Answered, 90);
    full.currency = QStringLiteral("EUR");
    full.values.insert(QStringLiteral("2025-01-06"), 3);
    EXPECT_EQ(json::decode<Measurable>(json::encode(full)), full);
    // An unknown cadence is refused, not replaced by a default. The text holds the same six keys
    // that a minimal row is written with, which leaves the cadence as the reason for the failure.
    EXPECT_THROW(json::decode<Measurable>(QByteArray(R"({"id":"6F1C1A3E-0000-4000-8000-000000000001","name":"x",
        "cadence":"daily","unit":"number","comparison":"atLeast","values":{}})")),
                 json::DecodeError);
}

// Measurables compare and hash by every field, so a set of them holds each once.
TEST(MeasurableJsonTest, EqualMeasurablesHashAlikeAndEveryFieldCounts)
{
    const Measurable base = computed(ScorecardMetric::Answered, 90);
    Measurable same = base;
    EXPECT_EQ(qHash(same), qHash(base));
    EXPECT_EQ(qHash(same, 7), qHash(base, 7));
    // Setting the notes to a null string counts as a change, because notes that are present but
    // empty differ from notes that were never set. A field added to Measurable needs an entry here
    // to be covered.
    const std::function<void(Measurable &)> changes[] = {
        [](Measurable &m) { m.name += u'!'; },
        [](Measurable &m) { m.target = 91; },
        [](Measurable &m) { m.metric.reset(); },
        [](Measurable &m) { m.values.insert(QStringLiteral("2025-01-06"), 1); },
        [](Measurable &m) { m.notes = QString(); },
        [](Measurable &m) { m.comparison = MeasurableComparison::AtMost; },
    };
    QSet<Measurable> all{base, same};
    for (const auto &change : changes) {
        Measurable other = base;
        change(other);
        EXPECT_NE(other, base);
        EXPECT_NE(qHash(other), qHash(base));
        all.insert(other);
    }
    // Six changes and the base make seven entries; the equal copy adds none.
    EXPECT_EQ(all.size(), qsizetype(std::size(changes)) + 1);
}

TEST(FromGoalsTest, OrgThenTeamsInMetricOrder)
{
    MetricGoals goals;
    goals.org.cycleTimeHours = 24;
    goals.org.reworkShare = 0.15;
    goals.teams[QStringLiteral("web")].mergedPerWeek = 12;
    goals.teams[QStringLiteral("api")].prSizeLines = 400;
    // Organisation rows come first, then teams by key: "api" precedes "web" although it was added
    // later. Within the organisation, cycle time precedes rework.
    const QList<Measurable> rows = measurablesFromGoals(goals);
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].name, QStringLiteral("Cycle time"));
    EXPECT_EQ(rows[0].comparison, MeasurableComparison::AtMost);
    EXPECT_EQ(rows[0].id, Measurable::stableUuid(QStringLiteral("|cycleTime")));
    // Goals hold rework as a share and the scorecard holds it as a percentage, so 0.15 becomes 15.
    EXPECT_EQ(rows[1].target, 15);
    EXPECT_EQ(rows[2].team, QStringLiteral("api"));
    EXPECT_EQ(rows[2].target, 400);
    EXPECT_EQ(rows[3].team, QStringLiteral("web"));
    EXPECT_EQ(rows[3].comparison, MeasurableComparison::AtLeast);
    EXPECT_EQ(rows[3].id, Measurable::stableUuid(QStringLiteral("web|throughput")));
}

TEST(ValueKeyTest, KeysAndTheirDates)
{
    EXPECT_EQ(valueKey(local(2025, 1, 6)), QStringLiteral("2025-01-06"));
    struct Case
    {
        const char *key;
        std::optional<QDateTime> date;
    };
    // A key is split at its dashes, parts that aren't numbers are dropped, and exactly three must
    // remain. "2025-xx-01-02" still leaves 2025, 1 and 2, while "2025-xx-01" leaves only two and
    // gives no date. Leading zeros aren't needed for reading, though valueKey writes them.
    const Case cases[] = {
        {"2025-01-06", local(2025, 1, 6)},
        {"2025-1-6", local(2025, 1, 6)},
        {"2025-01", std::nullopt},
        {"2025-xx-01-02", local(2025, 1, 2)},
        {"2025-xx-01", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(valueKeyDate(QString::fromLatin1(c.key)), c.date) << c.key;
}

TEST(FormatTest, ValuesAndTargets)
{
    Measurable money = blank(ScorecardCadence::Monthly);
    money.unit = MeasurableUnit::Currency;
    money.currency = QStringLiteral("EUR");
    // Currency is rounded to whole units, so 1234.6 shows as 1,235, while percentages and hours
    // keep a decimal.
    EXPECT_EQ(formatValue(money, 1234.6, english), QStringLiteral("€1,235"));
    Measurable percent = blank(ScorecardCadence::Weekly);
    percent.unit = MeasurableUnit::Percent;
    EXPECT_EQ(formatValue(percent, 12.5, english), QStringLiteral("12.5%"));
    Measurable hours = blank(ScorecardCadence::Weekly);
    hours.unit = MeasurableUnit::Hours;
    EXPECT_EQ(formatValue(hours, 2.5, english), QStringLiteral("2.5h"));
    // The unit comes from the metric here. The helper never sets one, yet cycle time shows "h" and
    // the answered share below shows "%".
    EXPECT_EQ(formatValue(computed(ScorecardMetric::CycleTime, 24), 30, english), QStringLiteral("30h"));
    EXPECT_EQ(targetText(computed(ScorecardMetric::Answered, 90), english), QStringLiteral("≥ 90%"));
    EXPECT_EQ(targetText(computed(ScorecardMetric::PrSize, 400, MeasurableComparison::AtMost), english),
              QStringLiteral("≤ 400"));
    EXPECT_FALSE(targetText(computed(ScorecardMetric::PrSize, std::nullopt), english));
    // The C locale names no currency, which brings out the fallback.
    EXPECT_EQ(localCurrency(QLocale::c()), QStringLiteral("GBP"));
}

TEST(OnTargetTest, LimitsAndShares)
{
    struct Case
    {
        const char *name;
        Measurable m;
        double value;
        double share;
        std::optional<bool> on;
    };
    // Only throughput is scaled by the share of the period that has passed, and the result is
    // rounded down: 10 at 0.35 is 3.5, so 3 is enough and 2 isn't. The same rounding lets 7 meet a
    // finished target of 7.5. Cycle time is held to its full target at half time, and reaching a
    // limit exactly counts as meeting it. Without a target there is no verdict, whereas a value
    // that isn't a number is off target.
    const Case cases[] = {
        {"throughput 3 of 10 at 0.35", computed(ScorecardMetric::Throughput, 10), 3, 0.35, true},
        {"throughput 2 of 10 at 0.35", computed(ScorecardMetric::Throughput, 10), 2, 0.35, false},
        {"throughput 4 of 4.5 finished", computed(ScorecardMetric::Throughput, 4.5), 4, 1, true},
        {"throughput 7 of 7.5 finished", computed(ScorecardMetric::Throughput, 7.5), 7, 1, true},
        {"at most, share 0", computed(ScorecardMetric::Throughput, 10, MeasurableComparison::AtMost), 0, 0, true},
        {"cycle 24 at most 24", computed(ScorecardMetric::CycleTime, 24, MeasurableComparison::AtMost), 24, 0.5, true},
        {"cycle 24.5 at most 24", computed(ScorecardMetric::CycleTime, 24, MeasurableComparison::AtMost), 24.5, 1, false},
        {"no target", computed(ScorecardMetric::CycleTime, std::nullopt), 1, 1, std::nullopt},
        {"not a number", computed(ScorecardMetric::CycleTime, 24), std::nan(""), 1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isOnTarget(c.m, c.value, c.share), c.on) << c.name;
}

TEST(RangesTest, ReadingAndWriting)
{
    struct Case
    {
        const char *stored;
        ScorecardCadence cadence;
        int range;
    };
    // The stored text is a comma-separated list of cadence and count. A cadence that isn't listed
    // gets its own default, 13 weeks or 12 months in these cases, and so does 7, which isn't among
    // the choices. When a cadence is repeated the last entry wins, and the empty piece in
    // "weekly==26" is skipped.
    const Case cases[] = {
        {"", ScorecardCadence::Weekly, 13},
        {"weekly=52", ScorecardCadence::Weekly, 52},
        {"weekly=52", ScorecardCadence::Monthly, 12},
        {"weekly=7", ScorecardCadence::Weekly, 13},
        // An unreadable count reads as 0, All time; one that is no choice is the default.
        {"weekly=abc", ScorecardCadence::Weekly, 0},
        {"monthly=6x", ScorecardCadence::Monthly, 0},
        {"monthly=-6", ScorecardCadence::Monthly, 12},
        {"weekly", ScorecardCadence::Weekly, 13},
        {"weekly=26,weekly=52", ScorecardCadence::Weekly, 52},
        {"weekly==26", ScorecardCadence::Weekly, 26},
        {"weekly=0", ScorecardCadence::Weekly, 0},
        {"a=b=c,annual=3", ScorecardCadence::Annual, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readRange(QString::fromLatin1(c.stored), c.cadence), c.range) << c.stored;
    // Writing replaces one cadence's entry and keeps the others. The result is sorted by name, so
    // equal settings give equal text regardless of the order in which they were made.
    const QString months = writeRange(QStringLiteral("weekly=26"), ScorecardCadence::Monthly, 24);
    EXPECT_EQ(months, QStringLiteral("monthly=24,weekly=26"));
    EXPECT_EQ(writeRange(months, ScorecardCadence::Quarterly, 0), QStringLiteral("monthly=24,quarterly=0,weekly=26"));
    EXPECT_EQ(rangeLabel(ScorecardCadence::Weekly, 104), QStringLiteral("Last 104 weeks"));
    EXPECT_EQ(rangeLabel(ScorecardCadence::Annual, 3), QStringLiteral("Last 3 years"));
    EXPECT_EQ(rangeLabel(ScorecardCadence::Annual, 0), QStringLiteral("All time"));
    EXPECT_EQ(cadenceFromText(QStringLiteral("Weekly")), ScorecardCadence::Weekly);
    EXPECT_EQ(cadenceFromText(QStringLiteral("annual")), ScorecardCadence::Annual);
    EXPECT_EQ(groupingFromText(QStringLiteral("Owner")), Grouping::Owner);
    // Matching is exact, and unrecognised text gives Team.
    EXPECT_EQ(groupingFromText(QStringLiteral("owner")), Grouping::Team);
}

TEST(PeriodsTest, ListsAndLabels)
{
    // A Sunday afternoon tells weeks that start on Monday from weeks that start on Sunday: the
    // current week must still be the one from 6 January.
    const QDateTime sunday = local(2025, 1, 12, 15);
    const QList<Period> weeks = periods(13, std::nullopt, sunday, ScorecardCadence::Weekly);
    ASSERT_EQ(weeks.size(), 13);
    EXPECT_EQ(weeks[0], (Period{local(2025, 1, 6), local(2025, 1, 13)}));
    // Going back through the list, periods meet without a gap or an overlap.
    EXPECT_EQ(weeks[1].end, weeks[0].start);
    EXPECT_EQ(periodLabel(ScorecardCadence::Weekly, weeks[0], english), QStringLiteral("6 Jan\n12 Jan"));

    // All time back to a Wednesday ten weeks before the current week.
    const QList<Period> allTime = periods(0, local(2024, 10, 30, 9), sunday, ScorecardCadence::Weekly);
    // The starting Wednesday belongs to the week of 28 October. Ten weeks lead from there to 6
    // January, and the current week makes eleven.
    ASSERT_EQ(allTime.size(), 11);
    EXPECT_EQ(allTime.last().start, local(2024, 10, 28));
    // The current period is listed even when no start is known or the start lies in the future. A
    // start in 1995 would give more than 1,500 weeks, so the list is cut at 1000.
    EXPECT_EQ(periods(0, std::nullopt, sunday, ScorecardCadence::Weekly).size(), 1);
    EXPECT_EQ(periods(0, local(1995, 1, 1), sunday, ScorecardCadence::Weekly).size(), 1000);
    EXPECT_EQ(periods(0, local(2030, 1, 1), sunday, ScorecardCadence::Weekly).size(), 1);

    // Counting back from the second quarter crosses into the previous year, which checks that the
    // year changes along with the quarter.
    const QList<Period> quarters = periods(3, std::nullopt, local(2025, 5, 15), ScorecardCadence::Quarterly);
    QStringList labels;
    for (const Period &p : quarters)
        labels.append(periodLabel(ScorecardCadence::Quarterly, p, english));
    EXPECT_EQ(labels, (QStringList{"Q2 2025", "Q1 2025", "Q4 2024"}));
    EXPECT_EQ(quarters[0].start, local(2025, 4, 1));
    EXPECT_EQ(periodLabel(ScorecardCadence::Monthly, {local(2025, 1, 1), local(2025, 2, 1)}, english),
              QStringLiteral("Jan 2025"));
    EXPECT_EQ(periodLabel(ScorecardCadence::Annual, {local(2025, 1, 1), local(2026, 1, 1)}, english),
              QStringLiteral("2025"));
}

TEST(DataStartTest, HandEnteredAndComputedStarts)
{
    Measurable manual = blank(ScorecardCadence::Weekly);
    manual.values = {{QStringLiteral("2025-03-03"), 1}, {QStringLiteral("nonsense"), 2}};
    const QDateTime issue = local(2024, 1, 1);
    const QDateTime covered = local(2024, 6, 1);
    // With only rows entered by hand, the earliest readable key decides and the two history dates
    // are ignored. The key that isn't a date is skipped.
    EXPECT_EQ(dataStart({manual}, issue, covered), local(2025, 3, 3));
    // Adding a computed row brings the history dates in; the issue date is the earliest of the
    // three and wins.
    EXPECT_EQ(dataStart({manual, computed(ScorecardMetric::Throughput, 1)}, issue, covered), issue);
    EXPECT_EQ(dataStart({computed(ScorecardMetric::Throughput, 1)}, std::nullopt, std::nullopt), std::nullopt);
    // Ten and a half days have passed and the answer is 12, so the fetch reaches somewhat further
    // back than the start itself.
    EXPECT_EQ(syncDays(local(2025, 1, 1), local(2025, 1, 11, 12)), 12);
}

// Builds a merged pull request that was open for the given number of hours, with 10 added lines
// and no reviews or review requests. Creation is counted back from the merge, so cycle time equals
// the hours passed in.
MetricPullRequest pr(const QString &id, const QDateTime &merged, double hours, const QString &author = "ann")
{
    MetricPullRequest p;
    p.id = id;
    p.repo = QStringLiteral("acme/api");
    p.author = Person{author, std::nullopt, std::nullopt};
    p.mergedAt = merged;
    p.createdAt = merged.addSecs(qint64(-hours * 3600));
    p.additions = 10;
    return p;
}

TEST(ScorecardDataTest, BucketsAndCells)
{
    const QDateTime now = local(2025, 1, 15, 12); // Wednesday
    const QList<Period> weeks = periods(3, std::nullopt, now, ScorecardCadence::Weekly);
    MetricsHistory history;
    // Coverage begins with the middle week, which leaves the oldest one before the history.
    history.coveredFrom = weeks[1].start;
    const auto add = [&history](MetricPullRequest p) { history.pullRequests.insert(p.id, p); };
    add(pr("atStart", weeks[0].start, 1));
    // The end of one week is the start of the next, so this lands in the same bucket as "atStart"
    // and at the same instant.
    add(pr("atEnd", weeks[1].end, 3));       // the newer week
    add(pr("old", weeks[1].start.addSecs(60), 10));
    add(pr("before", weeks[2].start.addSecs(-1), 1));
    // Three pull requests fall inside the middle week but mustn't count: one whose author's login
    // ends in "[bot]", one hidden by its id and one flagged as a bot's. That leaves only "old" in
    // the bucket.
    MetricPullRequest bot = pr("bot", weeks[1].start.addDays(1), 1, QStringLiteral("deps[bot]"));
    add(bot);
    MetricPullRequest hidden = pr("hidden", weeks[1].start.addDays(1), 1);
    add(hidden);
    MetricPullRequest flagged = pr("flagged", weeks[1].start.addDays(1), 1);
    flagged.authorIsBot = true;
    add(flagged);
    // Data is given the address of the history, which is filled beforehand and stays alive for the
    // rest of the test.
    const Data data(&history, weeks, OrgConfig{}, {QStringLiteral("hidden")}, {});
    EXPECT_EQ(data.buckets()[0].size(), 2u);
    EXPECT_EQ(data.buckets()[1].size(), 1u);
    EXPECT_EQ(data.buckets()[2].size(), 0u);

    Measurable throughput = computed(ScorecardMetric::Throughput, 10);
    const QList<Cell> cells = data.cells(throughput, now);
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].value, 2);
    // From Monday at midnight to Wednesday noon is 2.5 of the week's 7 days.
    EXPECT_NEAR(cells[0].share, 2.5 / 7, 1e-9);
    EXPECT_EQ(cells[1].value, 1);
    EXPECT_EQ(cells[1].share, 1);
    // A week before the history has neither a value nor a count; showing 0 would claim that
    // nothing was merged.
    EXPECT_FALSE(cells[2].covered);
    EXPECT_FALSE(cells[2].value);
    EXPECT_FALSE(cells[2].count);
    // The two pull requests were open for 1 and 3 hours, which gives 2. Cells hold hours, whereas
    // metricValue returns cycle time in seconds.
    EXPECT_EQ(data.cells(computed(ScorecardMetric::CycleTime, 24), now)[0].value, 2);

    // Without a history computed rows are uncovered throughout, but rows entered by hand don't
    // depend on it: their cells stay covered, with or without a value.
    const Data none(nullptr, weeks, OrgConfig{}, {}, {});
    for (const Cell &cell : none.cells(throughput, now))
        EXPECT_FALSE(cell.covered);
    Measurable manual = blank(ScorecardCadence::Weekly);
    manual.values.insert(valueKey(weeks[1].start), 7);
    const QList<Cell> hand = none.cells(manual, now);
    EXPECT_EQ(hand[1].value, 7);
    EXPECT_TRUE(hand[0].covered);
    EXPECT_FALSE(hand[0].value);

    const Data empty(&history, {}, OrgConfig{}, {}, {});
    EXPECT_TRUE(empty.cells(throughput, now).isEmpty());
}

TEST(ScorecardDataTest, TeamsNarrowAndUnknownTeamsDoNot)
{
    const QDateTime now = local(2025, 1, 15, 12);
    const QList<Period> weeks = periods(1, std::nullopt, now, ScorecardCadence::Weekly);
    MetricsHistory history;
    history.coveredFrom = weeks[0].start.addDays(-30);
    history.pullRequests.insert("a", pr("a", weeks[0].start.addSecs(10), 1, "ann"));
    history.pullRequests.insert("b", pr("b", weeks[0].start.addSecs(20), 1, "bob"));
    // Two teams share the key "api". The first one is used, which gives 1 for ann; the second has
    // no members and would give 0.
    const Data data(&history, weeks, OrgConfig{}, {},
                    {Team{"1", "api", "API", {"ann"}}, Team{"2", "api", "Later", {}}, Team{"3", "empty", "Empty", {}}});
    Measurable m = computed(ScorecardMetric::Throughput, 1);
    m.team = QStringLiteral("api");
    EXPECT_EQ(data.cells(m, now)[0].value, 1);
    // A team that can't be found doesn't narrow, so both pull requests count. A team that is found
    // but has no members narrows to nobody and gives 0.
    m.team = QStringLiteral("gone");
    EXPECT_EQ(data.cells(m, now)[0].value, 2);
    m.team = QStringLiteral("empty");
    EXPECT_EQ(data.cells(m, now)[0].value, 0);
    // With nothing merged throughput is a real 0, but there is no cycle time to give, so the value
    // is missing while the count is 0.
    m.metric = ScorecardMetric::CycleTime;
    EXPECT_FALSE(data.cells(m, now)[0].value);
    EXPECT_EQ(data.cells(m, now)[0].count, 0);
}

TEST(MetricValueTest, TheSevenMetrics)
{
    const QDateTime merged = local(2025, 1, 10, 12);
    // Open for an hour and first reviewed half an hour before the merge, so the wait for a review
    // is 1800 seconds from creation. The next one was open for 3 hours and reviewed 2 hours before
    // the merge, which makes 3600.
    MetricPullRequest quick = pr("q", merged, 1);
    quick.reviews.append(MetricReview{"rev", "APPROVED", merged.addSecs(-1800)});
    quick.reviewRequests.append(MetricReviewRequest{"rev", merged.addSecs(-3000), std::nullopt});
    MetricPullRequest reworked = pr("r", merged, 3);
    reworked.additions = 40;
    reworked.reviews.append(MetricReview{"rev", "CHANGES_REQUESTED", merged.addSecs(-7200)});
    reworked.reviews.append(MetricReview{"rev", "APPROVED", merged.addSecs(-600)});
    reworked.reviewRequests.append(MetricReviewRequest{"rev", merged.addSecs(-9000), std::nullopt});
    reworked.reviewRequests.append(MetricReviewRequest{"late", merged.addSecs(-9000), merged.addSecs(-8000)});
    reworked.reviewRequests.append(MetricReviewRequest{"never", merged.addSecs(-9000), std::nullopt});
    MetricPullRequest lonely = pr("l", merged, 2);
    lonely.additions = 30;
    lonely.repo = QStringLiteral("acme/docs");
    MetricPullRequest bare = pr("b", merged, 2);
    bare.additions = 20;
    // Holds pointers, so the four pull requests must outlive it, and sets no order by size or
    // duration.
    const std::vector<const MetricPullRequest *> bucket{&quick, &reworked, &lonely, &bare};
    OrgFilters filters;
    filters.reposWithoutReview.insert(QStringLiteral("acme/docs"));
    struct Case
    {
        ScorecardMetric metric;
        MetricValue expected;
    };
    // First review averages its two waits, since only two pull requests have reviews. Rework is
    // 0.5, one with changes requested among those two, though its count remains 4. Unreviewed
    // leaves out the repository that needs no review but keeps it in the total, giving 1 of 4.
    // Size takes the upper of the two middle values, 30 from 10, 20, 30 and 40. Answered counts
    // requests, not pull requests: of the four set up three count, and two of those were answered.
    const Case cases[] = {
        {ScorecardMetric::Throughput, {4, 4}},
        {ScorecardMetric::CycleTime, {2 * 3600.0, 4}},
        {ScorecardMetric::FirstReview, {(1800 + 3600) / 2.0, 2}},
        {ScorecardMetric::Rework, {0.5, 4}},
        {ScorecardMetric::Unreviewed, {0.25, 4}},
        {ScorecardMetric::PrSize, {30, 4}},
        {ScorecardMetric::Answered, {2.0 / 3.0, 3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(metricValue(c.metric, bucket, std::nullopt, filters), c.expected) << rawText(c.metric).toStdString();
    // Nothing to measure gives no value for a share, while throughput for somebody without pull
    // requests gives 0.
    EXPECT_EQ(metricValue(ScorecardMetric::Answered, {}, std::nullopt, filters), (MetricValue{std::nullopt, 0}));
    EXPECT_EQ(metricValue(ScorecardMetric::Throughput, bucket, QSet<QString>{"bob"}, filters), (MetricValue{0, 0}));
}

TEST(RowsTest, HitsTooltipsAndTexts)
{
    Measurable m = computed(ScorecardMetric::Throughput, 3);
    // Each cell holds its value, count, whether it is covered and the share of the period that has
    // passed. The first is unfinished and the fourth has no value, so neither is scored. Of 4, 2
    // and 3 against a target of at least 3, two pass.
    const QList<Cell> cells{{9, 9, true, 0.5}, {4, 4, true, 1}, {2, 2, true, 1}, {std::nullopt, 0, true, 1}, {3, 3, true, 1}};
    EXPECT_EQ(hits(m, cells), QStringLiteral("2/3"));
    EXPECT_EQ(hits(m, {cells[0]}), QString());
    m.target.reset();
    EXPECT_EQ(hits(m, cells), QString());

    struct Case
    {
        const char *name;
        Measurable m;
        Cell cell;
        bool current;
        const char *tooltip;
    };
    Measurable answered = computed(ScorecardMetric::Answered, 90);
    // Throughput under way is told what to expect by now, 10 times 0.35 rounded down to 3,
    // matching the rule in isOnTarget. Other metrics say how much they rest on instead, in review
    // requests for Answered and pull requests otherwise. "So far" marks the current period, and a
    // missing target is said outright, not shown as missed.
    const Case cases[] = {
        {"before the history", computed(ScorecardMetric::CycleTime, 24), {std::nullopt, std::nullopt, false, 1}, false,
         "Before the history Dovrin has"},
        {"nothing yet", computed(ScorecardMetric::CycleTime, 24), {std::nullopt, 0, true, 0.2}, true,
         "Nothing to measure yet"},
        {"throughput under way", computed(ScorecardMetric::Throughput, 10), {5, 5, true, 0.35}, true,
         "On target so far: expected 3 by now"},
        {"one PR so far", computed(ScorecardMetric::CycleTime, 24, MeasurableComparison::AtMost), {30, 1, true, 0.5},
         true, "Off target, from 1 PR, so far"},
        {"two requests", answered, {95, 2, true, 1}, false, "On target, from 2 review requests"},
        {"no target", computed(ScorecardMetric::PrSize, std::nullopt), {95, 2, true, 1}, false, "No target, from 2 PRs"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(metricCellTooltip(c.m, c.cell, c.current), QString::fromUtf8(c.tooltip)) << c.name;

    // "N/A" means the period is covered but had nothing to measure; "-" means the history doesn't
    // reach it.
    EXPECT_EQ(metricCellText(answered, {std::nullopt, 0, true, 1}, english), QStringLiteral("N/A"));
    EXPECT_EQ(metricCellText(answered, {std::nullopt, std::nullopt, false, 1}, english), QStringLiteral("-"));
    EXPECT_EQ(subtitle(answered, QStringLiteral("Platform")),
              QStringLiteral("Before the PR merged, or the request was withdrawn · Platform"));
    Measurable manual = blank(ScorecardCadence::Monthly);
    EXPECT_EQ(subtitle(manual, std::nullopt), QStringLiteral("Entered by hand"));
    // A cell without a value is offered for entry and one with a value for change; the period's
    // name follows the row's cadence.
    EXPECT_EQ(manualCellHelp(manual, {}), QStringLiteral("Enter this month's value"));
    manual.cadence = ScorecardCadence::Quarterly;
    EXPECT_EQ(manualCellHelp(manual, {5, std::nullopt, true, 1}), QStringLiteral("Change this quarter's value"));
    manual.unit = MeasurableUnit::Currency;
    EXPECT_EQ(unitLabel(manual, QLocale::c()), QStringLiteral("GBP"));
    manual.name = QStringLiteral("Costs");
    manual.cadence = ScorecardCadence::Weekly;
    EXPECT_EQ(entryTitle(manual, {local(2025, 1, 6), local(2025, 1, 13)}, english),
              QStringLiteral("Costs, 6 Jan - 12 Jan"));
}

TEST(RowsTest, DuplicateDeleteAndValues)
{
    Measurable a = blank(ScorecardCadence::Weekly), b = blank(ScorecardCadence::Weekly), c = blank(ScorecardCadence::Weekly);
    a.name = "A";
    b.name = "B";
    c.name = "C";
    b.values.insert("2025-01-06", 4);
    QList<Measurable> list{a, b, c};
    // The copy goes directly after its original, with a new id and without the entered values, so
    // the two can be edited and deleted separately.
    duplicate(list, b);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[2].name, QStringLiteral("B copy"));
    EXPECT_TRUE(list[2].values.isEmpty());
    EXPECT_NE(list[2].id, b.id);
    remove(list, b.id);
    EXPECT_EQ(list.size(), 3);
    setValue(list, a.id, local(2025, 1, 6), 5);
    EXPECT_EQ(list[0].values.value("2025-01-06"), 5);
    // Setting no value removes the key altogether, so no empty entry is left to be saved or
    // counted.
    setValue(list, a.id, local(2025, 1, 6), std::nullopt);
    EXPECT_TRUE(list[0].values.isEmpty());
    setValue(list, QUuid::createUuid(), local(2025, 1, 6), 5);
    // The original has been removed by now, so there is no place to insert after and the copy goes
    // to the end, behind C.
    duplicate(list, b);
    EXPECT_EQ(list.last().name, QStringLiteral("B copy"));
}

TEST(EditorTest, NamesComparisonsAndSaving)
{
    struct Case
    {
        const char *name;
        const char *typed;
        std::optional<ScorecardMetric> before;
        std::optional<ScorecardMetric> after;
        const char *nameAfter;
        MeasurableComparison comparison;
    };
    // The name follows the metric only while it is empty or still equals the title of the metric
    // before. A typed name survives. Choosing a metric also sets the comparison to suit it,
    // whereas going back to entry by hand keeps the comparison and empties a name that was only a
    // title.
    const Case cases[] = {
        {"empty name follows", "", std::nullopt, ScorecardMetric::CycleTime, "Cycle time", MeasurableComparison::AtMost},
        {"typed name stays", "Speed", ScorecardMetric::CycleTime, ScorecardMetric::Answered, "Speed",
         MeasurableComparison::AtLeast},
        {"title follows", "Cycle time", ScorecardMetric::CycleTime, ScorecardMetric::Rework, "PRs with rework",
         MeasurableComparison::AtMost},
        {"by hand empties a title and keeps the comparison", "PRs with rework", ScorecardMetric::Rework, std::nullopt,
         "", MeasurableComparison::AtMost},
        {"a name while by hand stays", "Costs", std::nullopt, ScorecardMetric::Throughput, "Costs",
         MeasurableComparison::AtLeast},
    };
    for (const Case &c : cases) {
        Measurable draft = blank(ScorecardCadence::Weekly);
        draft.name = QString::fromUtf8(c.typed);
        draft.metric = c.before;
        // Starts the draft with the comparison that suits its earlier metric, so a wrong result
        // can't pass because the draft already had the expected one.
        draft.comparison = c.before && !metricHigherIsBetter(*c.before) ? MeasurableComparison::AtMost
                                                                        : MeasurableComparison::AtLeast;
        chooseMetric(draft, c.after);
        EXPECT_EQ(draft.name, QString::fromUtf8(c.nameAfter)) << c.name;
        EXPECT_EQ(draft.comparison, c.comparison) << c.name;
    }
    Measurable draft = blank(ScorecardCadence::Monthly);
    draft.name = QStringLiteral("  \t ");
    // Spaces and tabs alone make no name. Without a metric the result is empty; with one, its
    // title steps in.
    EXPECT_EQ(savedName(draft), QString());
    draft.metric = ScorecardMetric::Throughput;
    EXPECT_EQ(savedName(draft), QStringLiteral("PRs merged"));
    EXPECT_EQ(targetUnit(draft), QStringLiteral("PRs a month"));
    draft.name = QStringLiteral(" Merged\n ");
    // Only spaces and tabs are trimmed at the ends. Trimming stops at the line break, which stays
    // in the name.
    EXPECT_EQ(savedName(draft), QStringLiteral("Merged\n"));

    QList<Measurable> list{blank(ScorecardCadence::Weekly), draft, blank(ScorecardCadence::Weekly)};
    draft.name = QStringLiteral(" Renamed ");
    // Saving finds the row by id: a known one is replaced where it stands, a new one goes to the
    // end. The name is trimmed on the way in.
    save(list, draft);
    EXPECT_EQ(list[1].name, QStringLiteral("Renamed"));
    Measurable fresh = blank(ScorecardCadence::Weekly);
    fresh.name = QStringLiteral("New");
    save(list, fresh);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(deleteMessage(fresh, QStringLiteral("acme")), QStringLiteral("It comes off the scorecard for everyone in acme."));
    fresh.values = {{"2025-01-06", 1}, {"2025-01-13", 2}};
    EXPECT_EQ(deleteMessage(fresh, QStringLiteral("acme")),
              QStringLiteral("It comes off the scorecard for everyone in acme, with the 2 values entered for it."));
}

TEST(SectionsTest, ByTeamOwnerAndNone)
{
    Measurable org = blank(ScorecardCadence::Weekly);
    Measurable web = blank(ScorecardCadence::Weekly);
    web.team = QStringLiteral("web");
    web.owner = QStringLiteral("zoe");
    Measurable api = blank(ScorecardCadence::Weekly);
    api.team = QStringLiteral("api");
    api.owner = QStringLiteral("ann");
    Measurable ghost = blank(ScorecardCadence::Weekly);
    ghost.team = QStringLiteral("ghost");
    const QList<Team> teams{Team{"1", "web", "beta web", {}}, Team{"2", "api", "Alpha API", {}}};
    const QList<Person> members{Person{"zoe", QStringLiteral("Zoe"), std::nullopt}, Person{"ann", QString(), std::nullopt}};

    // Rows are given in mixed order to show that sections sort themselves. They are titled with
    // the team's name, and "ghost", which matches no team, falls back to its key.
    const QList<Section> byTeam = sections({web, org, api, ghost}, Grouping::Team, "Acme", teams, members);
    QStringList titles;
    for (const Section &s : byTeam)
        titles.append(s.title);
    EXPECT_EQ(titles, (QStringList{"Acme", "Alpha API", "beta web", "ghost"}));
    EXPECT_EQ(byTeam[0].symbol, QStringLiteral("building.2"));

    const QList<Section> byOwner = sections({org, web, api}, Grouping::Owner, "Acme", teams, members);
    titles.clear();
    for (const Section &s : byOwner)
        titles.append(s.title);
    // The order ignores case, otherwise "Zoe" would precede "ann". Ann has no name and is shown by
    // login. Rows without an owner come last, not where "No owner" would sort.
    EXPECT_EQ(titles, (QStringList{"ann", "Zoe", "No owner"}));
    EXPECT_EQ(sections({org, web}, Grouping::None, "Acme", teams, members).size(), 1);
    EXPECT_EQ(rowTeamName(web, Grouping::Owner, teams), QStringLiteral("beta web"));
    EXPECT_EQ(rowTeamName(ghost, Grouping::None, teams), QStringLiteral("ghost"));
    // When sections are teams the heading already names the team, so the row doesn't repeat it.
    EXPECT_FALSE(rowTeamName(web, Grouping::Team, teams));
    EXPECT_EQ(cadenceSegment(ScorecardCadence::Weekly, {org, web}), QStringLiteral("Weekly 2"));
    // A cadence without rows shows no number, not a 0.
    EXPECT_EQ(cadenceSegment(ScorecardCadence::Monthly, {org, web}), QStringLiteral("Monthly"));
}

TEST(SectionsTest, HistoryNote)
{
    // Four weeks back from 12 March 2025 begin on 17 February, the date that coverage is measured
    // against.
    const QList<Period> weeks = periods(4, std::nullopt, local(2025, 3, 12), ScorecardCadence::Weekly);
    EXPECT_EQ(historyNote(weeks, nullptr, false, english), QStringLiteral("Fetching merged PRs."));
    MetricsHistory history;
    history.coveredFrom = weeks.last().start;
    // Coverage from exactly the oldest period's start is enough, so there is nothing to explain,
    // even with the flag set. Coverage from 1 March falls short of it and brings the note; the
    // flag then only adds that fetching goes on.
    EXPECT_FALSE(historyNote(weeks, &history, true, english));
    history.coveredFrom = local(2025, 3, 1);
    EXPECT_EQ(historyNote(weeks, &history, false, english),
              QStringLiteral("Merged PRs go back to 1 Mar 2025 so far. Earlier periods fill in as they arrive."));
    EXPECT_EQ(historyNote(weeks, &history, true, english),
              QStringLiteral("Merged PRs go back to 1 Mar 2025 so far, and Dovrin is fetching further back a week at "
                             "a time. Earlier periods fill in as they arrive."));
    // With no periods shown there is nothing that coverage could fall short of.
    EXPECT_FALSE(historyNote({}, &history, true, english));
}

} // namespace
