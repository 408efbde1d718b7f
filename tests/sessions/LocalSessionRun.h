#pragma once

#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

//! What a session started on this computer runs with in a test: a home folder of its own, bash
//! as the shell, the stand-in claude first on the PATH playing a session, and a harness checkout
//! made on the spot.
class LocalSessionRun final
{
public:
    LocalSessionRun() = default;
    Q_DISABLE_COPY_MOVE(LocalSessionRun)

    QString home() const { return m_home.path(); }

    //! A git repository with one commit at `relative` inside the home folder; false when git failed.
    bool makeCheckout(const QString &relative) const
    {
        const QString folder = m_home.filePath(relative);
        return QDir().mkpath(folder) && git(folder, {QStringLiteral("init"), QStringLiteral("--quiet")})
               && git(folder, {QStringLiteral("-c"), QStringLiteral("user.name=T"), QStringLiteral("-c"),
                               QStringLiteral("user.email=t@localhost"), QStringLiteral("commit"),
                               QStringLiteral("--allow-empty"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                               QStringLiteral("Harness")});
    }

private:
    static bool git(const QString &folder, const QStringList &arguments)
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral("git"), arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    }

    QTemporaryDir m_home;
    ScopedEnvironment m_homeVariable{"HOME", m_home.path().toUtf8()};
    ScopedEnvironment m_shell{"SHELL", QByteArray("/bin/bash")};
    ScopedEnvironment m_path{"PATH", (QFileInfo(QStringLiteral(DOVRIN_FAKE_CLAUDE)).absolutePath() + u':'
                                      + qEnvironmentVariable("PATH"))
                                         .toUtf8()};
    ScopedEnvironment m_session{"FAKE_CLAUDE_SESSION", QByteArray("1")};
};
