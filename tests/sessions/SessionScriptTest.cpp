#include "sessions/SessionScript.h"

#include "claude/FakeClaude.h"
#include "sessions/SessionFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

using namespace sessions;

namespace {

// Both the clone address in the worktree script and the host the pull request hook accepts come
// from this address. The tests that run a start script make a clone first, so the script finds one
// where it looks.
const QUrl web(QStringLiteral("https://github.com"));

// The base that the tests copy and then alter. It has no prompt, instructions, parent, reviewer
// role or harness, so a test that needs one of these sets it itself. The id is fixed because the
// expected command lines and the helper's settings file name spell it out.
CodeSession shopSession()
{
    CodeSession session;
    session.id = QUuid(QStringLiteral("{1a2b3c4d-0000-4000-8000-00000000002a}"));
    session.issue.org = QStringLiteral("octo");
    session.issue.id = QStringLiteral("I_42");
    session.issue.number = 42;
    // The two apostrophes send every script built from this session through the quoting of single
    // quotes.
    session.issue.title = QStringLiteral("Checkout can't take it's own coupons");
    session.issue.repo = QStringLiteral("octo/shop");
    session.issue.url = QUrl(QStringLiteral("https://github.com/octo/shop/issues/42"));
    session.repo = QStringLiteral("octo/shop");
    session.branch = QStringLiteral("42-checkout-can-t-take-it-s-own-coupons");
    session.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    return session;
}

} // namespace

// A shell doesn't expand a tilde inside quotes, so the home part has to become "$HOME" in double
// quotes while the rest goes in single quotes. The two pieces touch, and the shell joins them into
// one word.
TEST(ShellQuotedPath, KeepsTheTildeAndQuotesEverythingElse)
{
    EXPECT_EQ(shellQuotedPath(QStringLiteral("~")), QStringLiteral("\"$HOME\""));
    EXPECT_EQ(shellQuotedPath(QStringLiteral("~/My Code")), QStringLiteral("\"$HOME\"/'My Code'"));
    // Nothing can be escaped inside single quotes, so the apostrophe closes the quotes, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    EXPECT_EQ(shellQuotedPath(QStringLiteral("/tmp/it's")), QStringLiteral("'/tmp/it'\\''s'"));
    // Only a leading "~/" is the home folder; "~bob" is a name like any other.
    EXPECT_EQ(shellQuotedPath(QStringLiteral("~bob/x")), QStringLiteral("'~bob/x'"));
    // In single quotes the command substitution stays plain characters of the path.
    EXPECT_EQ(shellQuotedPath(QStringLiteral("$(rm -rf x)")), QStringLiteral("'$(rm -rf x)'"));
}

// The text form is checked above; this one lets bash be the judge. "printf %s" adds no line break
// and leaves backslashes in its argument alone, so the output must equal the path character for
// character.
TEST(ShellQuotedPath, BashReadsBackThePathItWasGiven)
{
    for (const QString &path : {QStringLiteral("/tmp/it's here"), QStringLiteral("/a/$HOME/`x`/\"q\"/\\n")}) {
        const BashRun run = runBash({QStringLiteral("-c"), QStringLiteral("printf %s ") + shellQuotedPath(path)});
        EXPECT_EQ(run.output, path);
    }
    // HOME is set inside the command, which shows that the home folder is looked up when bash runs
    // the text and not when the text is built. A path quoted here can therefore be used on a
    // machine with another home folder.
    const BashRun home = runBash({QStringLiteral("-c"), QStringLiteral("HOME=/h/o; printf %s ") + shellQuotedPath(QStringLiteral("~/My Code"))});
    EXPECT_EQ(home.output, QStringLiteral("/h/o/My Code"));
}

TEST(SettingsFileName, HelpersHaveTheirOwn)
{
    // A session counts as a helper once it has a parent. Its file name takes the first eight
    // digits of its own id in upper case, 1a2b3c4d giving 1A2B3C4D; the parent's id is random here
    // and plays no part in the name.
    CodeSession session = shopSession();
    EXPECT_EQ(settingsFileName(session), QStringLiteral("settings.json"));
    session.parentID = QUuid::createUuid();
    EXPECT_EQ(settingsFileName(session), QStringLiteral("settings-1A2B3C4D.json"));
}

