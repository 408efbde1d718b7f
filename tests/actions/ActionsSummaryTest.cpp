// The CI page's tiles and texts, the overview's CI card, and the stacked run-time chart's domain,
// stacking and hit rule, as tables of cases.
#include "actions/ActionsCharts.h"
#include "actions/ActionsSummary.h"

#include "metrics/DurationFormat.h"
#include "support/QtPrinters.h"
#include "ui/ChartPalette.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

// Text without an offset is read as local time before the conversion to UTC, so the tests pass a
// trailing Z. Text that does not parse gives an invalid QDateTime rather than a failure here.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// The expected strings hold American English forms such as "2.0h" and "Mar 3, 2025", so the
// default locale is pinned for the length of a test. m_locale is built with the fixture, before
// SetUp runs, and so holds the default that was in force; TearDown puts it back for the tests that
// follow.
class ActionsSummaryTest : public testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_locale); }
    QLocale m_locale;
};

// Builds metrics for a 30-day window in which the outcome counts add up to runs: 10 in the second
// slot, the rest in the first. The previous period has half the runs and half the run time (3600
// against 7200 seconds), which gives round changes to assert. Keep runs at 20 or more, or the
// first count of the previous period turns negative.
ActionsMetrics metricsOf(qint64 runs, qint64 repos, bool withPrevious)
{
    ActionsMetrics metrics;
    metrics.window = MetricsWindow{30};
    metrics.counts = {runs - 10, 10, 0, 0, 0};
    metrics.repoCount = repos;
    metrics.runTime = 7200;
    metrics.duration = {300, 400, 600, runs};
    metrics.retried = 4;
    metrics.passedOnRetry = 2;
    metrics.hasPrevious = withPrevious;
    // Filled in whatever withPrevious says, so a test passing false shows that hasPrevious
    // decides, not the presence of figures.
    metrics.previous = {runs / 2, 3600, {runs / 2 - 10, 10, 0, 0, 0}, {200, 300, 500, runs / 2}};
    // One workflow red on its default branch since 1 March; it is what makes the "Red now" tile
    // read 1.
    WorkflowStats red;
    red.defaultBranch = BranchHealth{true, at("2025-03-01T00:00:00Z"), {}, {}, {}};
    metrics.workflows = {red};
    return metrics;
}

TEST_F(ActionsSummaryTest, SevenTilesWithChangesOnlyAgainstAPeriodTheHistoryReaches)
{
    const QDateTime now = at("2025-03-31T12:00:00Z");
    const QList<StatTile> tiles = actionssummary::summaryTiles(metricsOf(300, 8, true), now);
    QStringList titles, values, details, changes;
    for (const StatTile &tile : tiles) {
        titles.append(tile.title);
        values.append(tile.value);
        details.append(tile.detail.value_or(QString()));
        // A tile without a change is written as "none", so that the list keeps one entry for each
        // tile and can be compared by position.
        changes.append(tile.change ? tile.change->text : QStringLiteral("none"));
        EXPECT_FALSE(tile.clickable());
    }
    EXPECT_EQ(titles, (QStringList{"Run time", "Runs", "Failure rate", "Typical run (p90)", "Default branch", "Red now", "Re-run"}));
    // For 300 runs: 7200 seconds are 2.0h, 10 failures of 300 are 3.3% and shown as 3%, the p90 of
    // 600 seconds is 10m, and 4 retried runs of 300 are 1.3%, shown as 1%.
    EXPECT_EQ(values, (QStringList{"2.0h", "300", "3%", "10m", "-", "1", "1%"}));
    EXPECT_EQ(details[1], QStringLiteral("10 a day \u00b7 8 repos"));
    EXPECT_EQ(details[3], QStringLiteral("Median 5m"));
    EXPECT_EQ(details[5], QStringLiteral("Failing on a default branch"));
    EXPECT_EQ(details[6], QStringLiteral("2 passed only on a re-run"));
    // Run time goes from 3600 to 7200 and runs from 150 to 300, both +100%. The failure rate falls
    // from 10 of 150 (6.7%) to 10 of 300 (3.3%), a difference in percentage points and not a
    // relative change. The p90 goes from 500 to 600 seconds, +20%. The last three tiles carry no
    // change even with a previous period.
    EXPECT_EQ(changes, (QStringList{"+100%", "+100%", "-3 pp", "+20%", "none", "none", "none"}));
    EXPECT_EQ(tiles[0].change->isWorse, true);
    // isWorse has three states: more run time counts as worse, while more runs is neither better
    // nor worse and stays empty.
    EXPECT_EQ(tiles[1].change->isWorse, std::nullopt);

    for (const StatTile &tile : actionssummary::summaryTiles(metricsOf(40, 2, false), now))
        EXPECT_FALSE(tile.change.has_value()) << tile.title.toStdString();
    // 40 runs over 30 days are 1.33 a day, shown with one decimal; the 300 runs above divide
    // evenly and show none.
    EXPECT_EQ(actionssummary::summaryTiles(metricsOf(40, 2, false), now)[1].detail, QStringLiteral("1.3 a day \u00b7 2 repos"));
}

