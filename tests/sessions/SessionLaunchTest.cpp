/*
 * Checks how the command line, environment and typed input of a session's terminal are put
 * together. The functions under test turn values into values, so the cases need no shared fixture:
 * strings, flags or a QProcessEnvironment go in and the exact result is compared. The one case
 * that goes further runs a real bash, because only a shell can show that the quoting holds.
 */
#include "sessions/SessionLaunch.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace sessions;

TEST(LaunchEnvironment, AColourTerminalWithoutClaudeCodesMarkers)
{
    QProcessEnvironment application;
    application.insert(QStringLiteral("CLAUDECODE"), QStringLiteral("1"));
    application.insert(QStringLiteral("CLAUDE_CODE_ENTRYPOINT"), QStringLiteral("cli"));
    application.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), QStringLiteral("/c"));
    application.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    application.insert(QStringLiteral("PATH"), QStringLiteral("/bin"));
    const QProcessEnvironment environment = launchEnvironment(application);
    EXPECT_FALSE(environment.contains(QStringLiteral("CLAUDECODE")));
    EXPECT_FALSE(environment.contains(QStringLiteral("CLAUDE_CODE_ENTRYPOINT")));
    // This name also begins with CLAUDE, yet it must survive, so the markers cannot be removed by
    // that bare prefix.
    EXPECT_EQ(environment.value(QStringLiteral("CLAUDE_CONFIG_DIR")), QStringLiteral("/c"));
    // TERM is replaced even though the application had a value, while LANG, absent so far, is only
    // filled in; the nb_NO case below shows that a LANG already set is kept.
    EXPECT_EQ(environment.value(QStringLiteral("TERM")), QStringLiteral("xterm-256color"));
    EXPECT_EQ(environment.value(QStringLiteral("COLORTERM")), QStringLiteral("truecolor"));
    EXPECT_EQ(environment.value(QStringLiteral("LANG")), QStringLiteral("en_US.UTF-8"));
    EXPECT_EQ(environment.value(QStringLiteral("PATH")), QStringLiteral("/bin"));

    application.insert(QStringLiteral("LANG"), QStringLiteral("nb_NO.UTF-8"));
    EXPECT_EQ(launchEnvironment(application).value(QStringLiteral("LANG")), QStringLiteral("nb_NO.UTF-8"));
    // Each variable becomes one NAME=value string.
    EXPECT_TRUE(environmentStrings(environment).contains(QStringLiteral("COLORTERM=truecolor")));
}

TEST(LaunchShell, TheUsersShellElseBash)
{
    QProcessEnvironment environment;
    EXPECT_EQ(launchShell(environment), QStringLiteral("/bin/bash"));
    // The variable is now present but empty, which must count the same as absent; testing only
    // whether SHELL exists would yield an empty program name.
    environment.insert(QStringLiteral("SHELL"), QString());
    EXPECT_EQ(launchShell(environment), QStringLiteral("/bin/bash"));
    environment.insert(QStringLiteral("SHELL"), QStringLiteral("/usr/bin/fish"));
    EXPECT_EQ(launchShell(environment), QStringLiteral("/usr/bin/fish"));
}

TEST(ConnectLaunch, PlaceholderOrAppended)
{
    // Without a placeholder the launch is appended after a space as one single-quoted word. Each
    // quote inside it becomes '\'' (close, escaped quote, reopen), so bash -c 'x' ends in three
    // quotes: the one in the last escape, its reopening, and the closing one.
    EXPECT_EQ(connectLaunchCommand(QStringLiteral("ssh dev"), QStringLiteral("bash -c 'x'")),
              QStringLiteral("ssh dev 'bash -c '\\''x'\\'''"));
    // With a placeholder the quoted launch takes its place, so what follows, here && echo, stays
    // outside the quotes and is still read by the local shell.
    EXPECT_EQ(connectLaunchCommand(QStringLiteral("ssh -t dev {command} && echo"), QStringLiteral("run")),
              QStringLiteral("ssh -t dev 'run' && echo"));
    // The launch survives a shell's reading whole.
    QProcess bash;
    // The text holds a single quote, double quotes, a space and a variable. Were the quoting
    // wrong, $HOME would expand, or printf would get several words and print them without the
    // space.
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), connectLaunchCommand(QStringLiteral("printf %s"), QStringLiteral("it's \"$HOME\""))});
    bash.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(bash.readAll()), QStringLiteral("it's \"$HOME\""));
}

