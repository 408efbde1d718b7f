#include "foundation/Dates.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 secondsPerDay = 86400;
// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceEpochMSecs = Q_INT64_C(978307200000);

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
// Working on plain numbers keeps parsing and printing free of QDate/QTime round trips, which
// matters when a cache with millions of dates is decoded.
constexpr qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Civil
{
    qint64 year;
    int month;
    int day;
};

constexpr Civil civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2001, 1, 1) * secondsPerDay * 1000 == referenceEpochMSecs);
static_assert(civilFromDays(daysFromCivil(2024, 2, 29)).day == 29);

constexpr bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(int year, int month)
{
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

constexpr qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The code of the character at `at`, of UTF-16 or UTF-8 text.
char32_t codeAt(QStringView text, qsizetype at)
{
    return text[at].unicode();
}

char32_t codeAt(std::string_view text, qsizetype at)
{
    return static_cast<unsigned char>(text[std::size_t(at)]);
}

// Reads `count` ASCII digits at `at`; -1 if any of them is not a digit.
template <typename Text>
int digits(Text text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned digit = unsigned(codeAt(text, at + i)) - unsigned('0');
        if (digit > 9)
            return -1;
        value = value * 10 + int(digit);
    }
    return value;
}

void putDigits(char16_t *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

QString formatDay(qint64 year, int month, int day)
{
    if (year < 1 || year > 9999)
        return {};
    char16_t text[10] = {};
    putDigits(text, int(year), 4);
    text[4] = u'-';
    putDigits(text + 5, month, 2);
    text[7] = u'-';
    putDigits(text + 8, day, 2);
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

// The instant `seconds` after the Unix epoch, in UTC. Setting the time of a copy costs a third of
// making an instant afresh, which shows when a cache holds thousands of dates.
QDateTime utcInstant(qint64 seconds)
{
    static const QDateTime utcEpoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QDateTime instant = utcEpoch;
    instant.setMSecsSinceEpoch(seconds * 1000);
    return instant;
}

// The instant of an internet date-time in UTF-16 or UTF-8 text (see dates::parseIso8601).
template <typename Text>
std::optional<QDateTime> parseInternetDateTime(Text text)
{
    const auto at = [&](qsizetype i) { return codeAt(text, i); };
    // yyyy-MM-ddTHH:mm:ss followed by "Z" (20 characters) or "+HH:mm" / "-HH:mm" (25 characters).
    const qsizetype length = qsizetype(text.size());
    if (length != 20 && length != 25)
        return std::nullopt;
    if (at(4) != u'-' || at(7) != u'-' || at(13) != u':' || at(16) != u':')
        return std::nullopt;
    if (at(10) != u'T' && at(10) != u't')
        return std::nullopt;

    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    // A negative value means a non-digit, which these range checks also reject.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;

    qint64 offsetSeconds = 0;
    const char32_t zone = at(19);
    if (length == 20) {
        if (zone != u'Z' && zone != u'z')
            return std::nullopt;
    } else {
        if ((zone != u'+' && zone != u'-') || at(22) != u':')
            return std::nullopt;
        const int offsetHours = digits(text, 20, 2);
        const int offsetMinutes = digits(text, 23, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone == u'-' ? -1 : 1);
    }

    const qint64 seconds = daysFromCivil(year, month, day) * secondsPerDay + hour * 3600
        + minute * 60 + second - offsetSeconds;
    return utcInstant(seconds);
}

} // namespace

namespace dates {

std::optional<QDateTime> parseIso8601(QStringView text)
{
    return parseInternetDateTime(text);
}

std::optional<QDateTime> parseIso8601(std::string_view text)
{
    // Caches are full of dates in the one form they are written in, "yyyy-MM-ddTHH:mm:ssZ": read
    // those with plain arithmetic; anything else takes the general way.
    const auto *c = reinterpret_cast<const unsigned char *>(text.data());
    if (text.size() != 20 || c[4] != '-' || c[7] != '-' || c[10] != 'T' || c[13] != ':' || c[16] != ':'
        || c[19] != 'Z')
        return parseInternetDateTime(text);
    unsigned d[14];
    constexpr int at[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    unsigned bad = 0;
    for (int i = 0; i < 14; ++i) {
        d[i] = unsigned(c[at[i]]) - unsigned('0');
        bad |= d[i] > 9 ? 1u : 0u;
    }
    if (bad)
        return std::nullopt;
    const int year = int(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]);
    const int month = int(d[4] * 10 + d[5]);
    const int day = int(d[6] * 10 + d[7]);
    const int hour = int(d[8] * 10 + d[9]);
    const int minute = int(d[10] * 10 + d[11]);
    const int second = int(d[12] * 10 + d[13]);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    const qint64 seconds = daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second;
    return utcInstant(seconds);
}

QString toIso8601(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    const qint64 seconds = floorDiv(instant.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDiv(seconds, secondsPerDay);
    const int secondOfDay = int(seconds - days * secondsPerDay);
    const Civil civil = civilFromDays(days);
    if (civil.year < 1 || civil.year > 9999)
        return {};

    char16_t text[20] = {};
    putDigits(text, int(civil.year), 4);
    text[4] = u'-';
    putDigits(text + 5, civil.month, 2);
    text[7] = u'-';
    putDigits(text + 8, civil.day, 2);
    text[10] = u'T';
    putDigits(text + 11, secondOfDay / 3600, 2);
    text[13] = u':';
    putDigits(text + 14, secondOfDay / 60 % 60, 2);
    text[16] = u':';
    putDigits(text + 17, secondOfDay % 60, 2);
    text[19] = u'Z';
    return QString(reinterpret_cast<const QChar *>(text), 20);
}

QDate localDate(const QDateTime &instant, const QTimeZone &zone)
{
    return instant.toTimeZone(zone).date();
}

QDateTime startOfDay(QDate day, const QTimeZone &zone)
{
    return day.startOfDay(zone).toUTC();
}

QDateTime startOfDay(const QDateTime &instant, const QTimeZone &zone)
{
    return startOfDay(localDate(instant, zone), zone);
}

QDate mondayOf(QDate day)
{
    return day.addDays(1 - day.dayOfWeek());
}

QDateTime startOfWeek(const QDateTime &instant, const QTimeZone &zone)
{
    return startOfDay(mondayOf(localDate(instant, zone)), zone);
}

QDateTime startOfMonth(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate day = localDate(instant, zone);
    return startOfDay(QDate(day.year(), day.month(), 1), zone);
}

QDateTime startOfQuarter(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate day = localDate(instant, zone);
    return startOfDay(QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1), zone);
}

QDateTime startOfYear(const QDateTime &instant, const QTimeZone &zone)
{
    return startOfDay(QDate(localDate(instant, zone).year(), 1, 1), zone);
}

QString dayKey(const QDateTime &instant, const QTimeZone &zone)
{
    return dayKey(localDate(instant, zone));
}

QString dayKey(QDate day)
{
    if (!day.isValid())
        return {};
    return formatDay(day.year(), day.month(), day.day());
}

double toReferenceSeconds(const QDateTime &instant)
{
    if (!instant.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return double(instant.toMSecsSinceEpoch() - referenceEpochMSecs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Beyond about 292 million years the milliseconds no longer fit in 64 bits.
    constexpr double limit = 9.0e15;
    if (!std::isfinite(seconds) || std::fabs(seconds) > limit)
        return {};
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + referenceEpochMSecs, Qt::UTC);
}

} // namespace dates
