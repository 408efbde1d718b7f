#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

//! A Claude Code session whose terminal still runs, as the quit question lists it.
struct RunningSession
{
    enum class State : quint8 { Starting, Working, NeedsYou, Idle, Exited, Failed, Stopped, Unknown };

    int issueNumber = 0;
    QString issueTitle;
    State state = State::Unknown;
    //! Runs on a server over ssh (its connect command is set, even when empty).
    bool onServer = false;
};

//! The texts of the question asked before quitting ends running sessions.
struct QuitAlert
{
    QString message;
    QString informativeText;
    QString cancelButton;
    QString quitButton;

    friend bool operator==(const QuitAlert &, const QuitAlert &) = default;
};

namespace quitguard {

//! "Working", "Needs you", "Your turn", … ("Stopped" for a session without a state).
QString stateLabel(RunningSession::State state);

//! The question for `sessions` (oldest first); none when nothing runs, so the application quits
//! without asking.
std::optional<QuitAlert> alertFor(const QList<RunningSession> &sessions);

} // namespace quitguard

//! Where the answer to a notification goes.
struct NotificationRoute
{
    enum class Kind : quint8 {
        None,
        Review,       //!< to the review watcher, with `action` and `reviewKeys`
        SessionReply, //!< a quick reply `reply` to session `sessionId`; nothing is opened
        SessionOpen,  //!< open session `sessionId`'s tab and the sessions window, then activate
    };

    Kind kind = Kind::None;
    QString action;
    QVariantMap reviewKeys;
    QString sessionId;
    QString reply;
    //! Bring the application to the front.
    bool activate = false;

    friend bool operator==(const NotificationRoute &, const NotificationRoute &) = default;
};

namespace notificationroute {

//! The route for the user's `actionId` on a notification posted with `userInfo`. Review keys win
//! over a session; a session is routed only when the session store exists (`haveSessions`) and
//! its id is a valid UUID.
NotificationRoute decide(const QVariantMap &userInfo, const QString &actionId, bool haveSessions);

} // namespace notificationroute
