#include "sessions/SessionShell.h"

#include "foundation/TrimBlanks.h"
#include "sessions/CodeSession.h"

#include <QDir>
#include <QProcessEnvironment>

namespace sessionshell {

QString timeoutSentence(std::chrono::milliseconds timeout)
{
    const auto seconds = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    return QStringLiteral("It didn't finish within %1 second%2, so Dovrin stopped it.")
        .arg(seconds)
        .arg(seconds == 1 ? QString() : QStringLiteral("s"));
}

QString remoteScriptCommand(const QString &script)
{
    // The base64 alphabet needs no quoting, so nothing of the script can reach the server's shell
    // as syntax.
    return QStringLiteral("bash -c \"$(printf %s ") + QString::fromLatin1(script.toUtf8().toBase64())
           + QStringLiteral(" | base64 -d)\"");
}

QString lastErrorLine(const QByteArray &standardError)
{
    const QString text = QString::fromUtf8(standardError);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    return trimSpacesAndTabs(lines.last());
}

QCoro::Task<ShellResult> runShellScript(QString script, Runner runner, std::chrono::milliseconds timeout)
{
    const claude::Command command =
        runner.ssh ? claude::remoteCommand(*runner.ssh, remoteScriptCommand(script))
                   : claude::Command{QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, QDir::homePath()};
    auto running = claude::executeCommand(command, QProcessEnvironment::systemEnvironment(), std::nullopt,
                                          CancellationToken(), timeout);
    const claude::RawProcessResult raw = co_await std::move(running);
    ShellResult result;
    if (!raw.started) {
        result.error = raw.launchError;
        co_return result;
    }
    result.ok = raw.status == 0 && !raw.timedOut;
    result.data = raw.output;
    result.error = raw.timedOut ? timeoutSentence(timeout) : lastErrorLine(raw.error);
    co_return result;
}

std::optional<Runner> sessionRunner(const CodeSession &session)
{
    if (!session.connect)
        return Runner{};
    std::optional<QStringList> ssh = claude::sshCommandArguments(*session.connect);
    if (!ssh)
        return std::nullopt;
    return Runner{std::move(ssh)};
}

QString quoted(const QString &text)
{
    return claude::shellQuote(text);
}

} // namespace sessionshell
