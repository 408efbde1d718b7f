/*
 * Ends sessions: stops their terminals, deletes their worktrees through a shell script, and
 * archives or removes them. finishSession() archives even when the deletion fails and returns the
 * reason, while finishAndRemove() lets the failure reach the caller and keeps the session. Both
 * run as coroutines, so they copy the session before waiting, and check a guard afterwards before
 * they touch members again. Worktree removal and the remote home lookup go through the same
 * runner, which is given ssh arguments when the session has a connect command.
 */
#include "sessions/SessionActions.h"

#include "claude/ClaudeRunner.h"
#include "foundation/AsyncGuard.h"
#include "harness/HarnessStore.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionRecord.h"
#include "sessions/SessionScript.h"
#include "sessions/SessionStore.h"

namespace {

bool runsInHarness(const CodeSession &session)
{
    return session.harnessPath.has_value() && session.harnessRepo.has_value();
}

} // namespace

QCoro::Task<sessionshell::ShellResult> runShellScriptInBackground(QString script, sessionshell::Runner runner)
{
    return sessionshell::runShellScript(std::move(script), std::move(runner));
}

// The harness may be null and the lookup empty: the first makes markRecordFinished() do nothing,
// the second leaves its branch unset.
SessionActions::SessionActions(SessionStore &sessions, HarnessStore *harness, HarnessLookup lookup, QObject *parent)
    : QObject(parent)
    , m_sessions(sessions)
    , m_harness(harness)
    , m_lookup(std::move(lookup))
    , m_run(&runShellScriptInBackground)
{
}

// Builds the script for one of two layouts: in a harness the folder holds a worktree in each
// subfolder, otherwise the folder is itself the worktree. Git is run against the common directory,
// so it doesn't depend on the worktree it deletes, and "--force" removes one with uncommitted
// changes too.
QString SessionActions::removeWorktreesScript(const QString &folder, bool inHarness)
{
    const QString q = sessions::shellQuotedPath(folder);
    if (inHarness)
        return QStringList{
            // A missing folder ends with success, so a repeated removal is no error. "api/" is
            // trimmed to "api", and subfolders without ".git" are passed over, as is the bare "*"
            // left when there are none. The first git failure exits with 1, so the "rm -rf" at the
            // end is reached only once every worktree is unregistered.
            QStringLiteral("cd ") + q + QStringLiteral(" 2>/dev/null || exit 0"),
            QStringLiteral("for d in */; do"),
            QStringLiteral("  d=${d%/}"),
            QStringLiteral("  [ -e \"$d/.git\" ] || continue"),
            QStringLiteral("  common=$(git -C \"$d\" rev-parse --path-format=absolute --git-common-dir) || exit 1"),
            QStringLiteral("  git --git-dir=\"$common\" worktree remove --force \"$PWD/$d\" || exit 1"),
            QStringLiteral("done"),
            QStringLiteral("cd .. && rm -rf ") + q,
        }.join(u'\n');
    return QStringList{
        QStringLiteral("[ -e ") + q + QStringLiteral("/.git ] || exit 0"),
        QStringLiteral("common=$(git -C ") + q + QStringLiteral(" rev-parse --path-format=absolute --git-common-dir) || exit 1"),
        QStringLiteral("git --git-dir=\"$common\" worktree remove --force ") + q,
    }.join(u'\n');
}

QString SessionActions::finishedMessage(const IssueReference &issue)
{
    return QStringLiteral("Dovrin: ") + issue.repo + u'#' + QString::number(issue.number) + QStringLiteral(" is finished");
}

QCoro::Task<std::optional<QString>> SessionActions::finishSession(QUuid id)
{
    const CodeSession *stored = m_sessions.session(id);
    // An unknown id gives the same answer as a success: no failure text.
    if (!stored)
        co_return std::nullopt;
    // A copy, since the store owns the original and may change or drop it while this waits.
    const CodeSession session = *stored;
    const async::Guard guard(this);
    // Stopped first, so that nothing goes on working in the folder while it is deleted.
    m_sessions.stopTerminal(id);
    std::optional<QString> failure;
    // A session with a parent works in the parent's folder, which must stay for the parent.
    if (!session.parentID) {
        try {
            auto removing = removeWorktrees(session);
            co_await std::move(removing);
        } catch (const SessionError &error) {
            failure = error.message();
        }
    }
    // The object may have been destroyed during the wait; the failure text is a local and can
    // still be returned.
    if (!guard)
        co_return failure;
    archive(id);
    co_return failure;
}

void SessionActions::archive(const QUuid &id)
{
    if (m_sessions.session(id)) {
        m_sessions.updateSession(id, [](CodeSession &session) { session.archivedAt = QDateTime::currentDateTimeUtc(); });
    }
    m_sessions.closeTab(id);
}

void SessionActions::unarchive(const QUuid &id)
{
    if (m_sessions.session(id))
        m_sessions.updateSession(id, [](CodeSession &session) { session.archivedAt.reset(); });
    m_sessions.openTab(id);
}

