#pragma once

#include "sessions/QuitGuard.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Notifications;
#include <QMessageBox>
class QWidget;

//! The application's delegate: it asks before quitting ends running Claude Code sessions, and it
//! sends every answer to a notification to one place, which routes it.
//!
//! It watches the application's quit (the Quit command, the last window closing, the session
//! ending) so that no way of quitting passes the question. Main thread only.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    using LiveSessions = std::function<QList<RunningSession>()>;
    using RouteHandler = std::function<void(const NotificationRoute &)>;

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    //! The sessions whose terminals run, oldest first. The session store provides them; without
    //! it there are none and quitting never asks.
    void setLiveSessions(LiveSessions liveSessions) { m_liveSessions = std::move(liveSessions); }
    bool hasSessionStore() const { return bool(m_liveSessions); }

    //! Whether the application may quit now: without running sessions at once; otherwise the
    //! user's answer to the warning. Once the user has confirmed, the quit under way is not asked
    //! about again.
    bool shouldTerminate(QWidget *parent = nullptr);
    //! Quits after shouldTerminate().
    void requestQuit();
    //! Quits as a confirmed quit does, without a question (closing one that is open): for the
    //! signals that ask the program to end.
    void quitWithoutAsking();
    //! The question while it is on screen, else null (tests answer it).
    QMessageBox *quitQuestion() const { return m_question; }

    //! Routes the answers to notifications shown through `notifications`.
    void attach(Notifications &notifications);
    //! Routes one answer; what applies is handed to the handler of its kind.
    void route(const QVariantMap &userInfo, const QString &actionId);
    //! The review watcher's and the session store's handlers; a route without one does nothing.
    void setReviewHandler(RouteHandler handler) { m_review = std::move(handler); }
    void setSessionHandler(RouteHandler handler) { m_session = std::move(handler); }
    //! The route of the last answer.
    const NotificationRoute &lastRoute() const { return m_lastRoute; }

    //! Holds back the application's quit event unless shouldTerminate() agrees.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LiveSessions m_liveSessions;
    RouteHandler m_review;
    RouteHandler m_session;
    NotificationRoute m_lastRoute;
    QPointer<QMessageBox> m_question;
    bool m_quitConfirmed = false;
};