TEST(TypedText, OneLineOrOneBracketedPaste)
{
    // Outside a bracketed paste a newline would act as Enter, so it turns into a space; inside one
    // it can stay.
    EXPECT_EQ(typedText(QStringLiteral("first\nsecond"), false), QStringLiteral("first second"));
    EXPECT_EQ(typedText(QStringLiteral("first\nsecond"), true), QStringLiteral("\x1b[200~first\nsecond\x1b[201~"));
    // An escape inside could end the paste early and run the rest as keys: the sequence goes whole.
    EXPECT_EQ(typedText(QStringLiteral("a\x1b[201~b"), true), QStringLiteral("\x1b[200~ab\x1b[201~"));
    // A title's escape sequences would drive the terminal: nothing of them is left.
    EXPECT_EQ(typedText(QStringLiteral("\x1b]0;owned\x07\x1b[2J\x1b[31mred"), false), QStringLiteral("red"));
    // A carriage return in someone's comment would press Enter; other control characters go too.
    EXPECT_EQ(typedText(QStringLiteral("fix\rrm -rf\x07 x\x7f\u0085y"), true), QStringLiteral("\x1b[200~fixrm -rf xy\x1b[201~"));
    // Tab is the control character that survives. The carriage return is dropped and the newline
    // becomes a space, so the pair yields one space, not two.
    EXPECT_EQ(typedText(QStringLiteral("a\tb\r\nc"), false), QStringLiteral("a\tb c"));
}

TEST(KeysForFlags, EscapeAndSingleKeysUnderTheKeyboardProtocol)
{
    EXPECT_EQ(keysForFlags(QStringLiteral("\x1b"), 0), QStringLiteral("\x1b"));
    // Bit 1 is enough to change Escape, which is sent as its decimal code point, 27, between ESC [
    // and u. Ordinary text such as "1" keeps its form until bit 8 is set too: 9 is 8 + 1, and 49
    // is the code point of "1".
    EXPECT_EQ(keysForFlags(QStringLiteral("\x1b"), 1), QStringLiteral("\x1b[27u"));
    EXPECT_EQ(keysForFlags(QStringLiteral("1"), 1), QStringLiteral("1"));
    EXPECT_EQ(keysForFlags(QStringLiteral("1"), 9), QStringLiteral("\x1b[49u"));
    EXPECT_EQ(keysForFlags(QStringLiteral("\r"), 8), QStringLiteral("\x1b[13u"));
    // More than one character is text rather than a key press, and passes unchanged.
    EXPECT_EQ(keysForFlags(QStringLiteral("yes"), 8), QStringLiteral("yes"));
    // One character outside the basic plane takes two QChars, so a single key must be recognised
    // by code points and not by size(). U+1F600 is 128512 in decimal.
    EXPECT_EQ(keysForFlags(QString::fromUtf8("\xF0\x9F\x98\x80"), 8), QStringLiteral("\x1b[128512u"));
}

TEST(ClaudeProgram, TheProgramByItsNameOrNodeRunningClaudeCodesScript)
{
    // The command is the process name, and the arguments include the program itself at index 0.
    // Either may identify the program: an empty argument list passes on the name alone, and 2.1.3
    // passes on its first argument. A script path counts only behind node, so vim editing a file
    // called claude is refused, as is a name that merely starts with claude.
    const struct
    {
        const char *command;
        QStringList arguments;
        bool claude;
    } cases[] = {
        {"claude", {"claude", "--resume", "x"}, true},
        {"claude", {}, true},
        {"2.1.3", {"/home/me/.local/bin/claude", "--resume", "x"}, true},
        {"node", {"node", "/usr/local/bin/claude", "--session-id", "x"}, true},
        {"node", {"/usr/bin/node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"}, true},
        {"bash", {"bash", "-l"}, false},
        {"bash", {"bash", "/home/me/.local/share/dovrin/Sessions/ID/start.sh"}, false},
        {"node", {"node", "server.js"}, false},
        {"claude-helper", {"claude-helper"}, false},
        {"vim", {"vim", "claude"}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sessions::isClaudeProgram(QString::fromUtf8(c.command), c.arguments), c.claude)
            << c.command << ' ' << c.arguments.join(u' ').toStdString();
}
