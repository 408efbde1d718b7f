#pragma once

#include "foundation/IsoCalendar.h"
#include "platform/Preferences.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The period a page's numbers cover, as one integer code that pages store and hand on: a code
// outside -6…-1 is the last N days (N the code when it is 2 or more, else 1); -1 and -2 are this
// and last month, -3 and -4 this and last quarter, -5 and -6 this and last year. Every
// computation takes the instant now and the calendar from its caller.

enum class CalendarPeriod : quint8 { Month, Quarter, Year };

//! The start of the calendar month, quarter or year that holds `instant`, at local midnight.
QDateTime calendarPeriodStart(CalendarPeriod period, const QDateTime &instant,
                              const IsoCalendar &calendar = IsoCalendar::shared());

struct MetricsWindow
{
    //! A span of time, start to end; never ends before it starts.
    struct Interval
    {
        QDateTime start;
        QDateTime end;
        friend bool operator==(const Interval &, const Interval &) = default;
    };

    //! What a code means.
    struct Kind
    {
        //! None for a calendar period.
        std::optional<qint64> rollingDays;
        CalendarPeriod period = CalendarPeriod::Month;
        //! This month, quarter or year (up to now) rather than the last whole one.
        bool current = false;
        bool isRolling() const { return rollingDays.has_value(); }
        friend bool operator==(const Kind &, const Kind &) = default;
    };

    qint64 code = 30;

    friend bool operator==(const MetricsWindow &, const MetricsWindow &) = default;

    Kind kind() const;
    //! "Last 30 days", "This month", "Last year", …
    QString title() const;
    //! The title inside a sentence: "the last 30 days", "this month".
    QString phrase() const;
    //! "the 30 days before", "last month to the same day", "the quarter before".
    QString comparisonTitle() const;

    Interval interval(const QDateTime &now, const IsoCalendar &calendar = IsoCalendar::shared()) const;
    //! The period the window is compared with: the same number of days before a rolling window, the
    //! whole period before a past one, and for this month, quarter or year the previous one up to
    //! the same elapsed time.
    Interval previousInterval(const QDateTime &now, const IsoCalendar &calendar = IsoCalendar::shared()) const;
    //! How many days back from now a history must reach to cover both periods.
    qint64 fetchDays(const QDateTime &now, const IsoCalendar &calendar = IsoCalendar::shared()) const;

    //! What the window picker offers, in its two sections.
    static QList<qint64> rollingChoices() { return {7, 14, 30, 90}; }
    static QList<qint64> calendarChoices() { return {-1, -2, -3, -4, -5, -6}; }
    //! The picker's tooltip.
    static QString pickerHelp() { return QStringLiteral("What the stats cover, compared with the period before"); }
};

//! The window code pages keep ("metricsWindowDays"), 30 days when none is stored.
inline const Setting<qint64> metricsWindowSetting{"metricsWindowDays", 30};

//! The stored window of the given preferences.
MetricsWindow storedMetricsWindow(const Preferences &preferences);
void storeMetricsWindow(const MetricsWindow &window, Preferences &preferences);
//! The window a main window has chosen: the code it keeps with its own values, else the user's,
//! else the last 30 days. An empty `windowId` (a window that keeps no values) reads the user's.
MetricsWindow chosenMetricsWindow(const Preferences &preferences, const QString &windowId);
