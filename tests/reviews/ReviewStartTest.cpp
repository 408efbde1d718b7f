// Starting a review: one session per pull request, made as a reviewer in the harness checkout with
// its prompt, brief and branch; found again on every later start.

#include "reviews/ReviewStart.h"

#include "foundation/Files.h"
#include "platform/Preferences.h"
#include "reviews/ReviewRecords.h"
#include "sessions/SessionScript.h"
#include "sessions/SessionStore.h"

#include <gtest/gtest.h>

namespace {

HarnessConfig harnessOf(const QString &repo)
{
    HarnessConfig harness;
    harness.repo = repo;
    return harness;
}

PullRequestReference pull()
{
    return {QStringLiteral("acme"), QStringLiteral("PR_42"), 42, QStringLiteral("Fix login"), QStringLiteral("acme/api"),
            QUrl(QStringLiteral("https://github.com/acme/api/pull/42"))};
}

TEST(ReviewStart, MakesOneReviewerPerPullRequest)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const HarnessConfig harness = harnessOf(QStringLiteral("acme/harness"));
    const CodeSession made = reviews::startReview(store, pull(), harness, QStringLiteral("/home/u/harness"));

    EXPECT_EQ(made.repo, QStringLiteral("acme/harness"));
    EXPECT_EQ(made.issue.repo, QStringLiteral("acme/api"));
    EXPECT_EQ(made.reviewOf, pull());
    EXPECT_EQ(made.branch, QStringLiteral("review-api-42"));
    EXPECT_EQ(made.role, QStringLiteral("Review"));
    EXPECT_TRUE(made.isReviewer);
    EXPECT_EQ(made.harnessRepo, QStringLiteral("acme/harness"));
    EXPECT_EQ(made.harnessPath, QStringLiteral("/home/u/harness"));
    EXPECT_EQ(made.pullRequests, QList<QUrl>{pull().url});
    EXPECT_EQ(made.prompt, reviews::reviewerPrompt(pull(), QStringLiteral("review-api-42")));
    // No team prompts are loaded: no instructions, and the first prompt is the reviewer's alone.
    EXPECT_EQ(made.instructions, std::nullopt);
    EXPECT_FALSE(made.reviewDraft);
    EXPECT_EQ(store.selectedTab(), made.id);
    EXPECT_EQ(files::readFile(SessionStore::sessionFolder(made.id) + QStringLiteral("/brief.md")),
              QByteArray("# Review of acme/api#42: Fix login\n\nhttps://github.com/acme/api/pull/42\n"));

    // The reviewer keeps Bash and still asks before it runs anything: it is started without the
    // editing tools and with no permission bypassed or tool allowed ahead.
    const QString flags = sessions::claudeExtraFlags(made, std::nullopt);
    EXPECT_EQ(flags, QStringLiteral(" --disallowedTools 'Edit,MultiEdit,Write,NotebookEdit'"));
    for (const QString &never : {QStringLiteral("dangerously"), QStringLiteral("--allowedTools"), QStringLiteral("bypassPermissions"),
                                 QStringLiteral("--permission-mode")})
        EXPECT_FALSE(flags.contains(never)) << never.toStdString();

    // Archived, the session is still the pull request's: starting again opens it unchanged.
    store.updateSession(made.id, [](CodeSession &s) { s.archivedAt = QDateTime::currentDateTimeUtc(); });
    store.closeTab(made.id);
    const CodeSession again = reviews::startReview(store, pull(), harnessOf(QStringLiteral("acme/other")), QStringLiteral("/x"));
    EXPECT_EQ(again.id, made.id);
    EXPECT_EQ(again.harnessRepo, QStringLiteral("acme/harness"));
    EXPECT_TRUE(again.archivedAt);
    EXPECT_EQ(store.sessions().size(), 1);
    EXPECT_EQ(store.selectedTab(), made.id);
}

TEST(ReviewStart, TheSetupProblemNamesWhatIsMissing)
{
    Preferences preferences;
    HarnessSettings none;
    EXPECT_EQ(reviews::setupProblem(none, pull(), preferences),
              QStringLiteral("Reviews run in the org's harness. Pick or create it in the org's Settings, under Harness."));
    HarnessSettings one;
    one.harness = harnessOf(QStringLiteral("acme/harness"));
    EXPECT_EQ(reviews::setupProblem(one, pull(), preferences), std::nullopt);
    preferences.setValue(QStringLiteral("sessionsConnect"), QStringLiteral("ssh box"));
    EXPECT_EQ(reviews::setupProblem(one, pull(), preferences),
              QStringLiteral("Sessions run on your server. Set where acme/harness is checked out there in the org's Settings, under Harness."));
    EXPECT_EQ(reviews::checkoutPath(QStringLiteral("acme"), *one.harness, preferences), std::nullopt);
    HarnessSettings two = one;
    two.otherHarnesses.append(harnessOf(QStringLiteral("acme/second")));
    EXPECT_EQ(reviews::setupProblem(two, pull(), preferences), std::nullopt);
}

} // namespace
