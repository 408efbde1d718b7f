/*
 * Turns the overview's numbers and windows into its display strings, without keeping any state.
 * The two change functions each compute a change, drop one that cannot be expressed, round it to a
 * whole number and leave sign, unit and judgement to the shared helper judged(). The functions in
 * overviewtext format shares, rates and notices, taking their wording for a period from
 * MetricsWindow. An optional result that comes back empty means there is nothing to say.
 */
#include "overview/OverviewTexts.h"

#include "metrics/GoalEvaluation.h"

#include <cmath>

namespace {

// Expects a value other than 0, which would get a minus sign; judged() answers 0 before it calls
// this.
QString signedWhole(qint64 value, const QString &unit)
{
    return (value > 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(std::abs(value)) + unit;
}

std::optional<StatChange> judged(qint64 rounded, const QString &unit, const QString &zero,
                                 std::optional<bool> riseIsWorse)
{
    if (rounded == 0)
        return StatChange{zero, std::nullopt};
    // Judged on the rounded number: with `riseIsWorse` false, a change of -3 is worse and +3 is
    // not.
    std::optional<bool> worse;
    if (riseIsWorse)
        worse = *riseIsWorse ? rounded > 0 : rounded < 0;
    return StatChange{signedWhole(rounded, unit), worse};
}

} // namespace

std::optional<StatChange> StatChange::percent(std::optional<bool> riseIsWorse, double current, double previous)
{
    // Written as a negation so that a NaN is turned away along with 0 and negative values.
    if (!(previous > 0))
        return std::nullopt;
    // 90 after 120 gives (0.75 - 1) * 100 = -25, shown as "-25%".
    const double change = (current / previous - 1) * 100;
    // A previous value so small that the ratio leaves a whole number's range has no telling change.
    if (!std::isfinite(change) || std::abs(change) >= 9.2e18)
        return std::nullopt;
    // std::round rounds half away from zero.
    return judged(qint64(std::round(change)), QStringLiteral("%"), QStringLiteral("0%"), riseIsWorse);
}

std::optional<StatChange> StatChange::points(std::optional<double> current, std::optional<double> previous,
                                             std::optional<bool> riseIsWorse)
{
    if (!current || !previous)
        return std::nullopt;
    const double change = (*current - *previous) * 100;
    if (!std::isfinite(change))
        return std::nullopt;
    return judged(qint64(std::round(change)), QStringLiteral(" pp"), QStringLiteral("0 pp"), riseIsWorse);
}

namespace overviewtext {

QString percentText(std::optional<double> fraction, const QLocale &locale)
{
    if (!fraction || !std::isfinite(*fraction))
        return QStringLiteral("-");
    // A percentage formatter rounds a tie to the even whole number.
    return formatPercent(std::nearbyint(*fraction * 100) / 100, locale);
}

QString weeklyRateText(qint64 count, double days, const QLocale &locale)
{
    // 15 in 30 days is 15 / (30 / 7) = 3.5 a week. A window shorter than a day counts as one day,
    // which keeps the divisor above zero.
    const double rate = double(count) / (std::max(days, 1.0) / 7);
    return locale.toString(rate, 'f', rate < 10 ? 1 : 0) + QStringLiteral(" a week");
}

QString shareOfMergedText(qint64 count, qint64 merged, const QLocale &locale)
{
    return percentText(double(count) / double(merged), locale) + QStringLiteral(" of merged");
}

double windowDays(const MetricsWindow &window, const QDateTime &now, const IsoCalendar &calendar)
{
    const MetricsWindow::Interval interval = window.interval(now, calendar);
    return std::max(double(interval.start.secsTo(interval.end)) / 86400, 1.0);
}

QString sectionTitle(const QString &name, const MetricsWindow &window)
{
    return name + QStringLiteral(" · ") + window.title().toLower();
}

QString fetchingNotice(const MetricsWindow &window)
{
    return QStringLiteral("Fetching merged PRs for ") + window.phrase()
        + QStringLiteral(". The first sync of a large org can take a minute.");
}

QString computingNotice(const MetricsWindow &window)
{
    return QStringLiteral("Working out the numbers of ") + window.phrase() + u'.';
}

QString awaitingFirstSyncNotice()
{
    return QStringLiteral("Waiting for the first sync of merged PRs. Refresh (Ctrl+R) starts it now.");
}

QString comparisonCaption(const MetricsWindow &stored, std::optional<MetricsWindow> metricsWindow, bool hasPrevious)
{
    if (metricsWindow && !hasPrevious)
        return QStringLiteral("No history for ") + metricsWindow->comparisonTitle() + QStringLiteral(" yet");
    return QStringLiteral("Changes against ") + stored.comparisonTitle();
}

std::optional<GoalsLine> goalsLine(const QList<std::optional<bool>> &onTrack)
{
    if (onTrack.isEmpty())
        return std::nullopt;
    // Counts only flags that are present and true: true, false and a missing one give "1 of 3
    // goals on track".
    const auto met = std::count(onTrack.cbegin(), onTrack.cend(), std::optional<bool>(true));
    return GoalsLine{QStringLiteral("%1 of %2 goals on track").arg(met).arg(onTrack.size()), met == onTrack.size()};
}

} // namespace overviewtext
