#include "actions/ActionsSummary.h"

#include <cmath>

#include "foundation/Dates.h"
#include "metrics/DurationFormat.h"
#include "overview/OverviewTexts.h"

namespace actionssummary {

namespace {

std::optional<double> rateOf(qint64 part, qint64 whole)
{
    return whole > 0 ? std::optional(double(part) / double(whole)) : std::nullopt;
}

bool neverFetched(const ActionsRepository &repository)
{
    return repository.coveredFrom >= actionsdates::distantFuture();
}

} // namespace

QString windowPhrase(const MetricsWindow &window)
{
    const QString title = window.title().toLower();
    return window.kind().isRolling() ? QStringLiteral("the ") + title : title;
}

QString periodLabel(const QDateTime &start, Granularity granularity, const QLocale &locale)
{
    const QDate date = start.toTimeZone(IsoCalendar::shared().zone).date();
    if (granularity == Granularity::Week)
        return QStringLiteral("Week of ") + dates::abbreviatedDayMonth(date, locale);
    // The month by name: "3/3/25" reads one way in one country and another way in the next.
    return dates::abbreviatedDate(date, locale);
}

std::optional<QString> missingNote(const ActionsHistory &history, const OrgFilters &filters, const QLocale &locale)
{
    QStringList missing;
    for (const ActionsRepository &repository : history.repositories)
        if (!filters.excludedRepos.contains(repository.name) && neverFetched(repository))
            missing.append(repository.name);
    if (missing.isEmpty())
        return std::nullopt;
    // A repository whose runs were never fetched is in no figure at all: said, never silent.
    missing.sort();
    return QStringLiteral("Missing: ") + locale.createSeparatedList(missing)
         + QStringLiteral(", whose runs could not be fetched.");
}

std::optional<QString> coverageNote(const ActionsHistory &history, const ActionsMetrics &metrics, const OrgFilters &filters,
                                    const QLocale &locale)
{
    std::optional<QDateTime> from;
    for (const ActionsRepository &repository : history.repositories) {
        if (filters.excludedRepos.contains(repository.name) || neverFetched(repository))
            continue;
        if (!from || repository.coveredFrom > *from)
            from = repository.coveredFrom;
    }
    QStringList sentences;
    if (from && *from > metrics.windowStart && *from < metrics.now) {
        const auto days = [](const QDateTime &start, const QDateTime &end) {
            return qint64(std::ceil(double(start.secsTo(end)) / 86400.0));
        };
        sentences.append(QStringLiteral("These figures cover ") + QString::number(days(*from, metrics.now))
                         + QStringLiteral(" of the window's ") + QString::number(days(metrics.windowStart, metrics.now))
                         + QStringLiteral(" days: the runs held begin on ") + periodLabel(*from, Granularity::Day, locale)
                         + u'.');
    }
    if (const std::optional<QString> missing = missingNote(history, filters, locale))
        sentences.append(*missing);
    if (sentences.isEmpty())
        return std::nullopt;
    return sentences.join(u' ');
}

qint64 syncDays(const MetricsWindow &window, const QDateTime &now)
{
    return (window.fetchDays(now) + 1) / 2;
}

QList<StatTile> summaryTiles(const ActionsMetrics &metrics, const QDateTime &now, const QLocale &locale)
{
    const PeriodSummary *previous = metrics.hasPrevious ? &metrics.previous : nullptr;
    const qint64 runs = metrics.counts.total();
    const MetricsWindow::Interval interval = metrics.window.interval(now);
    const double days = double(interval.start.secsTo(interval.end)) / 86400.0;
    const double perDay = days <= 1 ? double(runs) : double(runs) / days;
    const std::optional<double> failureRate = rateOf(metrics.counts.failed, metrics.counts.decided());
    QList<StatTile> tiles;

    StatTile runTime{QStringLiteral("Run time"), formatDuration(metrics.runTime, locale), QStringLiteral("Wall clock, summed")};
    if (previous)
        runTime.change = StatChange::percent(true, metrics.runTime, previous->runTime);
    tiles.append(runTime);

    StatTile runCount{QStringLiteral("Runs"), QString::number(runs),
                      locale.toString(perDay, 'f', perDay < 10 ? 1 : 0) + QStringLiteral(" a day \u00b7 ")
                          + QString::number(metrics.repoCount) + QStringLiteral(" repos")};
    if (previous)
        runCount.change = StatChange::percent(std::nullopt, double(runs), double(previous->runs));
    tiles.append(runCount);

    StatTile failures{QStringLiteral("Failure rate"), overviewtext::percentText(failureRate, locale),
                      QStringLiteral("All runs, PRs included")};
    if (previous)
        failures.change = StatChange::points(failureRate, rateOf(previous->counts.failed, previous->counts.decided()), true);
    tiles.append(failures);

    StatTile typical{QStringLiteral("Typical run (p90)"),
                     metrics.duration.p90 ? formatDuration(*metrics.duration.p90, locale) : QStringLiteral("-")};
    if (metrics.duration.median)
        typical.detail = QStringLiteral("Median ") + formatDuration(*metrics.duration.median, locale);
    if (previous && metrics.duration.p90 && previous->duration.p90)
        typical.change = StatChange::percent(true, *metrics.duration.p90, *previous->duration.p90);
    tiles.append(typical);

    const OutcomeCounts &branch = metrics.defaultBranchCounts;
    tiles.append({QStringLiteral("Default branch"),
                  overviewtext::percentText(branch.decided() > 0 ? branch.passRate() : std::nullopt, locale),
                  QStringLiteral("Succeeded, outside PRs")});

    const qsizetype red = metrics.redWorkflows().size();
    tiles.append({QStringLiteral("Red now"), QString::number(red),
                  red > 0 ? QStringLiteral("Failing on a default branch") : QStringLiteral("Every default branch green")});

    tiles.append({QStringLiteral("Re-run"), overviewtext::percentText(rateOf(metrics.retried, runs), locale),
                  QString::number(metrics.passedOnRetry) + QStringLiteral(" passed only on a re-run")});
    for (StatTile &tile : tiles)
        tile.opens = false;
    return tiles;
}

ActionsCardContent cardContent(const ActionsHistory *history, bool syncing, const std::optional<QString> &error,
                               const ActionsMetrics *metrics, const QDateTime &now)
{
    ActionsCardContent content;
    content.hasHistory = history != nullptr;
    content.syncing = syncing;
    content.error = error;
    if (!history || !metrics)
        return content;
    content.hasRuns = !metrics->workflows.isEmpty();
    // The card keeps four of the page's tiles: run time, failure rate, typical run and red now.
    const QList<StatTile> tiles = summaryTiles(*metrics, now);
    for (qsizetype index : {0, 2, 3, 5})
        content.tiles.append(tiles[index]);
    // The card's run time says how many runs in how many repositories it sums.
    content.tiles[0].detail = QString::number(metrics->counts.total()) + QStringLiteral(" runs in ")
                            + QString::number(metrics->repoCount) + QStringLiteral(" repos");
    for (const ActionsAttention &item : metrics->attention) {
        content.attention.append(item.workflow.name + QStringLiteral(" \u00b7 ") + item.workflow.repoName()
                                 + QStringLiteral(": ") + item.message);
        content.attentionWorkflowIds.append(item.workflow.id);
    }
    return content;
}

} // namespace actionssummary
