/*
 * Connects reviews to the rest of the application: it registers the review page and the request
 * list as session view parts, supplies the badges and the review button for pull requests, and
 * gives the watcher its way to start a review. The shell provides the stores and takes over the
 * objects built here. The callbacks hold the shell and the stores by reference, so these must
 * outlive them. Wherever a session is shown, the store is told which one first, and the sessions
 * window is opened after that if a callback was given.
 */
#include "reviews/views/ReviewsFeature.h"

#include "github/AuthStore.h"
#include "harness/HarnessConfig.h"
#include "org/OrgConfigStore.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "pullrequests/ReviewBadges.h"
#include "pullrequests/ReviewWatcher.h"
#include "reviews/ReviewRecords.h"
#include "reviews/ReviewStart.h"
#include "reviews/views/ReviewPage.h"
#include "reviews/views/ReviewRequestsSection.h"
#include "reviews/views/ReviewWithClaudeButton.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionsEnvironment.h"
#include "shell/Shell.h"

namespace reviewsviews {

// Shows the pull request's review, starting it with no launch sheet and no prompt choice. When
// there is no session and none can start, the pull request's own page is opened instead.
void startOrOpen(Shell &shell, const PullRequestReference &reference, const std::function<void()> &openSessionsWindow)
{
    Preferences &preferences = shell.get<Preferences>();
    const HarnessSettings harnesses = shell.get<OrgConfigStore>().config(reference.org).get<HarnessSettings>();
    const std::optional<HarnessConfig> harness = harnesses.harnessCovering({reference.repo});
    const std::optional<QString> path = harness ? reviews::checkoutPath(reference.org, *harness, preferences) : std::nullopt;
    SessionStore &store = shell.get<SessionStore>();
    // A setup problem counts only while there is no session; an existing review is shown
    // regardless.
    if (!store.reviewSession(reference.id) && (!harness || !path || reviews::setupProblem(harnesses, reference, preferences))) {
        desktop::openUrl(reference.url);
        return;
    }
    // The dereference relies on the return above: without a harness or a path, this point is
    // reached only when a session exists. With both, startReview is called even if there is a
    // session already.
    const CodeSession session = harness && path ? reviews::startReview(store, reference, *harness, *path)
                                                : *store.reviewSession(reference.id);
    store.showSession(session.id);
    if (openSessionsWindow)
        openSessionsWindow();
}

std::unique_ptr<ReviewBadges> makeReviewBadges(SessionStore &store, std::function<void()> openSessionsWindow)
{
    auto owned = std::make_unique<ReviewBadges>();
    // Refers to the object on the heap, so it stays valid when the unique_ptr is returned and
    // moved on; the lambdas below depend on that.
    ReviewBadges &badges = *owned;
    badges.status = [&store](const QString &pullRequestId) -> std::optional<ReviewBadges::Badge> {
        const std::optional<reviews::Badge> badge = reviews::badgeStatus(store, pullRequestId);
        if (!badge)
            return std::nullopt;
        return ReviewBadges::Badge{badge->label, reviews::color(badge->tint), badge->symbol};
    };
    badges.open = [&store, openSessionsWindow](const QString &pullRequestId) {
        if (const std::optional<CodeSession> session = store.reviewSession(pullRequestId)) {
            store.showSession(session->id);
            if (openSessionsWindow)
                openSessionsWindow();
        }
    };
    // Takes no arguments, so it fits each of the signals below whatever they carry. With badges as
    // the context object, the connections end when it is destroyed.
    const auto changed = [&badges] { Q_EMIT badges.changed(); };
    QObject::connect(&store, &SessionStore::sessionsChanged, &badges, changed);
    QObject::connect(&store, &SessionStore::statesChanged, &badges, changed);
    QObject::connect(&store, &SessionStore::reviewDraftsChanged, &badges, changed);
    QObject::connect(&store, &SessionStore::transcriptsChanged, &badges, changed);
    QObject::connect(&store, &SessionStore::terminalsChanged, &badges, changed);
    return owned;
}

void registerFeature(Shell &shell, std::function<void()> openSessionsWindow)
{
    SessionStore &store = shell.get<SessionStore>();
    AuthStore &auth = shell.get<AuthStore>();
    // Asked at each call and not stored, so a page opened earlier sees a later sign-in or
    // sign-out. As auth is itself a reference, the capture binds to the shell's object and not to
    // a local of this function.
    const auto api = [&auth] { return auth.api(); };
    const auto login = [&auth] { return auth.viewer() ? auth.viewer()->login : QString(); };

    ReviewWatcher *watcher = shell.find<ReviewWatcher>();
    // The watcher may be absent: no start callback is set then, and the request section's factory
    // below returns null.
    if (watcher)
        watcher->setStartReview([&shell, openSessionsWindow](const PullRequestReference &reference) {
            startOrOpen(shell, reference, openSessionsWindow);
        });

    // Filled by position: the factory of a session's review page comes first, that of an
    // organisation's request section second.
    shell.adopt(std::make_unique<SessionViewParts>(SessionViewParts{
        [api, login](const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent) -> QWidget * {
            return new reviews::ReviewPage({environment, api, login}, session, parent);
        },
        [&shell, &store, watcher, openSessionsWindow](const SessionsEnvironment &, const QString &org, QWidget *parent) -> QWidget * {
            if (!watcher)
                return nullptr;
            // The callbacks follow the field order of Actions: start a review, open a session,
            // open a URL.
            return new reviews::ReviewRequestsSection(
                *watcher, store, org,
                {[&shell, openSessionsWindow](const PullRequestReference &reference) { startOrOpen(shell, reference, openSessionsWindow); },
                 [&store, openSessionsWindow](const QUuid &id) {
                     store.showSession(id);
                     if (openSessionsWindow)
                         openSessionsWindow();
                 },
                 [](const QUrl &url) { desktop::openUrl(url); }},
                parent);
        }}));

    std::unique_ptr<ReviewBadges> badges = makeReviewBadges(store, openSessionsWindow);
    // Has to be set before adopt, which moves the pointer away.
    badges->makeButton = [&shell, openSessionsWindow](const PullRequestReference &reference, QWidget *parent) -> QWidget * {
        return new reviews::ReviewWithClaudeButton(
            {shell.get<SessionStore>(), shell.get<OrgConfigStore>(), shell.get<Preferences>(), openSessionsWindow}, reference, parent);
    };
    shell.adopt(std::move(badges));
}

} // namespace reviewsviews
