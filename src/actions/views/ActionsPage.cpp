/*
 * Draws the CI page of one organisation: summary tiles, workflows that need attention, trend
 * charts, and tables by repository, workflow and trigger. The free functions turn the worked-out
 * metrics into table cells with sort keys and help texts; the page lays them out and keeps them
 * current. A change in the stores or in the chosen window leads to rebuild(), which has a worker
 * compute the metrics and both trends, then hands them to showContent(). That runs showState() for
 * banner, message and dimming, and showFigures() only if there are runs. A serial number ties each
 * computation to the request that started it, so an outdated result is dropped. Rows in the
 * attention list are made lazily from the page's own copy of the flagged items.
 */
#include "actions/views/ActionsPage.h"

#include "foundation/Dates.h"
#include "actions/ActionsCharts.h"
#include "actions/ActionsLogging.h"
#include "actions/ActionsPages.h"
#include "actions/ActionsSelections.h"
#include "actions/ActionsStore.h"
#include "actions/ActionsSummary.h"
#include "actions/views/ActionsPageParts.h"
#include "actions/views/WorkflowGroups.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Memory.h"
#include "github/GitHubHosts.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "metrics/DurationFormat.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "overview/OverviewTexts.h"
#include "overview/StatTileView.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "shell/DetailSelection.h"
#include "stats/StatsCells.h"
#include "stats/StatsPages.h"
#include "stats/StatsTable.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/ChartWeeks.h"
#include "ui/Kit.h"
#include "ui/LazyColumn.h"
#include "ui/PinnedHeader.h"
#include "ui/PinnedSections.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"
#include "ui/Spinner.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

//! The attention rows made with the list, before any scrolling: a screen of them and more.
constexpr qsizetype attentionRowsAtOnce = 16;

// A right-hand figure without help text; `dimmed` is for values that say little, such as a zero or
// a missing one.
StatsCell number(const QString &value, bool dimmed = false)
{
    return {NumberCell{value, dimmed}, {}};
}

// The "-" stands for "not known", which is not the same as a duration of zero; callers dim it
// separately.
QString durationText(const std::optional<double> &seconds)
{
    return seconds ? formatDuration(*seconds) : QStringLiteral("-");
}

// Sort key for a missing figure. Rates and durations start at 0, so -1 puts rows without a value
// below those with a true zero: a workflow with no finished runs does not mix with one that never
// failed.
double orMissing(const std::optional<double> &value)
{
    return value.value_or(-1);
}

//! A section's title, in the header band's font also where it stands in a row of its own.
kit::Label *heading(const QString &title, QWidget *parent, ThemeColor color = ThemeColor::TextPrimary)
{
    kit::Label *label = kit::label(title, TextStyle::Title3, color, parent);
    label->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    return label;
}

//! A section's title and then, 6 apart, its count in the secondary colour and digits of one width
//! (a count that changes with a sync does not make the title jitter); `count` is that count's label.
QWidget *countedHeading(const QString &title, QLabel *&count, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(heading(title, header));
    // Made empty here; showFigures() writes the number later through the pointer handed back in
    // `count`, so the caller's member is set as soon as the heading exists.
    count = heading({}, header, ThemeColor::TextSecondary);
    count->setObjectName(QStringLiteral("sectionCount"));
    kit::useMonospacedDigits(count);
    line->addWidget(count);
    line->addStretch(1);
    return header;
}

//! A column's shape: a fixed width, or none with the least width of the flexible name column.
StatsColumnShape shape(const QString &id, const QString &title, const QString &help, std::optional<double> width,
                       double minWidth = 0)
{
    StatsColumnShape column;
    column.id = id;
    column.title = title;
    column.help = help;
    column.width = width;
    column.minWidth = minWidth;
    return column;
}

} // namespace

namespace actionscells {

// One bar per duration bucket, and a help text with one "label: count" line per bucket. Bars and
// lines are added in the same pass, so they agree in order and number.
StatsCell histogram(const DurationHistogram &histogram)
{
    QStringList counts;
    SparkCell bars{SparkCell::Kind::Histogram, {}, actionscolors::runningBlue()};
    const QStringList labels = actionspagecharts::durationBucketLabels();
    // Bounded by both lists: if buckets and labels ever differ in number, the surplus is left out
    // rather than read past the end.
    for (qsizetype i = 0; i < qsizetype(histogram.counts.size()) && i < labels.size(); ++i) {
        counts.append(labels[i] + QStringLiteral(": ") + QString::number(histogram.counts[size_t(i)]));
        bars.values.append(double(histogram.counts[size_t(i)]));
    }
    return StatsCell{bars, counts.join(u'\n')};
}

// One point per week, oldest or newest first just as `weeks` comes in. A week without a p90 still
// adds an empty value and a "-" line, as skipping it would shift the later weeks along the line
// and hide the gap.
StatsCell p90Trend(const QList<std::pair<QDateTime, std::optional<double>>> &weeks, const QLocale &locale)
{
    QList<std::optional<double>> values;
    QStringList lines;
    for (const auto &[start, p90] : weeks) {
        values.append(p90);
        lines.append(chart::dayMonthText(start, locale, IsoCalendar::shared().zone) + QStringLiteral(": ")
                     + (p90 ? formatDuration(*p90, locale) : QStringLiteral("-")));
    }
    return StatsCell{SparkCell{SparkCell::Kind::Line, values, actionscolors::runningBlue()}, lines.join(u'\n')};
}

// Shows the default branch's state as a word with a symbol, and puts the history in the help text.
// No health at all gives a dimmed "-", kept apart from "OK": nothing ran there, so nothing is
// known to pass.
StatsCell branch(const std::optional<BranchHealth> &health, const QLocale &locale)
{
    if (!health)
        return StatsCell{NumberCell{QStringLiteral("-"), true}, QStringLiteral("No runs on the default branch outside PRs")};
    QString help = health->isRed ? QStringLiteral("Failing on the default branch") : QStringLiteral("Passing on the default branch");
    if (health->isRed && health->redSince)
        help += QStringLiteral(" since ") + dates::shortDateTime(health->redSince->toLocalTime(), locale);
    // Sorted in a copy, as the percentile is taken from values in order and `health` is const.
    // Recoveries of 3600, 600 and 1200 seconds become 600, 1200, 3600 and give a median of 1200.
    // When no median comes back, the sentence about recoveries is left out.
    QList<double> recoveries = health->recoveries;
    std::sort(recoveries.begin(), recoveries.end());
    if (const std::optional<double> median
        = interpolatedPercentile(std::span<const double>(recoveries.constData(), size_t(recoveries.size())), 0.5))
        help += QStringLiteral(". Back to green in a median ") + formatDuration(*median, locale) + QStringLiteral(" over ")
                + QString::number(recoveries.size()) + QStringLiteral(" breakages in the window.");
    TextCell cell{health->isRed ? QStringLiteral("Red") : QStringLiteral("OK"), ThemeColor::TextSecondary, false};
    cell.symbol = health->isRed ? std::pair(QStringLiteral("xmark.circle.fill"), actionscolors::failureRed())
                                : std::pair(QStringLiteral("checkmark.circle.fill"), actionscolors::successGreen());
    return StatsCell{cell, help};
}

// A figure with its change on the period before behind it. Without a change the trailing text
// stays empty, so callers pass nullopt when there is no earlier period to compare with.
StatsCell change(const QString &value, const std::optional<StatChange> &change)
{
    TextCell cell{value};
    cell.digits = true;
    cell.trailingCaption = true;
    if (change) {
        cell.trailing = change->text;
        // isWorse has three states. An empty one equals neither true nor false, so it falls
        // through both tests to the secondary colour: a change that is neither good nor bad.
        cell.trailingColor = change->isWorse == true    ? ThemeColor::Red
                             : change->isWorse == false ? ThemeColor::Green
                                                        : ThemeColor::TextSecondary;
        cell.trailingToolTip = QStringLiteral("Change on the period before");
    }
    return StatsCell{cell, {}};
}

// Week by week like p90Trend(), but a sum instead of a percentile: a week without runs is a real
// zero here, so there is no missing value to carry.
StatsCell runTimeTrend(const QList<ActionsBucket> &weeks, const QLocale &locale)
{
    SparkCell bars{SparkCell::Kind::Bars, {}, actionscolors::runningBlue()};
    QStringList lines;
    for (const ActionsBucket &week : weeks) {
        bars.values.append(week.runTime);
        lines.append(chart::dayMonthText(week.start, locale, IsoCalendar::shared().zone) + QStringLiteral(": ")
                     + formatDuration(week.runTime, locale));
    }
    return StatsCell{bars, lines.join(u'\n')};
}

StatsCell recent(const QList<WorkflowRun> &runs)
{
    // Newest first in, oldest at the left out.
    SparkCell ticks{SparkCell::Kind::Ticks, {}, actionscolors::neutralGray()};
    // Each run adds one height and one colour, so the two lists must grow together: a tick finds
    // its colour by its index. The summary below still takes the runs in the order they came.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        ticks.values.append(outcomestrip::tickHeight(run->outcome()));
        ticks.colors.append(outcomemarks::color(run->outcome()));
    }
    return StatsCell{ticks, outcomestrip::summary(runs)};
}

} // namespace actionscells

