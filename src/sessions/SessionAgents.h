#pragma once

#include "sessions/CodeSession.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class SessionStore;

//! Second agents: a helper or a reviewer started beside a session (its parent) on the same issue,
//! in the same folder and on the same branch, and a reviewer's findings turned into drafted diff
//! comments on the parent's changes. Main thread only; all synchronous.
namespace sessionagents {

//! The team's default review prompts composed for a parent and its repositories (the issue's,
//! then those of its pull requests), or none when the team has none.
using ReviewInstructions = std::function<std::optional<QString>(const CodeSession &parent, const QStringList &repos)>;

//! The closing sentence a reviewer's team instructions end with.
inline const QString reviewClosing = QStringLiteral("Whatever these ask, still end your reply with the fenced ```json block as set out above.");

//! Makes, stores and opens a second agent of `parentId` with `role` and first prompt `prompt`;
//! a reviewer (`reviewer`) gets the team's review instructions and runs without the editing
//! tools. Its session folder gets a copy of the parent's brief. None when the parent is unknown.
std::optional<CodeSession> startHelper(SessionStore &store, const QUuid &parentId, const QString &role,
                                       const QString &prompt, bool reviewer,
                                       const ReviewInstructions &instructions = {},
                                       const QStringList &pullRequestRepos = {});

//! The reviewer's first prompt for `parent`: what to look at, where the brief is, and the fenced
//! JSON list of findings to end with.
QString reviewHelperPrompt(const CodeSession &parent);

//! Adds the findings of the reviewer's last reply to the parent's drafted diff comments; the
//! number added (0 without a parent, a transcript or findings).
int importReviewerFindings(SessionStore &store, const QUuid &reviewerId);

//! The folder words of the second agents' prompts: "this worktree", or ".worktrees/<branch>/" for
//! a session in the harness.
QString folderWords(const CodeSession &session);

//! The helper sheet's first prompt for `parent`: write tests for what it changes.
QString defaultHelperPrompt(const CodeSession &parent);

} // namespace sessionagents