TEST_F(ActionsSummaryTest, WindowsInRunningTextAndTheDaysASyncAsksFor)
{
    EXPECT_EQ(actionssummary::windowPhrase(MetricsWindow{30}), QStringLiteral("the last 30 days"));
    EXPECT_EQ(actionssummary::windowPhrase(MetricsWindow{-1}), QStringLiteral("this month"));
    EXPECT_EQ(actionssummary::syncDays(MetricsWindow{30}, at("2025-03-31T12:00:00Z")), 31);
    EXPECT_TRUE(actionssummary::periodLabel(at("2025-03-03T12:00:00Z"), Granularity::Week).startsWith(u"Week of "));
    EXPECT_FALSE(actionssummary::periodLabel(at("2025-03-03T12:00:00Z"), Granularity::Day).startsWith(u"Week of "));
    // The day and the month by name, in the reader's order; a day's label carries its year.
    const QDateTime monday = at("2025-03-03T12:00:00Z");
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(actionssummary::periodLabel(monday, Granularity::Week, british), QStringLiteral("Week of 3 Mar"));
    EXPECT_EQ(actionssummary::periodLabel(monday, Granularity::Week, american), QStringLiteral("Week of Mar 3"));
    EXPECT_EQ(actionssummary::periodLabel(monday, Granularity::Day, british), QStringLiteral("3 Mar 2025"));
    EXPECT_EQ(actionssummary::periodLabel(monday, Granularity::Day, american), QStringLiteral("Mar 3, 2025"));
}

TEST_F(ActionsSummaryTest, TheCardKeepsFourTilesAndTheAttentionWithWhatOpensIt)
{
    const QDateTime now = at("2025-03-31T12:00:00Z");
    // With neither a history nor metrics the card has no tiles and no attention lines; the true
    // given as second argument comes back as the second field.
    EXPECT_EQ(actionssummary::cardContent(nullptr, true, std::nullopt, nullptr, now),
              (ActionsCardContent{false, true, std::nullopt, false, {}, {}, {}}));
    ActionsMetrics metrics = metricsOf(300, 8, true);
    WorkflowStats ci;
    ci.id = QStringLiteral("acme/api#7");
    ci.repo = QStringLiteral("acme/api");
    ci.name = QStringLiteral("CI");
    metrics.attention = {{ActionsAttention::Kind::Red, ci, QStringLiteral("Failing on the default branch for 2.0h")}};
    // Default-built and without repositories, so the tiles and run totals checked below come from
    // the metrics.
    const ActionsHistory history;
    const ActionsCardContent card = actionssummary::cardContent(&history, false, std::nullopt, &metrics, now);
    QStringList titles;
    for (const StatTile &tile : card.tiles)
        titles.append(tile.title);
    EXPECT_EQ(titles, (QStringList{"Run time", "Failure rate", "Typical run (p90)", "Red now"}));
    // Every outcome counts among the runs, cancelled, skipped and running ones too.
    metrics.counts = {280, 10, 5, 3, 2};
    const ActionsCardContent counted = actionssummary::cardContent(&history, false, std::nullopt, &metrics, now);
    EXPECT_EQ(counted.tiles[0].detail, QStringLiteral("300 runs in 8 repos"));
    EXPECT_TRUE(card.hasRuns);
    // The line joins the workflow's name, the repository without its owner ("acme/api" becomes
    // "api") and the attention text. The ids form a parallel list, in which the full workflow id
    // is kept for opening the entry.
    EXPECT_EQ(card.attention, QStringList{"CI \u00b7 api: Failing on the default branch for 2.0h"});
    EXPECT_EQ(card.attentionWorkflowIds, QStringList{"acme/api#7"});
}

