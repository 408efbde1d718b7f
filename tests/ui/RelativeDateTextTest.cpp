// The words of a relative date, from a pinned "now": rounding of hours, minutes and seconds,
// calendar edges for days, weeks, months and years, the time zone and the first day of the week.
#include "ui/RelativeDateText.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// Wednesday 10 June 2020, 10:00 UTC.
const QDateTime kNow = utc("2020-06-10T10:00:00Z");

struct Case
{
    const char *date;
    const char *expected;
};

} // namespace

TEST(RelativeDateText, WordsForATableOfDatesSeenFromAFixedNow)
{
    const Case cases[] = {
        {"2020-06-10T10:00:00Z", "now"},
        {"2020-06-10T09:59:59.600Z", "now"}, // under half a second
        {"2020-06-10T09:59:59.400Z", "1 second ago"}, // over half a second counts as one
        {"2020-06-10T10:00:01Z", "in 1 second"},
        {"2020-06-10T09:59:30Z", "30 seconds ago"},
        {"2020-06-10T09:59:01Z", "59 seconds ago"},
        {"2020-06-10T09:59:00Z", "1 minute ago"},
        {"2020-06-10T09:58:31Z", "1 minute ago"}, // 1 min 29 s
        {"2020-06-10T09:58:30Z", "2 minutes ago"}, // 1 min 30 s rounds up
        {"2020-06-10T10:05:00Z", "in 5 minutes"},
        {"2020-06-10T09:00:31Z", "59 minutes ago"}, // 59 min 29 s
        {"2020-06-10T09:00:30Z", "60 minutes ago"}, // rounds within its own unit, not into hours
        {"2020-06-10T09:00:00Z", "1 hour ago"},
        {"2020-06-10T08:31:00Z", "1 hour ago"}, // 1 h 29 min
        {"2020-06-10T08:30:00Z", "2 hours ago"}, // 1 h 30 min
        {"2020-06-10T13:00:00Z", "in 3 hours"},
        {"2020-06-09T10:10:00Z", "24 hours ago"}, // 23 h 50 min is still counted in hours
        {"2020-06-11T00:00:00Z", "in 14 hours"},
        {"2020-06-09T08:00:00Z", "yesterday"}, // 26 hours: the day before
        {"2020-06-08T23:00:00Z", "2 days ago"}, // 35 hours: two calendar days back
        {"2020-06-11T11:00:00Z", "tomorrow"},
        {"2020-06-07T10:00:00Z", "3 days ago"},
        {"2020-06-04T10:00:00Z", "6 days ago"},
        {"2020-06-03T10:00:00Z", "last week"},
        {"2020-06-01T10:00:00Z", "last week"},
        {"2020-05-27T10:00:00Z", "2 weeks ago"},
        {"2020-06-17T10:00:00Z", "next week"},
        {"2020-05-10T10:00:00Z", "last month"},
        {"2020-05-01T10:00:00Z", "last month"},
        {"2020-03-10T10:00:00Z", "3 months ago"},
        {"2020-08-10T10:00:00Z", "in 2 months"},
        {"2019-06-10T10:00:00Z", "last year"},
        {"2019-05-07T10:00:00Z", "last year"},
        {"2017-06-10T10:00:00Z", "3 years ago"},
        {"2022-06-10T10:00:00Z", "in 2 years"},
        {"2021-06-10T10:00:00Z", "next year"},
    };
    for (const Case &c : cases) {
        const QDateTime date = utc(c.date);
        ASSERT_TRUE(date.isValid()) << c.date;
        EXPECT_EQ(relative::dateText(date, kNow, QTimeZone::utc()), QString::fromLatin1(c.expected)) << c.date;
    }
}

