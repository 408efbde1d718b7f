/*
 * Checks how a request for Claude becomes arguments, a shell script and a process, first as text
 * and then by really running it. The run tests put a fake claude in a temporary folder, drive a
 * runner's coroutine to its end and read back what the program was given. The fake has to be built
 * before a run starts, since it sets the PATH, HOME and runtime folder the run depends on. Remote
 * tests go through an ssh server on this machine, so what they leave behind can be checked with
 * ordinary file calls.
 */
#include "claude/ClaudeRunner.h"

#include "FakeClaude.h"
#include "support/LoopbackSshd.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace claude;

namespace {

// A request with a named workspace, two files, three tools and a new session. Tests that need more
// change the copy they get, so the literals they expect (the session id, the workspace name) have
// to stay equal to the ones here.
RunRequest askRequest()
{
    RunRequest request;
    request.prompt = QStringLiteral("How are we doing?");
    request.files = {{QStringLiteral("README.md"), QByteArrayLiteral("# acme")},
                     {QStringLiteral("issues.json"), QByteArrayLiteral("[]")}};
    request.workspace = QStringLiteral("dovrin-ask-acme-1a2b3c4d");
    request.allowedTools = {QStringLiteral("Read"), QStringLiteral("Grep"), QStringLiteral("Glob")};
    request.sessionId = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001");
    return request;
}

// Both callbacks hold their value by copy, so the runner can ask for it at any time after this
// call has returned. With no arguments there is neither a connect command nor a model.
ClaudeRunner runner(std::optional<QString> connect = std::nullopt, std::optional<QString> model = std::nullopt)
{
    return ClaudeRunner({.connectCommand = [connect] { return connect; }, .model = [model] { return model; }});
}

// Runs the request to its end and gives the failure's message. A run that succeeds gives "(no
// failure)", so a comparison with an expected sentence fails readably instead of passing by
// accident.
QString failureOf(ClaudeRunner &runner, RunRequest request)
{
    try {
        async::runToCompletion(runner.run(std::move(request)));
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QStringLiteral("(no failure)");
}

// The permission bits alone, without the file type and the set-id and sticky bits, so they compare
// directly with 0700 or 0600. A path that can't be looked at gives -1, which equals no mode.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 0777);
}

} // namespace

// Other characters are dropped, not replaced: "my org/ü:x" loses the space, the slash, the ü and
// the colon and becomes "myorgx". As dots and slashes go too, "../../etc" can't name a folder
// further up. A name with nothing left comes out empty.
TEST(ClaudeWords, WorkspaceNamesKeepOnlyAsciiLettersDigitsAndHyphens)
{
    EXPECT_EQ(cleanWorkspaceName(u"dovrin-ask-acme-1a2b3c4d"), u"dovrin-ask-acme-1a2b3c4d");
    EXPECT_EQ(cleanWorkspaceName(u"my org/ü:x"), u"myorgx");
    EXPECT_EQ(cleanWorkspaceName(u"../../etc"), u"etc");
    EXPECT_EQ(cleanWorkspaceName(u"ü/ :"), u"");
}

// A single quote can't be escaped inside single quotes, so the quoting closes, writes \' and opens
// again: it's.md becomes 'it'\''s.md'. Between the quotes the shell expands nothing, so $(...)
// stays text. The empty string still gives '' because otherwise the argument would vanish from the
// command.
TEST(ClaudeWords, QuotingWritesEachSingleQuoteOutsideTheQuotes)
{
    EXPECT_EQ(shellQuote(u"it's.md"), u"'it'\\''s.md'");
    EXPECT_EQ(shellQuote(u"$(rm -rf /)"), u"'$(rm -rf /)'");
    EXPECT_EQ(shellQuote(u""), u"''");
}

