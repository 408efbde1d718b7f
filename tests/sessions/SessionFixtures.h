#pragma once

// What the session tests run scripts against: files, bash runs, git clones with an origin, and the
// stand-in claude on a login shell's PATH.

#include "claude/FakeClaude.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct BashRun
{
    int status = -1;
    QString output;
};

// Runs a bash text the way a hook or a script is run, with `input` on standard input.
inline BashRun runBash(const QStringList &arguments, const QByteArray &input = {}, const QString &folder = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral("bash"), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Writes a session folder of a one-line brief, empty hooks and `script` as its start script, and
// runs the script from a login shell in `home`; "exit" on its input ends the shell it leaves.
inline BashRun runStartScript(const QString &sessionFolder, const QString &script, const QString &home)
{
    writeFile(sessionFolder + QStringLiteral("/brief.md"), "b");
    writeFile(sessionFolder + QStringLiteral("/settings.json"), "{}");
    writeFile(sessionFolder + QStringLiteral("/start.sh"), script.toUtf8());
    return runBash({QStringLiteral("-l"), sessionFolder + QStringLiteral("/start.sh")}, "exit\n", home);
}

inline void git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(60000);
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(u' ').toStdString() << ": " << process.readAll().toStdString();
}

// A repository with one commit on main, a bare copy as its origin, and a clone of that origin at
// `clone`: what the start scripts find where a repository was cloned before.
inline void makeClone(const QString &root, const QString &clone)
{
    const QString source = root + QStringLiteral("/source");
    QDir().mkpath(source);
    git(source, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    writeFile(source + QStringLiteral("/README.md"), "shop\n");
    git(source, {QStringLiteral("add"), QStringLiteral(".")});
    git(source, {QStringLiteral("-c"), QStringLiteral("user.name=T"), QStringLiteral("-c"), QStringLiteral("user.email=t@e"),
                 QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("one")});
    git(root, {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--bare"), source,
               root + QStringLiteral("/origin.git")});
    QDir().mkpath(QFileInfo(clone).absolutePath());
    git(root, {QStringLiteral("clone"), QStringLiteral("-q"), root + QStringLiteral("/origin.git"), clone});
}

// A login shell reads the system profile, which sets PATH afresh; the user's own profile then puts
// the stand-in claude first, as a real user's puts the real one.
inline void putClaudeOnLoginPath(const FakeClaude &fake)
{
    writeFile(fake.folder(QStringLiteral("home")) + QStringLiteral("/.bash_profile"),
              "PATH=" + fake.binFolder().toUtf8() + ":$PATH\n");
}

