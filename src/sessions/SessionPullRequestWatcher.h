#pragma once

#include "foundation/Async.h"
#include "sessions/SessionPullRequest.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <chrono>

struct CodeSession;
class SessionPullRequests;
class SessionStore;

//! Watches the pull requests of the sessions that can still change and tells the user, through
//! the session's notification, when a check fails or a reviewer writes. One loop for the life of
//! the watcher: it refreshes the sessions worth watching one after another, then sleeps 30 s while
//! any stored open pull request has a pending check and 90 s otherwise. A pass asks each session's
//! cheap probe first and fetches the whole list only when the probe's answer moved
//! (SessionPullRequests::watchPullRequests). Every successful refresh,
//! also one the sessions window asks for, is compared with what was seen since the application
//! started; a session's first refresh is silent. Main thread only.
class SessionPullRequestWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionPullRequestWatcher)

public:
    static constexpr std::chrono::seconds pendingPause{30};
    static constexpr std::chrono::seconds quietPause{90};
    //! How many characters of a review's first comment a notification shows (none split).
    static constexpr qsizetype bodyLength = 180;

    SessionPullRequestWatcher(SessionStore &sessions, SessionPullRequests &pullRequests, QObject *parent = nullptr);
    ~SessionPullRequestWatcher() override;

    //! Starts the loop unless it runs already; its first pass runs at once.
    void startWatchingPullRequests();
    bool isWatching() const { return m_watching; }

    //! Whether the loop refreshes `session` in this pass: not archived, and its terminal runs, or
    //! it has an open pull request, or it was never refreshed and knows pull-request addresses.
    bool shouldWatchPullRequests(const CodeSession &session) const;
    //! The pause after a pass, from what is stored now.
    std::chrono::seconds pause() const;
    //! One pass of the loop: each watched session that is no second agent, one at a time.
    QCoro::Task<> refreshWatched();

    //! Announces what is new among `pullRequests` of the session (failing checks, else the first
    //! new review feedback, on open pull requests) in at most one notification, then counts all
    //! of it as seen.
    void notifyPullRequestChanges(const QList<SessionPullRequest> &pullRequests, const QUuid &id);
    //! The notification keys seen per session since the start.
    const QHash<QUuid, QSet<QString>> &seen() const { return m_seen; }

private:
    QCoro::Task<> loop();

    SessionStore &m_sessions;
    SessionPullRequests &m_pullRequests;
    QHash<QUuid, QSet<QString>> m_seen;
    bool m_watching = false;
    // Cancelled when the watcher goes, so a sleep ends then.
    CancellationToken m_stopping;
};
