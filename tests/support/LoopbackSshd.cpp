#include "LoopbackSshd.h"

#include "claude/ClaudeRunner.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString sshdProgram = QStringLiteral("/usr/sbin/sshd");

bool writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

} // namespace

LoopbackSshd::LoopbackSshd(const QString &binFolder, const QString &runtimeFolder)
{
    if (const passwd *entry = ::getpwuid(::getuid()))
        m_user = QString::fromLocal8Bit(entry->pw_name);
    if (!QFile::exists(sshdProgram)) {
        m_failure = QStringLiteral("%1 is missing: install openssh-server (scripts/setup does)").arg(sshdProgram);
        return;
    }
    const QString folder = m_folder.path();
    if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                            QStringLiteral("-N"), QString(), QStringLiteral("-f"), folder + QStringLiteral("/host_key")})
        || !run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                               QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                                               folder + QStringLiteral("/client_key")}))
        return;
    QFile::copy(folder + QStringLiteral("/client_key.pub"), folder + QStringLiteral("/authorized_keys"));

    // Like a login shell run as "$SHELL -l -c command [name args...]": what follows the command
    // becomes its $0 and arguments.
    const QByteArray shell = "#!/bin/sh\nPATH='" + binFolder.toUtf8() + "':\"$PATH\"; export PATH\nXDG_RUNTIME_DIR='"
                             + runtimeFolder.toUtf8() + "'; export XDG_RUNTIME_DIR\ncommand=\"$2\"\nif [ $# -ge 2 ]; then shift 2; else set --; fi\n"
                             "exec /bin/bash --noprofile --norc -c \"$command\" \"$@\"\n";
    if (!writeFile(folder + QStringLiteral("/login-shell"), shell,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_failure = QStringLiteral("could not write the login shell");
        return;
    }

    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_failure = QStringLiteral("no free loopback port");
            return;
        }
        m_port = probe.serverPort();
    }
    const QByteArray config = "Port " + QByteArray::number(m_port) + "\nListenAddress 127.0.0.1\nHostKey " + folder.toUtf8()
                              + "/host_key\nPidFile " + folder.toUtf8() + "/sshd.pid\nAuthorizedKeysFile " + folder.toUtf8()
                              + "/authorized_keys\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                                "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\nSetEnv SHELL="
                              + folder.toUtf8() + "/login-shell\n";
    if (!writeFile(folder + QStringLiteral("/sshd_config"), config, QFile::ReadOwner | QFile::WriteOwner)) {
        m_failure = QStringLiteral("could not write sshd_config");
        return;
    }
    // The server refuses to start as root without its privilege-separation folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));

    m_server.setProgram(sshdProgram);
    m_server.setArguments({QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), folder + QStringLiteral("/sshd_config")});
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start();
    if (!m_server.waitForStarted()) {
        m_failure = QStringLiteral("sshd did not start: ") + m_server.errorString();
        return;
    }
    while (!m_log.contains(QStringLiteral("Server listening"))) {
        if (m_server.state() == QProcess::NotRunning || !m_server.waitForReadyRead(30000)) {
            m_log += QString::fromLocal8Bit(m_server.readAll());
            m_failure = QStringLiteral("sshd did not listen: ") + m_log;
            return;
        }
        m_log += QString::fromLocal8Bit(m_server.readAll());
    }
}

LoopbackSshd::~LoopbackSshd()
{
    if (m_port != 0) {
        // Closes the shared connection our runs left behind, then the server.
        QProcess::execute(QStringLiteral("ssh"), {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                                                  QStringLiteral("ControlPath=") + claude::sshControlPath(), QStringLiteral("-p"),
                                                  QString::number(m_port), QStringLiteral("-O"), QStringLiteral("exit"),
                                                  m_user + QStringLiteral("@127.0.0.1")});
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
}

QString LoopbackSshd::connectCommand() const
{
    const QString folder = m_folder.path();
    return QStringLiteral("ssh -F /dev/null -i %1/client_key -p %2 -o UserKnownHostsFile=%1/known_hosts "
                          "-o StrictHostKeyChecking=accept-new -o LogLevel=ERROR %3@127.0.0.1")
        .arg(folder)
        .arg(m_port)
        .arg(m_user);
}

bool LoopbackSshd::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000) || process.exitCode() != 0) {
        m_failure = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}
