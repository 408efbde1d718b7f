/*
 * Reads date-only values in UTC and prints days by trimming the default locale's long format.
 */
#include "foundation/CalendarDays.h"

#include <QLocale>
#include <QRegularExpression>

namespace dates {

QDate calendarDayOf(const QDateTime &dateOnly)
{
    return dateOnly.toUTC().date();
}

QString abbreviatedDayText(QDate day)
{
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy"; the single "d" stays.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // A weekday removed from the end leaves a trailing space, hence the trim.
    return QLocale().toString(day, format.trimmed());
}

} // namespace dates