TEST(ClaudeWords, ArgumentsFollowTheRequest)
{
    RunRequest request;
    EXPECT_EQ(claudeArguments(request, std::nullopt),
              (QStringList{"-p", "--output-format", "text"}));
    // A model of nothing but white space counts as no model; passing it on would give --model a
    // blank value.
    EXPECT_EQ(claudeArguments(request, QStringLiteral(" \t ")), (QStringList{"-p", "--output-format", "text"}));
    request.allowedTools = {QStringLiteral("Read"), QStringLiteral("Grep")};
    request.sessionId = QStringLiteral("abc");
    // The model's surrounding spaces are cut off, and the tools travel as one argument joined by
    // commas.
    EXPECT_EQ(claudeArguments(request, QStringLiteral(" opus ")),
              (QStringList{"-p", "--output-format", "text", "--model", "opus", "--allowedTools", "Read,Grep",
                           "--session-id", "abc"}));
    // Resuming swaps --session-id for --resume with the same id. The first five words, three fixed
    // ones and the two for the tools, are skipped by mid(5).
    request.resume = true;
    EXPECT_EQ(claudeArguments(request, std::nullopt).mid(5), (QStringList{"--resume", "abc"}));
}

TEST(ClaudeWords, TheAskScriptWritesFilesInOrderThenThePromptThenRunsClaude)
{
    RunRequest request = askRequest();
    // A name with both a folder and a quote in it shows that the parent folder is made and that
    // each use of the name is quoted.
    request.files.insert(QStringLiteral("docs/it's.md"), QByteArrayLiteral("x"));
    const QStringList lines = oneShotScript(request, std::nullopt, std::nullopt).split(u'\n');
    ASSERT_GE(lines.size(), 16);
    EXPECT_EQ(lines.first(), u"set -e");
    EXPECT_TRUE(lines.contains(QStringLiteral("d=\"$r/dovrin-ask-acme-1a2b3c4d\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("chmod 700 \"$r\"")));
    const qsizetype cd = lines.indexOf(QStringLiteral("cd \"$d\""));
    // indexOf gives -1 for a missing line, and every index below counts from this one, so the test
    // stops here instead of reading the wrong lines.
    ASSERT_GT(cd, 0);
    // Each file takes two lines, one making its folder and one writing it, so three files fill cd
    // + 1 to cd + 6 and the prompt lands on cd + 7. The order is that of the map's keys, where
    // capitals sort before small letters: README.md, docs/it's.md, issues.json.
    EXPECT_EQ(lines[cd + 1], u"mkdir -p \"$(dirname 'README.md')\"");
    // Contents travel as base64, so quotes, line breaks or binary bytes in a file can't disturb
    // the script around them.
    EXPECT_EQ(lines[cd + 2], u"printf %s IyBhY21l | base64 -d > 'README.md'");
    EXPECT_EQ(lines[cd + 3], u"mkdir -p \"$(dirname 'docs/it'\\''s.md')\"");
    EXPECT_EQ(lines[cd + 4], u"printf %s eA== | base64 -d > 'docs/it'\\''s.md'");
    EXPECT_EQ(lines[cd + 5], u"mkdir -p \"$(dirname 'issues.json')\"");
    EXPECT_EQ(lines[cd + 7],
              QStringLiteral("printf %s ") + QString::fromLatin1(QByteArray("How are we doing?").toBase64())
                  + QStringLiteral(" | base64 -d > .dovrin-prompt"));
    // A missing program ends the script with 127 and a sentence on standard error, which is the
    // very text a remote run's failure shows.
    EXPECT_EQ(lines[cd + 8],
              u"command -v claude >/dev/null 2>&1 || { echo 'claude is not installed here' >&2; exit 127; }");
    // Claude reads the prompt from the file by redirection, so the prompt never appears among the
    // arguments.
    EXPECT_EQ(lines[cd + 9], u"claude '-p' '--output-format' 'text' '--allowedTools' 'Read,Grep,Glob' '--session-id' "
                             u"'1a2b3c4d-0000-4000-8000-000000000001' < .dovrin-prompt");
    // The script ends with a line break, which split() turns into one empty last element.
    EXPECT_EQ(lines.last(), u"");
}

