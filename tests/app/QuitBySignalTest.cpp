// The built program quit by a signal, as the session or `kill` would, inside the private session
// bus CTest starts (so it never reaches the user's keyring).
#include "platform/Preferences.h"

#include "app/LaunchedProgram.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The window keys in the preferences, read afresh as the next launch would.
QStringList windowKeys()
{
    const Preferences stored(Preferences::organisationName, Preferences::applicationName);
    return stored.allKeys().filter(QStringLiteral("window:"));
}

TEST(QuitBySignal, TermAndInterruptQuitLikeTheQuitCommandAndGoneWindowsLeaveNothingBehind)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private session bus: run through ctest";
    // What two earlier runs that ended by a signal left: the values of windows that are gone.
    // The program shares this test's data and preference folders.
    {
        Preferences earlier;
        for (const char *window : {"main-1", "main-2"})
            for (const char *key : {"selectedOrg", "selectedTab", "selectedProject", "selectedFieldView"})
                earlier.setValue(QStringLiteral("window:%1:%2").arg(QLatin1String(window), QLatin1String(key)),
                                 QStringLiteral("x"));
        earlier.setValue(QStringLiteral("windowIds:lastNumber"), 2);
    } // written as it goes
    ASSERT_EQ(windowKeys().size(), 8);

    const QProcessEnvironment env = launched::offscreenEnvironment();

    QList<qsizetype> counts;
    for (const int signalNumber : {SIGTERM, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(DOVRIN_BINARY), {});
        ASSERT_TRUE(process.waitForStarted());
        QString seen;
        ASSERT_TRUE(launched::waitForLine(process, QStringLiteral("started: the first window is open"), seen))
            << seen.toStdString();
        ASSERT_EQ(::kill(pid_t(process.processId()), signalNumber), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the signal ended the program where it stood";
        EXPECT_EQ(process.exitCode(), 0);
        const QStringList keys = windowKeys();
        EXPECT_TRUE(keys.filter(QStringLiteral("window:main-1:")).isEmpty()) << keys.join(u' ').toStdString();
        EXPECT_TRUE(keys.filter(QStringLiteral("window:main-2:")).isEmpty()) << keys.join(u' ').toStdString();
        counts.append(keys.size());
    }
    // Each launch keeps only what its own window stored: nothing piles up from one to the next.
    for (const qsizetype count : std::as_const(counts))
        EXPECT_EQ(count, counts.first()) << "window keys pile up";
}

} // namespace
