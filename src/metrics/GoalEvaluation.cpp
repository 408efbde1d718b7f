/*
 * Works out which delivery goals apply to a team and turns each one that is set into a row of
 * ready-made texts with a verdict. evaluateGoals knows nothing of teams: it takes thresholds
 * already merged, as composeGoalTargets returns them. Most rows begin with "-" and no verdict, and
 * gain both only when the window has the number. Verdicts compare the unrounded numbers while the
 * texts are rounded, so two equal texts can still be off track.
 */
#include "metrics/GoalEvaluation.h"

#include "metrics/DurationFormat.h"

#include <cmath>

MetricGoals::Targets composeGoalTargets(const std::optional<MetricGoals> &goals, const QString &teamSlug)
{
    if (!goals)
        return {};
    MetricGoals::Targets composed = goals->org;
    if (teamSlug.isEmpty())
        return composed;
    const auto entry = goals->teams.constFind(teamSlug);
    if (entry == goals->teams.cend())
        return composed;
    // Tests whether the team's goal is set, not its size: a team goal of 0 replaces the
    // organisation's, and an unset one leaves it in force. A team can therefore change a goal but
    // not switch it off.
    const auto take = [](auto &into, const auto &from) {
        if (from)
            into = from;
    };
    take(composed.cycleTimeHours, entry->cycleTimeHours);
    take(composed.firstReviewHours, entry->firstReviewHours);
    take(composed.reworkShare, entry->reworkShare);
    take(composed.unreviewedShare, entry->unreviewedShare);
    take(composed.prSizeLines, entry->prSizeLines);
    take(composed.answeredShare, entry->answeredShare);
    take(composed.mergedPerWeek, entry->mergedPerWeek);
    return composed;
}

QString formatPercent(double fraction, const QLocale &locale)
{
    return locale.toString(fraction * 100.0, 'f', 0) + locale.percent();
}

QString formatOneDecimal(double value, const QLocale &locale)
{
    // The test for a whole number runs on the shortened value, so 2.04 becomes 2.0 and shows as
    // "2", and 2.25 becomes 22.5, then 22, and shows as "2.2".
    const double shortened = std::nearbyint(value * 10.0) / 10.0;
    const bool whole = shortened == std::trunc(shortened);
    return locale.toString(shortened, 'f', whole ? 0 : 1);
}

namespace {

const QString noValue = QStringLiteral("-");
const QString atLeast = QStringLiteral("\u2265 ");
const QString atMost = QStringLiteral("\u2264 ");

QString lines(qint64 count)
{
    return QString::number(count) + QStringLiteral(" lines");
}

// A duration goal: the median against hours × 3600.
GoalResult durationGoal(const QString &name, double hours, const DurationStat &current,
                        const std::optional<DeliverySummary> &previous, DurationStat DeliverySummary::*before,
                        GoalDrill drill, const QLocale &locale)
{
    // Medians are in seconds, so the goal is brought to seconds too: 24 hours become 86400. A
    // median of 86500 also shows as "24h" but is over the target and not on track.
    const double target = hours * 3600.0;
    GoalResult row{name, atMost + formatDuration(target, locale), noValue, std::nullopt, std::nullopt, drill};
    if (current.median) {
        row.actual = formatDuration(*current.median, locale);
        row.onTrack = *current.median <= target;
    }
    // `before` picks which duration of the earlier summary to read. Without a summary or a median
    // there, the field stays empty instead of showing "-".
    if (previous) {
        if (const auto &median = ((*previous).*before).median)
            row.previous = formatDuration(*median, locale);
    }
    return row;
}

std::optional<QString> previousPercent(const std::optional<DeliverySummary> &previous,
                                       std::optional<double> DeliverySummary::*share, const QLocale &locale)
{
    if (!previous || !((*previous).*share))
        return std::nullopt;
    return formatPercent(*((*previous).*share), locale);
}

} // namespace