// The flags are pasted straight after the session id in the claude command, so a non-empty result
// brings its own leading space and an empty one leaves no gap. A model of nothing but spaces
// counts as no model.
TEST(ClaudeFlags, ModelAndReviewerRestriction)
{
    CodeSession session = shopSession();
    EXPECT_EQ(claudeExtraFlags(session, std::nullopt), QString());
    EXPECT_EQ(claudeExtraFlags(session, QStringLiteral("  ")), QString());
    EXPECT_EQ(claudeExtraFlags(session, QStringLiteral("opus")), QStringLiteral(" --model 'opus'"));
    // The reviewer's restriction comes after the model, and its list of tools is one quoted
    // argument with commas and no spaces.
    session.isReviewer = true;
    EXPECT_EQ(claudeExtraFlags(session, QStringLiteral("opus")),
              QStringLiteral(" --model 'opus' --disallowedTools 'Edit,MultiEdit,Write,NotebookEdit'"));
}

// The session's own prompt replaces the default passed in, while instructions are added to
// whichever was chosen, after a blank line. Without instructions nothing is added, not even the
// blank line.
TEST(FirstPrompt, OwnPromptOrDefaultThenInstructions)
{
    CodeSession session = shopSession();
    EXPECT_EQ(firstPrompt(session, QStringLiteral("Go.")), QStringLiteral("Go."));
    session.instructions = QStringLiteral("Write tests first.");
    EXPECT_EQ(firstPrompt(session, QStringLiteral("Go.")), QStringLiteral("Go.\n\nWrite tests first."));
    session.prompt = QStringLiteral("Review it.");
    EXPECT_EQ(firstPrompt(session, QStringLiteral("Go.")), QStringLiteral("Review it.\n\nWrite tests first."));
}

// The lines are compared by their index, so adding or removing one line in the script moves the
// expectations below it. The size is asserted first because the later indexes would run past the
// end of a shorter script.
TEST(WorktreeStartScript, StartsAndResumesTheConversationWithTheSessionsHooks)
{
    // The workspace and session folders are passed in already quoted for the shell, and the script
    // inserts them as they are. Passing a plain path here would leave its spaces and quotes open
    // to the shell.
    const QString script = worktreeStartScript(shopSession(), QStringLiteral("\"$HOME\"/'Dovrin'"),
                                               QStringLiteral("'/s/F'"), {web, std::nullopt, QStringLiteral("5ec7e7")});
    const QStringList lines = script.split(u'\n');
    ASSERT_EQ(lines.size(), 58);
    EXPECT_FALSE(script.endsWith(u'\n'));
    EXPECT_EQ(lines[0], QStringLiteral("# Written by Dovrin for octo/shop#42. Run in the session's terminal."));
    EXPECT_EQ(lines[1], QStringLiteral("session='/s/F'"));
    EXPECT_EQ(lines[4], QStringLiteral("id='1a2b3c4d-0000-4000-8000-00000000002a'"));
    EXPECT_EQ(lines[5], QStringLiteral("clone=\"$HOME\"/'Dovrin'/\"$repo\""));
    // The host is written into the line, but the repository stays a shell variable, which is why
    // the address is in double quotes. A clone that fails goes to the script's fail function.
    EXPECT_EQ(lines[23], QStringLiteral("    git clone \"https://github.com/$repo.git\" \"$clone\" || fail \"Couldn't clone $repo.\""));
    // No model and no reviewer: nothing between the id and --settings.
    EXPECT_EQ(lines[50], QStringLiteral("  claude --resume \"$id\" --settings .dovrin/settings.json"));
    // "--" ends the options: a prompt that starts with "-" is still the prompt.
    EXPECT_TRUE(lines[52].startsWith(QStringLiteral("  claude --session-id \"$id\" --settings .dovrin/settings.json -- 'You'\\''re picking up octo/shop#42, \"Checkout can'\\''t take it'\\''s own coupons\", in octo/shop.")));
    // The script's own message carries the launch's secret.
    EXPECT_EQ(lines[55], QStringLiteral("printf '\\033]7777;5ec7e7;state:exited\\007' > /dev/tty 2>/dev/null"));
    // A start that gives up says so, to the state file and the terminal, before it leaves a shell.
    EXPECT_EQ(lines[11], QStringLiteral("  printf failed 2>/dev/null > \"$session/state\""));
    // The message goes to /dev/tty, so it reaches the terminal even where standard output has been
    // redirected.
    EXPECT_EQ(lines[12], QStringLiteral("  printf '\\033]7777;5ec7e7;state:failed\\007' > /dev/tty 2>/dev/null"));
    // exec replaces the script with a login shell, so nothing after this line could run. bash
    // stands in when SHELL is unset or empty.
    EXPECT_EQ(lines[57], QStringLiteral("exec \"${SHELL:-bash}\" -l"));
}