// Builds the workflow table. Each column is a shape, a function for the sort key and a function
// for the cell; the function at the end gives the row's id, the workflow's id. The Main column
// sorts by 2 for red, 1 for passing and 0 for no default-branch run, so broken workflows gather at
// one end.
StatsTableContent workflowsTableContent(const QList<WorkflowStats> &workflows, bool hasPrevious,
                                        std::optional<BarScale> sharedScale, const QLocale &locale)
{
    // Workflows without a median are left out of the scale, as they have no bar to measure.
    QList<double> medians;
    for (const WorkflowStats &w : workflows)
        if (w.duration.median)
            medians.append(*w.duration.median);
    // A shared scale wins over the table's own. Tables drawn one below the other need it, or the
    // same bar length would mean a different duration in each of them.
    const BarScale scale = sharedScale.value_or(BarScale::of(medians));
    const auto failureRate = [](const WorkflowStats &w) { return w.counts.failureRate(); };
    // The column functions capture by value only, so one that is called after this function has
    // returned does not refer to its locals or to the caller's locale. Columns that show a drawing
    // sort by a number that goes with it: Distribution by the median, the p90 trend by the p90.
    return statsTableContent<WorkflowStats>(
        workflows,
        {{shape(QStringLiteral("workflow"), QStringLiteral("Workflow"), QStringLiteral("Workflows with runs in the window"),
                std::nullopt, 220),
          [](const WorkflowStats &w) { return StatsSortKey::text(w.name.toLower()); },
          [](const WorkflowStats &w) { return StatsCell{TextCell{w.name, ThemeColor::TextPrimary, true}, w.path}; }},
         {shape(QStringLiteral("branch"), QStringLiteral("Main"), QStringLiteral("The latest run on the default branch, outside PRs"), 60),
          [](const WorkflowStats &w) { return StatsSortKey::number(w.defaultBranch ? (w.defaultBranch->isRed ? 2 : 1) : 0); },
          [locale](const WorkflowStats &w) { return actionscells::branch(w.defaultBranch, locale); }},
         {shape(QStringLiteral("runs"), QStringLiteral("Runs"), QStringLiteral("Runs created in the window"), 60),
          [](const WorkflowStats &w) { return StatsSortKey::number(double(w.runs.size())); },
          [](const WorkflowStats &w) { return number(QString::number(w.runs.size())); }},
         {shape(QStringLiteral("failed"), QStringLiteral("Failed"), QStringLiteral("Share of runs that failed, of those that passed or failed"), 64),
          [failureRate](const WorkflowStats &w) { return StatsSortKey::number(orMissing(failureRate(w))); },
          [failureRate, locale](const WorkflowStats &w) {
              // Dimmed both when nothing passed or failed (no rate) and when nothing failed, so
              // that real failures stand out. By the column's definition, 2 failed, 8 succeeded
              // and 5 cancelled make 20%: the cancelled runs appear in the help text but not in
              // the rate.
              const std::optional<double> rate = failureRate(w);
              return StatsCell{NumberCell{overviewtext::percentText(rate, locale), !rate || *rate == 0},
                               QString::number(w.counts.failed) + QStringLiteral(" failed, ") + QString::number(w.counts.succeeded)
                                   + QStringLiteral(" succeeded, ") + QString::number(w.counts.cancelled)
                                   + QStringLiteral(" cancelled")};
          }},
         {shape(QStringLiteral("median"), QStringLiteral("Median"), QStringLiteral("Median run duration"), 170),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.median)); },
          [scale](const WorkflowStats &w) { return StatsCell{BarCell{w.duration.median, scale}, {}}; }},
         {shape(QStringLiteral("p90"), QStringLiteral("p90"), QStringLiteral("90th percentile run duration: the slow runs people wait on"), 60),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.p90)); },
          [](const WorkflowStats &w) { return number(durationText(w.duration.p90), !w.duration.p90); }},
         {shape(QStringLiteral("time"), QStringLiteral("Run time"), QStringLiteral("Wall-clock time summed over runs, and its change on the period before"), 110),
          [](const WorkflowStats &w) { return StatsSortKey::number(w.runTime); },
          [hasPrevious, locale](const WorkflowStats &w) {
              // Without an earlier period its run time says nothing, so no change is worked out,
              // rather than one against an empty period.
              return actionscells::change(formatDuration(w.runTime, locale),
                                          hasPrevious ? StatChange::percent(true, w.runTime, w.previous.runTime) : std::nullopt);
          }},
         {shape(QStringLiteral("distribution"), QStringLiteral("Distribution"),
                QStringLiteral("Runs by how long they took: up to 60s, 5, 10, 20, 60 minutes, and longer"), 96),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.median)); },
          [](const WorkflowStats &w) { return actionscells::histogram(w.histogram); }},
         {shape(QStringLiteral("p90trend"), QStringLiteral("p90 trend"), QStringLiteral("90th percentile run duration, week by week"), 110),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.p90)); },
          [locale](const WorkflowStats &w) {
              // Only the start and the p90 of each week are passed on; a week whose p90 is missing
              // goes along too and becomes a gap.
              QList<std::pair<QDateTime, std::optional<double>>> weeks;
              for (const ActionsBucket &bucket : w.weeks)
                  weeks.append({bucket.start, bucket.duration.p90});
              return actionscells::p90Trend(weeks, locale);
          }},
         {shape(QStringLiteral("flaky"), QStringLiteral("Flaky"), QStringLiteral("Runs that passed only on a re-run, plus commits that both failed and passed"), 56),
          [](const WorkflowStats &w) { return StatsSortKey::number(double(w.passedOnRetry + w.mixedCommits)); },
          [](const WorkflowStats &w) {
              // Adds runs and commits, two different units, into one hint of flakiness: 3 runs
              // that passed on a re-run and 2 mixed commits show as 5. The help text gives the
              // parts, and the sort key is the same sum.
              const qint64 flaky = w.passedOnRetry + w.mixedCommits;
              return StatsCell{NumberCell{QString::number(flaky), flaky == 0},
                               QString::number(w.passedOnRetry) + QStringLiteral(" passed on a re-run, ")
                                   + QString::number(w.mixedCommits) + QStringLiteral(" commits both failed and passed")};
          }},
         {shape(QStringLiteral("recent"), QStringLiteral("Recent"),
                QStringLiteral("The latest 20 runs, oldest first: tall red ticks failed, short green ones passed"), 130),
          [](const WorkflowStats &w) {
              // Counts failures among the same runs the cell draws, so the order of the rows
              // matches the ticks one sees. mid() gives all runs when there are fewer than the
              // limit. The slice has a name because the span only points into it and must not
              // outlive it.
              const QList<WorkflowRun> latest = w.runs.mid(0, workflowgroups::latestRunsShown);
              return StatsSortKey::number(
                  double(OutcomeCounts::of(std::span<const WorkflowRun>(latest.constData(), size_t(latest.size()))).failed));
          },
          [](const WorkflowStats &w) { return actionscells::recent(w.runs.mid(0, workflowgroups::latestRunsShown)); }}},
        [](const WorkflowStats &w) { return w.id; });
}