TEST_F(ActionsSummaryTest, RunTimeStacksEachPeriodsSeriesInLegendOrder)
{
    // 12 March 2025 is a Wednesday, so the week starts on Monday the 10th.
    const QDateTime monday = IsoCalendar::shared().weekStart(at("2025-03-12T12:00:00Z"));
    StackedRunTime stacked;
    stacked.series = {QStringLiteral("api"), QStringLiteral("Others")};
    // "Others" comes before "api" in the points on purpose: the bars must follow the order of the
    // series, not that of the points.
    stacked.points = {{monday, QStringLiteral("Others"), 600}, {monday, QStringLiteral("api"), 1200},
                      {monday.addDays(7), QStringLiteral("api"), 60}};
    // The range ends on day 8, inside the second week, and the last argument hovers that second
    // week.
    const chart::Chart chart = actionscharts::runTimeChart(stacked, Granularity::Week, monday, monday.addDays(8),
                                                           monday.addDays(7));
    ASSERT_EQ(chart.bars.size(), 3);
    EXPECT_EQ(chart.bars[0].base, 0);
    // Seconds become minutes, and value is the top edge of a bar, not its height. "api" runs from
    // 0 to 1200 / 60 = 20; "Others" adds 600 / 60 = 10 and so spans 20 to 30.
    EXPECT_EQ(chart.bars[0].value, 20) << "minutes";
    EXPECT_EQ(chart.bars[1].base, 20) << "Others on top";
    EXPECT_EQ(chart.bars[1].value, 30);
    EXPECT_EQ(chart.bars[1].color, chart::neutralColor());
    EXPECT_EQ(chart.bars[0].opacity, chart::kDimmedOpacity) << "not the hovered week";
    EXPECT_EQ(chart.bars[2].opacity, 1.0);
    EXPECT_GE(chart.y.upper, 30);
    EXPECT_EQ(chart.x.start, double(monday.toSecsSinceEpoch()));
    // The axis runs to the end of the week that holds day 8, which is day 14, so the last bar has
    // its full width.
    EXPECT_EQ(chart.x.end, double(monday.addDays(14).toSecsSinceEpoch()));
    EXPECT_EQ(chart.legend.size(), 2);

    const QList<ActionsBucket> buckets{{monday, {}, {}, 0}, {monday.addDays(7), {}, {}, 0}};
    // Day 8 lies in the bucket that starts on day 7. That bucket ends on day 14, so day 15 hits
    // nothing, although a bucket starts before it.
    EXPECT_EQ(actionscharts::bucketAt(buckets, Granularity::Week, double(monday.addDays(8).toSecsSinceEpoch()))->start,
              monday.addDays(7));
    EXPECT_EQ(actionscharts::bucketAt(buckets, Granularity::Week, double(monday.addDays(15).toSecsSinceEpoch())), std::nullopt);
    // A range whose end lies before its start, with no points, gives a chart without bars.
    EXPECT_TRUE(actionscharts::runTimeChart({}, Granularity::Week, monday.addDays(8), monday).bars.isEmpty());
}

