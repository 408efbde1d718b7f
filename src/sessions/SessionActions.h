#pragma once

#include "foundation/Errors.h"
#include "harness/HarnessConfig.h"
#include "sessions/CodeSession.h"
#include "sessions/SessionShell.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class HarnessStore;
class SessionStore;

//! The failure of a session action, carrying the sentence the user reads.
class SessionError final : public AppError
{
public:
    using AppError::AppError;
};

//! Runs a session script without holding up the main thread (the shell runner waits in the event
//! loop, never blocking it).
QCoro::Task<sessionshell::ShellResult> runShellScriptInBackground(QString script, sessionshell::Runner runner);

//! How the session actions end a session's life: finish it and keep it in the history (archive),
//! take it out of the history again, or finish it for good and forget it; finishing removes the
//! git worktrees it worked in, here or on its server. Also whether a session has gone stale and
//! the home folder of a session server. Main thread only; the scripts run as child processes.
class SessionActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionActions)

public:
    //! The harness as the organisation's settings configure it (its branch), by its repository;
    //! none when no harness of the organisation has that repository.
    using HarnessLookup = std::function<std::optional<HarnessConfig>(const QString &org, const QString &repo)>;

    static constexpr qint64 staleSeconds = 259200;

    SessionActions(SessionStore &sessions, HarnessStore *harness, HarnessLookup lookup, QObject *parent = nullptr);

    //! Ends the session's terminal, removes its worktrees and archives it. A helper shares its
    //! parent's folder: its worktrees are the parent's and stay. The removal's failure sentence is
    //! returned (the session is archived all the same); none on success or for an unknown session.
    QCoro::Task<std::optional<QString>> finishSession(QUuid id);
    //! Moves the session to the history and closes its tab.
    void archive(const QUuid &id);
    //! Takes the session out of the history and opens its tab.
    void unarchive(const QUuid &id);
    //! Ends the session and its helpers, removes its worktrees, marks its harness record finished
    //! and forgets it. A failed removal throws SessionError and leaves the session as it was (its
    //! processes ended). A helper ends and is forgotten alone: its parent's worktrees and record
    //! are not its own.
    QCoro::Task<> finishAndRemove(QUuid id);
    //! Removes the session's worktrees (the script of removeWorktreesScript) where it runs; throws
    //! SessionError.
    QCoro::Task<> removeWorktrees(CodeSession session);
    //! Sets "finishedAt" in the session's "session.json" in the harness, committed on the branch
    //! the organisation configured for that harness. Failures are dropped.
    QCoro::Task<> markRecordFinished(QUuid id);
    //! A stopped session quiet for more than three days (its last activity, else when it was last
    //! active, else when it was made).
    bool isStale(const CodeSession &session, const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    //! The home folder of the session's server, asked once per connect command; none on this
    //! computer, for a command that is not ssh, or when it cannot be read.
    QCoro::Task<std::optional<QString>> remoteHome(CodeSession session);

    //! The bash script that removes the worktrees of a session whose folder is `folder`.
    static QString removeWorktreesScript(const QString &folder, bool inHarness);
    //! "Dovrin: owner/name#12 is finished".
    static QString finishedMessage(const IssueReference &issue);

    //! Runs the scripts; tests replace it.
    using ScriptRunner = std::function<QCoro::Task<sessionshell::ShellResult>(QString, sessionshell::Runner)>;
    void setScriptRunner(ScriptRunner runner) { m_run = std::move(runner); }

private:
    SessionStore &m_sessions;
    HarnessStore *m_harness = nullptr;
    HarnessLookup m_lookup;
    ScriptRunner m_run;
    QHash<QString, QString> m_remoteHomes;
};
