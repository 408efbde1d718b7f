#include "actions/ActionsPagesCommon.h"

#include "foundation/IsoCalendar.h"
#include "metrics/DurationFormat.h"
#include "ui/RelativeDateText.h"

namespace actionspagescommon {

QString durationOrDash(const std::optional<double> &seconds, const QLocale &locale)
{
    return seconds ? formatDuration(*seconds, locale) : QStringLiteral("-");
}

std::optional<double> rateOf(qint64 part, qint64 whole)
{
    return whole > 0 ? std::optional(double(part) / double(whole)) : std::nullopt;
}

QString dateTimeText(const QDateTime &instant, const QLocale &locale)
{
    return relative::helpText(instant, IsoCalendar::shared().zone, locale);
}

} // namespace actionspagescommon
