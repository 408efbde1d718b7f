/*
 * Checks the dates functions with tables of cases: reading and printing ISO 8601 instants,
 * calendar starts in a time zone, seconds from a reference date, and the short forms of a locale.
 * Accepted and rejected texts go through the QString reader, the UTF-8 reader and readIso8601,
 * which must agree. The utc helper reads its instants with the parser under test, so a broken
 * parser also fails the calendar and reference tests. One further test compares parser and printer
 * with Qt over generated instants. Table loops set a SCOPED_TRACE, so a failure names its row.
 */
#include "foundation/Dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

// Readable failure messages (internal linkage: other test files may print these types too).
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// Milliseconds are printed because equality takes them into account; without them two unequal
// instants could look alike in a failure message.
static void PrintTo(const QDateTime &instant, std::ostream *out)
{
    *out << instant.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

QDateTime utc(const char *text)
{
    const std::optional<QDateTime> parsed = dates::parseIso8601(QString::fromLatin1(text));
    // ADD_FAILURE instead of an ASSERT, which returns without a value and so does not compile in a
    // function that returns one. The test fails but goes on with an invalid QDateTime.
    if (!parsed)
        ADD_FAILURE() << "test data does not parse: " << text;
    return parsed.value_or(QDateTime());
}

TEST(DatesTest, ParsesInternetDateTimesIntoUtc)
{
    struct Case
    {
        const char *text;
        const char *expected;
    };
    // The offset is taken off to reach UTC: 10:00 at +02:00 is 08:00Z, and 01:30 at -05:30 is
    // 07:00Z. Other rows carry this over a day or a year's end, accept a small t or z, and touch
    // the first and last second of the years 1 to 9999. 2000 is a leap year because it divides by
    // 400.
    const Case cases[] = {
        {"2024-03-01T10:00:00Z", "2024-03-01T10:00:00Z"},
        {"2024-03-01T10:00:00+02:00", "2024-03-01T08:00:00Z"},
        {"2024-03-01T01:30:00-05:30", "2024-03-01T07:00:00Z"},
        {"2024-03-01T10:00:00-00:00", "2024-03-01T10:00:00Z"},
        {"2024-01-01T00:30:00+01:00", "2023-12-31T23:30:00Z"},
        {"2023-12-31T22:00:00-03:00", "2024-01-01T01:00:00Z"},
        {"2024-02-29T23:59:59z", "2024-02-29T23:59:59Z"},
        {"2024-02-29t23:59:59Z", "2024-02-29T23:59:59Z"},
        {"2000-02-29T12:00:00Z", "2000-02-29T12:00:00Z"},
        {"1969-12-31T23:59:59Z", "1969-12-31T23:59:59Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"2024-06-15T12:00:00+14:00", "2024-06-14T22:00:00Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> parsed = dates::parseIso8601(QString::fromLatin1(c.text));
        // Stops here on an empty optional, which the lines below would dereference.
        ASSERT_TRUE(parsed.has_value());
        // Checked on its own because comparing two QDateTimes compares the instants and would
        // accept another time spec.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
        EXPECT_EQ(parsed->time().msec(), 0);
        EXPECT_EQ(dates::toIso8601(*parsed), QString::fromLatin1(c.expected));
        // The UTF-8 reader has a quick way for the stored form; both ways agree.
        const std::optional<QDateTime> fromUtf8 = dates::parseIso8601(std::string_view(c.text));
        ASSERT_TRUE(fromUtf8.has_value());
        EXPECT_EQ(*fromUtf8, *parsed);
        EXPECT_EQ(fromUtf8->timeSpec(), Qt::UTC);
        // readIso8601 reports success by its return value and writes the instant to its second
        // argument.
        QDateTime read;
        ASSERT_TRUE(dates::readIso8601(c.text, read));
        EXPECT_EQ(read, *parsed);
    }
}

TEST(DatesTest, RejectsAnythingButWholeSecondInternetDateTimes)
{
    // UTF-16 literals, since one row holds full-width digits. 1900-02-29 is refused where
    // 2000-02-29 is accepted: 1900 divides by 100 but not by 400. Among the rows of the stored
    // length, some put ':', ';', '<' or '?' in a digit's place; these come shortly after '9' in
    // ASCII, so a digit check with a loose upper bound would let them through.
    const char16_t *const rejected[] = {
        u"",
        u"garbage",
        u"2024-03-01",
        u"2024-03-01T10:00:00",      // no zone
        u"2024-03-01T10:00Z",        // no seconds
        u"2024-03-01T10:00:00.123Z", // fractional seconds
        u"2024-03-01T10:00:00.5+02:00",
        u"2024-03-01 10:00:00Z",
        u"2024-03-01T10:00:00+0200",
        u"2024-03-01T10:00:00+02",
        u"2024-03-01T10:00:00UTC",
        u" 2024-03-01T10:00:00Z",
        u"2024-03-01T10:00:00Z ",
        u"2024/03/01T10:00:00Z",
        u"2024-3-01T10:00:00Z ",
        u"2024-0a-01T10:00:00Z",
        u"2024-03-01T10:00:00+02:0x",
        u"2024-03-01T10:00:00*02:00",
        u"２０２４-03-01T10:00:00Z", // digits, but not ASCII ones
        u"2023-02-29T00:00:00Z",   // not a leap year
        u"1900-02-29T00:00:00Z",
        u"2024-04-31T00:00:00Z",
        u"2024-13-01T00:00:00Z",
        u"2024-00-10T00:00:00Z",
        u"2024-03-00T00:00:00Z",
        u"2024-03-01T24:00:00Z",
        u"2024-03-01T10:60:00Z",
        u"2024-03-01T10:00:60Z", // leap second
        u"2024-03-01T10:00:00+24:00",
        u"2024-03-01T10:00:00+02:60",
        u"0000-01-01T00:00:00Z",
        u"-2024-03-01T10:00:00Z",
        // The stored form's length, each with one character out of place.
        u"2024-03-01T10:00:00X",
        u"2024-03-01T10:00:0:Z",
        u"2024-03-01T10:00/00Z",
        u"2024-03-01T10-00:00Z",
        u"2024-03-01X10:00:00Z",
        u"2024-03/01T10:00:00Z",
        u"2024+03-01T10:00:00Z",
        u"202:-03-01T10:00:00Z",
        u"2024-03-01T1j:00:00Z",
        u"2024-03-01T10:00:0?Z",
        u"2024-0;-01T10:00:00Z",
        u"<024-03-01T10:00:00Z",
        u"1900-02-29T00:00:00Z",
    };
    for (const char16_t *text : rejected) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_FALSE(dates::parseIso8601(QStringView(text)).has_value());
        // Kept in a named local because the string_views below point into its bytes; the explicit
        // size spares them a search for the terminator.
        const QByteArray utf8 = QString::fromUtf16(text).toUtf8();
        EXPECT_FALSE(dates::parseIso8601(std::string_view(utf8.constData(), std::size_t(utf8.size()))).has_value());
        // A failed read must leave its target alone. Seven seconds after the epoch is a value that
        // neither a cleared nor a default-constructed QDateTime would match.
        QDateTime untouched = QDateTime::fromSecsSinceEpoch(7, Qt::UTC);
        EXPECT_FALSE(dates::readIso8601(std::string_view(utf8.constData(), std::size_t(utf8.size())), untouched));
        EXPECT_EQ(untouched, QDateTime::fromSecsSinceEpoch(7, Qt::UTC));
    }
}

TEST(DatesTest, PrintsInUtcWithWholeSeconds)
{
    const QTimeZone berlin("Europe/Berlin");
    // The zone comes from the time zone data Qt finds at run time; without it the Berlin rows
    // would fail in confusing ways.
    ASSERT_TRUE(berlin.isValid());
    struct Case
    {
        QDateTime instant;
        QString expected;
    };
    // Noon in Berlin is 11:00Z in March, and 00:15 on 1 July is 22:15Z the day before, in summer
    // time. Fractions are dropped towards the past, not rounded: .999 stays in its second, and
    // half a second before 1970 prints as 23:59:59, where cutting towards zero would give
    // midnight. Year 10000 does not fit four digits and gives an empty string, as an invalid date
    // does.
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(12, 0), berlin), QStringLiteral("2024-03-01T11:00:00Z")},
        {QDateTime(QDate(2024, 7, 1), QTime(0, 15), berlin), QStringLiteral("2024-06-30T22:15:00Z")},
        {QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 999), Qt::UTC), QStringLiteral("2024-03-01T10:00:00Z")},
        {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC), QStringLiteral("1969-12-31T23:59:59Z")},
        {QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::OffsetFromUTC, -3600), QStringLiteral("2024-03-01T11:00:00Z")},
        {QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), QString()},
        {QDateTime(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instant.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(dates::toIso8601(c.instant), c.expected);
    }
}

