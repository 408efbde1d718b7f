#include "sessions/SessionScript.h"

#include "claude/ClaudeRunner.h"
#include "foundation/OutsideText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

namespace sessions {

namespace {

QString quoted(const QString &text)
{
    return claude::shellQuote(text);
}

QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The web host as the scripts name it: scheme, host and port, no trailing slash.
QString webRoot(const QUrl &webUrl)
{
    QString root = webUrl.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                   | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

QJsonObject commandHook(const QString &command)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("command")}, {QStringLiteral("command"), command}};
}

QJsonObject stateHook(const QString &word, const QString &folder, const QString &secret)
{
    return commandHook(QStringLiteral("printf ") + word + QStringLiteral(" > ") + folder + QStringLiteral("/state 2>/dev/null; ")
                       + terminalMessageCommand(signedMessage(secret, QStringLiteral("state:") + word))
                       + QStringLiteral("; exit 0"));
}

QJsonObject group(const QJsonArray &hooks, const std::optional<QString> &matcher = std::nullopt)
{
    QJsonObject object{{QStringLiteral("hooks"), hooks}};
    if (matcher)
        object.insert(QStringLiteral("matcher"), *matcher);
    return object;
}

QString pullRequestHook(const QString &folder, const QUrl &webUrl, const QString &secret)
{
    // Only the web host's dots are escaped: anything else in its address is plain text to grep.
    QString host = webRoot(webUrl);
    host.replace(u'.', QStringLiteral("\\."));
    return QStringLiteral("input=$(cat); case \"$input\" in *'gh pr create'*) url=$(printf '%s' \"$input\" | grep -Eo '")
        + host
        + QStringLiteral("/[^\"\\\\ ]+/pull/[0-9]+' | tail -n 1); if [ -n \"$url\" ]; then printf '%s' \"$url\" > ")
        + folder + QStringLiteral("/pr; printf '\\033]7777;") + signedMessage(secret, QStringLiteral("pr:"))
        + QStringLiteral("%s\\007' \"$url\" > /dev/tty 2>/dev/null; fi ;; esac; exit 0");
}

QString reference(const CodeSession &session)
{
    return session.issue.repo + u'#' + QString::number(session.issue.number);
}

// The scripts' first line: a comment, so a line break or other control character in the
// reference would end it and run what follows; those characters are shown as spaces.
QString headerLine(const CodeSession &session)
{
    QString text = reference(session);
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = u' ';
    return QStringLiteral("# Written by Dovrin for ") + text + QStringLiteral(". Run in the session's terminal.");
}

QString idLower(const CodeSession &session)
{
    return session.id.toString(QUuid::WithoutBraces).toLower();
}

QString exitedMessageLine(const QString &secret)
{
    return terminalMessageCommand(signedMessage(secret, QStringLiteral("state:exited")));
}

// A start that gives up leaves a shell behind, so the terminal goes on running: without a word of
// its own the session would read "Starting" for as long as that shell lives.
QStringList failedStateLines(const QString &secret)
{
    return {QStringLiteral("  printf failed 2>/dev/null > \"$session/state\""),
            QStringLiteral("  ") + terminalMessageCommand(signedMessage(secret, QStringLiteral("state:failed")))};
}

} // namespace

QString shellQuotedPath(const QString &path)
{
    if (path == u"~")
        return QStringLiteral("\"$HOME\"");
    if (path.startsWith(QStringLiteral("~/")))
        return QStringLiteral("\"$HOME\"/") + quoted(path.mid(2));
    return quoted(path);
}

QString settingsFileName(const CodeSession &session)
{
    if (!session.parentID)
        return QStringLiteral("settings.json");
    return QStringLiteral("settings-") + session.folderName().left(8) + QStringLiteral(".json");
}

QString newMessageSecret()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString secret;
    for (const quint32 word : words)
        secret += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return secret;
}

