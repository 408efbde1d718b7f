/*
 * Pins the wording and rounding of the overview's short texts by comparing results with literal
 * strings. StatChange turns two figures into either nothing or a text with an optional judgement,
 * while the overviewtext functions word rates, shares, windows and goals. Locale, moment and
 * calendar are passed in where a function needs them, so results do not hang on the machine's
 * settings or clock. The two groups round ties differently, StatChange away from zero and
 * percentText to the even number, so merging their rounding would change texts. The tests share no
 * state and can run in any order.
 */
#include "overview/OverviewTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

}

// GoogleTest finds this by argument-dependent lookup, so it has to sit in StatChange's own
// namespace and not in the unnamed one. A failure then shows the text and the judgement, with
// "none" kept apart from "no".
void PrintTo(const StatChange &change, std::ostream *out)
{
    *out << '"' << change.text.toStdString() << "\" worse=" << (change.isWorse ? (*change.isWorse ? "yes" : "no") : "none");
}

namespace {

struct ChangeCase
{
    const char *name;
    // Three states: true makes a rise bad, false makes it good, and empty leaves the change
    // unjudged. A fall gets the opposite verdict of a rise.
    std::optional<bool> riseIsWorse;
    double current;
    double previous;
    // Empty means that no change may be produced at all, which differs from a StatChange reading
    // "0%".
    std::optional<StatChange> expected;
};

TEST(StatChangeTest, PercentRoundsHalfAwayFromZeroAndJudgesByTheFlag)
{
    const QString plus12 = QStringLiteral("+12%");
    // 9 against 8 is +12.5, written +13%, and 7 against 8 is -12.5, written -13%. 41 against 40 is
    // 2.5 on paper, but the expected +2% relies on the double result landing just under the half;
    // computing 100 * (41 - 40) / 40 would give exactly 2.5 and print +3%. Whatever rounds to 0
    // loses its judgement, even when the flag is set.
    const ChangeCase cases[] = {
        {"no previous", true, 5, 0, std::nullopt},
        {"negative previous", true, 5, -1, std::nullopt},
        {"unchanged is never judged", true, 10, 10, StatChange{QStringLiteral("0%"), std::nullopt}},
        {"rise judged worse", true, 112, 100, StatChange{plus12, true}},
        {"rise judged better", false, 112, 100, StatChange{plus12, false}},
        {"rise without judgement", std::nullopt, 112, 100, StatChange{plus12, std::nullopt}},
        {"fall when a rise is worse", true, 75, 100, StatChange{QStringLiteral("-25%"), false}},
        {"fall when a rise is better", false, 75, 100, StatChange{QStringLiteral("-25%"), true}},
        {"half away from zero up", true, 9, 8, StatChange{QStringLiteral("+13%"), true}},
        {"half away from zero down", true, 7, 8, StatChange{QStringLiteral("-13%"), false}},
        {"a small fall rounds to 0", false, 99.6, 100, StatChange{QStringLiteral("0%"), std::nullopt}},
        {"to nothing", false, 0, 4, StatChange{QStringLiteral("-100%"), true}},
        {"just under a half stays down", true, 41, 40, StatChange{QStringLiteral("+2%"), true}},
        {"a small rise rounds to 0, judged by nobody", true, 100.4, 100, StatChange{QStringLiteral("0%"), std::nullopt}},
        {"large changes print whole, ungrouped", std::nullopt, 50, 1, StatChange{QStringLiteral("+4900%"), std::nullopt}},
        {"a ratio beyond a whole number", true, 1, 1e-300, std::nullopt},
        {"no number now", true, std::nan(""), 4, std::nullopt},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatChange::percent(c.riseIsWorse, c.current, c.previous), c.expected);
    }
}

// Shares are fractions, so 0.54 against 0.5 is 4 points, not 8 percent. The flag comes last here
// but first in percent.
TEST(StatChangeTest, PointsNeedBothSharesAndSpeakInPoints)
{
    EXPECT_EQ(StatChange::points(std::nullopt, 0.5, true), std::nullopt);
    EXPECT_EQ(StatChange::points(0.5, std::nullopt, true), std::nullopt);
    EXPECT_EQ(StatChange::points(0.5, 0.5, true), (StatChange{QStringLiteral("0 pp"), std::nullopt}));
    EXPECT_EQ(StatChange::points(0.54, 0.5, true), (StatChange{QStringLiteral("+4 pp"), true}));
    EXPECT_EQ(StatChange::points(0.54, 0.5, false), (StatChange{QStringLiteral("+4 pp"), false}));
    EXPECT_EQ(StatChange::points(0.2, 0.5, false), (StatChange{QStringLiteral("-30 pp"), true}));
    // 0.625 and 0.5 are exact in binary, so the 12.5 is a true tie and not a rounding accident.
    EXPECT_EQ(StatChange::points(0.625, 0.5, std::nullopt), (StatChange{QStringLiteral("+13 pp"), std::nullopt}))
        << "12.5 points round away from zero";
}