TEST_F(ActionsSummaryTest, SeriesColoursCountOnlyTheNamedSeriesAndGreyThoseBeyondThePalette)
{
    const QColor grey = chart::neutralColor();
    const auto palette = [](int slot) { return chart::paletteColor(slot); };
    QStringList nine;
    QList<QColor> nineColors;
    for (int n = 0; n < 9; ++n) {
        nine.append(QStringLiteral("repo%1").arg(n));
        // The expected colours are derived from kPaletteSize, so the case holds for any palette
        // size: slots past its end turn grey instead of starting over.
        nineColors.append(n < chart::kPaletteSize ? palette(n) : grey);
    }
    // "Others" is grey and takes no palette slot wherever it stands: in the third case "api" comes
    // second but still gets slot 0.
    const QList<std::pair<QStringList, QList<QColor>>> cases{
        {{}, {}},
        {{QStringLiteral("api"), QStringLiteral("web"), QStringLiteral("Others")}, {palette(0), palette(1), grey}},
        {{QStringLiteral("Others"), QStringLiteral("api")}, {grey, palette(0)}},
        {nine, nineColors},
    };
    for (const auto &[series, colors] : cases)
        EXPECT_EQ(actionscharts::seriesColors(series), colors) << series.join(u',').toStdString();
}

TEST_F(ActionsSummaryTest, RunTimeMarksFallOnWholeHours)
{
    const QDateTime monday = IsoCalendar::shared().weekStart(at("2025-03-12T12:00:00Z"));
    struct Case
    {
        double seconds;
        QList<double> hourMarks;
    };
    // 17h 20m: marks every 5 hours, not every 200 minutes; half an hour: marks every tenth of an hour.
    const QList<Case> cases{{17 * 3600 + 1200, {0, 5, 10, 15, 20}}, {1800, {0, 0.1, 0.2, 0.3, 0.4, 0.5}}};
    for (const Case &c : cases) {
        StackedRunTime stacked;
        stacked.series = {QStringLiteral("api")};
        stacked.points = {{monday, QStringLiteral("api"), c.seconds}};
        const chart::Chart chart
            = actionscharts::runTimeChart(stacked, Granularity::Week, monday, monday.addDays(3), std::nullopt);
        QList<double> marks;
        for (const chart::ValueTick &tick : chart.valueTicks)
            marks.append(std::round(tick.value / 60 * 1000) / 1000);
        EXPECT_EQ(marks, c.hourMarks) << c.seconds;
        EXPECT_DOUBLE_EQ(chart.y.upper, c.hourMarks.last() * 60) << "the top is the last mark, in minutes";
        // Stops the test before the second mark is read if there are too few.
        ASSERT_GE(chart.valueTicks.size(), 2);
        EXPECT_EQ(chart.valueTicks[1].label, formatDuration(c.hourMarks[1] * 3600));
    }
}

TEST_F(ActionsSummaryTest, TheRunTimeReadoutListsTheFourLargestAndTotalsThemAll)
{
    const QDateTime monday = at("2025-03-03T00:00:00Z");
    const QDateTime next = monday.addDays(7);
    StackedRunTime stacked;
    stacked.series = {"api", "web", "cli", "docs", "Others"};
    // web and cli tie: they keep their order in the points.
    stacked.points = {{monday, "docs", 600}, {monday, "web", 3 * 3600}, {monday, "cli", 3 * 3600},
                      {monday, "api", 5 * 3600}, {monday, "Others", 1800}, {next, "api", 60}};
    // Six points in two weeks give two starts, without duplicates and in ascending order.
    EXPECT_EQ(actionscharts::periodStarts(stacked), (QList<QDateTime>{monday, next}));
    const chart::Caption hovered = actionscharts::runTimeCaption(stacked, Granularity::Week, monday);
    EXPECT_FALSE(hovered.isHint);
    // The total is 5h + 3h + 3h + 1800s + 600s, or 11 hours and 2400 seconds; the 60 seconds of
    // the next week stay out. "docs" is the fifth largest, so it is missing from the list but
    // still part of the total. "Others" is ranked by its size like a named series.
    EXPECT_EQ(hovered.text, actionssummary::periodLabel(monday, Granularity::Week) + QStringLiteral(": ")
                                + formatDuration(11 * 3600 + 2400) + QStringLiteral(" in all \u00b7 api ")
                                + formatDuration(5 * 3600) + QStringLiteral(", web ") + formatDuration(3 * 3600)
                                + QStringLiteral(", cli ") + formatDuration(3 * 3600) + QStringLiteral(", Others ")
                                + formatDuration(1800));
    // With nothing hovered the caption is a hint rather than a readout, and isHint tells them
    // apart.
    EXPECT_EQ(actionscharts::runTimeCaption(stacked, Granularity::Week, std::nullopt),
              (chart::Caption{QStringLiteral("Wall-clock run time, summed. Hover for values."), true}));

    // Between two starts the earlier is hovered; left of the first, none.
    const QList<QDateTime> starts{monday, next};
    EXPECT_EQ(actionscharts::latestStartAtOrBefore(starts, double(next.toSecsSinceEpoch()) - 1), monday);
    // The last start has no end here: 30 days later it is still the answer, whereas bucketAt stops
    // at the end of the last bucket's period.
    EXPECT_EQ(actionscharts::latestStartAtOrBefore(starts, double(next.toSecsSinceEpoch()) + 86400 * 30), next);
    EXPECT_EQ(actionscharts::latestStartAtOrBefore(starts, double(monday.toSecsSinceEpoch()) - 1), std::nullopt);
    EXPECT_EQ(actionscharts::latestStartAtOrBefore(starts, std::nullopt), std::nullopt);
}