std::optional<QString> messageSignedWith(const QString &payload, const QString &secret)
{
    if (secret.isEmpty() || payload.size() <= secret.size() || payload.at(secret.size()) != u';')
        return std::nullopt;
    // Every character compared, so how long a wrong guess took says nothing about the secret.
    char16_t difference = 0;
    for (qsizetype i = 0; i < secret.size(); ++i)
        difference |= payload.at(i).unicode() ^ secret.at(i).unicode();
    if (difference != 0)
        return std::nullopt;
    return payload.mid(secret.size() + 1);
}

QString signedMessage(const QString &secret, const QString &message)
{
    return secret.isEmpty() ? message : secret + u';' + message;
}

QString terminalMessageCommand(const QString &payload)
{
    return QStringLiteral("printf '\\033]") + QString::number(terminalMessageNumber) + u';' + payload
        + QStringLiteral("\\007' > /dev/tty 2>/dev/null");
}

QString hookSettingsJSON(const QString &folder, const QUrl &webUrl, const QString &secret)
{
    const QString changedCommand = QStringLiteral("printf %s \"$(date +%s)-$$\" > ") + folder
        + QStringLiteral("/changed 2>/dev/null; ") + terminalMessageCommand(signedMessage(secret, QStringLiteral("changed")))
        + QStringLiteral("; exit 0");
    QJsonObject hooks{
        {QStringLiteral("SessionStart"), QJsonArray{group({stateHook(QStringLiteral("idle"), folder, secret)})}},
        {QStringLiteral("UserPromptSubmit"),
         QJsonArray{group({commandHook(QStringLiteral("touch ") + folder + QStringLiteral("/started")),
                           stateHook(QStringLiteral("working"), folder, secret)})}},
        {QStringLiteral("PostToolUse"),
         QJsonArray{group({stateHook(QStringLiteral("working"), folder, secret)}, QStringLiteral("*")),
                    group({commandHook(pullRequestHook(folder, webUrl, secret))}, QStringLiteral("Bash")),
                    group({commandHook(changedCommand)}, QStringLiteral("Edit|MultiEdit|Write|NotebookEdit|Bash"))}},
        {QStringLiteral("Notification"),
         QJsonArray{group({stateHook(QStringLiteral("needs-you"), folder, secret)},
                          QStringLiteral("permission_prompt|elicitation_dialog"))}},
        {QStringLiteral("PreToolUse"),
         QJsonArray{group({stateHook(QStringLiteral("needs-you"), folder, secret)}, QStringLiteral("AskUserQuestion"))}},
        {QStringLiteral("Stop"), QJsonArray{group({stateHook(QStringLiteral("idle"), folder, secret)})}},
        {QStringLiteral("SessionEnd"), QJsonArray{group({stateHook(QStringLiteral("exited"), folder, secret)})}},
    };
    // QJsonObject keeps its keys sorted, so the document comes out with sorted keys.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("hooks"), hooks}}).toJson(QJsonDocument::Indented));
}

QString claudeExtraFlags(const CodeSession &session, const std::optional<QString> &model)
{
    QString flags;
    if (model && !model->trimmed().isEmpty())
        flags += QStringLiteral(" --model ") + quoted(model->trimmed());
    if (session.isReviewer)
        flags += QStringLiteral(" --disallowedTools 'Edit,MultiEdit,Write,NotebookEdit'");
    return flags;
}

QString firstPrompt(const CodeSession &session, const QString &defaultPrompt)
{
    QString prompt = session.prompt ? *session.prompt : defaultPrompt;
    if (session.instructions)
        prompt += QStringLiteral("\n\n") + *session.instructions;
    // Titles and documents from GitHub are in it; claude shows the prompt in the terminal.
    return outsidetext::withoutControls(prompt);
}

