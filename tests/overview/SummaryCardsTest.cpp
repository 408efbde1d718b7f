/*
 * Pins down the wording of the summary cards: headings, empty, loading and error texts, and the
 * investments line with its percentages. The functions are called directly with plain values, so
 * no widget is involved.
 */
#include "overview/SummaryCards.h"

#include <gtest/gtest.h>

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

// Four is the limit: up to there the heading stays plain, and at five it gives both the number
// listed and the total.
TEST(SummaryCardsTest, TheAttentionHeadingSaysWhenItListsOnlyTheFirstFour)
{
    EXPECT_EQ(summarycards::attentionHeading(1), QStringLiteral("Needs attention"));
    EXPECT_EQ(summarycards::attentionHeading(4), QStringLiteral("Needs attention"));
    EXPECT_EQ(summarycards::attentionHeading(5), QStringLiteral("Needs attention · top 4 of 5"));
}

// A positive window is a rolling number of days and reads "the last 30 days"; the negative values
// used here select named periods, which take no article.
TEST(SummaryCardsTest, WindowPhrasesTakeAnArticleOnlyWhenRolling)
{
    EXPECT_EQ(summarycards::noRunsText(MetricsWindow{30}), QStringLiteral("No workflow runs in the last 30 days."));
    EXPECT_EQ(summarycards::noRunsText(MetricsWindow{-1}), QStringLiteral("No workflow runs in this month."));
    EXPECT_EQ(summarycards::noRunsText(MetricsWindow{-6}), QStringLiteral("No workflow runs in last year."));
    EXPECT_EQ(summarycards::fetchingIssuesText(MetricsWindow{-3}), QStringLiteral("Fetching issues for this quarter."));
    EXPECT_EQ(summarycards::actionsErrorText(QStringLiteral("Network error")),
              QStringLiteral("Couldn't load workflow runs: Network error"));
    EXPECT_EQ(summarycards::investmentsErrorText(QStringLiteral("x")), QStringLiteral("Couldn't load issues: x"));
}

// The summary comes back as separate pieces, and the categorised share is one of them only if
// something was completed.
TEST(SummaryCardsTest, TheInvestmentsSummaryLine)
{
    struct Case
    {
        const char *name;
        qint64 completed;
        qint64 uncategorised;
        qint64 inProgress;
        QStringList expected;
    };
    // The share is the completed issues that are not uncategorised: for 8 and 2 it is (8 - 2) / 8
    // = 75%. With 0 completed there is nothing to divide by and the piece is dropped. The case of
    // one also covers the singular "issue".
    const Case cases[] = {
        {"nothing completed", 0, 0, 3,
         {QStringLiteral("0 issues completed"), QStringLiteral("· 3 in progress now")}},
        {"one", 1, 0, 0,
         {QStringLiteral("1 issue completed"), QStringLiteral("· 100% categorised"), QStringLiteral("· 0 in progress now")}},
        {"all uncategorised", 4, 4, 1,
         {QStringLiteral("4 issues completed"), QStringLiteral("· 0% categorised"), QStringLiteral("· 1 in progress now")}},
        {"some", 8, 2, 5,
         {QStringLiteral("8 issues completed"), QStringLiteral("· 75% categorised"), QStringLiteral("· 5 in progress now")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InvestmentsCardContent content;
        content.completed = c.completed;
        content.uncategorised = c.uncategorised;
        content.inProgress = c.inProgress;
        EXPECT_EQ(summarycards::investmentsSummary(content, english), c.expected);
    }
    // A total of 0 is raised to 1 before dividing, so 1 of 0 gives 100%, while 1 of 4 gives 25%.
    InvestmentRow row{QStringLiteral("Features"), 0, 1, {}};
    EXPECT_EQ(summarycards::investmentShare(row, 1, english), QStringLiteral("100%"));
    EXPECT_EQ(summarycards::investmentShare(row, 0, english), QStringLiteral("100%")) << "divided by at least one";
    row.count = 1;
    EXPECT_EQ(summarycards::investmentShare(row, 4, english), QStringLiteral("25%"));
}

} // namespace