// Builds the repository table from the current period, with changes against the previous one. The
// row id is `repo`, not the shorter name in the cell: the page's click and menu handlers receive
// that id and make a selection from it. The trend column sorts by the period's total run time, the
// distribution by its median.
StatsTableContent repositoriesTableContent(const ActionsMetrics &metrics, const QLocale &locale)
{
    const bool hasPrevious = metrics.hasPrevious;
    // One function for both periods, so the rate shown and the change beside it are worked out
    // alike.
    const auto rate = [](const PeriodSummary &period) { return period.counts.failureRate(); };
    return statsTableContent<RepoStats>(
        metrics.repos,
        {{shape(QStringLiteral("repo"), QStringLiteral("Repository"), QStringLiteral("Repositories with runs in the window"),
                std::nullopt, 180),
          [](const RepoStats &r) { return StatsSortKey::text(r.repoName().toLower()); },
          [](const RepoStats &r) {
              TextCell cell{r.repoName(), ThemeColor::TextPrimary, true};
              // The mark and its help text exist only when a workflow is red; a repository with
              // none shows just its name.
              if (const qint64 red = r.redWorkflowCount(); red > 0) {
                  cell.trailingSymbol = QStringLiteral("xmark.circle.fill");
                  cell.trailingSymbolColor = actionscolors::failureRed();
                  cell.trailingSymbolToolTip = QString::number(red)
                                               + (red == 1 ? QStringLiteral(" workflow") : QStringLiteral(" workflows"))
                                               + QStringLiteral(" failing on the default branch");
              }
              return StatsCell{cell, r.repo};
          }},
         {shape(QStringLiteral("time"), QStringLiteral("Run time"),
                QStringLiteral("Wall-clock time summed over runs, and its change on the period before"), 110),
          [](const RepoStats &r) { return StatsSortKey::number(r.current.runTime); },
          [hasPrevious, locale](const RepoStats &r) {
              return actionscells::change(formatDuration(r.current.runTime, locale),
                                          hasPrevious ? StatChange::percent(true, r.current.runTime, r.previous.runTime)
                                                      : std::nullopt);
          }},
         {shape(QStringLiteral("share"), QStringLiteral("Share"), QStringLiteral("Share of the org's run time"), 56),
          [](const RepoStats &r) { return StatsSortKey::number(r.share); },
          [locale](const RepoStats &r) {
              // Shares below half a percent would round to a flat zero although the repository is
              // listed for its runs, so they read "~0%": 0.004 does, while 0.005 and up go to
              // percentText().
              return number(r.share < 0.005 ? QStringLiteral("~0%") : overviewtext::percentText(r.share, locale));
          }},
         {shape(QStringLiteral("runs"), QStringLiteral("Runs"), QStringLiteral("Runs created in the window, and the change on the period before"), 96),
          [](const RepoStats &r) { return StatsSortKey::number(double(r.current.runs)); },
          [hasPrevious](const RepoStats &r) {
              return actionscells::change(QString::number(r.current.runs),
                                          hasPrevious ? StatChange::percent(std::nullopt, double(r.current.runs),
                                                                            double(r.previous.runs))
                                                      : std::nullopt);
          }},
         {shape(QStringLiteral("trend"), QStringLiteral("Run time trend"), QStringLiteral("Run time week by week"), 110),
          [](const RepoStats &r) { return StatsSortKey::number(r.current.runTime); },
          [locale](const RepoStats &r) { return actionscells::runTimeTrend(r.weeks, locale); }},
         {shape(QStringLiteral("distribution"), QStringLiteral("Distribution"),
                QStringLiteral("Runs by how long they took: up to 60s, 5, 10, 20, 60 minutes, and longer"), 96),
          [](const RepoStats &r) { return StatsSortKey::number(orMissing(r.current.duration.median)); },
          [](const RepoStats &r) { return actionscells::histogram(r.histogram); }},
         {shape(QStringLiteral("p90"), QStringLiteral("p90"), QStringLiteral("90th percentile run duration"), 60),
          [](const RepoStats &r) { return StatsSortKey::number(orMissing(r.current.duration.p90)); },
          [](const RepoStats &r) { return number(durationText(r.current.duration.p90), !r.current.duration.p90); }},
         {shape(QStringLiteral("failed"), QStringLiteral("Failed"),
                QStringLiteral("Share of runs that failed, of those that passed or failed, and the change in points"), 96),
          [rate](const RepoStats &r) { return StatsSortKey::number(orMissing(rate(r.current))); },
          [rate, hasPrevious, locale](const RepoStats &r) {
              // The change of a rate is given in points, not percent: from 10% to 15% is 5 points,
              // where a relative change would say 50%. A rate may be missing in either period;
              // both go in as optionals.
              return actionscells::change(overviewtext::percentText(rate(r.current), locale),
                                          hasPrevious ? StatChange::points(rate(r.current), rate(r.previous), true) : std::nullopt);
          }}},
        [](const RepoStats &r) { return r.repo; });
}