// With no workspace name the script makes a folder with mktemp and sets the trap on the very next
// line, so a later step that fails under set -e still removes it. The trap's single quotes put off
// expanding $d until the shell exits.
TEST(ClaudeWords, AnUnnamedRunUsesAFolderRemovedOnExitAndNeverTheSharedTemporaryFolder)
{
    RunRequest request;
    request.prompt = QStringLiteral("hi");
    const QString script = oneShotScript(request, std::nullopt, std::nullopt);
    EXPECT_TRUE(script.contains(QStringLiteral("d=$(mktemp -d \"$r/run.XXXXXX\")\ntrap 'rm -rf \"$d\"' EXIT\n")));
    EXPECT_FALSE(script.contains(QStringLiteral("TMPDIR")));
    EXPECT_FALSE(script.contains(QStringLiteral("/tmp")));
}

TEST(ClaudeWords, SshArgumentsStartWithTheFixedOptionsAndDropTerminalRequests)
{
    // A blank command and a program other than ssh both give no words at all, which is different
    // from an empty list.
    EXPECT_EQ(sshCommandArguments(u"  "), std::nullopt);
    EXPECT_EQ(sshCommandArguments(u"mosh dev"), std::nullopt);
    const auto words = sshCommandArguments(u"ssh -t dev -tt");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->first(), u"ssh");
    EXPECT_EQ(words->mid(1, 3), (QStringList{"-T", "-o", "BatchMode=yes"}));
    EXPECT_EQ(words->last(), u"dev");
    EXPECT_FALSE(words->contains(QStringLiteral("-t")));
    // One program word, fifteen fixed options and the host: both -t and -tt are gone from the
    // count.
    EXPECT_EQ(words->size(), 17);
    // The shared connection's socket lives in a folder only the user can enter.
    const QString controlPath = words->at(words->indexOf(QStringLiteral("ControlPersist=120")) - 2);
    // Each option has an -o in front of it, so the ControlPath value stands two places before
    // ControlPersist=120. The 12 characters cut off next are "ControlPath=" itself, leaving the
    // socket's path, whose parent is the folder to look at.
    ASSERT_TRUE(controlPath.startsWith(u"ControlPath=")) << controlPath.toStdString();
    const QFileInfo folder(QFileInfo(controlPath.mid(12)).path());
    EXPECT_FALSE(folder.path().startsWith(u"/tmp/dovrin")) << folder.path().toStdString();
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions{});

    // Without a marker the command becomes the last argument. It starts the user's shell as a
    // login shell, so a PATH set in their profile applies, and that runs a bash which reads the
    // script from standard input.
    const Command plain = remoteCommand(*words);
    EXPECT_EQ(plain.program, u"/usr/bin/ssh");
    EXPECT_EQ(plain.arguments.last(), u"exec \"${SHELL:-bash}\" -lc 'bash -s'");

    // With "{command}" among the words the command takes that place instead of being added at the
    // end, and the words after it stay after it.
    const Command marked = remoteCommand(*sshCommandArguments(u"/opt/bin/ssh dev {command} extra"));
    EXPECT_EQ(marked.program, u"/opt/bin/ssh");
    EXPECT_EQ(marked.arguments.mid(marked.arguments.size() - 3),
              (QStringList{"dev", "exec \"${SHELL:-bash}\" -lc 'bash -s'", "extra"}));
}

