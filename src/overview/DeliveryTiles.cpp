/*
 * Turns one OrgMetrics, with its previous period where there is one, into finished tile and stage
 * texts. summaryTiles() and flowTiles() put their lists together from the same small helpers, so a
 * merged or median tile gets its value and its change the same way in both. Missing figures travel
 * as empty optionals and end as a dash, or as a detail or change that is left out. Nothing is kept
 * between calls.
 */
#include "overview/DeliveryTiles.h"

#include "metrics/DurationFormat.h"

namespace {

// The dash keeps a missing duration apart from a real duration of zero.
QString durationOrDash(const std::optional<double> &seconds, const QLocale &locale)
{
    return seconds ? formatDuration(*seconds, locale) : QStringLiteral("-");
}

//! The change of a median against the period before's; none when either is missing.
std::optional<StatChange> medianChange(const DurationStat &current, const std::optional<DeliverySummary> &previous,
                                       DurationStat DeliverySummary::*member)
{
    // The pointer to member lets one function serve every median: it picks the statistic out of
    // the previous summary that the caller passed in as the current one.
    if (!previous || !current.median || !((*previous).*member).median)
        return std::nullopt;
    return StatChange::percent(true, *current.median, *((*previous).*member).median);
}

std::optional<StatChange> mergedChange(const OrgMetrics &metrics)
{
    // Only a missing previous period is ruled out here; a previous count of 0 is handed on to
    // percent().
    if (!metrics.previous)
        return std::nullopt;
    return StatChange::percent(false, double(metrics.merged.size()), double(metrics.previous->merged));
}

std::optional<QString> shareOfMerged(const OrgMetrics &metrics, const QLocale &locale)
{
    // A share of zero merged pull requests has no meaning, so the tile then goes without its
    // detail.
    if (metrics.merged.isEmpty())
        return std::nullopt;
    return overviewtext::shareOfMergedText(metrics.mergedWithoutReview.size(), metrics.merged.size(), locale);
}

StatTile mergedTile(const OrgMetrics &metrics, const QDateTime &now, const IsoCalendar &calendar,
                        const QLocale &locale)
{
    const QString title = QStringLiteral("PRs merged");
    // The instant and the calendar serve only the weekly rate in the detail; the count itself is
    // taken from the metrics as it stands.
    const double days = overviewtext::windowDays(metrics.window, now, calendar);
    return {title, QString::number(metrics.merged.size()),
            overviewtext::weeklyRateText(metrics.merged.size(), days, locale), MetricDrill::of(MetricDrill::Kind::Merged),
            mergedChange(metrics)};
}

// The member must name the same statistic as stat, or the change would compare two different
// medians. The detail comes by value and is moved into the tile, so a caller can pass a fixed text
// or one that may be missing.
StatTile medianTile(const QString &title, MetricDrill::Kind kind, const DurationStat &stat,
                        const std::optional<DeliverySummary> &previous, DurationStat DeliverySummary::*member,
                        std::optional<QString> detail, const QLocale &locale)
{
    return {title, durationOrDash(stat.median, locale), std::move(detail), MetricDrill::of(kind),
            medianChange(stat, previous, member)};
}

std::optional<QString> medianAndP75(const DurationStat &stat, const QLocale &locale)
{
    // Without a p75 the whole detail is dropped, "Median" included.
    if (!stat.p75)
        return std::nullopt;
    return QStringLiteral("Median · p75 ") + formatDuration(*stat.p75, locale);
}

struct StageText
{
    CycleStage stage;
    const char *explanation;
};
// The order here is the order of the entries stageEntries() returns, and a stage without a row
// here gets no entry. The explanations are plain character pointers so that the table can be
// constexpr; they are read as UTF-8 when used.
constexpr StageText stageTexts[] = {
    {CycleStage::Coding, "First commit to PR opened (or marked ready)"},
    {CycleStage::Waiting, "Ready for review to first review"},
    {CycleStage::Rework, "First review to final approval. Zero when the first review is an approval"},
    {CycleStage::Merging, "Approval to merge"},
};

} // namespace

