#pragma once

#include <QDateTime>
#include <QList>
#include <QTimeZone>

// The week and day arithmetic of the delivery numbers (and of the other features that bucket by
// week): ISO 8601 weeks, beginning on Monday, in one time zone.
//
// The calendar is a value that carries its zone, so every computation says which one it uses and
// tests pass a zone of their own; the application's calendar takes the machine's zone once, at
// first use, and keeps it for the run.
struct IsoCalendar
{
    QTimeZone zone = QTimeZone::utc();

    friend bool operator==(const IsoCalendar &, const IsoCalendar &) = default;

    //! The application's calendar: the system time zone of its first use, for the whole run.
    //! Safe to reach first from several threads.
    static const IsoCalendar &shared();

    //! Midnight (or the first moment that exists) of the local day that holds `instant`, in UTC.
    QDateTime startOfDay(const QDateTime &instant) const;
    //! The same clock time `days` calendar days later (earlier for a negative count), so that a day
    //! across a clock change is still one day; `instant` itself when no such time can be formed.
    QDateTime addDays(const QDateTime &instant, qint64 days) const;
    //! Monday 00:00, local time, of the ISO week that holds `instant`, in UTC; a Monday midnight
    //! gives itself.
    QDateTime weekStart(const QDateTime &instant) const;
    //! The week start of the moment `days` calendar days before `instant`.
    QDateTime weekStartDaysBefore(qint64 days, const QDateTime &instant) const;
    //! Every week start from that of `from` through `through` (inclusive), ascending; empty when
    //! the week of `from` begins after `through`.
    QList<QDateTime> weekStarts(const QDateTime &from, const QDateTime &through) const;
};
