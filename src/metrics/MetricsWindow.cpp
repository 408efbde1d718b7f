/*
 * Decodes a window's integer code and turns it into titles, time spans and a history length.
 * Everything but storage goes through kind(), so the meaning of a code is settled in one place.
 * previousInterval() steps back from the start that interval() returns, and fetchDays() measures
 * from that earlier start to now. The storage functions pass the code through undecoded, so they
 * accept any integer.
 */
#include "metrics/MetricsWindow.h"

#include "foundation/Dates.h"
#include "platform/WindowState.h"

#include <cmath>

namespace {

QString periodName(CalendarPeriod period)
{
    switch (period) {
    case CalendarPeriod::Month:
        return QStringLiteral("month");
    case CalendarPeriod::Quarter:
        return QStringLiteral("quarter");
    case CalendarPeriod::Year:
        return QStringLiteral("year");
    }
    return {};
}

} // namespace

QDateTime calendarPeriodStart(CalendarPeriod period, const QDateTime &instant, const IsoCalendar &calendar)
{
    QDateTime start;
    switch (period) {
    case CalendarPeriod::Month:
        start = dates::startOfMonth(instant, calendar.zone);
        break;
    case CalendarPeriod::Quarter:
        start = dates::startOfQuarter(instant, calendar.zone);
        break;
    case CalendarPeriod::Year:
        start = dates::startOfYear(instant, calendar.zone);
        break;
    }
    // An invalid start falls back to the instant itself, so the intervals below still have a
    // usable boundary.
    return start.isValid() ? start : instant;
}

MetricsWindow::Kind MetricsWindow::kind() const
{
    // Index 0 to 5 packs the period and its half together: -3 gives index 2, so period 1 (Quarter)
    // and current, while -6 gives index 5, so Year and not current. The cast depends on the order
    // Month, Quarter, Year in CalendarPeriod.
    if (code <= -1 && code >= -6) {
        const qint64 index = -code - 1;
        return Kind{std::nullopt, CalendarPeriod(index / 2), index % 2 == 0};
    }
    return Kind{code >= 2 ? code : 1, CalendarPeriod::Month, false};
}

QString MetricsWindow::title() const
{
    const Kind k = kind();
    if (k.rollingDays)
        return QStringLiteral("Last %1 days").arg(*k.rollingDays);
    return (k.current ? QStringLiteral("This ") : QStringLiteral("Last ")) + periodName(k.period);
}

QString MetricsWindow::phrase() const
{
    const QString lower = title().toLower();
    return kind().isRolling() ? QStringLiteral("the ") + lower : lower;
}

QString MetricsWindow::comparisonTitle() const
{
    const Kind k = kind();
    if (k.rollingDays)
        return QStringLiteral("the %1 days before").arg(*k.rollingDays);
    if (k.current)
        return QStringLiteral("last ") + periodName(k.period) + QStringLiteral(" to the same day");
    return QStringLiteral("the ") + periodName(k.period) + QStringLiteral(" before");
}

MetricsWindow::Interval MetricsWindow::interval(const QDateTime &now, const IsoCalendar &calendar) const
{
    const Kind k = kind();
    if (k.rollingDays)
        return {calendar.addDays(now, -*k.rollingDays), now};
    const QDateTime thisStart = calendarPeriodStart(k.period, now, calendar);
    if (k.current)
        return {thisStart, std::max(thisStart, now)};
    // One second before this period's start lies in the period before it, whatever its length:
    // from 10 March that is late on 28 or 29 February, so the span is 1 February to 1 March.
    return {calendarPeriodStart(k.period, thisStart.addSecs(-1), calendar), thisStart};
}

MetricsWindow::Interval MetricsWindow::previousInterval(const QDateTime &now, const IsoCalendar &calendar) const
{
    const Kind k = kind();
    const Interval current = interval(now, calendar);
    if (k.rollingDays)
        return {calendar.addDays(current.start, -*k.rollingDays), current.start};
    const QDateTime previousStart = calendarPeriodStart(k.period, current.start.addSecs(-1), calendar);
    if (!k.current)
        return {previousStart, current.start};
    // Compared by the time elapsed since the period began, cut where the current period begins.
    const qint64 elapsed = current.start.secsTo(now);
    // On 31 March at noon, 30.5 days have elapsed. Counted from 1 February that runs past the
    // month's end, so the minimum below stops the span at 1 March.
    const QDateTime candidate = previousStart.addSecs(elapsed);
    return {previousStart, std::min(current.start, candidate)};
}

qint64 MetricsWindow::fetchDays(const QDateTime &now, const IsoCalendar &calendar) const
{
    const Interval previous = previousInterval(now, calendar);
    // A part of a day counts as a whole one and one spare day is added. With 24-hour days, a
    // 30-day window starts its comparison 60 days back and so asks for 61.
    const double seconds = double(previous.start.msecsTo(now)) / 1000.0;
    return qint64(std::ceil(seconds / 86400.0)) + 1;
}

MetricsWindow storedMetricsWindow(const Preferences &preferences)
{
    return MetricsWindow{metricsWindowSetting.get(preferences)};
}

void storeMetricsWindow(const MetricsWindow &window, Preferences &preferences)
{
    metricsWindowSetting.set(window.code, preferences);
}

MetricsWindow chosenMetricsWindow(const Preferences &preferences, const QString &windowId)
{
    const qint64 user = metricsWindowSetting.get(preferences);
    if (windowId.isEmpty())
        return MetricsWindow{user};
    return MetricsWindow{preferences.get<qint64>(WindowState::storedKey(windowId, metricsWindowSetting.name()), user)};
}