TEST_F(ActionsSummaryTest, TheCoverageNoteSaysWhenTheRunsHeldBeginInsideTheWindow)
{
    const QDateTime now = at("2025-03-31T12:00:00Z");
    ActionsMetrics metrics;
    metrics.windowStart = now.addDays(-90);
    metrics.now = now;
    // Of these four, "api" begins before the 90-day window and "web" inside it, 68 days back. The
    // other two have distantFuture as their start, which means no runs are held; "new" counts as
    // missing even though it has a branch and a current last date.
    ActionsHistory history;
    history.repositories.insert("acme/api", {"acme/api", QStringLiteral("main"), now.addDays(-120), now});
    history.repositories.insert("acme/web", {"acme/web", QStringLiteral("main"), now.addDays(-68), now});
    history.repositories.insert("acme/new", {"acme/new", QStringLiteral("main"), actionsdates::distantFuture(), now});
    history.repositories.insert("acme/docs", {"acme/docs", std::nullopt, actionsdates::distantFuture(), actionsdates::distantPast()});
    // The names come in alphabetical order, not in the order of insertion above.
    const QString missing = QStringLiteral("Missing: acme/docs and acme/new, whose runs could not be fetched.");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The repository that begins latest sets the covered days, so "web" with 68 decides and not
    // "api" with 120. Leaving "web" out removes this sentence, and leaving the missing ones out
    // removes the other.
    const QString days = QStringLiteral("These figures cover 68 of the window's 90 days: the runs held begin on ")
                       + actionssummary::periodLabel(now.addDays(-68), Granularity::Day, english) + u'.';
    struct Case
    {
        const char *what;
        QStringList leftOut;
        std::optional<QString> note;
    };
    // A repository never fetched is in no figure: the note names it, whatever the days held.
    const Case cases[] = {
        {"every repository counts", {}, days + u' ' + missing},
        {"web left out: what remains covers the window", {"acme/web"}, missing},
        {"one missing left out", {"acme/web", "acme/new"}, QStringLiteral("Missing: acme/docs, whose runs could not be fetched.")},
        {"the missing ones left out too", {"acme/web", "acme/new", "acme/docs"}, std::nullopt},
        {"only the missing ones left out", {"acme/new", "acme/docs"}, days},
    };
    for (const Case &c : cases) {
        // Fresh filters for each case, so that exclusions do not carry over to the next.
        OrgFilters filters;
        for (const QString &repo : c.leftOut)
            filters.excludedRepos.insert(repo);
        EXPECT_EQ(actionssummary::coverageNote(history, metrics, filters, english), c.note) << c.what;
    }
}

} // namespace
