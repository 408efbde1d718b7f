#pragma once

#include "harness/HarnessConfig.h"
#include "sessions/CodeSession.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class SessionStore;
class QWidget;

//! The rules the sessions window's views share: what they count, order and word, worked out from
//! the store each time they are drawn and kept free of widgets so they are tested as values.
namespace sessionviews {

//! The colour a state is shown in: the shared working blue while starting or working, orange while
//! it needs the user, green on the user's turn, the secondary colour at half opacity otherwise.
QColor stateColor(std::optional<SessionState> state);

//! Sessions waiting on the user that the store still holds.
int waitingCount(const SessionStore &store);
//! The session that has waited longest: the earliest mark of a session the store still holds.
std::optional<QUuid> longestWaiting(const SessionStore &store);
//! "1 waiting", "2 waiting".
QString waitingLabel(int count);

//! Whether a session has been idle so long it is likely over: never while its terminal runs;
//! otherwise its last activity (the transcript's, else the record's, else its creation) lies
//! more than three days before `now`.
bool isStale(const CodeSession &session, bool terminalRunning, std::optional<QDateTime> lastActivity,
             const QDateTime &now);
//! Sessions without an open tab and not in the history, newest first.
QList<CodeSession> closedSessions(const SessionStore &store);
//! A closed session in the + menu: "#42 " for a numbered issue, the title, " (stale)".
QString closedSessionLabel(const CodeSession &session, bool stale);
//! The organisation a new planning session goes to: the selected tab's, else any session's.
std::optional<QString> planningOrg(const SessionStore &store);

//! A tab's tooltip: "acme/api#12: Fix login. Your turn."
QString tabHelp(const CodeSession &session, std::optional<SessionState> state);

//! The window's title and subtitle for what it shows.
struct WindowTitles
{
    QString title;
    QString subtitle;
    friend bool operator==(const WindowTitles &, const WindowTitles &) = default;
};
WindowTitles windowTitles(bool showingOverview, const CodeSession *current);

//! The side panel's segment labels: "Changes" or "Changes 5"; "PRs", "PRs 2", "PRs 2 ✕3".
QString changesLabel(int changedFiles);
//! One pull request as the segment counts it: whether it is open and how many of its checks failed.
struct PullRequestCount
{
    bool isOpen = false;
    int failedChecks = 0;
};
QString pullRequestsLabel(const QList<PullRequestCount> &pullRequests);

//! The harness whose documents a session's panel reads: the organisation's harness of the
//! session's harness repository when it still has one, else its primary; none without a harness.
std::optional<HarnessConfig> panelHarness(const HarnessSettings &settings, const CodeSession &session);

//! The text of a pull-request link: "name#12" for /owner/name/pull/12, "Open" for a shorter path.
QString pullRequestLinkText(const QUrl &url);
//! The folder row's label: "Worktree" or "Folder" (inside a harness checkout), "… on the server".
QString folderLabel(bool harnessSession, bool serverSession);
//! What the remove question says will stay behind.
QString removeMessage(bool harnessSession, const QString &folder, bool serverSession);

//! What the sessions window uses of the session terminals the store keeps; each member may be
//! unset where nothing runs terminals (it then does nothing).
struct SessionTerminals
{
    //! The container of the session's terminal, made when needed, the session started in it when
    //! its process is not running.
    std::function<QWidget *(const CodeSession &)> ensure;
    //! The emulator view of the terminal's current run, or null.
    std::function<QWidget *(const QUuid &)> view;
    //! Whether the store already keeps a terminal for the session (run or ended).
    std::function<bool(const QUuid &)> exists;
    std::function<bool(const QUuid &)> isRunning;
    //! Ends Claude and the shell it runs in.
    std::function<void(const QUuid &)> stop;

    bool running(const QUuid &id) const { return isRunning && isRunning(id); }
};

} // namespace sessionviews