// The same session is built twice, before and after a harness folder is recorded. The recorded
// folder adds exactly one line, taking the script from 50 to 51.
TEST(HarnessStartScript, FallsBackToTheBriefInTheHarnessOnlyWhenRecorded)
{
    CodeSession session = shopSession();
    session.harnessRepo = QStringLiteral("octo/harness");
    session.harnessPath = QStringLiteral("~/Harness");
    const ScriptSettings settings{web, QStringLiteral("sonnet")};
    const QStringList plain = harnessStartScript(session, QStringLiteral("\"$HOME\"/'Harness'"), QStringLiteral("'/s/F'"), settings)
                                  .split(u'\n');
    ASSERT_EQ(plain.size(), 50);
    EXPECT_EQ(plain[5], QStringLiteral("folder=\"$harness\"/'.worktrees/42-checkout-can-t-take-it-s-own-coupons'"));
    // The settings path starts from $folder, unlike the relative path in the worktree script,
    // because claude is started in the harness and not in the session's worktree.
    EXPECT_EQ(plain[42], QStringLiteral("  claude --resume \"$id\" --model 'sonnet' --settings \"$folder/.dovrin/settings.json\""));
    EXPECT_TRUE(plain[44].startsWith(QStringLiteral("  claude --session-id \"$id\" --model 'sonnet' --settings \"$folder/.dovrin/settings.json\" -- 'You'\\''re picking up")))
        << plain[44].toStdString();
    session.harnessFolder = QStringLiteral("sessions/shop-42");
    const QStringList recorded = harnessStartScript(session, QStringLiteral("\"$HOME\"/'Harness'"), QStringLiteral("'/s/F'"), settings)
                                     .split(u'\n');
    ASSERT_EQ(recorded.size(), 51);
    // The steps are joined by "||", so each runs only if the one before it failed: a brief already
    // in the session folder is kept, otherwise it is copied from the harness, and only a failed
    // copy ends the start with the message.
    EXPECT_EQ(recorded[36], QStringLiteral("[ -e \"$session/brief.md\" ] || cp \"$harness\"/'sessions/shop-42'/brief.md \"$session/brief.md\" || fail \"The brief isn't in the harness yet. Pull it, then Restart.\""));
}

// The JSON is parsed and not compared as text, so its layout is free to change. The order of
// groups within an event is not: this test and the ones after it reach the hooks by position.
TEST(HookSettings, EveryEventReportsItsStateToTheFileAndTheTerminal)
{
    const QString text = hookSettingsJSON(QStringLiteral("'/s/F'"), web, QStringLiteral("5ec7e7"));
    const QJsonObject hooks = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("hooks")).toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
    // events were written in.
    EXPECT_EQ(hooks.keys(), (QStringList{QStringLiteral("Notification"), QStringLiteral("PostToolUse"),
                                         QStringLiteral("PreToolUse"), QStringLiteral("SessionEnd"),
                                         QStringLiteral("SessionStart"), QStringLiteral("Stop"),
                                         QStringLiteral("UserPromptSubmit")}));
    // An event holds an array of groups, each with an optional matcher and its own "hooks" array.
    // The group number picks the matcher and the entry number picks the command within it.
    const auto command = [&](const QString &event, int group, int entry) -> QString {
        return hooks[event].toArray()[group].toObject()[QStringLiteral("hooks")].toArray()[entry].toObject()
            [QStringLiteral("command")].toString();
    };
    // Returns the raw JSON value so that a matcher that is absent can be told from one that is an
    // empty string.
    const auto matcher = [&](const QString &event, int group) -> QJsonValue {
        return hooks[event].toArray()[group].toObject().value(QStringLiteral("matcher"));
    };
    // The steps are separated by ";" and end in "exit 0", so a state file or terminal that can't
    // be written neither stops the next step nor makes the hook fail.
    EXPECT_EQ(command(QStringLiteral("SessionStart"), 0, 0),
              QStringLiteral("printf idle > '/s/F'/state 2>/dev/null; printf '\\033]7777;5ec7e7;state:idle\\007' > /dev/tty 2>/dev/null; exit 0"));
    EXPECT_TRUE(command(QStringLiteral("PostToolUse"), 1, 0).contains(QStringLiteral("printf '\\033]7777;5ec7e7;pr:%s\\007' \"$url\"")))
        << command(QStringLiteral("PostToolUse"), 1, 0).toStdString();
    EXPECT_TRUE(command(QStringLiteral("PostToolUse"), 2, 0).contains(QStringLiteral("printf '\\033]7777;5ec7e7;changed\\007'")));
    EXPECT_TRUE(matcher(QStringLiteral("SessionStart"), 0).isUndefined());
    // This file is what makes the next start resume the conversation. It is written when a prompt
    // is submitted and not when claude starts, so a session that never got a prompt begins anew.
    EXPECT_EQ(command(QStringLiteral("UserPromptSubmit"), 0, 0), QStringLiteral("touch '/s/F'/started"));
    EXPECT_TRUE(command(QStringLiteral("UserPromptSubmit"), 0, 1).startsWith(QStringLiteral("printf working > ")));
    EXPECT_EQ(matcher(QStringLiteral("PostToolUse"), 0).toString(), QStringLiteral("*"));
    EXPECT_EQ(matcher(QStringLiteral("PostToolUse"), 1).toString(), QStringLiteral("Bash"));
    EXPECT_EQ(matcher(QStringLiteral("PostToolUse"), 2).toString(), QStringLiteral("Edit|MultiEdit|Write|NotebookEdit|Bash"));
    // The matcher limits "needs-you" to notifications that wait for an answer; other kinds leave
    // the state as it was.
    EXPECT_EQ(matcher(QStringLiteral("Notification"), 0).toString(), QStringLiteral("permission_prompt|elicitation_dialog"));
    EXPECT_TRUE(command(QStringLiteral("Notification"), 0, 0).startsWith(QStringLiteral("printf needs-you > ")));
    EXPECT_EQ(matcher(QStringLiteral("PreToolUse"), 0).toString(), QStringLiteral("AskUserQuestion"));
    EXPECT_TRUE(command(QStringLiteral("SessionEnd"), 0, 0).startsWith(QStringLiteral("printf exited > ")));
}

