#pragma once

#include "sessions/SessionPullRequest.h"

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

    SessionPullRequests(SessionStore &sessions, ApiSource api, OwnerQualifier owner, QObject *parent = nullptr);

    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }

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

Q_SIGNALS:
    void pullRequestInfoChanged(const QUuid &id);
    void pullRequestErrorsChanged(const QUuid &id);
    void sentChanged(const QUuid &id);
    //! Every successful refresh, with what it found (also when nothing changed).
    void refreshed(const QUuid &id, const QList<SessionPullRequest> &pullRequests);

private:
    void forget(const QUuid &id);

    SessionStore &m_sessions;
    ApiSource m_api;
    OwnerQualifier m_owner;
    Fetch m_fetch;
    QHash<QUuid, QList<SessionPullRequest>> m_info;
    QHash<QUuid, QString> m_errors;
    QHash<QUuid, QSet<QString>> m_sent;
};
