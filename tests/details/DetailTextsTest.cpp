// What the detail blocks say about an item: state words and colours, the line under a linked item,
// the check state, the pills, the earlier-comments link, the branches and repository names.
#include "details/DetailTexts.h"

#include "github/GitHubHosts.h"
#include "platform/Preferences.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace detailtexts;

namespace {

// Every field but the state is fixed, so a test can name the state it is about and expect the same
// reference, acme/web#12, each time.
LinkedItem linked(QString state)
{
    return LinkedItem{QStringLiteral("PR_1"), 12, QStringLiteral("Fix it"), QUrl(QStringLiteral("https://github.com/acme/web/pull/12")),
                      QStringLiteral("acme/web"), std::move(state)};
}

TEST(DetailTexts, StatesReadWithOnlyTheirFirstLetterCapitalised)
{
    EXPECT_EQ(stateWord(QStringLiteral("MERGED")), QStringLiteral("Merged"));
    EXPECT_EQ(stateWord(QStringLiteral("OPEN")), QStringLiteral("Open"));
    // The first letter is raised and all the others are lowered, whatever case they came in. The
    // underscore stays, so an unknown state is still readable.
    EXPECT_EQ(stateWord(QStringLiteral("sOMETHING_ELSE")), QStringLiteral("Something_else"));
    // An empty state has no first letter to raise and has to come back empty.
    EXPECT_EQ(stateWord(QString()), QString());
    EXPECT_EQ(linkedItemLine(linked(QStringLiteral("MERGED"))), QStringLiteral("acme/web#12 \u00b7 Merged"));
    // The number is written without digit grouping, so 12345 does not become 12,345.
    EXPECT_EQ(shortReference(QStringLiteral("owner/web"), 12345), QStringLiteral("owner/web#12345"));
}

TEST(DetailTexts, LinkedItemsArePurpleWhenMergedRedWhenClosedGreenOtherwise)
{
    EXPECT_EQ(linkedStateColor(QStringLiteral("MERGED")), ThemeColor::Purple);
    EXPECT_EQ(linkedStateColor(QStringLiteral("CLOSED")), ThemeColor::Red);
    EXPECT_EQ(linkedStateColor(QStringLiteral("OPEN")), ThemeColor::Green);
    EXPECT_EQ(linkedStateColor(QStringLiteral("closed")), ThemeColor::Green) << "GitHub's words are exact";
    // An unknown state falls through to green like an open one; only the two exact words above get
    // a colour of their own.
    EXPECT_EQ(linkedStateColor(QStringLiteral("DRAFTED")), ThemeColor::Green);
}

TEST(DetailTexts, ChecksArePassingFailingOrRunning)
{
    using State = ItemDetail::CheckState;
    // Five states share three looks: an error reads as a failure, and an expected check as one
    // that is running.
    const struct
    {
        State state;
        const char *text;
        const char *symbol;
        ThemeColor color;
    } cases[] = {{State::Success, "Passing", "checkmark.circle.fill", ThemeColor::Green},
                 {State::Failure, "Failing", "xmark.circle.fill", ThemeColor::Red},
                 {State::Error, "Failing", "xmark.circle.fill", ThemeColor::Red},
                 {State::Pending, "Running", "clock.fill", ThemeColor::Orange},
                 {State::Expected, "Running", "clock.fill", ThemeColor::Orange}};
    for (const auto &c : cases) {
        const ChecksLook look = checksLook(c.state);
        EXPECT_EQ(look.text, QString::fromLatin1(c.text));
        EXPECT_EQ(look.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(look.color, c.color);
    }
}

TEST(DetailTexts, AnIssueIsOpenWithAnAssigneeAndUnassignedWithout)
{
    // A new issue has no assignees, which is all the first two checks need.
    Issue issue;
    EXPECT_EQ(issuePill(issue).text, QStringLiteral("Unassigned"));
    EXPECT_EQ(issuePill(issue).color, ThemeColor::Gray);
    issue.assignees = {Person{QStringLiteral("ada"), std::nullopt, std::nullopt}};
    EXPECT_EQ(issuePill(issue).text, QStringLiteral("Open"));
    EXPECT_EQ(issuePill(issue).color, ThemeColor::Green);

    PullRequest pull;
    // Both fields are set on purpose: being merged is looked at before being a draft, so the pill
    // says Merged. Which time it is does not matter, only that there is one.
    pull.mergedAt = QDateTime::currentDateTimeUtc();
    pull.isDraft = true;
    EXPECT_EQ(pullRequestPill(pull).text, QStringLiteral("Merged"));
    EXPECT_EQ(pullRequestPill(pull).color, ThemeColor::Purple);
}

TEST(DetailTexts, EarlierCommentsAreTheOnesBeyondTheRecent)
{
    ItemDetail detail;
    // Five empty comments are enough, because only their number counts: 7 in all less 5 shown
    // leaves 2 earlier ones.
    detail.recentComments.resize(5);
    detail.commentCount = 7;
    EXPECT_EQ(earlierCommentsText(detail), QStringLiteral("2 earlier comments on GitHub"));
    detail.commentCount = 5;
    // With 5 less 5 nothing is left, so there is no text at all and not a link that says 0.
    EXPECT_EQ(earlierCommentsText(detail), std::nullopt);
    EXPECT_TRUE(isBlank(QStringLiteral("  \n\n \t\r\n")));
    EXPECT_FALSE(isBlank(QStringLiteral("\n\n  text")));
    // A comment without an author gets the name GitHub itself shows for deleted accounts.
    EXPECT_EQ(commentAuthor(Comment{}), QStringLiteral("ghost"));
}

TEST(DetailTexts, BranchesNeedBothNames)
{
    ItemDetail detail;
    detail.headRef = QStringLiteral("feature");
    // With one name missing there is no text, where half of an arrow would mislead.
    EXPECT_EQ(branchText(detail), std::nullopt);
    detail.baseRef = QStringLiteral("main");
    // The arrow points from the head branch to the base, the direction of the merge.
    EXPECT_EQ(branchText(detail), QStringLiteral("feature \u2192 main"));
}

TEST(DetailTexts, RepositoryNamesAndLinks)
{
    EXPECT_EQ(repositoryShortName(QStringLiteral("acme/web")), QStringLiteral("web"));
    EXPECT_EQ(repositoryShortName(QStringLiteral("web")), QStringLiteral("web"));
    // A slash at the end is passed over, so the name is the last part that is not empty. A lone
    // slash has no such part and is returned as it is.
    EXPECT_EQ(repositoryShortName(QStringLiteral("acme/web/")), QStringLiteral("web"));
    EXPECT_EQ(repositoryShortName(QStringLiteral("/")), QStringLiteral("/"));
    // Keeps a value set on the machine that runs the tests from choosing the host, so the links
    // below depend on the preferences alone.
    const ScopedEnvironment noWeb("DOVRIN_GITHUB_WEB_URL", QByteArray());
    Preferences preferences;
    EXPECT_EQ(repositoryUrl(preferences, QStringLiteral("acme/web")), QUrl(QStringLiteral("https://github.com/acme/web")));
    EXPECT_EQ(repositoryUrl(preferences, QString()), std::nullopt);
    // The same Preferences object is used again: the address is looked up at each call, so a
    // changed setting shows in the next link.
    preferences.setValue(github::webUrlSetting, QStringLiteral("https://ghe.example.com"));
    EXPECT_EQ(repositoryUrl(preferences, QStringLiteral("acme/web")), QUrl(QStringLiteral("https://ghe.example.com/acme/web")));
}

} // namespace