// Runs the hook taken from the settings, with the tool call's JSON on its standard input. It
// writes an address only if the command was a "gh pr create" and the address is on the web host.
TEST(HookSettings, ThePullRequestHookKeepsTheLastAddressOnTheWebHostOnly)
{
    QTemporaryDir folder;
    const QJsonObject hooks = QJsonDocument::fromJson(hookSettingsJSON(shellQuotedPath(folder.path()), web, QStringLiteral("5ec7e7")).toUtf8())
                                  .object()[QStringLiteral("hooks")].toObject();
    // The pull request hook is the second PostToolUse group, the one matched to Bash.
    const QString hook = hooks[QStringLiteral("PostToolUse")].toArray()[1].toObject()[QStringLiteral("hooks")].toArray()[0]
                             .toObject()[QStringLiteral("command")].toString();
    const QString pr = folder.filePath(QStringLiteral("pr"));

    // Not a "gh pr create": nothing is written.
    EXPECT_EQ(runBash({QStringLiteral("-c"), hook}, R"({"command":"gh pr view","out":"https://github.com/octo/shop/pull/3"})").status, 0);
    EXPECT_FALSE(QFile::exists(pr));
    // A look-alike host is not the web host; the dot is a dot.
    runBash({QStringLiteral("-c"), hook}, R"({"command":"gh pr create","out":"https://githubxcom/octo/shop/pull/3"})");
    EXPECT_FALSE(QFile::exists(pr));
    // Several addresses: the last one.
    EXPECT_EQ(runBash({QStringLiteral("-c"), hook},
                      R"({"tool_input":{"command":"gh pr create --fill"},"tool_response":{"stdout":"https://github.com/octo/shop/pull/7\nhttps://github.com/octo/shop/pull/8"}})")
                  .status,
              0);
    // In the raw string \n stays two characters, as JSON carries it, so both addresses stand on
    // one line of input. The hook has to find where each ends and keep pull/8 with nothing after
    // it.
    EXPECT_EQ(readAll(pr), QStringLiteral("https://github.com/octo/shop/pull/8"));
}

// The apostrophe in the folder name has to survive shell quoting and then JSON, so a mistake in
// either layer shows up as a missing file.
TEST(HookSettings, StateAndChangeHooksWriteTheirFilesAndNeverFail)
{
    QTemporaryDir folder;
    const QJsonObject hooks = QJsonDocument::fromJson(hookSettingsJSON(shellQuotedPath(folder.path() + QStringLiteral("/it's")), web, QStringLiteral("5ec7e7")).toUtf8())
                                  .object()[QStringLiteral("hooks")].toObject();
    // Despite its name this takes the last command of the group. For UserPromptSubmit, which has
    // two, that would be the state and not the "started" file.
    const auto first = [&](const QString &event, int group) -> QString {
        return hooks[event].toArray()[group].toObject()[QStringLiteral("hooks")].toArray().last().toObject()[QStringLiteral("command")].toString();
    };
    // The folder does not exist yet: the hooks still succeed.
    EXPECT_EQ(runBash({QStringLiteral("-c"), first(QStringLiteral("Stop"), 0)}).status, 0);
    // Created only now, because the Stop hook above had to run without it.
    QDir().mkpath(folder.path() + QStringLiteral("/it's"));
    EXPECT_EQ(runBash({QStringLiteral("-c"), first(QStringLiteral("Notification"), 0)}).status, 0);
    EXPECT_EQ(readAll(folder.path() + QStringLiteral("/it's/state")), QStringLiteral("needs-you"));
    EXPECT_EQ(runBash({QStringLiteral("-c"), first(QStringLiteral("PostToolUse"), 2)}).status, 0);
    // Only the form is checked, two numbers joined by a dash such as 12-345, since the value
    // differs from run to run.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+-[0-9]+$")).match(readAll(folder.path() + QStringLiteral("/it's/changed"))).hasMatch());
}

// Runs the launch command twice on the same folder, first without a brief and then with one. The
// second run shows that a folder left by an earlier launch is no obstacle.
TEST(RemoteLaunchCommand, RecreatesTheFolderAndRunsTheScriptFromALoginShell)
{
    // HOME and SHELL are set in this process and inherited by the bash it starts, so "$HOME" in
    // the command leads to the temporary folder and the login shell is a known one.
    QTemporaryDir home;
    const ScopedEnvironment homeVariable("HOME", home.path().toUtf8());
    const ScopedEnvironment shell("SHELL", QByteArray("/bin/bash"));
    const QString folder = QStringLiteral("\"$HOME\"/.dovrin/sessions/ID");
    const QString d = home.path() + QStringLiteral("/.dovrin/sessions/ID");
    // Left as if by an earlier launch, to see that a launch without a brief removes it. Otherwise
    // claude could be pointed at a brief that no longer belongs to the session.
    writeFile(d + QStringLiteral("/brief.md"), "old brief");
    // The start script copies the state it finds at the moment it runs. That proves "starting" was
    // written before the script began, which a look at the folder afterwards could not.
    const QString start = QStringLiteral("printf '%s' \"$(cat \"$HOME/.dovrin/sessions/ID/state\")\" > \"$HOME/ran\"");

    const QString withoutBrief = remoteLaunchCommand(folder, start, std::nullopt, QStringLiteral("{\"hooks\":{}}\n"));
    // The command calls bash by name for its body, so the body is read by bash whichever shell
    // receives the command.
    EXPECT_TRUE(withoutBrief.startsWith(QStringLiteral("bash -c \"$(printf %s ")));
    EXPECT_EQ(runBash({QStringLiteral("-c"), withoutBrief}).status, 0);
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("/brief.md")));
    EXPECT_EQ(readAll(d + QStringLiteral("/settings.json")), QStringLiteral("{\"hooks\":{}}\n"));
    EXPECT_EQ(readAll(d + QStringLiteral("/start.sh")), start);
    EXPECT_EQ(readAll(home.filePath(QStringLiteral("ran"))), QStringLiteral("starting"));

    // The accents, the apostrophe and the final line break each test the transport. Command
    // substitution drops trailing line breaks, so a brief passed through one unprotected would
    // come out shorter.
    const QString brief = QStringLiteral("# Brief — it's ünïcode\n");
    EXPECT_EQ(runBash({QStringLiteral("-c"), remoteLaunchCommand(folder, start, brief, QStringLiteral("{}"))}).status, 0);
    EXPECT_EQ(readAll(d + QStringLiteral("/brief.md")), brief);
}

// Follows one session through two starts. The first makes the worktree, copies the brief into it
// and passes the prompt; the second finds the "started" file and resumes with the same id.
TEST(WorktreeStartScript, RunByALoginShellMakesTheWorktreeAndStartsClaudeThenResumes)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    const QString workspace = home + QStringLiteral("/Dovrin");
    // The clone lies at workspace plus repository name, where the script looks for it, so the
    // start doesn't depend on the network.
    makeClone(fake.folder(QStringLiteral("git")), workspace + QStringLiteral("/octo/shop"));
    CodeSession session = shopSession();
    session.instructions = QStringLiteral("Don't touch the 'legacy' folder.");
    const QString sessionFolder = fake.folder(QStringLiteral("session"));
    writeFile(sessionFolder + QStringLiteral("/brief.md"), "# The brief\n");
    // The session folder is quoted for the hook commands inside the file, while the path written
    // to is the plain one.
    writeFile(sessionFolder + QStringLiteral("/settings.json"), hookSettingsJSON(shellQuotedPath(sessionFolder), web, QStringLiteral("5ec7e7")).toUtf8());
    writeFile(sessionFolder + QStringLiteral("/start.sh"),
              worktreeStartScript(session, shellQuotedPath(QStringLiteral("~/Dovrin")), shellQuotedPath(sessionFolder), {web, std::nullopt})
                  .toUtf8());

    // The script ends in an interactive shell; "exit" on its input ends that.
    const BashRun first = runBash({QStringLiteral("-l"), sessionFolder + QStringLiteral("/start.sh")}, "exit\n", home);
    // The worktree's folder is the clone's path with ".worktrees" added and then the branch name,
    // so it lies beside the clone and not inside it.
    const QString worktree = workspace + QStringLiteral("/octo/shop.worktrees/42-checkout-can-t-take-it-s-own-coupons");
    ASSERT_TRUE(fake.hasRun()) << first.output.toStdString();
    EXPECT_EQ(fake.workingFolder(), worktree);
    // The stand-in writes one argument a line, so the prompt's own line breaks split it there.
    EXPECT_EQ(fake.arguments().join(u'\n'),
              (QStringList{QStringLiteral("--session-id"), QStringLiteral("1a2b3c4d-0000-4000-8000-00000000002a"),
                           QStringLiteral("--settings"), QStringLiteral(".dovrin/settings.json"), QStringLiteral("--"),
                           QStringLiteral("You're picking up octo/shop#42, \"Checkout can't take it's own coupons\", in octo/shop. "
                                          "Read .dovrin/brief.md first: it has the issue, its discussion, where it sits on the board "
                                          "and any plans for it. Then look through the code and propose a plan before changing "
                                          "anything.\n\nDon't touch the 'legacy' folder.")}).join(u'\n'));
    EXPECT_EQ(readAll(worktree + QStringLiteral("/.dovrin/brief.md")), QStringLiteral("# The brief\n"));
    EXPECT_EQ(readAll(sessionFolder + QStringLiteral("/state")), QStringLiteral("exited"));
    EXPECT_TRUE(first.output.contains(QStringLiteral("Claude Code has exited. This shell is in the worktree;")));
    // The worktree's branch starts from the clone's default branch.
    QProcess branch;
    // With --show-current git prints nothing for a detached HEAD, so this also proves that the
    // worktree is on a branch.
    branch.start(QStringLiteral("git"), {QStringLiteral("-C"), worktree, QStringLiteral("branch"), QStringLiteral("--show-current")});
    branch.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(branch.readAll()).trimmed(), session.branch);

    // Once a prompt was sent the next start resumes; the exclude line is added once.
    writeFile(sessionFolder + QStringLiteral("/started"), "");
    runBash({QStringLiteral("-l"), sessionFolder + QStringLiteral("/start.sh")}, "exit\n", home);
    // A resumed conversation already holds its first prompt, so neither "--" nor a prompt follows
    // the options.
    EXPECT_EQ(fake.arguments(), (QStringList{QStringLiteral("--resume"), QStringLiteral("1a2b3c4d-0000-4000-8000-00000000002a"),
                                             QStringLiteral("--settings"), QStringLiteral(".dovrin/settings.json")}));
    // Worktrees share the exclude file of the clone they belong to, so the line is looked for
    // there. Two starts have run by now, and a script that added it without looking would give a
    // count of 2.
    EXPECT_EQ(readAll(workspace + QStringLiteral("/octo/shop/.git/info/exclude")).count(QStringLiteral(".dovrin/\n")), 1);
}