// Builds the trigger table. The bars are scaled to this table's own medians, so their lengths
// compare with each other but not with those in the workflow tables. The cell shows the event's
// label, while the help text and the row id keep its raw name.
StatsTableContent eventsTableContent(const QList<EventStats> &events, const QLocale &locale)
{
    QList<double> medians;
    for (const EventStats &e : events)
        if (e.duration.median)
            medians.append(*e.duration.median);
    const BarScale scale = BarScale::of(medians);
    return statsTableContent<EventStats>(
        events,
        {{shape(QStringLiteral("event"), QStringLiteral("Trigger"), QStringLiteral("What started the runs"), std::nullopt, 180),
          [](const EventStats &e) { return StatsSortKey::text(workflowEventLabel(e.event).toLower()); },
          [](const EventStats &e) { return StatsCell{TextCell{workflowEventLabel(e.event), ThemeColor::TextPrimary, true}, e.event}; }},
         {shape(QStringLiteral("runs"), QStringLiteral("Runs"), QStringLiteral("Runs in the window"), 60),
          [](const EventStats &e) { return StatsSortKey::number(double(e.counts.total())); },
          [](const EventStats &e) { return number(QString::number(e.counts.total())); }},
         {shape(QStringLiteral("failed"), QStringLiteral("Failed"), QStringLiteral("Share that failed, of those that passed or failed"), 64),
          [](const EventStats &e) { return StatsSortKey::number(orMissing(e.counts.failureRate())); },
          [locale](const EventStats &e) {
              // Dimmed by the same rule as in the workflow table: no rate, or a rate of exactly
              // zero.
              const std::optional<double> rate = e.counts.failureRate();
              return number(overviewtext::percentText(rate, locale), !rate || *rate == 0);
          }},
         {shape(QStringLiteral("median"), QStringLiteral("Median"), QStringLiteral("Median run duration"), 170),
          [](const EventStats &e) { return StatsSortKey::number(orMissing(e.duration.median)); },
          [scale](const EventStats &e) { return StatsCell{BarCell{e.duration.median, scale}, {}}; }},
         {shape(QStringLiteral("time"), QStringLiteral("Run time"), QStringLiteral("Wall-clock time summed over runs"), 76),
          [](const EventStats &e) { return StatsSortKey::number(e.runTime); },
          [locale](const EventStats &e) { return number(formatDuration(e.runTime, locale)); }}},
        [](const EventStats &e) { return e.event; });
}

// Made on the first call and kept until the program ends, so the reference stays valid for as long
// as the button that shows it. The "20" here and in the Recent column's help is written out,
// whereas the cells take workflowgroups::latestRunsShown: change them together. The same goes for
// the bucket limits and the histogram's labels.
const ColumnGuide &actionsColumnGuide()
{
    static const ColumnGuide guide{
        {{QStringLiteral("Repositories"),
          {{QStringLiteral("Run time"), QStringLiteral("Wall clock summed over runs")},
           {QStringLiteral("Share"), QStringLiteral("Of the org's run time")},
           {QStringLiteral("Run time trend"), QStringLiteral("Week by week")},
           {QStringLiteral("Distribution"), QStringLiteral("Runs up to 60s, 5, 10, 20, 60 minutes, longer")}}},
         {QStringLiteral("Workflows"),
          {{QStringLiteral("Main"), QStringLiteral("Latest default-branch run outside PRs")},
           {QStringLiteral("Failed"), QStringLiteral("Failed of those that passed or failed")},
           {QStringLiteral("Median \u00b7 p90"), QStringLiteral("Run duration, start to finish")},
           {QStringLiteral("p90 trend"), QStringLiteral("The slow tail, week by week")},
           {QStringLiteral("Flaky"), QStringLiteral("Passed on re-run, or a commit that did both")},
           {QStringLiteral("Recent"), QStringLiteral("Latest 20 runs, tall red ticks failed")}}}},
        QStringLiteral("Changes compare with the period before, as long as the window. Failures on PRs are CI catching "
                       "problems; failures on the default branch mean it's broken, so Needs attention flags those. "
                       "Cancelled and skipped runs don't count towards failure rates. Only a run's latest attempt is listed.")};
    return guide;
}

QString nothingStandsOut()
{
    return QStringLiteral("Nothing stands out: default branches are green, and no workflow looks flaky or is getting slower.");
}

QString actionsGranularityKey()
{
    return QStringLiteral("actionsGranularity");
}

