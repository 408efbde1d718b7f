#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

//! Launching a session in a terminal: what the terminal runs and with which environment, and how
//! text and keys are typed into it. The terminal itself is a widget; the store sees it through
//! `SessionTerminalHandle`, which the views fill in.
namespace sessions {

//! What the terminal of one session offers the store.
class SessionTerminalHandle
{
public:
    virtual ~SessionTerminalHandle() = default;

    //! Starts `executable` in a new terminal view (the container stays, the view is replaced).
    virtual void start(const QString &executable, const QStringList &arguments, const QStringList &environment,
                       const QString &argumentZero, const QString &workingFolder) = 0;
    //! True from a start until that start's process ends.
    virtual bool isRunning() const = 0;
    //! Types `text` as a prompt and presses Return a moment later.
    virtual void sendText(const QString &text) = 0;
    //! Keystrokes, translated for the keyboard protocol the program asked for.
    virtual void sendKeys(const QString &keys) = 0;
    //! Whether the program asked for bracketed paste, so that typed text reaches it as one paste
    //! and not as keys it might act on.
    virtual bool pastesBracketed() const { return false; }
    //! Whether claude is the program in the terminal's foreground (the one typed text reaches);
    //! none when the terminal cannot tell.
    virtual std::optional<bool> runsClaude() const { return std::nullopt; }
    //! Ends the running process; the end is reported through `onTerminate`.
    virtual void terminate() = 0;

    //! Called once when the current view's process ends.
    std::function<void()> onTerminate;
    //! Called with each private terminal message's payload.
    std::function<void(const QString &)> onSignal;
};

//! Makes the terminal of a session; the views register theirs with the store.
using TerminalFactory = std::function<std::unique_ptr<SessionTerminalHandle>()>;

//! The environment a session's shell gets: the application's, as a colour terminal, with a UTF-8
//! locale unless the user set one, without Claude Code's own markers (a session started from a
//! terminal Claude Code runs in must not look nested).
QProcessEnvironment launchEnvironment(const QProcessEnvironment &application);

//! The user's shell: $SHELL when set, else bash.
QString launchShell(const QProcessEnvironment &environment);

//! The environment as "NAME=value" texts.
QStringList environmentStrings(const QProcessEnvironment &environment);

//! The command a server session's login shell runs: the connect command with the quoted launch in
//! place of each "{command}", else after it.
QString connectLaunchCommand(const QString &connect, const QString &launch);

//! What typing `text` as a prompt sends before Return: one bracketed paste when the program asked
//! for it, else the text on one line. No control character but tab and line feed gets through.
QString typedText(const QString &text, bool bracketedPaste);

//! Whether a process of the short name `command` started with `arguments` is Claude Code: the
//! program named "claude", or node running Claude Code's script.
bool isClaudeProgram(const QString &command, const QStringList &arguments);

//! `keys` as the terminal sends them under the keyboard-enhancement `flags` the program set: Esc
//! as a CSI u code once any flag is set, and with flag 8 (all keys as codes) a single character as
//! its code.
QString keysForFlags(const QString &keys, int flags);

} // namespace sessions