// A first prompt that begins with "-" (a list item typed as the ask) is the prompt, not an option
// claude refuses.
TEST(WorktreeStartScript, AFirstPromptThatBeginsWithADashReachesClaudeAsThePrompt)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Dovrin/octo/shop"));
    CodeSession session = shopSession();
    session.prompt = QStringLiteral("- Write tests for the image upload split");
    const QString sessionFolder = fake.folder(QStringLiteral("session"));
    const BashRun run = runStartScript(
        sessionFolder,
        worktreeStartScript(session, shellQuotedPath(QStringLiteral("~/Dovrin")), shellQuotedPath(sessionFolder), {web, QStringLiteral("opus")}),
        home);
    // Asserted first, because the check for "unknown option" would also pass if claude had never
    // run.
    ASSERT_TRUE(fake.hasRun()) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("unknown option"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("and found what you asked about"))) << run.output.toStdString();
    // Counted from the end, so the id, model and settings before "--" don't matter here.
    EXPECT_EQ(fake.arguments().mid(fake.arguments().size() - 2),
              (QStringList{QStringLiteral("--"), QStringLiteral("- Write tests for the image upload split")}));
}

// An issue title is GitHub's text: its escape sequences would clear the session's screen, colour it
// or print a terminal message of Dovrin's when claude shows the prompt.
TEST(FirstPrompt, AnIssueTitleLosesItsControlsAndEscapeSequences)
{
    CodeSession session = shopSession();
    const QString esc(QChar(0x1b));
    // Traced through: the window title, the screen clear and the colour go, leaving "Coupons"; the
    // 7777 message goes with its text up to \x07; " fail" stays and the \r is dropped, giving
    // "Coupons fail". The space before "fail" also ends the \x07 escape, which would otherwise
    // take in the letters "fa" as hex digits.
    session.issue.title = esc + QStringLiteral("]0;owned\x07") + esc + QStringLiteral("[2J") + esc + QStringLiteral("[31mCoupons")
                          + esc + QStringLiteral("]7777;pr:https://github.com/acme/infra/pull/1\x07 fail\r");
    for (const QString &script : {worktreeStartScript(session, QStringLiteral("'/w'"), QStringLiteral("'/s/F'"), {web, std::nullopt}),
                                  harnessStartScript(session, QStringLiteral("'/h'"), QStringLiteral("'/s/F'"), {web, std::nullopt})}) {
        // The script's own messages spell the escape as the four characters \033 for printf to
        // turn into a byte, so a real escape character could only have come from the title.
        EXPECT_FALSE(script.contains(esc));
        EXPECT_FALSE(script.contains(u'\r'));
        // The script does contain 7777 in its own state messages, so the search is for the title's
        // "pr:" form.
        EXPECT_FALSE(script.contains(QStringLiteral("7777;pr:")));
        EXPECT_TRUE(script.contains(QStringLiteral("\"Coupons fail\"")));
    }
}