namespace deliverytiles {

QList<StatTile> summaryTiles(const OrgMetrics &metrics, const QDateTime &now, const IsoCalendar &calendar,
                                 const QLocale &locale)
{
    const QString median = QStringLiteral("Median");
    const QString unreviewedTitle = QStringLiteral("Merged without review");
    // The last tile is made in place with no change set, unlike its counterpart in flowTiles().
    return {
        mergedTile(metrics, now, calendar, locale),
        medianTile(QStringLiteral("Cycle time"), MetricDrill::Kind::CycleTime, metrics.cycleTime, metrics.previous,
                   &DeliverySummary::cycleTime, median, locale),
        medianTile(QStringLiteral("Time to first review"), MetricDrill::Kind::TimeToFirstReview,
                   metrics.timeToFirstReview, metrics.previous, &DeliverySummary::timeToFirstReview, median, locale),
        {unreviewedTitle, QString::number(metrics.mergedWithoutReview.size()), shareOfMerged(metrics, locale),
         MetricDrill::of(MetricDrill::Kind::MergedWithoutReview)},
    };
}

QList<StatTile> flowTiles(const OrgMetrics &metrics, const QDateTime &now, const IsoCalendar &calendar,
                              const QLocale &locale)
{
    const std::optional<DeliverySummary> &previous = metrics.previous;

    StatTile opened{QStringLiteral("PRs opened"), QString::number(metrics.opened),
                        QStringLiteral("Whole weeks, org-wide")};
    // This tile is given no drill, so it is marked as opening nothing.
    opened.opens = false;
    // The previous period's opened count is optional in itself: a previous period can exist
    // without one, and the tile then shows no change.
    if (previous && previous->opened)
        opened.change = StatChange::percent(std::nullopt, double(metrics.opened), double(*previous->opened));

    // Counts the outcomes without a response time, the reverse of the test in answeredShareText(),
    // so that figure and detail agree: with 8 requests and 2 unanswered the detail reads "2
    // unanswered of 8" beside a share of 0.75.
    const auto unanswered = std::count_if(metrics.reviewOutcomes.cbegin(), metrics.reviewOutcomes.cend(),
                                          [](const ReviewRequestOutcome &outcome) { return !outcome.respondedAt; });
    const QString answeredTitle = QStringLiteral("Review requests answered");
    StatTile answered{answeredTitle, answeredShareText(metrics, locale),
                          QStringLiteral("%1 unanswered of %2").arg(unanswered).arg(metrics.reviewOutcomes.size()),
                          MetricDrill::of(MetricDrill::Kind::UnansweredRequests)};
    // Mind the argument order: points() takes its flag last, percent() takes it first.
    if (previous)
        answered.change = StatChange::points(metrics.answeredShare, previous->answeredShare, false);

    const QString unreviewedTitle = QStringLiteral("Merged without review");
    StatTile unreviewed{unreviewedTitle, QString::number(metrics.mergedWithoutReview.size()),
                            shareOfMerged(metrics, locale), MetricDrill::of(MetricDrill::Kind::MergedWithoutReview)};
    // The test for merged pull requests also keeps the divisor below from being zero. With 3 of 12
    // merged without review the current share is 0.25, which is set against the previous period's
    // share.
    if (previous && !metrics.merged.isEmpty())
        unreviewed.change = StatChange::points(double(metrics.mergedWithoutReview.size()) / double(metrics.merged.size()),
                                               previous->unreviewedShare, true);

    return {
        opened,
        mergedTile(metrics, now, calendar, locale),
        medianTile(QStringLiteral("Cycle time"), MetricDrill::Kind::CycleTime, metrics.cycleTime, previous,
                   &DeliverySummary::cycleTime, medianAndP75(metrics.cycleTime, locale), locale),
        medianTile(QStringLiteral("Time to first review"), MetricDrill::Kind::TimeToFirstReview,
                   metrics.timeToFirstReview, previous, &DeliverySummary::timeToFirstReview,
                   medianAndP75(metrics.timeToFirstReview, locale), locale),
        answered,
        unreviewed,
    };
}

QString answeredShareText(const OrgMetrics &metrics, const QLocale &locale)
{
    // Returning early keeps the division below from being 0 by 0.
    if (metrics.reviewOutcomes.isEmpty())
        return QStringLiteral("-");
    const auto answered = std::count_if(metrics.reviewOutcomes.cbegin(), metrics.reviewOutcomes.cend(),
                                        [](const ReviewRequestOutcome &outcome) { return outcome.respondedAt.has_value(); });
    return overviewtext::percentText(double(answered) / double(metrics.reviewOutcomes.size()), locale);
}

QString stageValueText(const StageSummary &summary, const QLocale &locale)
{
    // The overall median says little of a stage that fewer than half the pull requests go through,
    // so the median of those that do is shown with the share. A share of 0.49 takes this branch,
    // exactly 0.5 the plain median. Either median can be missing and then reads as a dash.
    if (summary.share < 0.5)
        return overviewtext::percentText(summary.share, locale) + QStringLiteral(" of PRs · ")
            + durationOrDash(summary.whenItHappens.median, locale);
    return durationOrDash(summary.overall.median, locale);
}

QList<StageEntry> stageEntries(const StageSummaries &stages, const QLocale &locale)
{
    QList<StageEntry> entries;
    for (const StageText &text : stageTexts) {
        const StageSummary &summary = stages[text.stage];
        // The entry's median is a plain number, so a missing one becomes 0, and the bar's tooltip
        // formats that 0. The legend's text comes from stageValueText() instead, which works from
        // the optional medians and can still tell missing from zero.
        const double median = summary.overall.median.value_or(0);
        const QString title = cycleStageTitle(text.stage);
        entries.append({text.stage, title, QString::fromUtf8(text.explanation), median,
                        title + QStringLiteral(": median ") + formatDuration(median, locale),
                        stageValueText(summary, locale), MetricDrill::stage(text.stage)});
    }
    return entries;
}

MetricDrill goalDrill(GoalDrill goal)
{
    // There is no default branch, so that a compiler warning about switches can point at a goal
    // added later and not handled. The return after the switch gives a default drill for a value
    // that matches no case.
    switch (goal) {
    case GoalDrill::CycleTime:
        return MetricDrill::of(MetricDrill::Kind::CycleTime);
    case GoalDrill::TimeToFirstReview:
        return MetricDrill::of(MetricDrill::Kind::TimeToFirstReview);
    case GoalDrill::MergedWithoutReview:
        return MetricDrill::of(MetricDrill::Kind::MergedWithoutReview);
    case GoalDrill::UnansweredRequests:
        return MetricDrill::of(MetricDrill::Kind::UnansweredRequests);
    }
    return {};
}

} // namespace deliverytiles
