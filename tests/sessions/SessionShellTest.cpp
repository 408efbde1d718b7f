#include "sessions/SessionShell.h"

#include "foundation/Async.h"
#include "sessions/CodeSession.h"
#include "support/LoopbackSshd.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sessionshell;

namespace {

// Blocks until the script is done. The default empty Runner runs it on this machine; one holding
// an ssh vector runs it remotely.
ShellResult run(const QString &script, Runner runner = {}, std::chrono::milliseconds timeout = scriptTimeout)
{
    return async::runToCompletion(runShellScript(script, std::move(runner), timeout));
}

// Compared word by word, so the order counts as well as the content.
const QStringList fixedWords{
    QStringLiteral("-T"),
    QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
    QStringLiteral("-o"), QStringLiteral("ConnectTimeout=10"),
    QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=5"),
    QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=2"),
    QStringLiteral("-o"), QStringLiteral("ControlMaster=auto"),
    QStringLiteral("-o"), QStringLiteral("ControlPath=") + claude::sshControlPath(),
    QStringLiteral("-o"), QStringLiteral("ControlPersist=120"),
};

// A stand-in ssh at an absolute path that prints the words it was given, one a line, and then runs
// the remote command itself, as the server's shell would.
QString writeEchoingSsh(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("bin/ssh"));
    QDir().mkpath(folder.filePath(QStringLiteral("bin")));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The second loop leaves the final argument in `last`, so the script runs only when the remote
    // command is the last word.
    file.write("#!/bin/bash\nfor w in \"$@\"; do printf 'word:%s\\n' \"$w\"; done\n"
               "for w in \"$@\"; do last=$w; done\nbash -c \"$last\"\n");
    // Close before the file is run: this flushes the script, and Linux refuses to execute a file
    // still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(RunShellScript, ReadsOutputTheLastErrorLineAndTheExitStatus)
{
    // Only the last line with text is reported, trimmed at both ends, and text on standard error
    // alone doesn't make a run fail.
    const ShellResult warned = run(QStringLiteral("echo out; echo first >&2; printf '  last warning \\t\\n\\n' >&2; exit 0"));
    EXPECT_TRUE(warned.ok);
    EXPECT_EQ(warned.text(), u"out\n");
    EXPECT_EQ(warned.error, u"last warning");

    // Output written before the failure is kept. The error can be empty on failure, so callers
    // must look at `ok`.
    const ShellResult failed = run(QStringLiteral("echo partial; exit 3"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.text(), u"partial\n");
    EXPECT_EQ(failed.error, QString());

    const ShellResult blank = run(QStringLiteral("echo real >&2; printf '   \\n' >&2; exit 1"));
    EXPECT_EQ(blank.error, QString()) << "a last line of blanks alone gives no error";
}

TEST(RunShellScript, RunsInTheHomeFolderWithNothingOnStandardInput)
{
    // `cat` gets end of file at once. With an open input it would wait, and `end` would not be
    // printed.
    const ShellResult result = run(QStringLiteral("pwd; cat; echo end"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text(), QDir::homePath() + QStringLiteral("\nend\n"));
}

TEST(RunShellScript, InvalidUtf8StillGivesText)
{
    const ShellResult result = run(QStringLiteral("printf 'a\\377b'"));
    // The literal is split because `b` is a hex digit and would be read as part of the \xff
    // escape.
    EXPECT_EQ(result.data, QByteArray("a\xff" "b"));
    EXPECT_EQ(result.text(), QStringLiteral("a\uFFFDb"));
}

TEST(RunShellScript, AScriptThatNeverEndsIsStoppedAndSaysSo)
{
    // The 300 ms limit reads as 1 second in the message, not as 0.
    const ShellResult result = run(QStringLiteral("echo started; sleep 30"), {}, std::chrono::milliseconds(300));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, u"It didn't finish within 1 second, so Dovrin stopped it.");
}

TEST(RunShellScript, AProgramThatCannotStartGivesItsLaunchFailure)
{
    const ShellResult result = run(QStringLiteral("true"), Runner{QStringList{QStringLiteral("/nonexistent/ssh"), QStringLiteral("host")}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.data.isEmpty());
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(RunShellScript, ARemoteRunCarriesTheScriptInBase64WhereTheCommandGoes)
{
    QTemporaryDir folder;
    const QString ssh = writeEchoingSsh(folder);
    const QString script = QStringLiteral("printf '%s|' \"it's\" \"$((6*7))\"");
    const std::optional<QStringList> vector = claude::sshCommandArguments(ssh + QStringLiteral(" -tt server1 {command} tail"));
    ASSERT_TRUE(vector);
    const ShellResult result = run(script, Runner{vector});
    // The remote command is the last word here only because the stand-in runs its last word; put
    // it last for that and check the words around it separately below.
    const QStringList words = result.text().split(u'\n');
    ASSERT_GE(words.size(), 17);
    QStringList expected;
    for (const QString &word : fixedWords)
        expected.append(QStringLiteral("word:") + word);
    expected += {QStringLiteral("word:server1"), QStringLiteral("word:") + remoteScriptCommand(script), QStringLiteral("word:tail")};
    EXPECT_EQ(words.mid(0, expected.size()), expected);
    EXPECT_EQ(remoteScriptCommand(QStringLiteral("echo hi")), QStringLiteral("bash -c \"$(printf %s ZWNobyBoaQ== | base64 -d)\""));

    const ShellResult last = run(script, Runner{claude::sshCommandArguments(ssh + QStringLiteral(" server1"))});
    EXPECT_TRUE(last.ok) << last.error.toStdString();
    EXPECT_TRUE(last.text().endsWith(QStringLiteral("word:") + remoteScriptCommand(script) + QStringLiteral("\nit's|42|")))
        << last.text().toStdString();
}

TEST(SessionRunner, LocalRemoteOrNone)
{
    CodeSession session;
    EXPECT_EQ(sessionRunner(session), Runner{});
    session.connect = QStringLiteral("  ssh\t-t   server1 ");
    const std::optional<Runner> remote = sessionRunner(session);
    ASSERT_TRUE(remote && remote->ssh);
    QStringList expected{QStringLiteral("ssh")};
    expected += fixedWords;
    expected.append(QStringLiteral("server1"));
    EXPECT_EQ(*remote->ssh, expected);
    // An empty command gives no runner at all, unlike a session whose connect was never set, which
    // runs locally.
    for (const QString &other : {QStringLiteral("mosh server1"), QStringLiteral("sshx server1"), QString()}) {
        session.connect = other;
        EXPECT_EQ(sessionRunner(session), std::nullopt) << other.toStdString();
    }
}

TEST(RunShellScript, RunsOnARealServerThroughTheLoopbackSshd)
{
    QTemporaryDir bin;
    QTemporaryDir runtime;
    const LoopbackSshd server(bin.path(), runtime.path());
    ASSERT_EQ(server.failure(), QString()) << server.log().toStdString();
    const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    CodeSession session;
    session.connect = server.connectCommand();
    const std::optional<Runner> runner = sessionRunner(session);
    ASSERT_TRUE(runner && runner->ssh);
    // The exit status and standard error must come back through the real connection too.
    const ShellResult result = run(QStringLiteral("printf '%s\\n' \"it's\" \"$((6*7))\"; echo oops >&2; exit 4"), *runner);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text(), u"it's\n42\n");
    EXPECT_EQ(result.error, u"oops");
}
