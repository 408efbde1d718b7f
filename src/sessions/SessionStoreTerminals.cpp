// Each session runs in a terminal of its own: the store makes it when the session is first shown,
// writes the session's hooks and start script, and launches the user's login shell with the script
// (or the connect command, for a session on a server). The terminal widget is the views'; the
// store sees it through a handle.

#include "sessions/SessionStore.h"

#include "claude/ClaudeRunner.h"
#include "claude/ClaudeSettings.h"
#include "foundation/Files.h"
#include "github/GitHubHosts.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionRunning.h"
#include "sessions/SessionScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

// The files name the session's folders and brief, so they are the user's alone, as the folder is.
// Why the file could not be written, in the user's words; none when it was.
std::optional<QString> writeText(const QString &path, const QString &text)
{
    try {
        files::writeAtomically(path, text.toUtf8());
    } catch (const FileError &error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

void SessionStore::setTerminalFactory(sessions::TerminalFactory factory)
{
    m_running->terminalFactory = std::move(factory);
}

sessions::SessionTerminalHandle *SessionStore::existingTerminal(const QUuid &id) const
{
    return m_running->terminals.value(id).get();
}

bool SessionStore::isTerminalRunning(const QUuid &id) const
{
    const sessions::SessionTerminalHandle *terminal = existingTerminal(id);
    return terminal && terminal->isRunning();
}

QList<CodeSession> SessionStore::runningSessions() const
{
    QList<CodeSession> running;
    for (auto it = m_running->terminals.cbegin(); it != m_running->terminals.cend(); ++it)
        if (it.value()->isRunning())
            if (const CodeSession *found = session(it.key()))
                running.append(*found);
    std::sort(running.begin(), running.end(), [](const CodeSession &a, const CodeSession &b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id.toString() < b.id.toString();
    });
    return running;
}

QString SessionStore::workspacePath() const
{
    return sessionpaths::expandHome(sessionpaths::workspace(m_preferences));
}

sessions::SessionTerminalHandle *SessionStore::ensureTerminal(const CodeSession &session)
{
    std::shared_ptr<sessions::SessionTerminalHandle> terminal = m_running->terminals.value(session.id);
    if (!terminal) {
        if (!m_running->terminalFactory)
            return nullptr;
        terminal = m_running->terminalFactory();
        if (!terminal)
            return nullptr;
        const QPointer<SessionStore> store(this);
        const QUuid id = session.id;
        terminal->onTerminate = [store, id] {
            if (store) {
                store->applyState(SessionState::stopped, id);
                Q_EMIT store->terminalsChanged(id);
            }
        };
        terminal->onSignal = [store, id](const QString &payload) {
            if (store)
                store->handleTerminalMessage(payload, id);
        };
        m_running->terminals.insert(session.id, terminal);
    }
    if (!terminal->isRunning())
        startInTerminal(session, *terminal);
    return terminal.get();
}

void SessionStore::startInTerminal(const CodeSession &session, sessions::SessionTerminalHandle &terminal)
{
    const QString folder = sessionFolder(session.id);
    files::makeFolder(folder);
    files::makePrivate(folder);
    // Only a state the polling reads: the terminal's own message says it again.
    (void)writeText(folder + QStringLiteral("/state"), QStringLiteral("starting"));
    setLaunchProblem(session.id, std::nullopt);
    applyState(SessionState::starting, session.id);

    // A new secret for every launch: the scripts written now are the only ones that know it.
    const QString secret = sessions::newMessageSecret();
    m_running->messageSecrets.insert(session.id, secret);
    const sessions::ScriptSettings settings{github::webUrl(m_preferences),
                                            claude::configuredSessionModel(m_preferences), secret};
    const bool inHarness = session.harnessPath && session.harnessRepo;
    QString command;
    if (session.connect) {
        const QString remoteFolder = QStringLiteral("\"$HOME\"/.dovrin/sessions/") + session.folderName();
        std::optional<QString> brief;
        if (!session.harnessFolder) {
            // Sent from here: a brief this computer's disk refused goes as it was to be written.
            (void)writeKeptBrief(session.id);
            if (const QString text = briefText(session.id); !text.isEmpty())
                brief = text;
        }
        const QString base = sessions::shellQuotedPath(
            session.harnessPath ? *session.harnessPath
                                : (session.remoteWorkspace ? *session.remoteWorkspace : sessionpaths::defaultWorkspace));
        const QString script = inHarness ? sessions::harnessStartScript(session, base, remoteFolder, settings)
                                         : sessions::worktreeStartScript(session, base, remoteFolder, settings);
        const QString launch = sessions::remoteLaunchCommand(remoteFolder, script, brief,
                                                             sessions::hookSettingsJSON(remoteFolder, settings.webUrl, secret));
        command = sessions::connectLaunchCommand(*session.connect, launch);
    } else {
        const QString root = session.harnessPath ? sessionpaths::expandHome(*session.harnessPath) : workspacePath();
        // The harness script clones into the root itself, so only the folder above it is made.
        QDir().mkpath(session.harnessPath ? QFileInfo(root).absolutePath() : root);
        const QString folderText = claude::shellQuote(folder);
        // The brief first: the script copies it into the session's checkout, and one the disk
        // refused when the session was made is written only now.
        std::optional<QString> problem = writeKeptBrief(session.id);
        QString failed = QStringLiteral("its brief");
        if (!problem) {
            failed = QStringLiteral("its start script");
            problem = writeText(folder + QStringLiteral("/settings.json"),
                                sessions::hookSettingsJSON(folderText, settings.webUrl, secret));
        }
        const QString rootText = claude::shellQuote(root);
        if (!problem)
            problem = writeText(folder + QStringLiteral("/start.sh"),
                                inHarness ? sessions::harnessStartScript(session, rootText, folderText, settings)
                                          : sessions::worktreeStartScript(session, rootText, folderText, settings));
        if (problem) {
            // Running a script that is not there (or one of an earlier launch, without this
            // launch's secret) would only end in bash's own complaint: the pane says why instead.
            qCWarning(lcSessions) << "cannot write the session's start files:" << *problem;
            setLaunchProblem(session.id, QStringLiteral("This session couldn't start: ") + failed
                                             + QStringLiteral(" couldn't be written. ") + *problem);
            applyState(SessionState::failed, session.id);
            Q_EMIT terminalsChanged(session.id);
            return;
        }
        command = QStringLiteral("bash ") + claude::shellQuote(folder + QStringLiteral("/start.sh"));
    }

    const QProcessEnvironment environment = sessions::launchEnvironment(QProcessEnvironment::systemEnvironment());
    const QString shell = sessions::launchShell(environment);
    const QString workingFolder = session.harnessPath || session.connect ? QDir::homePath() : workspacePath();
    terminal.start(shell, {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"), command},
                   sessions::environmentStrings(environment), QFileInfo(shell).fileName(), workingFolder);
    Q_EMIT terminalsChanged(session.id);
    startPolling();
}

std::optional<QString> SessionStore::launchProblem(const QUuid &id) const
{
    const auto found = m_running->launchProblems.constFind(id);
    return found == m_running->launchProblems.cend() ? std::nullopt : std::optional(*found);
}

void SessionStore::setLaunchProblem(const QUuid &id, std::optional<QString> sentence)
{
    if (launchProblem(id) == sentence)
        return;
    if (sentence)
        m_running->launchProblems.insert(id, *sentence);
    else
        m_running->launchProblems.remove(id);
    Q_EMIT launchProblemsChanged(id);
}

bool SessionStore::isClaudeRunning(const QUuid &id) const
{
    const sessions::SessionTerminalHandle *terminal = existingTerminal(id);
    if (!terminal || !terminal->isRunning())
        return false;
    const CodeSession *known = session(id);
    // A server session's terminal runs ssh: what runs on the server is known from its reports.
    if (known && !known->connect)
        if (const std::optional<bool> claude = terminal->runsClaude())
            return *claude;
    const std::optional<SessionState> reported = state(id);
    return reported == SessionState::working || reported == SessionState::idle || reported == SessionState::needsYou;
}

bool SessionStore::sendText(const QString &text, const QUuid &id)
{
    sessions::SessionTerminalHandle *terminal = existingTerminal(id);
    if (!terminal || !isClaudeRunning(id))
        return false;
    terminal->sendText(text);
    return true;
}

bool SessionStore::sendPastedText(const QString &text, const QUuid &id)
{
    sessions::SessionTerminalHandle *terminal = existingTerminal(id);
    if (!terminal || !isClaudeRunning(id) || !terminal->pastesBracketed())
        return false;
    terminal->sendText(text);
    return true;
}

bool SessionStore::sendKeys(const QString &keys, const QUuid &id)
{
    sessions::SessionTerminalHandle *terminal = existingTerminal(id);
    if (!terminal || !terminal->isRunning())
        return false;
    terminal->sendKeys(keys);
    return true;
}

void SessionStore::stopTerminal(const QUuid &id)
{
    sessions::SessionTerminalHandle *terminal = existingTerminal(id);
    if (terminal && terminal->isRunning())
        terminal->terminate();
}

void SessionStore::forgetRunning(const QUuid &id)
{
    // The terminal ends with its session; its end report then finds no session to change.
    if (const std::shared_ptr<sessions::SessionTerminalHandle> terminal = m_running->terminals.take(id)) {
        terminal->onTerminate = nullptr;
        terminal->onSignal = nullptr;
        if (terminal->isRunning())
            terminal->terminate();
    }
    m_running->messageSecrets.remove(id);
    m_running->launchProblems.remove(id);
    m_running->unwrittenBriefs.remove(id);
    m_running->readers.remove(id);
    m_running->transcriptFiles.remove(id);
    m_running->lastChanged.remove(id);
    if (m_running->transcripts.remove(id) > 0)
        Q_EMIT transcriptsChanged(id);
    if (m_running->changeCounts.remove(id) > 0)
        Q_EMIT changeCountsChanged(id);
    if (m_running->recordErrors.remove(id) > 0)
        Q_EMIT recordErrorsChanged(id);
}
