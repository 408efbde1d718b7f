// The ISO week calendar: week starts on Monday midnight in the calendar's zone, calendar days across
// clock changes, and the runs of week starts.
#include "foundation/IsoCalendar.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

const IsoCalendar berlin{QTimeZone("Europe/Berlin")};

TEST(IsoCalendarTest, AWeekStartsOnMondayMidnightInTheCalendarsZone)
{
    // Monday 2 March 2026 00:00 in Berlin is 1 March 23:00 UTC.
    const QDateTime monday = utc(2026, 3, 1, 23);
    EXPECT_EQ(berlin.weekStart(monday), monday) << "Monday midnight gives itself";
    EXPECT_EQ(berlin.weekStart(utc(2026, 3, 8, 22, 59)), monday) << "Sunday 23:59 local";
    EXPECT_EQ(berlin.weekStart(utc(2026, 3, 8, 23, 0)), utc(2026, 3, 8, 23)) << "the next Monday";
    EXPECT_EQ(IsoCalendar{}.weekStart(utc(2026, 3, 4, 15)), utc(2026, 3, 2));
}

TEST(IsoCalendarTest, DaysAreCalendarDaysAcrossAClockChange)
{
    // Berlin moves its clocks forward on 29 March 2026: that day has 23 hours.
    const QDateTime before = utc(2026, 3, 28, 11); // 12:00 local
    EXPECT_EQ(berlin.addDays(before, 1), utc(2026, 3, 29, 10)) << "12:00 local the next day";
    EXPECT_EQ(berlin.weekStartDaysBefore(7, utc(2026, 4, 1, 10)), utc(2026, 3, 22, 23));
}

TEST(IsoCalendarTest, WeekStartsRunFromTheWeekOfTheFirstDateThroughTheLast)
{
    const QDateTime wednesday = utc(2026, 3, 4, 15);
    EXPECT_EQ(IsoCalendar{}.weekStarts(wednesday, utc(2026, 3, 16)),
              (QList<QDateTime>{utc(2026, 3, 2), utc(2026, 3, 9), utc(2026, 3, 16)}));
    EXPECT_EQ(IsoCalendar{}.weekStarts(wednesday, utc(2026, 3, 8, 12)), (QList<QDateTime>{utc(2026, 3, 2)}));
    EXPECT_TRUE(IsoCalendar{}.weekStarts(wednesday, utc(2026, 3, 1)).isEmpty());
}

TEST(IsoCalendarTest, TheSharedCalendarIsMadeOnceWithTheSystemZone)
{
    EXPECT_EQ(&IsoCalendar::shared(), &IsoCalendar::shared());
    EXPECT_EQ(IsoCalendar::shared().zone, QTimeZone::systemTimeZone());
}

} // namespace
