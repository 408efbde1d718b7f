// A session's record in the harness: its brief and "session.json" committed to the harness's
// default branch, so the team sees who works on what and another computer can pick the session up;
// each pull request the session opens is added to the committed record.

#include "sessions/SessionStore.h"

#include "foundation/AsyncGuard.h"
#include "foundation/AsyncWork.h"
#include "foundation/Files.h"
#include "harness/HarnessStore.h"
#include "harness/HarnessConfig.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionRecord.h"
#include "sessions/SessionRunning.h"

#include <QFile>
#include <QSysInfo>

namespace {

QString reference(const IssueReference &issue)
{
    return issue.repo + u'#' + QString::number(issue.number);
}

// The computer a session runs on, as the team reads it in the record.
QString box(const CodeSession &session)
{
    if (session.connect)
        return *session.connect;
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("computer") : name;
}

SessionRecord recordOf(const CodeSession &session, const std::optional<QString> &startedBy)
{
    SessionRecord record;
    record.issue = reference(session.issue);
    record.title = session.issue.title;
    record.url = session.issue.url;
    if (!session.harnessPath)
        record.repos = {session.repo};
    record.branch = session.branch;
    record.startedBy = startedBy;
    record.startedAt = session.createdAt;
    record.box = box(session);
    record.pullRequests = session.pullRequests;
    return record;
}

HarnessConfig defaultBranchOf(const QString &repo)
{
    return HarnessConfig{repo, std::nullopt, std::nullopt, {}};
}

} // namespace

const QHash<QUuid, QString> &SessionStore::recordErrors() const
{
    return m_running->recordErrors;
}

void SessionStore::setRecordError(const QUuid &id, std::optional<QString> error)
{
    if (error) {
        const auto found = m_running->recordErrors.constFind(id);
        if (found != m_running->recordErrors.constEnd() && *found == *error)
            return;
        m_running->recordErrors.insert(id, *error);
    } else if (m_running->recordErrors.remove(id) == 0) {
        return;
    }
    Q_EMIT recordErrorsChanged(id);
}

QCoro::Task<> SessionStore::recordInHarness(QUuid id, std::optional<QString> startedBy)
{
    const CodeSession *stored = session(id);
    if (!stored || !stored->harnessRepo || !m_harness)
        co_return;
    const CodeSession session = *stored;
    const QString folder = SessionRecord::folderPath(session.issue);
    // The brief the disk refused is recorded as it was to be written, not as an empty file.
    const QString brief = briefText(id);
    const QByteArray record = recordOf(session, startedBy).jsonText();
    const HarnessChange change{
        QStringLiteral("Dovrin: session on ") + reference(session.issue) + QStringLiteral("\n\n") + session.issue.title
            + QStringLiteral(", on ") + session.branch + u'.',
        {{folder + QStringLiteral("/brief.md"), brief},
         {folder + QStringLiteral("/session.json"), QString::fromUtf8(record)}},
    };

    const async::Work work(this, lcSessions(), QStringLiteral("recording a session in the harness"));
    auto committing = m_harness->commit(session.issue.org, defaultBranchOf(*session.harnessRepo), false,
                                        [change](QString) -> QCoro::Task<std::optional<HarnessChange>> {
                                            co_return change;
                                        });
    auto recording = work.then(
        std::move(committing),
        [&](const std::optional<QString> &) {
            updateSession(id, [&folder](CodeSession &recorded) { recorded.harnessFolder = folder; });
            setRecordError(id, std::nullopt);
            saveSessions();
        },
        [&](const QString &sentence) { setRecordError(id, sentence); });
    co_await std::move(recording);
}

void SessionStore::recordPullRequestInHarness(const QUrl &url, const QUuid &id)
{
    const CodeSession *stored = session(id);
    if (!stored || !stored->harnessRepo || !stored->harnessFolder || !m_harness)
        return;
    const CodeSession session = *stored;
    const QString path = *session.harnessFolder + QStringLiteral("/session.json");
    HarnessStore *harness = m_harness;

    auto work = [](SessionStore *store, HarnessStore *harnessStore, CodeSession recorded, QString recordPath, QUrl pullRequest) -> QCoro::Task<> {
        const async::Work job(store, lcSessions(), QStringLiteral("recording a pull request in the harness"));
        const QString repo = *recorded.harnessRepo;
        auto committing = harnessStore->commit(
            recorded.issue.org, defaultBranchOf(repo), false,
            [harnessStore, repo, recordPath, pullRequest, recorded](QString head) -> QCoro::Task<std::optional<HarnessChange>> {
                auto reading = harnessStore->fetchTexts(repo, head, {recordPath});
                const QMap<QString, std::optional<QString>> texts = co_await std::move(reading);
                const std::optional<QString> text = texts.value(recordPath);
                if (!text)
                    co_return std::nullopt;
                std::optional<SessionRecord> record = SessionRecord::fromJsonText(text->toUtf8());
                if (!record || record->pullRequests.contains(pullRequest))
                    co_return std::nullopt;
                record->pullRequests.append(pullRequest);
                co_return HarnessChange{QStringLiteral("Dovrin: ") + reference(recorded.issue)
                                            + QStringLiteral(" has a pull request\n\n") + pullRequest.toString(),
                                        {{recordPath, QString::fromUtf8(record->jsonText())}}};
            });
        auto recording = job.then(
            std::move(committing), [&](const std::optional<QString> &) { store->setRecordError(recorded.id, std::nullopt); },
            [&](const QString &sentence) { store->setRecordError(recorded.id, sentence); });
        co_await std::move(recording);
    };
    async::detach(work(this, harness, session, path, url), lcSessions(), QStringLiteral("recording a pull request"));
}