// Builds the widgets once, top to bottom, and connects the stores; from then on only their
// contents change. The stores and preferences are held by reference and must outlive the page.
// `environment` says which organisation and window the page belongs to, and its functions may be
// empty.
ActionsPage::ActionsPage(ActionsStore &store, OrgConfigStore &configs, Preferences &preferences, Environment environment,
                         QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_configs(configs)
    , m_preferences(preferences)
    , m_environment(std::move(environment))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    kit::flatScrollBars(this);
    const std::optional<Granularity> stored = granularity::fromRawValue(
        m_preferences.get<QString>(actionsGranularityKey(), QStringLiteral("Week")));
    // The charts know two granularities only. Text that cannot be read, or a stored granularity
    // other than these two, becomes Week. This must come before the picker is made below, which
    // starts from this value.
    m_granularity = stored == Granularity::Day ? Granularity::Day : Granularity::Week;

    m_column = new QWidget(this);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(20, 14, 20, 28);
    m_layout->setSpacing(16);

    // The page's toolbar items: "Updating" while a sync runs, and the guide to the columns.
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    toolbar->addStretch(1);
    m_updating = new QWidget(m_column);
    auto *updating = new QHBoxLayout(m_updating);
    updating->setContentsMargins(0, 0, 0, 0);
    updating->setSpacing(6);
    updating->addWidget(new Spinner(12, m_updating));
    updating->addWidget(kit::label(QStringLiteral("Updating"), TextStyle::Callout, ThemeColor::TextSecondary, m_updating));
    toolbar->addWidget(m_updating);
    m_guide = new ColumnGuideButton(actionsColumnGuide(), m_column);
    toolbar->addWidget(m_guide);
    m_layout->addLayout(toolbar);
    // The summary: the failure banner, the sentence or the tiles, and what the figures miss; it
    // dims as one while a sync runs.
    m_summary = new QWidget(m_column);
    m_summaryLayout = new QVBoxLayout(m_summary);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryLayout->setSpacing(16);
    auto *messageRow = new QHBoxLayout;
    messageRow->setSpacing(8);
    m_loadingSpinner = new Spinner(12, m_summary);
    m_loadingSpinner->hide();
    messageRow->addWidget(m_loadingSpinner, 0, Qt::AlignVCenter);
    m_message = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary, m_summary)->wrapping();
    messageRow->addWidget(m_message, 1, Qt::AlignVCenter);
    m_summaryLayout->addLayout(messageRow);
    m_tiles = new TileGrid(m_summary);
    m_summaryLayout->addWidget(m_tiles);
    m_coverage = kit::label({}, TextStyle::Callout, ThemeColor::TextSecondary, m_summary)->wrapping();
    m_coverage->setObjectName(QStringLiteral("actionsCoverage"));
    m_coverage->hide();
    m_summaryLayout->addWidget(m_coverage);
    m_layout->addWidget(m_summary);
    m_dimming = new QGraphicsOpacityEffect(m_summary);
    m_dimming->setOpacity(1);
    kit::drawThroughOnlyWhenSeeThrough(m_dimming);
    // The widget takes ownership of the effect. One effect on the summary's container dims banner,
    // message, tiles and note alike, without touching the sections below it.
    m_summary->setGraphicsEffect(m_dimming);
    // Animates the effect's opacity; showState() sets start and end each time. No end value is set
    // here, which showState() has to reckon with on its first call.
    m_fade = new QPropertyAnimation(m_dimming, "opacity", this);
    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);

    m_sections = new QWidget(m_column);
    auto *sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    m_pinned = new PinnedSections(this);
    // Wraps a heading in a band and registers it as a section's header in the sections' layout.
    // Each call stands right before the section's content is added, because the order of the calls
    // is the order on the page.
    const auto pin = [this, sections](QWidget *content) {
        auto *band = new PinnedHeader(content);
        band->layout()->setContentsMargins(0, 10, 0, 11);
        m_pinned->add(band, sections);
    };
    pin(countedHeading(QStringLiteral("Needs attention"), m_attentionCount, m_sections));
    m_attention = new LazyColumn(m_sections);
    m_attention->setSpacing(2);
    sections->addWidget(m_attention);

    auto *trends = new QWidget(m_sections);
    auto *trendsRow = new QHBoxLayout(trends);
    trendsRow->setContentsMargins(0, 0, 0, 0);
    trendsRow->setSpacing(12);
    trendsRow->addWidget(heading(QStringLiteral("Trends"), trends));
    trendsRow->addStretch(1);
    m_granularityPicker = actionsparts::granularityPicker(trends, trendsRow, m_granularity,
                                                         [this](Granularity chosen) { setGranularity(chosen); });
    pin(trends);
    m_runTimeChart = new StackedRunTimeChart(QStringLiteral("Run time by repository"), 200, m_sections);
    sections->addWidget(m_runTimeChart);
    // Runs by outcome, then their durations, per period, one above the other and 24 points apart
    // like the run time above them; each chart with its own hovered period.
    auto *periodCharts = new QWidget(m_sections);
    auto *periodColumn = new QVBoxLayout(periodCharts);
    // The sections' layout already puts its spacing of 12 above this widget, so the margin adds
    // only the other 12 to reach the 24 that also separate the two charts. Derived from spacing(),
    // it follows if that changes.
    periodColumn->setContentsMargins(0, 24 - sections->spacing(), 0, 0);
    periodColumn->setSpacing(24);
    m_runsChart = new ChartBlock(QStringLiteral("Runs per week"), 160, periodCharts);
    m_durationChart = new ChartBlock(QStringLiteral("Run duration per week"), 140, periodCharts);
    periodColumn->addWidget(m_runsChart);
    periodColumn->addWidget(m_durationChart);
    sections->addWidget(periodCharts);
    // Turns the pointer's place into a period and draws again only when that period changes:
    // moving about within one bar costs nothing. It reads m_buckets, which must therefore be the
    // buckets on display; drawTrends() replaces them and redraws in one go.
    m_runsChart->chart()->setPointerHandler([this](std::optional<double> at) {
        const std::optional<QDateTime> hovered = actionspagecharts::hoveredPeriod(m_buckets, at);
        if (hovered != m_runsHovered) {
            m_runsHovered = hovered;
            drawPeriodCharts();
        }
    });
    m_durationChart->chart()->setPointerHandler([this](std::optional<double> at) {
        const std::optional<QDateTime> hovered = actionspagecharts::hoveredPeriod(m_buckets, at);
        if (hovered != m_durationHovered) {
            m_durationHovered = hovered;
            drawPeriodCharts();
        }
    });

    pin(countedHeading(QStringLiteral("Repositories"), m_repositoriesCount, m_sections));
    m_repositories = new StatsTable(m_sections);
    sections->addWidget(m_repositories);
    pin(countedHeading(QStringLiteral("Workflows by repository"), m_workflowsCount, m_sections));
    m_workflows = new WorkflowGroups(
        m_environment.navigate, m_environment.openElsewhere,
        [this](QMenu &menu, const QString &repo, const QString &key) {
            // Read when the menu opens, not when the page is made, so a changed host setting takes
            // effect with the next menu.
            const QUrl webHost = github::webUrl(m_preferences);
            std::optional<QUrl> page;
            // An empty key means the menu belongs to the repository's own line, any other is a
            // workflow's id. The id is looked up in the figures held now; if newer ones no longer
            // contain it, `page` stays empty and the menu is built without an address.
            if (key.isEmpty()) {
                page = actionslinks::repositoryActions(repo, webHost);
            } else if (m_metrics) {
                for (const WorkflowStats &workflow : m_metrics->workflows)
                    if (workflow.id == key)
                        page = workflow.actionsURL(webHost);
            }
            addRowItems(menu, page, repo);
        },
        m_sections);
    sections->addWidget(m_workflows);
    pin(heading(QStringLiteral("By trigger"), m_sections));
    m_events = new StatsTable(m_sections);
    sections->addWidget(m_events);
    m_layout->addWidget(m_sections);
    m_layout->addStretch(1);
    setWidget(m_column);

    // `repo` is the row id set by repositoriesTableContent(), the same value the repository
    // selection takes.
    connect(m_repositories, &StatsTable::rowClicked, this, [this](const QString &repo) {
        if (m_environment.navigate)
            m_environment.navigate(ActionsRepositorySelection{repo});
    });
    m_repositories->setContextMenu([this](QMenu &menu, const QString &repo) {
        actionsparts::addOpenElsewhere(menu, m_environment.openElsewhere, ActionsRepositorySelection{repo});
        addRowItems(menu, actionslinks::repositoryActions(repo, github::webUrl(m_preferences)), repo);
    });

    // The stores change mostly while another page is in front: hidden, the page waits until it is
    // shown; shown, it reads each change at once (what the user just did on it shows at once).
    auto *soon = new ShownRebuild(this, [this] { rebuild(); }, ShownRebuild::WhileShown::atOnce);
    // The stores serve several organisations and announce each by name; a change in another one
    // must not cost this page a computation.
    const auto ours = [this, soon](const QString &org) {
        if (org == m_environment.org)
            soon->request();
    };
    // All three signals lead to the same rebuild. `soon` is the context object of the connections,
    // so they end with it.
    connect(&m_store, &ActionsStore::historyChanged, soon, ours);
    connect(&m_store, &ActionsStore::errorChanged, soon, ours);
    connect(&m_store, &ActionsStore::syncingChanged, soon, ours);
    m_configs.follow<GoalSettings, RecapSettings, ScorecardSettings, RepoProjectSettings,
        IssueWorkflowSettings, InvestmentSettings>(soon, ours);
    // Any key that ends in the setting's name counts, whatever stands before it. A match may
    // therefore belong to another window; that costs at most a rebuild, since window() reads this
    // page's own choice by its windowId.
    connect(&m_preferences, &Preferences::changed, soon, [this, soon](const QString &key) {
        if (key.endsWith(metricsWindowSetting.name())) {
            soon->request();
            // A longer window can need runs not yet fetched. Comparing with the code of the last
            // sync avoids a sync when this page's window did not change. A hidden page fetches
            // nothing here, as showEvent() refreshes it anyway.
            if (isVisible() && window().code != m_syncedWindow)
                refresh(false);
        }
    });
    // Called directly and last, once every widget exists: the page then has its loading row or its
    // figures under way before it is first shown.
    rebuild();
}

