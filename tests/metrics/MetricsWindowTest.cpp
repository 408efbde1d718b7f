// The metrics window: what each code means, its texts, the interval it covers and the one it is
// compared with, and how far back a sync must reach for both.
#include "metrics/MetricsWindow.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// Builds windows from bare codes and compares their kind, texts, intervals and fetch length with
// values written out by hand. The instant `now` and the calendar are handed to each interval and
// fetch call, so the results depend on neither the clock nor the machine's zone. Intervals are
// compared as start and end: for rolling and finished periods the earlier interval ends exactly
// where the current one starts. The last case takes a window through Preferences and back.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

const IsoCalendar utcCalendar{};
// Berlin has summer time, so its calendar days can last 23 or 25 hours, which the UTC calendar
// cannot show.
const IsoCalendar berlin{QTimeZone("Europe/Berlin")};

TEST(MetricsWindowTest, CodesDecodeIntoRollingDaysOrCalendarPeriods)
{
    // Codes outside the known ones fall back to a single rolling day: 0, -7 and -100 come out just
    // like code 1.
    for (const qint64 code : {1, 0, -7, -100})
        EXPECT_EQ(MetricsWindow{code}.kind().rollingDays, 1) << code;
    EXPECT_EQ(MetricsWindow{60}.kind().rollingDays, 60);
    // The last field tells a running period from a finished one: -1 and -5 are the current month
    // and year (true), -4 is the quarter before the current one (false).
    EXPECT_EQ(MetricsWindow{-1}.kind(), (MetricsWindow::Kind{std::nullopt, CalendarPeriod::Month, true}));
    EXPECT_EQ(MetricsWindow{-4}.kind(), (MetricsWindow::Kind{std::nullopt, CalendarPeriod::Quarter, false}));
    EXPECT_EQ(MetricsWindow{-5}.kind(), (MetricsWindow::Kind{std::nullopt, CalendarPeriod::Year, true}));
}

TEST(MetricsWindowTest, TitlesPhrasesAndComparisonTitles)
{
    struct Case
    {
        qint64 code;
        const char *title;
        const char *phrase;
        const char *comparison;
    };
    const Case cases[] = {
        {30, "Last 30 days", "the last 30 days", "the 30 days before"},
        {1000, "Last 1000 days", "the last 1000 days", "the 1000 days before"},
        {-1, "This month", "this month", "last month to the same day"},
        {-2, "Last month", "last month", "the month before"},
        {-3, "This quarter", "this quarter", "last quarter to the same day"},
        {-4, "Last quarter", "last quarter", "the quarter before"},
        {-5, "This year", "this year", "last year to the same day"},
        {-6, "Last year", "last year", "the year before"},
    };
    for (const Case &c : cases) {
        const MetricsWindow window{c.code};
        EXPECT_EQ(window.title(), QString::fromUtf8(c.title)) << c.code;
        EXPECT_EQ(window.phrase(), QString::fromUtf8(c.phrase)) << c.code;
        EXPECT_EQ(window.comparisonTitle(), QString::fromUtf8(c.comparison)) << c.code;
    }
}

TEST(MetricsWindowTest, ThirtyDaysFetchSixtyOneDaysAndOneMoreAcrossAnHourGained)
{
    const MetricsWindow window{30};
    const QDateTime now = utc(2026, 6, 15, 10);
    EXPECT_EQ(window.interval(now, utcCalendar), (MetricsWindow::Interval{utc(2026, 5, 16, 10), now}));
    EXPECT_EQ(window.previousInterval(now, utcCalendar), (MetricsWindow::Interval{utc(2026, 4, 16, 10), utc(2026, 5, 16, 10)}));
    // Both intervals reach back 2 × 30 days, to 16 April 10:00, and one day is added on top: 60 +
    // 1.
    EXPECT_EQ(window.fetchDays(now, utcCalendar), 61);
    // 60 calendar days back from 15 December cross the end of summer time in Berlin (25 October):
    // an hour more than 60 × 24 hours.
    EXPECT_EQ(window.fetchDays(QDateTime(QDate(2026, 12, 15), QTime(10, 0), QTimeZone::utc()), berlin), 62);
    // Back from 15 May, across its start (29 March): an hour less.
    EXPECT_EQ(window.fetchDays(utc(2026, 5, 15, 10), berlin), 61);
}

TEST(MetricsWindowTest, ThisMonthOnItsLastDayIsComparedWithAllOfTheMonthBefore)
{
    const MetricsWindow window{-1};
    const QDateTime now = utc(2026, 3, 31, 10);
    EXPECT_EQ(window.interval(now, utcCalendar), (MetricsWindow::Interval{utc(2026, 3, 1), now}));
    // By 31 March 10:00 the month has run 30 days and 10 hours, longer than the 28 days of
    // February. The comparison therefore stops at 1 March and does not run into the month it is
    // compared with.
    EXPECT_EQ(window.previousInterval(now, utcCalendar), (MetricsWindow::Interval{utc(2026, 2, 1), utc(2026, 3, 1)}));
}

