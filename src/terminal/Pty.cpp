/*
 * Runs one program at a time on a pseudo-terminal and passes its output to the Qt event loop.
 * start forks the child and sets up watchers for the terminal and for the child's end; output
 * leaves through dataReceived, and write queues what the terminal cannot take yet. When the child
 * ends, reap collects its status and drain hands over the remaining output before finished is
 * emitted. A positive m_pid means a child not yet reaped, a non-negative m_master an open
 * terminal, which stays open after the child while draining.
 */
#include "terminal/Pty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace terminal {

namespace {

// A null-terminated array of C strings over texts that outlive it: built before the fork, since
// the child may only make async-signal-safe calls.
struct CStrings
{
    std::vector<std::string> texts;
    std::vector<char *> pointers;

    explicit CStrings(const QStringList &list)
    {
        texts.reserve(std::size_t(list.size()));
        for (const QString &text : list)
            texts.push_back(text.toStdString());
        // Pointers are taken only once texts is full: growing the vector moves the strings, and a
        // short string keeps its characters inside itself, so earlier pointers would dangle.
        for (std::string &text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    char **data() { return pointers.data(); }
};

// A name with a slash is used as it stands. Any other is looked up in the PATH of the child's
// environment, where the last PATH entry counts: "PATH=/opt/bin::/usr/bin" searches two folders.
// Without one the list is empty and Qt searches this process's own PATH.
QString pathOf(const QString &executable, const QStringList &environment)
{
    if (executable.contains(QLatin1Char('/')))
        return executable;
    QStringList paths;
    for (const QString &entry : environment) {
        if (entry.startsWith(QLatin1String("PATH=")))
            paths = entry.mid(5).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    return QStandardPaths::findExecutable(executable, paths);
}

void writeAll(int fd, const char *text)
{
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= std::size_t(written);
    }
}

// Runs in the forked child and never returns. A failure is written to stderr, which is the
// terminal, so the parent sees it as ordinary output followed by exit code 127. _exit skips the
// exit handlers and buffers copied from the parent.
[[noreturn]] void runChild(const char *path, char **argv, char **envp, const char *directory, const char *failure)
{
    // Nothing of ours is inherited: the parent's blocked signals and handlers, and its files.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof byDefault);
    byDefault.sa_handler = SIG_DFL;
    // SIGKILL and SIGSTOP refuse a new action; that result is ignored. Signals the parent ignores
    // would otherwise stay ignored after execve.
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &byDefault, nullptr);
    // Descriptors 0 to 2 are the terminal and stay open. Where close_range fails, each possible
    // number is closed in turn.
    if (::close_range(3, ~0U, 0) != 0) {
        const long last = sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < last; ++fd)
            ::close(int(fd));
    }
    if (*directory && ::chdir(directory) != 0) {
        writeAll(STDERR_FILENO, failure);
        writeAll(STDERR_FILENO, " (the working folder cannot be entered)\r\n");
        _exit(127);
    }
    ::execve(path, argv, envp);
    writeAll(STDERR_FILENO, failure);
    writeAll(STDERR_FILENO, "\r\n");
    _exit(127);
}

// Sides below 1 become 1, so a default QSize of -1 by -1 gives a terminal of one cell.
winsize windowSize(QSize cells)
{
    winsize size;
    std::memset(&size, 0, sizeof size);
    size.ws_col = static_cast<unsigned short>(std::max(cells.width(), 1));
    size.ws_row = static_cast<unsigned short>(std::max(cells.height(), 1));
    return size;
}

} // namespace

Pty::Pty(QObject *parent)
    : QObject(parent)
{
}

Pty::~Pty()
{
    if (m_pid > 0) {
        // Nobody is left to hear the end: kill the whole group and reap at once.
        ::kill(pid_t(-m_pid), SIGHUP);
        ::kill(pid_t(-m_pid), SIGKILL);
        ::kill(pid_t(m_pid), SIGKILL);
        int status = 0;
        // waitpid is repeated when a signal interrupts it, or the child would stay a zombie.
        while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
    }
    closeMaster();
    if (m_pidFd >= 0)
        ::close(m_pidFd);
}