// The figures can hold tens of thousands of runs; freeing them here would stall the window when
// the page closes, so they are moved to a worker. A computation still running is unaffected, as it
// works on copies of its own.
ActionsPage::~ActionsPage()
{
    memory::letGoOnWorker(std::move(m_metrics), std::move(m_dayTrend), std::move(m_weekTrend), std::move(m_shownAttention),
                          std::move(m_buckets));
}

// Shared by the menus of the repository table and the workflow groups. One callback opens the
// page, the other switches the repository's exclusion on or off in this organisation's config.
// `page` may be empty.
void ActionsPage::addRowItems(QMenu &menu, const std::optional<QUrl> &page, const QString &repo)
{
    actionsparts::addRowItems(menu, page, repo, [](const QUrl &url) { desktop::openUrl(url); },
                              [this](const QString &name) { m_configs.toggleExcludedRepo(m_environment.org, name); });
}

// Read from the preferences at each call instead of being kept, so there is no second copy that
// could fall behind.
MetricsWindow ActionsPage::window() const
{
    return chosenMetricsWindow(m_preferences, m_environment.windowId);
}

// The environment can supply a clock, which makes the figures repeatable for a fixed moment;
// without one it is the current time in UTC.
QDateTime ActionsPage::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTimeUtc();
}

// Asks isVisibleTo(this), not isVisible(): the answer is the note the page would show, even while
// the page itself is hidden. The label can hold old text when hidden, hence the test.
QString ActionsPage::coverage() const
{
    return m_coverage->isVisibleTo(this) ? m_coverage->text() : QString();
}

ChartView *ActionsPage::runTimeChart() const
{
    return m_runTimeChart->chart();
}

QWidget *ActionsPage::pinnedHeader() const
{
    return m_pinned->pinned();
}

double ActionsPage::summaryOpacity() const
{
    // While it fades, the opacity it is on its way to.
    return m_fade->state() == QAbstractAnimation::Running ? m_fade->endValue().toDouble() : m_dimming->opacity();
}

bool ActionsPage::isUpdating() const
{
    return m_store.isSyncing(m_environment.org);
}

// Empty when no message is up, by the same test as coverage().
QString ActionsPage::message() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

bool ActionsPage::showsLoadingSpinner() const
{
    return m_loadingSpinner->isVisibleTo(this);
}

// Starts a sync and returns at once; progress, results and errors come back through the store's
// signals, which lead to rebuild(). `force` is true only for the banner's action, all other
// callers leave it to the store whether a fetch is due.
void ActionsPage::refresh(bool force)
{
    const MetricsWindow shown = window();
    // Noted before the sync starts, so a change of the window while it runs is compared with what
    // is being fetched and not with the window before it.
    m_syncedWindow = shown.code;
    const NameSet excluded = m_configs.config(m_environment.org).excludedRepos;
    async::detach(m_store.sync(m_environment.org, actionssummary::syncDays(shown, now()), excluded, force), lcActions(),
                  QStringLiteral("syncing Actions"));
}

// Coming back to the page is a reason to look for new runs, so each show asks for an unforced
// sync.
void ActionsPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    refresh(false);
}

void ActionsPage::setGranularity(Granularity granularity)
{
    if (granularity == m_granularity)
        return;
    // Set before the preference and the picker are touched: should either report the same choice
    // back, the call ends at the test above. drawTrends() below reads the new value as well.
    m_granularity = granularity;
    actionsparts::keepGranularity(m_preferences, m_granularityPicker, granularity);
    // Only the trend charts change, from figures worked out with the metrics.
    if (m_metrics && !m_metrics->workflows.isEmpty())
        drawTrends();
}

// Needs m_metrics to be set, as it is read without a test; both callers make sure of it first.
// Both trends were computed with the metrics, so switching between day and week only picks the
// other one.
void ActionsPage::drawTrends()
{
    const ActionsTrend &trend = m_granularity == Granularity::Day ? m_dayTrend : m_weekTrend;
    m_runTimeChart->setData(trend.runTime, m_granularity, m_metrics->windowStart, m_metrics->now);
    // Replaced before drawing: drawPeriodCharts() and the hover handlers read the buckets from
    // here, and must see those of the chosen granularity.
    m_buckets = trend.buckets;
    drawPeriodCharts();
}

// Draws both charts from m_buckets, each with its own hovered period. It runs on every change of
// hover too, so it works only from what is already computed.
void ActionsPage::drawPeriodCharts()
{
    const bool daily = m_granularity == Granularity::Day;
    m_runsChart->setTitle(daily ? QStringLiteral("Runs per day") : QStringLiteral("Runs per week"));
    m_durationChart->setTitle(daily ? QStringLiteral("Run duration per day") : QStringLiteral("Run duration per week"));
    m_runsChart->chart()->setChart(actionspagecharts::runsChart(m_buckets, m_granularity, m_runsHovered));
    m_runsChart->setCaption(actionspagecharts::runsCaption(m_buckets, m_granularity, m_runsHovered));
    m_durationChart->chart()->setChart(actionspagecharts::durationChart(m_buckets, m_granularity, m_durationHovered));
    m_durationChart->setCaption(actionspagecharts::durationCaption(m_buckets, m_granularity, m_durationHovered));
}

