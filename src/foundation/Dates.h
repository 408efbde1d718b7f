#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>
#include <string_view>

//! Instants and calendar arithmetic.
//!
//! Instants are QDateTime values in UTC. Anything that depends on a calendar (the start of a week,
//! a month, a day key) takes the time zone as an argument: nothing here reads the machine's zone,
//! so a computation gives the same answer on every machine and in every test.
namespace dates {

//! A time of day as hours and minutes in the locale's short form. Some locales' short form (the C
//! locale's among them) carries seconds, which no time the program shows means.
QString shortTime(QTime time, const QLocale &locale = QLocale());
//! A date and time, in the zone it is given in, in the locale's short form, its time as `shortTime`
//! gives it.
QString shortDateTime(const QDateTime &local, const QLocale &locale = QLocale());
//! Day, abbreviated month and year, in the order and with the punctuation the locale writes its
//! long dates ("5 Mar 2026", "Mar 5, 2026", "5. März 2026"); no weekday.
QString abbreviatedDate(QDate day, const QLocale &locale = QLocale());
//! The same without the year ("5 Mar", "Mar 5", "5. März").
QString abbreviatedDayMonth(QDate day, const QLocale &locale = QLocale());

//! Reads an internet date-time with whole seconds: "2024-03-01T10:00:00Z" or
//! "2024-03-01T10:00:00+02:00" (RFC 3339 without fractions; 't' and 'z' are accepted in lower case
//! too). Returns the instant in UTC, or nothing for anything else: fractional seconds, a missing
//! zone, a basic-format offset ("+0200"), an impossible date or time, a leap second, surrounding
//! text or spaces.
std::optional<QDateTime> parseIso8601(QStringView text);
//! The same for UTF-8 text.
std::optional<QDateTime> parseIso8601(std::string_view text);
//! The same into `out`, which is left as it was when `text` is not such a date: for decoders that
//! read thousands of dates.
bool readIso8601(std::string_view text, QDateTime &out);

//! Writes an instant as "yyyy-MM-ddTHH:mm:ssZ" in UTC; milliseconds are dropped (rounded down).
//! An invalid instant, or one outside the years 1 to 9999, gives an empty string.
QString toIso8601(const QDateTime &instant);

//! The calendar date of `instant` as seen in `zone`.
QDate localDate(const QDateTime &instant, const QTimeZone &zone);

//! The instant at which `day` begins in `zone`, in UTC. Normally local midnight; on a day whose
//! midnight a clock change skips, the first moment that exists.
QDateTime startOfDay(QDate day, const QTimeZone &zone);

//! The start (in UTC) of the local day, ISO week (Monday), month, quarter or year that holds
//! `instant` in `zone`.
QDateTime startOfDay(const QDateTime &instant, const QTimeZone &zone);
QDateTime startOfWeek(const QDateTime &instant, const QTimeZone &zone);
QDateTime startOfMonth(const QDateTime &instant, const QTimeZone &zone);
QDateTime startOfQuarter(const QDateTime &instant, const QTimeZone &zone);
QDateTime startOfYear(const QDateTime &instant, const QTimeZone &zone);

//! The Monday of the ISO week that holds `day`.
QDate mondayOf(QDate day);

//! "yyyy-MM-dd" of `instant`'s local date in `zone`: the key under which per-day data is grouped.
QString dayKey(const QDateTime &instant, const QTimeZone &zone);
//! "yyyy-MM-dd" of a calendar date.
QString dayKey(QDate day);

//! Seconds since 2001-01-01 00:00:00 UTC, the form in which the object store keeps dates.
//! Millisecond precision; an invalid instant gives NaN.
double toReferenceSeconds(const QDateTime &instant);
//! The instant, in UTC, `seconds` after 2001-01-01 00:00:00 UTC, to the nearest millisecond.
//! NaN and infinities give an invalid QDateTime.
QDateTime fromReferenceSeconds(double seconds);

} // namespace dates
