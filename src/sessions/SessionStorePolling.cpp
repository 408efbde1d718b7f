// Following running sessions: while any session's terminal runs, a loop on the main thread reads
// each local session's `state`, `pr` and `changed` files about once a second and its transcript
// every second pass (only the bytes added since the last read, on a worker), and polls each
// server session every second pass with one script over ssh.

#include "sessions/SessionStore.h"

#include "claude/ClaudeRunner.h"
#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionRunning.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr std::chrono::seconds pollInterval{1};
// A server poll that takes longer than this is given up; the next even pass tries again.
constexpr std::chrono::seconds remotePollTimeout{30};

QString lowerId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

} // namespace

const QHash<QUuid, SessionTranscript> &SessionStore::transcripts() const
{
    return m_running->transcripts;
}

bool SessionStore::isPolling() const
{
    return m_running->polling;
}

void SessionStore::startPolling()
{
    if (m_running->polling)
        return;
    m_running->polling = true;
    async::detach(pollingLoop(), lcSessions(), QStringLiteral("following sessions"));
}

QCoro::Task<> SessionStore::pollingLoop()
{
    const async::Guard guard(this);
    try {
        while (guard.ownerAlive() && poll()) {
            auto sleeping = async::sleepFor(pollInterval, m_running->stopping);
            co_await std::move(sleeping);
        }
    } catch (...) {
        if (guard.ownerAlive())
            m_running->polling = false;
        throw;
    }
    if (guard.ownerAlive())
        m_running->polling = false;
}

bool SessionStore::poll()
{
    ++m_running->pollTick;
    const bool evenTick = m_running->pollTick % 2 == 0;
    bool running = false;
    // A copy: applying a state can notify, and nothing here may see the table change under it.
    const auto terminals = m_running->terminals;
    for (auto it = terminals.cbegin(); it != terminals.cend(); ++it) {
        if (!it.value()->isRunning())
            continue;
        running = true;
        const QUuid id = it.key();
        const CodeSession *found = session(id);
        if (!found)
            continue;
        if (found->connect) {
            if (evenTick)
                pollRemote(*found);
            continue;
        }
        const sessions::PolledFiles files = sessions::readSessionFiles(sessionFolder(id));
        if (files.state == u"needs-you" && state(id) != SessionState::needsYou) {
            // The question is read first, so the notification can say what it asks.
            const QPointer<SessionStore> store(this);
            readLocalTranscript(id, [store, files, id] {
                if (store)
                    store->applyPolledFiles(files, id);
            });
            continue;
        }
        if (evenTick)
            readLocalTranscript(id, {});
        applyPolledFiles(files, id);
    }
    return running;
}

void SessionStore::applyPolledFiles(const sessions::PolledFiles &files, const QUuid &id)
{
    if (files.state)
        if (const std::optional<SessionState> polled = sessionStateFromWord(*files.state))
            applyState(*polled, id);
    if (files.pr && !files.pr->isEmpty())
        addPullRequestURL(QUrl(*files.pr, QUrl::StrictMode), id);
    if (!files.changed || files.changed->isEmpty())
        return;
    const auto last = m_running->lastChanged.constFind(id);
    const std::optional<QString> previous =
        last == m_running->lastChanged.constEnd() ? std::nullopt : std::optional<QString>(*last);
    if (sessions::stampCountsAsChange(previous, *files.changed)) {
        ++m_running->changeCounts[id];
        Q_EMIT changeCountsChanged(id);
    }
    m_running->lastChanged.insert(id, *files.changed);
}

void SessionStore::storeTranscript(const QUuid &id, const SessionTranscript &summary)
{
    const auto found = m_running->transcripts.constFind(id);
    if (found == m_running->transcripts.constEnd() || !(*found == summary)) {
        m_running->transcripts.insert(id, summary);
        Q_EMIT transcriptsChanged(id);
    }
    const CodeSession *stored = session(id);
    if (!stored || !stored->isReview())
        return;
    const std::optional<SessionTranscript::ReviewResult> result = summary.reviewResultFromReply();
    if (result && stored->reviewResult != result)
        updateSession(id, [&result](CodeSession &changed) { changed.reviewResult = result; });
}

