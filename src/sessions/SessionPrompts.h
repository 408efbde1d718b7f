#pragma once

#include "sessions/CodeSession.h"
#include "sessions/DiffComment.h"
#include "sessions/SessionPullRequest.h"

#include <QList>
#include <QString>

//! The prompts the session panes type into Claude's terminal: failing checks, ticked review
//! feedback, drafted diff comments and the commit request. Built afresh on every press; lines
//! joined by single line feeds, none after the last.
namespace sessionprompts {

//! The folder words of the pull-request prompts: "this worktree", or `.worktrees/<branch>/<name>`
//! (between backticks) for a session in the harness.
QString worktreeLabel(const QString &repo, const CodeSession &session);

QString failingChecksPrompt(const SessionPullRequest &pullRequest, const CodeSession &session);
QString feedbackPrompt(const QList<SessionPullRequest::Feedback> &items, const SessionPullRequest &pullRequest,
                       const CodeSession &session);
QString diffCommentsPrompt(const QList<DiffComment> &comments, const CodeSession &session);
//! "Commit what's staged in <place> with a clear message. Don't add anything else to the commit."
QString commitRequest(const QString &worktreeName, const CodeSession &session);

//! The key the pull-requests pane records once a pull request's failing checks were sent:
//! "checks:<pr id>:<check ids joined by ,>".
QString failuresKey(const SessionPullRequest &pullRequest);

} // namespace sessionprompts
