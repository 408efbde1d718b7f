#pragma once

#include "foundation/Async.h"
#include "foundation/Errors.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace claude {

//! Every failure of a one-shot run of `claude`; the message is the sentence shown.
class Failure final : public AppError
{
public:
    using AppError::AppError;
};

//! Where `claude` runs: this computer, or the server an ssh argument vector reaches (program
//! word first).
struct Place
{
    std::optional<QStringList> ssh;

    bool isLocal() const { return !ssh.has_value(); }
    friend bool operator==(const Place &, const Place &) = default;
};

//! What a child process ended with. `timedOut` is set when the runner stopped it.
struct ProcessResult
{
    int status = 0;
    QString output;
    QString error;
    bool timedOut = false;
};

//! One question to `claude`: the prompt, files written beside it (relative path → bytes), the
//! folder it runs in (none: a throw-away one), the tools it may use, and the session it starts
//! (resume off) or continues (resume on).
struct RunRequest
{
    QString prompt;
    QMap<QString, QByteArray> files;
    std::optional<QString> workspace;
    QStringList allowedTools;
    std::optional<QString> sessionId;
    bool resume = false;
};

//! The program, arguments and working folder a script is fed to on its standard input.
struct Command
{
    QString program;
    QStringList arguments;
    QString workingFolder;
};

inline const QString notInstalledSentence =
    QStringLiteral("Claude Code isn't installed on this computer, and Settings doesn't connect to a server that has it.");

//! Where ssh keeps the connection our runs share: "dovrin-ssh-%C" (ssh's hash of the connection)
//! in the user's private runtime folder.
QString sshControlPath();

//! The connect command's words as an ssh argument vector with the fixed options first, or none
//! when its first word is not ssh (no quoting is understood: words split at white space).
std::optional<QStringList> sshCommandArguments(QStringView connect);

//! A workspace name keeps only ASCII letters, digits and hyphens; anything else is dropped.
QString cleanWorkspaceName(QStringView name);

//! `text` between single quotes, with each single quote inside written as '\''.
QString shellQuote(QStringView text);

//! The arguments of `claude` for a request, in the order it is given them.
QStringList claudeArguments(const RunRequest &request, const std::optional<QString> &model);

//! The bash script of a one-shot run. `localPath`, for a run on this computer, is put in front of
//! whatever PATH the login shell sets, so a `claude` the application itself finds is found there.
QString oneShotScript(const RunRequest &request, const std::optional<QString> &model,
                      const std::optional<QString> &localPath);

//! The script that removes a named workspace folder (nothing for a name that cleans to nothing).
QString removeWorkspaceScript(QStringView workspace);

//! The last three meaningful lines of a child's standard error.
QString errorText(QStringView standardError);

//! The child's whole environment: the application's, without Claude Code's own markers.
QProcessEnvironment childEnvironment(const QProcessEnvironment &environment);

//! What runs a script on this computer (a login shell) or through ssh.
Command localCommand(const QProcessEnvironment &environment);
Command remoteCommand(const QStringList &ssh);
//! The ssh command of an argument vector with `remote` as the command the server runs: in place
//! of the first word "{command}", else last; an absolute program word is run itself, any other
//! "/usr/bin/ssh".
Command remoteCommand(const QStringList &ssh, const QString &remote);

//! What a child process left behind, as bytes.
struct RawProcessResult
{
    //! False when the program could not be started; `launchError` then says why.
    bool started = false;
    QString launchError;
    int status = 0;
    QByteArray output;
    QByteArray error;
    bool timedOut = false;
};

//! Runs `command` with `environment`, `input` on its standard input (none: the null device), and
//! collects both output streams as they come. The child leads a process group of its own:
//! cancelling `token` ends the group and the task ends with CancelledError; after `timeout` the
//! group is ended too and the result says so.
QCoro::Task<RawProcessResult> executeCommand(Command command, QProcessEnvironment environment,
                                             std::optional<QByteArray> input, CancellationToken token,
                                             std::chrono::milliseconds timeout);

//! Runs `script` at a place and collects both output streams as they come. The child leads a
//! process group of its own: cancelling `token` ends the group and the task ends with
//! CancelledError; after `timeout` the group is ended too and the result says so.
QCoro::Task<ProcessResult> execute(QString script, std::optional<QStringList> ssh, CancellationToken token,
                                   std::chrono::milliseconds timeout);

//! The one road to `claude`: finds where it runs once, then runs one-shot questions there.
class ClaudeRunner final
{
public:
    struct Options
    {
        //! The user's connect command, read when the place is first resolved.
        std::function<std::optional<QString>()> connectCommand;
        //! The model to ask for; none: `claude`'s own default.
        std::function<std::optional<QString>()> model;
        std::chrono::milliseconds timeout = std::chrono::minutes(10);
    };

    explicit ClaudeRunner(Options options);

    //! Where `claude` runs: this computer when a login shell finds it, else the connect command's
    //! server. Kept after the first success; a failure is tried again next time.
    QCoro::Task<Place> target();
    //! Asks `claude` and returns its reply, trimmed. Throws Failure, or CancelledError when
    //! `token` is cancelled (the child and its group are ended).
    QCoro::Task<QString> run(RunRequest request, CancellationToken token = {});
    //! Removes a named workspace folder where `claude` runs. Never throws.
    QCoro::Task<> removeWorkspace(QString workspace);
    //! The same for several, there and then, waiting at most `patience`: for when the application
    //! quits.
    void removeWorkspacesNow(const QStringList &workspaces,
                             std::chrono::milliseconds patience = std::chrono::seconds(5));

    std::optional<Place> cachedPlace() const { return m_place; }
    std::chrono::milliseconds timeout() const { return m_options.timeout; }

private:
    std::optional<QString> localPath() const;

    Options m_options;
    std::optional<Place> m_place;
};

//! The sentence of a run the runner stopped after `timeout`.
QString timeoutSentence(std::chrono::milliseconds timeout);

} // namespace claude
