#include "dates/PeopleDates.h"

#include "foundation/Dates.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QDate dayOf(const QDateTime &instant, const QTimeZone &zone)
{
    return dates::localDate(instant, zone);
}

template<typename T> std::optional<T> decodeRaw(const std::optional<json::RawJson> &raw)
{
    if (!raw)
        return std::nullopt;
    try {
        return json::decode<T>(raw->text);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

} // namespace

namespace peopledates {

std::optional<BankHolidayRegion> holidayRegion(const PersonDates &dates)
{
    return decodeRaw<BankHolidayRegion>(dates.holidayRegion);
}

std::optional<WorkWeek> workWeek(const PersonDates &dates)
{
    return decodeRaw<WorkWeek>(dates.workWeek);
}

void setHolidayRegion(PersonDates &dates, const std::optional<BankHolidayRegion> &region)
{
    dates.holidayRegion = region ? std::optional(json::RawJson{json::encode(*region)}) : std::nullopt;
}

void setWorkWeek(PersonDates &dates, const std::optional<WorkWeek> &week)
{
    dates.workWeek = week ? std::optional(json::RawJson{json::encode(*week)}) : std::nullopt;
}

std::optional<DayStatus> dayStatus(const PersonDates &dates, const QDateTime &day, const QTimeZone &zone)
{
    const QDate d = dayOf(day, zone);
    if (dates.startDate && d < dayOf(*dates.startDate, zone))
        return DayStatus{DayStatus::Kind::NotStarted, {}, {}};
    if (dates.endDate && d > dayOf(*dates.endDate, zone))
        return DayStatus{DayStatus::Kind::Left, {}, {}};
    for (const Absence &absence : dates.absences) {
        const QDate first = dayOf(absence.start, zone);
        const QDate last = dayOf(absence.end, zone);
        if (first <= d && last >= d) {
            const std::optional<Absence::HalfDay> half = first == last ? absence.half : std::nullopt;
            return DayStatus{DayStatus::Kind::Absence, absence.kind, half};
        }
    }
    return std::nullopt;
}

DaysOff daysOff(const PersonDates &dates, const QDateTime &from, const QDateTime &to, const WorkingCalendar &calendar,
                const QTimeZone &zone)
{
    DaysOff result;
    if (dates.absences.isEmpty())
        return result;
    // Every instant is placed in its day once, and the walk compares days: a leave year is walked
    // for each person on every change, and zone conversions per day and absence were most of it.
    struct Span
    {
        QDate first;
        QDate last;
        Absence::Kind kind;
        bool half;
    };
    QList<Span> spans;
    spans.reserve(dates.absences.size());
    for (const Absence &absence : dates.absences) {
        const QDate first = dayOf(absence.start, zone);
        const QDate last = dayOf(absence.end, zone);
        spans.append(Span{first, last, absence.kind, first == last && absence.half.has_value()});
    }
    // An invalid day: no start or end date.
    const QDate started = dates.startDate ? dayOf(*dates.startDate, zone) : QDate();
    const QDate ended = dates.endDate ? dayOf(*dates.endDate, zone) : QDate();
    QSet<qint64> holidays;
    for (auto it = calendar.holidays.cbegin(); it != calendar.holidays.cend(); ++it)
        if (const QDate day = QDate::fromString(it.key(), Qt::ISODate); day.isValid())
            holidays.insert(day.toJulianDay());
    // The walk goes on while a day begins before `to`.
    const QDate lastDay = dayOf(to, zone);
    const bool lastCounts = lastDay.isValid() && dates::startOfDay(lastDay, zone) < to;
    for (QDate d = dayOf(from, zone); d.isValid() && (d < lastDay || (d == lastDay && lastCounts)); d = d.addDays(1)) {
        if (!calendar.week.days.contains(bankholidays::weekdayNumber(d)) || holidays.contains(d.toJulianDay()))
            continue;
        if ((started.isValid() && d < started) || (ended.isValid() && d > ended))
            continue;
        for (const Span &span : std::as_const(spans))
            if (span.first <= d && span.last >= d) {
                result[span.kind] += span.half ? 0.5 : 1.0;
                break;
            }
    }
    return result;
}

double total(const DaysOff &days)
{
    double sum = 0;
    for (double count : days)
        sum += count;
    return sum;
}

bool isOneDay(const Absence &absence, const QTimeZone &zone)
{
    return dayOf(absence.start, zone) == dayOf(absence.end, zone);
}

std::pair<QDateTime, QDateTime> interval(const Absence &absence, const QTimeZone &zone)
{
    const QDate first = dayOf(absence.start, zone);
    const QDate last = std::max(first, dayOf(absence.end, zone));
    const QDateTime start = dates::startOfDay(first, zone);
    const QDate after = last.addDays(1);
    const QDateTime end = after.isValid() ? dates::startOfDay(after, zone) : start;
    if (isOneDay(absence, zone) && absence.half) {
        const QDateTime noon = start.toTimeZone(zone).addSecs(12 * 3600).toUTC();
        return *absence.half == Absence::HalfDay::Morning ? std::pair{start, noon} : std::pair{noon, end};
    }
    return {start, end};
}

QString kindLabel(Absence::Kind kind)
{
    return kind == Absence::Kind::Sick ? QStringLiteral("Sick") : QStringLiteral("Holiday");
}

QString halfDayName(Absence::HalfDay half)
{
    return half == Absence::HalfDay::Morning ? QStringLiteral("Morning") : QStringLiteral("Afternoon");
}

QString halfDayLabel(Absence::HalfDay half, Absence::Kind kind)
{
    return kindLabel(kind) + (half == Absence::HalfDay::Morning ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString label(const Absence &absence, const QTimeZone &zone)
{
    QString text = isOneDay(absence, zone) && absence.half ? halfDayLabel(*absence.half, absence.kind)
                                                           : kindLabel(absence.kind);
    if (absence.approval)
        text += QStringLiteral(" (requested)");
    if (!absence.note.isEmpty())
        text += QStringLiteral(": ") + absence.note;
    return text;
}

QString abbreviatedDate(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale)
{
    return dates::abbreviatedDate(dayOf(instant, zone), locale);
}

QString datesText(const Absence &absence, const QTimeZone &zone, const QLocale &locale)
{
    if (isOneDay(absence, zone)) {
        QString text = abbreviatedDate(absence.start, zone, locale);
        if (absence.half)
            text += QStringLiteral(" (") + halfDayName(*absence.half).toLower() + u')';
        return text;
    }
    return dates::abbreviatedDayMonth(dayOf(absence.start, zone), locale) + QStringLiteral(" - ")
        + abbreviatedDate(absence.end, zone, locale);
}

QString dayCount(double days, const QLocale &locale)
{
    const double rounded = std::round(days * 10) / 10;
    if (rounded == std::floor(rounded))
        return locale.toString(qint64(rounded));
    return locale.toString(rounded, 'f', 1);
}

QString daysText(double days, const QLocale &locale)
{
    if (days == 1)
        return QStringLiteral("1 day");
    return dayCount(days, locale) + QStringLiteral(" days");
}

QString summary(const PersonDates &dates, const QTimeZone &zone, const QLocale &locale)
{
    QStringList parts;
    if (dates.startDate)
        parts.append(QStringLiteral("Started ") + abbreviatedDate(*dates.startDate, zone, locale));
    if (dates.endDate)
        parts.append(QStringLiteral("Left ") + abbreviatedDate(*dates.endDate, zone, locale));
    if (const std::optional<WorkWeek> week = workWeek(dates))
        parts.append(workweek::summary(*week, locale));
    if (dates.timeZone)
        parts.append(QString(*dates.timeZone).replace(u'_', u' '));
    for (const Absence::Kind kind : {Absence::Kind::Holiday, Absence::Kind::Sick}) {
        const auto count = std::count_if(dates.absences.begin(), dates.absences.end(),
                                         [kind](const Absence &a) { return a.kind == kind; });
        if (count > 0)
            parts.append(QStringLiteral("%1 %2 %3").arg(count).arg(kindLabel(kind).toLower(),
                                                                  count == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    }
    return parts.join(QStringLiteral(" · "));
}

std::optional<BankHolidayRegion> effectiveRegion(const PersonDates &dates, const std::optional<WorkWeek> &orgWeek)
{
    if (std::optional<BankHolidayRegion> own = holidayRegion(dates))
        return own;
    return orgWeek ? orgWeek->holidays : std::nullopt;
}

WorkingCalendar personCalendar(const BankHolidayStore &holidays, const PersonDates &dates,
                               const std::optional<WorkWeek> &orgWeek, int firstYear, int lastYear)
{
    const WorkWeek week = workWeek(dates).value_or(orgWeek.value_or(WorkWeek::defaultWeek()));
    WorkingCalendar calendar = holidays.workingCalendar(week, effectiveRegion(dates, orgWeek), firstYear, lastYear);
    if (dates.timeZone) {
        const QTimeZone zone(dates.timeZone->toUtf8());
        if (zone.isValid())
            calendar.timeZone = zone;
    }
    return calendar;
}

QDateTime lastDayAfter(const QDateTime &first, int workingDays, const WorkingCalendar &calendar, const QTimeZone &zone)
{
    const QDate start = dayOf(first, zone);
    QDate day = start;
    int counted = 0;
    for (int walked = 0; walked < 730; ++walked) {
        if (calendar.isWorkingDay(dates::startOfDay(day, zone), zone) && ++counted == workingDays)
            return dates::startOfDay(day, zone);
        if (const QDate next = day.addDays(1); next.isValid())
            day = next;
    }
    return dates::startOfDay(start.addDays(730), zone);
}

QDateTime backOn(const QDateTime &last, const WorkingCalendar &calendar, const QTimeZone &zone)
{
    QDate day = dayOf(last, zone);
    if (const QDate next = day.addDays(1); next.isValid())
        day = next;
    for (int moves = 0; moves < 60 && !calendar.isWorkingDay(dates::startOfDay(day, zone), zone); ++moves)
        day = day.addDays(1);
    return dates::startOfDay(day, zone);
}

int countedWorkingDays(const Absence &absence, const WorkingCalendar &calendar, const QTimeZone &zone)
{
    PersonDates only;
    only.absences.append(absence);
    const auto [from, to] = interval(absence, zone);
    return int(std::lround(total(daysOff(only, from, to, calendar, zone))));
}

int workingDaysOf(const Absence &absence, const WorkingCalendar &calendar, const QTimeZone &zone)
{
    return std::max(2, countedWorkingDays(absence, calendar, zone));
}

} // namespace peopledates

namespace workweek {

WorkWeek::Hours hoursOf(const WorkWeek &week, int weekday)
{
    if (week.dayHours) {
        const auto found = week.dayHours->constFind(weekday);
        if (found != week.dayHours->constEnd())
            return *found;
    }
    return {week.startHour, week.endHour};
}

bool isWorking(const WorkWeek &week, int weekday, int hour)
{
    if (!week.days.contains(weekday))
        return false;
    const WorkWeek::Hours hours = hoursOf(week, weekday);
    return hours.start <= hour && hour < hours.end;
}

int weeklyHours(const WorkWeek &week)
{
    int sum = 0;
    for (int weekday : week.days) {
        const WorkWeek::Hours hours = hoursOf(week, weekday);
        sum += hours.end - hours.start;
    }
    return sum;
}

QString hourText(int hour)
{
    return QString::asprintf("%02d:00", hour);
}

QString shortDayName(int weekday, const QLocale &locale)
{
    // Qt numbers Monday 1 … Sunday 7.
    return locale.dayName(weekday == 1 ? 7 : weekday - 1, QLocale::ShortFormat);
}

QString summary(const WorkWeek &week, const QLocale &locale)
{
    QList<int> selected;
    for (int weekday : mondayFirst)
        if (week.days.contains(weekday))
            selected.append(weekday);
    if (selected.isEmpty())
        return QStringLiteral("No working days");
    QList<WorkWeek::Hours> hours;
    for (int weekday : selected)
        hours.append(hoursOf(week, weekday));
    const bool oneHours = std::all_of(hours.begin(), hours.end(), [&](const WorkWeek::Hours &h) { return h == hours.first(); });
    if (!oneHours) {
        QStringList days;
        for (qsizetype i = 0; i < selected.size(); ++i)
            days.append(QStringLiteral("%1 %2-%3").arg(shortDayName(selected[i], locale)).arg(hours[i].start).arg(hours[i].end));
        return days.join(QStringLiteral(", "));
    }
    // A run is consecutive in the Monday-first order: Sunday followed by Monday is not one.
    const auto position = [](int weekday) { return int(std::find(std::begin(mondayFirst), std::end(mondayFirst), weekday) - std::begin(mondayFirst)); };
    bool run = selected.size() >= 3;
    for (qsizetype i = 1; run && i < selected.size(); ++i)
        run = position(selected[i]) == position(selected[i - 1]) + 1;
    QString days;
    if (run) {
        days = shortDayName(selected.first(), locale) + QStringLiteral(" - ") + shortDayName(selected.last(), locale);
    } else {
        QStringList names;
        for (int weekday : selected)
            names.append(shortDayName(weekday, locale));
        days = names.join(QStringLiteral(", "));
    }
    return days + QStringLiteral(", ") + hourText(hours.first().start) + QStringLiteral(" - ") + hourText(hours.first().end);
}

WorkWeek personalWorkWeek(const WorkWeek &week)
{
    WorkWeek copy;
    copy.days = week.days;
    copy.startHour = week.startHour;
    copy.endHour = week.endHour;
    QMap<int, WorkWeek::Hours> hours;
    for (int weekday : mondayFirst)
        hours.insert(weekday, hoursOf(week, weekday));
    copy.dayHours = hours;
    copy.holidays = std::nullopt;
    return copy;
}

} // namespace workweek
