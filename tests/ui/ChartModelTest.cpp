// The charts' rules without a window: nice scale tops and marks, the week axis and its label
// stride, which week the pointer picks, dimming, mark identities, the shared colours, and where
// bars, points and times land in a rectangle.
#include "ui/ChartModel.h"
#include "ui/ChartPalette.h"
#include "ui/ChartScale.h"
#include "ui/ChartWeeks.h"

#include <gtest/gtest.h>

#include <QFont>

#include <cmath>
#include <limits>

namespace {

// The trailing Z in the text is what makes the result UTC. Qt reads an ISO time without an offset
// as local time, and the expected seconds would then depend on the machine's zone.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Mondays at midnight UTC from 4 March 2024.
QList<QDateTime> mondays(int count)
{
    // Days are added in UTC, which has no clock changes, so neighbouring weeks start exactly
    // 604800 seconds apart and the arithmetic in the tests below stays exact.
    QList<QDateTime> weeks;
    for (int i = 0; i < count; ++i)
        weeks.append(utc("2024-03-04T00:00:00Z").addDays(7 * i));
    return weeks;
}

// A fixed locale keeps expected texts such as "4 Mar" independent of the language of the machine
// running the tests.
const QLocale kBritish(QLocale::English, QLocale::UnitedKingdom);

// The instant 3.5 days into a week: 302400 is half of 604800 seconds. Labels, hover and points are
// all measured from this middle, not from the week's start.
double middle(const QDateTime &weekStart)
{
    return chart::seconds(weekStart) + 302400;
}

} // namespace

TEST(ChartScale, NiceTopIsTheFirstMultipleOfANiceStepAtOrAboveTheLargestValue)
{
    struct Case
    {
        double largest;
        // The smallest step allowed: 1 for whole counts, 0 for no floor. A largest value of 1
        // would otherwise get steps of 0.2.
        double minimumStep;
        double top;
    };
    const Case cases[] = {
        {0, 1, 1},       // nothing yet: one whole step
        {0, 0, 1},
        {-3, 1, 1},
        {1, 1, 1},       // counts are never marked in fifths
        {3, 1, 3},
        {7, 1, 7},       // step 1 (7/5 is nearer 1 than 2)
        {23, 1, 25},     // step 5
        {48, 1, 50},     // step 10
        {101, 1, 120},   // step 20
        {0.7, 0, 0.7},   // step 0.1, no floor
        {0.7, 1, 1},
    };
    // Compared with a tolerance because a top built from steps of 0.1 need not equal the literal
    // 0.7 exactly in binary floating point.
    for (const Case &c : cases)
        EXPECT_NEAR(chart::niceTop(c.largest, 5, c.minimumStep), c.top, 1e-9) << c.largest << " " << c.minimumStep;
}

// Unlike niceTop, ticks leaves the domain as given and returns the multiples that fall inside it.
// The count passed is a target, not a limit: 11.5 / 4 = 2.875 gives step 2, hence six marks for a
// count of 4.
TEST(ChartScale, TicksAreTheNiceMultiplesInsideAFixedDomain)
{
    // ASSERT_EQ returns from this lambda alone, so a wrong size skips the indexing below it while
    // the calls that follow still run. The lambda must return void for ASSERT_EQ to compile.
    const auto near = [](const QList<double> &actual, const QList<double> &expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
    };
    near(chart::ticks({0, 0.575}, 4), {0, 0.2, 0.4});            // the top is not rounded outwards
    near(chart::ticks({0, 11.5}, 4), {0, 2, 4, 6, 8, 10});
    near(chart::ticks({0, 25}, 5, 1), {0, 5, 10, 15, 20, 25});
    near(chart::ticks({0, 2}, 5, 1), {0, 1, 2});                 // never a fractional count
    // A domain without length, or one whose top lies below its bottom, gives no marks at all.
    EXPECT_TRUE(chart::ticks({0, 0}, 4).isEmpty());
    EXPECT_TRUE(chart::ticks({3, 1}, 4).isEmpty());
}