// False means nothing was started and m_error says why. True means only that the fork worked: if
// execve then fails, this shows later as finished with 127.
bool Pty::start(const QString &executable, const QStringList &arguments, const QStringList &environment,
                const QString &argv0, const QString &workingDirectory, QSize cells)
{
    if (isRunning()) {
        m_error = QStringLiteral("A program is already running in this terminal.");
        return false;
    }
    const QString path = pathOf(executable, environment);
    if (path.isEmpty() || !QFileInfo(path).isExecutable()) {
        m_error = QStringLiteral("%1 cannot be run.").arg(executable);
        return false;
    }
    closeMaster();

    // With an empty argv0, "/usr/bin/bash" is started under the name "bash".
    QStringList argumentList {argv0.isEmpty() ? QFileInfo(path).fileName() : argv0};
    argumentList += arguments;
    CStrings argv(argumentList);
    CStrings envp(environment);
    const std::string pathText = path.toStdString();
    const std::string directory = workingDirectory.toStdString();
    const std::string failure = QStringLiteral("%1 cannot be run").arg(path).toStdString();
    m_size = QSize(std::max(cells.width(), 1), std::max(cells.height(), 1));
    winsize size = windowSize(m_size);

    int master = -1;
    // forkpty makes the child leader of a new session with the terminal as its standard streams,
    // which is why the group can be signalled as -m_pid.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        m_error = QStringLiteral("No terminal could be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (child == 0)
        runChild(pathText.c_str(), argv.data(), envp.data(), directory.c_str(), failure.c_str());

    m_pid = child;
    m_master = master;
    m_error.clear();
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);

    m_readNotifier = new QSocketNotifier(qintptr(m_master), QSocketNotifier::Read, this);
    // A pause set before the start also holds for the new terminal.
    m_readNotifier->setEnabled(!m_readingPaused);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &Pty::readOutput);
    m_writeNotifier = new QSocketNotifier(qintptr(m_master), QSocketNotifier::Write, this);
    // A terminal is writable nearly all the time, so this notifier would fire without end;
    // writePending enables it only while bytes wait.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &Pty::writePending);

    // The end is seen through a process descriptor where the kernel has them, else by polling.
    m_pidFd = int(::syscall(SYS_pidfd_open, child, 0));
    if (m_pidFd >= 0) {
        ::fcntl(m_pidFd, F_SETFD, FD_CLOEXEC);
        // A process descriptor becomes readable when its process ends.
        m_exitNotifier = new QSocketNotifier(qintptr(m_pidFd), QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &Pty::reap);
    } else {
        m_exitPoll = new QTimer(this);
        m_exitPoll->setInterval(50);
        connect(m_exitPoll, &QTimer::timeout, this, &Pty::reap);
        m_exitPoll->start();
    }
    return true;
}

// Reads one chunk per activation; the notifier fires again while more is waiting, so a busy
// program does not hold up the event loop.
void Pty::readOutput()
{
    if (m_master < 0)
        return;
    QByteArray buffer(readChunk, Qt::Uninitialized);
    const ssize_t got = ::read(m_master, buffer.data(), std::size_t(buffer.size()));
    if (got > 0) {
        buffer.truncate(qsizetype(got));
        Q_EMIT dataReceived(buffer);
        return;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Every program let go of the terminal (Linux says EIO): nothing more will come.
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
    }
}

qint64 Pty::foregroundProcessGroup() const
{
    if (m_master < 0 || m_pid <= 0)
        return 0;
    const pid_t group = ::tcgetpgrp(m_master);
    return group > 0 ? group : 0;
}

// Scans /proc for the processes of one group. A process that ends between the listing and the open
// is skipped.
QList<ProcessName> processGroupMembers(qint64 group)
{
    QList<ProcessName> members;
    if (group <= 0)
        return members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (command) state ppid pgrp ...": the command may hold spaces and parentheses, so the
        // fields are read after its last ")".
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // For "7 (a) b) S 1 40 ..." the text after the last ")" and its space splits into "S",
        // "1", "40", so index 2 is the group, 40, and the command is "a) b".
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3 || fields.at(2).toLongLong() != group)
            continue;
        ProcessName member;
        member.command = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        QFile commandLine(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (commandLine.open(QIODevice::ReadOnly)) {
            QByteArray bytes = commandLine.readAll();
            // Each argument ends in a zero byte: "ls", "-l" would otherwise gain an empty third
            // one.
            if (bytes.endsWith('\0'))
                bytes.chop(1);
            for (const QByteArray &argument : bytes.split('\0'))
                member.arguments.append(QString::fromUtf8(argument));
        }
        members.append(member);
    }
    return members;
}