// What a connect command becomes: the program word, the fixed options, then the user's words in
// their order; anything that is not ssh gives none.
TEST(ClaudeWords, ConnectCommandsAndTheVectorsTheyGive)
{
    // A bare "ssh" gives the program word and the fixed options alone, so the rest of the test
    // compares against this list without spelling it out.
    const QStringList fixed = sshCommandArguments(u"ssh")->mid(1);
    ASSERT_EQ(fixed.size(), 15);
    // One connect command and what it should give; an empty rest means the command is refused, and
    // then program isn't looked at.
    struct Case
    {
        QString connect;
        std::optional<QStringList> rest; // after the program word and the fixed options
        QString program;
    };
    const Case cases[] = {
        {u"ssh server1"_qs, QStringList{"server1"}, u"ssh"_qs},
        {u"ssh -tt server1"_qs, QStringList{"server1"}, u"ssh"_qs},
        {u"ssh -t server1"_qs, QStringList{"server1"}, u"ssh"_qs},
        {u" \tssh   server1 \n"_qs, QStringList{"server1"}, u"ssh"_qs},
        {QStringLiteral("ssh\u00a0-p\u20032222 server1"), QStringList{"-p", "2222", "server1"}, u"ssh"_qs},
        {u"ssh -tfoo server1"_qs, QStringList{"-tfoo", "server1"}, u"ssh"_qs},
        {u"ssh -o ConnectTimeout=60 server1"_qs, QStringList{"-o", "ConnectTimeout=60", "server1"}, u"ssh"_qs},
        {u"ssh 'my host'"_qs, QStringList{"'my", "host'"}, u"ssh"_qs},
        {u"/opt/bin/ssh dev"_qs, QStringList{"dev"}, u"/opt/bin/ssh"_qs},
        {u"bin/ssh dev"_qs, QStringList{"dev"}, u"bin/ssh"_qs},
        {u"mosh dev"_qs, std::nullopt, {}},
        {u"sshx dev"_qs, std::nullopt, {}},
        {u"/usr/bin/sshpass dev"_qs, std::nullopt, {}},
        {u""_qs, std::nullopt, {}},
        {u" \t "_qs, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.connect.toStdString());
        const std::optional<QStringList> words = sshCommandArguments(c.connect);
        ASSERT_EQ(words.has_value(), c.rest.has_value());
        if (!words)
            continue;
        EXPECT_EQ(words->first(), c.program);
        // The order matters because ssh keeps the first value it is given for most options, so
        // where the user's words set one of the same options again, the fixed value holds.
        EXPECT_EQ(words->mid(1, 15), fixed) << "the fixed options come before the user's own";
        EXPECT_EQ(words->mid(16), *c.rest);
    }
    // Only an absolute program path is run itself; only the first "{command}" takes the command.
    EXPECT_EQ(remoteCommand(*sshCommandArguments(u"bin/ssh dev"_qs), u"x"_qs).program, u"/usr/bin/ssh"_qs);
    // The relative bin/ssh above is accepted as a connect command, yet the program started for it
    // is /usr/bin/ssh.
    const Command twice = remoteCommand(*sshCommandArguments(u"ssh a {command} b {command}"_qs), u"x"_qs);
    // A command's arguments don't include the program word, so the user's words start at 15 here
    // and at 16 in the lists above. The second marker is passed on as plain text.
    EXPECT_EQ(twice.arguments.mid(15), (QStringList{"a", "x", "b", "{command}"}));
}

// Blank lines and the shells' notices about job control and terminals don't count. Of the seven
// lines with text, four remain (one, two, three, four), and the last three of those are kept.
TEST(ClaudeWords, ErrorTextKeepsTheLastThreeMeaningfulLines)
{
    EXPECT_EQ(errorText(u"bash: cannot set terminal process group (-1): x\nbash: no job control in this shell\n"
                        u"one\n\ntwo\nzsh: can't change option: monitor\nthree\nfour\n"),
              u"two\nthree\nfour");
    EXPECT_EQ(errorText(u"\n\n"), u"");
}

// CLAUDE_CONFIG_DIR has to survive, so the filter can't simply drop every name that starts with
// CLAUDE.
TEST(ClaudeWords, TheChildNeverSeesClaudeCodesOwnMarkers)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("CLAUDECODE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("CLAUDE_CODE_ENTRYPOINT"), QStringLiteral("cli"));
    environment.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), QStringLiteral("/x"));
    const QProcessEnvironment child = childEnvironment(environment);
    EXPECT_EQ(child.keys(), QStringList{QStringLiteral("CLAUDE_CONFIG_DIR")});
}

// One minute takes the singular, so the number and its noun are chosen together.
TEST(ClaudeWords, TheTimeOutSentenceNamesTheWait)
{
    EXPECT_EQ(timeoutSentence(std::chrono::minutes(10)), u"Claude didn't answer within 10 minutes, so Dovrin stopped it.");
    EXPECT_EQ(timeoutSentence(std::chrono::minutes(1)), u"Claude didn't answer within 1 minute, so Dovrin stopped it.");
}