// Cross-checks the hand-written parser and printer against Qt's own ISO handling over instants
// spread across the whole range, with random offsets.
TEST(DatesTest, AgreesWithQtAcrossTheWholeRange)
{
    // The fixed seed gives the same instants on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937_64 random(20240301);
    // A day is left free at both ends, because an offset of up to 23:59 can move the local text to
    // the neighbouring day. The earliest possible text is then 0001-01-01 at 00:01, still within
    // the years the format can hold.
    const qint64 first = QDateTime(QDate(1, 1, 2), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 last = QDateTime(QDate(9999, 12, 30), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch();
    std::uniform_int_distribution<qint64> seconds(first, last);
    // From -1439 to 1439 minutes, which is as far as 23:59 either way; the parser refuses 24:00.
    std::uniform_int_distribution<int> offsetMinutes(-23 * 60 - 59, 23 * 60 + 59);
    for (int i = 0; i < 5000; ++i) {
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(seconds(random), Qt::UTC);
        const QString printed = dates::toIso8601(instant);
        // Assertions that stop at the first mismatch, so one fault does not report thousands of
        // times.
        ASSERT_EQ(printed, instant.toString(Qt::ISODate));
        ASSERT_EQ(dates::parseIso8601(printed), instant);

        const int offset = offsetMinutes(random);
        // The same instant written with a local offset, so that the parser's offset arithmetic is
        // checked and not just the form ending in Z.
        const QString local = instant.toOffsetFromUtc(offset * 60).toString(Qt::ISODate);
        ASSERT_EQ(local.size(), 25) << local.toStdString();
        ASSERT_EQ(dates::parseIso8601(local), instant) << local.toStdString();
    }
}

TEST(DatesTest, CalendarStartsInAZoneAcrossClockChangesAndYearEnds)
{
    // The starts are written in UTC, while dayKey is the local date in the zone.
    struct Case
    {
        const char *zone;
        const char *instant;
        const char *day;
        const char *week;
        const char *month;
        const char *quarter;
        const char *year;
        const char *dayKey;
    };
    // Each start takes the offset in force at that start, not the one at the instant. On 31 March
    // 2024 the Berlin day began at 00:00 CET, 23:00Z the day before, though noon UTC is already
    // summer time. In the New York row the day starts at 05:00Z but the quarter, begun in
    // October's summer time, at 04:00Z. Taking the instant's offset for everything would be an
    // hour off in such rows.
    const Case cases[] = {
        // Sunday of the spring change (02:00 CET -> 03:00 CEST): the week began in winter time.
        {"Europe/Berlin", "2024-03-31T12:00:00Z", "2024-03-30T23:00:00Z", "2024-03-24T23:00:00Z",
         "2024-02-29T23:00:00Z", "2023-12-31T23:00:00Z", "2023-12-31T23:00:00Z", "2024-03-31"},
        // The Monday after it: day, week, month and quarter all begin at one midnight, in summer time.
        {"Europe/Berlin", "2024-04-01T10:00:00Z", "2024-03-31T22:00:00Z", "2024-03-31T22:00:00Z",
         "2024-03-31T22:00:00Z", "2024-03-31T22:00:00Z", "2023-12-31T23:00:00Z", "2024-04-01"},
        // 02:30 for the second time on the autumn change (03:00 CEST -> 02:00 CET).
        {"Europe/Berlin", "2024-10-27T01:30:00Z", "2024-10-26T22:00:00Z", "2024-10-20T22:00:00Z",
         "2024-09-30T22:00:00Z", "2024-09-30T22:00:00Z", "2023-12-31T23:00:00Z", "2024-10-27"},
        // Already the new year in Berlin while still the old one in UTC; its ISO week began in 2024.
        {"Europe/Berlin", "2024-12-31T23:30:00Z", "2024-12-31T23:00:00Z", "2024-12-29T23:00:00Z",
         "2024-12-31T23:00:00Z", "2024-12-31T23:00:00Z", "2024-12-31T23:00:00Z", "2025-01-01"},
        // Still the old year in New York while already the new one in UTC.
        {"America/New_York", "2025-01-01T03:00:00Z", "2024-12-31T05:00:00Z", "2024-12-30T05:00:00Z",
         "2024-12-01T05:00:00Z", "2024-10-01T04:00:00Z", "2024-01-01T05:00:00Z", "2024-12-31"},
        // Summer time began at midnight: that day has no 00:00 and begins at 01:00.
        {"America/Sao_Paulo", "2018-11-04T15:00:00Z", "2018-11-04T03:00:00Z", "2018-10-29T03:00:00Z",
         "2018-11-01T03:00:00Z", "2018-10-01T03:00:00Z", "2018-01-01T02:00:00Z", "2018-11-04"},
        {"UTC", "2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z", "2024-02-26T00:00:00Z",
         "2024-02-01T00:00:00Z", "2024-01-01T00:00:00Z", "2024-01-01T00:00:00Z", "2024-02-29"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.instant);
        const QTimeZone zone(c.zone);
        // An unknown zone name gives an invalid QTimeZone, and the calendar results would then
        // mean nothing.
        ASSERT_TRUE(zone.isValid());
        const QDateTime instant = utc(c.instant);
        // Looks at the time spec as well as the text, since toIso8601 prints UTC whatever spec it
        // is given.
        const auto check = [](const QDateTime &start, const char *expected) {
            EXPECT_EQ(start.timeSpec(), Qt::UTC);
            EXPECT_EQ(dates::toIso8601(start), QString::fromLatin1(expected));
        };
        check(dates::startOfDay(instant, zone), c.day);
        check(dates::startOfWeek(instant, zone), c.week);
        check(dates::startOfMonth(instant, zone), c.month);
        check(dates::startOfQuarter(instant, zone), c.quarter);
        check(dates::startOfYear(instant, zone), c.year);
        EXPECT_EQ(dates::dayKey(instant, zone), QString::fromLatin1(c.dayKey));
        // Each start lies in the same local day, week, ... as the instant and is not after it.
        EXPECT_LE(dates::startOfDay(instant, zone), instant);
        // Read back in the zone, not in UTC: a Berlin week that starts at 2024-03-24T23:00:00Z
        // starts on a Sunday by UTC and on Monday the 25th by local date.
        EXPECT_EQ(dates::localDate(dates::startOfWeek(instant, zone), zone).dayOfWeek(), Qt::Monday);
    }
}

TEST(DatesTest, MondayOfAndDayKeysOfDates)
{
    EXPECT_EQ(dates::mondayOf(QDate(2024, 3, 25)), QDate(2024, 3, 25)); // a Monday
    EXPECT_EQ(dates::mondayOf(QDate(2024, 3, 31)), QDate(2024, 3, 25)); // a Sunday
    // A Friday: its week began four days earlier, in the old year.
    EXPECT_EQ(dates::mondayOf(QDate(2021, 1, 1)), QDate(2020, 12, 28));
    EXPECT_EQ(dates::dayKey(QDate(2024, 1, 5)), QStringLiteral("2024-01-05"));
    // The year is padded to four digits, which keeps keys equally long, so sorting them as text
    // sorts them by date.
    EXPECT_EQ(dates::dayKey(QDate(812, 11, 30)), QStringLiteral("0812-11-30"));
    EXPECT_EQ(dates::dayKey(QDate()), QString());
}

TEST(DatesTest, ReferenceSecondsCountFrom2001InUtc)
{
    struct Case
    {
        const char *instant;
        double seconds;
    };
    // 978307200 seconds lie between the start of 1970 and that of 2001, so an earlier instant
    // gives a negative number. The second row is 00:00:01 in UTC once its offset is taken off,
    // hence 1.
    const Case cases[] = {
        {"2001-01-01T00:00:00Z", 0.0},
        {"2001-01-01T02:00:01+02:00", 1.0},
        {"2024-03-01T10:00:00Z", 730980000.0},
        {"1970-01-01T00:00:00Z", -978307200.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instant);
        const QDateTime instant = utc(c.instant);
        // An exact comparison of doubles works here because whole seconds of this size are
        // represented exactly.
        EXPECT_EQ(dates::toReferenceSeconds(instant), c.seconds);
        const QDateTime back = dates::fromReferenceSeconds(c.seconds);
        EXPECT_EQ(back, instant);
        EXPECT_EQ(back.timeSpec(), Qt::UTC);
    }

    // Milliseconds survive the round trip, on both sides of the reference date.
    for (const qint64 msecs : {Q_INT64_C(1709287200123), Q_INT64_C(978307199001), Q_INT64_C(-86400999)}) {
        // 978307199001 is 999ms before the reference date, or -0.999 seconds. Such a fraction has
        // no exact binary form, so merely cutting off the converted value could lose a
        // millisecond.
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        EXPECT_EQ(dates::fromReferenceSeconds(dates::toReferenceSeconds(instant)), instant) << msecs;
    }

    // NaN stands for an invalid date and is not equal to itself, so it needs isnan instead of a
    // comparison. The way back turns it into an invalid date again.
    EXPECT_TRUE(std::isnan(dates::toReferenceSeconds(QDateTime())));
    EXPECT_FALSE(dates::fromReferenceSeconds(std::nan("")).isValid());
    // Neither infinity nor 1e300 seconds fits an integer count of milliseconds, and in C++
    // converting such a double is undefined, so these values must give an invalid date.
    EXPECT_FALSE(dates::fromReferenceSeconds(HUGE_VAL).isValid());
    EXPECT_FALSE(dates::fromReferenceSeconds(1e300).isValid());
}

TEST(DatesTest, ShortTimesShowHoursAndMinutesInEveryLocale)
{
    // The 41 seconds are there to be left out: the loop below searches the combined text for
    // ":41".
    const QTime time(22, 58, 41);
    const QDateTime local(QDate(2026, 3, 9), time);
    struct Case
    {
        QLocale locale;
        QString time;
    };
    // The C locale's short form is "HH:mm:ss"; English (US) puts a day period after the minutes.
    const Case cases[] = {
        {QLocale::c(), QStringLiteral("22:58")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("22:58")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("22:58")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(dates::shortTime(time, c.locale), c.time);
        const QString both = dates::shortDateTime(local, c.locale);
        // Fixes the time at the end of the text and leaves the date part open, as its form depends
        // on the locale.
        EXPECT_TRUE(both.endsWith(c.time)) << both.toStdString();
        EXPECT_FALSE(both.contains(QStringLiteral(":41"))) << both.toStdString();
    }
    const QString us = dates::shortTime(time, QLocale(QLocale::English, QLocale::UnitedStates));
    // Tested by its start and its end: locale data may put a plain or a narrow no-break space
    // before PM.
    EXPECT_TRUE(us.startsWith(QStringLiteral("10:58"))) << us.toStdString();
    EXPECT_TRUE(us.endsWith(QStringLiteral("PM"))) << us.toStdString();
}

// Abbreviated dates follow each locale's own order and punctuation of day, month and year, and
// drop the year with the text that ties it to the rest.
TEST(DatesTest, AbbreviatedDatesFollowTheLocalesOrder)
{
    // A one-digit day, so a padded "05" would show up as a mismatch.
    const QDate day(2026, 3, 5);
    struct Case
    {
        QLocale locale;
        QString withYear;
        QString dayMonth;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);
    // Dropping the year also drops what ties it on: the comma in "Mar 5, 2026", the second "de" in
    // Spanish, the year sign in Japanese and the leading "2026. " in Hungarian. German, Spanish
    // and Hungarian month names are asked of the locale, since their abbreviations depend on the
    // locale data in use.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), u"5 Mar 2026"_qs, u"5 Mar"_qs},
        {QLocale::c(), u"5 Mar 2026"_qs, u"5 Mar"_qs},
        {us, u"Mar 5, 2026"_qs, u"Mar 5"_qs},
        {german, QStringLiteral("5. ") + german.monthName(3, QLocale::ShortFormat) + QStringLiteral(" 2026"),
         QStringLiteral("5. ") + german.monthName(3, QLocale::ShortFormat)},
        {spanish, QStringLiteral("5 de ") + spanish.monthName(3, QLocale::ShortFormat) + QStringLiteral(" de 2026"),
         QStringLiteral("5 de ") + spanish.monthName(3, QLocale::ShortFormat)},
        {japanese, u"2026年3月5日"_qs, u"3月5日"_qs},
        {hungarian, QStringLiteral("2026. ") + hungarian.monthName(3, QLocale::ShortFormat) + QStringLiteral(" 5."),
         hungarian.monthName(3, QLocale::ShortFormat) + QStringLiteral(" 5.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(dates::abbreviatedDate(day, c.locale), c.withYear);
        EXPECT_EQ(dates::abbreviatedDayMonth(day, c.locale), c.dayMonth);
    }
    // Text of the year's own goes with it: Russian writes "5 мар. 2026 г.", Lithuanian puts
    // "2026 m." first.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale lithuanian(QLocale::Lithuanian, QLocale::Lithuania);
    // The expected text comes from a pattern written out without a year, so the month name is
    // whatever this Qt uses and only order and punctuation are fixed here.
    EXPECT_EQ(dates::abbreviatedDayMonth(day, russian), russian.toString(day, u"d MMM"_qs));
    // The quoted 'd' is a literal letter, not the day field: the mark after the day stays, while
    // the "m." that belongs to the year goes.
    EXPECT_EQ(dates::abbreviatedDayMonth(day, lithuanian), lithuanian.toString(day, u"MMM d 'd'."_qs));
}

} // namespace