// The value is first raised to the floor of 0.5, then multiplied by 1.15. A third of an hour is
// under the floor, so the top is 0.5 * 1.15 = 0.575, while 10 gives 11.5. NaN ends at the floor
// too, so a missing value still yields a usable scale.
TEST(ChartScale, HeadroomTopHasAFloor)
{
    EXPECT_NEAR(chart::headroomTop(20.0 / 60, 0.5, 1.15), 0.575, 1e-12); // 20 minutes in hours
    EXPECT_NEAR(chart::headroomTop(10, 0.5, 1.15), 11.5, 1e-12);
    EXPECT_NEAR(chart::headroomTop(1, 0.5, 1.15), 1.15, 1e-12);
    EXPECT_NEAR(chart::headroomTop(std::nan(""), 0.5, 1.15), 0.575, 1e-12);
}

// fraction and timeAt are inverses on a scale with length: 1250 lies a quarter of the way from
// 1000 to 2000. timeAt returns an optional, which callers must check before use, because a NaN
// position or a scale without length has no answer.
TEST(ChartScale, TimeScaleMapsBothWaysAndAnEmptyOneGivesNoTime)
{
    const chart::TimeScale scale{1000, 2000};
    EXPECT_DOUBLE_EQ(scale.fraction(1250), 0.25);
    EXPECT_DOUBLE_EQ(*scale.timeAt(0.25), 1250);
    EXPECT_DOUBLE_EQ(*scale.timeAt(1.5), 2500); // past the end still has a time
    EXPECT_FALSE(scale.timeAt(std::nan("")));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the initialiser would split this into two macro arguments.
    EXPECT_FALSE((chart::TimeScale{1000, 1000}.timeAt(0.5)));
    EXPECT_FALSE(chart::TimeScale{}.timeAt(0.5));
}

// The stride changes between 8 and 9 weeks, so both sides of that limit are checked, for the
// stride itself and for the labels built with it.
TEST(ChartWeeks, EveryWeekIsLabelledBelowNineWeeksThenEverySecondOne)
{
    EXPECT_EQ(chart::weekLabelStride(0), 1);
    EXPECT_EQ(chart::weekLabelStride(8), 1);
    EXPECT_EQ(chart::weekLabelStride(9), 2);
    EXPECT_EQ(chart::weekLabelStride(53), 2);

    const auto eight = chart::weekAxisLabels(mondays(8), kBritish, QTimeZone::utc());
    ASSERT_EQ(eight.size(), 8);
    EXPECT_EQ(eight[0].text, QStringLiteral("4 Mar"));
    EXPECT_EQ(eight[1].text, QStringLiteral("11 Mar"));
    EXPECT_EQ(eight[7].text, QStringLiteral("22 Apr"));
    EXPECT_DOUBLE_EQ(eight[0].at, middle(mondays(1)[0])); // under the middle of its week

    // With stride 2, nine weeks keep indices 0, 2, 4, 6 and 8, which makes five labels starting at
    // the first week.
    const auto nine = chart::weekAxisLabels(mondays(9), kBritish, QTimeZone::utc());
    QStringList texts;
    for (const auto &label : nine)
        texts.append(label.text);
    EXPECT_EQ(texts, (QStringList{"4 Mar", "18 Mar", "1 Apr", "15 Apr", "29 Apr"}));
    EXPECT_TRUE(chart::weekAxisLabels({}, kBritish, QTimeZone::utc()).isEmpty());
}

TEST(ChartWeeks, LabelsAreTheDayInTheCalendarsZone)
{
    // Monday 00:00 in Berlin is Sunday 23:00 UTC: the label is Monday's date.
    const QDateTime berlinMonday = utc("2024-03-03T23:00:00Z");
    // Berlin is one hour ahead of UTC on this winter date, so the same instant falls on 4 March
    // there and on 3 March in UTC. The day therefore has to come from the zone passed in, not from
    // the zone the QDateTime carries.
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(chart::dayMonthText(berlinMonday, kBritish, berlin), QStringLiteral("4 Mar"));
    EXPECT_EQ(chart::dayMonthText(berlinMonday, kBritish, QTimeZone::utc()), QStringLiteral("3 Mar"));
    EXPECT_EQ(chart::weekOfText(berlinMonday, kBritish, berlin), QStringLiteral("Week of 4 Mar"));
    EXPECT_EQ(chart::dayMonthText(berlinMonday, QLocale(QLocale::English, QLocale::UnitedStates), berlin),
              QStringLiteral("Mar 4"))
        << "in the order the locale writes its dates";
    EXPECT_EQ(chart::dayMonthText(berlinMonday, QLocale(QLocale::German, QLocale::Germany), berlin),
              QStringLiteral("4 März"));
}

