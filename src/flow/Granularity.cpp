#include "flow/Granularity.h"

#include "foundation/Dates.h"

namespace granularity {

QString rawValue(Granularity granularity)
{
    switch (granularity) {
    case Granularity::Day:
        return QStringLiteral("Day");
    case Granularity::Week:
        return QStringLiteral("Week");
    case Granularity::Month:
        return QStringLiteral("Month");
    case Granularity::Quarter:
        return QStringLiteral("Quarter");
    case Granularity::Year:
        return QStringLiteral("Year");
    }
    return {};
}

std::optional<Granularity> fromRawValue(const QString &text)
{
    for (Granularity granularity : all) {
        if (rawValue(granularity) == text)
            return granularity;
    }
    return std::nullopt;
}

QDateTime bucketStart(Granularity granularity, const QDateTime &instant, const IsoCalendar &calendar)
{
    switch (granularity) {
    case Granularity::Day:
        return calendar.startOfDay(instant);
    case Granularity::Week:
        return calendar.weekStart(instant);
    case Granularity::Month:
        return dates::startOfMonth(instant, calendar.zone);
    case Granularity::Quarter:
        return dates::startOfQuarter(instant, calendar.zone);
    case Granularity::Year:
        return dates::startOfYear(instant, calendar.zone);
    }
    return instant;
}

QDateTime nextBucket(Granularity granularity, const QDateTime &start, const IsoCalendar &calendar)
{
    const QDateTime local = start.toTimeZone(calendar.zone);
    QDateTime next;
    switch (granularity) {
    case Granularity::Day:
        next = local.addDays(1);
        break;
    case Granularity::Week:
        next = local.addDays(7);
        break;
    case Granularity::Month:
        next = local.addMonths(1);
        break;
    case Granularity::Quarter:
        next = local.addMonths(3);
        break;
    case Granularity::Year:
        next = local.addYears(1);
        break;
    }
    if (!next.isValid() || next <= start)
        return start.addSecs(86400);
    return next.toUTC();
}

namespace {

QString quarterText(const QDate &day, bool wholeYear)
{
    const int quarter = (day.month() - 1) / 3 + 1;
    const QString year = wholeYear ? QString::number(day.year())
                                   : QStringLiteral("%1").arg(day.year() % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("Q%1 %2").arg(quarter).arg(year);
}

// The locale's own order of day and month ("3 Mar", "Mar 3").
bool dayFirst(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    return format.indexOf(u'd') < format.indexOf(u'M');
}

} // namespace

QString axisLabel(Granularity granularity, const QDateTime &start, const QLocale &locale, const QTimeZone &zone)
{
    const QDate day = dates::localDate(start, zone);
    switch (granularity) {
    case Granularity::Day:
    case Granularity::Week:
        return locale.toString(day, dayFirst(locale) ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
    case Granularity::Month:
        return locale.toString(day, QStringLiteral("MMM yy"));
    case Granularity::Quarter:
        return quarterText(day, false);
    case Granularity::Year:
        return QString::number(day.year());
    }
    return {};
}

QString readoutLabel(Granularity granularity, const QDateTime &start, const QLocale &locale, const QTimeZone &zone)
{
    const QDate day = dates::localDate(start, zone);
    switch (granularity) {
    case Granularity::Day:
    case Granularity::Week:
        return locale.toString(day, dayFirst(locale) ? QStringLiteral("d MMM yyyy") : QStringLiteral("MMM d, yyyy"));
    case Granularity::Month:
        return locale.toString(day, QStringLiteral("MMMM yyyy"));
    case Granularity::Quarter:
        return quarterText(day, true);
    case Granularity::Year:
        return QString::number(day.year());
    }
    return {};
}

} // namespace granularity
