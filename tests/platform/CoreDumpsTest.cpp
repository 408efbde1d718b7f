#include "platform/CoreDumps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child of its own (the test's process keeps its limits): core files allowed as far as the
// hard limit lets, then turned off; the child checks what it can see and then aborts, and the
// parent sees whether a core was written.
TEST(CoreDumps, AProcessThatTurnsThemOffNeitherWritesNorAllowsOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(folder.path().toLocal8Bit().constData()) != 0)
            ::_exit(10);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        if (!coredumps::disable())
            ::_exit(11);
        if (::getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0 || limit.rlim_max != 0)
            ::_exit(12);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
            ::_exit(13);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's check " << WEXITSTATUS(status) << " failed";
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a core file was left";
}

} // namespace
