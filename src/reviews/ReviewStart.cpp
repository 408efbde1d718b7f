#include "reviews/ReviewStart.h"

#include "reviews/ReviewRecords.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"

namespace reviews {

CodeSession startReview(SessionStore &store, const PullRequestReference &reference, const HarnessConfig &harness,
                        const QString &harnessPath, const std::optional<PromptChoice> &choice)
{
    if (std::optional<CodeSession> existing = store.reviewSession(reference.id)) {
        store.openTab(existing->id);
        return *existing;
    }
    const QString folder = reviewFolderName(reference);
    const QHash<QString, QString> values = promptValues(reference);
    const HarnessPromptLibrary library = store.teamPromptsAndSkills(reference.org, harness.repo);
    const PromptChoice chosen = choice ? *choice : library.defaultChoice(PromptUse::review, {reference.repo});
    const std::optional<QString> composed = library.composePrompt(chosen, values);

    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue = reference;
    session.repo = harness.repo;
    session.branch = folder;
    session.createdAt = QDateTime::currentDateTimeUtc();
    session.pullRequests = {reference.url};
    session.connect = sessionpaths::connectCommand(store.preferences());
    session.harnessRepo = harness.repo;
    session.harnessPath = harnessPath;
    session.role = QStringLiteral("Review");
    session.prompt = reviewerPrompt(reference, folder);
    if (composed && !composed->isEmpty())
        session.instructions = *composed + QStringLiteral("\n\n") + closingSentence;
    session.isReviewer = true;
    session.reviewOf = reference;

    store.writeBrief(session.id, reviewBrief(reference));
    store.addSession(session);
    store.openTab(session.id);
    return session;
}

std::optional<QString> checkoutPath(const QString &org, const HarnessConfig &harness, const Preferences &preferences)
{
    if (sessionpaths::connectCommand(preferences))
        return sessionpaths::remoteHarnessPath(org, harness.repo, preferences);
    return sessionpaths::harnessPath(org, harness.repo, preferences);
}

std::optional<QString> setupProblem(const HarnessSettings &harnesses, const PullRequestReference &reference,
                                    const Preferences &preferences)
{
    if (harnesses.harnesses().size() >= 2)
        return std::nullopt;
    return sessionpaths::harnessSetupProblem(reference.org, harnesses.harnessCovering({reference.repo}), QStringLiteral("Reviews"),
                                             preferences);
}

} // namespace reviews
