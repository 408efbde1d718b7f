// Texts from GitHub and from the user reach the start scripts and the server launch: run for real,
// none of them may become shell syntax, and the folder a server session writes is the user's alone.
#include "sessions/SessionScript.h"

#include "claude/FakeClaude.h"
#include "sessions/SessionFixtures.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace sessions;

namespace {

// Loopback and closed: nothing in these runs may reach out, and nothing should try.
const QUrl web(QStringLiteral("http://127.0.0.1:9"));

// Each hostile text would leave a file named after it in the home folder, were it run.
const QString hostileRepo = QStringLiteral("octo/shop\ntouch \"$HOME/ran-repo\"\n#");
const QString hostileTitle = QStringLiteral("$(touch \"$HOME/ran-title\") `touch \"$HOME/ran-tick\"` it's \"done\"");
const QString hostileInstructions = QStringLiteral("'; touch \"$HOME/ran-instructions\"; '\n$(touch \"$HOME/ran-line\")");

CodeSession hostileSession()
{
    CodeSession session;
    session.id = QUuid(QStringLiteral("{1a2b3c4d-0000-4000-8000-00000000002a}"));
    session.issue.org = QStringLiteral("octo");
    session.issue.id = QStringLiteral("I_42");
    session.issue.number = 42;
    session.issue.title = hostileTitle;
    session.issue.repo = hostileRepo;
    session.repo = QStringLiteral("octo/shop");
    session.branch = QStringLiteral("42-done");
    session.instructions = hostileInstructions;
    return session;
}

QStringList ranMarkers(const QString &home)
{
    return QDir(home).entryList({QStringLiteral("ran-*")}, QDir::Files | QDir::Hidden);
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 0777;
}

} // namespace

TEST(StartScriptQuoting, HostileIssueTextsReachClaudeAsTextAndRunNothing)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Dovrin/octo/shop"));
    const CodeSession session = hostileSession();
    const QString sessionFolder = fake.folder(QStringLiteral("session"));
    const BashRun run = runStartScript(
        sessionFolder,
        worktreeStartScript(session, shellQuotedPath(QStringLiteral("~/Dovrin")), shellQuotedPath(sessionFolder), {web, std::nullopt}),
        home);
    ASSERT_TRUE(fake.hasRun()) << run.output.toStdString();
    EXPECT_EQ(ranMarkers(home), QStringList()) << run.output.toStdString();
    // The prompt arrives whole after "--" (the stand-in writes an argument a line, so its line
    // breaks split it).
    ASSERT_EQ(fake.arguments().value(4), QStringLiteral("--"));
    const QString prompt = fake.arguments().mid(5).join(u'\n');
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You're picking up ") + hostileRepo + QStringLiteral("#42, \"")
                                  + hostileTitle + QStringLiteral("\", in octo/shop.")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("\n\n") + hostileInstructions)) << prompt.toStdString();
}

TEST(StartScriptQuoting, HostileTextsInAHarnessSessionRunNothing)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Harness"));
    CodeSession session = hostileSession();
    session.harnessRepo = QStringLiteral("octo/harness'; touch \"$HOME/ran-harness\"; '");
    session.harnessPath = QStringLiteral("~/Harness");
    const QString sessionFolder = fake.folder(QStringLiteral("session"));
    const BashRun run = runStartScript(sessionFolder,
                                       harnessStartScript(session, shellQuotedPath(QStringLiteral("~/Harness")), shellQuotedPath(sessionFolder),
                                                          {web, QStringLiteral("opus'; touch \"$HOME/ran-model\"; '")}),
                                       home);
    ASSERT_TRUE(fake.hasRun()) << run.output.toStdString();
    EXPECT_EQ(ranMarkers(home), QStringList()) << run.output.toStdString();
    EXPECT_EQ(fake.arguments().mid(2, 2),
              (QStringList{QStringLiteral("--model"), QStringLiteral("opus'; touch \"$HOME/ran-model\"; '")}));
}

TEST(RemoteLaunchCommand, TheServerFolderAndItsFilesAreTheUsersAloneAndTheScriptKeepsTheUsersUmask)
{
    QTemporaryDir home;
    const ScopedEnvironment homeVariable("HOME", home.path().toUtf8());
    const ScopedEnvironment shell("SHELL", QByteArray("/bin/bash"));
    const QString d = home.path() + QStringLiteral("/.dovrin/sessions/ID");
    // The script reports the umask it runs with, as the worktree and Claude's files get it.
    const QString start = QStringLiteral("umask > \"$HOME/umask-seen\"");
    const QString launch = remoteLaunchCommand(QStringLiteral("\"$HOME\"/.dovrin/sessions/ID"), start,
                                               QStringLiteral("# brief"), QStringLiteral("{}"));

    ASSERT_EQ(runBash({QStringLiteral("-c"), QStringLiteral("umask 022; ") + launch}).status, 0);
    EXPECT_EQ(modeOf(d), mode_t(0700));
    for (const char *name : {"start.sh", "brief.md", "settings.json", "state"})
        EXPECT_EQ(modeOf(d + u'/' + QLatin1String(name)), mode_t(0600)) << name;
    EXPECT_EQ(readAll(home.filePath(QStringLiteral("umask-seen"))).trimmed(), QStringLiteral("0022"));

    // A folder an earlier version left open is closed on the next launch.
    ASSERT_TRUE(QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther));
    ASSERT_EQ(runBash({QStringLiteral("-c"), QStringLiteral("umask 022; ") + launch}).status, 0);
    EXPECT_EQ(modeOf(d), mode_t(0700));
}
