#include "foundation/Version.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program with no display at all and a platform plugin that does not exist, so any
// attempt to open a window would fail.
ProgramRun runDovrin(const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DOVRIN_BINARY), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(CommandLine, VersionPrintsNameAndVersionWithoutADisplay)
{
    for (const char *flag : {"--version", "-v"}) {
        const ProgramRun run = runDovrin({QString::fromLatin1(flag)});
        EXPECT_EQ(run.exitCode, 0) << flag;
        EXPECT_EQ(run.out, QStringLiteral("Dovrin %1\n").arg(dovrinVersion())) << flag;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Dovrin \\d+\\.\\d+\\.\\d+\\n$")).match(run.out).hasMatch())
            << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

TEST(CommandLine, HelpListsTheOptionsWithoutADisplay)
{
    const ProgramRun run = runDovrin({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: dovrin"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("--version")));
}

TEST(CommandLine, WithoutInformationalOptionsItNeedsAPlatform)
{
    // The same environment that --version got is not enough to start the program: shows that
    // the version was answered before any window system was touched.
    const ProgramRun run = runDovrin({});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
}

} // namespace
