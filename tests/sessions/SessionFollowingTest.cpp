/*
 * Checks how a session's progress is read, both from a local folder and through the shell script
 * that polls a server. The local tests lay out files in a temporary folder and read them back. The
 * poll tests run the generated script in a real bash whose HOME is temporary, compare its raw
 * output and hand output to the parser, which ties both to the same line order. The last test
 * covers which change stamps count as a change.
 */
#include "sessions/SessionFollowing.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace sessions;

namespace {

// A failed ASSERT here leaves this helper but not the test that called it, which goes on without
// the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Only HOME is replaced; the rest of the environment, PATH included, is kept so that bash finds
// its tools. A failing exit code is recorded with EXPECT, as ASSERT can't be used in a function
// that returns a value.
QByteArray runScript(const QString &script, const QString &home)
{
    QProcess bash;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    bash.setProcessEnvironment(environment);
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    bash.waitForFinished(30000);
    EXPECT_EQ(bash.exitCode(), 0);
    return bash.readAllStandardOutput();
}

const QUuid id(QStringLiteral("{0a0b0c0d-1111-4222-8333-444455556666}"));

} // namespace

TEST(SessionFiles, TrimmedTextOrNone)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("state")), " needs-you\n");
    // An empty file gives an empty text, while a missing one gives no value at all.
    writeFile(folder.filePath(QStringLiteral("changed")), "");
    writeFile(folder.filePath(QStringLiteral("pr")), "\xff\xfe");
    const PolledFiles files = readSessionFiles(folder.path());
    EXPECT_EQ(files.state, QStringLiteral("needs-you"));
    EXPECT_EQ(files.changed, QString());
    EXPECT_TRUE(files.changed.has_value());
    EXPECT_FALSE(files.pr); // not UTF-8
    EXPECT_FALSE(readSessionFile(QStringLiteral("missing"), folder.path()));
}

TEST(TranscriptFile, FirstProjectFolderHoldingIt)
{
    QTemporaryDir home;
    EXPECT_FALSE(findTranscriptFile(home.path(), QStringLiteral("abc")));
    writeFile(home.filePath(QStringLiteral(".claude/projects/b-proj/abc.jsonl")), "{}\n");
    // This folder sorts first but lacks the wanted transcript, so it must be passed over.
    writeFile(home.filePath(QStringLiteral(".claude/projects/a-proj/other.jsonl")), "{}\n");
    EXPECT_EQ(findTranscriptFile(home.path(), QStringLiteral("abc")), home.filePath(QStringLiteral(".claude/projects/b-proj/abc.jsonl")));
}

TEST(RemotePoll, TheScriptReportsFilesSizeAndNewBytes)
{
    QTemporaryDir home;
    // The session folder's name has the id in capitals and the transcript's has it in small
    // letters, so the script must write both forms where file names are case-sensitive.
    const QString d = home.filePath(QStringLiteral(".dovrin/sessions/0A0B0C0D-1111-4222-8333-444455556666"));
    writeFile(d + QStringLiteral("/state"), "idle");
    writeFile(d + QStringLiteral("/changed"), "17-3");
    const QByteArray transcript = "{\"a\":1}\n{\"b\":2}\n";
    writeFile(home.filePath(QStringLiteral(".claude/projects/p/0a0b0c0d-1111-4222-8333-444455556666.jsonl")), transcript);

    // The first transcript line is 8 bytes with its newline, so offset 8 starts at the second. The
    // output is the state, a blank for the missing pr, the stamp, the full size of 16 and then the
    // new bytes.
    const QByteArray output = runScript(remotePollScript(id, 8), home.path());
    EXPECT_EQ(output, QByteArray("idle\n\n17-3\n16\n{\"b\":2}\n"));
    const RemoteReading reading = readRemotePoll(output);
    EXPECT_EQ(reading.files, (PolledFiles{QStringLiteral("idle"), std::nullopt, QStringLiteral("17-3")}));
    EXPECT_EQ(reading.transcript, QByteArray("{\"b\":2}\n"));

    // Nothing past the offset: only the size.
    const RemoteReading atEnd = readRemotePoll(runScript(remotePollScript(id, 16), home.path()));
    EXPECT_FALSE(atEnd.transcript);
    EXPECT_EQ(atEnd.files.state, QStringLiteral("idle"));
}

TEST(RemotePoll, NoTranscriptAndShortReplies)
{
    QTemporaryDir home;
    // Three blank lines stand for the missing files, and -1 as the size says there is no
    // transcript.
    EXPECT_EQ(runScript(remotePollScript(id, 0), home.path()), QByteArray("\n\n\n-1\n"));
    const RemoteReading shortReply = readRemotePoll("needs-you\nhttps://github.com/o/r/pull/1");
    EXPECT_EQ(shortReply.files.state, QStringLiteral("needs-you"));
    EXPECT_EQ(shortReply.files.pr, QStringLiteral("https://github.com/o/r/pull/1"));
    EXPECT_FALSE(shortReply.files.changed);
    EXPECT_FALSE(shortReply.transcript);
}

TEST(ChangeStamps, FirstRememberedThenEachNewOneCounts)
{
    // With no earlier stamp there is nothing to compare with, so the first one is no change.
    EXPECT_FALSE(stampCountsAsChange(std::nullopt, QStringLiteral("1-1")));
    EXPECT_TRUE(stampCountsAsChange(QStringLiteral("1-1"), QStringLiteral("2-1")));
    EXPECT_FALSE(stampCountsAsChange(QStringLiteral("2-1"), QStringLiteral("2-1")));
    EXPECT_FALSE(stampCountsAsChange(QStringLiteral("2-1"), QString()));
}