TEST(MetricsWindowTest, ThisMonthAtItsFirstInstantIsEmptyAndFetchesLastMonth)
{
    const MetricsWindow window{-1};
    const QDateTime now = utc(2026, 3, 1);
    EXPECT_EQ(window.interval(now, utcCalendar), (MetricsWindow::Interval{now, now}));
    // No time has passed in March, so the same length counted from 1 February is also nothing:
    // start and end coincide.
    EXPECT_EQ(window.previousInterval(now, utcCalendar), (MetricsWindow::Interval{utc(2026, 2, 1), utc(2026, 2, 1)}));
    // The fetch is counted from the start of the earlier interval even though that interval is
    // empty: 28 days of February, plus one.
    EXPECT_EQ(window.fetchDays(now, utcCalendar), 28 + 1);
}

TEST(MetricsWindowTest, ThisQuarterIsComparedByElapsedTime)
{
    const QDateTime now = utc(2026, 5, 15, 12);
    // From 1 April to 15 May 12:00 is 44.5 days, and 44.5 days after 1 January is 14 February
    // 12:00. Counting by day of the month would have given the 15th.
    EXPECT_EQ(MetricsWindow{-3}.previousInterval(now, utcCalendar),
              (MetricsWindow::Interval{utc(2026, 1, 1), utc(2026, 2, 14, 12)}));
}

TEST(MetricsWindowTest, LastQuarterAndLastYearAreWholePeriods)
{
    const QDateTime may = utc(2025, 5, 15, 12);
    // A finished period ends at the start of the running one, wherever in that period `now` lies.
    EXPECT_EQ(MetricsWindow{-4}.interval(may, utcCalendar), (MetricsWindow::Interval{utc(2025, 1, 1), utc(2025, 4, 1)}));
    EXPECT_EQ(MetricsWindow{-4}.previousInterval(may, utcCalendar), (MetricsWindow::Interval{utc(2024, 10, 1), utc(2025, 1, 1)}));
    const MetricsWindow lastYear{-6};
    EXPECT_EQ(lastYear.interval(may, utcCalendar), (MetricsWindow::Interval{utc(2024, 1, 1), utc(2025, 1, 1)}));
    EXPECT_EQ(lastYear.previousInterval(may, utcCalendar), (MetricsWindow::Interval{utc(2023, 1, 1), utc(2024, 1, 1)}));
    // From 1 January 2023 to 15 May 2025 12:00: 865.5 days, taken up, plus one.
    EXPECT_EQ(lastYear.fetchDays(may, utcCalendar), 867);
}

TEST(MetricsWindowTest, PeriodStartsFollowTheCalendarsZone)
{
    // 1 April 2026 00:00 in Berlin is 31 March 22:00 UTC.
    EXPECT_EQ(calendarPeriodStart(CalendarPeriod::Quarter, utc(2026, 5, 15), berlin), utc(2026, 3, 31, 22));
    // 22:30 UTC is already 00:30 on 1 April in Berlin, so the month found is April, not March.
    EXPECT_EQ(calendarPeriodStart(CalendarPeriod::Month, utc(2026, 3, 31, 22, 30), berlin), utc(2026, 3, 31, 22));
    // In winter Berlin is one hour ahead of UTC, not two, hence 23:00.
    EXPECT_EQ(calendarPeriodStart(CalendarPeriod::Year, utc(2026, 5, 15), berlin), utc(2025, 12, 31, 23));
}

TEST(MetricsWindowTest, TheStoredCodeDefaultsToThirtyDaysAndKeepsCodesThePickerDoesNotOffer)
{
    // A fresh folder holds no stored code, so the first read shows the default. Declared before
    // the preferences, it is also removed after they are gone.
    QTemporaryDir folder;
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    EXPECT_EQ(storedMetricsWindow(preferences), MetricsWindow{30});
    storeMetricsWindow(MetricsWindow{60}, preferences);
    // The fallback 0 differs from the stored number, so reading 60 proves that the code was
    // written under this key.
    EXPECT_EQ(preferences.get<qint64>(QStringLiteral("metricsWindowDays"), 0), 60);
    EXPECT_EQ(storedMetricsWindow(preferences).interval(utc(2026, 6, 1), utcCalendar).start, utc(2026, 4, 2));
    EXPECT_FALSE(MetricsWindow::rollingChoices().contains(60));
}

} // namespace