QList<GoalResult> evaluateGoals(const MetricGoals::Targets &targets, const OrgMetrics &metrics, const QLocale &locale)
{
    QList<GoalResult> rows;
    const auto &previous = metrics.previous;
    const qint64 merged = metrics.merged.size();

    if (const auto rate = targets.mergedPerWeek) {
        const double seconds = double(metrics.interval.start.msecsTo(metrics.interval.end)) / 1000.0;
        // The weekly rate is scaled to the window's real length and rounded down, so a part of a
        // pull request is never demanded. At 5 a week, ten days (864000 s) give 7.14, so 7 merged
        // is enough; a single day gives 0.71, so even none is on track.
        const double expected = std::floor(seconds * *rate / 604800.0);
        // A count always exists, so this row is judged even when nothing merged.
        GoalResult row{QStringLiteral("PRs merged"), atLeast + formatOneDecimal(*rate, locale) + QStringLiteral(" a week"),
                       QString::number(merged), double(merged) >= expected, std::nullopt, std::nullopt};
        if (previous)
            row.previous = QString::number(previous->merged);
        rows.append(row);
    }
    if (const auto hours = targets.cycleTimeHours)
        rows.append(durationGoal(QStringLiteral("Cycle time"), *hours, metrics.cycleTime, previous,
                                 &DeliverySummary::cycleTime, GoalDrill::CycleTime, locale));
    if (const auto hours = targets.firstReviewHours)
        rows.append(durationGoal(QStringLiteral("First review"), *hours, metrics.timeToFirstReview, previous,
                                 &DeliverySummary::timeToFirstReview, GoalDrill::TimeToFirstReview, locale));
    if (const auto target = targets.reworkShare) {
        // Every stage always has a summary, so the share always shows; it is judged only once
        // something merged.
        const double share = metrics.stages[CycleStage::Rework].share;
        GoalResult row{QStringLiteral("PRs with rework"), atMost + formatPercent(*target, locale),
                       formatPercent(share, locale), std::nullopt,
                       previousPercent(previous, &DeliverySummary::reworkShare, locale), std::nullopt};
        // With nothing merged the verdict stays empty, though a share is shown.
        if (merged > 0)
            row.onTrack = share <= *target;
        rows.append(row);
    }
    if (const auto target = targets.unreviewedShare) {
        GoalResult row{QStringLiteral("Merged without review"), atMost + formatPercent(*target, locale), noValue,
                       std::nullopt, previousPercent(previous, &DeliverySummary::unreviewedShare, locale),
                       GoalDrill::MergedWithoutReview};
        // Guards the division: with nothing merged there is no share, and the row keeps "-".
        // Otherwise 2 of 40 give 0.05, shown as "5%".
        if (merged > 0) {
            const double share = double(metrics.mergedWithoutReview.size()) / double(merged);
            row.actual = formatPercent(share, locale);
            row.onTrack = share <= *target;
        }
        rows.append(row);
    }
    if (const auto target = targets.prSizeLines) {
        GoalResult row{QStringLiteral("PR size"), atMost + lines(*target), noValue, std::nullopt, std::nullopt,
                       std::nullopt};
        // Tests presence, so a median of 0 lines is still shown and judged.
        if (const auto median = metrics.prSize.median) {
            row.actual = lines(*median);
            row.onTrack = *median <= *target;
        }
        if (previous && previous->prSizeMedian)
            row.previous = lines(*previous->prSizeMedian);
        rows.append(row);
    }
    if (const auto target = targets.answeredShare) {
        GoalResult row{QStringLiteral("Review requests answered"), atLeast + formatPercent(*target, locale), noValue,
                       std::nullopt, previousPercent(previous, &DeliverySummary::answeredShare, locale),
                       GoalDrill::UnansweredRequests};
        // More is better here, so the comparison runs the other way from the shares above. A share
        // of 0 counts as a number and is judged; only an absent one leaves "-".
        if (const auto share = metrics.answeredShare) {
            row.actual = formatPercent(*share, locale);
            row.onTrack = *share >= *target;
        }
        rows.append(row);
    }
    return rows;
}
