// The stand-in `claude` playing a session: where it writes its transcript, the hooks it runs with
// their input, the terminal messages they print, prompts and answers read a line at a time, and
// the transcript it writes as the reader takes it in.
#include "sessions/TranscriptReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Passed to --session-id and --resume and used as the transcript's file name, so a new run and a
// resumed one meet in the same file.
const QString kSessionId = u"0f0e0d0c-1111-4222-8333-444455556666"_qs;

// Four folders under one temporary root keep a run away from the user's own files: home serves as
// HOME, work is the working directory, session receives what the hooks write, and fake is passed
// in FAKE_CLAUDE_DIR.
class FakeClaudeSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders come first: the hooks redirect into session, and a shell redirection doesn't
        // create a missing folder.
        for (const char *name : {"home", "work", "session", "fake"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromUtf8(name)));
        writeFile(u"settings.json"_qs, settings());
    }

    QString folder(const QString &name) const { return m_root.path() + u'/' + name; }
    QString transcriptPath() const
    {
        QString project = folder(u"work"_qs);
        project.replace(u'/', u'-').replace(u'.', u'-');
        return folder(u"home"_qs) + u"/.claude/projects/"_qs + project + u'/' + kSessionId + u".jsonl"_qs;
    }
    // A file that can't be opened reads as an empty string, so a test that cares about presence
    // checks for the file itself.
    QString readFile(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(folder(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Hooks as a session's settings file has them: state words and terminal messages, the prompt
    // mark, and every hook's input kept in a log.
    QByteArray settings() const
    {
        // Goes into shell commands and JSON strings as it is, without quoting, so the temporary
        // root's path must contain no spaces, quotes or backslashes.
        const QByteArray session = folder(u"session"_qs).toUtf8();
        // The word is written to the state file first and sent to the terminal second, so whoever
        // has seen the message can already read the word from the file. The doubled backslash is
        // for JSON: the shell gets \033, which printf turns into the escape byte. The closing exit
        // 0 lets the hook succeed where there is no terminal to write to.
        const auto state = [&](const char *word) {
            return R"({"type":"command","command":"printf )" + QByteArray(word) + " > " + session
                + R"(/state 2>/dev/null; printf '\\033]7777;state:)" + word
                + R"(\\007' > /dev/tty 2>/dev/null; exit 0"})";
        };
        // cat copies the hook's standard input to the log and echo ends it with a line break, so
        // the inputs of successive hooks don't run together.
        const QByteArray log = R"({"type":"command","command":"cat >> )" + session + R"(/hooks.log; echo >> )"
            + session + R"(/hooks.log"})";
        // The log is attached to SessionStart and to PostToolUse for Bash, nowhere else.
        // PostToolUse has two matchers: the one for * sets the state after any tool, while the one
        // for Bash adds the log and the "changed" message.
        return R"({"hooks":{"SessionStart":[{"hooks":[)" + state("idle") + "," + log + R"(]}],)"
            + R"("UserPromptSubmit":[{"hooks":[{"type":"command","command":"touch )" + session + R"(/started"},)"
            + state("working") + R"(]}],)"
            + R"("PostToolUse":[{"matcher":"*","hooks":[)" + state("working") + R"(]},{"matcher":"Bash","hooks":[)" + log
            + R"(,{"type":"command","command":"printf '\\033]7777;changed\\007' > /dev/tty 2>/dev/null; exit 0"}]}],)"
            + R"("PreToolUse":[{"matcher":"AskUserQuestion","hooks":[)" + state("needs-you") + R"(]}],)"
            + R"("Stop":[{"hooks":[)" + state("idle") + R"(]}],)"
            + R"("SessionEnd":[{"hooks":[)" + state("exited") + "]}]}}";
    }

    // The session argument is either the name of a built-in session, "default", or the path of a
    // file with one. The child gets a session of its own through setsid; without it, /dev/tty
    // would reach the terminal the tests were started from.
    void start(QProcess &process, const QString &session, const QStringList &arguments,
               const QString &program = QStringLiteral(DOVRIN_FAKE_CLAUDE)) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_qs, folder(u"home"_qs));
        environment.insert(u"FAKE_CLAUDE_SESSION"_qs, session);
        environment.insert(u"FAKE_CLAUDE_DIR"_qs, folder(u"fake"_qs));
        // The inherited PWD would still name the folder the tests were started in, while the
        // expected transcript path is derived from work.
        environment.remove(u"PWD"_qs);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder(u"work"_qs));
        // No terminal of its own, so the hooks' terminal messages come out on standard output.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Returns what was read so far, also when the wanted bytes never came, so the caller has to
    // check the result. The 20 seconds start again with each portion that arrives. Output returned
    // here is consumed and won't show up in a later read.
    static QByteArray waitForOutput(QProcess &process, const QByteArray &wanted)
    {
        QByteArray output;
        while (!output.contains(wanted) && process.waitForReadyRead(20000))
            output += process.readAllStandardOutput();
        return output;
    }

    // Tool events are represented by the tool's name and others by their text, so one list shows
    // the order of both.
    QStringList eventTexts(const SessionTranscript &summary) const
    {
        QStringList out;
        for (const auto &event : summary.events)
            out.push_back(event.kind.isTool() ? event.kind.toolName : event.text);
        return out;
    }

    QTemporaryDir m_root;
};