// Starts afresh from the store's current history. Widgets change twice: showState() reports the
// sync at once, and the figures follow when the worker is done. Without a history there is nothing
// to compute, so the old figures go and the page falls back to its loading row or error.
void ActionsPage::rebuild()
{
    const ActionsHistory *history = m_store.history(m_environment.org);
    // Raised even when there is no history. Say computation 7 is running when the history is
    // cleared: the serial becomes 8, and when 7 arrives it no longer matches. Otherwise the
    // figures of a history that is gone would reappear.
    const quint64 serial = ++m_computeSerial;
    if (!history) {
        m_metrics.reset();
        showContent();
        return;
    }
    // A large history's numbers take longer than a frame: they are worked out on a worker from
    // copies (the history's tables are shared, not copied) and shown when they arrive, unless a
    // newer change has asked for others meanwhile.
    struct Figures
    {
        ActionsMetrics metrics;
        ActionsTrend day;
        ActionsTrend week;
    };
    auto *watcher = new QFutureWatcher<Figures>(this);
    // Connected before setFuture() below, so that even a computation that ends at once is noticed.
    // With `this` as context the handler does not run once the page is gone.
    connect(watcher, &QFutureWatcher<Figures>::finished, this, [this, watcher, serial] {
        // Placed ahead of the early return so both ways out clean up. It has to be deleteLater():
        // the watcher is still sending this signal, and its future is read just below.
        watcher->deleteLater();
        // Taken rather than copied, and the figures replaced let go of on a worker: on a large
        // history both are copies of tens of thousands of runs, longer than a frame to free here.
        Figures figures = watcher->future().takeResult();
        if (serial != m_computeSerial) {
            memory::letGoOnWorker(std::move(figures));
            return;
        }
        // Puts the new figures in place and passes the old ones to the worker in one step. All
        // three are replaced together, because the trends belong to the window and time of their
        // metrics.
        memory::letGoOnWorker(std::exchange(m_metrics, std::move(figures.metrics)),
                              std::exchange(m_dayTrend, std::move(figures.day)),
                              std::exchange(m_weekTrend, std::move(figures.week)));
        // Shown first and announced second, so whoever listens to metricsChanged finds the page
        // already in line with the new figures.
        showContent();
        Q_EMIT metricsChanged();
    });
    // Everything the worker needs is gathered here, on the calling thread, and captured by value.
    // The computation touches neither the page nor the stores, so they may change or go away while
    // it runs.
    watcher->setFuture(QtConcurrent::run([history = *history, window = window(),
                                          filters = OrgFilters(m_configs.config(m_environment.org)), now = now()] {
        // The metrics come first because both trends are derived from them. Day and week are both
        // made now, though one is shown, so that setGranularity() needs no computation.
        Figures figures{ActionsMetrics::compute(history, window, filters, now), {}, {}};
        figures.day = ActionsTrend::of(figures.metrics, Granularity::Day);
        figures.week = ActionsTrend::of(figures.metrics, Granularity::Week);
        return figures;
    }));
    // The sections keep the figures they show until the new ones arrive: only what says a sync
    // runs or failed follows at once.
    showState();
}

// The sections are filled only when there are runs to show; otherwise showState() has already
// hidden them.
void ActionsPage::showContent()
{
    if (showState())
        showFigures();
}

// Brings banner, message, visibility and dimming in line with the store, and returns whether there
// are figures with runs. It does not touch the figures themselves, so rebuild() can call it while
// new ones are being computed and the old stay on display.
bool ActionsPage::showState()
{
    const ActionsHistory *history = m_store.history(m_environment.org);
    const std::optional<QString> error = m_store.error(m_environment.org);
    const MetricsWindow shown = window();
    m_updating->setVisible(isUpdating());
    delete m_banner;
    m_banner = nullptr;
    if (error) {
        // The wording tells whether older runs are still at hand or the very first fetch failed.
        const QString prefix = history ? QStringLiteral("Refresh failed: ") : QStringLiteral("Couldn't load workflow runs: ");
        m_banner = new Banner(prefix + *error, QStringLiteral("exclamationmark.triangle.fill"), chart::red(),
                              [this] { refresh(true); }, m_summary);
        // Position 0 keeps the banner above the message and the tiles, which were added to the
        // layout in the constructor.
        m_summaryLayout->insertWidget(0, m_banner);
    }
    // False also while the first figures for a held history are being worked out. Then neither
    // message below applies: the page says nothing until they arrive, instead of claiming that
    // there are no runs.
    const bool hasRuns = m_metrics && !m_metrics->workflows.isEmpty();
    QString message;
    // While a held history's numbers are worked out nothing is being fetched: the loading row is
    // for a page with no history at all.
    if (!history && !error)
        message = QStringLiteral("Fetching workflow runs for ") + actionssummary::windowPhrase(shown) + QStringLiteral(", repo by repo.");
    else if (m_metrics && !hasRuns)
        message = QStringLiteral("No workflow runs in ") + actionssummary::windowPhrase(shown) + u'.';
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_loadingSpinner->setVisible(!history && !error);
    m_tiles->setVisible(hasRuns);
    m_sections->setVisible(hasRuns);
    if (!hasRuns) {
        // No runs may be because a repository's runs could never be fetched: the page says so.
        const std::optional<QString> missing
            = history && m_metrics ? actionssummary::missingNote(*history, OrgFilters(m_configs.config(m_environment.org)))
                                   : std::nullopt;
        // Sets the note only for a page without runs. With runs, showFigures() writes it, so a
        // call that merely reports a sync leaves the standing note alone.
        m_coverage->setText(missing.value_or(QString()));
        m_coverage->setVisible(missing.has_value());
    }
    // The summary dims while a sync runs; an opacity effect, as a window's opacity holds only for
    // top-level windows. The first fetch has nothing to dim: its loading row stays whole.
    const double opacity = isUpdating() && history ? 0.5 : 1;
    // A fade already heading for the right value is left to run; restarting it at each signal
    // would keep it from finishing. It starts anew if the goal differs, or if none runs and the
    // opacity is elsewhere. On the first call the end value is unset and reads as 0, so a fade
    // starts, from 1 to 1 when no sync is dimming the page.
    if (m_fade->endValue().toDouble() != opacity || (m_fade->state() != QAbstractAnimation::Running && m_dimming->opacity() != opacity)) {
        m_fade->stop();
        // Starts from the opacity on screen, not from the old goal: a sync that ends while the
        // summary has dimmed to 0.7 brightens from 0.7 without a jump.
        m_fade->setStartValue(m_dimming->opacity());
        m_fade->setEndValue(opacity);
        m_fade->start();
    }
    return hasRuns;
}