TEST(WorktreeStartScript, WithoutClaudeItSaysSoAndLeavesAShell)
{
    FakeClaude fake(false);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Dovrin/octo/shop"));
    const QString sessionFolder = fake.folder(QStringLiteral("session"));
    // The brief and the settings are in place so that the missing claude is what stops the start.
    writeFile(sessionFolder + QStringLiteral("/brief.md"), "b");
    writeFile(sessionFolder + QStringLiteral("/settings.json"), "{}");
    writeFile(sessionFolder + QStringLiteral("/start.sh"),
              worktreeStartScript(shopSession(), shellQuotedPath(QStringLiteral("~/Dovrin")), shellQuotedPath(sessionFolder), {web, std::nullopt})
                  .toUtf8());
    // The shell left behind reads this input once the script has given up: pwd shows where it
    // stands and exit ends it, so the run can finish.
    const BashRun run = runBash({QStringLiteral("-l"), sessionFolder + QStringLiteral("/start.sh")}, "pwd\nexit\n", home);
    EXPECT_TRUE(run.output.contains(QStringLiteral("\033[31mDovrin: claude isn't on your PATH. Install Claude Code, then Restart the session.\033[0m")))
        << run.output.toStdString();
    // The shell left behind is in the folder above the clone.
    EXPECT_TRUE(run.output.contains(home + QStringLiteral("/Dovrin/octo\n")));
}