TEST(OverviewTextTest, RatesAndSharesFollowTheLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        qint64 count;
        double days;
        const char *expected;
    };
    // The rate is count / days * 7, with days taken as at least one: 3 in half a day gives 21, not
    // 42. Rates under 10 get one decimal, decided before rounding: 1423 in 1000 days is 9.961 and
    // so prints "10.0", while an exact 10 prints "10".
    for (const Case c : {Case{3, 6, "3.5 a week"}, Case{12, 7, "12 a week"}, Case{3, 0.5, "21 a week"},
                         Case{0, 30, "0.0 a week"}, Case{1423, 1000, "10.0 a week"}, Case{10, 7, "10 a week"}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(overviewtext::weeklyRateText(c.count, c.days, english), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(overviewtext::weeklyRateText(3, 6, german), QStringLiteral("3,5 a week"));
    EXPECT_EQ(overviewtext::shareOfMergedText(3, 25, english), QStringLiteral("12% of merged"));
    EXPECT_EQ(overviewtext::percentText(std::nullopt, english), QStringLiteral("-"));
    // 0.125 is exact in binary, so this is a real tie; StatChange would write the same 12.5 as 13.
    EXPECT_EQ(overviewtext::percentText(0.125, english), QStringLiteral("12%")) << "a tie goes to the even number";
    EXPECT_EQ(overviewtext::percentText(0.135, english), QStringLiteral("14%"));
    EXPECT_EQ(overviewtext::percentText(1, english), QStringLiteral("100%"));
    // Zero is a rate, not a missing one; rates outside 0…1 are written as they are, grouped.
    EXPECT_EQ(overviewtext::percentText(0, english), QStringLiteral("0%"));
    EXPECT_EQ(overviewtext::percentText(1.5, english), QStringLiteral("150%"));
    EXPECT_EQ(overviewtext::percentText(-0.25, english), QStringLiteral("-25%"));
    EXPECT_EQ(overviewtext::percentText(123.45, english), QStringLiteral("12,345%"));
}

TEST(OverviewTextTest, WindowTitlesNoticesAndCaptions)
{
    // A positive code is a number of days back; negative codes name calendar periods.
    const MetricsWindow days30{30};
    const MetricsWindow thisMonth{-1};
    const MetricsWindow lastMonth{-2};
    EXPECT_EQ(overviewtext::sectionTitle(QStringLiteral("Delivery"), days30), QStringLiteral("Delivery · last 30 days"));
    EXPECT_EQ(overviewtext::sectionTitle(QStringLiteral("CI"), thisMonth), QStringLiteral("CI · this month"));
    EXPECT_EQ(overviewtext::fetchingNotice(days30),
              QStringLiteral("Fetching merged PRs for the last 30 days. The first sync of a large org can take a minute."));
    EXPECT_TRUE(overviewtext::fetchingNotice(thisMonth).startsWith(QStringLiteral("Fetching merged PRs for this month.")));

    struct Case
    {
        const char *name;
        MetricsWindow stored;
        std::optional<MetricsWindow> metrics;
        bool hasPrevious;
        const char *expected;
    };
    // The two windows differ in the middle rows to show which one names the period. Without a
    // previous period the metrics' own window does (30 days, not last month); with one, the stored
    // window does (this month, not 30 days).
    const Case cases[] = {
        {"no metrics yet", days30, std::nullopt, false, "Changes against the 30 days before"},
        {"no previous period", lastMonth, days30, false, "No history for the 30 days before yet"},
        {"a previous period", thisMonth, days30, true, "Changes against last month to the same day"},
        {"last month", lastMonth, lastMonth, true, "Changes against the month before"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overviewtext::comparisonCaption(c.stored, c.metrics, c.hasPrevious), QString::fromUtf8(c.expected));
    }
}

TEST(OverviewTextTest, WindowDaysNeverFallBelowOne)
{
    const QDateTime now(QDate(2026, 3, 18), QTime(12, 0), Qt::UTC);
    IsoCalendar utc;
    EXPECT_DOUBLE_EQ(overviewtext::windowDays(MetricsWindow{30}, now, utc), 30);
    EXPECT_DOUBLE_EQ(overviewtext::windowDays(MetricsWindow{7}, now, utc), 7);
    // This month on the 1st at 00:00:00 is an empty window: it still counts as one day.
    EXPECT_DOUBLE_EQ(overviewtext::windowDays(MetricsWindow{-1}, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC), utc), 1);
    // From 1 March 00:00 to 18 March 12:00 is 17 whole days and a half, so part days count.
    EXPECT_DOUBLE_EQ(overviewtext::windowDays(MetricsWindow{-1}, now, utc), 17.5);
}

TEST(OverviewTextTest, GoalsLineCountsOnlyGoalsOnTrack)
{
    // No goals means no line, rather than "0 of 0". A goal without a verdict counts in the total
    // but not as on track, so it also keeps the flag false.
    EXPECT_EQ(overviewtext::goalsLine({}), std::nullopt);
    EXPECT_EQ(overviewtext::goalsLine({true, false, std::nullopt}),
              (overviewtext::GoalsLine{QStringLiteral("1 of 3 goals on track"), false}));
    EXPECT_EQ(overviewtext::goalsLine({true, true, std::nullopt}),
              (overviewtext::GoalsLine{QStringLiteral("2 of 3 goals on track"), false}));
    EXPECT_EQ(overviewtext::goalsLine({true, true}), (overviewtext::GoalsLine{QStringLiteral("2 of 2 goals on track"), true}));
}

} // namespace
