/*
 * Decides what a day or week column says about a person's absence from work. A single day takes
 * the first state that applies, while a span is checked against the employment dates and then
 * summed into one label with one tint. No value means the column has nothing to show.
 */
#include "dates/TimelineMarks.h"

#include "foundation/Dates.h"

namespace peopledates {

namespace {

TimelineMark neutral(const QString &label)
{
    return TimelineMark{label, std::nullopt, std::nullopt};
}

// The order of the checks is the priority: employment limits come before a bank holiday, and a
// bank holiday before an absence.
std::optional<TimelineMark> dayMark(const PersonDates &dates, const QDateTime &start, const WorkingCalendar &calendar,
                                    const QTimeZone &zone)
{
    const std::optional<DayStatus> status = dayStatus(dates, start, zone);
    if (status && status->kind == DayStatus::Kind::Left)
        return neutral(QStringLiteral("Left"));
    if (status && status->kind == DayStatus::Kind::NotStarted)
        return neutral(QStringLiteral("Not started"));
    // A bank holiday names the day on any weekday, also under an absence.
    if (const std::optional<QString> holiday = calendar.holidayOn(start, zone))
        return TimelineMark{*holiday, TimelineMark::Tint::BankHoliday, std::nullopt};
    if (!status)
        return std::nullopt;
    // With a Monday to Friday week, an absence from Friday to Monday marks Friday and Monday but
    // not the weekend.
    if (!calendar.week.days.contains(bankholidays::weekdayNumber(dates::localDate(start, zone))))
        return std::nullopt;
    if (status->half)
        return TimelineMark{halfDayLabel(*status->half, status->absence), tintOf(status->absence), status->half};
    return TimelineMark{kindLabel(status->absence), tintOf(status->absence), std::nullopt};
}

} // namespace

TimelineMark::Tint tintOf(Absence::Kind kind)
{
    return kind == Absence::Kind::Sick ? TimelineMark::Tint::Sick : TimelineMark::Tint::Holiday;
}

std::optional<TimelineMark> timelineMark(const PersonDates &dates, const QDateTime &start, const QDateTime &end,
                                         bool single, const WorkingCalendar &calendar, const QTimeZone &zone,
                                         const QLocale &locale)
{
    if (single)
        return dayMark(dates, start, calendar, zone);

    // The end is exclusive: a span ending on Monday at midnight has Sunday as its last day.
    const QDate lastDay = dates::localDate(end, zone).addDays(-1);
    const QDateTime last = lastDay.isValid() ? dates::startOfDay(lastDay, zone) : start;
    // Not started on the last day means the whole span lies before joining, and left on the first
    // day means it all lies after leaving. A week in which someone joins or leaves midway goes on
    // to the sums.
    const std::optional<DayStatus> lastStatus = dayStatus(dates, last, zone);
    if (lastStatus && lastStatus->kind == DayStatus::Kind::NotStarted)
        return neutral(QStringLiteral("Not started"));
    const std::optional<DayStatus> firstStatus = dayStatus(dates, start, zone);
    if (firstStatus && firstStatus->kind == DayStatus::Kind::Left)
        return neutral(QStringLiteral("Left"));

    const DaysOff off = daysOff(dates, start, end, calendar, zone);
    QStringList parts;
    for (const Absence::Kind kind : {Absence::Kind::Holiday, Absence::Kind::Sick})
        if (off.contains(kind))
            parts.append(dayCount(off.value(kind), locale) + QStringLiteral("d ") + kindLabel(kind).toLower());

    int bankHolidays = 0;
    // Unlike a single day's mark, the sum counts bank holidays on working weekdays only. Stepping
    // by date rather than by 24 hours keeps days right across clock changes.
    for (QDate d = dates::localDate(start, zone); d.isValid() && dates::startOfDay(d, zone) < end; d = d.addDays(1))
        if (calendar.week.days.contains(bankholidays::weekdayNumber(d)) && calendar.holidays.contains(dates::dayKey(d)))
            ++bankHolidays;
    if (bankHolidays == 1)
        parts.append(QStringLiteral("bank hol"));
    else if (bankHolidays > 1)
        parts.append(QStringLiteral("%1 bank hols").arg(bankHolidays));

    if (parts.isEmpty())
        return std::nullopt;
    // Bank holidays give the tint only when no absence counts: one sick day beside two bank
    // holidays is still Sick.
    std::optional<TimelineMark::Tint> tint = TimelineMark::Tint::BankHoliday;
    if (!off.isEmpty()) {
        // The kind with the most days; holidays win a tie.
        tint = off.value(Absence::Kind::Sick) > off.value(Absence::Kind::Holiday) ? TimelineMark::Tint::Sick
                                                                                  : TimelineMark::Tint::Holiday;
    }
    return TimelineMark{parts.join(QStringLiteral(", ")), tint, std::nullopt};
}

} // namespace peopledates
