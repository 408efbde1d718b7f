/*
 * Pins the exact wording of the texts made for failing checks, review feedback, comments on a diff
 * and commits. The helpers build one session with only a branch and one that also has a harness
 * path and repo; the harness fields switch the place named in a text from "this worktree" to a
 * folder under .worktrees. Most expected strings are compared whole, line breaks included, so a
 * change of wording must be made here too.
 */
#include "sessions/SessionPrompts.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sessionprompts;
using Check = SessionPullRequest::Check;

namespace {

CodeSession plainSession()
{
    CodeSession session;
    session.branch = QStringLiteral("fix-login");
    return session;
}

CodeSession harnessSession()
{
    CodeSession session = plainSession();
    session.harnessPath = QStringLiteral("~/h");
    session.harnessRepo = QStringLiteral("acme/harness");
    return session;
}

SessionPullRequest pullRequest()
{
    SessionPullRequest pr;
    pr.id = QStringLiteral("PR_kw1");
    pr.number = 42;
    pr.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/42"));
    pr.repo = QStringLiteral("acme/api");
    pr.state = QStringLiteral("OPEN");
    return pr;
}

} // namespace

TEST(WorktreeLabel, ThisWorktreeOrTheHarnessFolder)
{
    EXPECT_EQ(worktreeLabel(QStringLiteral("acme/api"), plainSession()), u"this worktree");
    // The folder is .worktrees, then the branch, then the last part of the repository name, so
    // acme/api and a bare api give the same label.
    EXPECT_EQ(worktreeLabel(QStringLiteral("acme/api"), harnessSession()), u"`.worktrees/fix-login/api`");
    EXPECT_EQ(worktreeLabel(QStringLiteral("api"), harnessSession()), u"`.worktrees/fix-login/api`");
}

TEST(FailingChecksPrompt, NamesEachFailureWithItsLinkAndLogHint)
{
    SessionPullRequest pr = pullRequest();
    // One failure with neither link nor run, one with both, and one passed check: only the two
    // failed ones become bullets, and the log command appears only for the check with run number
    // 77.
    pr.checks = {{QStringLiteral("lint"), Check::State::failed, std::nullopt, std::nullopt},
                 {QStringLiteral("test"), Check::State::failed, QUrl(QStringLiteral("https://ci/1")), 77},
                 {QStringLiteral("build"), Check::State::passed, std::nullopt, std::nullopt}};
    EXPECT_EQ(failingChecksPrompt(pr, harnessSession()),
              QStringLiteral("CI is failing on acme/api#42 (https://github.com/acme/api/pull/42):\n\n"
                             "- lint\n"
                             "- test: https://ci/1 (`gh run view 77 --repo acme/api --log-failed`)\n\n"
                             "Read the failing logs, find the cause and fix it in `.worktrees/fix-login/api`. Run what you "
                             "can locally, then commit and push, and tell me what it was."));
    pr.checks.clear();
    // The text above splits into 6 pieces; without its two bullets 4 are left, so nothing is put
    // in their place.
    EXPECT_EQ(failingChecksPrompt(pr, plainSession()).split(u'\n').size(), 4);
    EXPECT_EQ(failuresKey(pr), u"checks:PR_kw1:");
    pr.checks = {{QStringLiteral("lint"), Check::State::failed, std::nullopt, std::nullopt},
                 {QStringLiteral("test"), Check::State::failed, std::nullopt, std::nullopt}};
    // The key joins the names of the failed checks in list order, so the same failures give the
    // same key.
    EXPECT_EQ(failuresKey(pr), u"checks:PR_kw1:lint,test");
}

TEST(FeedbackPrompt, QuotesEachCommentAndNamesReplies)
{
    // The three items cover a thread with a place and a reply, a review with a state but an empty
    // comment, and an item with neither place nor state.
    const QList<SessionPullRequest::Feedback> items{
        {QStringLiteral("T1"), QStringLiteral("ana"), QStringLiteral("src/app.ts:42"), std::nullopt,
         {{QStringLiteral("ana"), QStringLiteral("a\n\nb"), QUrl()}, {QStringLiteral("bo"), QStringLiteral("ok\r\nsure"), QUrl()}}},
        {QStringLiteral("R1"), QStringLiteral("cy"), std::nullopt, QStringLiteral("changes requested"),
         {{QStringLiteral("cy"), QString(), QUrl()}}},
        {QStringLiteral("R2"), QStringLiteral("di"), std::nullopt, std::nullopt, {{QStringLiteral("di"), QStringLiteral("hm"), QUrl()}}},
    };
    // Quoting splits at \n only: the blank line in ana's comment becomes a bare quote mark, bo's
    // \r stays at the end of its line, and cy's empty comment still gets one quoted line. The
    // first comment of a thread carries the place; the later one reads as a reply.
    EXPECT_EQ(feedbackPrompt(items, pullRequest(), plainSession()),
              QStringLiteral("Review feedback on acme/api#42 (https://github.com/acme/api/pull/42):\n\n"
                             "@ana on `src/app.ts:42`:\n> a\n> \n> b\n@bo replied:\n> ok\r\n> sure\n\n"
                             "@cy (changes requested):\n> \n\n"
                             "@di:\n> hm\n\n"
                             "Address each in this worktree, then commit and push. Tell me what you changed, and "
                             "anything you'd push back on rather than change."));
}

TEST(DiffCommentsPrompt, LocationsCodeAndBodies)
{
    // The code is trimmed and then indented by four spaces in the text; code of nothing but
    // spaces, as in the second comment, leaves that line out. The true in the second comment marks
    // a removed line.
    const QList<DiffComment> comments{
        {QUuid::createUuid(), QStringLiteral("/h/.worktrees/fix-login/api"), QStringLiteral("api"), QStringLiteral("src/a.c"), 7,
         false, QStringLiteral("  int x = 1;\t"), QStringLiteral("Why one?\nReally")},
        {QUuid::createUuid(), QStringLiteral("/h/.worktrees/fix-login/api"), QStringLiteral("api"), QStringLiteral("b.c"), 3, true,
         QStringLiteral("   "), QStringLiteral("Keep this")},
    };
    EXPECT_EQ(diffCommentsPrompt(comments, harnessSession()),
              QStringLiteral("Comments on your changes so far:\n\n"
                             "`.worktrees/fix-login/api/src/a.c:7`\n    int x = 1;\nWhy one?\nReally\n\n"
                             "`.worktrees/fix-login/api/b.c:3` (a line you removed)\nKeep this\n\n"
                             "Address these, then carry on."));
    EXPECT_TRUE(diffCommentsPrompt(comments, plainSession()).contains(u"\n`src/a.c:7`\n"));
    EXPECT_EQ(diffCommentsPrompt({}, plainSession()), u"Comments on your changes so far:\n\nAddress these, then carry on.");
}

TEST(CommitRequest, NamesThePlace)
{
    // Here the folder stands without the backticks that worktreeLabel puts round it.
    EXPECT_EQ(commitRequest(QStringLiteral("api"), harnessSession()),
              u"Commit what's staged in .worktrees/fix-login/api with a clear message. Don't add anything else to the commit.");
    EXPECT_EQ(commitRequest(QStringLiteral("api"), plainSession()),
              u"Commit what's staged in this worktree with a clear message. Don't add anything else to the commit.");
}
