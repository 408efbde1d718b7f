/*
 * Runs one-shot questions by feeding a bash script to a shell, on this computer or through ssh.
 * ClaudeRunner::run first resolves the place, then has oneShotScript build the text, and execute
 * picks the command for the place and hands it to executeCommand, which starts the child, watches
 * for timeout and cancellation, and collects its output. The script carries everything a run
 * needs, files and prompt included, so both places work the same way. The place is the only state
 * kept between runs, and removing workspaces depends on it. Failures leave `run` as a Failure
 * whose message can be shown.
 */
#include "claude/ClaudeRunner.h"

#include "foundation/AsyncSignals.h"
#include "foundation/OutsideText.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace claude {

namespace {

// The options every ssh of ours starts with: no terminal, no prompts, a dead link noticed in
// seconds, and one shared connection for runs close together. The shared connection's socket is
// kept in the user's private runtime folder: ssh does not check who listens on a control socket,
// so one at a guessable name in the shared temporary folder could be another user's.
QStringList fixedSshOptions()
{
    // BatchMode makes ssh fail where it would ask for a password, since nobody could answer here.
    // Two unanswered checks five seconds apart end a dead link after about ten seconds, well
    // before the run's own timeout.
    return {
    QStringLiteral("-T"),
    QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
    QStringLiteral("-o"), QStringLiteral("ConnectTimeout=10"),
    QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=5"),
    QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=2"),
    QStringLiteral("-o"), QStringLiteral("ControlMaster=auto"),
    QStringLiteral("-o"), QStringLiteral("ControlPath=") + sshControlPath(),
    QStringLiteral("-o"), QStringLiteral("ControlPersist=120"),
    };
}

// The login shell is there to set up the user's PATH; the script itself is read by bash from
// standard input, so it may use bash syntax whatever shell the user has.
const QString remoteShellCommand = QStringLiteral("exec \"${SHELL:-bash}\" -lc 'bash -s'");

// Workspaces hold workload, issue and time-off data: they live in the user's own runtime folder
// (or cache folder), never in the shared temporary folder, and only the user may enter them.
const QString workspaceRootLines = QStringLiteral(
    "umask 077\n"
    "r=\"${XDG_RUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}/dovrin-claude\"\n"
    "mkdir -p \"$r\"\n"
    "chmod 700 \"$r\"\n");

QString base64(const QByteArray &bytes)
{
    // The base64 alphabet has no character the shell treats specially inside a word, so the result
    // can stand in a script without quotes.
    return QString::fromLatin1(bytes.toBase64());
}

QString pathLine(const std::optional<QString> &localPath)
{
    // An empty path would put an empty entry in front of PATH, which shells read as the current
    // folder.
    if (!localPath || localPath->isEmpty())
        return {};
    return QStringLiteral("PATH=") + shellQuote(*localPath) + QStringLiteral(":\"$PATH\"\n");
}

void endGroup(qint64 group)
{
    // A negative id addresses a whole process group. Zero has to be kept out: kill would then
    // signal the application's own group.
    if (group > 0)
        ::kill(-static_cast<pid_t>(group), SIGKILL);
}

// Kills the group unless `token` is cancelled first. The flag is set before the kill, so it
// already stands when the child's end is noticed, and it is shared so that it stays valid
// whichever coroutine ends first.
QCoro::Task<> endGroupAfter(std::chrono::milliseconds timeout, CancellationToken token, qint64 group,
                            std::shared_ptr<bool> fired)
{
    try {
        co_await async::sleepFor(timeout, token);
    } catch (const CancelledError &) {
        co_return;
    }
    *fired = true;
    endGroup(group);
}

} // namespace

QString sshControlPath()
{
    // Qt makes the runtime folder (XDG_RUNTIME_DIR, or a folder of its own) private to the user.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/dovrin-ssh-%C");
}

