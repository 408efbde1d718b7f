// The built program launched twice on one data folder, inside the private session bus CTest starts.
#include "app/LaunchedProgram.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The first process stays up for the whole test. The second has to find it, pass its arguments on
// and exit with 0, without opening a window of its own.
TEST(SecondLaunch, HandsItsArgumentsToTheRunningProgramAndEndsWhileTheFirstKeepsRunning)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private session bus: run through ctest";
    // Both share this test's data and preference folders.
    const QProcessEnvironment env = launched::offscreenEnvironment();

    QProcess first;
    first.setProcessEnvironment(env);
    // Both output streams are joined, so a message is found whichever of the two it was written
    // to.
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(DOVRIN_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    QString seen;
    // The second copy is launched only after this line has appeared. Started earlier, it could
    // race the first for the place of the running program.
    ASSERT_TRUE(launched::waitForLine(first, QStringLiteral("started: the first window is open"), seen)) << seen.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(DOVRIN_BINARY), {QStringLiteral("--handed-over")});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QString secondOutput = QString::fromUtf8(second.readAll());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains(QStringLiteral("started:"))) << "the second copy started too";

    EXPECT_TRUE(launched::waitForLine(first, QStringLiteral("handed over its arguments: QList(\"--handed-over\")"), seen))
        << seen.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // SIGTERM has to lead to an orderly end with exit code 0, not merely kill the process.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
