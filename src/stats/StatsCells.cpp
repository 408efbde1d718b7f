/*
 * Turns the values behind stats cells into what is drawn and said of them: the scale and length of
 * bars, a ring's share, the order of rows and the sentences of tooltips. A column's scale is
 * worked out from its values first, and barWidth then measures single values against it.
 */
#include "stats/StatsCells.h"

#include "metrics/DurationFormat.h"
#include "ui/RelativeDateText.h"

#include <algorithm>
#include <cmath>

BarScale BarScale::of(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    // Ten values give 9 × 0.9 = 8.1, so index 8: the second largest sets the scale, and one
    // outlier does not flatten the other bars.
    const auto index = static_cast<qsizetype>(std::round(double(values.size() - 1) * 0.9));
    return {std::max(1.0, values[std::clamp<qsizetype>(index, 0, values.size() - 1)])};
}

double GaugeCell::fraction() const
{
    // 0 of 0 becomes 0 / 1, an empty ring, instead of a division by zero.
    return std::clamp(double(done) / double(std::max(total, 1)), 0.0, 1.0);
}

namespace stats {

double barWidth(double value, const BarScale &scale, double area)
{
    const double f = value / scale.full;
    double length = 0;
    if (f > 1)
        length = area;
    else if (f > 0)
        length = area * f;
    // Zero, negative and very small values end here: 1 on a scale of 60 in 100 points is about
    // 1.7, drawn as 4.
    return std::max(length, 4.0);
}

QList<qsizetype> displayOrder(const StatsTableContent &content, const std::optional<StatsSort> &sort)
{
    return displayOrder(content.rowIDs.size(), content.columns, sort, content.key);
}

QString waitingHelp(const WaitingCell &cell, const QDateTime &now)
{
    const qint64 pending = cell.reviewer ? cell.reviewer->pending : 0;
    // The sentence below dereferences the date, so a count without one is answered here too.
    if (!cell.reviewer || pending < 1 || !cell.reviewer->oldestPendingSince)
        return QStringLiteral("No open PRs waiting on their review");
    return QString::number(pending) + QStringLiteral(" open PR") + (pending == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" waiting on their review. The oldest asked them ")
           + relative::dateText(*cell.reviewer->oldestPendingSince, now, IsoCalendar::shared().zone) + u'.';
}

} // namespace stats

QString durationHelp(const QString &label, const std::optional<DurationStat> &stat)
{
    if (!stat || !stat->median)
        return label + QStringLiteral(": nothing to measure yet");
    QString text = label + QStringLiteral(": ") + formatDuration(*stat->median) + QStringLiteral(" over ")
                   + QString::number(stat->count) + QStringLiteral(" PR") + (stat->count == 1 ? QString() : QStringLiteral("s"));
    if (stat->p75)
        text += QStringLiteral(", p75 ") + formatDuration(*stat->p75);
    return text;
}
