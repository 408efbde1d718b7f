// The working day before a date: weekends and non-working weekdays passed over, the time of day
// kept, a week without working days giving eight days back.
#include "dates/WorkingDays.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

WorkWeek weekOf(QSet<int> days)
{
    WorkWeek week;
    week.days = std::move(days);
    return week;
}

TEST(PreviousWorkingDay, StepsBackOverDaysOffToTheLastWorkingDay)
{
    const QTimeZone utc = QTimeZone::utc();
    const WorkWeek weekdays = WorkWeek::defaultWeek();
    struct Case
    {
        QDate from;
        WorkWeek week;
        QDate expected;
    };
    // 2026-03-09 is a Monday.
    const Case cases[] = {
        {QDate(2026, 3, 9), weekdays, QDate(2026, 3, 6)},   // Monday -> Friday
        {QDate(2026, 3, 10), weekdays, QDate(2026, 3, 9)},  // Tuesday -> Monday
        {QDate(2026, 3, 8), weekdays, QDate(2026, 3, 6)},   // Sunday -> Friday
        {QDate(2026, 3, 7), weekdays, QDate(2026, 3, 6)},   // Saturday -> Friday
        {QDate(2026, 3, 9), weekOf({4}), QDate(2026, 3, 4)}, // only Wednesdays
        {QDate(2026, 3, 9), weekOf({}), QDate(2026, 3, 1)},  // no working day: eight days back
        {QDate(2026, 3, 1), weekOf({1, 2, 3, 4, 5, 6, 7}), QDate(2026, 2, 28)},
    };
    for (const Case &c : cases) {
        const QDateTime from(c.from, QTime(0, 0), utc);
        EXPECT_EQ(dates::previousWorkingDay(from, c.week, utc), QDateTime(c.expected, QTime(0, 0), utc))
            << c.from.toString(Qt::ISODate).toStdString();
    }
}

TEST(PreviousWorkingDay, KeepsTheTimeOfDayInTheGivenZone)
{
    const QTimeZone berlin("Europe/Berlin");
    // Monday 9 March 2026, 00:30 in Berlin, which is still Sunday in UTC.
    const QDateTime from(QDate(2026, 3, 9), QTime(0, 30), berlin);
    const QDateTime back = dates::previousWorkingDay(from.toUTC(), WorkWeek::defaultWeek(), berlin);
    EXPECT_EQ(back.toTimeZone(berlin), QDateTime(QDate(2026, 3, 6), QTime(0, 30), berlin));
}

TEST(PreviousWorkingDay, NumbersWeekdaysFromSunday)
{
    EXPECT_EQ(dates::calendarWeekday(QDate(2026, 3, 8)), 1);  // Sunday
    EXPECT_EQ(dates::calendarWeekday(QDate(2026, 3, 9)), 2);  // Monday
    EXPECT_EQ(dates::calendarWeekday(QDate(2026, 3, 14)), 7); // Saturday
}

} // namespace