// Needs m_metrics with runs, which showContent() has checked. The history is looked up again and
// may be null; then the coverage note is left out.
void ActionsPage::showFigures()
{
    const ActionsHistory *history = m_store.history(m_environment.org);
    const ActionsMetrics &metrics = *m_metrics;
    m_tiles->setTiles(actionssummary::summaryTiles(metrics, now()));
    const std::optional<QString> coverage
        = history ? actionssummary::coverageNote(*history, metrics, OrgFilters(m_configs.config(m_environment.org)))
                  : std::nullopt;
    m_coverage->setText(coverage.value_or(QString()));
    m_coverage->setVisible(coverage.has_value());

    // Each item (a row or the nothing-stands-out line) is a child of the list of its own. New
    // numbers that flag the same workflows for the same reasons keep the rows: a large
    // organisation's are many, and making them again held the window at each sync.
    m_attentionCount->setText(QString::number(metrics.attention.size()));
    // The count matters on the first pass: with nothing flagged, the new list equals the still
    // empty m_shownAttention, and without this test the nothing-stands-out line would never be
    // made.
    if (m_attention->count() == 0 || !actionsparts::sameAttentionRows(metrics.attention, m_shownAttention))
        showAttention(metrics);
    drawTrends();

    m_repositoriesCount->setText(QString::number(metrics.repos.size()));
    m_repositories->setContent(repositoriesTableContent(metrics));

    m_workflowsCount->setText(QString::number(metrics.workflows.size()));
    m_workflows->setContent(metrics.workflows, metrics.hasPrevious);

    m_events->setContent(eventsTableContent(metrics.events));
}

// Makes the rows not yet scrolled to first, as the list otherwise holds no widget for them. On a
// large organisation that is the very cost the lazy list avoids, so normal drawing does not go
// through here.
QList<QWidget *> ActionsPage::attentionItems()
{
    m_attention->makeAll();
    QList<QWidget *> out;
    for (qsizetype i = 0; i < m_attention->count(); ++i)
        out.append(m_attention->widget(i));
    return out;
}

void ActionsPage::showAttention(const ActionsMetrics &metrics)
{
    // Copied before any row is made, because makeAttentionRow() reads from this copy. Rows made
    // later, on scrolling, still find their item by index even after m_metrics has been replaced.
    m_shownAttention = metrics.attention;
    if (metrics.attention.isEmpty()) {
        auto *none = new QWidget(m_attention);
        auto *line = new QHBoxLayout(none);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new kit::SymbolView(QStringLiteral("checkmark.circle"), theme::color(ThemeColor::TextSecondary), 14, none));
        auto *words = kit::label(nothingStandsOut(), TextStyle::Body, ThemeColor::TextSecondary, none);
        words->setObjectName(QStringLiteral("attentionNone"));
        line->addWidget(words, 1);
        // A single entry whose widget exists already, so it needs neither a height estimate nor a
        // function to make it.
        m_attention->setEntries({LazyColumn::Entry{0, {}, none}});
        return;
    }
    // A large organisation flags hundreds of workflows: the first rows are made at once (they
    // fill the list's first screen), the others as they come near sight. Every row stands as tall
    // as the first.
    QWidget *first = makeAttentionRow(0, m_attention);
    // Taken from a finished row, where makeAttentionRow() sets the minimum height from its layout;
    // the list can then reserve room for rows that do not exist yet.
    const int height = first->minimumHeight();
    QList<LazyColumn::Entry> entries;
    entries.reserve(metrics.attention.size());
    // Entries remember an index, not the item, and so hold good as long as m_shownAttention is
    // unchanged; showAttention() replaces both together. The row made for measuring becomes entry
    // 0 and is not made twice.
    for (qsizetype i = 0; i < metrics.attention.size(); ++i)
        entries.append({height, [this, i](QWidget *parent) { return makeAttentionRow(i, parent); }, i == 0 ? first : nullptr});
    // With 300 flagged workflows, 16 rows are made now and 284 wait until they come near sight.
    m_attention->setEntries(std::move(entries), attentionRowsAtOnce);
}

// Makes the row for one entry of m_shownAttention; `index` must lie within that list.
// showAttention() calls it for the first row, the lazy list for the others.
QWidget *ActionsPage::makeAttentionRow(qsizetype index, QWidget *parent)
{
    const ActionsAttention &item = m_shownAttention.at(index);
    // The kind's symbol, the workflow with its repository over the reason, and the strip of its
    // last twenty runs; the whole row takes the click.
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only child labels, so a screen reader gets its words from
    // here.
    row->setAccessibleName(item.workflow.name + u' ' + attentionmarks::word(item.kind) + QStringLiteral(": ") + item.message);
    auto *items = new QHBoxLayout(row);
    items->setContentsMargins(8, 6, 8, 6);
    items->setSpacing(10);
    auto *mark = new kit::SymbolView(attentionmarks::symbolName(item.kind),
                                     attentionmarks::color(item.kind).value_or(theme::color(ThemeColor::TextSecondary)), 14, row);
    // Wider than the 14 of the symbol, so the names line up whatever symbol a row has.
    mark->setFixedWidth(18);
    items->addWidget(mark);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto *name = kit::label({}, TextStyle::Body, ThemeColor::TextPrimary, row);
    name->setFont(theme::font(TextStyle::Body, QFont::Medium));
    name->setName(item.workflow.name);
    // The name takes what it needs (up to half the line), the repository the rest.
    name->setMinimumWidth(std::min(name->fontMetrics().horizontalAdvance(item.workflow.name) + 2, 320));
    // No stretch for the name, all of it for the repository. The name's minimum is its text plus
    // 2, capped at 320: a text 150 wide keeps 152, one 500 wide keeps 320.
    titleLine->addWidget(name, 0);
    auto *repo = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary, row);
    repo->setName(item.workflow.repoName());
    titleLine->addWidget(repo, 1);
    lines->addLayout(titleLine);
    auto *reason = kit::label({}, TextStyle::Callout, ThemeColor::TextSecondary, row);
    reason->setName(attentionmarks::word(item.kind) + QStringLiteral(": ") + item.message);
    reason->setObjectName(QStringLiteral("attentionReason"));
    lines->addWidget(reason);
    items->addLayout(lines, 1);
    items->addSpacing(8);
    items->addWidget(new OutcomeStrip(item.workflow.runs.mid(0, workflowgroups::latestRunsShown), 4, row), 0, Qt::AlignVCenter);
    // A button's own size hint knows nothing of its layout.
    row->setMinimumHeight(items->sizeHint().height());
    // Labels and symbol let the mouse through, so a click on them reaches the button; the strip
    // keeps its own mouse events. This has to come after the last part is added, since a part
    // added later would not be covered.
    for (QWidget *part : row->findChildren<QWidget *>())
        if (!qobject_cast<OutcomeStrip *>(part))
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Copied for the handlers below: `item` refers into m_shownAttention, which can be replaced
    // while the row still exists.
    const QString id = item.workflow.id;
    connect(row, &QPushButton::clicked, this, [this, id] {
        if (m_environment.navigate)
            m_environment.navigate(WorkflowSelection{id});
    });
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row is the context object here, so the handler goes with it. The menu lives only for
    // this call, as exec() returns once it is closed.
    connect(row, &QWidget::customContextMenuRequested, row, [this, row, id](const QPoint &at) {
        QMenu menu(row);
        actionsparts::addOpenElsewhere(menu, m_environment.openElsewhere, WorkflowSelection{id});
        // An empty menu would pop up as a bare frame, so it is shown only if an item was added.
        if (!menu.isEmpty())
            menu.exec(row->mapToGlobal(at));
    });
    return row;
}
