/*
 * Bytes read from the program go both into a raw log and into an emulated screen, and the screen's
 * replies are written back as the program's input, so a script can query the terminal and read the
 * answer. The lambdas hold this, so the object must stay where it was built. The waits run the
 * event loop until the recorded output or exit code satisfies them.
 */
#pragma once

// A program in a real pseudo-terminal with a screen fed from it, and the waits tests need.

#include "terminal/Pty.h"
#include "terminal/TerminalScreen.h"

#include <QProcessEnvironment>
#include <QtTest/QTest>

#include <optional>

struct PtyRun
{
    terminal::Pty pty;
    terminal::TerminalScreen screen {24, 80};
    QByteArray output;
    // Empty until the end has been reported, which is what waitForEnd() looks at.
    std::optional<int> exitCode;
    bool crashed = false;
    int finishedCount = 0;

    PtyRun()
    {
        QObject::connect(&pty, &terminal::Pty::dataReceived, [this](const QByteArray &bytes) {
            output += bytes;
            screen.feed(bytes);
        });
        QObject::connect(&pty, &terminal::Pty::finished, [this](int code, bool signalled) {
            exitCode = code;
            crashed = signalled;
            ++finishedCount;
        });
        screen.setOutputHandler([this](const QByteArray &bytes) { pty.write(bytes); });
    }

    static QStringList environment()
    {
        return {QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
                QStringLiteral("LANG=C.UTF-8")};
    }

    bool bash(const QString &script, QSize cells = {80, 24})
    {
        return pty.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, environment(), {},
                         QDir::tempPath(), cells);
    }

    // Searches all output since the start, so text that came before the call counts at once.
    bool waitForOutput(const QByteArray &text, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return output.contains(text); }, ms);
    }
    bool waitForEnd(int ms = 30000)
    {
        return QTest::qWaitFor([&] { return exitCode.has_value(); }, ms);
    }
};
