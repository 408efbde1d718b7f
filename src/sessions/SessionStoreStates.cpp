// The states sessions report and what the store does with them: the private terminal messages,
// the notifications a new state brings, and the pull requests a session opens.

#include "sessions/SessionStore.h"

#include "github/GitHubHosts.h"
#include "sessions/SessionMessages.h"
#include "sessions/SessionRunning.h"
#include "sessions/SessionScript.h"

#include <QPointer>

namespace {

bool isStateWord(const QString &word)
{
    return sessionStateFromWord(word).has_value();
}

const QString permissionBody = QStringLiteral("It's asking for permission to go on.");
const QString finishedBody = QStringLiteral("Claude has finished what it was doing.");
constexpr qsizetype replyExcerptLength = 180;

} // namespace

const QHash<QUuid, int> &SessionStore::changeCounts() const
{
    return m_running->changeCounts;
}

std::optional<QUrl> SessionStore::openablePullRequest(const QUrl &url) const
{
    return sessions::pullRequestUrl(url.toString(QUrl::FullyEncoded), github::webUrl(m_preferences));
}

void SessionStore::handleTerminalMessage(const QString &payload, const QUuid &id)
{
    // Anything in the terminal can print this message (a title claude shows, a file it cats): only
    // one that carries this launch's secret comes from the session's own hooks or start script.
    const std::optional<QString> signedPayload = sessions::messageSignedWith(payload, m_running->messageSecrets.value(id));
    if (!signedPayload)
        return;
    const std::optional<sessions::TerminalMessage> message =
        sessions::readTerminalMessage(*signedPayload, github::webUrl(m_preferences), isStateWord);
    if (!message)
        return;
    if (std::holds_alternative<sessions::ChangedMessage>(*message)) {
        ++m_running->changeCounts[id];
        Q_EMIT changeCountsChanged(id);
    } else if (const auto *state = std::get_if<sessions::StateMessage>(&*message)) {
        const SessionState next = *sessionStateFromWord(state->word);
        const CodeSession *running = session(id);
        if (next == SessionState::needsYou && running && !running->connect && this->state(id) != SessionState::needsYou) {
            // The message comes ahead of the next transcript read: what Claude asks (its question,
            // the command it wants to run) is read first, so the notification can say it. A read
            // already under way leaves it to the next poll, which finds the state file.
            const QPointer<SessionStore> store(this);
            readLocalTranscript(id, [store, id] {
                if (store)
                    store->applyState(SessionState::needsYou, id);
            });
            return;
        }
        applyState(next, id);
    } else if (const auto *pullRequest = std::get_if<sessions::PullRequestMessage>(&*message)) {
        addPullRequestURL(pullRequest->url, id);
    }
}

void SessionStore::applyState(SessionState state, const QUuid &id)
{
    const std::optional<SessionState> previous = this->state(id);
    if (previous == state)
        return;
    setState(id, state);

    switch (state) {
    case SessionState::needsYou:
    case SessionState::idle:
    case SessionState::exited: {
        updateSession(id, [](CodeSession &session) { session.lastActiveAt = QDateTime::currentDateTimeUtc(); });
        const auto transcript = m_running->transcripts.constFind(id);
        const bool hasTranscript = transcript != m_running->transcripts.constEnd();
        if (state == SessionState::needsYou) {
            QString body = permissionBody;
            if (hasTranscript && transcript->question)
                body = transcript->question->items.isEmpty() ? QString() : transcript->question->items.first().question;
            else if (const auto permission = quickreplies::currentPermission(*this, id))
                body += u'\n' + quickreplies::permissionSubject(*permission);   // what "Allow" would allow
            notify(id, QStringLiteral("Claude needs you"), body, true);
        } else if (state == SessionState::idle && previous == SessionState::working) {
            const QString body = hasTranscript && transcript->lastReply
                ? sessions::leadingCharacters(*transcript->lastReply, replyExcerptLength)
                : finishedBody;
            notify(id, QStringLiteral("Your turn"), body, false);
        }
        break;
    }
    case SessionState::starting:
    case SessionState::working:
    case SessionState::failed:
    case SessionState::stopped:
        clearAttention(id);
        break;
    }
}

void SessionStore::addPullRequestURL(const QUrl &url, const QUuid &id)
{
    // Every road in (the terminal message, the `pr` file) goes through this check too.
    if (!openablePullRequest(url))
        return;
    const CodeSession *session = this->session(id);
    if (!session || session->pullRequests.contains(url))
        return;
    updateSession(id, [&url](CodeSession &changed) { changed.pullRequests.append(url); });
    recordPullRequestInHarness(url, id);
}
