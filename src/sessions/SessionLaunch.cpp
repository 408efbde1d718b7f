/*
 * Prepares what a session's terminal starts with and what is typed into it, as functions from
 * values to values that start nothing themselves. For a launch, `launchShell` and
 * `environmentStrings` take an environment such as the one `launchEnvironment` builds. Once a
 * program runs, `typedText` and `keysForFlags` shape input to the modes that program asked for.
 */
#include "sessions/SessionLaunch.h"

#include "claude/ClaudeRunner.h"
#include "foundation/OutsideText.h"

namespace sessions {

QProcessEnvironment launchEnvironment(const QProcessEnvironment &application)
{
    QProcessEnvironment environment = application;
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    // A LANG that is set but empty counts as set and is left as it is.
    if (!environment.contains(QStringLiteral("LANG")))
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    return claude::childEnvironment(environment);
}

QString launchShell(const QProcessEnvironment &environment)
{
    const QString shell = environment.value(QStringLiteral("SHELL"));
    return shell.isEmpty() ? QStringLiteral("/bin/bash") : shell;
}

QStringList environmentStrings(const QProcessEnvironment &environment)
{
    return environment.toStringList();
}

QString connectLaunchCommand(const QString &connect, const QString &launch)
{
    // Quoting lets the connect command's shell pass the launch on as one argument, not split it or
    // act on its special characters.
    const QString quoted = claude::shellQuote(launch);
    if (connect.contains(QStringLiteral("{command}"))) {
        QString command = connect;
        return command.replace(QStringLiteral("{command}"), quoted);
    }
    return connect + u' ' + quoted;
}

QString typedText(const QString &text, bool bracketedPaste)
{
    // Prompts carry other people's words (review comments, check names): a carriage return among
    // them would press Enter, an escape sequence would drive the terminal. Only tabs and line
    // feeds stay.
    QString clean = outsidetext::withoutControls(text);
    // The paste markers are escape sequences themselves, so they go on after the cleaning, which
    // would otherwise strip them.
    if (bracketedPaste)
        return QStringLiteral("\x1b[200~") + clean + QStringLiteral("\x1b[201~");
    // Outside a paste a line feed could submit the prompt half way, so "a\nb" is typed as "a b".
    return clean.replace(u'\n', u' ');
}

bool isClaudeProgram(const QString &command, const QStringList &arguments)
{
    const auto named = [](const QString &path) {
        return path.section(u'/', -1) == QStringLiteral("claude");
    };
    // The first argument is the program itself, so a full path such as "/usr/local/bin/claude"
    // matches by its last part.
    if (command == QStringLiteral("claude") || (!arguments.isEmpty() && named(arguments.first())))
        return true;
    // Installed through npm, claude is a script node runs: "node /usr/bin/claude …" or node with
    // the package's own "cli.js".
    if (arguments.size() >= 2 && (command == QStringLiteral("node") || arguments.first().section(u'/', -1) == QStringLiteral("node")))
        return named(arguments.at(1)) || arguments.at(1).contains(QStringLiteral("/@anthropic-ai/claude-code/"));
    return false;
}

QString keysForFlags(const QString &keys, int flags)
{
    if (flags == 0)
        return keys;
    if (keys == QStringLiteral("\x1b"))
        return QStringLiteral("\x1b[27u");
    // Counting code points rather than UTF-16 units lets an emoji pass as one character. "a"
    // becomes ESC "[97u", while an arrow key's sequence has several characters and goes out
    // unchanged.
    if (flags & 8) {
        const QList<uint> scalars = keys.toUcs4();
        if (scalars.size() == 1)
            return QStringLiteral("\x1b[") + QString::number(scalars.first()) + u'u';
    }
    return keys;
}

} // namespace sessions
