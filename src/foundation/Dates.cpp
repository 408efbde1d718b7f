#include "foundation/Dates.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Reads `Count` ASCII digits at `at`; -1 if any of them is not a digit.
template <int Count, typename Text>
int digits(Text text, qsizetype at)
{
    int value = 0;
    unsigned bad = 0;
    for (int i = 0; i < Count; ++i) {
        const unsigned digit = unsigned(codeAt(text, at + i)) - unsigned('0');
        bad |= unsigned(digit > 9);
        value = value * 10 + int(digit);
    }
    return bad ? -1 : value;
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

// An instant in UTC with the time still to be set: setting the time of a copy costs a third of
// making an instant afresh, which shows when a cache holds thousands of dates.
const QDateTime &utcEpoch()
{
    static const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return epoch;
}

// Seconds since the Unix epoch of an internet date-time in UTF-16 or UTF-8 text (see
// dates::parseIso8601).
template <typename Text>
std::optional<qint64> internetDateTimeSeconds(Text text)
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

    const int year = digits<4>(text, 0);
    const int month = digits<2>(text, 5);
    const int day = digits<2>(text, 8);
    const int hour = digits<2>(text, 11);
    const int minute = digits<2>(text, 14);
    const int second = digits<2>(text, 17);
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
        const int offsetHours = digits<2>(text, 20);
        const int offsetMinutes = digits<2>(text, 23);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone == u'-' ? -1 : 1);
    }

    return daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second - offsetSeconds;
}

// The form every date is stored in, "yyyy-MM-ddTHH:mm:ssZ", read from UTF-8 with three word loads
// instead of a character at a time: a cache holds tens of thousands of dates. Anything else goes
// the general way.
std::optional<qint64> utcDateTimeSeconds(std::string_view text)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (text.size() == 20) {
        quint64 head; // yyyy-MM-
        quint64 middle; // ddTHH:mm
        quint32 tail; // :ssZ
        std::memcpy(&head, text.data(), 8);
        std::memcpy(&middle, text.data() + 8, 8);
        std::memcpy(&tail, text.data() + 16, 4);
        // The separators, bytes counted from the lowest.
        constexpr quint64 headSeparators = 0xFF0000FF00000000ull;
        constexpr quint64 middleSeparators = 0x0000FF0000FF0000ull;
        constexpr quint32 tailSeparators = 0xFF0000FFu;
        if ((head & headSeparators) == 0x2D00002D00000000ull && (middle & middleSeparators) == 0x00003A0000540000ull
            && (tail & tailSeparators) == 0x5A00003Au) {
            // Each digit's byte XOR '0' is its value, and any other byte has a high nibble or a low
            // one above 9.
            const quint64 h = (head ^ 0x3030303030303030ull) & ~headSeparators;
            const quint64 m = (middle ^ 0x3030303030303030ull) & ~middleSeparators;
            const quint32 t = (tail ^ 0x30303030u) & ~tailSeparators;
            const bool allDigits = ((h | m | t) & 0xF0F0F0F0F0F0F0F0ull) == 0
                && (((h + 0x0606060606060606ull) | (m + 0x0606060606060606ull) | (t + 0x06060606u)) & 0x1010101010101010ull)
                    == 0;
            if (allDigits) {
                const auto digit = [](quint64 word, int at) { return int((word >> (8 * at)) & 0xF); };
                const int year = digit(h, 0) * 1000 + digit(h, 1) * 100 + digit(h, 2) * 10 + digit(h, 3);
                const int month = digit(h, 5) * 10 + digit(h, 6);
                const int day = digit(m, 0) * 10 + digit(m, 1);
                const int hour = digit(m, 3) * 10 + digit(m, 4);
                const int minute = digit(m, 6) * 10 + digit(m, 7);
                const int second = digit(t, 1) * 10 + digit(t, 2);
                if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
                    || minute > 59 || second > 59)
                    return std::nullopt;
                return daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second;
            }
        }
    }
#endif
    return internetDateTimeSeconds(text);
}

std::optional<qint64> utcDateTimeSeconds(QStringView text)
{
    return internetDateTimeSeconds(text);
}

