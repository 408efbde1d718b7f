#pragma once

#include "sessions/CodeSession.h"

#include <QString>
#include <QUrl>

#include <optional>

//! The files a session's terminal runs from and reports through: the hooks settings Claude Code
//! loads, the start script that makes the worktree (or the harness checkout) and starts or resumes
//! `claude`, and the command that recreates the session's folder on a server. Every value put into
//! shell text is single-quoted, so a title, a branch or a path never becomes shell syntax.
//! Text functions only: nothing here touches a file.
namespace sessions {

//! The private terminal message every hook prints to the session's terminal.
inline constexpr int terminalMessageNumber = 7777;

//! Where GitHub's web site is and which model sessions use: what the builders need of the
//! settings.
struct ScriptSettings
{
    //! The web host's address ("https://github.com"), without a trailing slash.
    QUrl webUrl;
    //! The model chosen in Settings; none: `claude`'s own default.
    std::optional<QString> model;
    //! This launch's secret, which the hooks and the script put in every terminal message so that
    //! the store believes only the messages its own scripts print (letters and digits only).
    QString messageSecret = {};
};

//! `path` made safe for bash, a leading "~" still meaning the home folder: "~" gives "$HOME" in
//! double quotes, "~/rest" gives that, "/" and the rest single-quoted; anything else single-quoted.
QString shellQuotedPath(const QString &path);

//! The hooks file's name in the working folder's `.dovrin/`: helpers have their own, so a helper
//! beside its parent in one worktree does not take over the parent's hooks.
QString settingsFileName(const CodeSession &session);

//! A fresh random secret for one launch's terminal messages: 32 hexadecimal digits.
QString newMessageSecret();

//! The message inside `payload` when it carries `secret` ("<secret>;<message>"); none when it does
//! not, or when there is no secret.
std::optional<QString> messageSignedWith(const QString &payload, const QString &secret);

//! The payload of a terminal message the session's own scripts print: "<secret>;<message>".
QString signedMessage(const QString &secret, const QString &message);

//! The command that prints the private terminal message with `payload` straight to the terminal.
QString terminalMessageCommand(const QString &payload);

//! The hooks settings of a session whose folder is the shell text `folder` (already quoted); each
//! message they print carries `secret`. Empty when the document cannot be written.
QString hookSettingsJSON(const QString &folder, const QUrl &webUrl, const QString &secret);

//! The options added to `claude`: the chosen model, and the tools a reviewer may not use.
QString claudeExtraFlags(const CodeSession &session, const std::optional<QString> &model);

//! The session's own prompt, else `defaultPrompt`; its instructions after a blank line.
QString firstPrompt(const CodeSession &session, const QString &defaultPrompt);

//! `start.sh` of a session that runs inside the harness checkout `harness` (shell text).
QString harnessStartScript(const CodeSession &session, const QString &harness, const QString &sessionFolder,
                           const ScriptSettings &settings);

//! `start.sh` of a session in a worktree of its own under the workspace `workspace` (shell text).
QString worktreeStartScript(const CodeSession &session, const QString &workspace, const QString &sessionFolder,
                            const ScriptSettings &settings);

//! The one command that writes the session's folder on a server (texts travel as Base64) and runs
//! its start script from the user's login shell there. Without a brief, an old one is removed.
QString remoteLaunchCommand(const QString &folder, const QString &startScript, const std::optional<QString> &brief,
                            const QString &settings);

} // namespace sessions
