// Planning sessions: making one in the organisation's harness with its branch, first message and
// brief, and sharing documents from this computer into one that runs.

#include "sessions/SessionStore.h"

#include "claude/ClaudeRunner.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessConfig.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionShell.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace {

// A share carries every file inside one script; large files take a while to cross to a server.
constexpr std::chrono::minutes shareTimeout{10};

//! What reading the picked files gave, in their order: those that could be read, each with its
//! text copy when the converter made one.
QList<planning::SharedFile> readSharedFiles(const QList<std::pair<QString, bool>> &files)
{
    QList<planning::SharedFile> read;
    for (const auto &[path, commit] : files) {
        const QFileInfo info(path);
        QFile file(path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        planning::SharedFile shared{info.fileName(), file.readAll(), std::nullopt, commit};
        if (file.error() != QFileDevice::NoError)
            continue;
        shared.textCopy = planning::convertDocumentToText(path);
        read.append(std::move(shared));
    }
    return read;
}

} // namespace

QString SessionStore::uniquePlanningSlug(const QString &slug, const QString &harnessRepo) const
{
    // Two topics with one slug would share a branch, its folder and the plan file.
    const auto taken = [this, &harnessRepo](const QString &candidate) {
        const QString branch = PlanningInfo::branchFor(candidate);
        for (const CodeSession &session : m_sessions)
            if (session.branch == branch && session.harnessRepo == harnessRepo)
                return true;
        return false;
    };
    QString candidate = slug;
    for (int suffix = 2; taken(candidate); ++suffix)
        candidate = slug + u'-' + QString::number(suffix);
    return candidate;
}

CodeSession SessionStore::makePlanningSession(const QString &org, const QString &topic,
                                              const std::optional<QString> &documentPath, const HarnessConfig &harness,
                                              const QString &harnessPath, const QString &authoringPrompt,
                                              const std::optional<PromptChoice> &choice)
{
    const PlanningInfo payload{topic, documentPath, {}, uniquePlanningSlug(PlanningInfo::makeSlug(topic), harness.repo)};
    const QString branch = PlanningInfo::branchFor(payload.slug);
    const QHash<QString, QString> values = PlanningInfo::promptValues(topic, harness.repo, branch);
    const HarnessPromptLibrary library = teamPromptsAndSkills(org, harness.repo);
    const PromptChoice chosen = choice ? *choice : library.defaultChoice(PromptUse::planning, {});
    const QDateTime now = QDateTime::currentDateTimeUtc();

    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue.org = org;
    session.issue.id = QStringLiteral("plan-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    session.issue.number = 0;
    session.issue.title = topic;
    session.issue.repo = harness.repo;
    session.issue.url = github::webUrl(m_preferences, harness.repo);
    session.repo = harness.repo;
    session.branch = branch;
    session.createdAt = now;
    session.connect = sessionpaths::connectCommand(m_preferences);
    session.harnessRepo = harness.repo;
    session.harnessPath = harnessPath;
    session.role = QStringLiteral("Plan");
    session.prompt = payload.fillPrompt(branch, authoringPrompt, now.date());
    session.instructions = library.composePrompt(chosen, values);
    session.planning = payload;

    // The brief is in place before the terminal starts and copies it into the session's folder.
    writeBrief(session.id, payload.brief());
    addSession(session);
    openTab(session.id);
    return session;
}

QCoro::Task<> SessionStore::shareDocuments(QList<std::pair<QString, bool>> files, QUuid id)
{
    const CodeSession *stored = session(id);
    if (!stored)
        throw SessionError(QStringLiteral("The session isn't there any more, so nothing was shared."));
    if (!stored->planning)
        throw SessionError(QStringLiteral("Only a planning session takes shared documents."));
    const CodeSession before = *stored;

    // Each file travels whole inside the script: one too large is refused before anything is read.
    QStringList tooLarge;
    for (const auto &[path, commit] : std::as_const(files)) {
        const QFileInfo info(path);
        if (info.isFile() && info.size() > planning::maxSharedBytes)
            tooLarge.append(info.fileName());
    }
    if (!tooLarge.isEmpty())
        throw SessionError(tooLarge.join(QStringLiteral(", ")) + (tooLarge.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
                           + QStringLiteral(" over 50 MB, too large to share. Untick ")
                           + (tooLarge.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" and share the rest."));

    QPointer<SessionStore> self(this);
    // Reading and converting waits on the disk and on the converters: off the main thread.
    QFuture<QList<planning::SharedFile>> reading = QtConcurrent::run(readSharedFiles, files);
    const QList<planning::SharedFile> shared = co_await reading;
    if (!self)
        co_return;
    if (shared.isEmpty())
        throw SessionError(files.size() == 1 ? QStringLiteral("The document couldn't be read, so nothing was shared.")
                                             : QStringLiteral("None of the documents could be read, so nothing was shared."));

    const QString script = planning::shareScript(sessionpaths::folderPath(before, m_preferences) + QStringLiteral("/docs"), shared);
    const std::optional<sessionshell::Runner> runner = sessionshell::sessionRunner(before);
    if (!runner)
        throw SessionError(QStringLiteral("The session's server isn't reached with ssh."));
    auto running = claude::execute(script, runner->ssh, CancellationToken(), shareTimeout);
    const claude::ProcessResult result = co_await std::move(running);
    if (!self)
        co_return;
    if (result.timedOut)
        throw SessionError(QStringLiteral("Copying the documents took too long, so Dovrin stopped it."));
    if (result.status != 0)
        throw SessionError(result.error.isEmpty() ? QStringLiteral("Couldn't copy the documents.") : result.error);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool textCopies = false;
    QList<PlanningInfo::Document> entries;
    for (const planning::SharedFile &file : shared) {
        entries.append({QUuid::createUuid(), file.name, file.commit, now});
        textCopies = textCopies || file.textCopy.has_value();
    }
    // Appended to the record as it is now, so a share that ended meanwhile keeps its entries too.
    updateSession(id, [&entries](CodeSession &session) {
        if (session.planning)
            session.planning->documents.append(entries);
    });
    // The documents are in the folder and recorded; only Claude was not told.
    if (!sendText(planning::shareMessage(before.branch, before.planning->slug, shared, textCopies), id))
        throw SessionError(claudeNotRunningSentence);
}