// The fake turns down a misspelt option, so a typo in the arguments the runner builds makes the
// run tests fail rather than pass unnoticed.
TEST(FakeClaudeProgram, RefusesOptionsTheRealProgramDoesNot)
{
    FakeClaude fake;
    QProcess process;
    process.start(fake.binFolder() + QStringLiteral("/claude"), {QStringLiteral("-p"), QStringLiteral("--sesion-id"), QStringLiteral("x")});
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError(), "error: unknown option '--sesion-id'\n");
}

// A prompt made of GitHub's text (a title with escape sequences) reaches claude without them.
TEST(LocalRun, APromptReachesTheProgramWithoutControlsOrEscapeSequences)
{
    FakeClaude fake;
    ClaudeRunner local = runner(std::nullopt, std::nullopt);
    RunRequest request = askRequest();
    // The title sequence goes as a whole, its text "owned" and closing \x07 included, and so do
    // the clear-screen sequence and the carriage return. The line break and the tab are controls
    // too but stay, since they shape the prompt.
    request.prompt = QStringLiteral("### acme/api#3: \x1b]0;owned\x07\x1b[2JFix\r login\n\tnow");
    async::runToCompletion(local.run(request));
    EXPECT_EQ(fake.standardInput(), u"### acme/api#3: Fix login\n\tnow");
}

TEST(LocalRun, AsksTheProgramInAPrivateWorkspaceAndReturnsItsTrimmedReply)
{
    FakeClaude fake;
    fake.setReply("\n  Three open epics are blocked.  \n");
    // Put into this process's own environment, from which the child would inherit it if the runner
    // passed everything on.
    const ScopedEnvironment marker("CLAUDE_CODE_ENTRYPOINT", "cli");
    ClaudeRunner local = runner(std::nullopt, QStringLiteral("opus"));
    RunRequest request = askRequest();
    request.files.insert(QStringLiteral("docs/it's.md"), QByteArrayLiteral("quoted"));

    EXPECT_EQ(async::runToCompletion(local.run(request)), u"Three open epics are blocked.");
    // A Place without ssh words stands for this machine, and the runner remembers it once a run
    // has found claude here.
    EXPECT_EQ(local.cachedPlace(), Place{});
    EXPECT_EQ(fake.arguments(), (QStringList{"-p", "--output-format", "text", "--model", "opus", "--allowedTools",
                                             "Read,Grep,Glob", "--session-id", "1a2b3c4d-0000-4000-8000-000000000001"}));
    EXPECT_EQ(fake.standardInput(), u"How are we doing?");
    EXPECT_FALSE(fake.environment().contains(QStringLiteral("CLAUDE_CODE_ENTRYPOINT")));

    const QString workspace = fake.workspaceRoot() + QStringLiteral("/dovrin-ask-acme-1a2b3c4d");
    EXPECT_EQ(fake.workingFolder(), workspace);
    // Both the shared root and the workspace in it are closed to other users, and so are the files
    // written there, as the 0600 below shows.
    EXPECT_EQ(modeOf(fake.workspaceRoot()), 0700);
    EXPECT_EQ(modeOf(workspace), 0700);
    QFile quoted(workspace + QStringLiteral("/docs/it's.md"));
    ASSERT_TRUE(quoted.open(QIODevice::ReadOnly));
    EXPECT_EQ(quoted.readAll(), "quoted");
    EXPECT_EQ(modeOf(workspace + QStringLiteral("/README.md")), 0600);

    // A named workspace outlives its run, as the checks above rely on; it goes only when it is
    // asked to.
    async::runToCompletion(local.removeWorkspace(QStringLiteral("dovrin-ask-acme-1a2b3c4d")));
    EXPECT_FALSE(QFileInfo::exists(workspace));
}

