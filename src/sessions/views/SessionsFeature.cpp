#include "sessions/views/SessionsFeature.h"

#include "app/AppContext.h"
#include "org/OrgSettingsSections.h"
#include "platform/OpenUrl.h"
#include "sessions/SessionStore.h"
#include "sessions/views/HarnessCheckoutSection.h"
#include "sessions/views/SessionSettingsSection.h"
#include "sessions/views/StartSessionButton.h"

#include <algorithm>

namespace sessionsviews {

void registerFeature(AppContext &context, std::function<void()> openWindow)
{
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
                                       .openWindow = openWindow},
                                      reference, parent);
    };
}

SessionsEnvironment environment(AppContext &context)
{
    SessionsEnvironment made{context.sessions(), context.preferences()};
    made.openUrl = [](const QUrl &url) { desktop::openUrl(url); };
    return made;
}

QList<RunningSession> runningSessions(const SessionStore &store, const sessionviews::SessionTerminals &terminals)
{
    QList<CodeSession> running;
    for (const CodeSession &session : store.sessions())
        if (terminals.running(session.id))
            running.append(session);
    std::sort(running.begin(), running.end(),
              [](const CodeSession &a, const CodeSession &b) { return a.createdAt < b.createdAt; });
    QList<RunningSession> listed;
    for (const CodeSession &session : running) {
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
