#pragma once

// What the tests that launch the built program share: its environment and reading its output.
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace launched {

//! This test's environment (its data and preference folders) for the program, offscreen, with
//! the start-up's debug lines on.
inline QProcessEnvironment offscreenEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DOVRIN_EXIT_AFTER_FIRST_PAINT"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dovrin.app.debug=true"));
    return env;
}

//! Reads the program's output until `line` shows (true), it ends or a minute passes.
inline bool waitForLine(QProcess &process, const QString &line, QString &seen)
{
    const QDeadlineTimer deadline(60000);
    while (!seen.contains(line)) {
        if (process.state() != QProcess::Running || deadline.hasExpired())
            return false;
        process.waitForReadyRead(int(deadline.remainingTime()));
        seen += QString::fromUtf8(process.readAll());
    }
    return true;
}

} // namespace launched
