/*
 * Steps back through the weekdays of a given zone to find a working day.
 */
#include "dates/WorkingDays.h"

namespace dates {

// Sunday, 7, gives 1; Saturday, 6, gives 7.
int calendarWeekday(QDate day)
{
    // Qt counts Monday as 1 and Sunday as 7.
    return day.dayOfWeek() % 7 + 1;
}

QDateTime previousWorkingDay(const QDateTime &date, const WorkWeek &week, const QTimeZone &zone)
{
    if (!date.isValid())
        return date;
    const QDateTime local = date.toTimeZone(zone);
    const QTime time = local.time();
    QDate day = local.date().addDays(-1);
    for (int step = 0; step < 7 && !week.days.contains(calendarWeekday(day)); ++step)
        day = day.addDays(-1);
    // The clock time is kept in `zone`, then expressed in the caller's own zone.
    return QDateTime(day, time, zone).toTimeZone(date.timeZone());
}

} // namespace dates