QCoro::Task<> SessionActions::finishAndRemove(QUuid id)
{
    const CodeSession *stored = m_sessions.session(id);
    if (!stored)
        co_return;
    const CodeSession session = *stored;
    const async::Guard guard(this);
    if (session.parentID) {
        // A second agent works in its parent's folder and shares its record: only it goes.
        m_sessions.stopTerminal(id);
        m_sessions.removeSession(id);
        co_return;
    }
    // The helpers work in the same folder, so their terminals have to stop before it goes.
    for (const CodeSession &helper : m_sessions.helpers(id))
        m_sessions.stopTerminal(helper.id);
    m_sessions.stopTerminal(id);
    auto removing = removeWorktrees(session);
    co_await std::move(removing);   // a failure reaches the caller; nothing after it happens
    if (!guard)
        co_return;
    // Must come before the removal, because it looks the session up by id. It catches its own
    // errors, so a harness that can't be reached doesn't keep the session from being removed.
    auto marking = markRecordFinished(id);
    co_await std::move(marking);
    if (guard)
        m_sessions.removeSession(id);
}

QCoro::Task<> SessionActions::removeWorktrees(CodeSession session)
{
    const QString folder = sessionpaths::folderPath(session, m_sessions.preferences());
    sessionshell::Runner runner;
    if (session.connect) {
        // A connect command that isn't ssh throws here, before any script has run.
        std::optional<QStringList> ssh = claude::sshCommandArguments(*session.connect);
        if (!ssh)
            throw SessionError(QStringLiteral("Its worktrees are on a server reached with ") + *session.connect
                               + QStringLiteral(", not ssh, so remove them there."));
        runner.ssh = std::move(ssh);
    }
    auto running = m_run(removeWorktreesScript(folder, runsInHarness(session)), runner);
    const sessionshell::ShellResult result = co_await std::move(running);
    // The shell's own error text is preferred; the general sentence stands in when it is empty.
    if (!result.ok)
        throw SessionError(result.error.isEmpty() ? QStringLiteral("Couldn't remove the worktrees.") : result.error);
}

QCoro::Task<> SessionActions::markRecordFinished(QUuid id)
{
    const CodeSession *stored = m_sessions.session(id);
    // A session without a harness repository or folder has no record to mark.
    if (!stored || !stored->harnessRepo || !stored->harnessFolder || !m_harness)
        co_return;
    const CodeSession session = *stored;
    const QString repo = *session.harnessRepo;
    const QString path = *session.harnessFolder + QStringLiteral("/session.json");
    // The record lies on the branch the harness is configured with, where it was committed.
    HarnessConfig harness{repo, std::nullopt, std::nullopt, {}};
    if (m_lookup)
        if (const std::optional<HarnessConfig> configured = m_lookup(session.issue.org, repo))
            harness.branch = configured->branch;
    HarnessStore *store = m_harness;
    try {
        // The callback gets the commit to build on and reads the record from it, so the change is
        // made to that version of the file. It captures copies and the store, not this object.
        // Returning none means there is nothing to commit.
        auto committing = store->commit(
            session.issue.org, harness, false, [store, repo, path, issue = session.issue](QString head) -> QCoro::Task<std::optional<HarnessChange>> {
                auto reading = store->fetchTexts(repo, head, {path});
                const QMap<QString, std::optional<QString>> texts = co_await std::move(reading);
                const std::optional<QString> text = texts.value(path);
                if (!text)
                    co_return std::nullopt;
                std::optional<SessionRecord> record = SessionRecord::fromJsonText(text->toUtf8());
                // A record that already has a finish time keeps it, so finishing twice doesn't
                // move the time.
                if (!record || record->finishedAt)
                    co_return std::nullopt;
                record->finishedAt = QDateTime::currentDateTimeUtc();
                co_return HarnessChange{finishedMessage(issue), {{path, QString::fromUtf8(record->jsonText())}}};
            });
        co_await std::move(committing);
    } catch (const CancelledError &) {
    } catch (const std::exception &error) {
        qCInfo(lcSessions) << "marking a session finished in the harness failed:" << error.what();
    }
}

bool SessionActions::isStale(const CodeSession &session, const QDateTime &now) const
{
    if (m_sessions.isTerminalRunning(session.id))
        return false;
    // The newest source known wins by rank, not by comparing times: the transcript's last
    // activity, else the stored last activity, else the creation time.
    QDateTime last = session.createdAt;
    const auto transcript = m_sessions.transcripts().constFind(session.id);
    if (transcript != m_sessions.transcripts().cend() && transcript->lastActivity)
        last = *transcript->lastActivity;
    else if (session.lastActiveAt)
        last = *session.lastActiveAt;
    // For a past time msecsTo() is negative, so more than staleSeconds ago means a value below the
    // negative limit. Exactly staleSeconds ago is not yet stale.
    return now.msecsTo(last) < -staleSeconds * 1000;
}

QCoro::Task<std::optional<QString>> SessionActions::remoteHome(CodeSession session)
{
    if (!session.connect)
        co_return std::nullopt;
    std::optional<QStringList> ssh = claude::sshCommandArguments(*session.connect);
    if (!ssh)
        co_return std::nullopt;
    const QString connect = *session.connect;
    // One answer is kept per connect command, so sessions on the same server share it and ssh runs
    // once.
    if (const auto found = m_remoteHomes.constFind(connect); found != m_remoteHomes.cend())
        co_return *found;
    const async::Guard guard(this);
    // "$HOME" is expanded by the shell that runs the script, hence on the server, and printf adds
    // no line feed to it.
    auto running = m_run(QStringLiteral("printf %s \"$HOME\""), sessionshell::Runner{std::move(ssh)});
    const sessionshell::ShellResult result = co_await std::move(running);
    const QString home = result.text();
    // A failed or empty answer isn't stored, so the next call asks again. The guard is tested
    // before the map is touched.
    if (!result.ok || home.isEmpty() || !guard)
        co_return std::nullopt;
    m_remoteHomes.insert(connect, home);
    co_return home;
}
