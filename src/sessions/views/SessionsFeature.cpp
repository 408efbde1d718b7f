/*
 * Plugs the sessions into the shell at start-up and builds the bundle of stores and callbacks the
 * session views work with. Registration notes the start time and the window opener, hands the
 * long-lived helpers to the shell, then adds the agents page, the sidebar rows, the settings
 * sections and the button in an issue's header. environment() finds those helpers again by their
 * type when a view is made, so registration has to come first. The callbacks hold references to
 * the shell or its stores and look up the rest when they run, so the shell and the stores have to
 * outlive them.
 */
#include "sessions/views/SessionsFeature.h"

#include "shell/Shell.h"
#include "issues/IssueViews.h"
#include "org/OrgSettingsSections.h"
#include "shell/GeneralSettingsParts.h"
#include "foundation/AsyncGuard.h"
#include "platform/OpenUrl.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionPullRequestWatcher.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/views/AgentsPage.h"
#include "sessions/views/NewPlanningSheet.h"
#include "sessions/SessionTerminal.h"
#include "sessions/SessionStore.h"
#include "sessions/views/HarnessCheckoutSection.h"
#include "sessions/views/SessionPromptSettingsSection.h"
#include "sessions/views/SessionQuestionCard.h"
#include "sessions/views/SessionSettingsSection.h"
#include "sessions/views/SessionSidebarRows.h"
#include "harness/HarnessPlanning.h"
#include "harness/HarnessStore.h"
#include "harness/HarnessViews.h"
#include "org/OrgConfigStore.h"

#include <QApplication>
#include "sessions/views/StartSessionButton.h"

class AuthStore;
class DetailStore;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;
class SessionStore;