TEST_F(FakeClaudeSession, PlaysASessionAndRunsItsHooks)
{
    QProcess claude;
    start(claude, u"default"_qs,
          {u"--session-id"_qs, kSessionId, u"--settings"_qs, folder(u"settings.json"_qs), u"Fix the login bug"_qs});
    claude.write("Thanks\n/exit\n");
    ASSERT_TRUE(claude.waitForFinished(60000));
    EXPECT_EQ(claude.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(claude.exitCode(), 0) << claude.readAllStandardError().constData();

    const QByteArray output = claude.readAllStandardOutput();
    // The SessionStart hook comes before any other output, so its message has to be at the very
    // start.
    EXPECT_TRUE(output.startsWith("\x1b]7777;state:idle\x07")) << output.constData();
    EXPECT_TRUE(output.contains("\x1b]7777;state:working\x07"));
    EXPECT_TRUE(output.contains("\x1b]7777;state:exited\x07"));
    EXPECT_TRUE(output.contains("> Fix the login bug"));

    // Every state hook overwrites the file, so what remains is the word from SessionEnd, the last
    // one to run.
    EXPECT_EQ(readFile(folder(u"session/state"_qs)), u"exited"_qs);
    EXPECT_TRUE(QFile::exists(folder(u"session/started"_qs)));
    const QString hooks = readFile(folder(u"session/hooks.log"_qs));
    EXPECT_TRUE(hooks.contains(u"\"hook_event_name\":\"SessionStart\""_qs)) << hooks.toStdString();
    EXPECT_TRUE(hooks.contains(u"\"source\":\"startup\""_qs));
    EXPECT_TRUE(hooks.contains(u"\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"npm test\"}"_qs));
    EXPECT_TRUE(hooks.contains(u"\"transcript_path\":\""_qs + transcriptPath() + u'"'));
    EXPECT_FALSE(hooks.contains(u"\"tool_name\":\"Read\""_qs)); // the Bash hook's matcher holds

    ASSERT_TRUE(QFile::exists(transcriptPath()));
    TranscriptFile transcript(transcriptPath());
    EXPECT_TRUE(transcript.follow());
    const SessionTranscript &summary = transcript.summary();
    EXPECT_EQ(eventTexts(summary),
              (QStringList{u"Fix the login bug"_qs, u"Read"_qs,
                           u"I have read the brief. Plan: fix the failing check, then run the tests."_qs, u"Bash"_qs,
                           u"The tests pass. Over to you."_qs, u"Thanks"_qs, u"Noted."_qs}));
    ASSERT_TRUE(summary.lastCheck);
    EXPECT_EQ(summary.lastCheck->command, u"npm test"_qs);
    EXPECT_TRUE(summary.lastCheck->passed);
    EXPECT_DOUBLE_EQ(summary.costUSD, 0.5); // one run: its newest figure
    EXPECT_EQ(summary.model, u"claude-sonnet-4-5-20250929"_qs);
    EXPECT_EQ(summary.contextTokens, 16206);
    EXPECT_EQ(summary.lastReply, u"Noted."_qs);
    // Both tool calls, Read and Bash, have had their results by now.
    EXPECT_FALSE(summary.pendingToolEvent());
    EXPECT_GE(summary.workingSeconds, 0);
    EXPECT_TRUE(summary.lastActivity);

    // Resumed, it goes on in the same transcript.
    QProcess resumed;
    start(resumed, u"default"_qs, {u"--resume"_qs, kSessionId, u"--settings"_qs, folder(u"settings.json"_qs)});
    resumed.write("One more thing\n");
    // The end of input finishes this run, where the first one was ended by /exit.
    resumed.closeWriteChannel();
    ASSERT_TRUE(resumed.waitForFinished(60000));
    EXPECT_EQ(resumed.exitCode(), 0);
    EXPECT_TRUE(readFile(folder(u"session/hooks.log"_qs)).contains(u"\"source\":\"resume\""_qs));
    EXPECT_TRUE(transcript.follow());
    // The first run left 7 events. The new prompt comes at index 7, followed by Read, a reply,
    // Bash and a reply, which makes 12.
    EXPECT_EQ(transcript.summary().events.size(), 12); // a resumed run plays its turns from the first
    EXPECT_EQ(transcript.summary().events[7].text, u"One more thing"_qs);
}

TEST_F(FakeClaudeSession, AQuestionWaitsForItsAnswer)
{
    // The session is played from a file with one step per line: "say" prints a reply, and "ask"
    // takes the input of an AskUserQuestion call as JSON on the same line.
    writeFile(u"asks"_qs,
              "say Two ways to go.\n"
              R"(ask {"questions":[{"header":"Approach","question":"Which way?","multiSelect":false,)"
              R"("options":[{"label":"Small","description":"A patch"},{"label":"Large"}]}]})" "\n"
              "say Going the small way.\n");
    QProcess claude;
    start(claude, folder(u"asks"_qs),
          {u"--session-id"_qs, kSessionId, u"--settings"_qs, folder(u"settings.json"_qs), u"Plan it"_qs});
    const QByteArray asked = waitForOutput(claude, "\x1b]7777;state:needs-you\x07");
    ASSERT_TRUE(asked.contains("state:needs-you")) << asked.constData();
    EXPECT_EQ(readFile(folder(u"session/state"_qs)), u"needs-you"_qs);

    TranscriptFile transcript(transcriptPath());
    transcript.follow();
    // The transcript is read while the process is still running, so the question has to be in the
    // file before the answer is given.
    ASSERT_TRUE(transcript.summary().question);
    EXPECT_EQ(transcript.summary().question->items.value(0).question, u"Which way?"_qs);
    EXPECT_EQ(transcript.summary().pendingToolEvent()->kind.toolName, u"AskUserQuestion"_qs);

    claude.write("Small\n");
    // The input is closed after the reply has been seen, so the end of input can't be mistaken for
    // part of the answer.
    waitForOutput(claude, "Going the small way.");
    claude.closeWriteChannel();
    ASSERT_TRUE(claude.waitForFinished(60000));
    transcript.follow();
    EXPECT_FALSE(transcript.summary().question);
    EXPECT_EQ(transcript.summary().lastReply, u"Going the small way."_qs);
    EXPECT_EQ(readFile(folder(u"session/state"_qs)), u"exited"_qs);
}

TEST_F(FakeClaudeSession, InATerminalTheHooksWriteToIt)
{
    // `script` runs the stand-in on a terminal of its own, as the session's terminal would.
    const QString command = u"'"_qs + QStringLiteral(DOVRIN_FAKE_CLAUDE) + u"' --session-id "_qs + kSessionId
        + u" --settings '"_qs + folder(u"settings.json"_qs) + u"' 'Fix the login bug'"_qs;
    QProcess terminal;
    // With -c, script hands the command to a shell, which is why the paths in it are in single
    // quotes; -e passes on its exit status, and /dev/null takes the recording that script would
    // otherwise keep in a file.
    start(terminal, u"default"_qs, {u"-qec"_qs, command, u"/dev/null"_qs}, u"script"_qs);
    const QByteArray output = waitForOutput(terminal, "Over to you.");
    EXPECT_TRUE(output.contains("\x1b]7777;state:idle\x07")) << output.constData();
    EXPECT_TRUE(output.contains("\x1b]7777;state:working\x07"));
    EXPECT_TRUE(output.contains("\x1b]7777;changed\x07")); // from a hook matched to Bash only
    terminal.write("/exit\n");
    ASSERT_TRUE(terminal.waitForFinished(60000));
    EXPECT_EQ(readFile(folder(u"session/state"_qs)), u"exited"_qs);
}

TEST_F(FakeClaudeSession, RefusesOptionsTheRealProgramDoesNotHave)
{
    QProcess claude;
    // The option is refused before the session begins, so neither the valid id ahead of it nor the
    // missing prompt leads to a transcript.
    start(claude, u"default"_qs, {u"--session-id"_qs, kSessionId, u"--frobnicate"_qs});
    ASSERT_TRUE(claude.waitForFinished(60000));
    EXPECT_EQ(claude.exitCode(), 1);
    EXPECT_EQ(claude.readAllStandardError(), "error: unknown option '--frobnicate'\n");
    EXPECT_FALSE(QFile::exists(transcriptPath()));
}

} // namespace
