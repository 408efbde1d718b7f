// Starts a program as a launcher would, noting the steady clock's reading in
// DOVRIN_LAUNCHED_AT_NS just before it does: the program's start-up is then timed from its own
// launch, not from whenever the process that execs it began (the demo's shell, which first starts a
// keyring daemon and waits for it).
//
// Usage: dovrin-launch-timed <program> [arguments...]

#include "foundation/LaunchClock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dovrin-launch-timed <program> [arguments...]\n");
        return 2;
    }
    // The same clock std::chrono::steady_clock reads on Linux.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string reading = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    ::setenv(launchclock::launchedAtVariable, reading.c_str(), 1);
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "dovrin-launch-timed: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
