#pragma once

// How long ago the program was launched, for start-up measurements. Header-only, so that the bare
// window the start-up benchmark compares against reads it the same way without linking Dovrin.

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace launchclock {

//! The variable a launcher sets to the steady clock's reading (nanoseconds) just before it starts
//! the program, so that the time spent loading libraries counts too.
inline constexpr char launchedAtVariable[] = "DOVRIN_LAUNCHED_AT_NS";

//! Milliseconds since the launcher's reading when it left one, else since the kernel started the
//! process (counted in its clock ticks, so only to the hundredth of a second); none when neither
//! is known.
inline std::optional<double> millisecondsSinceLaunch()
{
    using namespace std::chrono;
    bool ok = false;
    const qint64 launchedAt = qgetenv(launchedAtVariable).toLongLong(&ok);
    if (ok && launchedAt > 0) {
        const qint64 now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
        return double(now - launchedAt) / 1e6;
    }
#ifdef Q_OS_LINUX
    // Field 22 of /proc/self/stat is the start in clock ticks after boot; the command name before it
    // may hold spaces, so the fields are counted from its closing parenthesis.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    const double startSeconds = double(fields.at(19).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    return (double(boot.tv_sec) + double(boot.tv_nsec) / 1e9 - startSeconds) * 1000;
#else
    return std::nullopt;
#endif
}

//! The variable that turns the start-up marks on.
inline constexpr char marksVariable[] = "DOVRIN_LAUNCH_MARKS";

//! With DOVRIN_LAUNCH_MARKS=1 in the environment, notes on standard error how long after launch
//! the start-up reached `what` ("launch +41.20 ms: stores made"), to see where a start's time goes;
//! otherwise nothing.
inline void mark(const char *what)
{
    static const bool on = qgetenv(marksVariable) == "1";
    if (!on)
        return;
    std::fprintf(stderr, "launch +%.2f ms: %s\n", millisecondsSinceLaunch().value_or(-1), what);
}

//! As mark(), followed by what the calling thread has cost so far: its CPU time and its page faults
//! (each a trap the kernel answers, dear on a virtual machine). For a worker's steps.
inline void markThread(const char *what)
{
    static const bool on = qgetenv(marksVariable) == "1";
    if (!on)
        return;
#ifdef Q_OS_LINUX
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    std::fprintf(stderr, "launch +%.2f ms: %s (thread: %.2f ms CPU, %ld page faults)\n",
                 millisecondsSinceLaunch().value_or(-1), what, double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6,
                 usage.ru_minflt + usage.ru_majflt);
#else
    mark(what);
#endif
}

} // namespace launchclock
