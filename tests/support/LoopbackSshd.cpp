/*
 * Runs a private sshd for tests and reports what went wrong as text instead of throwing.
 * Construction does all the work in order: make the keys, write the login shell, then try ports
 * until a server listens. A step that fails leaves its reason in m_failure and ends construction.
 * Keys, settings and known hosts share one temporary folder, whose path also goes into the connect
 * command. Destruction first ends the client's shared ssh connection, then the server.
 */
#include "LoopbackSshd.h"

#include "claude/ClaudeRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace {

// An absolute path, because sshd refuses to run when started by a bare name.
const QString sshdProgram = QStringLiteral("/usr/sbin/sshd");

// Replaces what an existing file held, so a retry can write the same path again. False when the
// file does not open, the write falls short or the permissions cannot be set.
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
    // getpwuid gives null for a user id without an account entry; m_user then stays empty.
    if (const passwd *entry = ::getpwuid(::getuid()))
        m_user = QString::fromLocal8Bit(entry->pw_name);
    // Returning here leaves m_port at 0 and m_server never started, so the destructor has nothing
    // to close.
    if (!QFile::exists(sshdProgram)) {
        m_failure = QStringLiteral("%1 is missing: install openssh-server (scripts/setup does)").arg(sshdProgram);
        return;
    }
    const QString folder = m_folder.path();
    // run() has already put the reason in m_failure, and a failed host key skips the client key.
    if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                            QStringLiteral("-N"), QString(), QStringLiteral("-f"), folder + QStringLiteral("/host_key")})
        || !run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                               QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                                               folder + QStringLiteral("/client_key")}))
        return;
    // authorized_keys holds one public key per line, so the .pub file serves as it is.
    QFile::copy(folder + QStringLiteral("/client_key.pub"), folder + QStringLiteral("/authorized_keys"));

    // Like a login shell run as "$SHELL -l -c command [name args...]": what follows the command
    // becomes its $0 and arguments.
    const QByteArray shell = "#!/bin/sh\nPATH='" + binFolder.toUtf8() + "':\"$PATH\"; export PATH\nXDG_RUNTIME_DIR='"
                             + runtimeFolder.toUtf8() + "'; export XDG_RUNTIME_DIR\ncommand=\"$2\"\nif [ $# -ge 2 ]; then shift 2; else set --; fi\n"
                             "exec /bin/bash --noprofile --norc -c \"$command\" \"$@\"\n";
    // The owner needs execute permission because this script is run as a program: sshd_config
    // names it as SHELL.
    if (!writeFile(folder + QStringLiteral("/login-shell"), shell,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_failure = QStringLiteral("could not write the login shell");
        return;
    }

    // The server refuses to start as root without its privilege-separation folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));

    // The free port is found by asking for one and letting it go, so another test running at the
    // same time can take it before the server binds it: then the server says so and we try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The old reason must go, or failure() would stay non-empty after a later attempt
        // succeeds. The log is kept and only added to.
        if (attempt > 0) {
            m_failure.clear();
            m_log += QStringLiteral("(port taken; trying another)\n");
        }
        // Only a port clash is worth another attempt; success and other failures end here. After
        // five clashes the last attempt's failure stands.
        if (listen(folder) || !m_log.contains(QStringLiteral("Address already in use")))
            return;
    }
}

bool LoopbackSshd::listen(const QString &folder)
{
    {
        // Port 0 lets the system choose. The inner block closes the probe before sshd starts;
        // while it listened, sshd could not bind the same port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_failure = QStringLiteral("no free loopback port");
            return false;
        }
        m_port = probe.serverPort();
    }
    // StrictModes is off so that the permissions of the folders above authorized_keys cannot make
    // sshd reject the key. Root may still sign in by key, which matters when the tests run as
    // root. SetEnv changes only the session's SHELL variable; sshd itself still starts commands
    // through the account's own shell.
    const QByteArray config = "Port " + QByteArray::number(m_port) + "\nListenAddress 127.0.0.1\nHostKey " + folder.toUtf8()
                              + "/host_key\nPidFile " + folder.toUtf8() + "/sshd.pid\nAuthorizedKeysFile " + folder.toUtf8()
                              + "/authorized_keys\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                                "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\nSetEnv SHELL="
                              + folder.toUtf8() + "/login-shell\n";
    if (!writeFile(folder + QStringLiteral("/sshd_config"), config, QFile::ReadOwner | QFile::WriteOwner)) {
        m_failure = QStringLiteral("could not write sshd_config");
        return false;
    }

    m_server.setProgram(sshdProgram);
    // -D keeps sshd in the foreground, so the process m_server watches is the server itself and
    // not a parent that exits at once. -e sends its log to standard error, which the merged
    // channels bring to readAll().
    m_server.setArguments({QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), folder + QStringLiteral("/sshd_config")});
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start();
    if (!m_server.waitForStarted()) {
        m_failure = QStringLiteral("sshd did not start: ") + m_server.errorString();
        return false;
    }
    // Whatever the server writes before it listens, or why it stopped; a loaded machine may be slow.
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    // Searches the whole log each time, since one read may end in the middle of the line.
    while (!m_log.contains(QStringLiteral("Server listening"))) {
        if (m_server.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_server.waitForFinished(0);
            m_log += QString::fromLocal8Bit(m_server.readAll());
            m_failure = QStringLiteral("sshd did not listen: ") + m_log;
            // Past the deadline sshd may still run. It is ended and waited for, because a QProcess
            // cannot be started again while its program runs.
            if (m_server.state() != QProcess::NotRunning) {
                m_server.kill();
                m_server.waitForFinished();
            }
            return false;
        }
        // Waits a second at most, so a silent server's exit and the deadline are checked again;
        // with 300 ms left it waits 300.
        m_server.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
        m_log += QString::fromLocal8Bit(m_server.readAll());
    }
    return true;
}

LoopbackSshd::~LoopbackSshd()
{
    // The port is set as soon as one is picked, so this also runs when sshd never listened; the
    // result is ignored.
    if (m_port != 0) {
        // Closes the shared connection our runs left behind, then the server.
        QProcess::execute(QStringLiteral("ssh"), {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                                                  QStringLiteral("ControlPath=") + claude::sshControlPath(), QStringLiteral("-p"),
                                                  QString::number(m_port), QStringLiteral("-O"), QStringLiteral("exit"),
                                                  m_user + QStringLiteral("@127.0.0.1")});
    }
    if (m_server.state() != QProcess::NotRunning) {
        // If ten seconds are not enough, QProcess's destructor kills the server. m_server is
        // declared after m_folder, so that happens before the folder is removed.
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
}

QString LoopbackSshd::connectCommand() const
{
    const QString folder = m_folder.path();
    // arg() fills every place of the lowest marker, so one folder argument serves both %1.
    // accept-new takes the unknown host key without a prompt, which a test could not answer.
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
    // The checks go in order, so a program that never started is not waited for. Its output is
    // then empty and errorString() gives the reason.
    if (!process.waitForStarted() || !process.waitForFinished(60000) || process.exitCode() != 0) {
        m_failure = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}