QString harnessStartScript(const CodeSession &session, const QString &harness, const QString &sessionFolder,
                           const ScriptSettings &settings)
{
    const QString harnessRepo = session.harnessRepo ? *session.harnessRepo : session.repo;
    const QString folder = QStringLiteral(".worktrees/") + session.branch;
    const QString name = settingsFileName(session);
    const QString flags = claudeExtraFlags(session, settings.model);
    const QString defaultPrompt = QStringLiteral("You're picking up ") + reference(session) + QStringLiteral(", \"")
        + session.issue.title + QStringLiteral("\", in the team's harness. Read ") + folder
        + QStringLiteral("/.dovrin/brief.md first: it has the issue, its discussion, where it sits on the board and any "
                         "plans for it. Work out which repos under projects/ it touches and look through their code, "
                         "then propose a plan before changing anything. Make the changes in a worktree per repo under ")
        + folder + QStringLiteral("/, as the brief says, never in projects/.");
    const QString prompt = firstPrompt(session, defaultPrompt);

    QStringList lines{
        headerLine(session),
        QStringLiteral("session=") + sessionFolder,
        QStringLiteral("harness=") + harness,
        QStringLiteral("harness_repo=") + quoted(harnessRepo),
        QStringLiteral("id=") + quoted(idLower(session)),
        QStringLiteral("folder=\"$harness\"/") + quoted(folder),
        QString(),
        QStringLiteral("note() { printf '\\033[90m%s\\033[0m\\n' \"$1\"; }"),
        QStringLiteral("warn() { printf '\\033[33mDovrin: %s\\033[0m\\n' \"$1\"; }"),
        QStringLiteral("fail() {"),
        QStringLiteral("  printf '\\033[31mDovrin: %s\\033[0m\\n' \"$1\""),
    };
    lines << failedStateLines(settings.messageSecret);
    lines << QStringList{
        QStringLiteral("  if [ -d \"$harness\" ]; then cd \"$harness\"; else cd; fi"),
        QStringLiteral("  exec \"${SHELL:-bash}\" -l"),
        QStringLiteral("}"),
        QString(),
        QStringLiteral("if [ ! -e \"$harness/.git\" ]; then"),
        QStringLiteral("  note \"Cloning the harness, $harness_repo, into $harness\""),
        QStringLiteral("  mkdir -p \"$(dirname \"$harness\")\""),
        QStringLiteral("  if command -v gh >/dev/null 2>&1; then"),
        QStringLiteral("    gh repo clone \"$harness_repo\" \"$harness\" || fail \"Couldn't clone the harness, $harness_repo.\""),
        QStringLiteral("  else"),
        QStringLiteral("    git clone \"") + webRoot(settings.webUrl)
            + QStringLiteral("/$harness_repo.git\" \"$harness\" || fail \"Couldn't clone the harness, $harness_repo.\""),
        QStringLiteral("  fi"),
        QStringLiteral("else"),
        QStringLiteral("  note \"Updating the harness\""),
        QStringLiteral("  git -C \"$harness\" pull --ff-only --quiet || warn \"Couldn't fast-forward the harness, so it's "
                       "as it was. Pull it when you can.\""),
        QStringLiteral("fi"),
        QStringLiteral("exclude=\"$(git -C \"$harness\" rev-parse --path-format=absolute --git-common-dir)/info/exclude\""),
        QStringLiteral("mkdir -p \"$(dirname \"$exclude\")\""),
        QStringLiteral("for kept in projects .worktrees; do"),
        QStringLiteral("  git -C \"$harness\" check-ignore -q \"$kept/x\" || echo \"/$kept/\" >> \"$exclude\""),
        QStringLiteral("done"),
        QString(),
        QStringLiteral("mkdir -p \"$folder/.dovrin\" || fail \"Couldn't make $folder.\""),
    };
    if (session.harnessFolder)
        lines << QStringLiteral("[ -e \"$session/brief.md\" ] || cp \"$harness\"/") + quoted(*session.harnessFolder)
                + QStringLiteral("/brief.md \"$session/brief.md\" || fail \"The brief isn't in the harness yet. Pull it, "
                                 "then Restart.\"");
    lines << QStringLiteral("cp \"$session/brief.md\" \"$folder/.dovrin/\"")
          << QStringLiteral("cp \"$session/settings.json\" \"$folder/.dovrin/") + name + u'"'
          << QStringLiteral("cd \"$harness\" || fail \"The harness isn't there.\"") << QString()
          << QStringLiteral("command -v claude >/dev/null 2>&1 || fail \"claude isn't on your PATH. Install Claude Code, "
                            "then Restart the session.\"")
          << QStringLiteral("if [ -e \"$session/started\" ]; then")
          << QStringLiteral("  claude --resume \"$id\"") + flags + QStringLiteral(" --settings \"$folder/.dovrin/") + name
                + u'"'
          << QStringLiteral("else")
          << QStringLiteral("  claude --session-id \"$id\"") + flags + QStringLiteral(" --settings \"$folder/.dovrin/")
                + name + QStringLiteral("\" -- ") + quoted(prompt)
          << QStringLiteral("fi") << QStringLiteral("printf exited > \"$session/state\"") << exitedMessageLine(settings.messageSecret)
          << QStringLiteral("note \"Claude Code has exited. This shell is in the harness; run claude --resume $id to go "
                            "on.\"")
          << QStringLiteral("exec \"${SHELL:-bash}\" -l");
    return lines.join(u'\n');
}

