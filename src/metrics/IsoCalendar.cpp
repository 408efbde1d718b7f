/*
 * Finds day and week boundaries in the calendar's own zone, with weekStart and addDays as the
 * steps the week methods are built from. When no valid time can be formed, each step falls back to
 * a simpler one.
 */
#include "metrics/IsoCalendar.h"

#include "foundation/Dates.h"

const IsoCalendar &IsoCalendar::shared()
{
    // A function-local static: made once, and safely so when threads reach it together.
    static const IsoCalendar calendar{QTimeZone::systemTimeZone()};
    return calendar;
}

QDateTime IsoCalendar::startOfDay(const QDateTime &instant) const
{
    const QDateTime start = dates::startOfDay(instant, zone);
    return start.isValid() ? start : instant;
}

QDateTime IsoCalendar::addDays(const QDateTime &instant, qint64 days) const
{
    const QDateTime moved = instant.toTimeZone(zone).addDays(days);
    return moved.isValid() ? moved.toUTC() : instant;
}

QDateTime IsoCalendar::weekStart(const QDateTime &instant) const
{
    const QDateTime start = dates::startOfWeek(instant, zone);
    // Falls back to the day's start, which itself falls back to `instant`.
    return start.isValid() ? start : startOfDay(instant);
}

QDateTime IsoCalendar::weekStartDaysBefore(qint64 days, const QDateTime &instant) const
{
    return weekStart(addDays(instant, -days));
}

QList<QDateTime> IsoCalendar::weekStarts(const QDateTime &from, const QDateTime &through) const
{
    QList<QDateTime> starts;
    QDateTime week = weekStart(from);
    while (week <= through) {
        starts.append(week);
        const QDateTime next = addDays(week, 7);
        // addDays returns `week` unchanged when it cannot move on; without this stop the loop
        // would append the same week endlessly.
        if (next <= week)
            break;
        week = next;
    }
    return starts;
}
