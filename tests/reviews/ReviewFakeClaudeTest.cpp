// The stand-in `claude` playing a reviewer: started as a review session starts it, its reply ends
// with the fenced json block, which the transcript's reader turns into the review's findings.

#include "reviews/ReviewRecords.h"
#include "sessions/TranscriptReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(ReviewerStandIn, EndsItsReplyWithTheFindings)
{
    QTemporaryDir root;
    for (const char *name : {"home", "work", "fake"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(name)));
    QFile review(root.filePath(QStringLiteral("fake/review")));
    ASSERT_TRUE(review.open(QIODevice::WriteOnly));
    review.write(R"({"summary": "Solid change.", "verdict": "request_changes",
 "findings": [{"path": "src/io.c", "line": 2, "severity": "major", "comment": "Check the read", "suggestion": "if (n < 0) return;"}]})");
    // Closed before the process starts, so the buffered text is on disk when the child reads it.
    review.close();

    const PullRequestReference pull{QStringLiteral("acme"), QStringLiteral("PR_42"), 42, QStringLiteral("Fix login"), QStringLiteral("acme/api"),
                                    QUrl(QStringLiteral("https://github.com/acme/api/pull/42"))};
    // Chosen here and passed as --session-id, because the transcript's file is named after it and
    // has to be found without asking the process.
    const QString id = QStringLiteral("0f0e0d0c-1111-4222-8333-444455556666");
    QProcess claude;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Moves the home folder under the temporary one, so the transcript lands there and not in the
    // home of whoever runs the test.
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("FAKE_CLAUDE_SESSION"), QStringLiteral("default"));
    environment.insert(QStringLiteral("FAKE_CLAUDE_DIR"), root.filePath(QStringLiteral("fake")));
    // QProcess changes the child's directory but not this variable, which would still name the
    // test's own directory.
    environment.remove(QStringLiteral("PWD"));
    claude.setProcessEnvironment(environment);
    claude.setWorkingDirectory(root.filePath(QStringLiteral("work")));
    // Runs in the child between fork and exec. A session of its own has no controlling terminal,
    // so the child can't reach the terminal the tests run in.
    claude.setChildProcessModifier([] { ::setsid(); });
    // As a review session starts it: without the editing tools, the reviewer's prompt first.
    claude.start(QStringLiteral(DOVRIN_FAKE_CLAUDE),
                 {QStringLiteral("--session-id"), id, QStringLiteral("--disallowedTools"), QStringLiteral("Edit,MultiEdit,Write,NotebookEdit"),
                  reviews::reviewerPrompt(pull, reviews::reviewFolderName(pull))});
    ASSERT_TRUE(claude.waitForStarted());
    // Written at once without waiting for the reply: the line stays in the pipe until the child
    // reads its input.
    claude.write("/exit\n");
    ASSERT_TRUE(claude.waitForFinished(60000));
    ASSERT_EQ(claude.exitCode(), 0) << claude.readAllStandardError().constData();

    QString project = root.filePath(QStringLiteral("work"));
    // The transcript's folder is the working directory with each slash and dot turned into a dash:
    // /tmp/t.Ab/work becomes -tmp-t-Ab-work. A different spelling here would look for a file that
    // isn't there.
    project.replace(u'/', u'-').replace(u'.', u'-');
    TranscriptFile transcript(root.filePath(QStringLiteral("home/.claude/projects/")) + project + u'/' + id + QStringLiteral(".jsonl"));
    ASSERT_TRUE(transcript.follow());
    const std::optional<SessionTranscript::ReviewResult> result = transcript.summary().reviewResultFromReply();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summary, QStringLiteral("Solid change."));
    EXPECT_EQ(result->verdict, QStringLiteral("request_changes"));
    ASSERT_EQ(result->findings.size(), 1);
    // The key is path, line and comment joined by colons; severity and suggestion take no part in
    // it.
    EXPECT_EQ(result->findings.first().decisionKey(), QStringLiteral("src/io.c:2:Check the read"));
    EXPECT_EQ(result->findings.first().suggestion, QStringLiteral("if (n < 0) return;"));
    ASSERT_FALSE(transcript.summary().events.isEmpty());
    EXPECT_EQ(transcript.summary().events[1].text, QStringLiteral("gh pr diff 42"));
}

} // namespace