QString worktreeStartScript(const CodeSession &session, const QString &workspace, const QString &sessionFolder,
                            const ScriptSettings &settings)
{
    const QString name = settingsFileName(session);
    const QString flags = claudeExtraFlags(session, settings.model);
    const QString defaultPrompt = QStringLiteral("You're picking up ") + reference(session) + QStringLiteral(", \"")
        + session.issue.title + QStringLiteral("\", in ") + session.repo
        + QStringLiteral(". Read .dovrin/brief.md first: it has the issue, its discussion, where it sits on the board and "
                         "any plans for it. Then look through the code and propose a plan before changing anything.");
    const QString prompt = firstPrompt(session, defaultPrompt);

    QStringList lines{
        headerLine(session),
        QStringLiteral("session=") + sessionFolder,
        QStringLiteral("repo=") + quoted(session.repo),
        QStringLiteral("branch=") + quoted(session.branch),
        QStringLiteral("id=") + quoted(idLower(session)),
        QStringLiteral("clone=") + workspace + QStringLiteral("/\"$repo\""),
        QStringLiteral("worktree=\"$clone.worktrees/$branch\""),
        QString(),
        QStringLiteral("note() { printf '\\033[90m%s\\033[0m\\n' \"$1\"; }"),
        QStringLiteral("fail() {"),
        QStringLiteral("  printf '\\033[31mDovrin: %s\\033[0m\\n' \"$1\""),
    };
    lines << failedStateLines(settings.messageSecret);
    lines << QStringList{
        QStringLiteral("  mkdir -p \"$(dirname \"$clone\")\" && cd \"$(dirname \"$clone\")\""),
        QStringLiteral("  exec \"${SHELL:-bash}\" -l"),
        QStringLiteral("}"),
        QString(),
        QStringLiteral("if [ ! -d \"$clone/.git\" ]; then"),
        QStringLiteral("  note \"Cloning $repo into $clone\""),
        QStringLiteral("  mkdir -p \"$(dirname \"$clone\")\""),
        QStringLiteral("  if command -v gh >/dev/null 2>&1; then"),
        QStringLiteral("    gh repo clone \"$repo\" \"$clone\" || fail \"Couldn't clone $repo.\""),
        QStringLiteral("  else"),
        QStringLiteral("    git clone \"") + webRoot(settings.webUrl)
            + QStringLiteral("/$repo.git\" \"$clone\" || fail \"Couldn't clone $repo.\""),
        QStringLiteral("  fi"),
        QStringLiteral("fi"),
        QString(),
        QStringLiteral("if [ ! -d \"$worktree\" ]; then"),
        QStringLiteral("  note \"Making a worktree for $branch\""),
        QStringLiteral("  git -C \"$clone\" fetch --quiet origin || fail \"Couldn't fetch $repo.\""),
        QStringLiteral("  base=$(git -C \"$clone\" symbolic-ref --quiet --short refs/remotes/origin/HEAD) || base=origin/main"),
        QStringLiteral("  if git -C \"$clone\" show-ref --verify --quiet \"refs/heads/$branch\"; then"),
        QStringLiteral("    git -C \"$clone\" worktree add \"$worktree\" \"$branch\" || fail \"Couldn't make the worktree.\""),
        QStringLiteral("  elif git -C \"$clone\" show-ref --verify --quiet \"refs/remotes/origin/$branch\"; then"),
        QStringLiteral("    git -C \"$clone\" worktree add --track -b \"$branch\" \"$worktree\" \"origin/$branch\" || fail "
                       "\"Couldn't make the worktree.\""),
        QStringLiteral("  else"),
        QStringLiteral("    git -C \"$clone\" worktree add --no-track -b \"$branch\" \"$worktree\" \"$base\" || fail "
                       "\"Couldn't make the worktree.\""),
        QStringLiteral("  fi"),
        QStringLiteral("fi"),
        QString(),
        QStringLiteral("cd \"$worktree\" || fail \"The worktree isn't there.\""),
        QStringLiteral("mkdir -p .dovrin"),
        QStringLiteral("cp \"$session/brief.md\" .dovrin/"),
        QStringLiteral("cp \"$session/settings.json\" .dovrin/") + name,
        QStringLiteral("exclude=\"$(git rev-parse --path-format=absolute --git-common-dir)/info/exclude\""),
        QStringLiteral("mkdir -p \"$(dirname \"$exclude\")\""),
        QStringLiteral("grep -qx '.dovrin/' \"$exclude\" 2>/dev/null || echo '.dovrin/' >> \"$exclude\""),
        QString(),
        QStringLiteral("command -v claude >/dev/null 2>&1 || fail \"claude isn't on your PATH. Install Claude Code, then "
                       "Restart the session.\""),
        QStringLiteral("if [ -e \"$session/started\" ]; then"),
        QStringLiteral("  claude --resume \"$id\"") + flags + QStringLiteral(" --settings .dovrin/") + name,
        QStringLiteral("else"),
        QStringLiteral("  claude --session-id \"$id\"") + flags + QStringLiteral(" --settings .dovrin/") + name
            + QStringLiteral(" -- ") + quoted(prompt),
        QStringLiteral("fi"),
        QStringLiteral("printf exited > \"$session/state\""),
        exitedMessageLine(settings.messageSecret),
        QStringLiteral("note \"Claude Code has exited. This shell is in the worktree; run claude --resume $id to go on.\""),
        QStringLiteral("exec \"${SHELL:-bash}\" -l"),
    };
    return lines.join(u'\n');
}

