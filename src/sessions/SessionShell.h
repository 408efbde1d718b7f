#pragma once

#include "claude/ClaudeRunner.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct CodeSession;

//! The one way a session's git and gh work runs: a short bash script, on this computer as
//! "/bin/bash -c" in the home folder, or on the session's server through the user's ssh command
//! with the script carried base64-encoded inside one remote bash command.
namespace sessionshell {

//! The outcome of one script run.
struct ShellResult
{
    //! The child started and exited with status 0.
    bool ok = false;
    //! Everything it wrote to standard output.
    QByteArray data;
    //! The last non-empty line of its standard error, blanks and tabs trimmed; the launch failure's
    //! description when it could not start; the time-out's sentence when it was stopped.
    QString error;

    //! `data` as UTF-8, invalid bytes replaced.
    QString text() const { return QString::fromUtf8(data); }
    friend bool operator==(const ShellResult &, const ShellResult &) = default;
};

//! Where a session's scripts run: this computer (no ssh vector) or the server the vector reaches.
using Runner = claude::Place;

//! How long one script may run before it is stopped: a status read that never returns must not
//! leave a pane refreshing for good.
inline constexpr std::chrono::seconds scriptTimeout{60};

//! The sentence of a script that was stopped after `timeout`.
QString timeoutSentence(std::chrono::milliseconds timeout);

//! The remote command that runs `script` on a server: bash -c "$(printf %s <base64> | base64 -d)".
QString remoteScriptCommand(const QString &script);

//! The last non-empty line of `standardError`, blanks and tabs trimmed ("" when none).
QString lastErrorLine(const QByteArray &standardError);

//! Runs `script` with `runner` and reads both output streams side by side until the child ends.
//! Runs in the event loop (never blocks the main thread); the child leads a process group of its
//! own, which is ended after `timeout`.
QCoro::Task<ShellResult> runShellScript(QString script, Runner runner,
                                        std::chrono::milliseconds timeout = scriptTimeout);

//! Where the session's scripts run: this computer without a connect command, its server when the
//! command is an ssh command, none (cannot be run from here) otherwise.
std::optional<Runner> sessionRunner(const CodeSession &session);

//! `text` as one bash word between single quotes (each single quote inside written as '\'').
QString quoted(const QString &text);

} // namespace sessionshell