qsizetype Pty::pendingOutput() const
{
    int waiting = 0;
    if (m_master < 0 || ::ioctl(m_master, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

void Pty::setReadingPaused(bool paused)
{
    m_readingPaused = paused;
    // While finishing, drain does the reading and the notifier stays off; only the flag is kept.
    if (m_readNotifier && !m_finishing)
        m_readNotifier->setEnabled(!paused);
}

void Pty::write(const QByteArray &bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    m_toWrite += bytes;
    writePending();
}

// Writes until the queue is empty or the terminal is full. A partial write drops just the bytes
// taken, so order is kept; errors other than EINTR and EAGAIN discard the queue.
void Pty::writePending()
{
    while (!m_toWrite.isEmpty() && m_master >= 0) {
        const ssize_t written = ::write(m_master, m_toWrite.constData(), std::size_t(m_toWrite.size()));
        if (written > 0) {
            m_toWrite.remove(0, qsizetype(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // The program is not reading: wait until the terminal takes more.
            m_writeNotifier->setEnabled(true);
            return;
        }
        m_toWrite.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void Pty::resize(QSize cells)
{
    cells = QSize(std::max(cells.width(), 1), std::max(cells.height(), 1));
    if (cells == m_size)
        return;
    m_size = cells;
    if (m_master < 0)
        return;
    winsize size = windowSize(cells);
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

// Asks the program to end and returns at once; SIGKILL follows after terminateGraceMs unless reap
// stops the timer first. SIGCONT wakes stopped processes, which could not act on the hang-up
// otherwise. Another call restarts the wait.
void Pty::terminate()
{
    if (m_pid <= 0)
        return;
    // The program leads its own session and process group: the hang-up reaches its children too.
    // Just after the fork the child may not lead its group yet: then it is signalled alone.
    if (::kill(pid_t(-m_pid), SIGHUP) != 0)
        ::kill(pid_t(m_pid), SIGHUP);
    ::kill(pid_t(-m_pid), SIGCONT);
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, [this] {
            // Still unreaped, so the group's id cannot have been handed to anyone else.
            if (m_pid > 0 && ::kill(pid_t(-m_pid), SIGKILL) != 0)
                ::kill(pid_t(m_pid), SIGKILL);
        });
    }
    m_killTimer->start(terminateGraceMs);
}

void Pty::reap()
{
    if (m_pid <= 0)
        return;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // With WNOHANG waitid also succeeds when nothing has ended, leaving the zeroed si_pid. WNOWAIT
    // keeps the child unreaped, so its id stays reserved for the group kill below.
    if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return;
    if (m_killTimer && m_killTimer->isActive()) {
        // Ending was asked for: what is left of the group goes too, while its id is still ours.
        ::kill(pid_t(-m_pid), SIGKILL);
        m_killTimer->stop();
    }
    int status = 0;
    while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
    if (m_exitNotifier) {
        m_exitNotifier->setEnabled(false);
        // reap may be running from this object's own signal, so deletion waits for the event loop.
        m_exitNotifier->deleteLater();
        m_exitNotifier = nullptr;
    }
    if (m_exitPoll) {
        m_exitPoll->stop();
        m_exitPoll->deleteLater();
        m_exitPoll = nullptr;
    }
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }

    // What the program wrote before it ended may still be in the terminal: it is handed over first,
    // a chunk per turn of the event loop, and within bounds, since a child left behind could keep
    // writing for ever.
    m_exitStatus = status;
    m_drainLeft = 64;
    m_finishing = true;
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    drain();
}

// Ends at the first read that brings nothing, or after 64 chunks. A pause does not hold it back.
void Pty::drain()
{
    if (m_master >= 0 && m_drainLeft-- > 0) {
        QByteArray buffer(readChunk, Qt::Uninitialized);
        const ssize_t got = ::read(m_master, buffer.data(), std::size_t(buffer.size()));
        if (got > 0) {
            buffer.truncate(qsizetype(got));
            // Scheduled before the emit, so nothing here is touched after the slots have run; the
            // timer is dropped if this object is destroyed.
            QTimer::singleShot(0, this, &Pty::drain);
            Q_EMIT dataReceived(buffer);
            return;
        }
    }
    closeMaster();
    m_finishing = false;
    const int status = m_exitStatus;
    // Death by SIGKILL, signal 9, reports 137 and true; a plain exit with 3 reports 3 and false.
    if (WIFSIGNALED(status))
        Q_EMIT finished(128 + WTERMSIG(status), true);
    else
        Q_EMIT finished(WIFEXITED(status) ? WEXITSTATUS(status) : 0, false);
}

void Pty::closeMaster()
{
    // The notifiers go before the descriptor they watch is closed, since its number may be reused.
    // Unwritten input is dropped, and calling this again does nothing.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_toWrite.clear();
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

} // namespace terminal
