/*
 * Turns a list of week starts into a chart's time span, its axis labels and the week under the
 * pointer, all measured in seconds since the epoch. Labels and picking both use a week's middle,
 * so a label stands where the pointer picks its week. WeekHover passes pointer times through
 * weekAt() to nearestWeek(), and set() tells the caller whether the hovered week changed.
 */
#include "ui/ChartWeeks.h"

#include <cmath>

namespace chart {

TimeScale weekScale(const QList<QDateTime> &weekStarts)
{
    if (weekStarts.isEmpty())
        return {};
    return {seconds(weekStarts.constFirst()), seconds(weekStarts.constLast()) + kWeekSeconds};
}

int weekLabelStride(qsizetype weekCount)
{
    // Eight weeks get eight labels; nine get five, at indices 0, 2, 4, 6 and 8.
    return weekCount < 9 ? 1 : 2;
}

QString dayMonthText(const QDateTime &instant, const QLocale &locale, const QTimeZone &zone)
{
    // Day and month in the order the locale writes its short dates: "3 Mar", "Mar 3".
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = shortFormat.indexOf(u'M');
    const qsizetype day = shortFormat.indexOf(u'd');
    // For "M/d/yy" month is 0 and day 2, so the month leads; a format lacking either letter falls
    // back to day first.
    const bool monthFirst = month >= 0 && day >= 0 && month < day;
    return locale.toString(instant.toTimeZone(zone).date(), monthFirst ? QStringLiteral("MMM d") : QStringLiteral("d MMM"));
}

QString weekOfText(const QDateTime &weekStart, const QLocale &locale, const QTimeZone &zone)
{
    return QStringLiteral("Week of ") + dayMonthText(weekStart, locale, zone);
}

QList<AxisLabel> weekAxisLabels(const QList<QDateTime> &weekStarts, const QLocale &locale, const QTimeZone &zone)
{
    QList<AxisLabel> labels;
    const int stride = weekLabelStride(weekStarts.size());
    for (qsizetype i = 0; i < weekStarts.size(); i += stride)
        labels.append({seconds(weekStarts[i]) + kHalfWeekSeconds, dayMonthText(weekStarts[i], locale, zone)});
    return labels;
}

std::optional<qsizetype> nearestWeek(const QList<QDateTime> &weekStarts, double at)
{
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < weekStarts.size(); ++i) {
        const double distance = std::abs(seconds(weekStarts[i]) + kHalfWeekSeconds - at);
        // Written so that a distance that is not a number is never kept.
        if (!(distance <= kWeekReachSeconds))
            continue;
        // With middles at 3.5 and 10.5 days, a pointer at 7.5 reaches both (4 and 3 days away) and
        // the second replaces the first.
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void WeekHover::setWeeks(QList<QDateTime> weekStarts)
{
    // The hovered week stays as it was until the next pointAt() or leave().
    m_weeks = std::move(weekStarts);
}

bool WeekHover::pointAt(std::optional<double> at)
{
    return set(weekAt(at));
}

bool WeekHover::leave()
{
    return set(std::nullopt);
}

std::optional<QDateTime> WeekHover::weekAt(std::optional<double> at) const
{
    if (!at)
        return std::nullopt;
    const auto index = nearestWeek(m_weeks, *at);
    if (!index)
        return std::nullopt;
    return m_weeks[*index];
}

bool WeekHover::set(std::optional<QDateTime> week)
{
    // Two empty values compare equal, so leaving twice reports a change at most once.
    if (week == m_hovered)
        return false;
    m_hovered = std::move(week);
    return true;
}

} // namespace chart
