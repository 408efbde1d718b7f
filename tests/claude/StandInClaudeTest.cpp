// The stand-in `claude` as the demo runs it: session playing is on for every run there, yet a
// one-shot run (Ask, triage) answers once, in the shape its prompt asks for.
#include "claude/ClaudeRunner.h"
#include "claude/Triage.h"

#include "FakeClaude.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

using namespace triage;

namespace {

// Sets the four members the tests tell issues apart by and leaves the rest at their defaults.
IssueRecord issue(QString id, QString repo, qint64 number, QString title)
{
    IssueRecord record;
    record.id = std::move(id);
    record.repo = std::move(repo);
    record.number = number;
    record.title = std::move(title);
    return record;
}

// Both callbacks return an empty optional, so the runner is handed neither a connect command nor a
// model name.
claude::ClaudeRunner localRunner()
{
    return claude::ClaudeRunner({.connectCommand = [] { return std::optional<QString>(); },
                                 .model = [] { return std::optional<QString>(); }});
}

//! The transcripts a played session would have left under the test's home.
QStringList transcripts()
{
    // A missing .claude folder gives an empty list, not an error. QDirIterator promises no order,
    // so callers compare the result with an empty list or look only at its size.
    QStringList found;
    QDirIterator files(QDir::homePath() + QStringLiteral("/.claude"), {QStringLiteral("*.jsonl")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

class StandInClaudeTest : public ::testing::Test
{
protected:
    // Declared first, so it exists before the variable is set and the runner is made, and it is
    // destroyed after both.
    FakeClaude fake;
    // As scripts/demo sets it.
    ScopedEnvironment session{"FAKE_CLAUDE_SESSION", QByteArray("1")};
    claude::ClaudeRunner runner = localRunner();
};

} // namespace

TEST_F(StandInClaudeTest, TriageGetsOneSuggestionPerIssueThatMatchesThem)
{
    // One category has details and the other has none, so the prompt is built from both forms.
    InvestmentCategory bugs;
    bugs.name = QStringLiteral("Bugs");
    bugs.details = QStringLiteral("Things that broke");
    InvestmentCategory features;
    features.name = QStringLiteral("Features");
    // P0 and S come first in their lists, and those are the values expected of every suggestion
    // below.
    const QList<BoardField> fields{{QStringLiteral("Priority"), QStringLiteral("SINGLE_SELECT"), {"P0", "P1", "P2"}},
                                   {QStringLiteral("Size"), QStringLiteral("SINGLE_SELECT"), {"S", "M", "L"}}};
    // The first title carries quotes and a colon, which the reply must survive as JSON. The last
    // two issues share number 30, so only the repository can tell I_30 from I_31.
    const QList<IssueRecord> issues{issue("I_12", "acme/api", 12, "Login \"fails\": sometimes"),
                                    issue("I_30", "acme/web", 30, "Speed up search"),
                                    issue("I_31", "acme/api", 30, "Same number, other repository")};
    // The description has a "###" heading of its own, the mark that also opens an issue's block.
    // If "### Steps" were taken for an issue, the reply would hold more than three suggestions and
    // the dropped count would not be 0.
    QStringList blocks;
    for (const IssueRecord &record : issues)
        blocks.append(issueBlock(record, QStringLiteral("### Steps\nOpen the page.")));

    claude::RunRequest request;
    request.prompt = triagePrompt(fields, {bugs, features}, blocks);
    // Blocks until the run is over, so the reply is whole when it is decoded.
    const QString reply = async::runToCompletion(runner.run(request));

    EXPECT_TRUE(fake.arguments().contains(QStringLiteral("-p")));
    const std::optional<QList<Suggestion>> suggestions = decodeSuggestions(reply);
    // Fatal, because the optional is dereferenced on the next line. The raw reply is printed to
    // show what could not be decoded.
    ASSERT_TRUE(suggestions) << reply.toStdString();
    const Matched matched = matchSuggestions(*suggestions, issues);
    EXPECT_EQ(matched.dropped, 0) << reply.toStdString();
    // Three keys prove that both issues numbered 30 got a suggestion of their own. Matching by
    // number alone could not have told them apart.
    EXPECT_EQ(matched.byIssue.keys(), (QStringList{"I_12", "I_30", "I_31"}));
    for (const Suggestion &suggestion : matched.byIssue) {
        EXPECT_EQ(suggestion.fields.value(QStringLiteral("Priority")), u"P0") << "an option that was offered";
        EXPECT_EQ(suggestion.fields.value(QStringLiteral("Size")), u"S");
        EXPECT_EQ(suggestion.category, QStringLiteral("Bugs"));
        // The reason is optional too, so it is tested for presence before it is read.
        EXPECT_TRUE(suggestion.why && !suggestion.why->isEmpty());
    }
    EXPECT_EQ(transcripts(), QStringList{}) << "no session was played";
}

TEST_F(StandInClaudeTest, AskGetsAnAnswerNotASessionTranscript)
{
    claude::RunRequest request;
    request.prompt = QStringLiteral("You're answering questions about the engineering org acme.\n\nQuestion: Who's off?");
    request.files = {{QStringLiteral("README.md"), QByteArrayLiteral("# acme")},
                     {QStringLiteral("issues.json"), QByteArrayLiteral("[]")}};
    request.workspace = QStringLiteral("dovrin-ask-acme-1a2b3c4d");
    request.allowedTools = {QStringLiteral("Read"), QStringLiteral("Grep"), QStringLiteral("Glob")};
    // A session id alone must not start a played session: the run has one and still leaves no
    // transcript.
    request.sessionId = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001");
    const QString reply = async::runToCompletion(runner.run(request));

    EXPECT_EQ(reply.trimmed(), u"I read README.md issues.json and found what you asked about in README.md.");
    // The prompt travels by standard input and arrives unchanged, blank line included.
    EXPECT_EQ(fake.standardInput(), request.prompt);
    EXPECT_EQ(transcripts(), QStringList{}) << "no session was played";
}

// The counterpart of the two tests above: without "-p", and with the prompt as an argument, the
// same variable does lead to a session. It also shows that transcripts() can find one, so the
// empty lists above mean something.
TEST_F(StandInClaudeTest, AnInteractiveRunStillPlaysASession)
{
    QProcess claude;
    claude.setWorkingDirectory(fake.folder(QStringLiteral("empty")));
    // QProcess passes on this process's environment, which is how the fixture's variable reaches
    // the program.
    claude.start(fake.binFolder() + QStringLiteral("/claude"),
                 {QStringLiteral("--session-id"), QStringLiteral("1a2b3c4d-0000-4000-8000-000000000002"),
                  QStringLiteral("Fix the login")});
    ASSERT_TRUE(claude.waitForStarted());
    // Ends the session. Without it, the program could wait for more input until the 60 seconds run
    // out.
    claude.write("/exit\n");
    claude.closeWriteChannel();
    ASSERT_TRUE(claude.waitForFinished(60000));
    // The banner shows the first eight characters of the session id.
    EXPECT_TRUE(claude.readAllStandardOutput().startsWith("Claude Code (stand-in) · session 1a2b3c4d"));
    EXPECT_EQ(transcripts().size(), 1);
}

TEST_F(StandInClaudeTest, RefusesOptionsTheRealProgramDoesNot)
{
    // Each row is a full argument list with the exit code it must give.
    const struct
    {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        // What Dovrin passes for a question, a triage and a session.
        {{"-p", "--output-format", "text", "--allowedTools", "Read,Grep,Glob", "--session-id", "x"}, 0},
        {{"-p", "--output-format", "text", "--resume", "x", "--model", "claude-sonnet-5"}, 0},
        {{"-p", "--disallowedTools", "Edit,MultiEdit,Write,NotebookEdit", "--settings", "s.json"}, 0},
        // Misspelt, or not the real program's.
        {{"-p", "--output", "text"}, 1},
        {{"-p", "--allowed-tool", "Read"}, 1},
        {{"-p", "--prompt", "hello"}, 1},
        // A prompt that begins with "-" is an option unless "--" ends the options first.
        {{"-p", "--model", "opus", "- Write tests"}, 1},
        {{"-p", "--model", "opus", "--", "- Write tests"}, 0},
        {{"-p", "--", "--not-an-option"}, 0},
    };
    for (const auto &c : cases) {
        QProcess claude;
        claude.setWorkingDirectory(fake.folder(QStringLiteral("empty")));
        claude.start(fake.binFolder() + QStringLiteral("/claude"), c.arguments);
        ASSERT_TRUE(claude.waitForStarted());
        // No prompt is sent. Closing the channel lets a run that reads standard input see its end
        // instead of waiting.
        claude.closeWriteChannel();
        ASSERT_TRUE(claude.waitForFinished(60000));
        // The joined arguments tell which row failed, as all rows share this line.
        EXPECT_EQ(claude.exitCode(), c.exitCode) << c.arguments.join(u' ').toStdString();
        if (c.exitCode != 0) {
            EXPECT_TRUE(claude.readAllStandardError().startsWith("error: unknown option '"));
        }
    }
}

// Not on the fixture, since that sets the variable to 1. Here it holds the path of a steps file
// for the session to play.
TEST(StandInClaudeSteps, ARunStepRunsInTheWorkingFolderWithTheSessionsFolderAndBranch)
{
    // A harness session's hooks lie in its issue folder; a worktree session's in the worktree itself.
    FakeClaude fake;
    const QString harness = fake.folder(QStringLiteral("harness"));
    const QString issueFolder = harness + QStringLiteral("/.worktrees/12-fix-login");
    ASSERT_TRUE(QDir().mkpath(issueFolder + QStringLiteral("/.dovrin")));
    ASSERT_TRUE(QDir().mkpath(fake.folder(QStringLiteral("steps"))));
    const QString steps = fake.folder(QStringLiteral("steps")) + QStringLiteral("/session");
    QFile file(steps);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The step writes three values, parted by spaces, to a relative path, so where "ran" turns up
    // also proves the working folder.
    file.write("run printf '%s %s %s' \"$PWD\" \"$FOLDER\" \"$BRANCH\" > ran\nsay Done.\n");
    // Closed before the program starts, so the buffered steps are on disk when it reads them.
    file.close();
    const ScopedEnvironment session("FAKE_CLAUDE_SESSION", steps.toUtf8());
    // Folder and branch follow from the settings path. An absolute path gives the folder that
    // holds .dovrin, and its last part, 12-fix-login, as the branch. The relative one gives "."
    // and the name of the working folder, harness.
    const struct
    {
        QString settings;
        QString expected;
    } cases[] = {
        {issueFolder + QStringLiteral("/.dovrin/dovrin-settings.json"), harness + u' ' + issueFolder + QStringLiteral(" 12-fix-login")},
        {QStringLiteral(".dovrin/dovrin-settings.json"), harness + QStringLiteral(" . harness")},
    };
    for (const auto &c : cases) {
        // Otherwise the second row could read the file the first one left and hide a step that
        // never ran.
        QFile::remove(harness + QStringLiteral("/ran"));
        QProcess claude;
        claude.setWorkingDirectory(harness);
        claude.start(fake.binFolder() + QStringLiteral("/claude"),
                     {QStringLiteral("--session-id"), QStringLiteral("1a2b3c4d-0000-4000-8000-000000000003"),
                      QStringLiteral("--settings"), c.settings, QStringLiteral("Fix the login")});
        ASSERT_TRUE(claude.waitForStarted());
        claude.write("/exit\n");
        claude.closeWriteChannel();
        ASSERT_TRUE(claude.waitForFinished(60000));
        QFile ran(harness + QStringLiteral("/ran"));
        ASSERT_TRUE(ran.open(QIODevice::ReadOnly)) << c.settings.toStdString();
        EXPECT_EQ(QString::fromUtf8(ran.readAll()), c.expected) << c.settings.toStdString();
    }
}