void SessionStore::readLocalTranscript(const QUuid &id, std::function<void()> completion)
{
    if (m_running->readingTranscript.contains(id) || !session(id))
        return;
    if (!m_running->transcriptFiles.contains(id)) {
        const std::optional<QString> path = sessions::findTranscriptFile(QDir::homePath(), lowerId(id));
        if (!path) {
            if (completion)
                completion();
            return;
        }
        m_running->transcriptFiles.insert(id, TranscriptFile(*path));
    }
    m_running->readingTranscript.insert(id);

    auto work = [](SessionStore *store, QUuid sessionId, TranscriptFile file, std::function<void()> done) -> QCoro::Task<> {
        const async::Guard guard(store);
        // The copy is read on a worker; only the new bytes are read.
        QFuture<std::pair<bool, TranscriptFile>> reading = QtConcurrent::run([file = std::move(file)]() mutable {
            const bool changed = file.follow();
            return std::pair<bool, TranscriptFile>(changed, std::move(file));
        });
        auto [changed, advanced] = co_await std::move(reading);
        if (!guard.ownerAlive())
            co_return;
        store->m_running->readingTranscript.remove(sessionId);
        if (store->session(sessionId) && store->m_running->transcriptFiles.contains(sessionId)) {
            store->m_running->transcriptFiles.insert(sessionId, advanced);
            if (changed || !store->m_running->transcripts.contains(sessionId))
                store->storeTranscript(sessionId, advanced.summary());
        }
        if (done)
            done();
    };
    async::detach(work(this, id, *m_running->transcriptFiles.constFind(id), std::move(completion)), lcSessions(),
                  QStringLiteral("reading a transcript"));
}

void SessionStore::pollRemote(const CodeSession &session)
{
    if (m_running->readingRemote.contains(session.id) || !session.connect)
        return;
    std::optional<QStringList> ssh = claude::sshCommandArguments(*session.connect);
    if (!ssh)
        return;
    m_running->readingRemote.insert(session.id);
    const TranscriptReader reader = m_running->readers.value(session.id);
    const QString script = sessions::remotePollScript(session.id, reader.offset());

    auto work = [](SessionStore *store, QUuid id, QString pollScript, QStringList sshArguments,
                   TranscriptReader before) -> QCoro::Task<> {
        const async::Guard guard(store);
        // The output is kept as bytes: the reader's offset counts the transcript's bytes, and a
        // round trip through text would count a byte that is not UTF-8 as three.
        std::optional<claude::RawProcessResult> result;
        try {
            auto running = claude::executeCommand(claude::remoteCommand(sshArguments),
                                                  claude::childEnvironment(QProcessEnvironment::systemEnvironment()),
                                                  pollScript.toUtf8(), CancellationToken(), remotePollTimeout);
            result = co_await std::move(running);
        } catch (...) {
            result.reset();
        }
        if (!guard.ownerAlive())
            co_return;
        if (!result || !result->started || result->status != 0 || result->timedOut) {
            store->m_running->readingRemote.remove(id);
            co_return;
        }
        // The new transcript bytes are taken in on a worker, by a copy of the reader.
        QFuture<std::pair<sessions::RemoteReading, TranscriptReader>> parsing =
            QtConcurrent::run([output = result->output, reader = std::move(before)]() mutable {
                sessions::RemoteReading reading = sessions::readRemotePoll(output);
                if (reading.transcript)
                    reader.read(*reading.transcript);
                return std::pair<sessions::RemoteReading, TranscriptReader>(std::move(reading), std::move(reader));
            });
        auto [reading, advanced] = co_await std::move(parsing);
        if (!guard.ownerAlive())
            co_return;
        store->m_running->readingRemote.remove(id);
        if (!store->isTerminalRunning(id) || !store->session(id))
            co_return;
        if (reading.transcript) {
            store->m_running->readers.insert(id, advanced);
            store->storeTranscript(id, advanced.summary());
        }
        store->applyPolledFiles(reading.files, id);
    };
    async::detach(work(this, session.id, script, *ssh, reader), lcSessions(), QStringLiteral("polling a server session"));
}