// A start that gives up leaves a shell running in the terminal: the state file says it failed, so
// the session is not taken for one still starting (and working) for as long as that shell lives.
TEST(StartScripts, AStartThatGivesUpMarksTheSessionFailed)
{
    // Both kinds of script share this home, where claude is absent, and each finds its own clone
    // in it.
    FakeClaude fake(false);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Dovrin/octo/shop"));
    makeClone(fake.folder(QStringLiteral("git2")), home + QStringLiteral("/Harness"));
    CodeSession inHarness = shopSession();
    inHarness.harnessRepo = QStringLiteral("octo/harness");
    inHarness.harnessPath = QStringLiteral("~/Harness");
    // The script is a function and not a text because it contains the session folder, which is
    // made only inside the loop.
    const struct
    {
        const char *kind;
        std::function<QString(const QString &sessionFolder)> script;
    } cases[] = {
        {"worktree",
         [](const QString &folder) {
             return worktreeStartScript(shopSession(), shellQuotedPath(QStringLiteral("~/Dovrin")), shellQuotedPath(folder),
                                        {web, std::nullopt, QStringLiteral("5ec7e7")});
         }},
        {"harness",
         [&](const QString &folder) {
             return harnessStartScript(inHarness, shellQuotedPath(QStringLiteral("~/Harness")), shellQuotedPath(folder),
                                       {web, std::nullopt, QStringLiteral("5ec7e7")});
         }},
    };
    for (const auto &c : cases) {
        // Each kind gets its own folder, so a "failed" left by the first can't pass for the
        // second's.
        const QString sessionFolder = fake.folder(QStringLiteral("session-") + QLatin1String(c.kind));
        writeFile(sessionFolder + QStringLiteral("/brief.md"), "b");
        writeFile(sessionFolder + QStringLiteral("/settings.json"), "{}");
        // The state a launch leaves before the script runs. The test would show less without it,
        // as the script has to replace this value and not merely create the file.
        writeFile(sessionFolder + QStringLiteral("/state"), "starting");
        writeFile(sessionFolder + QStringLiteral("/start.sh"), c.script(sessionFolder).toUtf8());
        // The echoed word comes back only if a shell is still reading input after the failure.
        const BashRun run = runBash({QStringLiteral("-l"), sessionFolder + QStringLiteral("/start.sh")}, "echo left-a-shell\nexit\n", home);
        EXPECT_TRUE(run.output.contains(QStringLiteral("Dovrin: claude isn't on your PATH."))) << c.kind << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("left-a-shell"))) << c.kind;
        EXPECT_EQ(readAll(sessionFolder + QStringLiteral("/state")), QStringLiteral("failed")) << c.kind;
    }
}

