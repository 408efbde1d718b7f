#pragma once

#include "platform/Preferences.h"

#include <QString>
#include <QStringList>

#include <optional>

struct CodeSession;
struct HarnessConfig;
struct IssueReference;

//! Where sessions live: the workspace and the connect command of the session settings, a session's
//! working folder and branch, the harness checkout on this computer and on the server, and the
//! sentence that stops a launch while the harness is not ready. Nothing is cached: every call reads
//! the preferences (and, for the checkout search, the disk) afresh. Paths are text that may begin
//! with "~", expanded only where a real folder is needed. Main thread only.
namespace sessionpaths {

//! The connect command: "sessionsConnect" without spaces and tabs at either end (line breaks are
//! kept); none when unset or nothing is left.
inline const QString connectKey = QStringLiteral("sessionsConnect");
//! The workspace folder: "sessionsWorkspace" as stored when it is not empty, else "~/Dovrin".
inline const QString workspaceKey = QStringLiteral("sessionsWorkspace");
inline const QString defaultWorkspace = QStringLiteral("~/Dovrin");
//! Prefixes of the per-organisation and per-harness checkout keys ("<prefix><org>.<owner/name>").
inline const QString harnessPathPrefix = QStringLiteral("sessionsHarnessPath.");
inline const QString remoteHarnessPathPrefix = QStringLiteral("sessionsRemoteHarnessPath.");

std::optional<QString> connectCommand(const Preferences &preferences);
QString workspace(const Preferences &preferences);

//! `path` with a leading "~" (alone or before "/") made the home folder.
QString expandHome(const QString &path);
//! The inverse for showing a folder: the home folder at the start written as "~".
QString abbreviatedPath(const QString &path);

//! The session's working folder: "<harnessPath>/.worktrees/<branch>" inside a harness checkout,
//! else "<workspace>/<repo>.worktrees/<branch>" with the session's own workspace when it has one.
QString folderPath(const CodeSession &session, const Preferences &preferences);
//! That folder on this computer, "~" expanded; none for a session on a server.
std::optional<QString> localFolderPath(const CodeSession &session, const Preferences &preferences);

//! Whole words joined by "-" while the result stays within 40 characters: the first word that
//! would pass it ends the slug (empty when the first word alone does).
QString slugOfWords(const QStringList &words);
//! The branch of a session on an issue: "<number>-<slug>", the slug made of the title's ASCII
//! letters and digits (lower case; everything else breaks words), words joined by "-" while the
//! slug stays within 40 characters; "issue-<number>" when no word fits.
QString sessionBranchName(const IssueReference &issue);

//! Whether `folder` is a clone of owner/name on GitHub's web host: its ".git" folder's
//! configuration names that exact repository (letter case aside) in the https or ssh form.
bool isCheckout(const QString &folder, const QString &owner, const QString &name, const Preferences &preferences);
//! The first of the usual places ("~/Code/<owner>/<name>", "~/Code/<name>", … "~/Dovrin/<owner>/<name>")
//! that is a checkout of `repo` ("owner/name"), as written with its "~"; none when none is, or when
//! `repo` is not two parts around "/".
std::optional<QString> findHarnessCheckout(const QString &repo, const Preferences &preferences);
//! "<workspace>/<org>-harness" for a repository named "harness", else "<workspace>/<org>-<name>".
QString defaultHarnessPath(const QString &org, const QString &repo, const Preferences &preferences);
//! The harness checkout on this computer: the stored path, else a checkout found, else the default.
QString harnessPath(const QString &org, const QString &repo, const Preferences &preferences);
//! The harness checkout on the server: the stored path only; none when not set.
std::optional<QString> remoteHarnessPath(const QString &org, const QString &repo, const Preferences &preferences);
//! Why a session of `kind` ("Sessions", "Reviews") cannot start in the organisation's harness yet;
//! none when it can.
std::optional<QString> harnessSetupProblem(const QString &org, const std::optional<HarnessConfig> &harness,
                                           const QString &kind, const Preferences &preferences);
//! Moves the older per-organisation checkout keys to the per-harness ones: a non-empty old value
//! fills a missing or empty new key; the old key goes either way.
void migrateHarnessPathKeys(const QString &org, const QString &repo, Preferences &preferences);

} // namespace sessionpaths
