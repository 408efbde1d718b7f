#pragma once

#include "sessions/SessionPullRequest.h"
#include "sessions/SessionPullRequestsQuery.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

struct GitHubAPI;
class SessionStore;

//! What the application knows of each session's pull requests: the list the last successful
//! refresh found, the sentence of the last failed one, and what the pull-requests pane already
//! sent to Claude. Memory only; a removed session's entries go with it. Main thread only.
class SessionPullRequests final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionPullRequests)

public:
    //! The API value of the signed-in user; none while signed out.
    using ApiSource = std::function<std::optional<GitHubAPI>()>;
    //! The search qualifier of an owner ("org:acme", "user:someone").
    using OwnerQualifier = std::function<QString(const QString &login)>;
    //! How the list is fetched (tests replace it): the owner qualifier, the branch, the addresses.
    using Fetch = std::function<QCoro::Task<QList<SessionPullRequest>>(GitHubAPI api, QString owner, QString branch,
                                                                       QList<QUrl> urls)>;

    //! The watcher's cheap question with the same arguments (tests replace it).
    using Probe = std::function<QCoro::Task<sessionpullrequests::SessionPRProbe>(GitHubAPI api, QString owner,
                                                                                QString branch, QList<QUrl> urls)>;

    SessionPullRequests(SessionStore &sessions, ApiSource api, OwnerQualifier owner, QObject *parent = nullptr);

    //! A fetch of a test's own comes without a probe, unless one is set after it.
    void setFetch(Fetch fetch)
    {
        m_fetch = std::move(fetch);
        m_probe = nullptr;
    }
    void setProbe(Probe probe) { m_probe = std::move(probe); }

    //! The list of each session, highest number first; no entry before the first success.
    const QHash<QUuid, QList<SessionPullRequest>> &pullRequestInfo() const { return m_info; }
    std::optional<QList<SessionPullRequest>> info(const QUuid &id) const;
    //! The sentence of each session's last failed refresh, until one succeeds.
    const QHash<QUuid, QString> &pullRequestErrors() const { return m_errors; }
    std::optional<QString> error(const QUuid &id) const;
    //! What the pane sent to Claude for each session (feedback ids, failures keys).
    QSet<QString> sent(const QUuid &id) const { return m_sent.value(id); }
    void markSent(const QUuid &id, const QSet<QString> &keys);

    //! Finds the session's pull requests on GitHub and keeps the list (written only when it
    //! differs) or the failure's sentence. Nothing for an unknown session or while signed out.
    QCoro::Task<> refreshPullRequests(QUuid id);
    //! The watcher's refresh: the probe first, and the whole refresh only when its answer differs
    //! from the one taken before the last successful refresh (or there is none, or the session's
    //! branch or addresses changed, or the last refresh or probe failed). A failed probe is kept as
    //! a failed refresh is, and nothing more is sent. Without a probe, the whole refresh.
    QCoro::Task<> watchPullRequests(QUuid id);

Q_SIGNALS:
    void pullRequestInfoChanged(const QUuid &id);
    void pullRequestErrorsChanged(const QUuid &id);
    void sentChanged(const QUuid &id);
    //! Every successful refresh, with what it found (also when nothing changed).
    void refreshed(const QUuid &id, const QList<SessionPullRequest> &pullRequests);

private:
    //! What a probe was asked and answered.
    struct Probed
    {
        QString owner;
        QString branch;
        QList<QUrl> urls;
        sessionpullrequests::SessionPRProbe answer;

        friend bool operator==(const Probed &, const Probed &) = default;
    };

    //! refreshPullRequests(), saying whether it kept a list.
    QCoro::Task<bool> refreshNow(QUuid id);
    void forget(const QUuid &id);

    SessionStore &m_sessions;
    ApiSource m_api;
    OwnerQualifier m_owner;
    Fetch m_fetch;
    Probe m_probe;
    QHash<QUuid, Probed> m_probed;
    QHash<QUuid, QList<SessionPullRequest>> m_info;
    QHash<QUuid, QString> m_errors;
    QHash<QUuid, QSet<QString>> m_sent;
};
