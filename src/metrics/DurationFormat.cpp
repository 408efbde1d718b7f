#include "metrics/DurationFormat.h"

#include <cmath>

namespace {

// One decimal below 10, none from 10 on, decided on the unshortened value; a tie goes to the even
// digit.
QString localeNumber(double value, const QLocale &locale)
{
    const int digits = value < 10 ? 1 : 0;
    const double scale = digits == 1 ? 10.0 : 1.0;
    // nearbyint rounds in the default mode, to nearest with ties to even.
    const double shortened = std::nearbyint(value * scale) / scale;
    return locale.toString(std::isfinite(shortened) ? shortened : value, 'f', digits);
}

} // namespace

QString formatDuration(double seconds, const QLocale &locale)
{
    if (seconds < 59.5)
        return QString::number(qint64(std::round(std::max(seconds, 0.0)))) + QLatin1Char('s');
    const double minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(qint64(std::round(minutes))) + QLatin1Char('m');
    const double hours = minutes / 60;
    if (hours < 48)
        return localeNumber(hours, locale) + QLatin1Char('h');
    return localeNumber(hours / 24, locale) + QLatin1Char('d');
}