TEST(RelativeDateText, LeapDaysMonthEndsTheChangeOfClockAndFarDates)
{
    // The steps that land past the end of a short month, or cross a change of the clock, and
    // dates many years away.
    const struct
    {
        const char *date;
        const char *now;
        const char *zone;
        const char *expected;
    } cases[] = {
        {"2016-02-29T12:00:00Z", "2020-02-28T12:00:00Z", "UTC", "4 years ago"},
        {"2020-01-31T10:00:00Z", "2020-03-01T10:00:00Z", "UTC", "2 months ago"},
        {"2020-01-31T10:00:00Z", "2020-02-29T10:00:00Z", "UTC", "4 weeks ago"},
        {"2020-03-07T17:00:00Z", "2020-03-09T15:30:00Z", "America/New_York", "2 days ago"},
        {"2020-03-08T06:30:00Z", "2020-03-08T07:30:00Z", "America/New_York", "1 hour ago"},
        {"2020-10-31T12:00:00Z", "2020-11-02T12:30:00Z", "America/New_York", "2 days ago"},
        {"2008-06-10T10:00:00Z", "2020-06-10T10:00:00Z", "UTC", "12 years ago"},
        {"2032-06-11T10:00:00Z", "2020-06-10T10:00:00Z", "UTC", "in 12 years"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(relative::dateText(utc(c.date), utc(c.now), QTimeZone(c.zone)), QString::fromLatin1(c.expected))
            << c.date << " from " << c.now;
}

TEST(RelativeDateText, ADayNearTheTurnOfTheYearIsYesterdayNotLastYear)
{
    EXPECT_EQ(relative::dateText(utc("2019-12-31T08:00:00Z"), utc("2020-01-01T10:00:00Z"), QTimeZone::utc()),
              QStringLiteral("yesterday"));
    EXPECT_EQ(relative::dateText(utc("2019-12-30T08:00:00Z"), utc("2020-01-01T10:00:00Z"), QTimeZone::utc()),
              QStringLiteral("2 days ago"));
}

TEST(RelativeDateText, CalendarDaysAreCountedInTheGivenZone)
{
    // 28 hours back: two days before in UTC, but only the day before in New York (UTC-4 in June).
    const QDateTime now = utc("2020-06-10T03:00:00Z");
    const QDateTime date = utc("2020-06-08T23:00:00Z");
    EXPECT_EQ(relative::dateText(date, now, QTimeZone::utc()), QStringLiteral("2 days ago"));
    EXPECT_EQ(relative::dateText(date, now, QTimeZone("America/New_York")), QStringLiteral("yesterday"));
}

TEST(RelativeDateText, TheFirstDayOfTheWeekMovesTheWeekEdge)
{
    // Ten days before a Wednesday, on a Sunday.
    const QDateTime date = utc("2020-05-31T10:00:00Z");
    EXPECT_EQ(relative::dateText(date, kNow, QTimeZone::utc(), Qt::Sunday), QStringLiteral("last week"));
    EXPECT_EQ(relative::dateText(date, kNow, QTimeZone::utc(), Qt::Monday), QStringLiteral("2 weeks ago"));
}

TEST(RelativeDateText, AnInvalidDateHasNoWords)
{
    EXPECT_TRUE(relative::dateText(QDateTime(), kNow, QTimeZone::utc()).isEmpty());
    EXPECT_TRUE(relative::helpText(QDateTime(), QTimeZone::utc(), QLocale::c()).isEmpty());
}

TEST(RelativeDateText, HelpTextHasTheAbbreviatedDateAndTheShortTime)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString text = relative::helpText(utc("2020-06-10T14:05:00Z"), QTimeZone::utc(), us);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Jun 10, 2020 at 2:05"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("PM"))) << text.toStdString();
    // The zone decides the day shown.
    const QString tokyo = relative::helpText(utc("2020-06-10T20:00:00Z"), QTimeZone("Asia/Tokyo"), us);
    EXPECT_TRUE(tokyo.startsWith(QStringLiteral("Jun 11, 2020 at 5:00"))) << tokyo.toStdString();
    // A locale whose short time has seconds still shows hours and minutes only.
    EXPECT_EQ(relative::helpText(utc("2020-06-10T14:05:33Z"), QTimeZone::utc(), QLocale::c()),
              QStringLiteral("Jun 10, 2020 at 14:05"));
}

TEST(RelativeDateText, RefreshesOftenOnlyWhileTheWordsChangeOften)
{
    using namespace std::chrono_literals;
    const struct
    {
        qint64 secondsAgo;
        std::chrono::milliseconds interval;
    } cases[] = {{0, 1s}, {59, 1s}, {-30, 1s}, {60, 10s}, {3599, 10s}, {3600, 60s}, {86400 * 40, 60s}};
    for (const auto &c : cases)
        EXPECT_EQ(relative::refreshInterval(kNow.addSecs(-c.secondsAgo), kNow), c.interval) << c.secondsAgo;
}

TEST(RelativeDateText, NowCanBePinnedAndMoved)
{
    {
        relative::ScopedNowOverride pinned(kNow);
        EXPECT_EQ(relative::now(), kNow);
        pinned.set(kNow.addSecs(5));
        EXPECT_EQ(relative::now(), kNow.addSecs(5));
    }
    EXPECT_LE(std::abs(relative::now().secsTo(QDateTime::currentDateTimeUtc())), 5);
}

TEST(RelativeDateText, KeptTextsAreTheWordsOfTheirNowAndGoWithIt)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QList<QDateTime> dates{utc("2020-06-10T09:59:30Z"), utc("2020-06-10T07:00:00Z"), utc("2020-06-03T10:00:00Z"),
                                 utc("2019-01-01T00:00:00Z"), QDateTime()};
    relative::DateTexts texts;
    texts.setNow(kNow);
    for (int round = 0; round < 2; ++round)
        for (const QDateTime &date : dates)
            EXPECT_EQ(texts.text(date), relative::dateText(date, kNow, zone)) << qPrintable(date.toString(Qt::ISODate));
    // Each valid date made once, whichever way it was written.
    EXPECT_EQ(texts.made(), dates.size() - 1);
    EXPECT_EQ(texts.text(utc("2020-06-10T11:59:30+02:00")), QStringLiteral("30 seconds ago"));
    EXPECT_EQ(texts.made(), dates.size() - 1);

    // A new now makes them again.
    texts.setNow(kNow.addSecs(30));
    EXPECT_EQ(texts.made(), 0);
    EXPECT_EQ(texts.text(dates.first()), QStringLiteral("1 minute ago"));
    EXPECT_EQ(texts.made(), 1);
}
