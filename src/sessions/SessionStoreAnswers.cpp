// What the launch sheet, the composer and the cards ask of the store: the team's library of a
// harness, the values its placeholders take for a session, whether a session waits on the user,
// and the keystrokes that answer it. Nothing reaches Claude but through the session's terminal.

#include "sessions/SessionStore.h"

#include "foundation/AsyncGuard.h"
#include "harness/HarnessStore.h"
#include "sessions/SessionLogging.h"

#include "foundation/Async.h"

#include <QPointer>

#include <chrono>

QHash<QString, QString> CodeSession::promptVariables() const
{
    if (planning)
        return PlanningInfo::promptValues(planning->topic, repo, branch);
    const QString reference = issue.displayText();
    return {{QStringLiteral("issue"), reference},
            {QStringLiteral("pr"), reference},
            {QStringLiteral("title"), issue.title},
            {QStringLiteral("repo"), issue.repo},
            {QStringLiteral("number"), QString::number(issue.number)},
            {QStringLiteral("url"), issue.url.toString()},
            {QStringLiteral("branch"), branch}};
}

HarnessPromptLibrary SessionStore::teamPromptsAndSkills(const QString &org, const QString &repo) const
{
    if (!m_harness)
        return {};
    const std::shared_ptr<const HarnessIndex> index = m_harness->storedIndex(org, repo);
    return HarnessPromptLibrary::fromIndex(index && index->repo == repo ? index.get() : nullptr);
}

bool SessionStore::isAwaitingAnswer(const QUuid &id) const
{
    if (!isTerminalRunning(id))
        return false;
    const auto transcript = transcripts().constFind(id);
    if (transcript != transcripts().cend() && transcript->question)
        return true;
    return state(id) == SessionState::needsYou;
}