template <typename Text>
std::optional<QDateTime> parseInternetDateTime(Text text)
{
    const std::optional<qint64> seconds = utcDateTimeSeconds(text);
    if (!seconds)
        return std::nullopt;
    QDateTime instant = utcEpoch();
    instant.setMSecsSinceEpoch(*seconds * 1000);
    return instant;
}

} // namespace

namespace dates {

std::optional<QDateTime> parseIso8601(QStringView text)
{
    return parseInternetDateTime(text);
}

std::optional<QDateTime> parseIso8601(std::string_view text)
{
    return parseInternetDateTime(text);
}

bool readIso8601(std::string_view text, QDateTime &out)
{
    const std::optional<qint64> seconds = utcDateTimeSeconds(text);
    if (!seconds)
        return false;
    out = utcEpoch();
    out.setMSecsSinceEpoch(*seconds * 1000);
    return true;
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

namespace {

// The seconds of a short format and what ties them to the minutes ("HH:mm:ss" → "HH:mm").
QString withoutSeconds(QString format)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?(?![a-zA-Z])"));
    return format.remove(seconds);
}

// A date format in pieces: runs of one field letter, and the literal text between them (quoted
// text included, so that the "d" of Spanish "'de'" is not taken for a day).
struct FormatPiece {
    QString text;
    QChar field; // null for literal text
};

QList<FormatPiece> formatPieces(const QString &format)
{
    QList<FormatPiece> pieces;
    const auto literal = [&pieces](QChar c) {
        if (pieces.isEmpty() || !pieces.last().field.isNull())
            pieces.append({QString(), QChar()});
        pieces.last().text += c;
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            for (qsizetype j = i; j < end; ++j)
                literal(format[j]);
            i = end - 1;
        } else if (c.isLetter() && c.unicode() < 128) {
            if (!pieces.isEmpty() && pieces.last().field == c)
                pieces.last().text += c;
            else
                pieces.append({QString(c), c});
        } else {
            literal(c);
        }
    }
    return pieces;
}

// Drops the year from a date format with the text that ties it to its neighbours: the literal
// before it ("MMM d, yyyy", "d 'de' MMMM 'de' yyyy"), or after it when it comes first
// ("yyyy年M月d日", "yyyy. MMMM d."), and a suffix of its own when it comes last ("d MMMM yyyy 'г'.").
QString withoutYear(const QString &format)
{
    QList<FormatPiece> pieces = formatPieces(format);
    const auto year = std::find_if(pieces.cbegin(), pieces.cend(), [](const FormatPiece &p) { return p.field == u'y'; });
    if (year == pieces.cend())
        return format;
    const qsizetype at = year - pieces.cbegin();
    const auto isField = [&pieces](qsizetype i) { return i >= 0 && i < pieces.size() && !pieces[i].field.isNull(); };
    const bool fieldBefore = std::any_of(pieces.cbegin(), year, [](const FormatPiece &p) { return !p.field.isNull(); });
    qsizetype from = at;
    qsizetype to = at + 1;
    if (fieldBefore) {
        if (at > 0 && !isField(at - 1))
            from = at - 1;
        const bool fieldAfter = std::any_of(year + 1, pieces.cend(), [](const FormatPiece &p) { return !p.field.isNull(); });
        if (!fieldAfter)
            to = pieces.size();
    } else {
        from = 0;
        if (to < pieces.size() && !isField(to))
            ++to;
    }
    pieces.remove(from, to - from);
    QString out;
    for (const FormatPiece &piece : pieces)
        out += piece.text;
    return out.trimmed();
}

// The locale's long date with the month shortened and the weekday left out: Qt has no medium
// style, and this keeps the locale's order of day, month and year and its punctuation.
QString abbreviatedFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*|[,\\s]*dddd"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

QString abbreviatedDate(QDate day, const QLocale &locale)
{
    return locale.toString(day, abbreviatedFormat(locale));
}

QString abbreviatedDayMonth(QDate day, const QLocale &locale)
{
    return locale.toString(day, withoutYear(abbreviatedFormat(locale)));
}

QString shortTime(QTime time, const QLocale &locale)
{
    return locale.toString(time, withoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

QString shortDateTime(const QDateTime &local, const QLocale &locale)
{
    return locale.toString(local, withoutSeconds(locale.dateTimeFormat(QLocale::ShortFormat)));
}

} // namespace dates