// Distance is measured to the middles of the weeks, and the reach is 4.2 days, 0.6 of a week or
// 362880 seconds, inclusive. That is more than half a week, so the whole first and last weeks can
// be picked, plus 0.7 days beyond each end.
TEST(ChartWeeks, ThePointerPicksTheNearestWeekWithinReachAndTheEarlierOnATie)
{
    const QList<QDateTime> weeks = mondays(3);
    const double day = 86400;
    struct Case
    {
        const char *what;
        double at;
        std::optional<qsizetype> week;
    };
    // The start of the second week lies 302400 seconds from both neighbouring middles, which is
    // the tie that goes to index 0; one second later the second week is nearer. The pairs at
    // 362880 and 362881 seconds pin the reach on both sides.
    const Case cases[] = {
        {"the middle of the second week", middle(weeks[1]), 1},
        {"the start of the second week: halfway between two middles", chart::seconds(weeks[1]), 0},
        {"a second after that", chart::seconds(weeks[1]) + 1, 1},
        {"the end of the last week", chart::seconds(weeks[2]) + 7 * day, 2},
        {"4.2 days past the last middle", middle(weeks[2]) + 362880, 2},
        {"a second further", middle(weeks[2]) + 362881, std::nullopt},
        {"4.2 days before the first middle", middle(weeks[0]) - 362880, 0},
        {"a second earlier", middle(weeks[0]) - 362881, std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chart::nearestWeek(weeks, c.at), c.week) << c.what;
    EXPECT_EQ(chart::nearestWeek({}, middle(weeks[0])), std::nullopt);
}

// pointAt and leave return whether the hovered week changed, so a caller can redraw on true and
// skip the work on false. The steps build on each other: each expected result depends on the week
// left hovered by the call before.
TEST(ChartWeeks, HoverFollowsThePointerAndSaysWhenItChanged)
{
    chart::WeekHover hover;
    const QList<QDateTime> weeks = mondays(3);
    hover.setWeeks(weeks);
    EXPECT_FALSE(hover.hovered());

    EXPECT_TRUE(hover.pointAt(middle(weeks[1])));
    EXPECT_EQ(hover.hovered(), weeks[1]);
    EXPECT_FALSE(hover.pointAt(middle(weeks[1]) + 3600)); // same week: nothing to redraw
    // Moving out of reach clears the hover instead of holding on to the last week, and that counts
    // as a change.
    EXPECT_TRUE(hover.pointAt(middle(weeks[2]) + 30 * 86400)); // far past the last week
    EXPECT_FALSE(hover.hovered());
    EXPECT_TRUE(hover.pointAt(middle(weeks[0])));
    EXPECT_TRUE(hover.pointAt(std::nullopt)); // a place without a time
    EXPECT_FALSE(hover.hovered());
    EXPECT_TRUE(hover.pointAt(middle(weeks[2])));
    EXPECT_TRUE(hover.leave());
    EXPECT_FALSE(hover.hovered());
    // Nothing was hovered any more, so a second leave reports no change.
    EXPECT_FALSE(hover.leave());

    // weekAt answers for a given time without needing a hover: it finds the week although leave
    // has just cleared the hovered one. Five days past the middle is 432000 seconds, beyond the
    // reach of 362880.
    EXPECT_EQ(hover.weekAt(middle(weeks[2])), weeks[2]);
    EXPECT_EQ(hover.weekAt(middle(weeks[2]) + 5 * 86400), std::nullopt);
    EXPECT_EQ(hover.weekAt(std::nullopt), std::nullopt);
}

TEST(ChartModel, OnlyTheHoveredMarkStaysOpaque)
{
    // The template argument is spelled out because std::nullopt has no value type to deduce it
    // from. With nothing hovered every mark is opaque; dimming needs a hovered mark that differs
    // from this one.
    EXPECT_EQ(chart::markOpacity<int>(std::nullopt, 3), 1.0);
    EXPECT_EQ(chart::markOpacity<int>(3, 3), 1.0);
    EXPECT_EQ(chart::markOpacity<int>(4, 3), chart::kDimmedOpacity);
    EXPECT_EQ(chart::kDimmedOpacity, 0.4);
}

// A whole number of seconds keeps its ".0", so the text has one form for whole and fractional
// times. The series name keeps two points at the same instant apart.
TEST(ChartModel, PointIdentityIsTheTimeAsARealNumberAndTheSeries)
{
    EXPECT_EQ(chart::pointIdentity(1709510400, QStringLiteral("Opened")), QStringLiteral("1709510400.0-Opened"));
    EXPECT_EQ(chart::pointIdentity(1709510400.5, QStringLiteral("Merged")), QStringLiteral("1709510400.5-Merged"));
    EXPECT_NE(chart::pointIdentity(1709510400, QStringLiteral("Opened")),
              chart::pointIdentity(1709510400, QStringLiteral("Merged")));
}

// Valid slots run from 0 to 7. Both neighbours of that range, -1 and 8, give the neutral colour of
// the requested appearance, so an index out of range neither wraps round nor fails.
TEST(ChartPalette, SlotsFollowTheAppearanceAndUnknownSlotsAreNeutral)
{
    EXPECT_EQ(chart::paletteColor(0, Appearance::Light), QColor(42, 120, 214));
    EXPECT_EQ(chart::paletteColor(0, Appearance::Dark), QColor(57, 135, 229));
    EXPECT_EQ(chart::paletteColor(1, Appearance::Light), QColor(235, 104, 52));
    EXPECT_EQ(chart::paletteColor(7, Appearance::Dark), QColor(230, 103, 103));
    EXPECT_EQ(chart::paletteColor(8, Appearance::Light), chart::neutralColor(Appearance::Light));
    EXPECT_EQ(chart::paletteColor(-1, Appearance::Dark), QColor(90, 89, 85));
    EXPECT_EQ(chart::neutralColor(Appearance::Light), QColor(185, 184, 178));
    EXPECT_EQ(chart::green(), QColor(12, 163, 12));
}

namespace {

// Two weeks across and values from 0 to 10. On a plot of 400 by 100 each week is 200 wide and each
// unit of value 10 high, which the positions in the bar test rely on.
chart::Chart twoWeeks()
{
    chart::Chart c;
    c.x = chart::weekScale(mondays(2));
    c.y = {0, 10};
    return c;
}

} // namespace

TEST(ChartLayout, BarsOfOneWeekStandSideBySideInsideItsSpan)
{
    const chart::Chart c = twoWeeks();
    const QFont font;
    const chart::ChartLayout layout(c, QRectF(0, 0, 400, 100), QFontMetricsF(font));
    // Asserted rather than expected because the fixed numbers below, such as 200 for the end of
    // the first week, hold for exactly this plot.
    ASSERT_EQ(layout.plot(), QRectF(0, 0, 400, 100)); // no labels or legend: the plot is everything

    const QList<QDateTime> weeks = mondays(2);
    const double start = chart::seconds(weeks[0]);
    // After start and end come the value, the bar's place within its week and the number of bars
    // sharing that week: place 0 of 2 here, and place 1 of 2 for the other bar.
    const chart::BarMark opened{start, start + chart::kWeekSeconds, 5, 0, 2, {}, 1, 4};
    const chart::BarMark merged{start, start + chart::kWeekSeconds, 10, 1, 2, {}, 1, 4};
    const QRectF left = layout.barRect(opened);
    const QRectF right = layout.barRect(merged);
    EXPECT_GT(left.left(), 0);                 // a margin before the week's bars
    EXPECT_LT(left.right(), right.left());     // side by side, apart
    EXPECT_LT(right.right(), 200);             // all inside the first week's half
    EXPECT_DOUBLE_EQ(left.width(), right.width());
    EXPECT_DOUBLE_EQ(left.bottom(), 100);      // from the baseline
    EXPECT_DOUBLE_EQ(left.height(), 50);       // half the scale, half the height
    EXPECT_DOUBLE_EQ(right.height(), 100);
    EXPECT_DOUBLE_EQ(layout.barRect({start, start + chart::kWeekSeconds, 0, 0, 2, {}, 1, 4}).height(), 0);

    const chart::PointMark point{middle(weeks[1]), 5, 81, {}, 1};
    // The 81 is the area of the symbol, so its side is the square root, 9, and it reaches 4.5 each
    // way from its centre. The middle of the second week is 1.5 of 2 weeks across, x = 300, and
    // value 5 of 10 is at y = 50.
    EXPECT_EQ(layout.pointRect(point), QRectF(300 - 4.5, 50 - 4.5, 9, 9));
}

TEST(ChartLayout, TimesAndPositionsRoundTripAndLabelsTakeTheirRoom)
{
    chart::Chart c = twoWeeks();
    c.valueTicks = {{0, QStringLiteral("0")}, {10, QStringLiteral("10")}};
    c.timeLabels = chart::weekAxisLabels(mondays(2), kBritish, QTimeZone::utc());
    c.legend = {{QStringLiteral("Opened"), Qt::blue}};
    const QFont font;
    const QFontMetricsF metrics(font);
    const chart::ChartLayout layout(c, QRectF(10, 20, 400, 160), metrics);

    EXPECT_GT(layout.plot().left(), 10 + metrics.horizontalAdvance(QStringLiteral("10")));
    EXPECT_LT(layout.plot().bottom(), layout.legend().top());
    EXPECT_LT(layout.plot().bottom(), layout.timeLabelBaseline());
    // The bounds start at y = 20 and are 160 high, so the legend ends exactly on their lower edge,
    // 180.
    EXPECT_DOUBLE_EQ(layout.legend().bottom(), 180);
    EXPECT_DOUBLE_EQ(layout.yAt(10), layout.plot().top());

    const double t = middle(mondays(2)[1]);
    // Going to a position and back loses a little precision on times of more than a billion
    // seconds, so a millisecond of error is allowed.
    EXPECT_NEAR(*layout.timeAt(layout.xAt(t)), t, 1e-3);
    EXPECT_NEAR(*layout.timeAt(layout.plot().left()), chart::seconds(mondays(1)[0]), 1e-3);

    // With 5 points of width the value labels leave no plot, so a position has no time. timeAt
    // then returns an empty optional instead of dividing by a width that is not there.
    const chart::ChartLayout squeezed(c, QRectF(0, 0, 5, 160), metrics); // narrower than its labels
    EXPECT_FALSE(squeezed.timeAt(3));
    const chart::ChartLayout empty(chart::Chart{}, QRectF(0, 0, 400, 160), metrics);
    EXPECT_FALSE(empty.timeAt(100));
}

TEST(ChartPalette, NamedColoursResolveInTheAppearanceInForceWhenAskedFor)
{
    // The named colours take no appearance argument; they read the process-wide one at each call.
    // The same call to Palette::blue() therefore gives another colour after the override changes,
    // and a stored QColor would not follow it.
    theme::setAppearanceOverride(Appearance::Light);
    EXPECT_EQ(Palette::blue(), QColor(42, 120, 214));
    EXPECT_EQ(Palette::good(), QColor(12, 163, 12));
    theme::setAppearanceOverride(Appearance::Dark);
    EXPECT_EQ(Palette::blue(), QColor(57, 135, 229));
    EXPECT_EQ(Palette::purple(), QColor(144, 133, 233));
    // The fixed ones stay.
    EXPECT_EQ(Palette::green(), QColor(0, 131, 0));
    EXPECT_EQ(Palette::warning(), QColor(250, 178, 25));
    EXPECT_EQ(Palette::bad(), QColor(208, 59, 59));
    EXPECT_EQ(Palette::color(-1), Palette::neutral());
    EXPECT_EQ(Palette::color(8), Palette::neutral());
    EXPECT_EQ(Palette::color(7), Palette::red());
    ASSERT_EQ(Palette::series().size(), 8);
    EXPECT_EQ(Palette::series().first(), Palette::blue());
    theme::setAppearanceOverride(std::nullopt);
}

// n points give n - 1 cubic segments, and fewer than two points give none. A segment holds its end
// and two control points; its start is the end of the segment before, or the first point.
TEST(ChartCurve, CatmullRomPassesThroughEveryPointAndKeepsAStraightLineStraight)
{
    EXPECT_TRUE(chart::catmullRom({}).isEmpty());
    EXPECT_TRUE(chart::catmullRom({QPointF(1, 1)}).isEmpty());

    const QList<QPointF> line{{0, 0}, {3, 3}, {6, 6}};
    const QList<chart::CubicSegment> straight = chart::catmullRom(line);
    ASSERT_EQ(straight.size(), 2);
    EXPECT_EQ(straight[0].end, QPointF(3, 3));
    // On evenly spaced points in a line the control points sit at the thirds: 0 + 3 / 3 = 1 in the
    // first piece, and 6 - 3 / 3 = 5 for the second control point of the last.
    EXPECT_NEAR(straight[0].control1.x(), 1, 1e-9);
    EXPECT_NEAR(straight[0].control1.y(), 1, 1e-9);
    EXPECT_NEAR(straight[1].control2.x(), 5, 1e-9);

    // Uneven points: the curve still meets each one, and a repeated point stays finite.
    const QList<QPointF> uneven{{0, 10}, {1, 0}, {10, 5}, {10, 5}, {20, 0}};
    // The repeated point (10, 5) makes a piece of zero length, where dividing by the distance
    // between the points would give NaN or infinity.
    const QList<chart::CubicSegment> curve = chart::catmullRom(uneven);
    ASSERT_EQ(curve.size(), 4);
    for (qsizetype i = 0; i < curve.size(); ++i) {
        EXPECT_EQ(curve[i].end, uneven[i + 1]);
        EXPECT_TRUE(std::isfinite(curve[i].control1.x()) && std::isfinite(curve[i].control2.y()));
    }
    // Centripetal: the control points stay near their piece, no loop past the short first step.
    EXPECT_LT(curve[0].control2.x(), 1.5);
}

// Both ends move outwards to a multiple of the step, and ends already on one stay, as -3 and 4 do.
// When both values are equal there is no span to divide, so the range opens by a step each way: 7
// becomes 6 to 8.
TEST(ChartScale, ANiceRangeNeedNotStartAtZero)
{
    EXPECT_EQ(chart::niceRange(42, 58), (chart::LinearScale{40, 60}));
    EXPECT_EQ(chart::niceRange(0, 9.5), (chart::LinearScale{0, 10}));
    EXPECT_EQ(chart::niceRange(7, 7, 5, 1), (chart::LinearScale{6, 8}));
    EXPECT_EQ(chart::niceRange(-3, 4), (chart::LinearScale{-3, 4}));
}

// Values grow upwards while y grows downwards: 40 is at y = 200, 60 at y = 0, and each unit takes
// 10 points. 47.5 therefore maps to 125 and back.
TEST(ChartLayout, ValuesAndPositionsRoundTripAndTheScatterHitsStrictlyWithinItsRadius)
{
    chart::Chart c;
    c.x = {0, 1000};
    c.y = {40, 60};
    const chart::ChartLayout layout(c, QRectF(0, 0, 400, 200), QFontMetricsF(QFont()));
    EXPECT_DOUBLE_EQ(layout.yAt(40), 200);
    EXPECT_DOUBLE_EQ(layout.yAt(50), 100);
    EXPECT_NEAR(*layout.valueAt(layout.yAt(47.5)), 47.5, 1e-9);
    // A plot without height cannot turn a position into a value, so the result is empty, as timeAt
    // is for a plot without width.
    EXPECT_FALSE(chart::ChartLayout(chart::Chart{}, QRectF(0, 0, 400, 0), QFontMetricsF(QFont())).valueAt(0));

    const QList<chart::PointMark> points{{500, 50, 40, {}, 1}, {500, 50, 40, {}, 1}, {1000, 60, 40, {}, 1}};
    const QPointF dot = layout.position(500, 50); // (200, 100)
    // The first two points coincide, and the earlier index wins. The radius is 12 and exclusive:
    // 11.9 away hits, exactly 12 does not.
    EXPECT_EQ(chart::nearestPoint(layout, points, dot + QPointF(11.9, 0)), 0);
    EXPECT_EQ(chart::nearestPoint(layout, points, dot + QPointF(12, 0)), std::nullopt);
    // The third point is drawn at (400, 0), so this position is about 5.8 away from it, the square
    // root of 25 + 9.
    EXPECT_EQ(chart::nearestPoint(layout, points, QPointF(395, 3)), 2);
}

// Rows are told apart by index, not by name: "build" appears twice and still gets two bands. Three
// rows share the height of 90 equally, 30 each, and an index past the last gives a null rectangle.
TEST(ChartLayout, CategoryRowsShareThePlotAndRangeBarsStandInTheMiddleOfTheirRow)
{
    chart::Chart c;
    c.x = {0, 10};
    c.rows = {QStringLiteral("build"), QStringLiteral("test"), QStringLiteral("build")};
    const QFont font;
    const QFontMetricsF metrics(font);
    const chart::ChartLayout layout(c, QRectF(0, 0, 400, 90), metrics);
    // Row labels take the leading side as value labels would.
    EXPECT_GT(layout.plot().left(), metrics.horizontalAdvance(QStringLiteral("build")));
    const double left = layout.plot().left();
    const double width = layout.plot().width();
    EXPECT_EQ(layout.rowBand(0), QRectF(left, 0, width, 30));
    EXPECT_EQ(layout.rowBand(2), QRectF(left, 60, width, 30));
    EXPECT_TRUE(layout.rowBand(3).isNull());

    struct Case
    {
        double y;
        std::optional<qsizetype> row;
    };
    // A row owns its upper edge but not its lower one, so 30 belongs to row 1 and 90 to no row.
    // Positions outside the plot and NaN give no row either.
    for (const Case &hit : {Case{0, 0}, Case{29.9, 0}, Case{30, 1}, Case{89.9, 2}, Case{90, std::nullopt},
                            Case{-1, std::nullopt}, Case{std::numeric_limits<double>::quiet_NaN(), std::nullopt}})
        EXPECT_EQ(layout.rowAt(hit.y), hit.row) << hit.y;

    // Row 1 covers y from 30 to 60, hence the centre at 45. The span from 2.5 to 5 on a scale of
    // 10 runs from a quarter to half of the plot's width.
    const QRectF bar = layout.rangeBarRect({1, 2.5, 5, Qt::red, 1, 3});
    EXPECT_DOUBLE_EQ(bar.left(), left + width / 4);
    EXPECT_DOUBLE_EQ(bar.right(), left + width / 2);
    EXPECT_DOUBLE_EQ(bar.center().y(), 45);
    EXPECT_DOUBLE_EQ(bar.height(), 16) << "at most 16 points thick in a 30-point row";
    // A span given backwards is the same span; a row the chart lacks draws nothing.
    EXPECT_EQ(layout.rangeBarRect({1, 5, 2.5, Qt::red, 1, 3}), bar);
    EXPECT_TRUE(layout.rangeBarRect({7, 1, 2, Qt::red, 1, 3}).isNull());

    const chart::ChartLayout rowless(chart::Chart{}, QRectF(0, 0, 400, 90), metrics);
    EXPECT_FALSE(rowless.rowAt(10));
}

// A label is centred on its instant, so one at the very end of the scale would stick out by half
// its width. The plot gives up exactly that much on the right, and takes the room back once the
// label is gone.
TEST(ChartLayout, ALabelAtTheScalesEndKeepsRoomForItsSecondHalf)
{
    chart::Chart c;
    c.x = {0, 10};
    c.timeLabels = {{0, QStringLiteral("0s")}, {10, QStringLiteral("10m")}};
    const QFont font;
    const QFontMetricsF metrics(font);
    const chart::ChartLayout layout(c, QRectF(0, 0, 400, 100), metrics);
    EXPECT_DOUBLE_EQ(layout.plot().right(), 400 - metrics.horizontalAdvance(QStringLiteral("10m")) / 2);
    c.timeLabels.removeLast();
    EXPECT_DOUBLE_EQ(chart::ChartLayout(c, QRectF(0, 0, 400, 100), metrics).plot().right(), 400);
}

TEST(ChartLayout, ALabelCentredNearTheScalesEndStaysInsideTheBounds)
{
    // Labels in the middle of periods: the last one's half past its instant must still fit.
    const QFont font;
    const QFontMetricsF metrics(font);
    const QString wide = QStringLiteral("30 Dec 2026");
    const double half = metrics.horizontalAdvance(wide) / 2;
    struct Case
    {
        double at;
        bool narrows;
    };
    for (const Case &c : {Case{9.9, true}, Case{9.5, true}, Case{5, false}}) {
        // The variable shares its name with the namespace. The uses of chart:: below still compile
        // because a name before :: is looked up among namespaces and types, not variables.
        chart::Chart chart;
        chart.x = {0, 10};
        chart.timeLabels = {{0.5, QStringLiteral("1")}, {c.at, wide}};
        const chart::ChartLayout layout(chart, QRectF(0, 0, 400, 100), metrics);
        // Narrowing the plot also moves the label, so taking off half its width is not the answer.
        // For 9.9 on a scale of 10 the plot width must be (400 - half - left) / 0.99. The small
        // slack absorbs rounding.
        EXPECT_LE(layout.xAt(c.at) + half, 400 + 1e-6) << c.at;
        if (c.narrows)
            EXPECT_DOUBLE_EQ(layout.xAt(c.at) + half, 400) << c.at << ": no wider margin than the label needs";
        else
            EXPECT_DOUBLE_EQ(layout.plot().right(), 400) << c.at << ": a label clear of the edge takes nothing";
    }
}

// The title's rectangle starts at the top of the bounds and is one line of the font high, with the
// plot beginning at or below its end. Without a title the rectangle is empty.
TEST(ChartLayout, AValueAxisTitleTakesALineAboveThePlot)
{
    chart::Chart c = twoWeeks();
    const QFont font;
    const QFontMetricsF metrics(font);
    c.valueAxisTitle = QStringLiteral("Days in progress");
    const chart::ChartLayout titled(c, QRectF(0, 0, 400, 100), metrics);
    EXPECT_EQ(titled.valueAxisTitle().top(), 0);
    EXPECT_DOUBLE_EQ(titled.valueAxisTitle().height(), metrics.height());
    EXPECT_GE(titled.plot().top(), titled.valueAxisTitle().bottom()) << "the title never lies over the plot";
    c.valueAxisTitle.clear();
    EXPECT_TRUE(chart::ChartLayout(c, QRectF(0, 0, 400, 100), metrics).valueAxisTitle().isEmpty());
}

// Labels are placed in the order given, and results keep that order, so callers can match them by
// index. The second asks for y from 98 to 112 and the first holds 100 to 114; the later one gives
// way, moving up until it ends above 100 and keeping its left edge.
TEST(ChartAnnotations, ARuleLabelThatWouldCoverAnotherMovesAboveIt)
{
    // The 50% and 85% labels of rules two points apart, and one far below both.
    const QList<QRectF> asked{QRectF(10, 100, 200, 14), QRectF(10, 98, 120, 14), QRectF(10, 200, 80, 14)};
    const QList<QRectF> placed = chart::stackedAnnotations(asked);
    ASSERT_EQ(placed.size(), 3);
    EXPECT_EQ(placed[0], asked[0]) << "the first stays where it was asked";
    EXPECT_FALSE(placed[1].intersects(placed[0]));
    EXPECT_LT(placed[1].bottom(), placed[0].top());
    EXPECT_EQ(placed[1].left(), asked[1].left());
    EXPECT_EQ(placed[2], asked[2]) << "a label clear of the others keeps its place";
}