std::optional<QStringList> sshCommandArguments(QStringView connect)
{
    // Any white space parts words, a no-break space as much as a tab; there are no quotes.
    const QStringList words = connect.toString().simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const QString &program = words.first();
    if (program != u"ssh" && !program.endsWith(u"/ssh"))
        return std::nullopt;
    // ssh keeps the first value it gets for an option, so the fixed ones come before the user's.
    // -t and -tt are dropped because they would undo -T: "ssh -t dev" becomes ssh, the fixed
    // options, dev.
    QStringList arguments{program};
    arguments += fixedSshOptions();
    for (qsizetype i = 1; i < words.size(); ++i)
        if (words[i] != u"-t" && words[i] != u"-tt")
            arguments.append(words[i]);
    return arguments;
}

QString cleanWorkspaceName(QStringView name)
{
    // No slash, dot, quote or dollar sign survives, so the name can stand inside the scripts'
    // double quotes and stays one folder below the root: "../a b" becomes "ab". Different names
    // may clean to the same folder.
    QString cleaned;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-')
            cleaned.append(c);
    }
    return cleaned;
}

QString shellQuote(QStringView text)
{
    // Inside single quotes the shell takes every character literally except the quote itself,
    // which has to close, be escaped and reopen: it's becomes 'it'\''s'. Empty text gives '',
    // still one argument.
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == u'\'')
            quoted += QStringLiteral("'\\''");
        else
            quoted += c;
    }
    quoted += u'\'';
    return quoted;
}

QStringList claudeArguments(const RunRequest &request, const std::optional<QString> &model)
{
    QStringList arguments{QStringLiteral("-p"), QStringLiteral("--output-format"), QStringLiteral("text")};
    // A model of only white space counts as none, which leaves the choice to `claude`.
    if (model && !model->trimmed().isEmpty())
        arguments << QStringLiteral("--model") << model->trimmed();
    if (!request.allowedTools.isEmpty())
        arguments << QStringLiteral("--allowedTools") << request.allowedTools.join(u',');
    // `resume` has no effect without a session id.
    if (request.sessionId)
        arguments << (request.resume ? QStringLiteral("--resume") : QStringLiteral("--session-id"))
                  << *request.sessionId;
    return arguments;
}

QString oneShotScript(const RunRequest &request, const std::optional<QString> &model,
                      const std::optional<QString> &localPath)
{
    // With set -e a failed mkdir or cd ends the script before files are written into the wrong
    // folder. The root is given its mode by chmod as well, since umask doesn't touch a folder that
    // already exists.
    QString script = QStringLiteral("set -e\n") + pathLine(localPath) + workspaceRootLines;
    const QString cleaned = request.workspace ? cleanWorkspaceName(*request.workspace) : QString();
    if (request.workspace) {
        script += QStringLiteral("d=\"$r/") + cleaned + QStringLiteral("\"\n");
        script += QStringLiteral("mkdir -p \"$d\"\n");
    } else {
        // A throw-away folder is removed when the shell exits, also after a failed step. A named
        // one stays for later runs until removeWorkspaceScript takes it away.
        script += QStringLiteral("d=$(mktemp -d \"$r/run.XXXXXX\")\n");
        script += QStringLiteral("trap 'rm -rf \"$d\"' EXIT\n");
    }
    script += QStringLiteral("cd \"$d\"\n");
    // QMap iterates in plain string order, which is the order the files are written in.
    for (auto file = request.files.cbegin(); file != request.files.cend(); ++file) {
        // Paths are relative to the folder just entered, and missing parent folders are made
        // first. Contents pass through base64, so any bytes survive; an empty file pipes nothing
        // and comes out empty.
        const QString quoted = shellQuote(file.key());
        script += QStringLiteral("mkdir -p \"$(dirname ") + quoted + QStringLiteral(")\"\n");
        script += QStringLiteral("printf %s ") + base64(file.value()) + QStringLiteral(" | base64 -d > ") + quoted
                  + u'\n';
    }
    // The prompt carries GitHub's text (titles, bodies, comments): none of its escapes reach claude.
    script += QStringLiteral("printf %s ") + base64(outsidetext::withoutControls(request.prompt).toUtf8())
              + QStringLiteral(" | base64 -d > .dovrin-prompt\n");
    // The sentence on standard error is what `run` shows, by way of errorText. This is also where
    // a server without `claude` is found out, as target() doesn't look there.
    script += QStringLiteral(
        "command -v claude >/dev/null 2>&1 || { echo 'claude is not installed here' >&2; exit 127; }\n");
    QStringList quoted;
    for (const QString &argument : claudeArguments(request, model))
        quoted.append(shellQuote(argument));
    // The shell's own standard input is this script, so `claude` has to be given the prompt from a
    // file.
    script += QStringLiteral("claude ") + quoted.join(u' ') + QStringLiteral(" < .dovrin-prompt\n");
    return script;
}

