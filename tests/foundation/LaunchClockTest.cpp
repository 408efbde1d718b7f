#include "foundation/LaunchClock.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>

using namespace std::chrono;

namespace {

qint64 steadyNow()
{
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The launcher's reading is the steady clock's, taken between the moment it was asked to start the
// program and the program's own start: the program's start-up is timed from its launch.
TEST(LaunchClock, TheLauncherHandsTheProgramTheSteadyClocksReadingAtItsLaunch)
{
    const qint64 before = steadyNow();
    QProcess process;
    process.start(QStringLiteral(DOVRIN_LAUNCH_TIMED),
                  {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("printf %s \"$DOVRIN_LAUNCHED_AT_NS\"")});
    ASSERT_TRUE(process.waitForFinished(10000));
    const qint64 after = steadyNow();
    EXPECT_EQ(process.exitCode(), 0);
    bool ok = false;
    const qint64 reading = process.readAllStandardOutput().toLongLong(&ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after);
}

TEST(LaunchClock, TheLauncherSaysWhenItCannotStartTheProgram)
{
    QProcess process;
    process.start(QStringLiteral(DOVRIN_LAUNCH_TIMED), {QStringLiteral("/nonexistent/dovrin")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 127);
    EXPECT_TRUE(process.readAllStandardError().contains("cannot run /nonexistent/dovrin"));
}

// A reading left by a launcher counts from there; without one the process's own start is used.
TEST(LaunchClock, TheTimeSinceLaunchCountsFromTheLaunchersReading)
{
    {
        const ScopedEnvironment launched(launchclock::launchedAtVariable,
                                         QByteArray::number(steadyNow() - duration_cast<nanoseconds>(2s).count()));
        const std::optional<double> since = launchclock::millisecondsSinceLaunch();
        ASSERT_TRUE(since.has_value());
        EXPECT_GE(*since, 2000.0);
        EXPECT_LT(*since, 60000.0);
    }
    const ScopedEnvironment none(launchclock::launchedAtVariable, QByteArray());
    const std::optional<double> sinceStart = launchclock::millisecondsSinceLaunch();
    ASSERT_TRUE(sinceStart.has_value());
    EXPECT_GE(*sinceStart, 0.0);
}
