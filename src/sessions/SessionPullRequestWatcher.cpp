/*
 * Turns successful pull-request refreshes into session notifications and keeps the refreshes
 * coming. A detached loop picks the sessions worth asking about, awaits their refreshes one by
 * one, then sleeps for a time taken from the stored checks. Results don't return through the loop:
 * the refreshed signal carries each list to notifyPullRequestChanges(), which compares it with the
 * keys in m_seen. The loop outlives single calls, so after each await it checks its guard before
 * it touches a member again.
 */
#include "sessions/SessionPullRequestWatcher.h"
#include "foundation/Graphemes.h"

#include "foundation/AsyncGuard.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"

namespace {

// The URL is part of the key, so a check that fails again under another URL counts as new, while
// one that keeps name and URL is announced once.
QString checkKey(const SessionPullRequest &pullRequest, const SessionPullRequest::Check &check)
{
    return QStringLiteral("check:") + pullRequest.id + u':' + check.name + (check.url ? check.url->toString() : QString());
}

QString feedbackKey(const SessionPullRequest::Feedback &feedback)
{
    return QStringLiteral("feedback:") + feedback.id;
}

QString reference(const SessionPullRequest &pullRequest)
{
    return pullRequest.repo + u'#' + QString::number(pullRequest.number);
}

QString reviewedTitle(const SessionPullRequest &pullRequest, const SessionPullRequest::Feedback &feedback)
{
    return u'@' + feedback.author + QStringLiteral(" reviewed ") + reference(pullRequest);
}

// first() needs a non-empty list, so feedback without comments gives an empty body.
QString reviewedBody(const SessionPullRequest::Feedback &feedback)
{
    return feedback.comments.isEmpty() ? QString()
                                       : graphemes::prefix(feedback.comments.first().body, SessionPullRequestWatcher::bodyLength);
}

} // namespace

SessionPullRequestWatcher::SessionPullRequestWatcher(SessionStore &sessions, SessionPullRequests &pullRequests,
                                                     QObject *parent)
    : QObject(parent)
    , m_sessions(sessions)
    , m_pullRequests(pullRequests)
{
    connect(&pullRequests, &SessionPullRequests::refreshed, this,
            [this](const QUuid &id, const QList<SessionPullRequest> &list) { notifyPullRequestChanges(list, id); });
}

SessionPullRequestWatcher::~SessionPullRequestWatcher()
{
    m_stopping.cancel();
}

void SessionPullRequestWatcher::startWatchingPullRequests()
{
    if (m_watching)
        return;
    // Set before the loop starts and not reset, so a second call can't start a second loop.
    m_watching = true;
    async::detach(loop(), lcSessions(), QStringLiteral("watching the sessions' pull requests"));
}

bool SessionPullRequestWatcher::shouldWatchPullRequests(const CodeSession &session) const
{
    if (session.archivedAt)
        return false;
    if (m_sessions.isTerminalRunning(session.id))
        return true;
    // An empty stored list differs from no list: after a refresh that found nothing open, only a
    // running terminal keeps the session watched. Before the first refresh, the addresses the
    // session knows decide.
    const std::optional<QList<SessionPullRequest>> stored = m_pullRequests.info(session.id);
    if (stored)
        return std::ranges::any_of(*stored, &SessionPullRequest::isOpen);
    return !session.pullRequests.isEmpty();
}

std::chrono::seconds SessionPullRequestWatcher::pause() const
{
    const auto &info = m_pullRequests.pullRequestInfo();
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        for (const SessionPullRequest &pullRequest : it.value())
            if (pullRequest.isOpen() && !pullRequest.pendingChecks().isEmpty())
                return pendingPause;
    return quietPause;
}

QCoro::Task<> SessionPullRequestWatcher::refreshWatched()
{
    const async::Guard guard(this);
    // The list as it is now; a session removed meanwhile is skipped by its refresh.
    QList<QUuid> watched;
    // Only ids are collected, because the sessions may change while a refresh is awaited below.
    for (const CodeSession &session : m_sessions.sessions())
        if (!session.parentID && shouldWatchPullRequests(session))
            watched.append(session.id);
    for (const QUuid &id : std::as_const(watched)) {
        // The guard comes first: once the watcher is gone, m_stopping may not be read.
        if (!guard || m_stopping.isCancelled())
            co_return;
        auto refreshing = m_pullRequests.watchPullRequests(id);
        co_await std::move(refreshing);
    }
}

QCoro::Task<> SessionPullRequestWatcher::loop()
{
    const async::Guard guard(this);
    // A copy of the token, so the conditions below can be checked without reading a member of a
    // watcher that may be gone.
    const CancellationToken stopping = m_stopping;
    while (guard && !stopping.isCancelled()) {
        auto pass = refreshWatched();
        co_await std::move(pass);
        if (!guard || stopping.isCancelled())
            co_return;
        auto sleeping = async::sleepFor(pause(), stopping);
        co_await std::move(sleeping);
    }
}

void SessionPullRequestWatcher::notifyPullRequestChanges(const QList<SessionPullRequest> &pullRequests, const QUuid &id)
{
    QSet<QString> current;
    QList<std::pair<const SessionPullRequest *, SessionPullRequest::Check>> failing;
    QList<std::pair<const SessionPullRequest *, const SessionPullRequest::Feedback *>> feedback;
    for (const SessionPullRequest &pullRequest : pullRequests) {
        if (!pullRequest.isOpen())
            continue;
        for (const SessionPullRequest::Check &check : pullRequest.failedChecks()) {
            current.insert(checkKey(pullRequest, check));
            failing.append({&pullRequest, check});
        }
        for (const SessionPullRequest::Feedback &item : pullRequest.feedback) {
            current.insert(feedbackKey(item));
            feedback.append({&pullRequest, &item});
        }
    }

    // constFind adds no entry, so a session's first refresh is told apart from one whose earlier
    // refreshes found nothing. The pairs hold pointers into `pullRequests`, which must stay
    // unchanged until the end of this method.
    const auto seen = m_seen.constFind(id);
    if (seen != m_seen.cend()) {
        failing.removeIf([&](const auto &pair) { return seen->contains(checkKey(*pair.first, pair.second)); });
        feedback.removeIf([&](const auto &pair) { return seen->contains(feedbackKey(*pair.second)); });
        // New failures win: their notification lists only the checks, and feedback that came
        // with them is recorded as seen without being announced.
        if (!failing.isEmpty()) {
            QStringList names;
            for (const auto &[pullRequest, check] : std::as_const(failing))
                names.append(check.name);
            m_sessions.notify(id, QStringLiteral("Checks failed on ") + reference(*failing.first().first),
                              names.join(QStringLiteral(", ")), false);
        } else if (!feedback.isEmpty()) {
            const auto &[pullRequest, item] = feedback.first();
            m_sessions.notify(id, reviewedTitle(*pullRequest, *item), reviewedBody(*item), false);
        }
    }
    // Runs on silent refreshes too, and creates the entry even when `current` is empty. Example:
    // the first refresh finds no failure and stores an empty set; the second finds "lint" failed
    // and notifies; the third finds the same key and stays silent. Keys are only added, so a
    // failure that vanishes and returns under its old key is not repeated.
    m_seen[id].unite(current);
}