QString remoteLaunchCommand(const QString &folder, const QString &startScript, const std::optional<QString> &brief,
                            const QString &settings)
{
    const QStringList inner{
        QStringLiteral("d=") + folder,
        // The folder holds the brief and the hooks: only the user may enter it, and its files are
        // the user's alone. The start script then runs with the user's own umask again.
        QStringLiteral("u=$(umask)"),
        QStringLiteral("umask 077"),
        QStringLiteral("mkdir -p \"$d\" && chmod 700 \"$d\""),
        QStringLiteral("printf %s ") + base64(startScript) + QStringLiteral(" | base64 -d > \"$d/start.sh\""),
        brief ? QStringLiteral("printf %s ") + base64(*brief) + QStringLiteral(" | base64 -d > \"$d/brief.md\"")
              : QStringLiteral("rm -f \"$d/brief.md\""),
        QStringLiteral("printf %s ") + base64(settings) + QStringLiteral(" | base64 -d > \"$d/settings.json\""),
        QStringLiteral("printf starting > \"$d/state\""),
        QStringLiteral("umask \"$u\""),
        QStringLiteral("exec \"${SHELL:-bash}\" -lic 'exec bash \"$0\"' \"$d/start.sh\""),
    };
    return QStringLiteral("bash -c \"$(printf %s ") + base64(inner.join(u'\n')) + QStringLiteral(" | base64 -d)\"");
}

} // namespace sessions