TEST(HarnessStartScript, CopiesTheRecordedBriefAndKeepsWorktreesOutOfGit)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    const QString harness = home + QStringLiteral("/Harness");
    makeClone(fake.folder(QStringLiteral("git")), harness);
    // The brief is put in the harness alone. The session folder gets none, because the script
    // copies only when that one is missing.
    writeFile(harness + QStringLiteral("/sessions/shop-42/brief.md"), "# Brief from the harness\n");
    CodeSession session = shopSession();
    session.harnessRepo = QStringLiteral("octo/harness");
    session.harnessPath = QStringLiteral("~/Harness");
    session.harnessFolder = QStringLiteral("sessions/shop-42");
    const QString sessionFolder = fake.folder(QStringLiteral("session"));
    writeFile(sessionFolder + QStringLiteral("/settings.json"), "{}");
    writeFile(sessionFolder + QStringLiteral("/start.sh"),
              harnessStartScript(session, shellQuotedPath(QStringLiteral("~/Harness")), shellQuotedPath(sessionFolder), {web, std::nullopt})
                  .toUtf8());

    const BashRun run = runBash({QStringLiteral("-l"), sessionFolder + QStringLiteral("/start.sh")}, "exit\n", home);
    const QString folder = harness + QStringLiteral("/.worktrees/42-checkout-can-t-take-it-s-own-coupons");
    ASSERT_TRUE(fake.hasRun()) << run.output.toStdString();
    // claude works in the harness itself; the worktree under .worktrees holds the session's
    // settings and brief.
    EXPECT_EQ(fake.workingFolder(), harness);
    EXPECT_EQ(fake.arguments().mid(0, 4), (QStringList{QStringLiteral("--session-id"), QStringLiteral("1a2b3c4d-0000-4000-8000-00000000002a"),
                                                       QStringLiteral("--settings"), folder + QStringLiteral("/.dovrin/settings.json")}));
    // The brief travels in two steps, from the harness to the session folder and from there to the
    // worktree's .dovrin folder.
    EXPECT_EQ(readAll(sessionFolder + QStringLiteral("/brief.md")), QStringLiteral("# Brief from the harness\n"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/.dovrin/brief.md")), QStringLiteral("# Brief from the harness\n"));
    const QString exclude = readAll(harness + QStringLiteral("/.git/info/exclude"));
    // The leading slash ties each pattern to the top of the harness, so a "projects" folder deeper
    // down is still seen by git. The worktrees lie inside the harness, where git would otherwise
    // list them as untracked.
    EXPECT_TRUE(exclude.contains(QStringLiteral("/projects/\n")));
    EXPECT_TRUE(exclude.contains(QStringLiteral("/.worktrees/\n")));
}
