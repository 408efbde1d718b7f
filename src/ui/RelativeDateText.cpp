#include "ui/RelativeDateText.h"

#include "foundation/Dates.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace relative {
namespace {

std::optional<QDateTime> &pinnedNow()
{
    static std::optional<QDateTime> pinned;
    return pinned;
}

enum class Unit { Year, Month, Week, Day, Hour, Minute, Second };
constexpr std::array kUnits{Unit::Year, Unit::Month, Unit::Week, Unit::Day, Unit::Hour, Unit::Minute,
                            Unit::Second};

struct Components
{
    std::array<qint64, kUnits.size()> values{};
    qint64 &operator[](Unit unit) { return values[static_cast<size_t>(unit)]; }
    qint64 operator[](Unit unit) const { return values[static_cast<size_t>(unit)]; }
};

struct UnitValue
{
    Unit unit;
    qint64 value;
};

// The largest count of `step`s from `cursor` that does not pass `to`, starting from `guess`:
// stepping is monotonic, so the guess is only corrected by a step or two. Stepping one unit at a
// time from zero read the zone's rules once a step, the most of a list's paint for old dates.
template<typename Step, typename Passes>
qint64 fitted(qint64 guess, const Step &step, const Passes &passes)
{
    qint64 count = std::max<qint64>(0, guess);
    while (count > 0 && passes(step(count)))
        --count;
    while (!passes(step(count + 1)))
        ++count;
    return count;
}

// The calendar difference from `from` to `to`, largest unit first, each unit as many whole steps as
// fit after the larger ones (all negative when `to` is earlier). Milliseconds are dropped.
Components difference(const QDateTime &from, const QDateTime &to)
{
    Components c;
    const int sign = from <= to ? 1 : -1;
    const auto passes = [&](const QDateTime &t) { return sign > 0 ? t > to : t < to; };
    QDateTime cursor = from;
    const QDate end = to.date();

    const qint64 years = fitted(
        sign * qint64(end.year() - cursor.date().year()),
        [&](qint64 n) { return cursor.addYears(static_cast<int>(sign * n)); }, passes);
    cursor = cursor.addYears(static_cast<int>(sign * years));
    const qint64 months = fitted(
        sign * (qint64(end.year()) * 12 + end.month() - (qint64(cursor.date().year()) * 12 + cursor.date().month())),
        [&](qint64 n) { return cursor.addMonths(static_cast<int>(sign * n)); }, passes);
    cursor = cursor.addMonths(static_cast<int>(sign * months));
    const qint64 days = fitted(
        sign * cursor.date().daysTo(end), [&](qint64 n) { return cursor.addDays(sign * n); }, passes);
    cursor = cursor.addDays(sign * days);

    const qint64 rest = std::abs(cursor.msecsTo(to)) / 1000;
    c[Unit::Year] = sign * years;
    c[Unit::Month] = sign * months;
    c[Unit::Week] = sign * (days / 7);
    c[Unit::Day] = sign * (days % 7);
    c[Unit::Hour] = sign * (rest / 3600);
    c[Unit::Minute] = sign * (rest % 3600 / 60);
    c[Unit::Second] = sign * (rest % 60);
    return c;
}

std::optional<UnitValue> firstNonZero(const Components &c, size_t from = 0)
{
    for (size_t i = from; i < kUnits.size(); ++i) {
        if (c.values[i] != 0)
            return UnitValue{kUnits[i], c.values[i]};
    }
    return std::nullopt;
}

// The start of the day, week, month or year that holds `instant`, and the start of the next one.
std::pair<QDateTime, QDateTime> periodAround(Unit unit, const QDateTime &instant, const QTimeZone &zone,
                                             Qt::DayOfWeek firstDayOfWeek)
{
    const QDate day = dates::localDate(instant, zone);
    QDate start = day;
    QDate next;
    switch (unit) {
    case Unit::Year:
        start = QDate(day.year(), 1, 1);
        next = start.addYears(1);
        break;
    case Unit::Month:
        start = QDate(day.year(), day.month(), 1);
        next = start.addMonths(1);
        break;
    case Unit::Week:
        start = day.addDays(-((day.dayOfWeek() - firstDayOfWeek + 7) % 7));
        next = start.addDays(7);
        break;
    default:
        next = start.addDays(1);
        break;
    }
    return {dates::startOfDay(start, zone), dates::startOfDay(next, zone)};
}

QString numeric(qint64 value, const char *singular, const char *plural)
{
    const qint64 count = std::abs(value);
    const QString amount = QLocale(QLocale::English, QLocale::UnitedStates).toString(count) + u' '
        + QLatin1String(count == 1 ? singular : plural);
    return value < 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString words(const UnitValue &uv)
{
    const auto named = [&](const char *last, const char *next) -> std::optional<QString> {
        if (uv.value == -1)
            return QLatin1String(last);
        if (uv.value == 1)
            return QLatin1String(next);
        return std::nullopt;
    };
    switch (uv.unit) {
    case Unit::Year:
        return named("last year", "next year").value_or(numeric(uv.value, "year", "years"));
    case Unit::Month:
        return named("last month", "next month").value_or(numeric(uv.value, "month", "months"));
    case Unit::Week:
        return named("last week", "next week").value_or(numeric(uv.value, "week", "weeks"));
    case Unit::Day:
        return named("yesterday", "tomorrow").value_or(numeric(uv.value, "day", "days"));
    case Unit::Hour:
        return numeric(uv.value, "hour", "hours");
    case Unit::Minute:
        return numeric(uv.value, "minute", "minutes");
    case Unit::Second:
        return uv.value == 0 ? QStringLiteral("now") : numeric(uv.value, "second", "seconds");
    }
    return {};
}

} // namespace

QString dateText(const QDateTime &date, const QDateTime &now, const QTimeZone &zone,
                 Qt::DayOfWeek firstDayOfWeek)
{
    if (!date.isValid() || !now.isValid())
        return {};
    const QDateTime from = now.toTimeZone(zone);
    QDateTime to = date.toTimeZone(zone);

    // A fraction of a second past the half counts as a whole second.
    const qint64 fraction = from.msecsTo(to) % 1000;
    if (std::abs(fraction) > 500)
        to = to.addSecs(fraction > 0 ? 1 : -1);
    const Components c = difference(from, to);

    const auto largest = firstNonZero(c);
    if (!largest)
        return words({Unit::Second, 0});

    UnitValue chosen = *largest;
    if (largest->unit == Unit::Hour || largest->unit == Unit::Minute || largest->unit == Unit::Second) {
        // Round by the next non-zero unit only (23 h 50 min is 24 hours, not a day); both the
        // minutes of an hour and the seconds of a minute number 60.
        if (const auto second = firstNonZero(c, static_cast<size_t>(largest->unit) + 1);
            second && std::abs(second->value) * 2 >= 60)
            chosen.value += second->value > 0 ? 1 : -1;
    } else {
        // Count from the edge of the current day, week, month or year: 23 hours may be today or
        // yesterday depending on the clock.
        const auto [start, next] = periodAround(largest->unit, from, zone, firstDayOfWeek);
        const QDateTime edge = from < to ? start : next.addSecs(-1);
        if (const auto aligned = firstNonZero(difference(edge.toTimeZone(zone), to)))
            chosen = *aligned;
    }
    return words(chosen);
}

QString helpText(const QDateTime &date, const QTimeZone &zone, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toTimeZone(zone);
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ")
        + dates::shortTime(local.time(), locale);
}

std::chrono::milliseconds refreshInterval(const QDateTime &date, const QDateTime &now)
{
    using namespace std::chrono_literals;
    const qint64 distance = std::abs(now.msecsTo(date));
    if (distance < 60'000)
        return 1s;
    if (distance < 3'600'000)
        return 10s;
    return 60s;
}

QDateTime now()
{
    return pinnedNow().value_or(QDateTime::currentDateTimeUtc());
}

ScopedNowOverride::ScopedNowOverride(QDateTime pinned)
    : m_previous(pinnedNow())
{
    pinnedNow() = std::move(pinned);
}

ScopedNowOverride::~ScopedNowOverride()
{
    pinnedNow() = m_previous;
}

void ScopedNowOverride::set(QDateTime pinned)
{
    pinnedNow() = std::move(pinned);
}

void DateTexts::setNow(const QDateTime &now)
{
    if (now == m_now && now.isValid() == m_now.isValid())
        return;
    m_now = now;
    m_zone = QTimeZone::systemTimeZone();
    m_texts.clear();
}

QString KeptDateTexts::text(const QDateTime &date, const QDateTime &now) const
{
    const auto found = m_texts.constFind(date.toMSecsSinceEpoch());
    if (found != m_texts.cend() && found->madeAt <= now
        && found->madeAt.msecsTo(now) < refreshInterval(date, found->madeAt).count())
        return found->text;
    QString text = dateText(date, now, QTimeZone::systemTimeZone());
    m_texts.insert(date.toMSecsSinceEpoch(), Kept{text, now});
    return text;
}

QString DateTexts::text(const QDateTime &date) const
{
    if (!date.isValid())
        return dateText(date, m_now, m_zone);
    const qint64 key = date.toMSecsSinceEpoch();
    if (const auto found = m_texts.constFind(key); found != m_texts.cend())
        return *found;
    return *m_texts.insert(key, dateText(date, m_now, m_zone));
}

} // namespace relative
