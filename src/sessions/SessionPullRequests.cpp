/*
 * Keeps the last list, the last failure and the sent keys of each session, and signals when one of
 * them changes. Both public refreshes end in refreshNow(), which fetches and stores;
 * watchPullRequests() puts a probe before it and skips the fetch when question and answer equal
 * the record in m_probed. That record is kept only after a refresh that succeeded, so an unchanged
 * probe stands for a list already stored.
 */
#include "sessions/SessionPullRequests.h"

#include "foundation/AsyncGuard.h"
#include "github/GitHubAPI.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPullRequestsQuery.h"
#include "sessions/SessionStore.h"

SessionPullRequests::SessionPullRequests(SessionStore &sessions, ApiSource api, OwnerQualifier owner, QObject *parent)
    : QObject(parent)
    , m_sessions(sessions)
    , m_api(std::move(api))
    , m_owner(std::move(owner))
    , m_fetch([](GitHubAPI client, QString qualifier, QString branch, QList<QUrl> urls) {
        return sessionpullrequests::fetch(std::move(client), std::move(qualifier), std::move(branch), std::move(urls));
    })
    , m_probe([](GitHubAPI client, QString qualifier, QString branch, QList<QUrl> urls) {
        return sessionpullrequests::probe(std::move(client), std::move(qualifier), std::move(branch), std::move(urls));
    })
{
    connect(&sessions, &SessionStore::sessionRemoving, this, &SessionPullRequests::forget);
}

std::optional<QList<SessionPullRequest>> SessionPullRequests::info(const QUuid &id) const
{
    const auto found = m_info.constFind(id);
    return found == m_info.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QString> SessionPullRequests::error(const QUuid &id) const
{
    const auto found = m_errors.constFind(id);
    return found == m_errors.cend() ? std::nullopt : std::optional(*found);
}

void SessionPullRequests::markSent(const QUuid &id, const QSet<QString> &keys)
{
    // The set only grows, so comparing sizes is enough to find a change: {a, b} with {b} stays at
    // 2 and emits nothing, with {c} it grows to 3 and emits.
    QSet<QString> &sent = m_sent[id];
    const qsizetype before = sent.size();
    sent.unite(keys);
    if (sent.size() != before)
        Q_EMIT sentChanged(id);
}

// Leaves m_probed as it is. If the pull requests changed since that probe, the watcher's next pass
// fetches once more and replaces the record.
QCoro::Task<> SessionPullRequests::refreshPullRequests(QUuid id)
{
    auto refreshing = refreshNow(id);
    co_await std::move(refreshing);
}

QCoro::Task<> SessionPullRequests::watchPullRequests(QUuid id)
{
    const CodeSession *session = m_sessions.session(id);
    const std::optional<GitHubAPI> api = m_api ? m_api() : std::nullopt;
    if (!session || !api)
        co_return;
    if (!m_probe) {
        auto refreshing = refreshNow(id);
        co_await std::move(refreshing);
        co_return;
    }
    const async::Guard guard(this);
    // Copied before the first suspension, since `session` may not be valid after it. Owner, branch
    // and addresses are compared along with the answer, so a changed question also leads to a
    // fetch.
    Probed probed{m_owner(session->issue.org), session->branch, session->pullRequests, {}};
    std::exception_ptr failure;
    try {
        auto asking = m_probe(*api, probed.owner, probed.branch, probed.urls);
        probed.answer = co_await std::move(asking);
    } catch (const CancelledError &) {
        // A cancelled probe is no failure: list, error and earlier record stay as they were.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A probe that fails says so as a failed refresh does; the whole query, which would fail the
    // same way (no budget left, no network), is not sent after it.
    if (const std::optional<QString> sentence = guard.report(failure, lcSessions(), u"probing a session's pull requests")) {
        m_probed.remove(id);
        m_errors.insert(id, *sentence);
        Q_EMIT pullRequestErrorsChanged(id);
        co_return;
    }
    if (!guard)
        co_return;
    // A stored error forces the whole refresh even if the probe's answer is the old one, because
    // only a successful refresh clears the error.
    if (m_info.contains(id) && !m_errors.contains(id) && m_probed.value(id) == probed)
        co_return;
    // Dropped before the fetch, so a refresh that fails or is cancelled leaves no record that
    // could make the next pass skip it.
    m_probed.remove(id);
    auto refreshing = refreshNow(id);
    const bool kept = co_await std::move(refreshing);
    // Taken before the refresh: what changed after the probe differs from it at the next pass.
    if (guard && kept && m_sessions.session(id))
        m_probed.insert(id, std::move(probed));
}

QCoro::Task<bool> SessionPullRequests::refreshNow(QUuid id)
{
    const CodeSession *session = m_sessions.session(id);
    const std::optional<GitHubAPI> api = m_api ? m_api() : std::nullopt;
    if (!session || !api)
        co_return false;
    const async::Guard guard(this);
    std::exception_ptr failure;
    try {
        // The session is read only here, before the suspension; `session` must not be used after
        // the await.
        auto fetching = m_fetch(*api, m_owner(session->issue.org), session->branch, session->pullRequests);
        QList<SessionPullRequest> list = co_await std::move(fetching);
        if (!guard)
            co_return false;
        // Success clears the earlier error first, and signals only if there was one.
        if (m_errors.remove(id) > 0)
            Q_EMIT pullRequestErrorsChanged(id);
        const auto stored = m_info.constFind(id);
        if (stored == m_info.cend() || *stored != list) {
            m_info.insert(id, list);
            Q_EMIT pullRequestInfoChanged(id);
        }
        // Emitted after the list is stored, so a receiver that asks info() gets this same list.
        Q_EMIT refreshed(id, list);
        co_return true;
    } catch (const CancelledError &) {
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (const std::optional<QString> sentence = guard.report(failure, lcSessions(), u"refreshing a session's pull requests")) {
        m_errors.insert(id, *sentence);
        Q_EMIT pullRequestErrorsChanged(id);
    }
    co_return false;
}

// Runs on sessionRemoving. Each signal follows its removal, so receivers find the entry gone, and
// a session that had no entry causes none. The probe record has no signal of its own.
void SessionPullRequests::forget(const QUuid &id)
{
    m_probed.remove(id);
    if (m_info.remove(id) > 0)
        Q_EMIT pullRequestInfoChanged(id);
    if (m_errors.remove(id) > 0)
        Q_EMIT pullRequestErrorsChanged(id);
    if (m_sent.remove(id) > 0)
        Q_EMIT sentChanged(id);
}