namespace sessionsviews {

namespace {

// The main window's page of the agents that wait on the user.
inline const PageId agentsPage{QStringLiteral("Agents")};

// When the feature was registered, at start-up: sessions made before it belong to an earlier run.
QDateTime registeredAt;
// How the sessions window is brought forward, given at registration.
std::function<void()> sessionsWindow;

} // namespace

void registerFeature(Shell &context, std::function<void()> openWindow)
{
    // Both file-level values are set before the steps below: the planning starter is handed
    // sessionsWindow during this very call, and environment() reads both later. Had the opener
    // been stored last, the starter would have been given an empty function.
    registeredAt = QDateTime::currentDateTimeUtc();
    sessionsWindow = openWindow;
    sessionterminals::install(context.get<SessionStore>());
    AuthStore &auth = context.get<AuthStore>();
    PersonalAccounts &accounts = context.get<PersonalAccounts>();
    // The shell takes ownership and gives back a reference, which the watcher further down is
    // built on. The api and the kind of an owner are asked for inside the callbacks, at the time
    // of use, so a value that changes after start-up is not frozen here.
    SessionPullRequests &pullRequests = context.adopt(std::make_unique<SessionPullRequests>(
        context.get<SessionStore>(), [&auth] { return auth.api(); },
        [&accounts](const QString &login) { return ownerSearchQualifier(login, accounts.ownerKind(login)); }));
    // Finishing and removing sessions, with the harness as the organisation configured it; the
    // pull-request watcher, started once for the life of the application.
    OrgConfigStore &harnessConfigs = context.get<OrgConfigStore>();
    // The harness of a repository is looked up each time the callback runs, so settings edited
    // after start-up count without registering anything again.
    context.adopt(std::make_unique<SessionActions>(
        context.get<SessionStore>(), &context.get<HarnessStore>(),
        [&harnessConfigs](const QString &org, const QString &repo) {
            return harnessConfigs.config(org).get<HarnessSettings>().harnessForRepo(repo);
        }));
    // The harness pages start planning sessions through the sheet of this feature.
    OrgConfigStore &planningConfigs = context.get<OrgConfigStore>();
    SessionStore &planningSessions = context.get<SessionStore>();
    context.adopt(std::make_unique<PlanWithClaude>(NewPlanningSheet::planWithClaude(planningSessions, planningConfigs, sessionsWindow)));
    // Comes after the pull requests it is built on. adopt() returns the adopted object, which is
    // why the watch can be started in the same statement.
    context.adopt(std::make_unique<SessionPullRequestWatcher>(context.get<SessionStore>(), pullRequests))
        .startWatchingPullRequests();
    // environment() is called inside the factory and not at registration, so parts that another
    // feature provides after this one are still found when the page is built. Each page gets
    // inputs of its own.
    context.pages().add({agentsPage, [&context, openWindow](const PageEnvironment &page, QWidget *parent) -> QWidget * {
                             AgentsInputs inputs{environment(context)};
                             // environment() leaves openWindow unset. It has to be filled in
                             // before the review-requests callback below copies inputs.sessions;
                             // set afterwards, that copy would have no way to open the window.
                             inputs.sessions.openWindow = openWindow;
                             SessionStore &sessions = context.get<SessionStore>();
                             inputs.questionCard = [&sessions](const CodeSession &session, QWidget *host) -> QWidget * {
                                 return new SessionQuestionCard(sessions, session.id, {}, host);
                             };
                             // Gives pairs of a title and a finished text, in the order the
                             // library lists the prompts, with the session's own variables filled
                             // in. Two prompts meant for sessions give two pairs; a session
                             // without a harness gives an empty list, as there is no library to
                             // read.
                             inputs.teamPrompts = [&sessions](const CodeSession &session) {
                                 QList<std::pair<QString, QString>> prompts;
                                 if (!session.harnessRepo)
                                     return prompts;
                                 const HarnessPromptLibrary library
                                     = sessions.teamPromptsAndSkills(session.issue.org, *session.harnessRepo);
                                 for (const HarnessPrompt &prompt : library.promptsForUse(PromptUse::session))
                                     prompts.append({prompt.title, library.composeSinglePrompt(prompt, session.promptVariables())});
                                 return prompts;
                             };
                             // The function and the environment are copied into the callback, so
                             // it does not depend on the looked-up parts once the page is made.
                             // Without such a part, inputs.reviewRequests is left untouched.
                             if (const SessionViewParts *parts = context.find<SessionViewParts>(); parts && parts->reviewRequests)
                                 inputs.reviewRequests = [reviewRequests = parts->reviewRequests, environment = inputs.sessions](
                                                             const QString &org, QWidget *host) { return reviewRequests(environment, org, host); };
                             return new AgentsPage(inputs, page.org, parent);
                         }});
    context.setSidebarRows(new SessionSidebarSource(context.get<SessionStore>(), context.get<Preferences>(), openWindow,
                                                    [](const QUrl &url) { desktop::openUrl(url); },
                                                    &context.get<SessionStore>()));
    // The factories below capture this by reference, which binds them to the object the shell
    // holds and not to the local name. They therefore stay valid after this method has returned; a
    // Preferences copied into a local variable would not.
    Preferences &preferences = context.get<Preferences>();
    context.settingsSections().add({QStringLiteral("Claude"), QStringLiteral("terminal"),
                                    [&preferences] { return new SessionSettingsSection(preferences); }});
    // The code editor and saved prompts close the General page; one editor of them, so no two
    // lists of the same prompts can overwrite each other.
    if (auto *general = context.find<GeneralSettingsParts>())
        general->add({QStringLiteral("sessionPrompts"), [&preferences] {
                          // The saved prompts are loaded when the section is made, not at
                          // start-up, so an editor opened later starts from what is stored by
                          // then.
                          return new SessionPromptSettingsSection(preferences, PromptSnippet::load(preferences));
                      }});
    OrgConfigStore &configs = context.get<OrgConfigStore>();
    context.get<OrgSettingsSectionRegistry>().add(
        {QStringLiteral("harnessCheckouts"), OrgSettingsPane::Harness, [&configs, &preferences](const QString &org) {
             return new HarnessCheckoutSections(configs, preferences, org, CheckoutPlaces::engine(preferences));
         }});
    // This is a single slot and not a list: the assignment replaces an accessory maker set
    // earlier.
    context.get<IssueViews>().makeHeaderAccessory = [&context, openWindow](const IssueReference &reference,
                                                                      QWidget *parent) -> QWidget * {
        return new StartSessionButton({.sessions = context.get<SessionStore>(),
                                       .issues = context.get<IssueStore>(),
                                       .details = context.get<DetailStore>(),
                                       .configs = context.get<OrgConfigStore>(),
                                       .harness = context.get<HarnessStore>(),
                                       .auth = context.get<AuthStore>(),
                                       .preferences = context.get<Preferences>(),
                                       .openWindow = openWindow,
                                       .record = [&context](const CodeSession &session, std::optional<QString> startedBy,
                                                             std::function<void()> done) {
                                           // The coroutine's lambda captures nothing and gets all
                                           // it needs as arguments. Arguments are moved or copied
                                           // into the coroutine's frame, while captures would live
                                           // in the temporary lambda, which is gone after this
                                           // statement although the coroutine may still be
                                           // waiting.
                                           async::detach(
                                               [](SessionStore *store, QUuid id, std::optional<QString> login,
                                                  std::function<void()> then) -> QCoro::Task<> {
                                                   // Made before the wait, so that it can tell
                                                   // afterwards whether the store still exists. If the
                                                   // store went away meanwhile, the follow-up is not
                                                   // run, since it would act on a session of a store
                                                   // that is gone.
                                                   const async::Guard alive(store);
                                                   auto recording = store->recordInHarness(id, std::move(login));
                                                   co_await std::move(recording);
                                                   // Whatever came of it, the session is shown.
                                                   if (alive)
                                                       then();
                                               }(&context.get<SessionStore>(), session.id, std::move(startedBy), std::move(done)),
                                               lcSessions(), QStringLiteral("recording a session in the harness"));
                                       }},
                                      reference, parent);
    };
}

// Makes a new bundle at each call. What the views can't do without comes from get(); what may be
// absent comes from find(), and a null there leaves the matching member unset, which the views
// take as "not offered". openIssue, openPullRequest, openSettings, openWindow and planReader are
// not set here, so a caller that wants them adds them to the result.
SessionsEnvironment environment(Shell &context)
{
    SessionsEnvironment made{context.get<SessionStore>(), context.get<Preferences>()};
    made.terminals = terminals(context.get<SessionStore>());
    made.startedAt = registeredAt;
    made.pullRequests = context.find<SessionPullRequests>();
    made.actions = context.find<SessionActions>();
    // finishAndRemove is set only together with actions, so the callback never holds a null
    // pointer.
    if (SessionActions *actions = made.actions)
        made.finishAndRemove = [actions](const CodeSession &session) { return actions->finishAndRemove(session.id); };
    // A reviewer gets the team's default review prompts of the session's harness.
    SessionStore &store = context.get<SessionStore>();
    // The prompts are the default choice for the given repositories, but the harness and the
    // variables are those of the parent session, the one under review. No harness gives no
    // instructions at all, which differs from an empty text.
    made.reviewInstructions = [&store](const CodeSession &parent, const QStringList &repos) -> std::optional<QString> {
        if (!parent.harnessRepo)
            return std::nullopt;
        const HarnessPromptLibrary library = store.teamPromptsAndSkills(parent.issue.org, *parent.harnessRepo);
        return library.composePrompt(library.defaultChoice(PromptUse::review, repos), parent.promptVariables());
    };
    made.openUrl = [](const QUrl &url) { desktop::openUrl(url); };
    // The opener and the active window are read when the callback runs, so the sheet belongs to
    // the window the user is in at that moment, not to the one that was active when the
    // environment was made.
    made.newPlanning = [&context](const QString &org) {
        NewPlanningSheet::present({context.get<SessionStore>(), context.get<OrgConfigStore>(), org, std::nullopt, QString(),
                                   sessionsWindow},
                                  QApplication::activeWindow());
    };
    if (const SessionViewParts *parts = context.find<SessionViewParts>())
        made.reviewPage = parts->reviewPage;
    made.harness = &context.get<HarnessStore>();
    made.configs = &context.get<OrgConfigStore>();
    if (const HarnessDocumentPages *pages = context.find<HarnessDocumentPages>())
        made.harnessPage = pages->make;
    // The organisation's settings are read at each call, so a harness configured since the
    // environment was made is found. A session for which panelHarness() finds none starts no
    // refresh. The refresh is detached: the caller does not wait for it and gets no result.
    made.refreshHarness = [&context](const CodeSession &session) {
        const QString org = session.issue.org;
        const std::optional<HarnessConfig> harness
            = sessionviews::panelHarness(context.get<OrgConfigStore>().config(org).get<HarnessSettings>(), session);
        if (harness)
            async::detach(context.get<HarnessStore>().refresh(org, *harness), lcSessions(),
                          QStringLiteral("refreshing the harness of a session"));
    };
    return made;
}

// The callbacks hold the store by reference, so the returned value must not be used after the
// store is gone.
sessionviews::SessionTerminals terminals(SessionStore &store)
{
    return {.ensure = [&store](const CodeSession &session) { return sessionterminals::containerFor(store, session); },
            .view = [&store](const QUuid &id) -> QWidget * {
                // The cast gives null both when the session has no terminal and when its terminal
                // is of another kind. So `exists` can be true while `view` gives null, and a
                // caller has to check the view itself.
                auto *terminal = dynamic_cast<SessionTerminal *>(store.existingTerminal(id));
                return terminal ? terminal->view() : nullptr;
            },
            .exists = [&store](const QUuid &id) { return store.existingTerminal(id) != nullptr; },
            .isRunning = [&store](const QUuid &id) { return store.isTerminalRunning(id); },
            .stop = [&store](const QUuid &id) { store.stopTerminal(id); }};
}

// Keeps the order in which the store lists its sessions and adds nothing of its own to it.
QList<RunningSession> runningSessions(const SessionStore &store)
{
    QList<RunningSession> listed;
    for (const CodeSession &session : store.runningSessions()) {
        RunningSession::State state = RunningSession::State::Stopped;
        // A session the store has no state for counts as stopped. The switch has no default label,
        // so a compiler can warn when SessionState gains a value that isn't mapped here.
        switch (store.state(session.id).value_or(SessionState::stopped)) {
        case SessionState::starting:
            state = RunningSession::State::Starting;
            break;
        case SessionState::working:
            state = RunningSession::State::Working;
            break;
        case SessionState::needsYou:
            state = RunningSession::State::NeedsYou;
            break;
        case SessionState::idle:
            state = RunningSession::State::Idle;
            break;
        case SessionState::exited:
            state = RunningSession::State::Exited;
            break;
        case SessionState::failed:
            state = RunningSession::State::Failed;
            break;
        case SessionState::stopped:
            break;
        }
        // The last value only says whether `connect` is set. Issue 42 that needs the user and has
        // no `connect` becomes {42, its title, NeedsYou, false}.
        listed.append({int(session.issue.number), session.issue.title, state, session.connect.has_value()});
    }
    return listed;
}

} // namespace sessionsviews
