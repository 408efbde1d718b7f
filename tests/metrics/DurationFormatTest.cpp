// Duration texts: the unit thresholds, rounding (halves away from zero for seconds and minutes, to
// the even digit for hours and days) and the locale's separators.
#include "metrics/DurationFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Passed in explicitly so that the expected texts do not depend on the machine's own locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(DurationFormatTest, EachUnitFromItsThreshold)
{
    // The pairs sit on both sides of each switch. 59.5 seconds rounds up to 60 and so already
    // reads as 1m, while 3570 seconds is 59.5 minutes and reads 60m, because hours start only at
    // 3600. The decimal goes away from ten hours and from ten days on, and negative input, even
    // infinite, gives 0s.
    const QList<QPair<double, const char *>> cases{
        {0, "0s"},          {-12, "0s"},       {29.5, "30s"},       {59.4, "59s"},     {59.5, "1m"},
        {89, "1m"},         {90, "2m"},        {3569, "59m"},       {3570, "60m"},     {3599, "60m"},
        {3600, "1.0h"},     {5400, "1.5h"},    {35999, "10.0h"},    {36000, "10h"},    {172799, "48h"},
        {172800, "2.0d"},   {863999, "10.0d"}, {864000, "10d"},     {1234.0 * 86400, "1,234d"},
        {-std::numeric_limits<double>::infinity(), "0s"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds, english), QString::fromUtf8(text)) << seconds;
}

TEST(DurationFormatTest, ATieOfHoursOrDaysGoesToTheEvenDigit)
{
    // 4500 ÷ 3600 is 1.25, which a double holds exactly, so this is a true tie; rounding halves
    // away from zero would give 1.3h.
    EXPECT_EQ(formatDuration(4500, english), QStringLiteral("1.2h")) << "1.25 hours";
    EXPECT_EQ(formatDuration(4500 + 3600, english), QStringLiteral("2.2h")) << "2.25 hours";
    EXPECT_EQ(formatDuration(90000, english), QStringLiteral("25h")) << "25 hours exactly";
    EXPECT_EQ(formatDuration(22.5 * 3600, english), QStringLiteral("22h")) << "22.5 hours";
    EXPECT_EQ(formatDuration(23.5 * 3600, english), QStringLiteral("24h")) << "23.5 hours";
    EXPECT_EQ(formatDuration(3.75 * 86400, english), QStringLiteral("3.8d"));
}

TEST(DurationFormatTest, HoursAndDaysUseTheLocalesSeparatorsSecondsAndMinutesDoNot)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(formatDuration(5400, german), QStringLiteral("1,5h"));
    EXPECT_EQ(formatDuration(2.5 * 86400, german), QStringLiteral("2,5d"));
    EXPECT_EQ(formatDuration(1234.0 * 86400, german), QStringLiteral("1.234d"));
    EXPECT_EQ(formatDuration(42, german), QStringLiteral("42s"));
    EXPECT_EQ(formatDuration(1500, german), QStringLiteral("25m"));
}

TEST(DurationFormatTest, TheDefaultIsTheCurrentLocale)
{
    // The default locale is shared by the whole process, so it is saved here and put back at the
    // end. A failed EXPECT_EQ does not leave the test, so the restore still runs.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(formatDuration(5400), QStringLiteral("1,5h"));
    QLocale::setDefault(before);
}

} // namespace