QString removeWorkspaceScript(QStringView workspace)
{
    const QString cleaned = cleanWorkspaceName(workspace);
    // With an empty name the command below would remove the root and every workspace in it.
    if (cleaned.isEmpty())
        return {};
    return QStringLiteral("r=\"${XDG_RUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}/dovrin-claude\"\n"
                          "rm -rf \"$r/")
           + cleaned + QStringLiteral("\"\n");
}

QString errorText(QStringView standardError)
{
    QStringList kept;
    for (const QStringView line : standardError.split(u'\n', Qt::SkipEmptyParts)) {
        // The noise of a login shell started without a terminal.
        if (line.contains(u"can't change option") || line.contains(u"no job control")
            || line.contains(u"cannot set terminal process group"))
            continue;
        kept.append(line.toString());
    }
    // Noise is dropped before counting, so it can't push out a useful line: of five lines left,
    // the third to the fifth are kept.
    while (kept.size() > 3)
        kept.removeFirst();
    return kept.join(u'\n');
}

QProcessEnvironment childEnvironment(const QProcessEnvironment &environment)
{
    QProcessEnvironment child = environment;
    // The trailing underscore matters: CLAUDE_CODE_X is removed, while CLAUDE_CONFIG_DIR stays.
    // The loop walks the original's keys, so removing from the copy doesn't disturb it.
    for (const QString &name : environment.keys())
        if (name == u"CLAUDECODE" || name.startsWith(u"CLAUDE_CODE_"))
            child.remove(name);
    return child;
}

Command localCommand(const QProcessEnvironment &environment)
{
    // Login and interactive together read both the profile and the rc file, as PATH may be set in
    // either. An interactive shell without a terminal complains on standard error, which errorText
    // filters.
    QString shell = environment.value(QStringLiteral("SHELL"));
    if (shell.isEmpty())
        shell = QStringLiteral("/bin/bash");
    return {shell,
            {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("bash -s")},
            QDir::homePath()};
}

Command remoteCommand(const QStringList &ssh)
{
    return remoteCommand(ssh, remoteShellCommand);
}

Command remoteCommand(const QStringList &ssh, const QString &remote)
{
    Q_ASSERT(!ssh.isEmpty());
    const QString program = ssh.first().startsWith(u'/') ? ssh.first() : QStringLiteral("/usr/bin/ssh");
    QStringList arguments = ssh.mid(1);
    // Only a word that is exactly {command} is replaced: "ssh dev {command}" and "ssh dev" give
    // the same arguments.
    const qsizetype marker = arguments.indexOf(QStringLiteral("{command}"));
    if (marker >= 0)
        arguments[marker] = remote;
    else
        arguments.append(remote);
    return {program, arguments, {}};
}

