#pragma once

#include "foundation/Json.h"
#include "issues/IssueReference.h"
#include "sessions/PlanningInfo.h"
#include "sessions/ReviewDraft.h"
#include "sessions/SessionTranscript.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

//! One Claude Code conversation the application started: for an issue, a pull-request review, a
//! planning topic, or as a helper beside another session. The session store keeps every one in
//! "Sessions.json"; `id`, `issue`, `repo` and `createdAt` never change once it is made.
struct CodeSession
{
    //! Names the session everywhere; its upper-case text names its folder, its lower-case text is
    //! the conversation id `claude` keeps.
    QUuid id;
    IssueReference issue;
    //! "owner/name" of the repository whose worktree the session works in (the harness itself for
    //! a session inside the harness checkout).
    QString repo;
    QString branch;
    QDateTime createdAt;
    //! The pull requests the session reported, in order, each once.
    QList<QUrl> pullRequests;
    //! The command that reaches the server the session runs on; none on this computer.
    std::optional<QString> connect;
    std::optional<QString> remoteWorkspace;
    std::optional<QString> harnessRepo;
    //! The harness checkout whose ".worktrees" folder holds the session's worktree.
    std::optional<QString> harnessPath;
    //! The session's record folder in the harness, once recorded.
    std::optional<QString> harnessFolder;
    //! The session this one helps.
    std::optional<QUuid> parentID;
    std::optional<QString> role;
    std::optional<QString> prompt;
    std::optional<QString> instructions;
    //! A reviewing helper, which may not edit files.
    bool isReviewer = false;
    std::optional<QDateTime> lastActiveAt;
    //! The pull request a review session reviews (named by the same six fields as an issue).
    std::optional<IssueReference> reviewOf;
    std::optional<PlanningInfo> planning;
    std::optional<SessionTranscript::ReviewResult> reviewResult;
    std::optional<ReviewDraft> reviewDraft;
    //! When the session moved to the history.
    std::optional<QDateTime> archivedAt;

    //! "<role>: <issue title>" with a role (an empty one too), else the issue's title.
    QString title() const;
    //! "#42 Fix the login redirect"; a planning session, which carries issue number 0, has no number to show.
    QString numberedTitle() const;
    bool isHelper() const { return parentID.has_value(); }
    bool isReview() const { return reviewOf.has_value(); }
    bool isPlanning() const { return planning.has_value(); }
    //! What the session's pull request closes: "#12" in the issue's own repository (compared
    //! exactly), "owner/name#12" in another.
    QString closingReference() const;
    //! The canonical upper-case text of the id, which names the session's folder.
    QString folderName() const;
    //! The values of the placeholders of a team prompt sent to this session: "title", "topic",
    //! "repo" and "branch" for a planning session; else "issue", "pr", "title", "repo", "number",
    //! "url" and "branch" from its issue (the pull request, for a review).
    QHash<QString, QString> promptVariables() const;

    friend bool operator==(const CodeSession &, const CodeSession &) = default;

    // The stored form in "Sessions.json", written in this order with every optional member left
    // out when none (never null) and "pullRequest" never written. "repo" and "pullRequests" have
    // fall-backs when read (see fromJson); dates are seconds since 2001-01-01.
    static constexpr auto fields = std::tuple{
        json::field("id", &CodeSession::id, json::uuidText),
        json::field("issue", &CodeSession::issue),
        json::defaulted("repo", &CodeSession::repo),
        json::field("branch", &CodeSession::branch),
        json::field("createdAt", &CodeSession::createdAt, json::referenceDate),
        json::defaulted("pullRequests", &CodeSession::pullRequests),
        json::optional("connect", &CodeSession::connect),
        json::optional("remoteWorkspace", &CodeSession::remoteWorkspace),
        json::optional("harnessRepo", &CodeSession::harnessRepo),
        json::optional("harnessPath", &CodeSession::harnessPath),
        json::optional("harnessFolder", &CodeSession::harnessFolder),
        json::optional("parentID", &CodeSession::parentID, json::uuidText),
        json::optional("role", &CodeSession::role),
        json::optional("prompt", &CodeSession::prompt),
        json::optional("instructions", &CodeSession::instructions),
        json::defaulted("isReviewer", &CodeSession::isReviewer),
        json::optional("lastActiveAt", &CodeSession::lastActiveAt, json::referenceDate),
        json::optional("reviewOf", &CodeSession::reviewOf),
        json::optional("planning", &CodeSession::planning),
        json::optional("reviewResult", &CodeSession::reviewResult),
        json::optional("reviewDraft", &CodeSession::reviewDraft),
        json::optional("archivedAt", &CodeSession::archivedAt, json::referenceDate)};
};

//! Reads a session object: the table, then the fall-backs of older lists ("repo" missing: the
//! issue's; "pullRequests" missing or null: the one URL of the older key "pullRequest").
void fromJson(const json::Value &value, CodeSession &out);

//! What a session is doing, as its hooks and terminal report it. Kept in memory only.
enum class SessionState
{
    starting,
    working,
    needsYou,
    idle,
    exited,
    //! The start script (or the launch before it) gave up before Claude ran: what it said is in
    //! the terminal, or the pane says why the script could not be written. Nothing works on in it.
    failed,
    stopped
};

//! The word of a state in a session's "state" file and its terminal messages: "starting",
//! "working", "needs-you", "idle", "exited", "failed", "stopped".
QString sessionStateWord(SessionState state);
//! The state a word stands for, matched exactly (letter case and spaces included); none otherwise.
std::optional<SessionState> sessionStateFromWord(QStringView word);

//! How the session views show a state.
enum class SessionStateTone
{
    //! The shared working blue.
    working,
    //! Orange.
    attention,
    //! Green.
    done,
    //! The secondary colour at half opacity.
    faded
};

//! The words the views show: "Starting", "Working", "Needs you", "Your turn", "Claude exited",
//! "Couldn't start", "Stopped". A session the store holds no state for shows as stopped.
QString sessionStateLabel(std::optional<SessionState> state);
SessionStateTone sessionStateTone(std::optional<SessionState> state);
