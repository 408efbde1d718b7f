#include "sessions/views/SessionsFeature.h"

#include "app/AppContext.h"
#include "org/OrgSettingsSections.h"
#include "foundation/AsyncGuard.h"
#include "platform/OpenUrl.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionTerminal.h"
#include "sessions/SessionStore.h"
#include "sessions/views/HarnessCheckoutSection.h"
#include "sessions/views/SessionSettingsSection.h"
#include "sessions/views/SessionSidebarRows.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "sessions/views/StartSessionButton.h"

#include <QPointer>


namespace sessionsviews {

namespace {

// When the feature was registered, at start-up: sessions made before it belong to an earlier run.
QDateTime registeredAt;
// What each session's pull requests are; lives as long as the session store.
QPointer<SessionPullRequests> pullRequestStore;

} // namespace

void registerFeature(AppContext &context, std::function<void()> openWindow)
{
    registeredAt = QDateTime::currentDateTimeUtc();
    sessionterminals::install(context.sessions());
    AuthStore &auth = context.auth();
    PersonalAccounts &accounts = context.personalAccounts();
    pullRequestStore = new SessionPullRequests(
        context.sessions(), [&auth] { return auth.api(); },
        [&accounts](const QString &login) { return ownerSearchQualifier(login, accounts.ownerKind(login)); },
        &context.sessions());
    context.setSidebarRows(new SessionSidebarSource(context.sessions(), context.preferences(), openWindow,
                                                    [](const QUrl &url) { desktop::openUrl(url); },
                                                    &context.sessions()));
    Preferences &preferences = context.preferences();
    context.settingsSections().add({QStringLiteral("Claude"), QStringLiteral("terminal"),
                                    [&preferences] { return new SessionSettingsSection(preferences); }});
    OrgConfigStore &configs = context.configs();
    context.orgSettingsSections().add(
        {QStringLiteral("harnessCheckouts"), OrgSettingsPane::Harness, [&configs, &preferences](const QString &org) {
             return new HarnessCheckoutSections(configs, preferences, org, CheckoutPlaces::engine(preferences));
         }});
    context.issueViews().makeHeaderAccessory = [&context, openWindow](const IssueReference &reference,
                                                                      QWidget *parent) -> QWidget * {
        return new StartSessionButton({.sessions = context.sessions(),
                                       .issues = context.issues(),
                                       .details = context.details(),
                                       .configs = context.configs(),
                                       .harness = context.harnesses(),
                                       .auth = context.auth(),
                                       .preferences = context.preferences(),
                                       .openWindow = openWindow,
                                       .record = [&context](const CodeSession &session, std::optional<QString> startedBy,
                                                             std::function<void()> done) {
                                           async::detach(
                                               [](SessionStore *store, QUuid id, std::optional<QString> login,
                                                  std::function<void()> then) -> QCoro::Task<> {
                                                   const async::Guard alive(store);
                                                   auto recording = store->recordInHarness(id, std::move(login));
                                                   co_await std::move(recording);
                                                   // Whatever came of it, the session is shown.
                                                   if (alive)
                                                       then();
                                               }(&context.sessions(), session.id, std::move(startedBy), std::move(done)),
                                               lcSessions(), QStringLiteral("recording a session in the harness"));
                                       }},
                                      reference, parent);
    };
}

SessionsEnvironment environment(AppContext &context)
{
    SessionsEnvironment made{context.sessions(), context.preferences()};
    made.terminals = terminals(context.sessions());
    made.startedAt = registeredAt;
    made.pullRequests = pullRequestStore;
    made.openUrl = [](const QUrl &url) { desktop::openUrl(url); };
    made.refreshHarness = [&context](const CodeSession &session) {
        const QString org = session.issue.org;
        const std::optional<HarnessConfig> harness
            = sessionviews::panelHarness(context.configs().config(org).get<HarnessSettings>(), session);
        if (harness)
            async::detach(context.harnesses().refresh(org, *harness), lcSessions(),
                          QStringLiteral("refreshing the harness of a session"));
    };
    return made;
}

sessionviews::SessionTerminals terminals(SessionStore &store)
{
    return {.ensure = [&store](const CodeSession &session) { return sessionterminals::containerFor(store, session); },
            .view = [&store](const QUuid &id) -> QWidget * {
                auto *terminal = dynamic_cast<SessionTerminal *>(store.existingTerminal(id));
                return terminal ? terminal->view() : nullptr;
            },
            .exists = [&store](const QUuid &id) { return store.existingTerminal(id) != nullptr; },
            .isRunning = [&store](const QUuid &id) { return store.isTerminalRunning(id); },
            .stop = [&store](const QUuid &id) { store.stopTerminal(id); }};
}

QList<RunningSession> runningSessions(const SessionStore &store)
{
    QList<RunningSession> listed;
    for (const CodeSession &session : store.runningSessions()) {
        RunningSession::State state = RunningSession::State::Stopped;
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
        case SessionState::stopped:
            break;
        }
        listed.append({int(session.issue.number), session.issue.title, state, session.connect.has_value()});
    }
    return listed;
}

} // namespace sessionsviews