QCoro::Task<RawProcessResult> executeCommand(Command command, QProcessEnvironment environment,
                                             std::optional<QByteArray> input, CancellationToken token,
                                             std::chrono::milliseconds timeout)
{
    token.throwIfCancelled();
    auto process = std::make_unique<QProcess>();
    process->setProgram(command.program);
    process->setArguments(command.arguments);
    process->setProcessEnvironment(environment);
    if (!command.workingFolder.isEmpty())
        process->setWorkingDirectory(command.workingFolder);
    if (!input)
        process->setStandardInputFile(QProcess::nullDevice());
    // Its own session and process group, so that stopping a run ends everything it started.
    process->setChildProcessModifier([] { ::setsid(); });
    process->start();
    if (!process->waitForStarted()) {
        RawProcessResult failed;
        failed.launchError = process->errorString();
        failed.status = -1;
        co_return failed;
    }

    // The child has called setsid before its program starts, so by now its process id is also its
    // group id.
    const qint64 group = process->processId();
    bool stopped = false;
    const CancellationRegistration stopping = token.onCancel([&stopped, group] {
        stopped = true;
        endGroup(group);
    });
    // Both streams are read by the event loop as they fill, so neither pipe can stall the child.
    if (input) {
        process->write(*input);
        process->closeWriteChannel();
    }
    auto timedOut = std::make_shared<bool>(false);
    // A token of its own, not the caller's, lets the end of the child stop the clock. The task
    // starts running as soon as it is called, so the time counts from here.
    CancellationToken watchToken;
    auto watching = endGroupAfter(timeout, watchToken, group, timedOut);
    // A child that has already ended won't emit `finished` again, and waiting for it would never
    // return.
    if (process->state() != QProcess::NotRunning) {
        async::Emission finished(process.get(), &QProcess::finished);
        co_await finished;
    }

    // The watcher is stopped and awaited before the result is read, so it can't signal the group
    // id later and `timedOut` is final.
    watchToken.cancel();
    co_await std::move(watching);
    // Cancelling wins over whatever status the killed child left.
    if (stopped)
        throw CancelledError();

    RawProcessResult result;
    result.started = true;
    // Adding 128 keeps a crash from reading as success: code 9 becomes 137.
    result.status = process->exitStatus() == QProcess::CrashExit ? 128 + process->exitCode() : process->exitCode();
    result.output = process->readAllStandardOutput();
    result.error = process->readAllStandardError();
    result.timedOut = *timedOut;
    co_return result;
}

QCoro::Task<ProcessResult> execute(QString script, std::optional<QStringList> ssh, CancellationToken token,
                                   std::chrono::milliseconds timeout)
{
    const QProcessEnvironment environment = childEnvironment(QProcessEnvironment::systemEnvironment());
    const Command command = ssh ? remoteCommand(*ssh) : localCommand(environment);
    auto running = executeCommand(command, environment, script.toUtf8(), token, timeout);
    const RawProcessResult raw = co_await std::move(running);
    // A shell or ssh that can't be started looks like any failed run, with the launch error in
    // place of standard error.
    if (!raw.started)
        co_return ProcessResult{-1, {}, raw.launchError};
    ProcessResult result;
    result.status = raw.status;
    result.output = QString::fromUtf8(raw.output);
    result.error = errorText(QString::fromUtf8(raw.error));
    result.timedOut = raw.timedOut;
    co_return result;
}

QString timeoutSentence(std::chrono::milliseconds timeout)
{
    // Whole minutes, rounded down; below one minute it counts seconds, and at least one. 45 s
    // gives "45 seconds", 200 ms gives "1 second".
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(timeout).count();
    if (minutes >= 1)
        return QStringLiteral("Claude didn't answer within %1 minute%2, so Dovrin stopped it.")
            .arg(minutes)
            .arg(minutes == 1 ? QString() : QStringLiteral("s"));
    const auto seconds = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    return QStringLiteral("Claude didn't answer within %1 second%2, so Dovrin stopped it.")
        .arg(seconds)
        .arg(seconds == 1 ? QString() : QStringLiteral("s"));
}

ClaudeRunner::ClaudeRunner(Options options)
    : m_options(std::move(options))
{
}