TEST(LocalRun, AFollowUpResumesTheSessionAndARunWithoutWorkspaceLeavesNothing)
{
    FakeClaude fake;
    ClaudeRunner local = runner();
    RunRequest request;
    request.prompt = QStringLiteral("and then?");
    request.sessionId = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001");
    request.resume = true;
    const QString reply = async::runToCompletion(local.run(request));
    // No reply was set, so this is the fake's own default answer.
    EXPECT_TRUE(reply.startsWith(QStringLiteral("I read ")));
    EXPECT_EQ(fake.arguments().mid(3), (QStringList{"--resume", "1a2b3c4d-0000-4000-8000-000000000001"}));
    EXPECT_TRUE(fake.workingFolder().startsWith(fake.workspaceRoot() + QStringLiteral("/run.")));
    // The folder was there during the run, as its name in the log shows, and the script's exit
    // trap has removed it by the time the run returns.
    EXPECT_TRUE(QDir(fake.workspaceRoot()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(LocalRun, FailuresCarryTheLastLinesOfStandardErrorOrTheExitStatus)
{
    FakeClaude fake;
    ClaudeRunner local = runner();
    // In this mode the text set as the reply comes out on standard error and the fake exits with
    // 3. Four lines go in and "starting" is dropped; with nothing on standard error the sentence
    // falls back to the exit status.
    fake.setMode("fail");
    fake.setReply("starting\nrate limited\nretry later\nAPI Error: 529 overloaded");
    EXPECT_EQ(failureOf(local, askRequest()), u"rate limited\nretry later\nAPI Error: 529 overloaded");
    fake.setReply("");
    EXPECT_EQ(failureOf(local, askRequest()), u"Claude didn't answer (exit 3).");
}

TEST(LocalRun, WithoutClaudeAndWithoutAConnectCommandTheRunSaysSoAndProbesAgainLater)
{
    FakeClaude fake(false);
    // "mosh dev" is not an ssh command, so it gives the runner no server to try once claude isn't
    // found here.
    ClaudeRunner nowhere = runner(QStringLiteral("mosh dev"));
    EXPECT_EQ(failureOf(nowhere, askRequest()), notInstalledSentence);
    // A search that found nothing is not remembered, so a later run looks again and can find a
    // claude installed in the meantime.
    EXPECT_EQ(nowhere.cachedPlace(), std::nullopt);
    EXPECT_FALSE(fake.hasRun());
}

// A pipe holds a limited amount. If the runner read standard error only after the child had
// exited, the child would block on the full pipe, never answer, and both would wait for each
// other.
TEST(LocalRun, AChildThatFillsStandardErrorFirstStillAnswers)
{
    FakeClaude fake;
    fake.setMode("flood");
    fake.setReply("done");
    ClaudeRunner local = runner();
    EXPECT_EQ(async::runToCompletion(local.run(askRequest())), u"done");
}

TEST(LocalRun, CancellingEndsTheChildAndEverythingItStarted)
{
    FakeClaude fake;
    fake.setMode("hang");
    ClaudeRunner local = runner();
    CancellationToken token;
    bool cancelled = false;
    // A coroutine lambda reaches its captures through the lambda object, so it is kept in a
    // variable that outlives the task. It catches the cancellation itself, so finishing the task
    // below throws nothing.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await local.run(askRequest(), token);
        } catch (const CancelledError &) {
            cancelled = true;
        }
    };
    // The task runs at once up to its first real wait, so the child can start before anything asks
    // for the result.
    auto running = run();
    // The stand-in says "waiting" on standard error once both its process ids are written.
    ASSERT_TRUE(turnUntil([&] { return !fake.pids().isEmpty(); }));
    const QStringList pids = fake.pids().split(u' ');
    ASSERT_EQ(pids.size(), 2);
    // Both processes are shown to be alive first, or finding them gone later would prove nothing.
    // This check looks once; isGone() would wait its whole deadline for a live process.
    EXPECT_FALSE(isGoneNow(pids[0]));
    EXPECT_FALSE(isGoneNow(pids[1]));
    token.cancel();
    // The task is driven to its end before the flag is read, since cancelling only asks for the
    // stop.
    async::runToCompletion(std::move(running));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(isGone(pids[0]));
    EXPECT_TRUE(isGone(pids[1]));
}

TEST(LocalRun, ARunThatOutlastsItsTimeOutIsStoppedWithItsOwnSentence)
{
    FakeClaude fake;
    ClaudeRunner local = runner();
    async::runToCompletion(local.target());   // probed before the clock is replaced
    fake.setMode("hang");
    std::vector<std::chrono::milliseconds> waits;
    {
        // The wait ends as soon as both process ids are written.
        const async::ScopedSleepOverride clock([&](std::chrono::milliseconds wait) {
            waits.push_back(wait);
            turnUntil([&] { return !fake.pids().isEmpty(); });
        });
        // The request sets no time-out of its own, so the ten minutes are the default.
        EXPECT_EQ(failureOf(local, askRequest()), u"Claude didn't answer within 10 minutes, so Dovrin stopped it.");
    }
    // Exactly one wait, of the full length; any other sleep during the run would show up here as a
    // further entry.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::minutes(10)});
    const QStringList pids = fake.pids().split(u' ');
    ASSERT_EQ(pids.size(), 2);
    EXPECT_TRUE(isGone(pids[0]));
    EXPECT_TRUE(isGone(pids[1]));
}

TEST(RemoteRun, RunsTheProgramOnTheServerThroughRealSsh)
{
    // The fake stays off this process's PATH and only the server is given its folder, so a run
    // that works must have gone through ssh.
    FakeClaude fake(false);
    const LoopbackSshd server(fake.binFolder(), fake.runtimeFolder());
    ASSERT_EQ(server.failure(), QString()) << server.log().toStdString();
    fake.setReply("From the server.");
    ClaudeRunner remote = runner(server.connectCommand());
    RunRequest request = askRequest();
    request.files.insert(QStringLiteral("it's.md"), QByteArrayLiteral("quoted"));

    EXPECT_EQ(async::runToCompletion(remote.run(request)), u"From the server.");
    ASSERT_TRUE(remote.cachedPlace() && remote.cachedPlace()->ssh);
    EXPECT_EQ(fake.arguments().last(), u"1a2b3c4d-0000-4000-8000-000000000001");
    EXPECT_EQ(fake.standardInput(), u"How are we doing?");
    // The server is this same machine with the test's runtime folder, so the remote workspace is
    // an ordinary local path here.
    const QString workspace = fake.workspaceRoot() + QStringLiteral("/dovrin-ask-acme-1a2b3c4d");
    EXPECT_EQ(fake.workingFolder(), workspace);
    EXPECT_EQ(modeOf(workspace), 0700);
    QFile quoted(workspace + QStringLiteral("/it's.md"));
    ASSERT_TRUE(quoted.open(QIODevice::ReadOnly));
    EXPECT_EQ(quoted.readAll(), "quoted");

    async::runToCompletion(remote.removeWorkspace(QStringLiteral("dovrin-ask-acme-1a2b3c4d")));
    EXPECT_FALSE(QFileInfo::exists(workspace));

    // What quitting does: remove what is left, there and then.
    request.workspace = QStringLiteral("dovrin-ask-acme-5e6f7a8b");
    async::runToCompletion(remote.run(request));
    const QString second = fake.workspaceRoot() + QStringLiteral("/dovrin-ask-acme-5e6f7a8b");
    ASSERT_TRUE(QFileInfo::exists(second));
    // Quitting's usual patience is a few seconds; a loaded test machine may need more.
    remote.removeWorkspacesNow({QStringLiteral("dovrin-ask-acme-5e6f7a8b")}, std::chrono::minutes(1));
    // Nothing turns the event loop between the call and this check, so the removal has to be
    // finished when the call returns.
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST(RemoteRun, AServerWithoutClaudeSaysSo)
{
    FakeClaude fake(false);
    // The server gets an empty folder in place of the one holding the fake, so the script stops at
    // its own check for claude and its sentence comes back as the failure.
    const LoopbackSshd server(fake.folder(QStringLiteral("empty")), fake.runtimeFolder());
    ASSERT_EQ(server.failure(), QString()) << server.log().toStdString();
    ClaudeRunner remote = runner(server.connectCommand());
    EXPECT_EQ(failureOf(remote, askRequest()), u"claude is not installed here");
}