std::optional<QString> ClaudeRunner::localPath() const
{
    const QString path = qEnvironmentVariable("PATH");
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QCoro::Task<Place> ClaudeRunner::target()
{
    // A copy: QCoro's promise moves from an lvalue handed to co_return.
    if (m_place)
        co_return Place(*m_place);
    // Named arguments: GCC 12 destroys temporaries handed to a coroutine twice.
    const QString probeScript = pathLine(localPath()) + QStringLiteral("command -v claude\n");
    // The probe goes through the same login shell and PATH as a real run, so what it finds a run
    // finds too. One that fails or times out falls through to the server.
    const std::optional<QStringList> here;
    const CancellationToken never;
    auto probing = execute(probeScript, here, never, m_options.timeout);
    const ProcessResult probe = co_await std::move(probing);
    if (probe.status == 0 && !probe.output.isEmpty() && !probe.timedOut) {
        m_place = Place{};
        co_return Place{};
    }
    const std::optional<QString> connect = m_options.connectCommand ? m_options.connectCommand() : std::nullopt;
    if (connect) {
        if (auto ssh = sshCommandArguments(*connect)) {
            // The server is accepted on the form of the command alone, without connecting. When
            // neither place fits, nothing is kept and the next call probes again.
            m_place = Place{ssh};
            co_return Place{std::move(ssh)};
        }
    }
    throw Failure(notInstalledSentence);
}

QCoro::Task<QString> ClaudeRunner::run(RunRequest request, CancellationToken token)
{
    auto targeting = target();
    const Place place = co_await std::move(targeting);
    // The probe doesn't take the caller's token, so a cancel during it is noticed here, before
    // `claude` is started.
    token.throwIfCancelled();
    const std::optional<QString> model = m_options.model ? m_options.model() : std::nullopt;
    // This computer's PATH means nothing on a server, so only a local run gets it.
    const QString script = oneShotScript(request, model, place.isLocal() ? localPath() : std::nullopt);
    auto executing = execute(script, place.ssh, token, m_options.timeout);
    const ProcessResult result = co_await std::move(executing);
    // Checked first, because a run that was stopped also has a failing status and perhaps
    // unrelated error lines.
    if (result.timedOut)
        throw Failure(timeoutSentence(m_options.timeout));
    if (result.status == 0)
        co_return result.output.trimmed();
    if (!result.error.isEmpty())
        throw Failure(result.error);
    throw Failure(QStringLiteral("Claude didn't answer (exit %1).").arg(result.status));
}

QCoro::Task<> ClaudeRunner::removeWorkspace(QString workspace)
{
    const QString script = removeWorkspaceScript(workspace);
    // While no place is known, no run has got as far as making a folder.
    if (script.isEmpty() || !m_place)
        co_return;
    const Place place = *m_place;
    const CancellationToken never;
    auto removing = execute(script, place.ssh, never, m_options.timeout);
    co_await std::move(removing);
}

void ClaudeRunner::removeWorkspacesNow(const QStringList &workspaces, std::chrono::milliseconds patience)
{
    if (!m_place)
        return;
    // All removals go into one script, so a server is reached once, not once per workspace.
    QString script;
    for (const QString &workspace : workspaces)
        script += removeWorkspaceScript(workspace);
    if (script.isEmpty())
        return;
    const QProcessEnvironment environment = childEnvironment(QProcessEnvironment::systemEnvironment());
    const Command command = m_place->ssh ? remoteCommand(*m_place->ssh) : localCommand(environment);
    // A plain blocking process, since a coroutine would need an event loop that is about to end.
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setProcessEnvironment(environment);
    if (!command.workingFolder.isEmpty())
        process.setWorkingDirectory(command.workingFolder);
    process.start();
    if (!process.waitForStarted())
        return;
    process.write(script.toUtf8());
    process.closeWriteChannel();
    // Quitting waits a little for the folders to go, never for a server that does not answer.
    process.waitForFinished(static_cast<int>(patience.count()));
}

} // namespace claude
